// Cartridges whose good images are known: the table generated from MAME's
// software list of CPC Plus and GX4000 cartridges
// (scripts/make-known-cartridges.py writes known_cartridges_table.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace banksmith {

struct ImageHashes;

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

// How an image is a known cartridge: the whole of it, or its first
// `prefixSize` bytes (an over-dump: the cartridge followed by banks that are
// not part of it).
struct KnownMatch {
    const KnownCartridge* entry = nullptr; // none: not in the list
    std::uint64_t prefixSize = 0;          // 0 for a match of the whole image

    bool IsWhole() const { return entry != nullptr && prefixSize == 0; }
};

// The entry the whole image is; failing that, the longest entry whose image
// the leading bytes are (size, CRC-32 and SHA-1 of the prefix all alike).
KnownMatch FindKnownMatch(const ImageHashes& hashes, const KnownCartridge* table,
                          std::size_t count);
KnownMatch FindKnownMatch(const ImageHashes& hashes);

// Where a match of an image's first prefixSize bytes stands in an image of
// imageSize bytes: "in the first 128 KiB; banks 8–31 are not part of it".
std::string PrefixText(std::uint64_t prefixSize, std::uint64_t imageSize);

// The sizes of the list's images, for the prefixes an ImageHasher takes.
std::vector<std::uint64_t> KnownCartridgeSizes();

// "known as: TITLE (PUBLISHER, YEAR) [name]", or that the image is not in the
// list: a homebrew image or a bad dump. Near misses are not guessed at.
std::string KnownLine(const KnownCartridge* known);
// The same for a match that may be a prefix of an image of imageSize bytes:
// "known as: name (TITLE, PUBLISHER, YEAR) in the first 128 KiB; banks 8–31
// are not part of it".
std::string KnownLine(const KnownMatch& match, std::uint64_t imageSize);

} // namespace banksmith
