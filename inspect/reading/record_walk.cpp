/*
 * Walks a CPR file once by cpr2bin's rules and tells a visitor what it finds, in order: the file
 * header's bytes and facts, then each record's header bytes, its data in block-sized pieces and
 * its facts, and last what trails the final whole record. One block buffer serves every chunk. A
 * read failure returns ReadFailed at once, without calling End.
 */
#include "inspect/reading/record_walk.h"

#include "core/chunk_ids.h"
#include "core/cpr_walker.h"
#include "core/source_sink.h"

namespace banksmith {

namespace {

CprHeaderFacts HeaderFacts(const char* header, std::size_t bytes, std::int64_t fileLength)
{
    CprHeaderFacts facts;
    facts.fileLength = fileLength;
    facts.bytes = bytes;
    facts.riffId.assign(header, bytes < 4 ? bytes : 4);
    if (bytes >= 8) {
        facts.hasRiffSize = true;
        // The size is little-endian and is read only when all four of its bytes are present: 01 00
        // 01 00 gives 65537.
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
    InputSource source(input);
    CprWalker walker(source, false);
    char header[CPR_HEADER_SIZE];
    std::size_t headerBytes = 0;
    const ReadStatus headerStatus = walker.ReadFileHeader(header, headerBytes);
    if (headerStatus == ReadStatus::Failed)
        return ConversionResult::ReadFailed;
    visitor.FileHeader(header, headerBytes);
    visitor.Header(HeaderFacts(header, headerBytes, fileLength));

    CprEndFacts end;
    std::int64_t index = 0;
    std::uint64_t binOffset = 0;
    int cbChunks = 0;
    char block[CPR_BLOCK_SIZE];
    for (bool ended = headerStatus == ReadStatus::Ended; !ended;) {
        CprRecord record;
        const ReadStatus recordStatus = walker.NextRecord(record);
        if (recordStatus == ReadStatus::Failed)
            return ConversionResult::ReadFailed;
        visitor.RecordHeader(record.header, static_cast<std::size_t>(record.headerBytes));
        if (recordStatus == ReadStatus::Ended) {
            // A record header cut short ends the walk as end facts, never as a chunk.
            end = {record.headerBytes, record.offset};
            break;
        }

        CprChunkFacts chunk;
        chunk.index = index++;
        chunk.offset = record.offset;
        chunk.id.assign(record.header, 4);
        chunk.length = record.length;
        chunk.binOffset = binOffset;
        chunk.cbIndex = IsBlockId(chunk.id) ? cbChunks++ : -1;
        chunk.withinLimit = record.withinLimit;
        // If the file ends inside the data, present stays below the declared length, and ended
        // also stops the record loop once this chunk is reported.
        while (walker.DataLeft() > 0 && !ended) {
            std::size_t got = 0;
            const ReadStatus status = walker.ReadData(block, sizeof block, got);
            if (status == ReadStatus::Failed)
                return ConversionResult::ReadFailed;
            chunk.present += got;
            if (got > 0)
                visitor.Data(block, got);
            ended = status == ReadStatus::Ended;
        }
        // Only present bytes advance binOffset, so a short chunk moves later chunks down.
        binOffset += chunk.present;
        visitor.Chunk(chunk);
    }
    visitor.End(end);
    return ConversionResult::Done;
}

} // namespace banksmith
