#include "inspect/readers/peer_readers.h"

#include <algorithm>
#include <vector>

#include "core/chunk_ids.h"
#include "inspect/readers/model_kit.h"

namespace banksmith {

namespace {

// Arnold: checks the whole file before it loads: the RIFF size within the
// file, every chunk within the RIFF size, the form type in any case, and the
// first "cb00" to "cb31" of each number at most one bank long. Chunks go to
// the bank their ids name; the rest of a bank, and every bank not named,
// hold 0xFF. Its copy of the file is as long as the file: what it reads
// past that is past the memory it holds, and crashes.
class ArnoldModel : public BlockModel {
public:
    const char* Id() const override { return "arnold"; }

    void Header(const CprHeaderFacts& header) override
    {
        load_.fill = 0xFF;
        load_.addressableBanks = kCartridgeBanks;
        form_ = header.formType;
        riffSize_ = header.riffSize;
        // A file shorter than a header is read as one all the same, past the
        // end of its copy: the refusal that follows says so.
        const std::string overRead =
            header.bytes < CPR_HEADER_SIZE
                ? " (it reads a header's 12 bytes first, past the end of its copy of the file)"
                : "";
        headerBytes_ = header.bytes;
        // It reads the RIFF id, and then the RIFF size, whole.
        const bool idCut = header.bytes > 0 && header.bytes < 4;
        if (idCut || (header.bytes < 8 && header.riffId == "RIFF")) {
            Crash(AtHeader(CprWarning::CutShort,
                           "the file header has " + std::to_string(header.bytes) + " of 12 bytes",
                           std::string("reads the ") + (idCut ? "RIFF id" : "RIFF size") +
                               " from past the end of its copy of the file"));
        } else if (header.bytes < 8 || header.riffId != "RIFF") {
            Departure refusal = *HeaderRefusal(header, true);
            refusal.effect += overRead;
            Refuse(refusal);
        } else if (Signed(header.riffSize) < 0) {
            Crash(RiffSizeFact(header, "takes the RIFF size for a negative number and walks past "
                                       "the end of its copy of the file"));
        } else if (header.fileLength >= 0 &&
                   std::int64_t{header.riffSize} > header.fileLength - 8) {
            Refuse(RiffSizeFact(header, "the RIFF size runs past the end of the file" + overRead));
        }
    }

    void Chunk(const CprChunkFacts& chunk) override
    {
        sawChunk_ = true;
        imageBytes_ = chunk.binOffset + chunk.present;
        if (Stopped())
            return;
        const std::uint64_t at = static_cast<std::uint64_t>(chunk.offset);
        if (chunk.index > 0 && at >= riffSize_) {
            if (chunk.present > 0)
                Depart(PassedOver(chunk, CprWarning::RiffSize, "it lies past the RIFF size"));
            return;
        }
        if (at <= riffSize_ && chunk.length > riffSize_ - at) {
            Refuse(
                {CprWarning::RiffSize, chunk.index,
                 "it is " + std::to_string(riffSize_) + ", " + ChunkWhere(chunk) + " runs past it",
                 ChunkWhere(chunk) + " runs past the RIFF size", 0, kAllBanks});
            return;
        }
        Take(chunk);
    }

    void RecordHeader(const char* bytes, std::size_t size) override
    {
        lastHeader_.assign(bytes, size);
    }

