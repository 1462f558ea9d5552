// Inspection of a CPR image: its header, its chunk records and the things in
// it that CPR readers disagree on. The records are walked by the same reader
// and the same loop rules as ConvertCprToBin, so the BIN sizes reported are
// the ones that cpr2bin gives.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "cartridge_image.h"

namespace banksmith {

enum class CprWarning {
    RiffId,        // the file does not begin with "RIFF"
    FormType,      // not exactly "AMS!"
    RiffSize,      // not the file length less 8
    IdOrder,       // not "cb00", "cb01", ... in file order
    ChunkLength,   // a chunk of another length than one block
    OddLength,     // readers disagree on the RIFF pad byte
    TooManyChunks, // more than 32 chunks, or an id from "cb32" on
    ForeignChunk,  // an id that is not "cb" and two digits
    TrailingBytes, // one to four bytes after the last chunk: less than an id
    CutShort,      // the file ends inside its header, a record header or a chunk's data
};

struct CprHeaderFacts {
    std::int64_t fileLength = -1; // -1 when the file cannot be measured
    std::size_t bytes = 0;        // of the 12-byte file header, present
    std::string riffId;           // the bytes present of each field
    std::string formType;
    bool hasRiffSize = false;
    std::uint32_t riffSize = 0;
};

struct CprChunkFacts {
    std::int64_t index = 0; // position among the records of the file
    std::int64_t offset = 0;
    std::string id;
    std::uint32_t length = 0;  // as declared
    std::uint64_t present = 0; // data bytes the file holds
};

struct CprWarningFacts {
    CprWarning kind;
    std::int64_t count = 0; // occurrences in the file
    std::string message;    // what it is, with its first occurrence
};

struct CprSummary {
    std::int64_t chunkCount = 0;
    std::int64_t trailingBytes = 0;
    std::uint64_t binBytes = 0;        // what cpr2bin writes
    std::uint64_t binBytesLimited = 0; // what cpr2bin --limit-128k writes
    std::vector<CprWarningFacts> warnings;
};

// Receives the facts in file order, so that a report can be printed while the
// file streams through: the header, each chunk, then the summary.
class CprReport {
public:
    virtual ~CprReport() = default;
    virtual void Header(const CprHeaderFacts& header) = 0;
    virtual void Chunk(const CprChunkFacts& chunk) = 0;
    virtual void Summary(const CprSummary& summary) = 0;
};

// An id or header field for people: in double quotes, printable ASCII as it
// is and other bytes as \xNN.
std::string ShownBytes(const std::string& bytes);

// Short name of a warning for scripts, such as "id-order".
const char* CprWarningKey(CprWarning kind);

// Reads the CPR image at `path` and passes what it finds to `report`. Returns
// Done, InputOpenFailed or ReadFailed; `hasWarnings` tells whether the
// summary holds any warning.
ConversionResult InspectCpr(const std::string& path, CprReport& report, bool& hasWarnings);

// The same for a stream opened in binary mode, read from its start; one that
// cannot be measured is reported with an unknown file length.
ConversionResult InspectCpr(std::istream& input, CprReport& report, bool& hasWarnings);

} // namespace banksmith
