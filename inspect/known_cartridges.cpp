/*
 * Finds a cartridge in the known table by exact size, CRC-32 and SHA-1, scanning in table order,
 * and formats the line that names it or says it is not listed.
 */
#include "known_cartridges.h"

namespace banksmith {

const KnownCartridge* FindKnownCartridge(std::uint64_t size, std::uint32_t crc32,
                                         const std::string& sha1, const KnownCartridge* table,
                                         std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const KnownCartridge& entry = table[i];
        // The first entry that matches all three is returned, so a later duplicate is never
        // reached.
        if (entry.size == size && entry.crc32 == crc32 && sha1 == entry.sha1)
            return &entry;
    }
    return nullptr;
}

const KnownCartridge* FindKnownCartridge(std::uint64_t size, std::uint32_t crc32,
                                         const std::string& sha1)
{
    return FindKnownCartridge(size, crc32, sha1, KNOWN_CARTRIDGES, KNOWN_CARTRIDGE_COUNT);
}

std::string KnownLine(const KnownCartridge* known)
{
    if (!known)
        return "not in the list of known cartridges";
    return std::string("known as: ") + known->title + " (" + known->publisher + ", " + known->year +
           ") [" + known->name + "]";
}

} // namespace banksmith
