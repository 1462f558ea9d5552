// CRC-32 in portable C++, for builds without zlib (WebAssembly): eight table
// lookups for eight bytes at a time, and the combination of two CRCs by
// arithmetic on polynomials over GF(2).
#include <array>
#include <cstring>

#include "inspect/hashing/checksums.h"

namespace banksmith {

namespace {

constexpr std::uint32_t kPolynomial = 0xEDB88320; // reflected: bit 31 is x^0

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// tables[k][b]: the CRC register after byte b followed by k zero bytes.
constexpr Tables MakeTables()
{
    Tables tables{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) != 0 ? kPolynomial ^ (c >> 1) : c >> 1;
        tables[0][n] = c;
    }
    for (std::size_t k = 1; k < tables.size(); ++k) {
        for (std::uint32_t n = 0; n < 256; ++n)
            tables[k][n] = (tables[k - 1][n] >> 8) ^ tables[0][tables[k - 1][n] & 0xFF];
    }
    return tables;
}

constexpr Tables kTables = MakeTables();

// a(x) * b(x) modulo the polynomial, both in the reflected form.
std::uint32_t MultiplyModP(std::uint32_t a, std::uint32_t b)
{
    std::uint32_t product = 0;
    for (std::uint32_t bit = 0x80000000; bit != 0; bit >>= 1) {
        if ((a & bit) != 0)
            product ^= b;
        b = (b & 1) != 0 ? (b >> 1) ^ kPolynomial : b >> 1;
    }
    return product;
}

// powers[k] = x^(8 * 2^k) modulo the polynomial: appending 2^k zero bytes.
std::array<std::uint32_t, 32> MakeZeroBytePowers()
{
    std::array<std::uint32_t, 32> powers{};
    powers[0] = 0x00800000; // x^8
    for (std::size_t k = 1; k < powers.size(); ++k)
        powers[k] = MultiplyModP(powers[k - 1], powers[k - 1]);
    return powers;
}

std::uint32_t LoadLittleEndian32(const std::uint8_t* bytes)
{
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

} // namespace

std::uint32_t Crc32::Extend(std::uint32_t crc, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t c = ~crc;
    for (; size >= 8; bytes += 8, size -= 8) {
        const std::uint32_t low = c ^ LoadLittleEndian32(bytes);
        const std::uint32_t high = LoadLittleEndian32(bytes + 4);
        c = kTables[7][low & 0xFF] ^ kTables[6][(low >> 8) & 0xFF] ^
            kTables[5][(low >> 16) & 0xFF] ^ kTables[4][low >> 24] ^ kTables[3][high & 0xFF] ^
            kTables[2][(high >> 8) & 0xFF] ^ kTables[1][(high >> 16) & 0xFF] ^
            kTables[0][high >> 24];
    }
    for (; size > 0; ++bytes, --size)
        c = kTables[0][(c ^ *bytes) & 0xFF] ^ (c >> 8);
    return ~c;
}

// The CRC of A then B is the CRC of A followed by |B| zero bytes, plus B's
// CRC: the zero bytes multiply A's register by x^(8|B|).
std::uint32_t Crc32::Combine(std::uint32_t first, std::uint32_t second, std::size_t secondLength)
{
    static const std::array<std::uint32_t, 32> kPowers = MakeZeroBytePowers();
    for (std::size_t k = 0; secondLength != 0 && k < kPowers.size(); ++k, secondLength >>= 1) {
        if ((secondLength & 1) != 0)
            first = MultiplyModP(kPowers[k], first);
    }
    return first ^ second;
}

} // namespace banksmith
