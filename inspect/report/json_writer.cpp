#include "inspect/report/json_writer.h"

#include <cassert>
#include <cstdio>
#include <ostream>

namespace banksmith {

namespace {

// The length of the valid UTF-8 sequence at `text`, or 0 where there is none.
std::size_t Utf8SequenceLength(std::string_view text)
{
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    // low and high bound only the second byte; later bytes must be 0x80 to 0xBF. For example, E0
    // A0 80 gives 3, while E0 9F BF gives 0 because 9F is below A0.
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // no overlong forms
        if (lead == 0xED)
            high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F; // nothing past U+10FFFF
    }
    // A sequence cut short by the end of the text gives 0, so its lead byte is escaped on its own.
    // Callers pass a non-empty view.
    if (length == 0 || text.size() < length)
        return 0;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

void JsonWriter::BeforeValue()
{
    // Inside an object a value must follow a key, inside an array it must not, and at top level
    // only one value may be written.
    assert(levels_.empty() ? !wroteValue_ : levels_.back().object == keyWritten_);
    // Key has already written the separator, so the value that follows it writes nothing before
    // itself.
    if (keyWritten_) {
        keyWritten_ = false;
        return;
    }
    if (levels_.empty()) {
        wroteValue_ = true;
        return;
    }
    Separate();
}

// What goes before an array's value or an object's key: a comma after the
// one before, and in Lines layout a new line.
void JsonWriter::Separate()
{
    Level& level = levels_.back();
    // In Lines layout the first member gets "\n" and later ones ",\n", indented two spaces per
    // open level.
    if (level.layout == Layout::Lines)
        out_ << (level.empty ? "\n" : ",\n") << std::string(2 * levels_.size(), ' ');
    else if (!level.empty)
        out_ << ", ";
    level.empty = false;
}

JsonWriter& JsonWriter::Key(std::string_view name)
{
    assert(!levels_.empty() && levels_.back().object && !keyWritten_);
    Separate();
    Escaped(name, true);
    out_ << ": ";
    keyWritten_ = true;
    return *this;
}

JsonWriter& JsonWriter::Begin(char bracket, Layout layout, bool object)
{
    BeforeValue();
    out_ << bracket;
    levels_.push_back({layout, object, true});
    return *this;
}

JsonWriter& JsonWriter::End(char bracket, bool object)
{
    assert(!levels_.empty() && levels_.back().object == object && !keyWritten_);
    (void)object;
    // The level is copied before the pop. The closing bracket is indented to the depth after the
    // pop, so it lines up with the line that opened it.
    const Level level = levels_.back();
    levels_.pop_back();
    if (level.layout == Layout::Lines && !level.empty)
        out_ << '\n' << std::string(2 * levels_.size(), ' ');
    out_ << bracket;
    return *this;
}

JsonWriter& JsonWriter::BeginObject(Layout layout)
{
    return Begin('{', layout, true);
}

JsonWriter& JsonWriter::EndObject()
{
    return End('}', true);
}

JsonWriter& JsonWriter::BeginArray(Layout layout)
{
    return Begin('[', layout, false);
}

JsonWriter& JsonWriter::EndArray()
{
    return End(']', false);
}

JsonWriter& JsonWriter::String(std::string_view text)
{
    BeforeValue();
    Escaped(text, true);
    return *this;
}

JsonWriter& JsonWriter::Bytes(std::string_view bytes)
{
    BeforeValue();
    Escaped(bytes, false);
    return *this;
}

JsonWriter& JsonWriter::Bool(bool value)
{
    BeforeValue();
    out_ << (value ? "true" : "false");
    return *this;
}

JsonWriter& JsonWriter::Null()
{
    BeforeValue();
    out_ << "null";
    return *this;
}

JsonWriter& JsonWriter::Signed(std::int64_t value)
{
    BeforeValue();
    out_ << value;
    return *this;
}

JsonWriter& JsonWriter::Unsigned(std::uint64_t value)
{
    BeforeValue();
    out_ << value;
    return *this;
}

void JsonWriter::Escaped(std::string_view text, bool utf8)
{
    out_ << '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out_ << '\\' << static_cast<char>(c);
            ++i;
        } else if (c >= 0x20 && c < 0x7F) {
            out_ << static_cast<char>(c);
            ++i;
        } else if (const std::size_t length =
                       utf8 && c >= 0x80 ? Utf8SequenceLength(text.substr(i)) : 0;
                   length > 0) {
            out_.write(text.data() + i, static_cast<std::streamsize>(length));
            i += length;
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            out_ << escaped;
            ++i;
        }
    }
    out_ << '"';
}

} // namespace banksmith
