// The JSON writer: the layouts every output relies on, and strings that stay
// valid JSON whatever bytes they carry.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "inspect/report/json_writer.h"
#include "tests/cli/json.h"

namespace banksmith {
namespace {

using Layout = JsonWriter::Layout;

// One sequence of writer calls and the exact text it must produce.
struct LayoutCase {
    const char* name;
    std::function<void(JsonWriter&)> write;
    const char* expected;
};

// Layout::Lines puts each member on its own line, indented two spaces a level, and closes on a
// line of its own. The default layout writes inline with ", " and ": ". An empty container stays
// [] even under Lines, and an inline container inside a Lines one stays on its line.
const LayoutCase kLayouts[] = {
    {"inline object",
     [](JsonWriter& json) { json.BeginObject().Member("a", 1).Member("b", "x").EndObject(); },
     R"({"a": 1, "b": "x"})"},
    {"empty containers",
     [](JsonWriter& json) {
         // Key followed by a container makes the container that member's value.
         json.BeginObject(Layout::Lines).Key("lines").BeginArray(Layout::Lines).EndArray();
         json.Key("inline").BeginArray().EndArray().EndObject();
     },
     "{\n  \"lines\": [],\n  \"inline\": []\n}"},
    {"lines of inline objects",
     [](JsonWriter& json) {
         json.BeginObject(Layout::Lines).Key("rows").BeginArray(Layout::Lines);
         json.BeginObject().Member("i", 0).EndObject();
         json.BeginObject().Member("i", -1).Key("v").BeginArray().Number(2u).Null().EndArray();
         // EndObject closes the second row and EndArray the rows; the Member after them continues
         // the outer object.
         json.EndObject().EndArray().Member("ok", true).EndObject();
     },
     "{\n  \"rows\": [\n    {\"i\": 0},\n    {\"i\": -1, \"v\": [2, null]}\n  ],\n  \"ok\": "
     "true\n}"},
    {"extreme numbers",
     [](JsonWriter& json) {
         // The ends of the 64-bit types come out in full as integers, INT64_MIN with its sign.
         json.BeginArray().Number(INT64_MIN).Number(UINT64_MAX).Number(std::uint32_t{0xFFFFFFFF});
         json.EndArray();
     },
     "[-9223372036854775808, 18446744073709551615, 4294967295]"},
};

TEST(JsonWriter, LaysOutEachContainerAsAsked)
{
    for (const LayoutCase& c : kLayouts) {
        std::ostringstream out;
        JsonWriter json(out);
        c.write(json);
        EXPECT_EQ(out.str(), c.expected) << c.name;
        // Each layout, once every container is closed, leaves the writer complete.
        EXPECT_TRUE(json.Complete()) << c.name;
    }
}

TEST(JsonWriter, IsCompleteOnlyOnceEverythingIsClosed)
{
    std::ostringstream out;
    JsonWriter json(out);
    // A writer that has written nothing is not complete.
    EXPECT_FALSE(json.Complete());
    json.BeginObject().Key("a").BeginArray();
    EXPECT_FALSE(json.Complete());
    json.EndArray().EndObject();
    EXPECT_TRUE(json.Complete());
}

// One input written by both string methods.
struct StringCase {
    const char* name;
    std::string input;
    const char* asText;  // String()
    const char* asBytes; // Bytes()
};

const StringCase kStrings[] = {
    {"quote and backslash", "a\"b\\c", R"("a\"b\\c")", R"("a\"b\\c")"},
    {"control bytes and DEL", std::string("\0\n\x1F\x7F", 4), R"("\u0000\u000A\u001F\u007F")",
     R"("\u0000\u000A\u001F\u007F")"},
    {"valid UTF-8", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAE",
     "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAE\"",
     R"("\u00C3\u00A9\u00E2\u0082\u00AC\u00F0\u009F\u008E\u00AE")"},
    {"a lone high byte", "cb\xFF", R"("cb\u00FF")", R"("cb\u00FF")"},
    {"overlong and surrogate forms", "\xC0\xAF\xED\xA0\x80", R"("\u00C0\u00AF\u00ED\u00A0\u0080")",
     R"("\u00C0\u00AF\u00ED\u00A0\u0080")"},
    // U+0800, U+D7FF, U+10000 and U+10FFFF, the ends of what each lead takes.
    {"the edges of valid UTF-8", "\xE0\xA0\x80\xED\x9F\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF",
     "\"\xE0\xA0\x80\xED\x9F\xBF\xF0\x90\x80\x80\xF4\x8F\xBF\xBF\"",
     R"("\u00E0\u00A0\u0080\u00ED\u009F\u00BF\u00F0\u0090\u0080\u0080\u00F4\u008F\u00BF\u00BF")"},
    {"overlong forms of three and four bytes, and past U+10FFFF",
     "\xE0\x9F\xBF\xF0\x8F\xBF\xBF\xF4\x90\x80\x80",
     R"("\u00E0\u009F\u00BF\u00F0\u008F\u00BF\u00BF\u00F4\u0090\u0080\u0080")",
     R"("\u00E0\u009F\u00BF\u00F0\u008F\u00BF\u00BF\u00F4\u0090\u0080\u0080")"},
    {"a sequence cut short at the end", "x\xE2\x82", R"("x\u00E2\u0082")", R"("x\u00E2\u0082")"},
};

TEST(JsonWriter, EscapesWhatJsonCannotHoldAsItStands)
{
    for (const StringCase& c : kStrings) {
        std::ostringstream text;
        // A temporary writer for each string, writing a lone value with no container.
        JsonWriter(text).String(c.input);
        EXPECT_EQ(text.str(), c.asText) << c.name;
        std::ostringstream bytes;
        JsonWriter(bytes).Bytes(c.input);
        EXPECT_EQ(bytes.str(), c.asBytes) << c.name;
        // Both are one valid JSON string. Bytes() writes each byte as the
        // character of that number; String() does too, but for valid UTF-8,
        // which it keeps as it is.
        const std::string characters = test::JsonBytes(c.input);
        // The two texts differ only where String kept valid UTF-8, which decides what parsing its
        // output must give back.
        const bool keptAsUtf8 = std::string(c.asText) != c.asBytes;
        EXPECT_EQ(test::Json::parse(text.str()).get<std::string>(),
                  keptAsUtf8 ? c.input : characters)
            << c.name;
        // Parsing Bytes' output gives JsonBytes of the input: each byte as the character of its
        // value.
        EXPECT_EQ(test::Json::parse(bytes.str()).get<std::string>(), characters) << c.name;
    }
}

} // namespace
} // namespace banksmith
