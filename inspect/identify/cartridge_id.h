// `id`: which known cartridge a BIN or CPR file holds, and the line that
// says so.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "core/cartridge_image.h"
#include "inspect/identify/dat_match.h"
#include "inspect/identify/image_hashes.h"
#include "inspect/identify/known_cartridges.h"

namespace banksmith {

struct CartridgeId {
    ConversionResult outcome = ConversionResult::Done; // of reading the input
    ImageLayout layout = ImageLayout::Bin;
    ImageHashes hashes;
    KnownMatch known;
    bool datsGiven = false;
    std::vector<DatMatch> datMatches; // one at most for each DAT given

    // Only the clean image passes: an over-dump is not the cartridge's image.
    bool IsKnown() const;
};

// Reads `input` once, front to back; matched against the DATs too, where
// given.
CartridgeId IdentifyCartridge(std::istream& input, const std::vector<DatFile>& dats = {});

// "TITLE [name]", with where it stands when it is the image's leading
// bytes, then each DAT's match ("; TITLE [rom] in DAT: how"), or "unknown".
std::string KnownName(const CartridgeId& id);

// "FILE: TITLE [name]", with where it stands when it is the image's leading
// bytes, or "FILE: unknown"; with `json`, one JSON object on one line.
void WriteIdLine(std::ostream& out, const std::string& file, const CartridgeId& id, bool json);

} // namespace banksmith
