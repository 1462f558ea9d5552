/*
 * Inspects a CPR image as a RIFF file. InspectCpr reads the file header and then each chunk record
 * through CprReader, and hands the facts to a CprReport in file order: the header first, then one
 * Chunk call per record, then the summary. Checks along the way note problems in a WarningTally,
 * which counts each kind and keeps the first detail for its message. The tally becomes the
 * summary's warning list only once the whole file has been walked. Chunk data is read only to
 * count how much of it the file holds.
 */
#include "cpr_info.h"

#include "cpr_stream.h"
#include "file_streams.h"
#include <cstdio>

namespace banksmith {

namespace {

// Used twice: as a bound on the id number (cb32 and up) and as a bound on the chunk count after
// the walk.
constexpr int kMaxChunks = 32; // 512 KiB, the most a cartridge addresses
// One slot per enumerator. This holds only while CutShort is the last CprWarning and the
// enumerators count up from zero, since both kWarningTexts and the tally index by the enum value.
constexpr std::size_t kWarningKinds = static_cast<std::size_t>(CprWarning::CutShort) + 1;

// key is the short name that CprWarningKey returns; text opens each warning message and is
// followed by the first detail.
struct WarningText {
    const char* key;
    const char* text;
};

// Indexed by CprWarning.
const WarningText kWarningTexts[kWarningKinds] = {
    {"riff-id", "the file does not begin with \"RIFF\""},
    {"form-type", "the form type is not \"AMS!\""},
    {"riff-size", "the RIFF size is not the file length less 8"},
    {"id-order", "chunk ids are not \"cb00\", \"cb01\", ... in file order"},
    {"chunk-length", "chunks of another length than 16384"},
    {"odd-length", "chunks of odd length (readers disagree on the RIFF pad byte)"},
    {"too-many-chunks",
     "more than 32 chunks or ids from \"cb32\" on (a cartridge addresses at most 512 KiB)"},
    {"foreign-chunk", "chunks that are not \"cb..\""},
    {"trailing-bytes", "bytes after the last chunk"},
    {"cut-short", "the file ends inside a record"},
};

} // namespace

// Quote and backslash are printable but are still escaped as hex, so the result never holds an
// unquoted delimiter. Example: the bytes c, b, 0x00, 0x01 give "cb\x00\x01" with its quotes.
std::string ShownBytes(const std::string& bytes)
{
    std::string text = "\"";
    for (unsigned char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            text += static_cast<char>(c);
        } else {
            // \xNN is four characters plus the null, well inside eight.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
            text += escaped;
        }
    }
    return text + "\"";
}

namespace {

// Only lowercase c, b and exactly two ASCII digits pass; an uppercase or longer id counts as
// foreign.
bool IsBlockId(const std::string& id)
{
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return id.size() == 4 && id[0] == 'c' && id[1] == 'b' && digit(id[2]) && digit(id[3]);
}

// Precondition: the id passed IsBlockId, so the result is 0 to 99; for example cb17 gives 17.
int BlockIdNumber(const std::string& id)
{
    return (id[2] - '0') * 10 + (id[3] - '0');
}

std::string Where(const CprChunkFacts& chunk)
{
    return "chunk " + std::to_string(chunk.index) + " at offset " + std::to_string(chunk.offset) +
           " (" + ShownBytes(chunk.id) + ")";
}

// Counts each kind of warning and keeps the first occurrence for the message.
class WarningTally {
public:
    // The post-increment tests the count before it rises, so only the first note of a kind stores
    // its detail and later notes only add to the count.
    void Note(CprWarning kind, const std::string& detail)
    {
        Entry& entry = entries_[static_cast<std::size_t>(kind)];
        if (entry.count++ == 0)
            entry.first = detail;
    }

