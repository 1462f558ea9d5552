// Cartridges whose good images are known: the table generated from MAME's
// software list of CPC Plus and GX4000 cartridges
// (scripts/make-known-cartridges.py writes known_cartridges_table.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace banksmith {

struct KnownCartridge {
    const char* name; // the list's short name, such as "barb2"
    const char* title;
    const char* year;
    const char* publisher;
    std::uint64_t size;
    std::uint32_t crc32;
    const char* sha1; // 40 lower-case hex digits
};

extern const KnownCartridge KNOWN_CARTRIDGES[];
extern const std::size_t KNOWN_CARTRIDGE_COUNT;

// The entry whose size, CRC-32 and SHA-1 are all those given, or none: an
// entry that matches in part is no match. `sha1` is in lower-case hex.
const KnownCartridge* FindKnownCartridge(std::uint64_t size, std::uint32_t crc32,
                                         const std::string& sha1, const KnownCartridge* table,
                                         std::size_t count);
const KnownCartridge* FindKnownCartridge(std::uint64_t size, std::uint32_t crc32,
                                         const std::string& sha1);

// "known as: TITLE (PUBLISHER, YEAR) [name]", or that the image is not in the
// list: a homebrew image or a bad dump. Near misses are not guessed at.
std::string KnownLine(const KnownCartridge* known);

} // namespace banksmith
