#include "inspect/readers/peer_readers.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "inspect/readers/model_kit.h"

namespace banksmith {

namespace {

// Caprice32, and the libretro core derived from it: chunks that hold data
// fill banks in file order whatever their ids, while the reader's count of
// the bytes walked, from the start of the file, is under the RIFF size; an
// odd length takes one byte more, as a pad, which the count leaves out.
// Caprice32 reads the file in order with fread and refuses a file that ends
// early; the libretro core copies the file into a 768 KiB buffer it never
// clears, walks it with a pointer, and refuses RIFF sizes over 524556.
//
// Both read the file strictly forward, so the model reads it as they do:
// byte for byte from the walk, taking each chunk header where the reader
// takes it, which after an odd length is not where the records put one.
// Both count in 32 bits: a length can wrap the count and keep the walk going.
class Caprice32Model : public BlockModel {
public:
    explicit Caprice32Model(bool libretro) : libretro_(libretro) {}

    const char* Id() const override { return libretro_ ? "libretro-cap32" : "caprice32"; }

    void Header(const CprHeaderFacts& header) override
    {
        load_.addressableBanks = kCartridgeBanks;
        riffSize_ = header.riffSize;
        at_ = static_cast<std::int64_t>(header.bytes);
        if (const auto refusal = HeaderRefusal(header, false))
            Refuse(*refusal);
        else if (libretro_ && riffSize_ > kLibretroImage)
            Refuse(AtHeader(CprWarning::RiffSize,
                            "it is " + std::to_string(header.riffSize) + ", more than the " +
                                std::to_string(kLibretroImage) + " that libretro-cap32 takes",
                            "takes a RIFF size of at most " + std::to_string(kLibretroImage)));
        else
            Next();
    }

    void RecordHeader(const char* bytes, std::size_t size) override
    {
        record_ = CprChunkFacts{};
        record_.index = records_++;
        record_.offset = at_;
        record_.id.assign(bytes, std::min<std::size_t>(size, 4));
        record_.binOffset = binOffset_;
        if (size == CPR_CHUNK_HEADER_SIZE)
            std::memcpy(&record_.length, bytes + 4, 4);
        Feed(bytes, size);
    }

    void Data(const char* bytes, std::size_t size) override { Feed(bytes, size); }

    void Chunk(const CprChunkFacts& chunk) override
    {
        record_ = chunk;
        binOffset_ += chunk.present;
        // A record that starts where the reader has stopped walking.
        if (!Stopped() && step_ == Step::Done && chunk.present > 0 && chunk.offset >= pos_)
            Depart(PassedOver(chunk, CprWarning::RiffSize, "it lies past the RIFF size"));
    }

    void End(const CprEndFacts&) override
    {
        fileEnd_ = std::min(at_, BufferEnd());
        if (Stopped() || step_ == Step::Done)
            return;
        if (step_ == Step::Data) {
            if (!libretro_) {
                Refuse(stepLost_ ? stepLostWhy_
                       : PadPastEnd()
                           ? OddLengthFact(record_, "reads a pad byte after " +
                                                        ChunkWhere(record_) +
                                                        " past the end of the file")
                           : CutShortFact(record_, "the file ends inside " + ChunkWhere(record_)));
                return;
            }
            // The rest of the read comes from the unset part of the buffer.
            const std::int64_t held = std::max<std::int64_t>(fileEnd_ - readFrom_, 0);
            Run(readBank_, static_cast<std::uint32_t>(held),
                static_cast<std::uint32_t>(pos_ - readFrom_ - held), kUnknownByte);
            if (!stepLost_)
                Depart(PadPastEnd()
                           ? OddLengthFact(record_, "reads the pad byte after " +
                                                        ChunkWhere(record_) +
                                                        " from past the end of the file")
                           : CutShortFact(record_, "reads on past the end of the file inside " +
                                                       ChunkWhere(record_) +
                                                       ", from memory it never set"));
            ReadDone();
            if (step_ == Step::Done)
                return;
        }
        // A chunk header at or past the end of the file. Out of step, what
        // took the reader there is the odd length.
        Departure why = stepLost_ ? stepLostWhy_
                                  : AtHeader(CprWarning::RiffSize,
                                             "it is " + std::to_string(riffSize_) +
                                                 ", the reader's count is at " +
                                                 std::to_string(offset_) + " where the file ends",
                                             "");
        if (libretro_ && LengthCanCrash()) {
            // What it does from here turns on what that memory happens to
            // hold: nothing more, a bank of it, or a length that wraps its
            // count and walks out of the buffer.
            why.effect = "reads chunk headers from its buffer past the file, memory it never set";
            MayCrash(why);
        } else if (libretro_) {
            // Whatever that memory holds, the count ends the walk after one
            // bank of it at most.
            Run(bank_, 0, kBank, kUnknownByte);
            why.effect = "reads the length of the chunk header at offset " + std::to_string(pos_) +
                         " partly from its buffer past the file, memory it never set, and "
                         "bank " +
                         std::to_string(bank_) + " from there";
            why.firstBank = std::min(why.firstBank, bank_);
            Depart(why);
        } else if (!stepLost_) {
            why.effect = "looks for a chunk past the end of the file (RIFF size " +
                         std::to_string(riffSize_) + ")";
            Refuse(why);
        } else {
            Refuse(why);
        }
    }

private:
    static constexpr std::uint32_t kLibretroImage = 524556; // 512 KiB and a header's worth
    // libretro-cap32's copy of the file, and Caprice32's scratch buffer.
    static constexpr std::int64_t kLibretroBuffer = std::int64_t{768} * 1024;
    static constexpr std::int64_t kExcessBuffer = kCartridgeBytes;

