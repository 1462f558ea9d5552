// `fix`: the canonical file of the cartridge a file holds, which every
// modelled reader that takes its format loads alike: header right, chunks
// "cb00" (or "CX" 0) upward in order, each exactly 16384 bytes, nothing else.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/cartridge_image.h"
#include "core/cpr_stream.h"
#include "inspect/choices/vocabulary.h"
#include "inspect/readers/reader_models.h"

namespace banksmith {

// Which reading of the file gives the banks to keep. Unchosen keeps the
// file-order one when the reading by ids gives the same banks, and refuses
// otherwise.
enum class FixReading { Unchosen, ById, ByOrder };

// The readings a user chooses, `fix --by-id` and `--by-order`: Unchosen has
// no name.
extern const Vocabulary<Choice<FixReading>> kFixReadings;

struct FixPlan {
    ConversionResult outcome = ConversionResult::Done;  // of reading the input
    CartridgeFormat format = CartridgeFormat::Standard; // of the file to write
    std::string refusal; // why nothing can be written; empty when it can
    ReaderLoad kept;     // the banks to write
    std::int64_t bankCount = 0;
    bool binImage = false;            // the input is a BIN image: its bytes are the banks
    std::vector<std::string> changes; // what writing them changes, one line each
    std::int64_t changesNotListed = 0;
    // rasm's symbol chunks kept after the banks: where each one's data
    // stands in the input, and its bytes.
    struct Symbols {
        std::int64_t dataOffset = 0;
        std::uint32_t bytes = 0;
    };
    std::vector<Symbols> symbols;
};

// Reads `input` from its start, twice; it must be seekable. An extended
// ("CXME") file is read as its pages by their numbers; a BIN image as its
// bytes, written as bin2cpr writes it (in `format`), which a change says; any file can be
// written in any format that holds its banks. rasm's symbol chunk ("REMU")
// is dropped, or with `keepSymbols` kept after the banks, padded to an even
// length; the plan's changes then say which readers load the file otherwise
// (it is written in memory and judged, a third reading).
FixPlan PlanFix(std::istream& input, FixReading reading,
                CartridgeFormat format = CartridgeFormat::Standard, bool keepSymbols = false);

// For a file to be replaced by its fix: a BIN image is refused, as its CPR
// would stand under the BIN's name.
void RefuseBinInPlace(FixPlan& plan);

// Writes the planned banks in canonical form, then the symbols kept,
// reading their bytes from `input`; Done, ReadFailed or WriteFailed.
ConversionResult WriteFix(std::istream& input, const FixPlan& plan, std::ostream& output);

} // namespace banksmith
