// The two checksums that software lists give for a cartridge image: the CRC-32
// of zip and PNG (reflected polynomial 0xEDB88320) and SHA-1 (FIPS 180-4).
// Both take their input in pieces of any size, so that an image is hashed
// while it streams.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace banksmith {

// One chunk's data, as `info` shows it beside the chunk table: Crc32::Of, or
// Update with each piece that CprReader::ReadData passes.
class Crc32 {
public:
    void Update(const void* data, std::size_t size);
    std::uint32_t Value() const { return ~state_; }

    static std::uint32_t Of(const void* data, std::size_t size);

private:
    std::uint32_t state_ = 0xFFFFFFFF;
};

class Sha1 {
public:
    using Digest = std::array<std::uint8_t, 20>;

    void Update(const void* data, std::size_t size);
    // The digest of everything so far; more input may follow.
    Digest Value() const;
    std::string Hex() const;

private:
    void Compress(const std::uint8_t* block);

    std::uint32_t state_[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    std::uint8_t pending_[64] = {};
    std::size_t pendingBytes_ = 0;
    std::uint64_t totalBytes_ = 0;
};

// Eight lower-case hex digits, as software lists write a CRC-32.
std::string Crc32Hex(std::uint32_t crc);

} // namespace banksmith
