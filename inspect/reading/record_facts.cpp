#include "inspect/reading/record_facts.h"

#include <algorithm>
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

FileClass ClassOf(const CprHeaderFacts& header)
{
    std::string bytes = header.riffId;
    for (int i = 0; i < 4 && header.bytes > 4; ++i)
        bytes += static_cast<char>(header.riffSize >> (8 * i));
    bytes = bytes.substr(0, std::min<std::size_t>(header.bytes, 8)) + header.formType;
    return ClassifyFile(bytes.data(), header.bytes, header.fileLength);
}

std::string ChunkWhere(const CprChunkFacts& chunk)
{
    return "chunk " + std::to_string(chunk.index) + " at offset " + std::to_string(chunk.offset) +
           " (" + ShownBytes(chunk.id) + ")";
}

} // namespace banksmith