    enum class Step { Header, Data, Done };

    std::int64_t BufferEnd() const
    {
        return libretro_ ? kLibretroBuffer : std::numeric_limits<std::int64_t>::max();
    }

    // The next pass of the reader's loop: a chunk header while its count is
    // under the RIFF size.
    void Next()
    {
        got_ = 0;
        step_ = offset_ < riffSize_ ? Step::Header : Step::Done;
        if (step_ == Step::Header && pos_ + CPR_CHUNK_HEADER_SIZE > BufferEnd())
            Crash(AtHeader(CprWarning::ChunkLength, "a length takes the walk past 768 KiB",
                           "reads a chunk header at offset " + std::to_string(pos_) +
                               ", past the end of its 768 KiB copy of the file"));
    }

    // For libretro-cap32 taking the length of the chunk header at pos_ at
    // least in part from its buffer past the file: whether some value of
    // those bytes sends the walk on, to a header wholly from that memory or
    // out of the buffer: a count that stays, or wraps back, under the RIFF
    // size; or a bank past its image.
    bool LengthCanCrash() const
    {
        const int fromFile = std::max(got_ - 4, 0);
        if (fromFile == 0 || bank_ >= kCartridgeBanks)
            return true;
        std::uint32_t known = 0;
        for (int i = 0; i < fromFile; ++i)
            known |= std::uint32_t{static_cast<unsigned char>(header_[4 + i])} << (8 * i);
        // The count wraps in 32 bits; the bytes from memory add multiples of `step`.
        const std::uint32_t step = std::uint32_t{1} << (8 * fromFile);
        const std::uint32_t count = offset_ + CPR_CHUNK_HEADER_SIZE + known;
        return count % step < riffSize_;
    }

    // The bytes of the file from offset at_, in order.
    void Feed(const char* bytes, std::size_t size)
    {
        const std::int64_t start = at_;
        at_ += static_cast<std::int64_t>(size);
        const std::int64_t end = std::min(at_, BufferEnd());
        while (!Stopped()) {
            if (step_ == Step::Data) {
                if (excessFrom_ >= 0 && std::min(end, pos_) - excessFrom_ > kExcessBuffer) {
                    Crash(stepLost_
                              ? stepLostWhy_
                              : LongChunk("reads more than 512 KiB of " + ChunkWhere(record_) +
                                          " past the bank into its 512 KiB buffer"));
                    return;
                }
                if (end < pos_)
                    return;
                ReadDone();
                continue;
            }
            if (step_ != Step::Header || pos_ + got_ >= end)
                return;
            got_ = GatherChunkHeader(bytes, start, end, pos_, header_, got_);
            if (got_ == CPR_CHUNK_HEADER_SIZE)
                TakeHeader();
        }
    }

