#include "core/cpr_stream.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>

#include "core/file_streams.h"

namespace banksmith {

namespace {

void PutLittleEndian32(char* to, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        to[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t GetLittleEndian32(const char* from, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(from[i])) << (8 * i);
    return value;
}

} // namespace

ReadStatus ReadBytes(std::istream& in, char* buffer, std::size_t size, std::size_t& got)
{
    got = 0;
    if (size == 0)
        return ReadStatus::Full;
    in.read(buffer, static_cast<std::streamsize>(size));
    got = static_cast<std::size_t>(in.gcount());
    if (got == size)
        return ReadStatus::Full;
    // A stream error (a device fault, a folder opened as a file) sets badbit;
    // only eofbit alone means the input simply ended.
    return in.bad() || !in.eof() ? ReadStatus::Failed : ReadStatus::Ended;
}

ReadStatus ReadSpans(std::istream& in, const ReadSpan* spans, std::size_t count, std::size_t& got)
{
    got = 0;
    auto* scattering = dynamic_cast<ScatteringInputBuffer*>(in.rdbuf());
    if (scattering != nullptr && in.good()) {
        std::size_t wanted = 0;
        for (std::size_t i = 0; i < count; ++i)
            wanted += spans[i].size;
        const std::int64_t read = scattering->ReadScattered(spans, count);
        if (read < 0) {
            in.setstate(std::ios::badbit);
            return ReadStatus::Failed;
        }
        got = static_cast<std::size_t>(read);
        if (got == wanted)
            return ReadStatus::Full;
        in.setstate(std::ios::eofbit | std::ios::failbit);
        return ReadStatus::Ended;
    }
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t spanGot = 0;
        const ReadStatus status = ReadBytes(in, spans[i].data, spans[i].size, spanGot);
        got += spanGot;
        if (status != ReadStatus::Full)
            return status;
    }
    return ReadStatus::Full;
}

bool InputReadable(std::istream& input)
{
    input.peek();
    if (input.bad())
        return false;
    input.clear(input.rdstate() & ~std::ios::eofbit);
    return true;
}

bool WriteCprHeader(std::ostream& out, std::int64_t chunkCount)
{
    char header[CPR_HEADER_SIZE];
    std::memcpy(header, "RIFF", 4);
    PutLittleEndian32(header + 4, static_cast<std::uint32_t>(4 + CPR_CHUNK_SIZE * chunkCount));
    std::memcpy(header + 8, "AMS!", 4);
    return static_cast<bool>(out.write(header, sizeof header));
}

namespace {

bool WriteBlockRecord(std::ostream& out, const std::string& id, char* block, std::size_t dataBytes)
{
    char header[CPR_CHUNK_HEADER_SIZE];
    std::memcpy(header, id.data(), 4);
    PutLittleEndian32(header + 4, CPR_BLOCK_SIZE);
    std::memset(block + dataBytes, 0, CPR_BLOCK_SIZE - dataBytes);
    out.write(header, sizeof header);
    return static_cast<bool>(out.write(block, CPR_BLOCK_SIZE));
}

} // namespace

bool WriteCprChunk(std::ostream& out, std::int64_t index, char* block, std::size_t dataBytes)
{
    return WriteBlockRecord(out, CprChunkId(index), block, dataBytes);
}

void MakeCprChunk(char* record, std::int64_t index, std::size_t dataBytes)
{
    std::memcpy(record, CprChunkId(index).data(), 4);
    PutLittleEndian32(record + 4, CPR_BLOCK_SIZE);
    if (dataBytes < CPR_BLOCK_SIZE)
        std::memset(record + CPR_CHUNK_HEADER_SIZE + dataBytes, 0, CPR_BLOCK_SIZE - dataBytes);
}

int MostPages(CartridgeFormat format)
{
    switch (format) {
    case CartridgeFormat::Legacy: return kLegacyBanks;
    case CartridgeFormat::Extended: return kExtendedPages;
    case CartridgeFormat::Standard: break;
    }
    return kStandardBanks;
}

std::string ExtendedPageId(std::int64_t index)
{
    const auto number = static_cast<std::uint16_t>(index);
    return {'C', 'X', static_cast<char>(number >> 8), static_cast<char>(number & 0xFF)};
}

namespace {

constexpr std::uint32_t kPageCountChunkSize = CPR_CHUNK_HEADER_SIZE + 2;

} // namespace

bool WriteCartridgeHeader(std::ostream& out, CartridgeFormat format, std::int64_t pageCount)
{
    if (format != CartridgeFormat::Extended)
        return WriteCprHeader(out, pageCount);
    char header[CPR_HEADER_SIZE + kPageCountChunkSize];
    std::memcpy(header, "RIFF", 4);
    PutLittleEndian32(header + 4, static_cast<std::uint32_t>(4 + kPageCountChunkSize +
                                                             CPR_CHUNK_SIZE * pageCount));
    std::memcpy(header + 8, "CXME", 4);
    std::memcpy(header + 12, "NBBK", 4);
    PutLittleEndian32(header + 16, 2);
    header[20] = static_cast<char>(kExtendedPagesPerSlot >> 8);
    header[21] = static_cast<char>(kExtendedPagesPerSlot & 0xFF);
    return static_cast<bool>(out.write(header, sizeof header));
}

bool WriteCartridgePage(std::ostream& out, CartridgeFormat format, std::int64_t index, char* block,
                        std::size_t dataBytes)
{
    return WriteBlockRecord(
        out, format == CartridgeFormat::Extended ? ExtendedPageId(index) : CprChunkId(index), block,
        dataBytes);
}

ReadStatus CprReader::Read(char* to, std::size_t size, std::size_t& got)
{
    const ReadStatus status = ReadBytes(in_, to, size, got);
    offset_ += static_cast<std::int64_t>(got);
    return status;
}

ReadStatus CprReader::ReadFileHeader(char* header, std::size_t& got)
{
    return Read(header, CPR_HEADER_SIZE, got);
}

ReadStatus CprReader::ReadRecord(CprRecord& record)
{
    record = CprRecord{};
    char header[CPR_CHUNK_HEADER_SIZE];
    std::size_t got = 0;
    ReadStatus status = ReadStatus::Full;
    if (headerAhead_) {
        headerAhead_ = false;
        std::memcpy(header, aheadHeader_, sizeof header);
        got = sizeof header;
        record.offset = offset_ - CPR_CHUNK_HEADER_SIZE;
    } else {
        record.offset = offset_;
        status = Read(header, sizeof header, got);
    }
    record.headerBytes = static_cast<int>(got);
    std::memcpy(record.id, header, got < 4 ? got : 4);
    if (got > 4)
        record.length = GetLittleEndian32(header + 4, static_cast<int>(got - 4));
    return status;
}

bool CprReader::ReadsBlockRuns() const
{
    return dynamic_cast<ScatteringInputBuffer*>(in_.rdbuf()) != nullptr &&
           in_.rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in) != std::streampos(-1);
}

