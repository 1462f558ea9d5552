#include "inspect/readers/peer_readers.h"

#include <algorithm>

#include "core/chunk_ids.h"
#include "inspect/readers/model_kit.h"

namespace banksmith {

namespace {

// 1984: reads the file forward, chunk by chunk, strictly inside the RIFF
// size: each chunk and its pad byte after an odd length must fit what is
// left of it, and the file must hold every byte it reads, or it refuses.
// "cb00" to "cb31", in lower case, go to the bank their ids name, a later
// one afresh over an earlier: up to a bank of data, then 0x00; any other
// chunk is skipped. Banks no chunk names hold 0xFF, and a file without
// "cb00" is refused.
class Emulator1984Model : public BlockModel {
public:
    const char* Id() const override { return "1984"; }

    void Header(const CprHeaderFacts& header) override
    {
        load_.addressableBanks = kCartridgeBanks;
        at_ = static_cast<std::int64_t>(header.bytes);
        if (const auto refusal = HeaderRefusal(header, false)) {
            Refuse(*refusal);
            return;
        }
        if (header.riffSize < 4) {
            Refuse(RiffSizeFact(header, "takes a RIFF size of 4 or more only"));
            return;
        }
        header_ = header;
        left_ = header.riffSize - 4;
        walk_.pos = CPR_HEADER_SIZE;
        walk_.walking = left_ > 0;
    }

    void RecordHeader(const char* bytes, std::size_t size) override
    {
        record_ = at_;
        Feed(bytes, size);
    }

    void Data(const char* bytes, std::size_t size) override { Feed(bytes, size); }

    // What it did with a chunk header it took where a record begins, told
    // with the record's facts.
    void Chunk(const CprChunkFacts& chunk) override
    {
        imageBytes_ = chunk.binOffset + chunk.present;
        if (Stopped())
            return;
        if (chunk.offset != took_.offset) {
            if (chunk.present == 0)
                return;
            if (!walk_.walking &&
                DataOffset(chunk) + static_cast<std::int64_t>(chunk.present) > walk_.pos)
                Depart(PassedOver(chunk, CprWarning::RiffSize, "it lies past the RIFF size"));
            else
                TellStep();
            return;
        }
        taken_ = chunk;
        if (took_.noPadByte) {
            Refuse(OddLengthFact(chunk, "the RIFF size has no room for the pad byte after " +
                                            ChunkWhere(chunk)));
            return;
        }
        if (took_.bank < 0) {
            if (chunk.present > 0)
                Depart(PassedOver(chunk,
                                  IsBlockId(chunk.id) ? CprWarning::TooManyChunks
                                                      : CprWarning::ForeignChunk,
                                  "its id is not \"cb00\" to \"cb31\""));
            return;
        }
        Restart(took_.bank);
        if (const auto misplaced = OutOfOrder(chunk, took_.bank))
            Depart(*misplaced);
        PutBlock(chunk, took_.bank);
    }

    void End(const CprEndFacts&) override
    {
        if (Stopped())
            return;
        if (walk_.walking) {
            Refuse(RiffSizeFact(header_, left_ < CPR_CHUNK_HEADER_SIZE
                                             ? "the RIFF size leaves " + Bytes(left_) +
                                                   " at offset " + std::to_string(walk_.pos) +
                                                   ", less than a chunk header"
                                             : "the RIFF size runs past the end of the file"));
            return;
        }
        if (walk_.pos > at_) {
            RefuseCutShort();
            return;
        }
        if (!Holds(0)) {
            const bool anyBank = !load_.banks.empty();
            Refuse(AtHeader(anyBank     ? CprWarning::IdOrder
                            : sawChunk_ ? CprWarning::ForeignChunk
                                        : CprWarning::NoChunks,
                            "the file has no chunk \"cb00\"",
                            "the file has no chunk \"cb00\", the bank a cartridge starts in"));
            return;
        }
        // Only the banks cpr2bin gives are compared where no chunk went.
        const std::int64_t shown = std::min(kCartridgeBanks, BankOf(imageBytes_ + kBank - 1));
        for (std::int64_t bank = 0; bank < shown; ++bank)
            if (!Holds(bank))
                Run(bank, 0, kBank, 0xFF);
    }

private:
    // The file ends before the end of the last chunk it took, or of its pad
    // byte.
    void RefuseCutShort()
    {
        const bool padMissing = walk_.pos == at_ + 1 && lastOdd_;
        if (!taken_) {
            Refuse(AtHeader(padMissing ? CprWarning::OddLength : CprWarning::CutShort,
                            "the file ends at offset " + std::to_string(at_),
                            "the file ends inside the chunk at offset " +
                                std::to_string(lastHeader_) + " or its pad byte"));
            return;
        }
        const std::string where = ChunkWhere(*taken_);
        Refuse(padMissing
                   ? OddLengthFact(*taken_, "the file ends before the pad byte after " + where)
                   : CutShortFact(*taken_, "the file ends inside " + where));
    }

