/*
 * Tells a cartridge file's layout and page count in one walk. Header classifies the file; for each
 * chunk, Data keeps its first two data bytes, and Chunk uses them with the chunk's facts and then
 * resets the count for the next chunk. Family, called after the walk, turns what Chunk gathered
 * into a page count.
 */
#include "inspect/reading/cartridge_family.h"

#include <algorithm>

#include "core/chunk_ids.h"
#include "inspect/readers/reader_models.h"

namespace banksmith {

namespace {

const Choice<CartridgeFormat> kFormatChoices[] = {
    {"standard", CartridgeFormat::Standard, "banks 0 to 31"},
    {"legacy", CartridgeFormat::Legacy, "\"AMS!\" with banks up to \"cb95\""},
    {"extended", CartridgeFormat::Extended, "\"CXME\" with pages 0 to 255 in slots of 32"},
};

} // namespace

const Vocabulary<Choice<CartridgeFormat>> kCartridgeFormats(kFormatChoices);

const char* FamilyKey(CartridgeFormat format)
{
    return kCartridgeFormats.Of(format)->name;
}

void FamilyFinder::Header(const CprHeaderFacts& header)
{
    file_ = ClassOf(header);
    extended_ = file_.IsExtended();
}

void FamilyFinder::Data(const char* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size && firstBytesSeen_ < sizeof firstBytes_; ++i)
        firstBytes_[firstBytesSeen_++] = static_cast<unsigned char>(bytes[i]);
}

void FamilyFinder::Chunk(const CprChunkFacts& chunk)
{
    const bool counted = firstBytesSeen_ == sizeof firstBytes_;
    firstBytesSeen_ = 0;
    binBytes_ = chunk.binOffset + chunk.present;
    if (extended_) {
        // Only the first page-count chunk of exactly two bytes, both present, sets the count, read
        // big-endian: 00 20 gives 32. Any other such chunk falls to the page branch.
        if (chunk.id == kPageCountId && chunk.length == 2 && counted && pagesPerSlot_ < 0)
            pagesPerSlot_ = firstBytes_[0] * 256 + firstBytes_[1];
        else if (chunk.present > 0)
            highestPage_ = std::max(highestPage_, ExtendedPageNumber(chunk.id));
    } else if (IsBlockId(chunk.id) && chunk.present > 0) {
        highestBankId_ = std::max<std::int64_t>(highestBankId_, BlockIdNumber(chunk.id));
    }
}

CartridgeFamily FamilyFinder::Family() const
{
    if (extended_)
        return {CartridgeFormat::Extended, highestPage_ + 1, pagesPerSlot_};
    if (WithBanks(file_, highestBankId_).layout == CartridgeFormat::Legacy)
        return {CartridgeFormat::Legacy, highestBankId_ + 1, -1};
    // binBytes_ is where the last chunk's data ends in cpr2bin's output, rounded up to whole
    // blocks: 40,000 bytes in 16 KiB blocks make 3 pages.
    return {CartridgeFormat::Standard,
            static_cast<std::int64_t>((binBytes_ + CPR_BLOCK_SIZE - 1) / CPR_BLOCK_SIZE), -1};
}

} // namespace banksmith