    // Lists kinds in enum order rather than the order they were first met, and skips kinds never
    // noted. A kind noted three times reads as its text, the first detail and "(and 2 more)".
    std::vector<CprWarningFacts> Facts() const
    {
        std::vector<CprWarningFacts> facts;
        for (std::size_t i = 0; i < kWarningKinds; ++i) {
            const Entry& entry = entries_[i];
            if (entry.count == 0)
                continue;
            std::string message = std::string(kWarningTexts[i].text) + ": " + entry.first;
            if (entry.count > 1)
                message += " (and " + std::to_string(entry.count - 1) + " more)";
            facts.push_back({static_cast<CprWarning>(i), entry.count, message});
        }
        return facts;
    }

private:
    struct Entry {
        std::int64_t count = 0;
        std::string first;
    };
    // Indexed by CprWarning value, parallel to kWarningTexts.
    Entry entries_[kWarningKinds];
};

// Decodes whatever part of the header was read. The RIFF id is up to the first 4 bytes. The size
// is read little-endian from bytes 4 to 7, and only when all four are present. The form type is
// whatever follows byte 8, so it is shorter when the header is cut short.
CprHeaderFacts HeaderFacts(const char* header, std::size_t bytes, std::int64_t fileLength)
{
    CprHeaderFacts facts;
    facts.fileLength = fileLength;
    facts.bytes = bytes;
    facts.riffId.assign(header, bytes < 4 ? bytes : 4);
    if (bytes >= 8) {
        facts.hasRiffSize = true;
        // Example: bytes 0x24 0x00 0x08 0x00 give 0x00080024, that is 524324.
        for (int i = 0; i < 4; ++i)
            facts.riffSize |= static_cast<std::uint32_t>(static_cast<unsigned char>(header[4 + i]))
                              << (8 * i);
    }
    if (bytes > 8)
        facts.formType.assign(header + 8, bytes - 8);
    return facts;
}

// A short header can trip several kinds at once. A 6-byte file gets FormType for its empty form
// type, RiffSize for the missing size and CutShort for 6 of the header's bytes.
void CheckHeader(const CprHeaderFacts& header, WarningTally& tally)
{
    if (header.riffId != "RIFF")
        tally.Note(CprWarning::RiffId, "it begins with " + ShownBytes(header.riffId));
    if (header.formType != "AMS!")
        tally.Note(CprWarning::FormType, "it is " + ShownBytes(header.formType));
    // With an unknown length (-1), a size that is present is never compared, so an unmeasurable
    // stream gets no RiffSize warning from it.
    if (!header.hasRiffSize) {
        tally.Note(CprWarning::RiffSize, "the file ends before the RIFF size");
    } else if (header.fileLength >= 0 &&
               static_cast<std::int64_t>(header.riffSize) != header.fileLength - 8) {
        tally.Note(CprWarning::RiffSize, "it is " + std::to_string(header.riffSize) +
                                             ", the file length less 8 is " +
                                             std::to_string(header.fileLength - 8));
    }
    if (header.bytes < CPR_HEADER_SIZE)
        tally.Note(CprWarning::CutShort, "the file header has " + std::to_string(header.bytes) +
                                             " of " + std::to_string(CPR_HEADER_SIZE) + " bytes");
}

// An id that is not cb plus two digits is only ForeignChunk, because the order and range checks
// need a number. The length checks apply to every chunk, whatever its id.
void CheckChunk(const CprChunkFacts& chunk, WarningTally& tally)
{
    if (!IsBlockId(chunk.id)) {
        tally.Note(CprWarning::ForeignChunk, Where(chunk));
    } else {
        // The index counts all records, foreign ones included, so one foreign chunk shifts the
        // expected id of every chunk after it.
        const std::string expected = CprChunkId(chunk.index);
        if (chunk.id != expected)
            tally.Note(CprWarning::IdOrder,
                       Where(chunk) + " where " + ShownBytes(expected) + " belongs");
        // Checked by id number as well as by count, so a cb40 at index 0 warns here even in a file
        // of few chunks.
        if (BlockIdNumber(chunk.id) >= kMaxChunks)
            tally.Note(CprWarning::TooManyChunks, Where(chunk));
    }
    const std::string declares = " declares " + std::to_string(chunk.length) + " bytes";
    if (chunk.length != CPR_BLOCK_SIZE)
        tally.Note(CprWarning::ChunkLength, Where(chunk) + declares);
    if (chunk.length % 2 != 0)
        tally.Note(CprWarning::OddLength, Where(chunk) + declares);
    // A chunk whose data the file does not fully hold counts as CutShort, and the message gives
    // both sizes.
    if (chunk.present < chunk.length)
        tally.Note(CprWarning::CutShort,
                   Where(chunk) + declares + ", the file holds " + std::to_string(chunk.present));
}

// What follows the last chunk when it is too short for a record header. Up
// to four bytes are less than an id and readers pass over them; five to
// seven hold an id and part of a length, which readers take differently.
void CheckTrailingBytes(const CprRecord& record, WarningTally& tally)
{
    const std::string where =
        std::to_string(record.headerBytes) + " bytes at offset " + std::to_string(record.offset);
    // Zero header bytes means the file ended right after a chunk, and nothing is noted.
    if (record.headerBytes > 4)
        tally.Note(CprWarning::CutShort, "a record header of " + where);
    else if (record.headerBytes > 0)
        tally.Note(CprWarning::TrailingBytes, where);
}

} // namespace

