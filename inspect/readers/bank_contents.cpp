/*
 * Describes a bank as sorted, non-overlapping pieces, each either a stretch of the file or a run
 * of one byte value, and compares such descriptions. Put lays a new piece over the old ones,
 * cutting or splitting those it covers. Whole fills the gaps with a given byte, so the result
 * covers every byte from 0 to the bank's end. ReadBank, SameBytes and SameBytesInFile all work on
 * Whole's output, so they rely on Put keeping the pieces in order and apart.
 */
#include "inspect/readers/bank_contents.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <vector>

#include "core/cpr_stream.h"

namespace banksmith {

namespace {

constexpr std::uint32_t kBankSize = CPR_BLOCK_SIZE;

// The part of `piece` from bank byte `from` to `to`.
BankPiece Slice(const BankPiece& piece, std::uint32_t from, std::uint32_t to)
{
    // A run keeps fileOffset -1. A file stretch moves its offset as far as its start moves: a
    // piece at 100 with offset 500, cut from 120, reads from 520.
    BankPiece part = piece;
    part.at = from;
    part.length = to - from;
    if (piece.fileOffset >= 0)
        part.fileOffset = piece.fileOffset + (from - piece.at);
    return part;
}

} // namespace

void BankContents::Put(BankPiece piece)
{
    if (piece.at >= kBankSize || piece.length == 0)
        return;
    // Clamping here keeps `end` at or under kBankSize.
    piece.length = std::min(piece.length, kBankSize - piece.at);
    const std::uint32_t start = piece.at;
    const std::uint32_t end = piece.at + piece.length;
    std::vector<BankPiece> kept;
    for (const BankPiece& old : pieces_) {
        const std::uint32_t oldEnd = old.at + old.length;
        // An old piece over the new one's span leaves up to two parts: old 0..100 under new 40..60
        // keeps 0..40 and 60..100. An old piece wholly inside the span leaves none.
        if (old.at < start)
            kept.push_back(Slice(old, old.at, std::min(oldEnd, start)));
        if (oldEnd > end)
            kept.push_back(Slice(old, std::max(old.at, end), oldEnd));
    }
    kept.push_back(piece);
    std::sort(kept.begin(), kept.end(),
              [](const BankPiece& a, const BankPiece& b) { return a.at < b.at; });
    pieces_ = std::move(kept);
}

std::vector<BankPiece> BankContents::Whole(ByteValue fill) const
{
    std::vector<BankPiece> whole;
    std::uint32_t at = 0;
    for (const BankPiece& piece : pieces_) {
        if (piece.at > at)
            whole.push_back({at, piece.at - at, -1, fill, -1});
        whole.push_back(piece);
        at = piece.at + piece.length;
    }
    if (at < kBankSize)
        whole.push_back({at, kBankSize - at, -1, fill, -1});
    return whole;
}

ConversionResult ReadBank(std::istream& file, const BankContents& bank, ByteValue fill, char* block)
{
    for (const BankPiece& piece : bank.Whole(fill)) {
        if (piece.fileOffset < 0) {
            // kUnknownByte is negative, so unset memory is written as zero.
            std::memset(block + piece.at, piece.value < 0 ? 0 : piece.value, piece.length);
            continue;
        }
        // Clears any failure flag left by an earlier read; otherwise seekg would do nothing.
        file.clear();
        file.seekg(piece.fileOffset);
        std::size_t got = 0;
        if (ReadBytes(file, block + piece.at, piece.length, got) != ReadStatus::Full)
            return ConversionResult::ReadFailed;
    }
    return ConversionResult::Done;
}

bool SameBytes(const BankContents& a, ByteValue fillA, const BankContents& b, ByteValue fillB)
{
    const std::vector<BankPiece> left = a.Whole(fillA);
    const std::vector<BankPiece> right = b.Whole(fillB);
    std::size_t i = 0;
    std::size_t j = 0;
    // Both cover the bank from 0 to its end: walk them in step.
    for (std::uint32_t at = 0; at < kBankSize;) {
        const BankPiece& p = left[i];
        const BankPiece& q = right[j];
        // File pieces match when bank byte `at` comes from the same file offset in both.
        const bool same = p.fileOffset < 0 ? q.fileOffset < 0 && p.value == q.value
                                           : q.fileOffset >= 0 && p.fileOffset + (at - p.at) ==
                                                                      q.fileOffset + (at - q.at);
        if (!same)
            return false;
        // Steps to the nearer piece end. If p ends at 4000 and q at 16384, `at` becomes 4000 and
        // only i moves on.
        at = std::min(p.at + p.length, q.at + q.length);
        if (at == p.at + p.length)
            ++i;
        if (at == q.at + q.length)
            ++j;
    }
    return true;
}

namespace {

bool HasUnknownBytes(const BankContents& bank, ByteValue fill)
{
    const std::vector<BankPiece> pieces = bank.Whole(fill);
    return std::any_of(pieces.begin(), pieces.end(), [](const BankPiece& piece) {
        return piece.fileOffset < 0 && piece.value == kUnknownByte;
    });
}

} // namespace

bool SameBytesInFile(std::istream& file, const BankContents& a, ByteValue fillA,
                     const BankContents& b, ByteValue fillB)
{
    if (SameBytes(a, fillA, b, fillB))
        return true;
    // ReadBank would read unknown bytes as zeros, so reading them back could not show a match.
    if (HasUnknownBytes(a, fillA) || HasUnknownBytes(b, fillB))
        return false;
    std::vector<char> left(kBankSize);
    std::vector<char> right(kBankSize);
    return ReadBank(file, a, fillA, left.data()) == ConversionResult::Done &&
           ReadBank(file, b, fillB, right.data()) == ConversionResult::Done && left == right;
}

} // namespace banksmith
