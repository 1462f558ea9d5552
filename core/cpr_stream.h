// Record-level reading and writing of CPR images over standard streams. The
// conversions are built on these, and so are tools that inspect or assemble
// images, so that every reader and writer of the project agrees on the layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <utility>

#include "core/cartridge_image.h"

namespace banksmith {

enum class ReadStatus {
    Full,   // every byte asked for was read
    Ended,  // the input ended first; what was read is in the buffer
    Failed, // the input failed for another reason than its end
};

// Reads up to `size` bytes into `buffer`; `got` tells how many arrived.
ReadStatus ReadBytes(std::istream& in, char* buffer, std::size_t size, std::size_t& got);

struct ReadSpan;

// The most blocks a conversion moves with one scattered read.
constexpr std::size_t MAX_BLOCK_RUN = 64;

// Fills the spans in order, in one read from the system where the input's
// buffer can; `got` tells how many bytes arrived in all.
ReadStatus ReadSpans(std::istream& in, const ReadSpan* spans, std::size_t count, std::size_t& got);

// Whether the input yields bytes or a clean end, found by looking at its
// first byte without taking it: a folder opened as a file, say, fails only on
// its first read. Call it before opening anything for writing.
bool InputReadable(std::istream& input);

// Writes the 12-byte file header of an image of `chunkCount` chunks.
bool WriteCprHeader(std::ostream& out, std::int64_t chunkCount);

// Writes chunk `index` from `block`, a buffer of CPR_BLOCK_SIZE bytes whose
// first `dataBytes` bytes are image; the rest of the buffer is zeroed first,
// so that every chunk carries a whole block.
bool WriteCprChunk(std::ostream& out, std::int64_t index, char* block, std::size_t dataBytes);

// The same chunk made in place: `record` holds CPR_CHUNK_SIZE bytes, whose
// first `dataBytes` bytes after the 8-byte header are image. Puts the header
// in front and zeroes the rest.
void MakeCprChunk(char* record, std::int64_t index, std::size_t dataBytes);

// The layouts a cartridge file takes. Standard and legacy files are "AMS!"
// files of chunks "cb00", "cb01", ... one per bank: a standard one addresses
// the 32 banks of a GX4000, a legacy one runs up to "cb95" for the bigger
// flash cartridges. An extended file is of form type "CXME": a chunk "NBBK"
// of 2 bytes holding the pages per slot, big-endian, then one chunk per
// 16 KiB page with id "CX" and the page number, big-endian.
enum class CartridgeFormat { Standard, Legacy, Extended };

constexpr int kStandardBanks = 32;
constexpr int kLegacyBanks = 96;
constexpr int kExtendedPages = 256;
constexpr int kExtendedPagesPerSlot = 32;

// The most banks or pages a file of `format` holds.
int MostPages(CartridgeFormat format);

// The id of page `index` in an extended file: "CX" and the number, big-endian.
std::string ExtendedPageId(std::int64_t index);

// Writes the file header of a cartridge of `pageCount` pages: for an
// extended one, its "NBBK" chunk too.
bool WriteCartridgeHeader(std::ostream& out, CartridgeFormat format, std::int64_t pageCount);

// Writes page `index` from `block`, as WriteCprChunk does, with the id of
// the format.
bool WriteCartridgePage(std::ostream& out, CartridgeFormat format, std::int64_t index, char* block,
                        std::size_t dataBytes);

// One chunk record as found in a file. A record whose 8-byte header is cut
// short by the end of the input keeps the bytes that were there: the id's
// first characters, then the length's low-order bytes.
struct CprRecord {
    std::int64_t offset = 0; // of the record in the file
    char id[4] = {};
    std::uint32_t length = 0; // as declared, little-endian
    int headerBytes = 0;      // 0 to 8 bytes of the record header present
};

// Walks the chunk records of a CPR image in file order. The reader checks no
// field: the 12-byte file header is passed over, any id is accepted, lengths
// are taken as declared, no RIFF pad byte is skipped, and the records end
// where the input ends. Every data byte passes through one caller-owned
// block buffer, so a chunk of any length costs no more memory.
class CprReader {
public:
    CprReader(std::istream& in, char* blockBuffer) : in_(in), buffer_(blockBuffer) {}

    // Reads the 12-byte file header into `header`; `got` tells how many bytes were there.
    ReadStatus ReadFileHeader(char* header, std::size_t& got);

    // Reads the next record header. Full: a whole record header was read.
    // Ended: the input ended, with record.headerBytes bytes of a header.
    ReadStatus ReadRecord(CprRecord& record);

    enum class DataStatus { Complete, Ended, ReadFailed, SinkFailed };

    // Passes the record's data to sink(const char*, std::size_t) -> bool in
    // pieces of at most one block; `present` counts the bytes that were there.
    template <typename Sink>
    DataStatus ReadData(const CprRecord& record, Sink&& sink, std::uint64_t& present)
    {
        return ReadData(
            record, [this](std::size_t) { return buffer_; }, std::forward<Sink>(sink), present);
    }

    // The same, reading each piece where room(std::size_t) -> char* says, for
    // a sink that takes it from there; no room fails as the sink does.
    template <typename Room, typename Sink>
    DataStatus ReadData(const CprRecord& record, Room&& room, Sink&& sink, std::uint64_t& present);

    // Whether ReadBlockRun serves: the input reads scattered and can go back.
    bool ReadsBlockRuns() const;

    // For a record of one whole block, as the writer lays every record out:
    // reads its data into `room` and, while the next record holds a whole
    // block too, that one's after it, up to `most` (at most MAX_BLOCK_RUN)
    // blocks, with one scattered read that puts the record headers between
    // them aside. `records` counts the records taken and `present` their
    // bytes of data in the room. Full: the header of the record after them
    // was read too and is the next that ReadRecord gives. Ended: the input
    // ended in a block taken or in the header after it.
    ReadStatus ReadBlockRun(char* room, std::size_t most, std::size_t& records,
                            std::size_t& present);

private:
    ReadStatus Read(char* to, std::size_t size, std::size_t& got);

    std::istream& in_;
    char* buffer_;
    std::int64_t offset_ = 0;
    // A whole record header that a block run read ahead, for ReadRecord.
    char aheadHeader_[CPR_CHUNK_HEADER_SIZE] = {};
    bool headerAhead_ = false;
};

template <typename Room, typename Sink>
CprReader::DataStatus CprReader::ReadData(const CprRecord& record, Room&& room, Sink&& sink,
                                          std::uint64_t& present)
{
    const std::size_t block = CPR_BLOCK_SIZE;
    present = 0;
    std::uint64_t left = record.length;
    while (left > 0) {
        const std::size_t want = left < block ? static_cast<std::size_t>(left) : block;
        char* const place = room(want);
        if (place == nullptr)
            return DataStatus::SinkFailed;
        std::size_t got = 0;
        const ReadStatus status = Read(place, want, got);
        if (status == ReadStatus::Failed)
            return DataStatus::ReadFailed;
        present += got;
        if (got > 0 && !sink(static_cast<const char*>(place), got))
            return DataStatus::SinkFailed;
        if (status == ReadStatus::Ended)
            return DataStatus::Ended;
        left -= got;
    }
    return DataStatus::Complete;
}

} // namespace banksmith
