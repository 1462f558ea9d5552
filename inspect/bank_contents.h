// What a reader holds in a 16 KiB bank, told by where each byte comes from
// rather than by the bytes themselves: a stretch of the file, or a run of one
// byte value. Two readings of one file compare without holding an image.
#pragma once

#include <cstdint>
#include <vector>

namespace banksmith {

struct BankPiece {
    std::uint32_t at = 0; // first byte in the bank
    std::uint32_t length = 0;
    std::int64_t fileOffset = -1; // of the first byte in the file; -1 for a run
    unsigned char value = 0;      // the byte of a run
    std::int64_t chunk = -1;      // the record the bytes belong to
};

class BankContents {
public:
    // Lays `piece` over what the bank holds, as a later write would; what
    // reaches past the bank's end is cut.
    void Put(BankPiece piece);

    // The whole bank, piece by piece from byte 0; gaps hold `fill`.
    std::vector<BankPiece> Whole(unsigned char fill) const;

    // The pieces written, in bank order, gaps left out.
    const std::vector<BankPiece>& Written() const { return pieces_; }

private:
    std::vector<BankPiece> pieces_; // in bank order, none overlapping
};

// True when the two banks hold the same bytes: the same stretches of the file
// at the same places, or runs of the same value.
bool SameBytes(const BankContents& a, unsigned char fillA, const BankContents& b,
               unsigned char fillB);

} // namespace banksmith
