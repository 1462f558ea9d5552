// CRC-32 by zlib, the library that defines it for zip and PNG files.
#include <zlib.h>

#include "inspect/hashing/checksums.h"

namespace banksmith {

std::uint32_t Crc32::Extend(std::uint32_t crc, const void* data, std::size_t size)
{
    return static_cast<std::uint32_t>(crc32_z(crc, static_cast<const Bytef*>(data), size));
}

std::uint32_t Crc32::Combine(std::uint32_t first, std::uint32_t second, std::size_t secondLength)
{
    // z_off_t is a long, 32 bits on Windows: hence the 1 GiB bound.
    return static_cast<std::uint32_t>(
        crc32_combine(first, second, static_cast<z_off_t>(secondLength)));
}

} // namespace banksmith
