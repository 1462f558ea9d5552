// The hashes that identify a cartridge image, taken while the image streams:
// of the whole image, as software lists give them, and of each 16 KiB bank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/cartridge_image.h"
#include "inspect/hashing/checksums.h"

namespace banksmith {

// The hashes of an image's first `size` bytes.
struct PrefixHashes {
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    std::string sha1;
};

struct ImageHashes {
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    std::string sha1; // 40 lower-case hex digits
    // One per 16 KiB bank; a last bank shorter than 16 KiB is hashed as its
    // bytes are, not completed with zeros.
    std::vector<std::uint32_t> bankCrc32;
    // One per bank, as bankCrc32: the one byte value the bank holds
    // throughout, or -1 (a bank of padding holds only 0x00 or only 0xFF).
    std::vector<int> bankFill;
    // Of the image's leading bytes, at each size the hasher was asked for
    // that is smaller than the image, in increasing size.
    std::vector<PrefixHashes> prefixes;
};

// Takes the image's bytes in pieces of any size. Each byte goes through one
// CRC-32 and the SHA-1: the image's, the bank's and the piece's CRCs are
// combined from the CRC of each piece of a bank.
class ImageHasher {
public:
    // Hashes the prefixes of the sizes of the known cartridges, so that an
    // over-dump can be named by its leading bytes.
    ImageHasher();
    // Hashes the prefixes of these sizes.
    explicit ImageHasher(std::vector<std::uint64_t> prefixSizes);

    // Returns the piece's CRC-32, for a caller that counts it in a CRC of
    // its own (a chunk's).
    std::uint32_t Update(const char* data, std::size_t size);
    ImageHashes Hashes() const;

private:
    std::vector<std::uint64_t> prefixSizes_; // increasing, each once
    std::vector<PrefixHashes> prefixes_;
    std::uint32_t crc32_ = 0;
    Sha1 sha1_;
    std::uint64_t size_ = 0;
    std::uint32_t bank_ = 0;
    int bankFill_ = -1; // the bank's first byte while every byte so far is it
    std::vector<std::uint32_t> fullBanks_;
    std::vector<int> fullBankFills_;
};

// The first of the trailing banks that hold only 0x00 or only 0xFF (padding),
// never below `keep`; the bank count when there are none.
std::size_t TrailingPaddingStart(const ImageHashes& hashes, std::size_t keep = 0);

// "bank 8", "banks 8–31", as messages name banks.
std::string BankRangeText(std::uint64_t first, std::uint64_t last);

// Whether a file is read as a BIN image or a CPR (core/file_kind.h says).
enum class ImageLayout { Bin, Cpr };

// Hashes the image of a cartridge file (core/file_kind.h tells which): for
// an extended ("CXME") file its pages by their numbers, as extract gives
// them; for any other CPR the image that cpr2bin gives of it (every chunk's
// data in file order); for a BIN, the file's bytes. The stream is read from
// its current position, the start of the file; only an extended file needs
// it to seek.
// Returns Done, or ReadFailed when the input fails other than by ending;
// the path form may also return InputOpenFailed.
// `imageTap`, where given, sees each piece of the image as it is hashed.
using ByteTap = std::function<void(const char* data, std::size_t size)>;
ConversionResult HashCartridge(std::istream& input, ImageLayout& layout, ImageHashes& hashes,
                               const ByteTap& imageTap = {});
ConversionResult HashCartridge(const std::string& path, ImageLayout& layout, ImageHashes& hashes);

} // namespace banksmith
