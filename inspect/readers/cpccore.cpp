#include "inspect/readers/peer_readers.h"

#include <algorithm>

#include "core/chunk_ids.h"
#include "inspect/readers/model_kit.h"

namespace banksmith {

namespace {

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
    // The 32 flags that follow the banks in its cartridge's memory.
    static constexpr std::int64_t kFlagBytes = 32;

public:
    const char* Id() const override { return "cpccore"; }

    void Header(const CprHeaderFacts& header) override
    {
        load_.fill = kUnknownByte;
        fileLength_ = header.fileLength;
        at_ = static_cast<std::int64_t>(header.bytes);
        // The form type sends a "CXME" file to its loader of extended files.
        extended_ =
            header.bytes == CPR_HEADER_SIZE && header.riffId == "RIFF" && header.formType == "CXME";
        if (extended_)
            return;
        load_.addressableBanks = kCartridgeBanks;
        if (const auto refusal = HeaderRefusal(header, false))
            Refuse(*refusal);
    }

    void RecordHeader(const char* bytes, std::size_t size) override
    {
        // It passes over the header of a leading "fmt " but not its data,
        // and takes chunk headers from there on, wherever the records are.
        if (!extended_ && !Stopped() && chunksSeen_ == 0 && size == CPR_CHUNK_HEADER_SIZE &&
            std::string(bytes, 4) == "fmt " && fileLength_ > at_ + CPR_CHUNK_HEADER_SIZE &&
            (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0) {
            std::uint32_t length = 0;
            for (int i = 0; i < 4; ++i)
                length |= std::uint32_t{static_cast<unsigned char>(bytes[4 + i])} << (8 * i);
            Depart({CprWarning::ForeignChunk, 0,
                    "chunk 0 at offset 12 (\"fmt \") holds " + Bytes(length),
                    "passes over the header of chunk 0 at offset 12 (\"fmt \") alone, and takes "
                    "chunk headers from offset 20 on",
                    0, kAllBanks});
            walk_.pos = at_ + CPR_CHUNK_HEADER_SIZE;
            walk_.walking = ownWalk_ = true;
            Feed(bytes, size);
            Next();
            return;
        }
        Feed(bytes, size);
    }

    void Data(const char* bytes, std::size_t size) override
    {
        for (std::size_t i = 0; i < size && chunksSeen_ == 0 && firstBytes_ < 2; ++i)
            pagesPerSlot_ = pagesPerSlot_ * 256 + static_cast<unsigned char>(bytes[i]),
            ++firstBytes_;
        Feed(bytes, size);
    }

    void Chunk(const CprChunkFacts& chunk) override
    {
        ++chunksSeen_;
        if (Stopped() || ownWalk_)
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
        const int bank = AtoiOfTwo(chunk.id[2], chunk.id[3]);
        // An id that is not "cb" and two digits still names a bank to atoi,
        // where it may take another chunk's place.
        if (!IsBlockId(chunk.id) && chunk.present > 0 && bank >= 0)
            Depart({CprWarning::ForeignChunk, chunk.index,
                    ChunkWhere(chunk) + " is not \"cb\" and two digits",
                    "reads the id of " + ChunkWhere(chunk) + " as bank " + std::to_string(bank) +
                        ", as C's atoi does",
                    std::min<std::int64_t>(bank, BankOf(chunk.binOffset)), kAllBanks});
        Take(chunk, bank);
    }

private:
    // The file's bytes from offset at_, in order; while it walks on its own,
    // each chunk header where it takes it.
    void Feed(const char* bytes, std::size_t size)
    {
        const std::int64_t start = at_;
        at_ += static_cast<std::int64_t>(size);
        walk_.Feed(
            bytes, start, at_, [this] { return !Stopped(); }, [this] { TakeHeader(); });
    }

    // Its loop goes on while more than a header's worth of the file is left.
    void Next()
    {
        walk_.got = 0;
        if (walk_.pos + CPR_CHUNK_HEADER_SIZE >= fileLength_)
            walk_.walking = false;
    }

    void TakeHeader()
    {
        // Chunks as it counts them, the "fmt " its chunk 0.
        CprChunkFacts chunk;
        chunk.index = ++walked_;
        chunk.offset = walk_.pos;
        chunk.id.assign(walk_.header, 4);
        chunk.length = walk_.Length();
        const std::int64_t dataAt = walk_.pos + CPR_CHUNK_HEADER_SIZE;
        chunk.present = static_cast<std::uint64_t>(
            std::clamp<std::int64_t>(fileLength_ - dataAt, 0, chunk.length));
        const std::string where =
            "the chunk header it takes at offset " + std::to_string(walk_.pos);
        if (chunk.id.compare(0, 2, "cb") != 0) {
            Refuse({CprWarning::ForeignChunk, -1, where + " is not \"cb..\"",
                    "stops at " + where + ", whose id is not \"cb..\"", 0, kAllBanks});
            return;
        }
        const int bank = AtoiOfTwo(chunk.id[2], chunk.id[3]);
        chunk.cbIndex = bank; // its own place: no other order to be out of
        Take(chunk, bank);
        if (Stopped())
            return;
        walk_.pos = dataAt + Signed(chunk.length);
        Next();
    }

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
        } else if (length < 0 || bank * kBank + length > kCartridgeBytes + kFlagBytes) {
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
        // A long chunk runs on into the banks after it; past bank 31, into
        // the flags that say which banks a cartridge has.
        for (std::uint64_t done = 0; done < chunk.present && bank + BankOf(done) < kCartridgeBanks;
             done += kBank)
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
            Depart({CprWarning::IdOrder, chunk.index,
                    where + " is page " + std::to_string(bank) + " in file order",
                    "puts " + where + " in page " + std::to_string(bank) + " by file order", bank,
                    bank});
        if (chunk.length != kBank)
            Depart({CprWarning::ChunkLength, chunk.index, where + " holds " + Bytes(chunk.length),
                    chunk.length > kBank
                        ? "writes the end of " + where + " over the next page"
                        : "leaves the rest of page " + std::to_string(bank) + " unset",
                    bank, kAllBanks});
    }

    std::int64_t fileLength_ = -1;
    bool extended_ = false;
    std::int64_t at_ = 0;  // where the walk's next byte lies
    bool ownWalk_ = false; // it takes chunk headers where it finds them, not the records'
    HeaderWalk walk_;      // its own walk over the chunk headers
    std::int64_t walked_ = 0;
    std::int64_t chunksSeen_ = 0;
    int firstBytes_ = 0; // of the first chunk's data: an NBBK's count
    std::int64_t pagesPerSlot_ = 0;
    std::int64_t pagesTaken_ = 0;
};

} // namespace

std::unique_ptr<ReaderModel> MakeCpcCoreModel()
{
    return std::make_unique<CpcCoreModel>();
}

} // namespace banksmith
