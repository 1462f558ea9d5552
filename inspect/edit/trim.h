// `trim`: a cartridge without the banks past its program: the trailing banks
// of padding, or the banks past a known cartridge that the image begins
// with. The form stays: a CPR is read as cpr2bin reads it and written as
// bin2cpr writes the kept banks; a BIN is cut.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>

#include "core/cartridge_image.h"
#include "inspect/identify/image_hashes.h"
#include "inspect/identify/known_cartridges.h"

namespace banksmith {

constexpr std::int64_t kTrimDecides = -1;
// A trimmed cartridge keeps at least this many banks: no chunk is no cartridge.
constexpr std::int64_t kTrimLeastBanks = 1;

struct TrimPlan {
    ConversionResult outcome = ConversionResult::Done; // of reading the input
    std::string refusal; // why nothing can be written; empty when it can
    ImageLayout layout = ImageLayout::Bin;
    std::uint64_t banks = 0; // in the image
    std::uint64_t keep = 0;  // banks to write
    std::string dropped;     // what the kept banks leave out, for people; empty: nothing
};

// Reads `input` from its start (a CPR twice; it must be seekable). With
// keepBanks, that many banks are kept, whatever the others hold; otherwise
// the banks past a known prefix, or failing one the trailing padding, go.
TrimPlan PlanTrim(std::istream& input, std::int64_t keepBanks, const KnownCartridge* table,
                  std::size_t count);
TrimPlan PlanTrim(std::istream& input, std::int64_t keepBanks);

// Writes the kept banks, reading the input again from its start; Done,
// ReadFailed or WriteFailed.
ConversionResult WriteTrim(std::istream& input, const TrimPlan& plan, std::ostream& output);

} // namespace banksmith
