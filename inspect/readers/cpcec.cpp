#include "peer_readers.h"

#include <algorithm>

#include "model_kit.h"

namespace banksmith {

namespace {

// CPCEC: walks to the end of the file and keeps "cb00", "cb01", ... in
// that order, each of exactly 16384 bytes; any other chunk is skipped with
// its RIFF pad byte, and a chunk out of the sequence ends the cartridge
// unless the expected id follows. What is left is 0xFF (then mirrored).
class CpcecModel : public BlockModel {
public:
    const char* Id() const override { return "cpcec"; }

    void Header(const CprHeaderFacts& header) override
    {
        load_.fill = 0xFF;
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
