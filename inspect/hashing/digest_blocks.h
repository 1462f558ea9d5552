// What the portable digests share: input cut into 64-byte blocks, whatever
// the sizes of the pieces it comes in.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace banksmith {

struct DigestBlocks {
    std::uint8_t pending[64] = {};
    std::size_t pendingBytes = 0;
    std::uint64_t totalBytes = 0;

    // Calls compress(block) for each whole block the input completes.
    template <typename Compress> void Feed(const void* data, std::size_t size, Compress compress)
    {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        totalBytes += size;
        if (pendingBytes > 0) {
            const std::size_t take = std::min(size, sizeof pending - pendingBytes);
            std::memcpy(pending + pendingBytes, bytes, take);
            pendingBytes += take;
            bytes += take;
            size -= take;
            if (pendingBytes < sizeof pending)
                return;
            compress(pending);
            pendingBytes = 0;
        }
        for (; size >= sizeof pending; bytes += sizeof pending, size -= sizeof pending)
            compress(bytes);
        std::memcpy(pending, bytes, size);
        pendingBytes = size;
    }

    // The padding both digests end with: a 1 bit, then zeros up to 56 bytes
    // into a block; the caller adds the 8-byte length in its own byte order.
    std::size_t PaddingZeros() const { return (pendingBytes < 56 ? 56 : 120) - pendingBytes; }
};

} // namespace banksmith
