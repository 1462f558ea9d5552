#include "inspect/reading/record_facts.h"

#include <cstdio>

namespace banksmith {

namespace {

void AppendShownBytes(std::string& text, const std::string& bytes)
{
    text += '"';
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            text += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    text += '"';
}

} // namespace

std::string ShownBytes(const std::string& bytes)
{
    std::string text;
    AppendShownBytes(text, bytes);
    return text;
}

bool IsBlockId(const std::string& id)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return id.size() == 4 && id[0] == 'c' && id[1] == 'b' && digit(id[2]) && digit(id[3]);
}

int BlockIdNumber(const std::string& id)
{
    return (id[2] - '0') * 10 + (id[3] - '0');
}

// Made in one string: a file of 32,768 chunks names most of them.
std::string ChunkWhere(const CprChunkFacts& chunk)
{
    std::string text;
    text.reserve(64);
    text += "chunk ";
    text += std::to_string(chunk.index);
    text += " at offset ";
    text += std::to_string(chunk.offset);
    text += " (";
    AppendShownBytes(text, chunk.id);
    text += ')';
    return text;
}

} // namespace banksmith
