#include "peer_readers.h"

#include <algorithm>

#include "model_kit.h"

namespace banksmith {

namespace {

// CPCEC: walks to the end of the file and keeps "cb00", "cb01", ... in
// that order, each of exactly 16384 bytes; any other chunk is skipped with
// its RIFF pad byte, and a chunk out of the sequence ends the cartridge
// unless the expected id follows. What is left is 0xFF, then mirrored.
class CpcecModel : public BlockModel {
public:
    const char* Id() const override { return "cpcec"; }

    void Header(const CprHeaderFacts& header) override
    {
        load_.fill = 0xFF;
        load_.addressableBanks = kCartridgeBanks;
        if (header.bytes >= 4 && header.riffId == "RIFF" && header.hasRiffSize &&
            Signed(header.riffSize) <= 0) {
            Refuse(RiffSizeFact(header, "takes a RIFF size of 1 to 2147483647 only"));
            return;
        }
        if (const auto refusal = HeaderRefusal(header, false))
            Refuse(*refusal);
    }

    void Chunk(const CprChunkFacts& chunk) override
    {
        imageBytes_ = chunk.binOffset + chunk.present;
        if (Stopped() || ended_)
            return;
        if (outOfStep_) {
            LoseStep(bank_, *outOfStep_);
            return;
        }
        if (chunk.id == std::string(4, '\0') || Signed(chunk.length) < 0) {
            ended_ = true;
            Depart({chunk.id == std::string(4, '\0') ? CprWarning::ForeignChunk
                                                     : CprWarning::ChunkLength,
                    chunk.index, ChunkWhere(chunk) + " declares " + Bytes(chunk.length),
                    "stops reading at " + ChunkWhere(chunk), BankOf(chunk.binOffset), kAllBanks});
            return;
        }
        if (chunk.id == CprChunkId(bank_) && chunk.length == kBank && bank_ < kCartridgeBanks) {
            loadedBytes_ += std::min<std::uint64_t>(chunk.present, kBank);
            PutBlock(chunk, bank_++);
            return;
        }
        // Once a "cb" chunk breaks the sequence, the ones after it are out
        // of it too: the first answers for them.
        const CprWarning reason = SkipReason(chunk);
        if (chunk.present > 0 && !(broken_ && reason == CprWarning::IdOrder))
            Depart(PassedOver(chunk, reason,
                              "it is not " + ShownBytes(CprChunkId(bank_)) + " of 16384 bytes"));
        broken_ = broken_ || IsBlockId(chunk.id);
        if (chunk.length % 2 != 0)
            outOfStep_ = OddLengthFact(chunk, "skips a pad byte after " + ChunkWhere(chunk) +
                                                  " and reads on one byte late");
    }

    // Its cartridge memory is the bytes read, 0xFF up to the next power of
    // two banks, and that span repeated up to 512 KiB. The banks cpr2bin
    // gives past what was read are compared with what it holds there.
    void End(const CprEndFacts&) override
    {
        if (Stopped())
            return;
        const std::int64_t loaded = BankOf(loadedBytes_ + kBank - 1);
        std::int64_t span = 1;
        while (span < loaded)
            span <<= 1;
        const std::int64_t shown = std::min(kCartridgeBanks, BankOf(imageBytes_ + kBank - 1));
        for (std::int64_t bank = loaded; bank < shown; ++bank) {
            const std::optional<BankContents> repeated =
                bank >= span && static_cast<std::size_t>(bank % span) < load_.banks.size()
                    ? load_.banks[static_cast<std::size_t>(bank % span)]
                    : std::nullopt;
            Use(bank);
            load_.banks[static_cast<std::size_t>(bank)] = repeated ? *repeated : BankContents{};
        }
        // Past both, its banks hold no byte of the file: nothing to compare.
        for (std::size_t bank = static_cast<std::size_t>(std::max(loaded, shown));
             bank < load_.banks.size(); ++bank)
            load_.banks[bank].reset();
    }

private:
    CprWarning SkipReason(const CprChunkFacts& chunk) const
    {
        if (!IsBlockId(chunk.id))
            return CprWarning::ForeignChunk;
        if (chunk.length != kBank)
            return CprWarning::ChunkLength;
        return bank_ >= kCartridgeBanks ? CprWarning::TooManyChunks : CprWarning::IdOrder;
    }

    std::int64_t bank_ = 0;
    std::uint64_t loadedBytes_ = 0; // read into its cartridge memory
    std::uint64_t imageBytes_ = 0;  // cpr2bin's image so far
    bool ended_ = false;
    bool broken_ = false;
    std::optional<Departure> outOfStep_;
};

} // namespace

std::unique_ptr<ReaderModel> MakeCpcecModel()
{
    return std::make_unique<CpcecModel>();
}

} // namespace banksmith
