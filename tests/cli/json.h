// JSON as the tests read what the program prints: nlohmann's reader, strict
// (it throws on anything that is not one valid JSON text), with each object's
// members in the order they were written.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace banksmith::test {

using Json = nlohmann::ordered_json;

// The names of an object's members, in order.
inline std::vector<std::string> Keys(const Json& object)
{
    std::vector<std::string> keys;
    for (const auto& member : object.items())
        keys.push_back(member.key());
    return keys;
}

// What a JSON string that carries bytes reads as, each byte written as the
// character of its number ("\u00FF"): those characters, in UTF-8.
inline std::string JsonBytes(const std::string& bytes)
{
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            text += static_cast<char>(0xC0 | byte >> 6);
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

} // namespace banksmith::test
