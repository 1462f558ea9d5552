// What a reader holds in a 16 KiB bank, told by where each byte comes from
// rather than by the bytes themselves: a stretch of the file, or a run of one
// byte value. Two readings of one file compare without holding an image.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "core/cartridge_image.h"

namespace banksmith {

// A byte value, or kUnknownByte for memory a reader never set: what an
// earlier cartridge left, or bytes read past the end of the file.
using ByteValue = std::int16_t;
constexpr ByteValue kUnknownByte = -1;

struct BankPiece {
    std::uint32_t at = 0; // first byte in the bank
    std::uint32_t length = 0;
    std::int64_t fileOffset = -1; // of the first byte in the file; -1 for a run
    ByteValue value = 0;          // the byte of a run
    std::int64_t chunk = -1;      // the record the bytes belong to
};

class BankContents {
public:
    // Lays `piece` over what the bank holds, as a later write would; what
    // reaches past the bank's end is cut.
    void Put(BankPiece piece);

    // The whole bank, piece by piece from byte 0; gaps hold `fill`.
    std::vector<BankPiece> Whole(ByteValue fill) const;

    // The pieces written, in bank order, gaps left out.
    const std::vector<BankPiece>& Written() const { return pieces_; }

private:
    std::vector<BankPiece> pieces_; // in bank order, none overlapping
};

// Reads the bank's bytes, one bank's worth, from the file it was described
// from into `block`; gaps hold `fill`, and memory a reader never set reads as
// zero. Done, or ReadFailed when the file no longer holds the bytes.
ConversionResult ReadBank(std::istream& file, const BankContents& bank, ByteValue fill,
                          char* block);

// True when the two banks hold the same bytes: the same stretches of the file
// at the same places, or runs of the same known value.
bool SameBytes(const BankContents& a, ByteValue fillA, const BankContents& b, ByteValue fillB);

// The same, and where the two descriptions differ, by the bytes themselves,
// read back from the file they were described from: a reader's fill byte or
// a repeat of other data may hold what the other bank holds. Memory a reader
// never set is never the same. False when the file cannot be read.
bool SameBytesInFile(std::istream& file, const BankContents& a, ByteValue fillA,
                     const BankContents& b, ByteValue fillB);

} // namespace banksmith
