/*
 * Implements the streaming CRC-32 and SHA-1. CRC-32 steps through a lookup table built at compile
 * time, one byte per step. SHA-1 gathers input into 64-byte blocks and compresses each full block
 * into its five-word state. It finishes on a copy, so Value can be read and more data still added.
 */
#include "checksums.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace banksmith {

namespace {

using CrcTable = std::array<std::uint32_t, 256>;

// Each entry is the CRC of one byte value after eight shift-and-conditional-xor steps; constexpr
// lets kCrcTable be computed at compile time.
constexpr CrcTable MakeCrcTable()
{
    CrcTable table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) != 0 ? 0xEDB88320 ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr CrcTable kCrcTable = MakeCrcTable();

// Counts must be 1 to 31, and callers pass 1, 5 and 30. A count of 0 would shift right by the full
// 32 bits, which C++ leaves undefined.
std::uint32_t RotateLeft(std::uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

// Reads four bytes most significant first, the order in which SHA-1 takes its message words.
std::uint32_t BigEndian32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

} // namespace

void Crc32::Update(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // The state is complemented only in Value. Input may therefore arrive in pieces of any size
    // and give the same CRC as a single call.
    std::uint32_t c = state_;
    for (std::size_t i = 0; i < size; ++i)
        c = kCrcTable[(c ^ bytes[i]) & 0xFF] ^ (c >> 8);
    state_ = c;
}

std::uint32_t Crc32::Of(const void* data, std::size_t size)
{
    Crc32 crc;
    crc.Update(data, size);
    return crc.Value();
}

std::string Crc32Hex(std::uint32_t crc)
{
    char text[9];
    (void)std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(crc));
    return text;
}

void Sha1::Update(const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    totalBytes_ += size;
    // A partly filled block is topped up first, and if the new input still does not complete it,
    // everything stays pending. For example, 10 pending bytes plus 20 new ones leave 30 pending
    // and compress nothing.
    if (pendingBytes_ > 0) {
        const std::size_t take = std::min(size, sizeof pending_ - pendingBytes_);
        std::memcpy(pending_ + pendingBytes_, bytes, take);
        pendingBytes_ += take;
        bytes += take;
        size -= take;
        if (pendingBytes_ < sizeof pending_)
            return;
        Compress(pending_);
        pendingBytes_ = 0;
    }
    // Whole blocks go straight from the caller's buffer to Compress without copying. The tail of
    // under 64 bytes waits for the next call or for Value.
    for (; size >= sizeof pending_; bytes += sizeof pending_, size -= sizeof pending_)
        Compress(bytes);
    std::memcpy(pending_, bytes, size);
    pendingBytes_ = size;
}

// Finishes a copy, so that the running state stays open for more input.
Sha1::Digest Sha1::Value() const
{
    Sha1 last = *this;
    // bitLength is taken before the padding is fed to the copy, because that Update also raises
    // the copy's totalBytes_.
    const std::uint64_t bitLength = totalBytes_ * 8;
    // A 1 bit, zeros up to 56 bytes into a block, then the length in bits.
    std::uint8_t padding[72] = {0x80};
    // `zeros` includes the 0x80 byte. With 10 bytes pending it is 46, and 46 + 8 bytes complete
    // one block. With 56 pending it is 64, and the 72 bytes fill two blocks, which is why padding
    // holds 72 bytes.
    const std::size_t zeros = (pendingBytes_ < 56 ? 56 : 120) - pendingBytes_;
    for (int i = 0; i < 8; ++i)
        padding[zeros + i] = static_cast<std::uint8_t>(bitLength >> (56 - 8 * i));
    last.Update(padding, zeros + 8);

    Digest digest;
    // Each state word yields four digest bytes, highest first.
    for (std::size_t i = 0; i < digest.size(); ++i)
        digest[i] = static_cast<std::uint8_t>(last.state_[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

std::string Sha1::Hex() const
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : Value()) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

void Sha1::Compress(const std::uint8_t* block)
{
    std::uint32_t w[80];
    // The first 16 words come from the block; the other 64 are rotated xors of earlier words.
    for (std::size_t t = 0; t < 16; ++t)
        w[t] = BigEndian32(block + 4 * t);
    for (int t = 16; t < 80; ++t)
        w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    std::uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3], e = state_[4];
    // Four rounds of 20 steps, each round with its own mixing function and constant. The result is
    // added to the state rather than replacing it.
    for (int t = 0; t < 80; ++t) {
        std::uint32_t f, k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const std::uint32_t temp = RotateLeft(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = temp;
    }
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
}

} // namespace banksmith
