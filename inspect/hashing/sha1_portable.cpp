// SHA-1 in portable C++ (FIPS 180-4), for builds without a system library
// for it (WebAssembly).
#include "inspect/hashing/checksums.h"
#include "inspect/hashing/digest_blocks.h"

namespace banksmith {

namespace {

std::uint32_t RotateLeft(std::uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

std::uint32_t BigEndian32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
           static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
}

} // namespace

struct Sha1::State {
    void Update(const void* data, std::size_t size)
    {
        blocks.Feed(data, size, [this](const std::uint8_t* block) { Compress(block); });
    }
    void Compress(const std::uint8_t* block);

    std::uint32_t words[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    DigestBlocks blocks;
};

Sha1::Sha1() : state_(new State) {}

Sha1::~Sha1() = default;

void Sha1::Update(const void* data, std::size_t size)
{
    state_->Update(data, size);
}

// Finishes a copy, so that the running state stays open for more input.
Sha1::Digest Sha1::Value() const
{
    State last = *state_;
    const std::uint64_t bitLength = last.blocks.totalBytes * 8;
    // The length in bits, big-endian.
    std::uint8_t padding[72] = {0x80};
    const std::size_t zeros = last.blocks.PaddingZeros();
    for (int i = 0; i < 8; ++i)
        padding[zeros + i] = static_cast<std::uint8_t>(bitLength >> (56 - 8 * i));
    last.Update(padding, zeros + 8);

    Digest digest;
    for (std::size_t i = 0; i < digest.size(); ++i)
        digest[i] = static_cast<std::uint8_t>(last.words[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

void Sha1::State::Compress(const std::uint8_t* block)
{
    std::uint32_t w[80];
    for (std::size_t t = 0; t < 16; ++t)
        w[t] = BigEndian32(block + 4 * t);
    for (int t = 16; t < 80; ++t)
        w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    std::uint32_t a = words[0], b = words[1], c = words[2], d = words[3], e = words[4];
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
    words[0] += a;
    words[1] += b;
    words[2] += c;
    words[3] += d;
    words[4] += e;
}

} // namespace banksmith
