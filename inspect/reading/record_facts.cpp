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

FileClass ClassOf(const CprHeaderFacts& header)
{
    // The size's bytes as far as the header holds them, then the form type.
    std::string bytes = header.riffId;
    for (std::size_t i = 0; i < 4 && 4 + i < header.bytes; ++i)
        bytes += static_cast<char>(header.riffSize >> (8 * i));
    bytes += header.formType;
    return ClassifyFile(bytes.data(), header.bytes, header.fileLength);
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
