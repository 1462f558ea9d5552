#include "peer_readers.h"

#include <algorithm>

#include "model_kit.h"

namespace banksmith {

namespace {

constexpr std::int64_t kCartridgeBytes = kCartridgeBanks * kBank;

std::int32_t Signed(std::uint32_t value)
{
    return static_cast<std::int32_t>(value);
}

bool SameLetters(char a, char b)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(a) == lower(b);
}

bool FormIs(const std::string& form, bool anyCase)
{
    if (form.size() != 4)
        return false;
    return anyCase ? std::equal(form.begin(), form.end(), "AMS!", SameLetters) : form == "AMS!";
}

Departure AtHeader(CprWarning kind, std::string fact, std::string effect)
{
    return {kind, -1, std::move(fact), std::move(effect), 0, kAllBanks};
}

// The checks nearly every reader makes first: a whole header, "RIFF", "AMS!".
std::optional<Departure> HeaderRefusal(const CprHeaderFacts& header, bool anyCaseForm)
{
    if (header.bytes < CPR_HEADER_SIZE)
        return AtHeader(CprWarning::CutShort,
                        "the file header has " + std::to_string(header.bytes) + " of 12 bytes",
                        "the file is shorter than a CPR header");
    if (header.riffId != "RIFF")
        return AtHeader(CprWarning::RiffId, "the file begins with " + ShownBytes(header.riffId),
                        "the file does not begin with \"RIFF\"");
    if (!FormIs(header.formType, anyCaseForm))
        return AtHeader(CprWarning::FormType, "the form type is " + ShownBytes(header.formType),
                        "the form type is " + ShownBytes(header.formType) + ", not \"AMS!\"");
    return std::nullopt;
}

Departure RiffSizeFact(const CprHeaderFacts& header, std::string effect)
{
    return AtHeader(CprWarning::RiffSize,
                    "it is " + std::to_string(header.riffSize) +
                        (header.fileLength >= 0 ? ", the file length less 8 is " +
                                                      std::to_string(header.fileLength - 8)
                                                : std::string()),
                    std::move(effect));
}

Departure CutShortFact(const CprChunkFacts& chunk, std::string effect)
{
    return {CprWarning::CutShort,
            chunk.index,
            ChunkWhere(chunk) + " declares " + Bytes(chunk.length) + ", the file holds " +
                std::to_string(chunk.present),
            std::move(effect),
            BankOf(chunk.binOffset),
            kAllBanks};
}

Departure OddLengthFact(const CprChunkFacts& chunk, std::string effect)
{
    return {CprWarning::OddLength,
            chunk.index,
            ChunkWhere(chunk) + " has the odd length " + std::to_string(chunk.length),
            std::move(effect),
            BankOf(chunk.binOffset),
            kAllBanks};
}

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

// Arnold: checks the whole file before it loads: the RIFF size within the
// file, every chunk within the RIFF size, the form type in any case, and the
// first "cb00" to "cb31" of each number at most one bank long. Chunks go to
// the bank their ids name; the rest of a bank, and every bank not named,
// hold 0xFF.
class ArnoldModel : public BlockModel {
public:
    const char* Id() const override { return "arnold"; }

    void Header(const CprHeaderFacts& header) override
    {
        load_.fill = 0xFF;
        form_ = header.formType;
        riffSize_ = header.riffSize;
        if (header.bytes < 8 || header.riffId != "RIFF") {
            Refuse(*HeaderRefusal(header, true));
        } else if (Signed(header.riffSize) < 0) {
            Crash(RiffSizeFact(header, "takes the RIFF size for a negative number and walks past "
                                       "the end of its copy of the file"));
        } else if (header.fileLength >= 0 &&
                   std::int64_t{header.riffSize} > header.fileLength - 8) {
            Refuse(RiffSizeFact(header, "the RIFF size runs past the end of the file"));
        }
    }

