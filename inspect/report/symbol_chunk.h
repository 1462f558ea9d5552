// rasm's symbol chunk: "REMU", which the assembler writes after a
// cartridge's banks for an emulator's debugger. Its data is text records,
// each ended by ';': "label NAME ADDRESS BANK" (or "romlabel"), "brk
// ADDRESS BANK" (or "rombrk", "acebreak ..."), "comz ADDRESS BANK TEXT" (or
// "romcomz"), "alias NAME VALUE". The chunk is counted in the RIFF size, and
// its length may be odd with no pad byte after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <string>

#include "core/cartridge_image.h"

namespace banksmith {

constexpr char kSymbolChunkId[] = "REMU";

bool IsSymbolChunk(const std::string& id);

// Takes the chunk's data in pieces of any size and counts its records by
// kind; hands each whole record, without its ';', to `onRecord` where given.
class SymbolRecords {
public:
    explicit SymbolRecords(std::function<void(const std::string&)> onRecord = {})
        : onRecord_(std::move(onRecord))
    {
    }

    void Update(const char* data, std::size_t size);
    // Ends a last record that has no ';'.
    void Finish();

    // "12 labels, 3 breakpoints, 0 comments", and the aliases and others
    // where there are any.
    std::string Counts() const;

private:
    void EndRecord();

    std::function<void(const std::string&)> onRecord_;
    std::string record_; // the record so far (its kind alone, without onRecord_)
    bool kindDone_ = false;
    std::int64_t labels_ = 0;
    std::int64_t breakpoints_ = 0;
    std::int64_t comments_ = 0;
    std::int64_t aliases_ = 0;
    std::int64_t others_ = 0;
};

// Writes the records of a CPR's symbol chunks to `output`, one a line, and
// counts them in `records`; `chunks` counts the symbol chunks, 0 for a file
// that has none. Done, ReadFailed or WriteFailed.
ConversionResult WriteSymbols(std::istream& input, std::ostream& output, std::int64_t& chunks,
                              std::int64_t& records);

} // namespace banksmith
