// The chunk records of a CPR as cpr2bin reads them. These rules are stated
// here once; every part of the project that reads a CPR as cpr2bin does (the
// conversion, info's walk, the image reader) walks it with CprWalker.
//
// Bytes 0 to 11, the file header, are passed over: no field is checked. From
// offset 12 the file is chunk records: a 4-byte id, any id taken, a 4-byte
// little-endian length, then that many bytes of data. No RIFF pad byte is
// skipped. The image is the data of every record in file order. The records
// end where the file ends: a record header cut short declares nothing that the
// file holds, and a record whose data is cut short is the last. Under
// --limit-128k the walk stops after the record with which the declared
// lengths reach CPR_LIMIT_BYTES, and never adds bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/cartridge_image.h"
#include "core/source_sink.h"

namespace banksmith {

// --limit-128k's stop rule: the lengths that the records declare, counted in
// file order. Once they reach CPR_LIMIT_BYTES the option takes no more record.
class LimitCount {
public:
    void Count(std::uint64_t declaredLength) { declared_ += declaredLength; }
    bool Reached() const { return declared_ >= static_cast<std::uint64_t>(CPR_LIMIT_BYTES); }

private:
    std::uint64_t declared_ = 0;
};

// One chunk record as found in a file.
struct CprRecord {
    std::int64_t offset = 0;                 // of the record, from where the walk began
    char header[CPR_CHUNK_HEADER_SIZE] = {}; // the record header's bytes as the file holds them
    int headerBytes = 0;                     // 0 to 8 of them present
    std::uint32_t length = 0;                // declared, when the header is whole
    bool withinLimit = true;                 // --limit-128k takes the record
};

// The most blocks a run of whole-block records takes with one scattered read.
constexpr std::size_t MAX_BLOCK_RUN = 64;

class CprWalker {
public:
    // With `limitTo128k` the walk ends where --limit-128k stops.
    CprWalker(InputSource& source, bool limitTo128k) : source_(source), limited_(limitTo128k) {}

    // Reads the 12-byte file header, which the walk passes over, into
    // `header`; `got` tells how many bytes were there. Call first.
    ReadStatus ReadFileHeader(char* header, std::size_t& got);

    // The next record, once the data of the one before has been read. Full:
    // a whole record header, whose data ReadData reads. Ended: the walk is
    // over, because the input ended (`record` keeps the 0 to 7 bytes of a
    // header that were there) or the limit was reached.
    ReadStatus NextRecord(CprRecord& record);

    // Reads up to `size` bytes of the record's data, at most DataLeft().
    // Ended: the input ended in the data, and the walk with it.
    ReadStatus ReadData(char* to, std::size_t size, std::size_t& got);
    std::uint64_t DataLeft() const { return dataLeft_; }

    // Goes on from inside a record's data: `position` is where the next data
    // byte stands in the stream, `recordLeft` how many of the record's
    // declared bytes remain from there. Offsets then count from the stream's
    // start. False when the input cannot seek there.
    bool ResumeInRecord(std::int64_t position, std::uint64_t recordLeft);

    // Runs of whole blocks, as the writer lays every record out, read with
    // one scattered read each: a copy and a call per block fewer. They serve
    // where the source reads scattered and the input can go back.
    bool ReadsBlockRuns() const;

    // How many of `most` (at most MAX_BLOCK_RUN) whole-block records a run
    // from the record in hand may take: under the limit, no more than it
    // takes.
    std::size_t BlocksInRun(std::size_t most) const;

    // For a record in hand of one whole block, none of its data read: reads
    // its data into `room` and, while the next record holds a whole block
    // too, that one's after it, up to `most` blocks (BlocksInRun), with the
    // record headers between them put aside. `records` counts the records
    // taken and `present` their bytes of data in the room. Full: the header
    // of the record after them has been read and NextRecord gives it. Ended:
    // the input ended in a block taken or in the header after it.
    ReadStatus ReadBlockRun(char* room, std::size_t most, std::size_t& records,
                            std::size_t& present);

private:
    ReadStatus Read(char* to, std::size_t size, std::size_t& got);
    // Takes a record from its header's bytes; counts it towards the limit.
    void Decode(CprRecord& record, const char* header, std::size_t headerBytes);

    InputSource& source_;
    bool limited_;
    LimitCount limit_;
    bool ended_ = false;
    std::int64_t offset_ = 0;
    std::uint64_t dataLeft_ = 0;
    // A whole record header that a block run read ahead, for NextRecord.
    char aheadHeader_[CPR_CHUNK_HEADER_SIZE] = {};
    bool headerAhead_ = false;
};

} // namespace banksmith
