// Two CRC-32s combined into one by zlib, whatever library computed them.
#include <zlib.h>

#include "inspect/hashing/checksums.h"

namespace banksmith {

std::uint32_t Crc32::Combine(std::uint32_t first, std::uint32_t second, std::size_t secondLength)
{
    // z_off_t is a long, 32 bits on Windows: hence the 1 GiB bound.
    return static_cast<std::uint32_t>(
        crc32_combine(first, second, static_cast<z_off_t>(secondLength)));
}

} // namespace banksmith
