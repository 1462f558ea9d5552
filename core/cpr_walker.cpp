/*
 * Walks a CPR's chunk records from an InputSource. It keeps the stream offset, the data left in
 * the current record, whether the input has ended, and the declared lengths counted for
 * --limit-128k. NextRecord decodes a header and ReadData drains that record's data. ReadBlockRun
 * takes several whole-block records in one scattered read and hands the header it read past to
 * NextRecord.
 */
#include "core/cpr_walker.h"

#include <algorithm>
#include <cstring>
#include <istream>

namespace banksmith {

namespace {

std::uint32_t GetLittleEndian32(const char* from)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(from[i])) << (8 * i);
    return value;
}

} // namespace

ReadStatus CprWalker::Read(char* to, std::size_t size, std::size_t& got)
{
    const ReadStatus status = ReadBytes(source_.Stream(), to, size, got);
    // The offset advances by the bytes actually got, so a short read still leaves it at the
    // stream's position.
    offset_ += static_cast<std::int64_t>(got);
    if (status == ReadStatus::Ended)
        ended_ = true;
    return status;
}

ReadStatus CprWalker::ReadFileHeader(char* header, std::size_t& got)
{
    return Read(header, CPR_HEADER_SIZE, got);
}

void CprWalker::Decode(CprRecord& record, const char* header, std::size_t headerBytes)
{
    std::memcpy(record.header, header, headerBytes);
    record.headerBytes = static_cast<int>(headerBytes);
    if (headerBytes < CPR_CHUNK_HEADER_SIZE)
        return;
    record.length = GetLittleEndian32(header + 4);
    // Whether a record is within the limit is judged before the record is counted. The record that
    // brings the total to CPR_LIMIT_BYTES is therefore still taken: of eight-plus 16384-byte
    // records, the eighth is within and the ninth is not.
    record.withinLimit = !limit_.Reached();
    limit_.Count(record.length);
    dataLeft_ = record.length;
}

ReadStatus CprWalker::NextRecord(CprRecord& record)
{
    record = CprRecord{};
    record.offset = offset_;
    if (ended_ || (limited_ && limit_.Reached()))
        return ReadStatus::Ended;
    if (headerAhead_) {
        headerAhead_ = false;
        // The block run already read this header and moved offset_ past it, so the record begins 8
        // bytes back; decoding it here counts it towards the limit once.
        record.offset = offset_ - CPR_CHUNK_HEADER_SIZE;
        Decode(record, aheadHeader_, CPR_CHUNK_HEADER_SIZE);
        return ReadStatus::Full;
    }
    char header[CPR_CHUNK_HEADER_SIZE];
    std::size_t got = 0;
    const ReadStatus status = Read(header, sizeof header, got);
    if (status != ReadStatus::Failed)
        Decode(record, header, got);
    return status;
}

ReadStatus CprWalker::ReadData(char* to, std::size_t size, std::size_t& got)
{
    const ReadStatus status =
        Read(to, static_cast<std::size_t>(std::min<std::uint64_t>(size, dataLeft_)), got);
    // An end inside the data ends the walk, so no data is left.
    dataLeft_ = ended_ ? 0 : dataLeft_ - got;
    return status;
}

bool CprWalker::ResumeInRecord(std::int64_t position, std::uint64_t recordLeft)
{
    std::istream& in = source_.Stream();
    // A stream left at eof or failed refuses seekg, so its state is cleared first; the read-ahead
    // header is dropped because it no longer follows the new position.
    in.clear();
    if (!in.seekg(static_cast<std::streamoff>(position)))
        return false;
    offset_ = position;
    dataLeft_ = recordLeft;
    ended_ = false;
    headerAhead_ = false;
    return true;
}

bool CprWalker::ReadsBlockRuns() const
{
    // Seeking zero bytes from the current position yields -1 on a buffer that cannot seek; a run
    // needs to seek back when it reads past its last block.
    return source_.ReadsScattered() && source_.Stream().rdbuf()->pubseekoff(
                                           0, std::ios::cur, std::ios::in) != std::streampos(-1);
}

std::size_t CprWalker::BlocksInRun(std::size_t most) const
{
    // The record in hand is counted already.
    LimitCount limit = limit_;
    std::size_t blocks = 1;
    // This counts on a copy, each further record as one whole block. With the limit on and 49152
    // bytes counted, five more blocks reach 131072, so it gives 6.
    for (; blocks < most && !(limited_ && limit.Reached()); ++blocks)
        limit.Count(CPR_BLOCK_SIZE);
    return blocks;
}

ReadStatus CprWalker::ReadBlockRun(char* room, std::size_t most, std::size_t& records,
                                   std::size_t& present)
{
    records = 0;
    present = 0;
    std::istream& in = source_.Stream();
    const std::streampos start = in.tellg();
    char headers[MAX_BLOCK_RUN][CPR_CHUNK_HEADER_SIZE] = {};
    ReadSpan spans[2 * MAX_BLOCK_RUN];
    // The spans alternate a block of data and the header after it; `most` must not exceed
    // MAX_BLOCK_RUN, the size of these arrays.
    for (std::size_t i = 0; i < most; ++i) {
        spans[2 * i] = {room + i * CPR_BLOCK_SIZE, CPR_BLOCK_SIZE};
        spans[2 * i + 1] = {headers[i], CPR_CHUNK_HEADER_SIZE};
    }
    std::size_t got = 0;
    const ReadStatus status = source_.ReadSpans(spans, 2 * most, got);
    if (status == ReadStatus::Failed)
        return status;
    dataLeft_ = 0;

    // What was read is blocks and headers in turn, until it ends.
    constexpr std::size_t STEP = CPR_BLOCK_SIZE + CPR_CHUNK_HEADER_SIZE;
    for (;;) {
        const std::size_t at = records * STEP;
        const std::size_t data = std::min<std::size_t>(got - at, CPR_BLOCK_SIZE);
        const std::size_t headerBytes =
            std::min<std::size_t>(got - at - data, CPR_CHUNK_HEADER_SIZE);
        // Decode counted the first record; each later one is counted here as a whole block.
        if (records++ > 0)
            limit_.Count(CPR_BLOCK_SIZE);
        present += data;
        if (headerBytes < CPR_CHUNK_HEADER_SIZE) {
            offset_ += static_cast<std::int64_t>(got);
            ended_ = true;
            return ReadStatus::Ended;
        }
        const char* const header = headers[records - 1];
        // The run stops at `most` records or at a header of another length, taking any id; that
        // header waits for NextRecord.
        if (records == most || GetLittleEndian32(header + 4) != CPR_BLOCK_SIZE) {
            const std::size_t taken = at + STEP;
            offset_ += static_cast<std::int64_t>(taken);
            std::memcpy(aheadHeader_, header, CPR_CHUNK_HEADER_SIZE);
            headerAhead_ = true;
            if (taken == got)
                return ReadStatus::Full;
            // The blocks read past that header belong to a record of another
            // length: they are read again, the ordinary way.
            in.clear();
            in.seekg(start + static_cast<std::streamoff>(taken));
            return in ? ReadStatus::Full : ReadStatus::Failed;
        }
    }
}

} // namespace banksmith
