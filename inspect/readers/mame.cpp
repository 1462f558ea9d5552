/*
 * Models, chunk by chunk, how MAME reads a cartridge file, so that what it would load, or where
 * its walk would go astray, can be reported. Header picks between a raw image, taken whole, and a
 * RIFF walk, and fixes the cartridge memory size and the byte budget the RIFF size allows. Chunk
 * must then be called for each record in file order. It charges the chunk header and the data it
 * moves past to the budget, then places a "cbNN" block or skips the chunk. End reports any budget
 * left over; once raw_ is set, Chunk and End do nothing.
 */
#include "inspect/readers/peer_readers.h"

#include <algorithm>

#include "core/chunk_ids.h"
#include "inspect/readers/model_kit.h"

namespace banksmith {

namespace {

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
        // An unknown file length (-1) gives -1, which turns off TakeBlock's memory bound. A
        // 16404-byte file gives 16392 bytes of memory.
        memory_ = length >= 0 ? length - CPR_HEADER_SIZE : -1;
        riffSize_ = header.riffSize;
        // The 4 taken off are the form type's bytes, which the RIFF size already counts.
        budget_ = static_cast<std::uint32_t>(header.riffSize - 4);
        if (memory_ == 0)
            Refuse(AtHeader(CprWarning::NoChunks, "no chunk follows the 12-byte header",
                            "makes an empty cartridge memory and stops"));
    }

    void Chunk(const CprChunkFacts& chunk) override
    {
        if (Stopped() || raw_)
            return;
        // A budget spent to the byte ends the walk: later records are only reported as passed
        // over, and End reports nothing.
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
        // Any length byte of 0x80 or more changes the value. For example, 0x4080 reads as 64*256 -
        // 128 = 16256, so only lengths whose four bytes are all below 0x80 go on.
        const std::int64_t length = SignedBytesLength(chunk.length);
        if (length != std::int64_t{chunk.length}) {
            Crash({CprWarning::ChunkLength, chunk.index, where + " declares " + Bytes(chunk.length),
                   "reads the length of " + where + " as " + std::to_string(length) +
                       ", taking each byte as signed, and misreads the file from there",
                   0, kAllBanks});
            return;
        }
        // The two characters after "cb" are taken as digits unchecked: "cb32" gives 32, and "cbAB"
        // gives 17*10 + 18 = 188. TakeBlock deals with both.
        if (chunk.id.compare(0, 2, "cb") == 0)
            TakeBlock(chunk, (chunk.id[2] - '0') * 10 + (chunk.id[3] - '0'));
        else
            Skip(chunk);
    }

    void End(const CprEndFacts&) override
    {
        // Reached only when the records ran out before the budget did.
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
        // Works down from the most significant byte, so each byte's sign carries into the total.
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
        // The header's bytes land in bank 0 here: a 32768-byte file fills banks 0 and 1 from
        // offset 0.
        for (std::int64_t bank = 0; bank * kBank < length; ++bank)
            PlaceFile(bank, 0, bank * kBank, kBank);
    }

    void TakeBlock(const CprChunkFacts& chunk, int bank)
    {
        const std::string where = ChunkWhere(chunk);
        if (bank < 0 || bank >= kCartridgeBanks) {
            // An out-of-range id of length 0 leaves nothing to misread, and the budget stays as it
            // is.
            if (chunk.length > 0)
                Crash({IsBlockId(chunk.id) ? CprWarning::TooManyChunks : CprWarning::ForeignChunk,
                       chunk.index, where + " names no bank from 0 to 31",
                       "reads the data of " + where + " as chunk headers", 0, kAllBanks});
            return;
        }
        // Only one bank's worth is copied. The order of the checks below decides which fault is
        // told when several apply.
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
            // Only the copied bytes are charged, with no pad byte, so the walk resumes right after
            // them.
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
        // Skipped data costs its declared length, with no pad byte, whether or not the file holds
        // it.
        budget_ -= chunk.length;
        walked_ = DataOffset(chunk) + chunk.length;
        if (chunk.present > 0)
            Depart(PassedOver(chunk, CprWarning::ForeignChunk, "its id is not \"cb..\""));
        // With budget still left, the walk goes on from beyond the file's end. With none left, it
        // ends there.
        if (chunk.present < chunk.length && budget_ > 0)
            Crash(CutShortFact(chunk,
                               "walks on past the end of the file after " + ChunkWhere(chunk)));
    }

    bool raw_ = false;
    std::int64_t memory_ = -1;
    // Bytes of the RIFF size not yet walked.
    std::uint32_t budget_ = 0;
    std::int64_t riffSize_ = 0;
    // End of the last data the walk moved past, told in End's message.
    std::int64_t walked_ = CPR_HEADER_SIZE;
};

} // namespace

std::unique_ptr<ReaderModel> MakeMameModel()
{
    return std::make_unique<MameModel>();
}

} // namespace banksmith
