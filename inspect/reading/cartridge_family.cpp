#include "inspect/reading/cartridge_family.h"

#include <algorithm>
#include <istream>
#include <string>

#include "inspect/readers/reader_models.h"

namespace banksmith {

bool IsExtendedHeader(const CprHeaderFacts& header)
{
    return header.bytes == CPR_HEADER_SIZE && header.riffId == "RIFF" && header.formType == "CXME";
}

bool IsExtendedFile(std::istream& input)
{
    char header[CPR_HEADER_SIZE] = {};
    std::size_t got = 0;
    const std::istream::pos_type start = input.tellg();
    ReadBytes(input, header, sizeof header, got);
    input.clear();
    input.seekg(start);
    return got == sizeof header && std::string(header, 4) == "RIFF" &&
           std::string(header + 8, 4) == "CXME";
}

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
    extended_ = IsExtendedHeader(header);
    amsForm_ =
        header.bytes == CPR_HEADER_SIZE && header.riffId == "RIFF" && header.formType == "AMS!";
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
        if (chunk.id == "NBBK" && chunk.length == 2 && counted && pagesPerSlot_ < 0)
            pagesPerSlot_ = firstBytes_[0] * 256 + firstBytes_[1];
        else if (chunk.present > 0)
            highestPage_ = std::max(highestPage_, ExtendedPageNumber(chunk.id));
    } else if (amsForm_ && IsBlockId(chunk.id) && chunk.present > 0) {
        highestBankId_ = std::max<std::int64_t>(highestBankId_, BlockIdNumber(chunk.id));
    }
}

CartridgeFamily FamilyFinder::Family() const
{
    if (extended_)
        return {CartridgeFormat::Extended, highestPage_ + 1, pagesPerSlot_};
    if (highestBankId_ >= kStandardBanks && highestBankId_ < kLegacyBanks)
        return {CartridgeFormat::Legacy, highestBankId_ + 1, -1};
    return {CartridgeFormat::Standard,
            static_cast<std::int64_t>((binBytes_ + CPR_BLOCK_SIZE - 1) / CPR_BLOCK_SIZE), -1};
}

} // namespace banksmith
