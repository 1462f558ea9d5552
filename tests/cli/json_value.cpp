/*
 * Parses one JSON text into a JsonValue tree by recursive descent. Document calls Value, which
 * looks at the first non-space character and hands off to Object, Array, String or Number. Each of
 * these moves the shared position pos_ forward through the text. Every error goes through Fail,
 * which throws std::runtime_error with the reason and the byte offset. Objects keep their members
 * in a map for lookup and their keys in arrival order, and a repeated key is rejected.
 */
#include "tests/cli/json_value.h"

#include <stdexcept>

namespace banksmith::test {

namespace {

class JsonParser {
public:
    explicit JsonParser(const std::string& text) : text_(text) {}

    JsonValue Document()
    {
        // A value followed only by whitespace is accepted; "{} x" fails with "text after the
        // value" at 3, since whitespace is skipped to offset 3 and the text is 4 long.
        JsonValue value = Value();
        SkipSpace();
        if (pos_ != text_.size())
            Fail("text after the value");
        return value;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const
    {
        // For example, a missing colon after a key reads "JSON: expected ':' at 7", where 7 is the
        // offset reached after the whitespace was skipped.
        throw std::runtime_error("JSON: " + what + " at " + std::to_string(pos_));
    }

    void SkipSpace()
    {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\n' ||
                                       text_[pos_] == '\t' || text_[pos_] == '\r'))
            ++pos_;
    }

    // Whitespace is skipped before the test, and it stays consumed whether or not c matches.
    bool Take(char c)
    {
        SkipSpace();
        if (pos_ < text_.size() && text_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }

    void Expect(char c)
    {
        if (!Take(c))
            Fail(std::string("expected '") + c + "'");
    }

    // Matches the literal exactly at the current position without skipping whitespace; Value has
    // already skipped it.
    bool Word(const char* word)
    {
        const std::string w(word);
        if (text_.compare(pos_, w.size(), w) != 0)
            return false;
        pos_ += w.size();
        return true;
    }

    JsonValue Value()
    {
        SkipSpace();
        if (pos_ >= text_.size())
            Fail("end of text");
        // A default JsonValue is Null with boolean false, so "null" needs nothing set and "false"
        // only its type.
        JsonValue value;
        const char c = text_[pos_];
        if (c == '{') {
            value.type = JsonValue::Type::Object;
            Object(value);
        } else if (c == '[') {
            value.type = JsonValue::Type::Array;
            Array(value);
        } else if (c == '"') {
            value.type = JsonValue::Type::String;
            value.text = String();
        } else if (c == '-' || (c >= '0' && c <= '9')) {
            value.type = JsonValue::Type::Number;
            value.number = Number();
        } else if (Word("true")) {
            value.type = JsonValue::Type::Boolean;
            value.boolean = true;
        } else if (Word("false")) {
            value.type = JsonValue::Type::Boolean;
        } else if (!Word("null")) {
            Fail("unexpected character");
        }
        return value;
    }

    void Object(JsonValue& value)
    {
        Expect('{');
        if (Take('}'))
            return;
        do {
            // String does not skip whitespace itself, so it is skipped here before each key.
            SkipSpace();
            const std::string key = String();
            Expect(':');
            // emplace returns false in .second when the key is already present, so {"a":1,"a":2}
            // fails instead of keeping either value.
            if (!value.members.emplace(key, Value()).second)
                Fail("duplicate key " + key);
            // keys keeps the order the members came in, which the map, sorted by key, does not.
            value.keys.push_back(key);
        } while (Take(','));
        Expect('}');
    }

    void Array(JsonValue& value)
    {
        Expect('[');
        if (Take(']'))
            return;
        do {
            value.items.push_back(Value());
        } while (Take(','));
        Expect(']');
    }

    std::string String()
    {
        // The caller must leave pos_ on the opening quote.
        if (pos_ >= text_.size() || text_[pos_] != '"')
            Fail("expected a string");
        ++pos_;
        std::string result;
        while (pos_ < text_.size() && text_[pos_] != '"') {
            const unsigned char c = static_cast<unsigned char>(text_[pos_++]);
            // Raw characters below 0x20, such as a literal newline, are refused; they must be
            // escaped.
            if (c < 0x20)
                Fail("control character in a string");
            if (c != '\\') {
                result += static_cast<char>(c);
                continue;
            }
            if (pos_ >= text_.size())
                Fail("end of text in an escape");
            const char e = text_[pos_++];
            // simple and meaning are parallel strings: the escape letter's index in simple picks
            // its character in meaning, so 'n' at index 5 gives a newline.
            const std::string simple = "\"\\/bfnrt";
            const std::string meaning = "\"\\/\b\f\n\r\t";
            if (simple.find(e) != std::string::npos) {
                result += meaning[simple.find(e)];
            } else if (e == 'u' && pos_ + 4 <= text_.size()) {
                const unsigned long code = std::stoul(text_.substr(pos_, 4), nullptr, 16);
                pos_ += 4;
                if (code > 0xFF)
                    Fail("code point above 0xFF"); // info escapes single bytes only
                result += static_cast<char>(code);
            } else {
                Fail("bad escape");
            }
        }
        if (pos_ >= text_.size())
            Fail("unterminated string");
        ++pos_;
        return result;
    }

    std::int64_t Number()
    {
        const std::size_t start = pos_;
        if (text_[pos_] == '-')
            ++pos_;
        while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9')
            ++pos_;
        // A fraction or an exponent fails, so "1.5" stops at '.' and throws, while "-42" reads as
        // -42.
        if (pos_ < text_.size() && (text_[pos_] == '.' || text_[pos_] == 'e' || text_[pos_] == 'E'))
            Fail("not an integer");
        return std::stoll(text_.substr(start, pos_ - start));
    }

    // This is a reference to the caller's string, not a copy; ParseJson creates the parser and is
    // done with it within one call.
    const std::string& text_;
    std::size_t pos_ = 0;
};

} // namespace

const JsonValue& JsonValue::operator[](const std::string& key) const
{
    const auto found = members.find(key);
    // Looking up a key in a value that is not an object throws too, because the type is checked
    // together with the search.
    if (type != Type::Object || found == members.end())
        throw std::runtime_error("JSON: no member " + key);
    return found->second;
}

JsonValue ParseJson(const std::string& text)
{
    return JsonParser(text).Document();
}

} // namespace banksmith::test
