#include "inspect/reading/record_facts.h"

#include <cstdio>

namespace banksmith {

std::string ShownBytes(const std::string& bytes)
{
    std::string text = "\"";
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            text += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return text + "\"";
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

std::string ChunkWhere(const CprChunkFacts& chunk)
{
    return "chunk " + std::to_string(chunk.index) + " at offset " + std::to_string(chunk.offset) +
           " (" + ShownBytes(chunk.id) + ")";
}

} // namespace banksmith
