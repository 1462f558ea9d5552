// `extract`: the BIN image that cpr2bin gives, cut into one file per 16 KiB
// bank, so that banks can be patched and put back together with `build`. An
// extended ("CXME") file gives its pages by their "CX" numbers instead, and a
// BIN image its own bytes.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "core/cartridge_image.h"
#include "inspect/reading/extended_pages.h"

namespace banksmith {

struct ExtractPlan {
    ConversionResult outcome = ConversionResult::Done; // of reading the input
    std::string refusal; // why nothing can be written; empty when it can
    bool limitTo128k = false;
    bool byPageNumbers = false; // an extended file, whose pages are `pages`
    ExtendedPages pages;
    bool binImage = false; // a BIN image, whose banks are its bytes
    std::string prefix = "bank";
    std::int64_t banks = 0; // bank files to write, at least one

    // The file name of bank `index`: PREFIX00.bin, PREFIX01.bin, ...
    std::string FileName(std::int64_t index) const;
};

// Reads `input`, which must be seekable, from where it stands, and counts
// the banks; the input is set back there. With limitTo128k the image is cut
// where cpr2bin --limit-128k stops (a BIN image after 128 KiB), and an
// extended file is read as any CPR.
ExtractPlan PlanExtract(std::istream& input, bool limitTo128k, const std::string& prefix);

// Where the bank files go: the front end opens each by the plan's name.
class BankOutputs {
public:
    virtual ~BankOutputs() = default;
    // Opens the file of bank `index`; Done, or the failure that stops the writing.
    virtual ConversionResult Open(std::int64_t index, std::ostream*& stream) = 0;
    // Closes the bank file opened last; Done or WriteFailed.
    virtual ConversionResult Close() = 0;
};

// Writes the banks, the last completed with zero bytes, one after the other,
// reading them from `input`; Done, or the failure that stopped the writing.
ConversionResult WriteExtract(std::istream& input, const ExtractPlan& plan, BankOutputs& outputs);

} // namespace banksmith
