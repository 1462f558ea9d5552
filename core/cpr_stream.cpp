/*
 * Writes the byte layout of CPR files: the 12-byte RIFF header, chunk records that always declare
 * a whole 16 KiB block and zero-pad short data, and, for extended files, a header that carries an
 * "NBBK" page-count chunk. The stream writers and the in-place makers share the id and
 * little-endian helpers, so every record comes out alike.
 */
#include "core/cpr_stream.h"

#include <cstring>
#include <istream>
#include <ostream>

#include "core/chunk_ids.h"
#include "core/file_kind.h"

namespace banksmith {

namespace {

void PutLittleEndian32(char* to, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        to[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

bool InputReadable(std::istream& input)
{
    input.peek();
    if (input.bad())
        return false;
    // On an empty input, peek sets only eofbit. Clearing that bit alone lets a clean end count as
    // readable and keeps later reads working, while bad() still reports a read error.
    input.clear(input.rdstate() & ~std::ios::eofbit);
    return true;
}

void MakeCprHeader(char* header, std::int64_t chunkCount)
{
    std::memcpy(header, kRiffId, 4);
    // The RIFF size counts the form type and every chunk: 8 chunks give 4 + 16392 * 8 = 131140.
    PutLittleEndian32(header + 4, static_cast<std::uint32_t>(4 + CPR_CHUNK_SIZE * chunkCount));
    std::memcpy(header + 8, FormTypeOf(CartridgeFormat::Standard), 4);
}

bool WriteCprHeader(std::ostream& out, std::int64_t chunkCount)
{
    char header[CPR_HEADER_SIZE];
    MakeCprHeader(header, chunkCount);
    return static_cast<bool>(out.write(header, sizeof header));
}

namespace {

bool WriteBlockRecord(std::ostream& out, const std::string& id, char* block, std::size_t dataBytes)
{
    char header[CPR_CHUNK_HEADER_SIZE];
    std::memcpy(header, id.data(), 4);
    PutLittleEndian32(header + 4, CPR_BLOCK_SIZE);
    // The length field always declares a whole block, so the tail of the caller's buffer is
    // zeroed: 3616 bytes of data leave 12768 zeros.
    std::memset(block + dataBytes, 0, CPR_BLOCK_SIZE - dataBytes);
    // If this write fails, the stream's failbit makes the next write do nothing, so the returned
    // result covers both writes.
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

namespace {

constexpr std::uint32_t kPageCountChunkSize = CPR_CHUNK_HEADER_SIZE + 2;

} // namespace

bool WriteCartridgeHeader(std::ostream& out, CartridgeFormat format, std::int64_t pageCount)
{
    if (format != CartridgeFormat::Extended)
        return WriteCprHeader(out, pageCount);
    char header[CPR_HEADER_SIZE + kPageCountChunkSize];
    std::memcpy(header, kRiffId, 4);
    // Here the size also counts the 10-byte "NBBK" record: 256 pages give 4 + 10 + 16392 * 256 =
    // 4196366.
    PutLittleEndian32(header + 4, static_cast<std::uint32_t>(4 + kPageCountChunkSize +
                                                             CPR_CHUNK_SIZE * pageCount));
    std::memcpy(header + 8, FormTypeOf(CartridgeFormat::Extended), 4);
    std::memcpy(header + 12, kPageCountId, 4);
    PutLittleEndian32(header + 16, 2);
    // The pages per slot go big-endian, 32 as bytes 0x00 and 0x20, unlike the little-endian length
    // just before them.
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

} // namespace banksmith
