// An extended ("CXME") file's pages by their "CX" numbers, as extract
// gives them: what id hashes, diff compares and chip and card take of it.
#pragma once

#include <cstdint>
#include <iosfwd>

#include "core/cartridge_image.h"
#include "inspect/readers/reader_models.h"

namespace banksmith {

struct ExtendedPages {
    ConversionResult outcome = ConversionResult::Done; // of reading the input
    ReaderLoad load;                                   // the pages model's: where each page stands
    std::int64_t count = 0;                            // pages 0 to the highest numbered

    // A "CX" number past 255, the last page an extended cartridge holds.
    bool PastLast() const { return load.banksPastTracked > 0; }
};

// Walks `input` from where it stands (its start) with the pages model; the
// input, which must be seekable, is left to be read again.
ExtendedPages FindExtendedPages(std::istream& input);

// Reads page `index` into `block`, CPR_BLOCK_SIZE bytes; a page no chunk
// holds, and the rest of a short one, read as zero. Done or ReadFailed.
ConversionResult ReadExtendedPage(std::istream& input, const ExtendedPages& pages,
                                  std::int64_t index, char* block);

} // namespace banksmith
