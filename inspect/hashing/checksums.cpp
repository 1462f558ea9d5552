/*
 * Formats checksums as lower-case hex: a CRC-32 as eight zero-padded digits, and a SHA-1 or MD5
 * digest as two digits per byte, high nibble first.
 */
#include "inspect/hashing/checksums.h"

#include <cstdio>

namespace banksmith {

std::string Crc32Hex(std::uint32_t crc)
{
    // Eight digits plus the terminating null.
    char text[9];
    (void)std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(crc));
    return text;
}

namespace {

template <std::size_t Size> std::string LowerHex(const std::array<std::uint8_t, Size>& digest)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (std::uint8_t byte : digest) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

} // namespace

std::string Sha1::Hex() const
{
    return LowerHex(Value());
}

std::string Md5::Hex() const
{
    return LowerHex(Value());
}

} // namespace banksmith