    void End(const CprEndFacts& end) override
    {
        if (Stopped())
            return;
        // Its check of the chunk sizes, before it looks at the form type,
        // reads the first chunk header whatever the RIFF size.
        const std::size_t fileBytes = headerBytes_ + static_cast<std::size_t>(end.trailingBytes);
        if (!sawChunk_ && fileBytes < CPR_HEADER_SIZE + CPR_CHUNK_HEADER_SIZE) {
            const std::string effect = "reads the first chunk header, at offset 12, from past the "
                                       "end of its copy of the file";
            Crash(
                fileBytes == CPR_HEADER_SIZE
                    ? AtHeader(CprWarning::NoChunks, "no chunk follows the 12-byte header", effect)
                    : AtHeader(CprWarning::CutShort,
                               "the file ends at offset " + std::to_string(fileBytes) +
                                   ", before a whole chunk header",
                               effect));
            return;
        }
        // A file that ends inside the header of a chunk Arnold looks for:
        // it finds the id and reads the length from past the end of its copy
        // of the file, where nothing says it refuses.
        const std::string id = lastHeader_.substr(0, 4);
        if (end.trailingBytes >= 4 && IsBlockId(id) && BlockIdNumber(id) < kCartridgeBanks &&
            !Holds(BlockIdNumber(id)) &&
            static_cast<std::uint64_t>(end.trailingOffset) < riffSize_) {
            Crash({CprWarning::CutShort, -1,
                   "the file ends inside the header of " + ShownBytes(id) + " at offset " +
                       std::to_string(end.trailingOffset),
                   "reads the length of " + ShownBytes(id) + " at offset " +
                       std::to_string(end.trailingOffset) +
                       " from past the end of its copy of the file, then copies that many bytes",
                   0, kAllBanks});
            return;
        }
        if (!FormIs(form_, true))
            Refuse(AtHeader(CprWarning::FormType, "the form type is " + ShownBytes(form_),
                            "the form type is " + ShownBytes(form_) + ", not \"AMS!\""));
        else if (load_.banks.empty())
            Refuse(AtHeader(sawChunk_ ? CprWarning::ForeignChunk : CprWarning::NoChunks,
                            "the file has no chunk \"cb00\" to \"cb31\"",
                            "the file has no chunk \"cb00\" to \"cb31\""));
        else if (tooLong_)
            Refuse(*tooLong_);
        else if (copiedPast_)
            Crash(*copiedPast_);
        else
            Mirror();
    }

private:
    // Its pages from the power of two banks that holds the highest one
    // loaded up to 31, where no chunk went, repeat its blocks: the block
    // loaded k-th, in bank order, in each page numbered k modulo that span.
    // Only the banks cpr2bin gives are compared there.
    void Mirror()
    {
        std::vector<std::int64_t> order;
        for (std::int64_t bank = 0; bank < kCartridgeBanks; ++bank)
            if (Holds(bank))
                order.push_back(bank);
        std::int64_t span = 1;
        while (span < order.back() + 1)
            span <<= 1;
        const std::int64_t shown = std::min(kCartridgeBanks, BankOf(imageBytes_ + kBank - 1));
        for (std::int64_t bank = span; bank < shown; ++bank) {
            const std::size_t block = static_cast<std::size_t>(bank & (span - 1));
            if (Holds(bank) || block >= order.size())
                continue;
            const BankContents repeated = *load_.banks[static_cast<std::size_t>(order[block])];
            Use(bank);
            load_.banks[static_cast<std::size_t>(bank)] = repeated;
        }
    }

    std::string lastHeader_; // the bytes of the last record header, whole or cut short
    void Take(const CprChunkFacts& chunk)
    {
        if (!IsBlockId(chunk.id) || BlockIdNumber(chunk.id) >= kCartridgeBanks) {
            if (chunk.present > 0)
                Depart(PassedOver(chunk,
                                  IsBlockId(chunk.id) ? CprWarning::TooManyChunks
                                                      : CprWarning::ForeignChunk,
                                  "its id is not \"cb00\" to \"cb31\""));
            return;
        }
        const std::int64_t bank = BlockIdNumber(chunk.id);
        if (bank < static_cast<std::int64_t>(load_.banks.size()) && load_.banks[bank]) {
            if (chunk.present > 0)
                Depart(PassedOver(chunk, CprWarning::IdOrder,
                                  "an earlier chunk has the id " + ShownBytes(chunk.id)));
            return;
        }
        if (chunk.length > kBank && !tooLong_)
            tooLong_ = Departure{CprWarning::ChunkLength,
                                 chunk.index,
                                 ChunkWhere(chunk) + " holds " + Bytes(chunk.length),
                                 ChunkWhere(chunk) + " is longer than a bank",
                                 0,
                                 kAllBanks};
        // It copies up to a bank of what the length declares, whatever the
        // file holds: only the RIFF size checks keep that inside its copy. It
        // copies once every chunk has passed its checks.
        if (std::min<std::uint64_t>(chunk.length, kBank) > chunk.present && !copiedPast_)
            copiedPast_ = CutShortFact(chunk, "copies " + ChunkWhere(chunk) +
                                                  " from past the end of its copy of the file");
        if (const auto misplaced = OutOfOrder(chunk, bank))
            Depart(*misplaced);
        PutBlock(chunk, bank);
    }

    std::string form_;
    std::uint64_t riffSize_ = 0;
    std::uint64_t imageBytes_ = 0; // cpr2bin's image so far
    bool sawChunk_ = false;
    std::optional<Departure> tooLong_;
    std::optional<Departure> copiedPast_; // the first chunk it copies from past the file
    std::size_t headerBytes_ = 0;
};

} // namespace

std::unique_ptr<ReaderModel> MakeArnoldModel()
{
    return std::make_unique<ArnoldModel>();
}

} // namespace banksmith
