// The ids of a cartridge file's bank chunks, written and read here only:
// "cb00", "cb01", ... in "AMS!" files, "CX" and a page number in extended
// ("CXME") files. The reader models keep their readers' own tests of ids.
#pragma once

#include <cstdint>
#include <string>

namespace banksmith {

// The four-character id of chunk `index` (0 or more): "cb%02d" cut to four
// characters.
std::string CprChunkId(std::int64_t index);

// "cb" and two decimal digits: the ids of the writer's first 100 chunks.
bool IsBlockId(const std::string& id);
// The number of such an id, 0 to 99.
int BlockIdNumber(const std::string& id);

// The id of page `index` in an extended file: "CX" and the number, big-endian.
std::string ExtendedPageId(std::int64_t index);

// The page number of an extended file's "CX" id, big-endian; -1 for another id.
std::int64_t ExtendedPageNumber(const std::string& id);

// The id of an extended file's first chunk, of 2 bytes: its pages per slot,
// big-endian.
constexpr char kPageCountId[] = "NBBK";

} // namespace banksmith
