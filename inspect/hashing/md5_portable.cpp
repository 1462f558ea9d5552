// MD5 in portable C++ (RFC 1321), for builds without a system library for it
// (WebAssembly). DAT files still give it beside SHA-1.
#include "inspect/hashing/checksums.h"
#include "inspect/hashing/digest_blocks.h"

namespace banksmith {

namespace {

// Callers pass shifts from 4 to 23, so neither shift reaches 32.
std::uint32_t RotateLeft(std::uint32_t value, int bits)
{
    return (value << bits) | (value >> (32 - bits));
}

// MD5 reads message words little-endian: bytes 01 02 03 04 give 0x04030201.
std::uint32_t LittleEndian32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[3]) << 24 | static_cast<std::uint32_t>(bytes[2]) << 16 |
           static_cast<std::uint32_t>(bytes[1]) << 8 | bytes[0];
}

// The per-step shifts and the constants floor(abs(sin(i + 1)) * 2^32).
constexpr int kShifts[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                             5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                             4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                             6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

constexpr std::uint32_t kSines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

} // namespace

// The four chaining words start at MD5's initial values; blocks buffers the input and hands
// Compress each whole 64-byte block.
struct Md5::State {
    void Update(const void* data, std::size_t size)
    {
        // The lambda is built on each call, so it binds to whichever State is updated, including
        // the copy that Value makes.
        blocks.Feed(data, size, [this](const std::uint8_t* block) { Compress(block); });
    }
    void Compress(const std::uint8_t* block);

    std::uint32_t words[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    DigestBlocks blocks;
};

Md5::Md5() : state_(new State) {}

Md5::~Md5() = default;

void Md5::Update(const void* data, std::size_t size)
{
    state_->Update(data, size);
}

// Finishes a copy, so that the running state stays open for more input.
Md5::Digest Md5::Value() const
{
    State last = *state_;
    // The length is taken before padding is fed, since feeding the padding raises totalBytes.
    const std::uint64_t bitLength = last.blocks.totalBytes * 8;
    // The length in bits, little-endian.
    std::uint8_t padding[72] = {0x80};
    // zeros counts the 0x80 byte too: 10 pending bytes give 46, and 10 + 46 + 8 = 64. 60 pending
    // give 60, ending one block later at 128. At most 64 + 8 bytes are needed, hence the 72-byte
    // array.
    const std::size_t zeros = last.blocks.PaddingZeros();
    for (int i = 0; i < 8; ++i)
        padding[zeros + i] = static_cast<std::uint8_t>(bitLength >> (8 * i));
    last.Update(padding, zeros + 8);

    Digest digest;
    // Byte i of the digest is byte i % 4 of word i / 4, low byte first.
    for (std::size_t i = 0; i < digest.size(); ++i)
        digest[i] = static_cast<std::uint8_t>(last.words[i / 4] >> (8 * (i % 4)));
    return digest;
}

void Md5::State::Compress(const std::uint8_t* block)
{
    std::uint32_t m[16];
    for (std::size_t i = 0; i < 16; ++i)
        m[i] = LittleEndian32(block + 4 * i);

    std::uint32_t a = words[0], b = words[1], c = words[2], d = words[3];
    // There are four rounds of 16 steps. Each round has its own function and message order: for
    // example, round 2 at i = 17 takes g = 86 % 16 = 6.
    for (int i = 0; i < 64; ++i) {
        std::uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const std::uint32_t rotated = RotateLeft(a + f + kSines[i] + m[g], kShifts[i]);
        // The registers rotate: a, c and d take the old d, b and c, and b gains the rotated sum.
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    // Adding the block's result to the chaining words carries the state to the next block.
    words[0] += a;
    words[1] += b;
    words[2] += c;
    words[3] += d;
}

} // namespace banksmith
