/*
 * Compares two cartridge images bank by bank, reading both through ImageReader so either file
 * layout yields its image bytes. Each round reads one bank from each input, filling a short last
 * bank with zeros. It records a bank that only one image has, or else the count and first offset
 * of the bytes that differ. It stops when both inputs are out of banks.
 */
#include "image_diff.h"

#include <cstring>

#include "image_reader.h"

namespace banksmith {

namespace {

// The next bank of an image, completed with zeros: false once the image has
// no byte left for it.
bool NextBank(ImageReader& reader, char* bank, bool& ended, bool& failed)
{
    std::size_t got = 0;
    if (!ended) {
        const ReadStatus status = reader.Read(bank, CPR_BLOCK_SIZE, got);
        failed = status == ReadStatus::Failed;
        ended = status != ReadStatus::Full;
    }
    // Because of the zero fill, a shorter last bank equals the other image's bank whenever the
    // missing bytes would have been zero.
    std::memset(bank + got, 0, CPR_BLOCK_SIZE - got);
    return got > 0;
}

} // namespace

ConversionResult DiffImages(std::istream& first, std::istream& second, ImageDiff& diff,
                            int& failedInput)
{
    ImageReader readers[2] = {ImageReader(first), ImageReader(second)};
    char banks[2][CPR_BLOCK_SIZE];
    bool ended[2] = {false, false};
    diff = ImageDiff{};
    failedInput = 0;
    for (std::uint64_t bank = 0;; ++bank) {
        bool present[2];
        for (int i = 0; i < 2; ++i) {
            bool failed = false;
            // Once an input has ended it is not read again, so it keeps giving absent banks while
            // the other input runs on.
            present[i] = NextBank(readers[i], banks[i], ended[i], failed);
            if (failed) {
                failedInput = i + 1;
                return ConversionResult::ReadFailed;
            }
            diff.banks[i] += present[i] ? 1 : 0;
        }
        if (!present[0] && !present[1])
            return ConversionResult::Done;
        BankDifference difference;
        difference.bank = bank;
        if (present[0] != present[1]) {
            difference.onlyIn = present[0] ? 1 : 2;
            diff.differences.push_back(difference);
            continue;
        }
        if (std::memcmp(banks[0], banks[1], CPR_BLOCK_SIZE) == 0)
            continue;
        for (std::size_t at = 0; at < CPR_BLOCK_SIZE; ++at) {
            // The post-increment tests the count before adding to it, so firstByte is set only at
            // the first differing byte.
            if (banks[0][at] != banks[1][at] && difference.bytes++ == 0)
                difference.firstByte = at;
        }
        if (difference.bytes > 0)
            diff.differences.push_back(difference);
    }
}

} // namespace banksmith