    void Chunk(const CprChunkFacts& chunk) override
    {
        sawChunk_ = true;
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

    void End(const CprEndFacts&) override
    {
        if (Stopped())
            return;
        if (!FormIs(form_, true))
            Refuse(AtHeader(CprWarning::FormType, "the form type is " + ShownBytes(form_),
                            "the form type is " + ShownBytes(form_) + ", not \"AMS!\""));
        else if (load_.banks.empty())
            Refuse(AtHeader(sawChunk_ ? CprWarning::ForeignChunk : CprWarning::NoChunks,
                            "the file has no chunk \"cb00\" to \"cb31\"",
                            "the file has no chunk \"cb00\" to \"cb31\""));
        else if (tooLong_)
            Refuse(*tooLong_);
    }

private:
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
        if (const auto misplaced = OutOfOrder(chunk, bank))
            Depart(*misplaced);
        PutBlock(chunk, bank);
    }

    std::string form_;
    std::uint64_t riffSize_ = 0;
    bool sawChunk_ = false;
    std::optional<Departure> tooLong_;
};

// C's atoi on the two characters after "cb": blanks, a sign, then digits.
int AtoiOfTwo(char first, char second)
{
    const char text[] = {first, second};
    int at = 0;
    while (at < 2 && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
        ++at;
    int sign = 1;
    if (at < 2 && (text[at] == '-' || text[at] == '+'))
        sign = text[at++] == '-' ? -1 : 1;
    int value = 0;
    for (; at < 2 && text[at] >= '0' && text[at] <= '9'; ++at)
        value = value * 10 + (text[at] - '0');
    return sign * value;
}

// CPCCore, the core of Sugarbox, before its 2026 rework: every chunk must be
// "cb" and a number, which C's atoi reads; it clears the first 4 KiB of that
// bank and copies the declared length unchecked. What it does not write
// keeps what an earlier cartridge left.
class CpcCoreModel : public BlockModel {
public:
    const char* Id() const override { return "cpccore"; }

    void Header(const CprHeaderFacts& header) override
    {
        load_.fill = kUnknownByte;
        fileLength_ = header.fileLength;
        // The form type sends a "CXME" file to its loader of extended files.
        extended_ = header.bytes == CPR_HEADER_SIZE && header.riffId == "RIFF" &&
                    header.formType == "CXME";
        if (extended_)
            return;
        if (const auto refusal = HeaderRefusal(header, false))
            Refuse(*refusal);
    }

    void Data(const char* bytes, std::size_t size) override
    {
        for (std::size_t i = 0; i < size && chunksSeen_ == 0 && firstBytes_ < 2; ++i)
            pagesPerSlot_ = pagesPerSlot_ * 256 + static_cast<unsigned char>(bytes[i]), ++firstBytes_;
    }

    void Chunk(const CprChunkFacts& chunk) override
    {
        ++chunksSeen_;
        if (Stopped())
            return;
        // Its loop wants more than a record header's worth of the file left.
        if (fileLength_ >= 0 && chunk.offset + CPR_CHUNK_HEADER_SIZE >= fileLength_)
            return;
        if (extended_) {
            ExtendedChunk(chunk);
            return;
        }
        if (chunk.index == 0 && chunk.id == "fmt ") {
            // It passes over the header of a leading "fmt " but not its data.
            if (chunk.length > 0)
                Refuse({CprWarning::ForeignChunk, chunk.index,
                        ChunkWhere(chunk) + " holds " + Bytes(chunk.length),
                        "reads the data of " + ChunkWhere(chunk) + " as chunk headers", 0,
                        kAllBanks});
            return;
        }
        if (chunk.id.compare(0, 2, "cb") != 0) {
            Refuse({CprWarning::ForeignChunk, chunk.index, ChunkWhere(chunk) + " is not \"cb..\"",
                    "stops at " + ChunkWhere(chunk) + ", whose id is not \"cb..\"", 0, kAllBanks});
            return;
        }
        Take(chunk, AtoiOfTwo(chunk.id[2], chunk.id[3]));
    }

private:
    void Take(const CprChunkFacts& chunk, int bank)
    {
        const std::int32_t length = Signed(chunk.length);
        const std::string where = ChunkWhere(chunk);
        if ((fileLength_ >= 0 && length > fileLength_) || bank >= 256) {
            Refuse({bank >= 256 ? CprWarning::TooManyChunks : CprWarning::CutShort, chunk.index,
                    where + " declares " + Bytes(chunk.length),
                    "refuses " + where + ": it declares more than the file holds", 0, kAllBanks});
        } else if (bank < 0 || bank >= kCartridgeBanks) {
            Crash(
                {CprWarning::TooManyChunks, chunk.index,
                 where + " names bank " + std::to_string(bank),
                 "writes " + where + " to bank " + std::to_string(bank) + ", outside its 32 banks",
                 0, kAllBanks});
        } else if (length < 0 || bank * kBank + length > kCartridgeBytes) {
            Crash({CprWarning::ChunkLength, chunk.index, where + " declares " + Bytes(chunk.length),
                   "copies " + where + " past the end of its 512 KiB of banks", 0, kAllBanks});
        } else if (chunk.present < chunk.length) {
            Crash(CutShortFact(chunk, "copies " + std::to_string(chunk.length - chunk.present) +
                                          " bytes from past the end of its copy of the file"));
        } else {
            Copy(chunk, bank);
        }
    }

    void Copy(const CprChunkFacts& chunk, std::int64_t bank)
    {
        Run(bank, 0, 4096, 0);
        // A long chunk runs on into the banks after it.
        for (std::uint64_t done = 0; done < chunk.present; done += kBank)
            Place(bank + BankOf(done), 0, chunk, done,
                  static_cast<std::uint32_t>(std::min<std::uint64_t>(kBank, chunk.present - done)));
        Use(bank);
        if (const auto misplaced = OutOfOrder(chunk, bank))
            Depart(*misplaced);
        if (chunk.length == kBank)
            return;
        const std::string where = ChunkWhere(chunk);
        Depart({CprWarning::ChunkLength, chunk.index, where + " holds " + Bytes(chunk.length),
                chunk.length > kBank
                    ? "writes the end of " + where + " over bank " + std::to_string(bank + 1)
                    : "leaves the rest of bank " + std::to_string(bank) + " as it was",
                std::min(bank, BankOf(chunk.binOffset)), kAllBanks});
    }

    // Its loader of extended files: an "NBBK" of length 2 right after the
    // header gives the pages per slot (none: 0); then every chunk must be
    // "CX", and goes to the next page in file order, whatever its number,
    // a new slot of 32 pages begun when the current one has its pages.
    // Memory it does not write is as the allocator left it.
    void ExtendedChunk(const CprChunkFacts& chunk)
    {
        const std::string where = ChunkWhere(chunk);
        if (chunk.index == 0 && chunk.id == "NBBK" && chunk.length == 2 && fileLength_ > 20) {
            if (fileLength_ <= 22 || firstBytes_ < 2)
                pagesPerSlot_ = 0;
            return;
        }
        if (chunk.index == 0)
            pagesPerSlot_ = 0;
        if (chunk.id.compare(0, 2, "CX") != 0) {
            Refuse({CprWarning::ForeignChunk, chunk.index, where + " is not \"CX..\"",
                    "stops at " + where + ", whose id is not \"CX..\"", 0, kAllBanks});
            return;
        }
        const std::int32_t length = Signed(chunk.length);
        if (length < 0) {
            Crash({CprWarning::ChunkLength, chunk.index, where + " declares " + Bytes(chunk.length),
                   "copies " + where + " with a negative length", 0, kAllBanks});
            return;
        }
        if (chunk.present < chunk.length) {
            Refuse({CprWarning::CutShort, chunk.index, where + " declares " + Bytes(chunk.length),
                    "refuses " + where + ": it declares more than the file holds", 0, kAllBanks});
            return;
        }
        const std::int64_t position = pagesTaken_++;
        const std::int64_t slot = pagesPerSlot_ == 0 ? position + 1 : position / pagesPerSlot_;
        const std::int64_t page = pagesPerSlot_ == 0 ? 0 : position % pagesPerSlot_;
        const std::int64_t lastPage = page + (length == 0 ? 0 : (length - 1) / kBank);
        if (lastPage >= kCartridgeBanks) {
            Crash({CprWarning::ChunkLength, chunk.index,
                   where + " goes to page " + std::to_string(page) + " of slot " +
                       std::to_string(slot) + " with " + Bytes(chunk.length),
                   "writes " + where + " past the 32 pages of slot " + std::to_string(slot), 0,
                   kAllBanks});
            return;
        }
        const std::int64_t bank = slot * kCartridgeBanks + page;
        Run(bank, 0, 4096, 0);
        for (std::uint64_t done = 0; done < chunk.present; done += kBank)
            Place(bank + BankOf(done), 0, chunk, done,
                  static_cast<std::uint32_t>(std::min<std::uint64_t>(kBank, chunk.present - done)));
        Use(bank);
        if (bank != ExtendedPageNumber(chunk.id))
            Depart({CprWarning::IdOrder, chunk.index, where + " is page " + std::to_string(bank) + " in file order",
                    "puts " + where + " in page " + std::to_string(bank) + " by file order", bank, bank});
        if (chunk.length != kBank)
            Depart({CprWarning::ChunkLength, chunk.index, where + " holds " + Bytes(chunk.length),
                    chunk.length > kBank ? "writes the end of " + where + " over the next page"
                                         : "leaves the rest of page " + std::to_string(bank) + " unset",
                    bank, kAllBanks});
    }

    std::int64_t fileLength_ = -1;
    bool extended_ = false;
    std::int64_t chunksSeen_ = 0;
    int firstBytes_ = 0; // of the first chunk's data: an NBBK's count
    std::int64_t pagesPerSlot_ = 0;
    std::int64_t pagesTaken_ = 0;
};

// MAME (0.251, Debian 12's): walks until the RIFF size less 4 is used up to
// the byte, never looking at the file's length; puts "cb00" to "cb31" in the
// bank their ids name, a later one over an earlier, and skips other ids by
// their length. Its cartridge memory is the file's length less 12, zeroed.
// It takes each byte of a length as signed, does not move past the data of
// "cb32" and up, and copies without bounds: what it cannot walk cleanly it
// reads past its buffers, writes past its cartridge memory, or loops on.
class MameModel : public BlockModel {
public:
    const char* Id() const override { return "mame"; }

    void Header(const CprHeaderFacts& header) override
    {
        const std::int64_t length = header.fileLength;
        if (header.bytes >= 4 && header.riffId != "RIFF") {
            LoadRaw(header, length);
            return;
        }
        if (const auto refusal = HeaderRefusal(header, false)) {
            Refuse(*refusal);
            return;
        }
        memory_ = length >= 0 ? length - CPR_HEADER_SIZE : -1;
        riffSize_ = header.riffSize;
        budget_ = static_cast<std::uint32_t>(header.riffSize - 4);
        if (memory_ == 0)
            Refuse(AtHeader(CprWarning::NoChunks, "no chunk follows the 12-byte header",
                            "makes an empty cartridge memory and stops"));
    }

    void Chunk(const CprChunkFacts& chunk) override
    {
        if (Stopped() || raw_)
            return;
        if (budget_ == 0) {
            if (chunk.present > 0)
                Depart(PassedOver(chunk, CprWarning::RiffSize, "it lies past the RIFF size"));
            return;
        }
        const std::string where = ChunkWhere(chunk);
        if (budget_ < CPR_CHUNK_HEADER_SIZE) {
            Crash(InsideRecord(chunk, "the header of " + where));
            return;
        }
        budget_ -= CPR_CHUNK_HEADER_SIZE;
        const std::int64_t length = SignedBytesLength(chunk.length);
        if (length != std::int64_t{chunk.length}) {
            Crash({CprWarning::ChunkLength, chunk.index, where + " declares " + Bytes(chunk.length),
                   "reads the length of " + where + " as " + std::to_string(length) +
                       ", taking each byte as signed, and misreads the file from there",
                   0, kAllBanks});
            return;
        }
        if (chunk.id.compare(0, 2, "cb") == 0)
            TakeBlock(chunk, (chunk.id[2] - '0') * 10 + (chunk.id[3] - '0'));
        else
            Skip(chunk);
    }

    void End(const CprEndFacts&) override
    {
        if (Stopped() || raw_ || budget_ == 0)
            return;
        Crash(AtHeader(CprWarning::RiffSize,
                       "it is " + std::to_string(riffSize_) + ", the records end at offset " +
                           std::to_string(walked_),
                       "walks on past the last record, reading its own memory as chunks"));
    }

private:
    // A length of four bytes, each taken as a signed char.
    static std::int64_t SignedBytesLength(std::uint32_t length)
    {
        std::int64_t value = 0;
        for (int i = 3; i >= 0; --i)
            value = value * 256 + static_cast<std::int8_t>((length >> (8 * i)) & 0xFF);
        return value;
    }

    Departure InsideRecord(const CprChunkFacts& chunk, const std::string& what) const
    {
        return {CprWarning::RiffSize,
                chunk.index,
                "it ends inside " + what,
                "the RIFF size ends inside " + what + ": walks on past the end of its buffer",
                0,
                kAllBanks};
    }

    // A file that does not begin with "RIFF" is a raw image to MAME.
    void LoadRaw(const CprHeaderFacts& header, std::int64_t length)
    {
        raw_ = true;
        if (length < 0 || length % kBank != 0) {
            Refuse(AtHeader(CprWarning::RiffId, "the file begins with " + ShownBytes(header.riffId),
                            "takes the file for a BIN image, whose length is not a multiple of "
                            "16384"));
            return;
        }
        Depart(AtHeader(CprWarning::RiffId, "the file begins with " + ShownBytes(header.riffId),
                        "loads the whole file, header and all, as a BIN image"));
        for (std::int64_t bank = 0; bank * kBank < length; ++bank)
            PlaceFile(bank, 0, bank * kBank, kBank);
    }

    void TakeBlock(const CprChunkFacts& chunk, int bank)
    {
        const std::string where = ChunkWhere(chunk);
        if (bank < 0 || bank >= kCartridgeBanks) {
            if (chunk.length > 0)
                Crash({IsBlockId(chunk.id) ? CprWarning::TooManyChunks : CprWarning::ForeignChunk,
                       chunk.index, where + " names no bank from 0 to 31",
                       "reads the data of " + where + " as chunk headers", 0, kAllBanks});
            return;
        }
        const std::uint32_t copied = std::min<std::uint32_t>(chunk.length, kBank);
        if (copied > budget_) {
            Crash(InsideRecord(chunk, where));
        } else if (chunk.present < copied) {
            Crash(CutShortFact(chunk, "copies " + where + " from past the end of the file"));
        } else if (memory_ >= 0 && bank * kBank + copied > memory_) {
            Crash({chunk.cbIndex != bank ? CprWarning::IdOrder : CprWarning::ChunkLength,
                   chunk.index,
                   where + " is bank " + std::to_string(bank) + ", the file holds " +
                       std::to_string(chunk.binOffset / kBank) + " banks before it",
                   "writes " + where +
                       " past the end of its cartridge memory (the file's length "
                       "less 12)",
                   0, kAllBanks});
        } else if (chunk.length > kBank) {
            Crash({CprWarning::ChunkLength, chunk.index, where + " holds " + Bytes(chunk.length),
                   "reads the bytes of " + where + " past 16384 as chunk headers", 0, kAllBanks});
        } else {
            budget_ -= copied;
            walked_ = DataOffset(chunk) + copied;
            if (const auto misplaced = OutOfOrder(chunk, bank))
                Depart(*misplaced);
            PutBlock(chunk, bank);
        }
    }

    void Skip(const CprChunkFacts& chunk)
    {
        if (chunk.length > budget_) {
            Crash(InsideRecord(chunk, ChunkWhere(chunk)));
            return;
        }
        budget_ -= chunk.length;
        walked_ = DataOffset(chunk) + chunk.length;
        if (chunk.present > 0)
            Depart(PassedOver(chunk, CprWarning::ForeignChunk, "its id is not \"cb..\""));
        if (chunk.present < chunk.length && budget_ > 0)
            Crash(CutShortFact(chunk,
                               "walks on past the end of the file after " + ChunkWhere(chunk)));
    }

    bool raw_ = false;
    std::int64_t memory_ = -1;
    std::uint32_t budget_ = 0;
    std::int64_t riffSize_ = 0;
    std::int64_t walked_ = CPR_HEADER_SIZE;
};

} // namespace

std::vector<std::unique_ptr<ReaderModel>> MakePeerReaderModels()
{
    std::vector<std::unique_ptr<ReaderModel>> models;
    models.push_back(std::make_unique<MameModel>());
    models.push_back(std::make_unique<Caprice32Model>(false));
    models.push_back(std::make_unique<Caprice32Model>(true));
    models.push_back(std::make_unique<CpcecModel>());
    models.push_back(std::make_unique<ArnoldModel>());
    models.push_back(std::make_unique<CpcCoreModel>());
    return models;
}

} // namespace banksmith
