// Two cartridges compared bank by bank, each bank completed with zero bytes:
// the images their files hold (see ImageReader), or the banks that one of the
// modelled readers loads from a CPR.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "core/cartridge_image.h"

namespace banksmith {

struct BankDifference {
    std::uint64_t bank = 0;
    int onlyIn = 0;              // 0: in both images; 1 or 2: in that image alone
    std::uint64_t firstByte = 0; // the offset in the bank of the first byte that differs
    std::uint64_t bytes = 0;     // how many bytes of the bank differ
};

struct ImageDiff {
    std::uint64_t banks[2] = {0, 0};
    std::vector<BankDifference> differences; // in bank order
};

// The banks of one side, in order.
class BankSource {
public:
    virtual ~BankSource() = default;
    // Fills `bank` with the next bank, completed with zeros; `present` is
    // false once there is none. Done or ReadFailed.
    virtual ConversionResult Next(char* bank, bool& present) = 0;
};

// The image the file holds (core/file_kind.h tells which): an extended
// file's pages by their numbers, cpr2bin's of another CPR, a BIN's bytes.
// The input must be seekable.
std::unique_ptr<BankSource> ImageBanks(std::istream& input);

// The banks that reader `readerId` loads from a CPR, read from the file as
// the model describes them (the input must be seekable); a BIN as it is.
// Null, with `refusal` saying why, when the reader does not load the file or
// its load cannot be read whole; `outcome` is ReadFailed when the input fails.
std::unique_ptr<BankSource> ReaderBanks(std::istream& input, const std::string& readerId,
                                        ConversionResult& outcome, std::string& refusal);

// Empty when `readerId` is empty (the images are compared) or names a
// modelled reader; otherwise says there is none and lists the readers.
std::string NoSuchReader(const std::string& readerId);

// The banks compared of one side: ImageBanks with an empty `readerId`,
// ReaderBanks otherwise; either way the input must be seekable.
std::unique_ptr<BankSource> ComparedBanks(std::istream& input, const std::string& readerId,
                                          ConversionResult& outcome, std::string& refusal);

// Done, or ReadFailed with `failedInput` 1 or 2 for the side that failed.
ConversionResult DiffBanks(BankSource& first, BankSource& second, ImageDiff& diff,
                           int& failedInput);
ConversionResult DiffImages(std::istream& first, std::istream& second, ImageDiff& diff,
                            int& failedInput);

// Each bank that differs on a line, "bank 3: 2 bytes differ, the first at 16
// (0x0010)", and each run of banks that one side alone has, "banks 8–31: only
// in 'b.cpr'"; with `json`, one JSON object on a line, naming the files, their
// banks and each bank that differs.
void WriteDiffReport(std::ostream& out, const std::string (&names)[2], const ImageDiff& diff,
                     bool json);

} // namespace banksmith
