// Two cartridges compared bank by bank: the images their files hold (see
// ImageReader), each last bank completed with zero bytes.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "cartridge_image.h"

namespace banksmith {

struct BankDifference {
    std::uint64_t bank = 0;
    int onlyIn = 0;               // 0: in both images; 1 or 2: in that image alone
    std::uint64_t firstByte = 0;  // the offset in the bank of the first byte that differs
    std::uint64_t bytes = 0;      // how many bytes of the bank differ
};

struct ImageDiff {
    std::uint64_t banks[2] = {0, 0};
    std::vector<BankDifference> differences; // in bank order
};

// Done, or ReadFailed with `failedInput` 1 or 2 for the input that failed.
ConversionResult DiffImages(std::istream& first, std::istream& second, ImageDiff& diff,
                            int& failedInput);

} // namespace banksmith