// Uses the same table and indexing as the tally, so a kind's key and its message text come from
// the same row.
const char* CprWarningKey(CprWarning kind)
{
    return kWarningTexts[static_cast<std::size_t>(kind)].key;
}

// Cleared first so that the caller sees false even when the file cannot be opened.
ConversionResult InspectCpr(const std::string& path, CprReport& report, bool& hasWarnings)
{
    hasWarnings = false;
    InputFile inputFile(path);
    if (!inputFile.IsOpen())
        return ConversionResult::InputOpenFailed;
    return InspectCpr(inputFile.Stream(), report, hasWarnings);
}

ConversionResult InspectCpr(std::istream& input, CprReport& report, bool& hasWarnings)
{
    hasWarnings = false;
    // Taken before any read and passed into the header facts, where -1 turns off the RIFF size
    // comparison.
    const std::int64_t fileLength = FileLength(input);
    char block[CPR_BLOCK_SIZE];
    CprReader reader(input, block);
    char header[CPR_HEADER_SIZE];
    std::size_t headerBytes = 0;
    // Only Failed aborts, and then no report call has been made. Ended still leads to header facts
    // and a summary.
    const ReadStatus headerStatus = reader.ReadFileHeader(header, headerBytes);
    if (headerStatus == ReadStatus::Failed)
        return ConversionResult::ReadFailed;

    WarningTally tally;
    const CprHeaderFacts headerFacts = HeaderFacts(header, headerBytes, fileLength);
    CheckHeader(headerFacts, tally);
    report.Header(headerFacts);

    // The loop of ConvertCprToBin, run to the end of the file; the total of
    // declared lengths marks where --limit-128k would have stopped.
    CprSummary summary;
    std::uint64_t declaredTotal = 0;
    // A sink that accepts and drops every piece, so ReadData only counts the bytes present into
    // chunk.present.
    const auto countOnly = [](const char*, std::size_t) { return true; };
    // ended starts true when the file ends inside its header, so a short file still gets a summary
    // with no chunks.
    for (bool ended = headerStatus == ReadStatus::Ended; !ended;) {
        CprRecord record;
        const ReadStatus recordStatus = reader.ReadRecord(record);
        if (recordStatus == ReadStatus::Failed)
            return ConversionResult::ReadFailed;
        // A record header cut short declares no data that the file still holds.
        if (recordStatus == ReadStatus::Ended) {
            summary.trailingBytes = record.headerBytes;
            CheckTrailingBytes(record, tally);
            break;
        }

        CprChunkFacts chunk;
        chunk.index = summary.chunkCount++;
        chunk.offset = record.offset;
        chunk.id.assign(record.id, sizeof record.id);
        chunk.length = record.length;
        // Ended means the data ran out with the file, so this chunk is still checked and reported
        // and the loop stops after it. A sink failure is treated as a read failure.
        switch (reader.ReadData(record, countOnly, chunk.present)) {
        case CprReader::DataStatus::ReadFailed:
        case CprReader::DataStatus::SinkFailed: return ConversionResult::ReadFailed;
        case CprReader::DataStatus::Ended: ended = true; break;
        case CprReader::DataStatus::Complete: break;
        }
        CheckChunk(chunk, tally);
        report.Chunk(chunk);

        summary.binBytes += chunk.present;
        // The test comes before the add, so the chunk that reaches or crosses the limit is still
        // counted whole, and every later chunk adds nothing. If the limit is eight blocks, nine
        // full chunks put eight blocks into binBytesLimited. A short chunk adds only its present
        // bytes but advances the total by its declared length.
        if (declaredTotal < static_cast<std::uint64_t>(CPR_LIMIT_BYTES)) {
            summary.binBytesLimited += chunk.present;
            declaredTotal += chunk.length;
        }
    }
    // Only known after the walk. This notes TooManyChunks once more on top of any per-id notes,
    // which raises its count.
    if (summary.chunkCount > kMaxChunks)
        tally.Note(CprWarning::TooManyChunks,
                   "the file has " + std::to_string(summary.chunkCount) + " chunks");

    // Warnings reach the report only here, after every Chunk call.
    summary.warnings = tally.Facts();
    hasWarnings = !summary.warnings.empty();
    report.Summary(summary);
    return ConversionResult::Done;
}

} // namespace banksmith