    // The file's bytes from offset at_, in order: it reads them with fread,
    // each chunk header where its walk takes it.
    void Feed(const char* bytes, std::size_t size)
    {
        const std::int64_t start = at_;
        at_ += static_cast<std::int64_t>(size);
        walk_.Feed(
            bytes, start, at_, [this] { return !Stopped(); }, [this] { TakeHeader(); });
    }

    void TakeHeader()
    {
        walk_.got = 0;
        sawChunk_ = true;
        const std::string id(walk_.header, 4);
        const std::uint32_t length = walk_.Length();
        const bool inStep = walk_.pos == record_;
        took_ = {inStep ? walk_.pos : -1, -1, false};
        taken_.reset();
        if (!inStep)
            TellStep();
        const std::string where = "the chunk at offset " + std::to_string(walk_.pos);
        if (left_ < CPR_CHUNK_HEADER_SIZE) {
            Refuse(RiffSizeFact(header_, "the RIFF size ends inside the header of " + where));
            return;
        }
        left_ -= CPR_CHUNK_HEADER_SIZE;
        const std::uint64_t padded = std::uint64_t{length} + (length & 1);
        if (padded > left_ && length <= left_ && inStep) {
            // Told with the record's facts, which follow its data.
            took_.noPadByte = true;
            walk_.walking = false;
            return;
        }
        if (padded > left_) {
            const bool padOnly = length <= left_;
            Refuse(padOnly ? AtHeader(CprWarning::OddLength,
                                      where + " declares the odd length " + std::to_string(length),
                                      "the RIFF size has no room for the pad byte after " + where)
                           : RiffSizeFact(header_, where + " runs past the RIFF size"));
            return;
        }
        const std::int64_t dataAt = walk_.pos + CPR_CHUNK_HEADER_SIZE;
        if (IsBlockId(id) && BlockIdNumber(id) < kCartridgeBanks) {
            took_.bank = BlockIdNumber(id);
            // A chunk read where the records have none is placed here; one
            // the records hold, with its facts.
            if (!inStep) {
                const std::uint32_t kept = std::min<std::uint32_t>(length, kBank);
                Restart(took_.bank);
                Run(took_.bank, 0, kBank, 0x00);
                PlaceFile(took_.bank, 0, dataAt, kept);
            }
        }
        if (length % 2 != 0 && !outOfStep_)
            outOfStep_ = AtHeader(CprWarning::OddLength,
                                  where + " declares the odd length " + std::to_string(length),
                                  "skips the pad byte after the odd length of " + where +
                                      " and reads on one byte past cpr2bin");
        lastOdd_ = length % 2 != 0;
        lastHeader_ = walk_.pos;
        left_ -= padded;
        walk_.pos = dataAt + static_cast<std::int64_t>(padded);
        walk_.walking = left_ > 0;
    }

    // Out of step with the records, what it reads shows from here on.
    void TellStep()
    {
        if (!outOfStep_ || toldStep_)
            return;
        toldStep_ = true;
        Depart(*outOfStep_);
    }

    struct Took {
        std::int64_t offset = -1; // of the record whose header it took
        std::int64_t bank = -1;   // where it goes; -1 when skipped
        bool noPadByte = false;   // the RIFF size holds the chunk but not its pad byte
    };

    std::int64_t at_ = 0;      // where the walk's next byte lies
    std::int64_t record_ = -1; // where the latest record begins
    std::uint64_t left_ = 0;   // of the RIFF size
    HeaderWalk walk_;          // its own walk over the chunk headers
    Took took_;
    std::optional<CprChunkFacts> taken_; // the record of the last header it took, if in step
    CprHeaderFacts header_;
    std::int64_t lastHeader_ = 0;
    bool lastOdd_ = false;
    bool sawChunk_ = false;
    std::uint64_t imageBytes_ = 0;       // cpr2bin's image so far
    std::optional<Departure> outOfStep_; // the first odd length, whose pad byte it skips
    bool toldStep_ = false;
};

} // namespace

std::unique_ptr<ReaderModel> Make1984Model()
{
    return std::make_unique<Emulator1984Model>();
}

} // namespace banksmith
