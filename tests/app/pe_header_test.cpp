// What the executables' headers say: the processor, the subsystem, and that
// they need no DLL but the system's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "tests/app/windows_binaries.h"

namespace {

// tolower gets an unsigned char, because a negative char is outside its range.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// path and image are functions, so building the table reads nothing. They are called only inside a
// test.
struct Program {
    const char* what;
    const std::string& (*path)();
    const pe::Image& (*image)();
    std::uint16_t subsystem;
};

const std::string& AppPath()
{
    return binaries::Named().app;
}

const std::string& CliPath()
{
    return binaries::Named().cli;
}

const Program kPrograms[] = {
    {"Banksmith.exe", AppPath, binaries::App, pe::kSubsystemGui},
    {"banksmith-cli.exe", CliPath, binaries::Cli, pe::kSubsystemConsole},
};

TEST(PeHeader, ProcessorAndSubsystemAreThoseOfTheBuild)
{
    // The arch string of the build decides which machine and magic are expected. Only "x86_64" and
    // "i686" are accepted.
    const bool is64 = binaries::Named().arch == "x86_64";
    ASSERT_TRUE(is64 || binaries::Named().arch == "i686") << binaries::Named().arch;
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.what);
        // The ASSERT stops this program's checks before image() is used on a file that failed to
        // load.
        ASSERT_EQ(binaries::LoadError(program.path()), "") << program.path();
        const pe::Image& image = program.image();
        EXPECT_EQ(image.machine, is64 ? pe::kMachineAmd64 : pe::kMachineI386)
            << std::hex << image.machine;
        EXPECT_EQ(image.magic, is64 ? pe::kMagicPe32Plus : pe::kMagicPe32)
            << std::hex << image.magic;
        EXPECT_EQ(image.subsystem, program.subsystem);
    }
}

// Everything of the compiler's run-time is linked in: a program copied alone
// to any Windows machine starts.
TEST(PeHeader, ImportsOnlySystemDlls)
{
    // The set is written in lower case, and each import is lowercased before the lookup, since
    // files spell DLL names in mixed case.
    const std::set<std::string> system = {
        "kernel32.dll", "user32.dll",  "gdi32.dll", "comctl32.dll", "comdlg32.dll",
        "advapi32.dll", "shell32.dll", "ole32.dll", "bcrypt.dll",   "msvcrt.dll",
    };
    for (const Program& program : kPrograms) {
        SCOPED_TRACE(program.what);
        const pe::Image& image = program.image();
        // An empty import list would pass the loop trivially, so it is rejected first.
        EXPECT_FALSE(image.imports.empty());
        for (const std::string& dll : image.imports)
            EXPECT_EQ(system.count(Lower(dll)), 1u) << dll << " is not a system DLL";
    }
}

} // namespace
