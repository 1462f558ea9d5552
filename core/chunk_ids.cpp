/*
 * Builds and parses the four-character ids of bank chunks: "cb" and two decimal digits for "AMS!"
 * files, "CX" and a big-endian 16-bit page number for extended ones.
 */
#include "core/chunk_ids.h"

namespace banksmith {

std::string CprChunkId(std::int64_t index)
{
    // "cb%02d" cut to four characters keeps the number's first two digits.
    std::int64_t lead = index < 0 ? 0 : index;
    // Trailing digits are dropped until two remain: 123 gives 12, so "cb12"; 5 stays "cb05".
    while (lead >= 100)
        lead /= 10;
    const char id[4] = {'c', 'b', static_cast<char>('0' + lead / 10),
                        static_cast<char>('0' + lead % 10)};
    return std::string(id, 4);
}

bool IsBlockId(const std::string& id)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return id.size() == 4 && id[0] == 'c' && id[1] == 'b' && digit(id[2]) && digit(id[3]);
}

int BlockIdNumber(const std::string& id)
{
    // This reads digits without checking them, so it is meaningful only for an id that IsBlockId
    // accepted.
    return (id[2] - '0') * 10 + (id[3] - '0');
}

std::string ExtendedPageId(std::int64_t index)
{
    const auto number = static_cast<std::uint16_t>(index);
    return {'C', 'X', static_cast<char>(number >> 8), static_cast<char>(number & 0xFF)};
}

std::int64_t ExtendedPageNumber(const std::string& id)
{
    if (id.size() != 4 || id[0] != 'C' || id[1] != 'X')
        return -1;
    return static_cast<std::int64_t>(static_cast<unsigned char>(id[2])) * 256 +
           static_cast<unsigned char>(id[3]);
}

} // namespace banksmith
