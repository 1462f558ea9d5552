// The system's own loader finds, in the running architecture, the resources
// the file reader reads: the same bytes under the same type, name and
// language.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "res/resource.h"
#include "tests/app/windows_binaries.h"

namespace {

HMODULE AsData(const std::string& path)
{
    return LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

// An ordinal as MAKEINTRESOURCE gives it, a name as its text.
LPCSTR Id(const std::string& id, std::string& storage)
{
    if (!id.empty() && id.find_first_not_of("0123456789") == std::string::npos)
        return MAKEINTRESOURCEA(std::stoi(id));
    storage = id;
    return storage.c_str();
}

TEST(ResourcesLoader, FindsEveryResourceTheFileHolds)
{
    const HMODULE module = AsData(binaries::Named().app);
    ASSERT_NE(module, nullptr) << binaries::Named().app;
    ASSERT_FALSE(binaries::App().resources.empty());
    for (const pe::Resource& resource : binaries::App().resources) {
        SCOPED_TRACE(resource.type + "/" + resource.name);
        std::string typeText, nameText;
        const HRSRC found = FindResourceExA(module, Id(resource.type, typeText),
                                            Id(resource.name, nameText), resource.language);
        ASSERT_NE(found, nullptr);
        const auto* data =
            static_cast<const std::uint8_t*>(LockResource(LoadResource(module, found)));
        ASSERT_NE(data, nullptr);
        EXPECT_EQ(std::vector<std::uint8_t>(data, data + SizeofResource(module, found)),
                  resource.bytes);
    }
    char text[64];
    EXPECT_EQ(LoadStringA(module, IDS_ABOUTBOX, text, sizeof text), 23);
    EXPECT_STREQ(text, "&Acerca de Banksmith...");
    // No application title: the name comes from the executable.
    EXPECT_EQ(LoadStringA(module, 0xE000, text, sizeof text), 0);
    FreeLibrary(module);
}

} // namespace