    void TakeHeader()
    {
        std::uint32_t size = 0;
        for (int i = 0; i < 4; ++i)
            size |= std::uint32_t{static_cast<unsigned char>(header_[4 + i])} << (8 * i);
        const bool inStep = record_.offset == pos_;
        const std::int64_t dataAt = pos_ + CPR_CHUNK_HEADER_SIZE;
        offset_ += CPR_CHUNK_HEADER_SIZE;
        std::uint32_t kept = std::min(size, kBank);
        const bool pad = kept % 2 != 0;
        kept += pad ? 1 : 0;
        if (kept == 0) {
            pos_ = dataAt;
            Next();
            return;
        }
        if (libretro_ ? bank_ * kBank + kept > kLibretroImage : bank_ >= kCartridgeBanks) {
            Crash({CprWarning::TooManyChunks, inStep ? record_.index : -1,
                   "the file has more than 32 chunks that hold data",
                   "writes " + Where(inStep) + " past the end of its 512 KiB image",
                   kCartridgeBanks, kAllBanks});
            return;
        }
        if (dataAt + kept > BufferEnd()) {
            Crash(AtHeader(CprWarning::ChunkLength, "a chunk reaches past 768 KiB",
                           "copies " + Where(inStep) +
                               " from past the end of its 768 KiB copy "
                               "of the file"));
            return;
        }
        PlaceFile(bank_, 0, dataAt, kept);
        Use(bank_);
        readBank_ = bank_;
        readFrom_ = dataAt;
        padRead_ = inStep && pad;
        if (inStep) {
            if (pad && !stepLost_)
                Depart(OddLengthFact(record_, "takes the byte after " + ChunkWhere(record_) +
                                                  " into bank " + std::to_string(bank_) +
                                                  " as a pad byte, and reads on one byte late"));
            DepartForLength(size);
        } else if (!stepLost_) {
            stepLost_ = true;
            stepLostWhy_ = {CprWarning::OddLength,
                            -1,
                            "after an odd length the reader takes a chunk header at offset " +
                                std::to_string(pos_) + ", where the records have none",
                            "takes a chunk header at offset " + std::to_string(pos_) +
                                ", where the records have none, of " + Bytes(size),
                            bank_,
                            kAllBanks};
            Depart(stepLostWhy_);
        }
        pos_ = dataAt + kept;
        nextAt_ = pos_;
        if (kept < size) {
            if (libretro_) {
                nextAt_ = dataAt + size;
            } else {
                excessFrom_ = pos_;
                pos_ = nextAt_ = dataAt + size;
            }
        }
        offset_ += size;
        ++bank_;
        step_ = Step::Data;
    }

    // The reader has what it read; the next header follows.
    void ReadDone()
    {
        excessFrom_ = -1;
        pos_ = nextAt_;
        Next();
    }

    // The file ends after the chunk's data, before the pad byte the reader takes.
    bool PadPastEnd() const { return padRead_ && excessFrom_ < 0 && fileEnd_ == pos_ - 1; }

    std::string Where(bool inStep) const
    {
        return inStep ? ChunkWhere(record_) : "the chunk at offset " + std::to_string(pos_);
    }

    Departure LongChunk(const std::string& effect) const
    {
        return {CprWarning::ChunkLength,
                record_.index,
                ChunkWhere(record_) + " holds " + Bytes(record_.length),
                effect,
                BankOf(record_.binOffset),
                kAllBanks};
    }

    void DepartForLength(std::uint32_t size)
    {
        if (size == kBank)
            return;
        const std::string where = ChunkWhere(record_);
        Departure departure{
            CprWarning::ChunkLength,
            record_.index,
            where + " holds " + Bytes(size),
            size > kBank
                ? "keeps the first 16384 bytes of " + where + " in bank " + std::to_string(bank_)
                : "completes bank " + std::to_string(bank_) + " after " + where + " with 0x00",
            std::min(bank_, BankOf(record_.binOffset)),
            kAllBanks};
        departure.onlyIfDataFollows = size < kBank;
        Depart(departure);
    }

    bool libretro_;
    std::uint32_t riffSize_ = 0;
    std::uint32_t offset_ = CPR_HEADER_SIZE; // the reader's own count, with no pad bytes
    std::int64_t at_ = 0;                    // where the walk's next byte lies
    std::int64_t pos_ = CPR_HEADER_SIZE;     // where the reader reads next
    std::int64_t fileEnd_ = 0;
    Step step_ = Step::Done;
    char header_[CPR_CHUNK_HEADER_SIZE] = {};
    int got_ = 0;
    std::int64_t bank_ = 0;
    std::int64_t nextAt_ = 0;      // the header after the current read
    std::int64_t excessFrom_ = -1; // Caprice32 reading a long chunk's rest into its buffer
    std::int64_t readBank_ = 0;
    std::int64_t readFrom_ = 0;
    bool padRead_ = false;  // the read ends in the pad byte of the record it began at
    bool stepLost_ = false; // the reader takes headers where the records have none
    Departure stepLostWhy_;
    CprChunkFacts record_; // the latest record the walk has met
    std::int64_t records_ = 0;
    std::uint64_t binOffset_ = 0;
};

} // namespace

std::unique_ptr<ReaderModel> MakeCaprice32Model(bool libretro)
{
    return std::make_unique<Caprice32Model>(libretro);
}

} // namespace banksmith
