#include "peer_readers.h"

#include <algorithm>

#include "model_kit.h"

namespace banksmith {

namespace {

// Caprice32, and the libretro core derived from it: chunks that hold data
// fill banks in file order whatever their ids, up to the RIFF size counted
// from the start of the file; an odd length takes one byte more, as a pad.
// Caprice32 refuses a file that ends early; the libretro core reads on into
// the unset rest of its file buffer and refuses RIFF sizes over 524556.
class Caprice32Model : public BlockModel {
public:
    explicit Caprice32Model(bool libretro) : libretro_(libretro) {}

    const char* Id() const override { return libretro_ ? "libretro-cap32" : "caprice32"; }

    void Header(const CprHeaderFacts& header) override
    {
        load_.addressableBanks = kCartridgeBanks;
        fileLength_ = header.fileLength;
        riffSize_ = header.riffSize;
        if (const auto refusal = HeaderRefusal(header, false))
            Refuse(*refusal);
        else if (libretro_ && riffSize_ > kLibretroImage)
            Refuse(AtHeader(CprWarning::RiffSize,
                            "it is " + std::to_string(header.riffSize) + ", more than the " +
                                std::to_string(kLibretroImage) + " that libretro-cap32 takes",
                            "takes a RIFF size of at most " + std::to_string(kLibretroImage)));
    }

    void Chunk(const CprChunkFacts& chunk) override
    {
        if (Stopped())
            return;
        if (walked_ >= riffSize_) {
            if (chunk.present > 0)
                Depart(PassedOver(chunk, CprWarning::RiffSize, "it lies past the RIFF size"));
            return;
        }
        if (!ReadsOnInStep())
            return;
        walked_ += CPR_CHUNK_HEADER_SIZE + std::uint64_t{chunk.length};
        if (chunk.length > 0)
            Take(chunk);
    }

    void End(const CprEndFacts&) override
    {
        if (Stopped() || walked_ >= riffSize_ || !ReadsOnInStep())
            return;
        const std::string fact = "it is " + std::to_string(riffSize_) +
                                 ", the records end at offset " + std::to_string(walked_);
        if (libretro_)
            LoseStep(bank_, AtHeader(CprWarning::RiffSize, fact,
                                     "reads chunk headers past the end of the file, from memory "
                                     "it never set"));
        else
            Refuse(AtHeader(CprWarning::RiffSize, fact,
                            "looks for a chunk past the end of the file (RIFF size " +
                                std::to_string(riffSize_) + ")"));
    }

private:
    static constexpr std::uint32_t kLibretroImage = 524556; // 512 KiB and a header's worth

    // After a pad byte that the records do not hold, or past the end of the
    // file, the next header the reader takes is not where the records are.
    bool ReadsOnInStep()
    {
        if (!outOfStep_)
            return true;
        LoseStep(bank_, *outOfStep_);
        return false;
    }

    void Take(const CprChunkFacts& chunk)
    {
        std::uint32_t kept =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk.length, kBank));
        const bool pad = kept % 2 != 0;
        kept += pad ? 1 : 0;
        const std::int64_t imageEnd = libretro_ ? kLibretroImage : kCartridgeBytes;
        if (bank_ * kBank + (libretro_ ? kept : 1) > imageEnd) {
            Crash({CprWarning::TooManyChunks, chunk.index,
                   "the file has more than 32 chunks that hold data",
                   "writes " + ChunkWhere(chunk) + " past the end of its 512 KiB image",
                   kCartridgeBanks, kAllBanks});
            return;
        }
        // The bytes the file holds for the bank, the pad byte included.
        const bool padInFile =
            pad && chunk.present == chunk.length &&
            (fileLength_ < 0 || DataOffset(chunk) + std::int64_t{chunk.length} < fileLength_);
        const std::uint64_t held =
            std::min<std::uint64_t>(chunk.present, kept - (pad ? 1 : 0)) + (padInFile ? 1 : 0);
        if (held < kept || chunk.present < chunk.length) {
            if (!libretro_) {
                Refuse(pad && chunk.present == chunk.length
                           ? OddLengthFact(chunk, "reads a pad byte after " + ChunkWhere(chunk) +
                                                      " past the end of the file")
                           : CutShortFact(chunk, "the file ends inside " + ChunkWhere(chunk)));
                return;
            }
            // The rest comes from the unset part of the buffer the file was read into.
            Run(bank_, static_cast<std::uint32_t>(held), kept - static_cast<std::uint32_t>(held),
                kUnknownByte);
            outOfStep_ =
                chunk.present < chunk.length
                    ? CutShortFact(chunk, "reads on past the end of the file inside " +
                                              ChunkWhere(chunk) + ", from memory it never set")
                    : OddLengthFact(chunk, "reads the pad byte after " + ChunkWhere(chunk) +
                                               " from past the end of the file");
            Depart(*outOfStep_);
        }
        Place(bank_, 0, chunk, 0, static_cast<std::uint32_t>(held));
        Use(bank_);
        if (pad && held == kept) {
            const Departure odd = OddLengthFact(
                chunk, "takes the byte after " + ChunkWhere(chunk) + " into bank " +
                           std::to_string(bank_) + " as a pad byte, and reads on one byte late");
            Depart(odd);
            if (!outOfStep_)
                outOfStep_ = odd;
        }
        if (chunk.length != kBank)
            DepartForLength(chunk);
        ++bank_;
    }

    void DepartForLength(const CprChunkFacts& chunk)
    {
        const std::string where = ChunkWhere(chunk);
        Departure departure{
            CprWarning::ChunkLength,
            chunk.index,
            where + " holds " + Bytes(chunk.length),
            chunk.length > kBank
                ? "keeps the first 16384 bytes of " + where + " in bank " + std::to_string(bank_)
                : "completes bank " + std::to_string(bank_) + " after " + where + " with 0x00",
            std::min(bank_, BankOf(chunk.binOffset)),
            kAllBanks};
        departure.onlyIfDataFollows = chunk.length < kBank;
        Depart(departure);
    }

    bool libretro_;
    std::int64_t fileLength_ = -1;
    std::uint64_t riffSize_ = 0;
    std::uint64_t walked_ = CPR_HEADER_SIZE; // the reader's own count, with no pad bytes
    std::int64_t bank_ = 0;
    std::optional<Departure> outOfStep_;
};

} // namespace

std::unique_ptr<ReaderModel> MakeCaprice32Model(bool libretro)
{
    return std::make_unique<Caprice32Model>(libretro);
}

} // namespace banksmith
