// The hashes that identify a cartridge image, taken while the image streams:
// of the whole image, as software lists give them, and of each 16 KiB bank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "cartridge_image.h"
#include "checksums.h"

namespace banksmith {

struct ImageHashes {
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    std::string sha1; // 40 lower-case hex digits
    // One per 16 KiB bank; a last bank shorter than 16 KiB is hashed as its
    // bytes are, not completed with zeros.
    std::vector<std::uint32_t> bankCrc32;
};

// Takes the image's bytes in pieces of any size. Each byte goes through one
// CRC-32 and the SHA-1: the image's, the bank's and the piece's CRCs are
// combined from the CRC of each piece of a bank.
class ImageHasher {
public:
    // Returns the piece's CRC-32, for a caller that counts it in a CRC of
    // its own (a chunk's).
    std::uint32_t Update(const char* data, std::size_t size);
    ImageHashes Hashes() const;

private:
    std::uint32_t crc32_ = 0;
    Sha1 sha1_;
    std::uint64_t size_ = 0;
    std::uint32_t bank_ = 0;
    std::vector<std::uint32_t> fullBanks_;
};

enum class ImageLayout { Bin, Cpr };

// A CPR is told from a BIN by its first 12 bytes: "RIFF" at 0, "AMS!" at 8.
bool LooksLikeCpr(const char* firstBytes, std::size_t size);

// Hashes the image of a cartridge file: for a CPR, the image that cpr2bin
// gives of it (every chunk's data in file order); for a BIN, the file's
// bytes. The stream is read from its current position and needs no seeking.
// Returns Done, or ReadFailed when the input fails other than by ending;
// the path form may also return InputOpenFailed.
ConversionResult HashCartridge(std::istream& input, ImageLayout& layout, ImageHashes& hashes);
ConversionResult HashCartridge(const std::string& path, ImageLayout& layout, ImageHashes& hashes);

} // namespace banksmith