ReadStatus CprReader::ReadBlockRun(char* room, std::size_t most, std::size_t& records,
                                   std::size_t& present)
{
    records = 0;
    present = 0;
    const std::streampos start = in_.tellg();
    char headers[MAX_BLOCK_RUN][CPR_CHUNK_HEADER_SIZE] = {};
    ReadSpan spans[2 * MAX_BLOCK_RUN];
    for (std::size_t i = 0; i < most; ++i) {
        spans[2 * i] = {room + i * CPR_BLOCK_SIZE, CPR_BLOCK_SIZE};
        spans[2 * i + 1] = {headers[i], CPR_CHUNK_HEADER_SIZE};
    }
    std::size_t got = 0;
    const ReadStatus status = ReadSpans(in_, spans, 2 * most, got);
    if (status == ReadStatus::Failed)
        return status;

    // What was read is blocks and headers in turn, until it ends.
    constexpr std::size_t STEP = CPR_BLOCK_SIZE + CPR_CHUNK_HEADER_SIZE;
    for (;;) {
        const std::size_t at = records * STEP;
        const std::size_t data = std::min<std::size_t>(got - at, CPR_BLOCK_SIZE);
        const std::size_t headerBytes =
            std::min<std::size_t>(got - at - data, CPR_CHUNK_HEADER_SIZE);
        ++records;
        present += data;
        if (headerBytes < CPR_CHUNK_HEADER_SIZE) {
            offset_ += static_cast<std::int64_t>(got);
            return ReadStatus::Ended;
        }
        const char* const header = headers[records - 1];
        if (records == most || GetLittleEndian32(header + 4, 4) != CPR_BLOCK_SIZE) {
            const std::size_t taken = at + STEP;
            offset_ += static_cast<std::int64_t>(taken);
            std::memcpy(aheadHeader_, header, CPR_CHUNK_HEADER_SIZE);
            headerAhead_ = true;
            if (taken == got)
                return ReadStatus::Full;
            // The blocks read past that header belong to a record of another
            // length: they are read again, the ordinary way.
            in_.clear();
            in_.seekg(start + static_cast<std::streamoff>(taken));
            return in_ ? ReadStatus::Full : ReadStatus::Failed;
        }
    }
}

} // namespace banksmith
