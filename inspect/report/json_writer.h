// The one writer of every JSON output. It places the commas and the colons,
// escapes every string and closes what it opened, so that what it writes is
// valid JSON whatever the data. It streams: a report of thousands of chunks
// goes out as it is made and is never held in memory.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string_view>
#include <type_traits>
#include <vector>

namespace banksmith {

class JsonWriter {
public:
    // Inline: the whole object or array on one line, `{"a": 1, "b": 2}`.
    // Lines: one member or element a line, indented two spaces a level; an
    // empty one stays `[]`.
    enum class Layout { Inline, Lines };

    explicit JsonWriter(std::ostream& out) : out_(out) {}

    // Names the next value; in an object, every value has one.
    JsonWriter& Key(std::string_view name);

    JsonWriter& BeginObject(Layout layout = Layout::Inline);
    JsonWriter& EndObject();
    JsonWriter& BeginArray(Layout layout = Layout::Inline);
    JsonWriter& EndArray();

    // Text such as a path or a message: valid UTF-8 stands as it is, any
    // other byte above ASCII becomes \u00NN.
    JsonWriter& String(std::string_view text);
    // Raw bytes from a file, such as a chunk id: every byte outside printable
    // ASCII becomes \u00NN.
    JsonWriter& Bytes(std::string_view bytes);
    JsonWriter& Bool(bool value);
    JsonWriter& Null();

    template <typename Integer, typename = std::enable_if_t<std::is_integral_v<Integer> &&
                                                            !std::is_same_v<Integer, bool>>>
    JsonWriter& Number(Integer value)
    {
        if constexpr (std::is_signed_v<Integer>)
            return Signed(value);
        else
            return Unsigned(value);
    }

    // Key and value at once, for the members of an object.
    template <typename Integer, typename = std::enable_if_t<std::is_integral_v<Integer> &&
                                                            !std::is_same_v<Integer, bool>>>
    JsonWriter& Member(std::string_view key, Integer value)
    {
        return Key(key).Number(value);
    }
    JsonWriter& Member(std::string_view key, std::string_view text)
    {
        return Key(key).String(text);
    }
    JsonWriter& Member(std::string_view key, const char* text) { return Key(key).String(text); }
    JsonWriter& Member(std::string_view key, bool value) { return Key(key).Bool(value); }

    // True once a whole value has been written and every object and array closed.
    bool Complete() const { return levels_.empty() && wroteValue_; }

private:
    struct Level {
        Layout layout;
        bool object;
        bool empty;
    };

    JsonWriter& Signed(std::int64_t value);
    JsonWriter& Unsigned(std::uint64_t value);
    void BeforeValue();
    void Separate();
    JsonWriter& Begin(char bracket, Layout layout, bool object);
    JsonWriter& End(char bracket, bool object);
    void Escaped(std::string_view text, bool utf8);

    std::ostream& out_;
    std::vector<Level> levels_;
    bool keyWritten_ = false;
    bool wroteValue_ = false;
};

} // namespace banksmith
