// A walk over a CPR file by the reading rules of cpr2bin (core/cpr_walker.h),
// which passes what it finds to a visitor as the file streams through one
// block of memory.
#pragma once

#include <cstddef>
#include <iosfwd>

#include "core/cartridge_image.h"
#include "inspect/reading/record_facts.h"

namespace banksmith {

class CprVisitor {
public:
    virtual ~CprVisitor() = default;
    // The file header's bytes as the file holds them, 0 to 12, before its
    // facts: with the records' bytes, the whole file byte for byte.
    virtual void FileHeader(const char* bytes, std::size_t size)
    {
        (void)bytes;
        (void)size;
    }
    virtual void Header(const CprHeaderFacts& header) { (void)header; }
    // A record header's bytes as the file holds them, 0 to 8, before its
    // data: with the data, the file byte for byte after its 12-byte header.
    virtual void RecordHeader(const char* bytes, std::size_t size)
    {
        (void)bytes;
        (void)size;
    }
    // A chunk's data in pieces of at most one block, before its facts.
    virtual void Data(const char* bytes, std::size_t size)
    {
        (void)bytes;
        (void)size;
    }
    virtual void Chunk(const CprChunkFacts& chunk) = 0;
    virtual void End(const CprEndFacts& end) { (void)end; }
};

// Reads `input` from its current position: Done or ReadFailed. The file
// length in the header's facts is measured first; -1 when it cannot be.
ConversionResult WalkCpr(std::istream& input, CprVisitor& visitor);

} // namespace banksmith
