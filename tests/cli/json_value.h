// A small strict JSON reader, enough to check what `info --json` prints.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace banksmith::test {

struct JsonValue {
    enum class Type { Null, Boolean, Number, String, Array, Object };
    Type type = Type::Null;
    bool boolean = false;
    std::int64_t number = 0; // integers only: info prints no other numbers
    std::string text;
    std::vector<JsonValue> items;
    std::map<std::string, JsonValue> members;
    std::vector<std::string> keys; // in the order they came

    // The member `key` of an object; throws if there is none.
    const JsonValue& operator[](const std::string& key) const;
};

// Parses the whole of `text` as one JSON value; throws std::runtime_error on
// anything that is not valid JSON (trailing commas, bad escapes, text after it).
JsonValue ParseJson(const std::string& text);

} // namespace banksmith::test
