// CRC-32 by zlib, the library that defines it for zip and PNG files: the
// Windows programs' (crc32_combine_zlib.cpp beside it combines).
#include <zlib.h>

#include "inspect/hashing/checksums.h"

namespace banksmith {

std::uint32_t Crc32::Extend(std::uint32_t crc, const void* data, std::size_t size)
{
    return static_cast<std::uint32_t>(crc32_z(crc, static_cast<const Bytef*>(data), size));
}

} // namespace banksmith
