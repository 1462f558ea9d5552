// What a walk over a CPR file finds, in the terms that both info's report
// and the reader models use.
#pragma once

#include <cstdint>
#include <string>

#include "core/file_kind.h"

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
    SymbolChunk,   // rasm's "REMU" chunk of symbols for a debugger
    TrailingBytes, // one to four bytes after the last chunk: less than an id
    CutShort,      // the file ends inside its header, a record header or a chunk's data
    NoChunks,      // nothing follows the header
    Padding,       // trailing banks that hold only 0x00 or only 0xFF
    Mirror,        // banks that repeat an earlier bank byte for byte
    CxmePages,     // an extended file, whose pages cpr2bin does not give as they are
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
    std::uint32_t length = 0;    // as declared
    std::uint64_t present = 0;   // data bytes the file holds
    std::uint64_t binOffset = 0; // where cpr2bin writes the data: the present bytes before it
    int cbIndex = -1;            // position among the "cb.." chunks; -1 for other ids
    bool withinLimit = true;     // cpr2bin --limit-128k takes the chunk
    std::uint32_t crc32 = 0;     // of the data present, where a report asks for it
};

// What follows the last whole record: a record header cut short, 0 to 7 bytes.
struct CprEndFacts {
    int trailingBytes = 0;
    std::int64_t trailingOffset = 0;
};

// The file's class (core/file_kind.h) from the header a walk found.
FileClass ClassOf(const CprHeaderFacts& header);

// An id or header field for people: in double quotes, printable ASCII as it
// is and other bytes as \xNN.
std::string ShownBytes(const std::string& bytes);

// "chunk 3 at offset 49188 ("cb03")".
std::string ChunkWhere(const CprChunkFacts& chunk);

} // namespace banksmith
