/*
 * Walks a CPR stream once, from its file header to its end, and reports what it finds to a
 * CprVisitor: Header first, then for each record its raw header bytes through RecordHeader, its
 * data through Data and its facts through Chunk, and End last. A single CprReader over one block
 * buffer does every read, so offsets, present byte counts and the running BIN offset all come from
 * the same pass. A failed read returns ReadFailed without calling End, while a header or record
 * cut short ends the walk early but still calls End.
 */
#include "inspect/cpr_walk.h"

#include <cstring>

#include "core/cpr_stream.h"

namespace banksmith {

namespace {

// Splits the first bytes into a RIFF id of up to 4 bytes, a size only when all 8 bytes are there,
// and whatever follows as the form type; 6 bytes give a 4-byte id, no size and an empty form type.
CprHeaderFacts HeaderFacts(const char* header, std::size_t bytes, std::int64_t fileLength)
{
    CprHeaderFacts facts;
    facts.fileLength = fileLength;
    facts.bytes = bytes;
    facts.riffId.assign(header, bytes < 4 ? bytes : 4);
    if (bytes >= 8) {
        facts.hasRiffSize = true;
        // The size is little-endian: bytes 01 02 00 00 give 0x0201, which is 513.
        for (int i = 0; i < 4; ++i)
            facts.riffSize |= static_cast<std::uint32_t>(static_cast<unsigned char>(header[4 + i]))
                              << (8 * i);
    }
    if (bytes > 8)
        facts.formType.assign(header + 8, bytes - 8);
    return facts;
}

} // namespace

ConversionResult WalkCpr(std::istream& input, CprVisitor& visitor)
{
    const std::int64_t fileLength = FileLength(input);
    char block[CPR_BLOCK_SIZE];
    CprReader reader(input, block);
    char header[CPR_HEADER_SIZE];
    std::size_t headerBytes = 0;
    const ReadStatus headerStatus = reader.ReadFileHeader(header, headerBytes);
    if (headerStatus == ReadStatus::Failed)
        return ConversionResult::ReadFailed;
    visitor.Header(HeaderFacts(header, headerBytes, fileLength));

    // The loop of ConvertCprToBin, run to the end of the file.
    CprEndFacts end;
    std::int64_t index = 0;
    std::uint64_t binOffset = 0;
    int cbChunks = 0;
    const auto toVisitor = [&visitor](const char* bytes, std::size_t size) {
        visitor.Data(bytes, size);
        return true;
    };
    // A file header cut short leaves no records, so the loop never runs and End gets default
    // facts.
    for (bool ended = headerStatus == ReadStatus::Ended; !ended;) {
        CprRecord record;
        const ReadStatus recordStatus = reader.ReadRecord(record);
        if (recordStatus == ReadStatus::Failed)
            return ConversionResult::ReadFailed;
        // Rebuilds the 8-byte record header from the parsed id and length, but passes on only as
        // many bytes as the file held.
        char header[CPR_CHUNK_HEADER_SIZE];
        std::memcpy(header, record.id, sizeof record.id);
        for (int i = 0; i < 4; ++i)
            header[4 + i] = static_cast<char>(record.length >> (8 * i));
        visitor.RecordHeader(header, static_cast<std::size_t>(record.headerBytes));
        // A record header cut short declares no data that the file still holds.
        if (recordStatus == ReadStatus::Ended) {
            // The partial header is what trails the last chunk; its byte count and where it starts
            // go to End.
            end = {record.headerBytes, record.offset};
            break;
        }

        CprChunkFacts chunk;
        chunk.index = index++;
        chunk.offset = record.offset;
        chunk.id.assign(record.id, sizeof record.id);
        chunk.length = record.length;
        chunk.binOffset = binOffset;
        // Block ids are numbered from 0 in file order; any other id gets -1.
        chunk.cbIndex = IsBlockId(chunk.id) ? cbChunks++ : -1;
        // chunk.present receives the data bytes the file held, which can be fewer than the
        // declared length; a chunk whose data ran out is still reported before the loop stops.
        switch (reader.ReadData(record, toVisitor, chunk.present)) {
        case CprReader::DataStatus::ReadFailed:
        case CprReader::DataStatus::SinkFailed: return ConversionResult::ReadFailed;
        case CprReader::DataStatus::Ended: ended = true; break;
        case CprReader::DataStatus::Complete: break;
        }
        // The BIN offset advances by the bytes present, not the declared length: chunks holding
        // 16384 and then 100 bytes put the next one at 16484.
        binOffset += chunk.present;
        visitor.Chunk(chunk);
    }
    visitor.End(end);
    return ConversionResult::Done;
}

} // namespace banksmith
