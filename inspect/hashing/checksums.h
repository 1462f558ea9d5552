// The checksums that software lists and DAT files give for a cartridge image:
// the CRC-32 of zip and PNG (reflected polynomial 0xEDB88320), SHA-1 (FIPS
// 180-4) and, in DAT files, MD5 (RFC 1321).
// Both take their input in pieces of any size, so that an image is hashed
// while it streams.
//
// Each has more than one implementation, one of which the build links: the
// system's libraries where the platform has them (libdeflate's or zlib's CRC-32,
// Nettle's or Windows' own SHA-1, which use the CPU's instructions for them), and a
// portable one for WebAssembly.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace banksmith {

// One chunk's data, as `info` shows it beside the chunk table: Crc32::Of, or
// Update with each piece that CprWalker::ReadData reads.
class Crc32 {
public:
    void Update(const void* data, std::size_t size) { value_ = Extend(value_, data, size); }
    std::uint32_t Value() const { return value_; }

    static std::uint32_t Of(const void* data, std::size_t size) { return Extend(0, data, size); }

    // The CRC of two pieces one after the other, from the CRC of each and
    // the length of the second (at most 1 GiB): the bytes are read once,
    // whatever the number of CRCs they count in.
    static std::uint32_t Combine(std::uint32_t first, std::uint32_t second,
                                 std::size_t secondLength);

private:
    // The CRC of the bytes that gave `crc`, followed by these.
    static std::uint32_t Extend(std::uint32_t crc, const void* data, std::size_t size);

    std::uint32_t value_ = 0;
};

class Sha1 {
public:
    using Digest = std::array<std::uint8_t, 20>;

    Sha1();
    ~Sha1();
    Sha1(const Sha1&) = delete;
    Sha1& operator=(const Sha1&) = delete;

    void Update(const void* data, std::size_t size);
    // The digest of everything so far; more input may follow.
    Digest Value() const;
    std::string Hex() const;

private:
    struct State; // the implementation's running state
    std::unique_ptr<State> state_;
};

class Md5 {
public:
    using Digest = std::array<std::uint8_t, 16>;

    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void Update(const void* data, std::size_t size);
    // The digest of everything so far; more input may follow.
    Digest Value() const;
    std::string Hex() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Eight lower-case hex digits, as software lists write a CRC-32.
std::string Crc32Hex(std::uint32_t crc);

} // namespace banksmith
