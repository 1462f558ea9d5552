/*
 * Looks up an image's hashes in a table of known cartridges and turns the result into a line of
 * text. FindKnownMatch tries the whole image first, then the prefix hashes an ImageHasher took, so
 * an over-dump can be named by its leading bytes. KnownLine and PrefixText build the message from
 * a match, naming the banks that lie past a matched prefix. Each lookup is a linear scan that
 * needs size, CRC-32 and SHA-1 all to be equal.
 */
#include "inspect/identify/known_cartridges.h"

#include "inspect/identify/image_hashes.h"

namespace banksmith {

const KnownCartridge* FindKnownCartridge(std::uint64_t size, std::uint32_t crc32,
                                         const std::string& sha1, const KnownCartridge* table,
                                         std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const KnownCartridge& entry = table[i];
        // The size and CRC are cheap integer tests, and the && short-circuit means the SHA-1
        // strings are compared only when both agree.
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

KnownMatch FindKnownMatch(const ImageHashes& hashes, const KnownCartridge* table, std::size_t count)
{
    if (const KnownCartridge* whole =
            FindKnownCartridge(hashes.size, hashes.crc32, hashes.sha1, table, count))
        return {whole, 0};
    // Prefixes are kept in increasing size, so walking them in reverse tries the longest first and
    // returns the longest prefix that is a known cartridge.
    for (auto prefix = hashes.prefixes.rbegin(); prefix != hashes.prefixes.rend(); ++prefix) {
        if (const KnownCartridge* entry =
                FindKnownCartridge(prefix->size, prefix->crc32, prefix->sha1, table, count))
            return {entry, prefix->size};
    }
    return {};
}

KnownMatch FindKnownMatch(const ImageHashes& hashes)
{
    return FindKnownMatch(hashes, KNOWN_CARTRIDGES, KNOWN_CARTRIDGE_COUNT);
}

std::vector<std::uint64_t> KnownCartridgeSizes()
{
    std::vector<std::uint64_t> sizes;
    // There is one size per table entry, in table order, and repeated sizes are kept as they are.
    for (std::size_t i = 0; i < KNOWN_CARTRIDGE_COUNT; ++i)
        sizes.push_back(KNOWN_CARTRIDGES[i].size);
    return sizes;
}

namespace {

// "128 KiB", or the number of bytes where it is not a whole number of KiB.
std::string SizeText(std::uint64_t bytes)
{
    return bytes % 1024 == 0 ? std::to_string(bytes / 1024) + " KiB"
                             : std::to_string(bytes) + " bytes";
}

// The banks of an image of imageSize bytes that lie past its first
// prefixSize bytes: "bank 8 is", "banks 8–31 are".
std::string BanksPast(std::uint64_t prefixSize, std::uint64_t imageSize)
{
    // The first bank is the one just past the prefix, and the last is the bank that holds the
    // image's final byte. With 16 KiB banks, a 128 KiB prefix of a 512 KiB image gives
    // 131072/16384 = 8 and 524287/16384 = 31, so "banks 8–31 are".
    const std::uint64_t first = prefixSize / CPR_BLOCK_SIZE;
    const std::uint64_t last = (imageSize - 1) / CPR_BLOCK_SIZE;
    return BankRangeText(first, last) + (first == last ? " is" : " are");
}

} // namespace

std::string PrefixText(std::uint64_t prefixSize, std::uint64_t imageSize)
{
    return "in the first " + SizeText(prefixSize) + "; " + BanksPast(prefixSize, imageSize) +
           " not part of it";
}

std::string KnownLine(const KnownMatch& match, std::uint64_t imageSize)
{
    // A null entry or a whole-image match falls back to the single-entry wording, so only a prefix
    // match gets the name-first form with the bank range.
    if (match.entry == nullptr || match.prefixSize == 0)
        return KnownLine(match.entry);
    const KnownCartridge& known = *match.entry;
    return std::string("known as: ") + known.name + " (" + known.title + ", " + known.publisher +
           ", " + known.year + ") " + PrefixText(match.prefixSize, imageSize);
}

std::string KnownLine(const KnownCartridge* known)
{
    if (!known)
        return "not in the list of known cartridges";
    return std::string("known as: ") + known->title + " (" + known->publisher + ", " + known->year +
           ") [" + known->name + "]";
}

} // namespace banksmith
