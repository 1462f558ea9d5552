// Which of the three layouts a cartridge file is written in, and how many
// 16 KiB pages it holds, found as the file streams by.
#pragma once

#include <cstdint>

#include "core/cpr_stream.h"
#include "core/file_kind.h"
#include "inspect/choices/vocabulary.h"
#include "inspect/reading/record_walk.h"

namespace banksmith {

struct CartridgeFamily {
    CartridgeFormat format = CartridgeFormat::Standard;
    std::int64_t pages = 0;         // 16 KiB pages (banks) the cartridge holds
    std::int64_t pagesPerSlot = -1; // an extended file's "NBBK" count; -1 without one
};

// The layouts, as `build --format` and `fix --format` name them.
extern const Vocabulary<Choice<CartridgeFormat>> kCartridgeFormats;

// "standard", "legacy" or "extended".
const char* FamilyKey(CartridgeFormat format);

// The layout is the one core/file_kind.h gives: an extended file's pages run
// to the highest "CX" number; a legacy file's banks to the highest "cbNN";
// a standard file holds the banks cpr2bin gives.
class FamilyFinder : public CprVisitor {
public:
    void Header(const CprHeaderFacts& header) override;
    void Data(const char* bytes, std::size_t size) override;
    void Chunk(const CprChunkFacts& chunk) override;

    CartridgeFamily Family() const;

private:
    FileClass file_; // from the header
    bool extended_ = false;
    unsigned char firstBytes_[2] = {};
    std::size_t firstBytesSeen_ = 0; // of the current chunk's data
    std::int64_t pagesPerSlot_ = -1;
    std::int64_t highestPage_ = -1;
    std::int64_t highestBankId_ = -1;
    std::uint64_t binBytes_ = 0;
};

} // namespace banksmith
