/*
 * Text helpers for reader-model warnings, plus BlockModel steps that place a chunk in a bank.
 * PutBlock places the chunk's bytes, marks the bank used and records at most one departure from
 * the file's layout. PassedOver and OutOfOrder only build departures, which their callers then
 * record.
 */
#include "model_kit.h"

#include <algorithm>

namespace banksmith {

std::string Bytes(std::uint64_t count)
{
    // Singular only for exactly one: 1 gives "1 byte", 0 gives "0 bytes".
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string ByteText(ByteValue value)
{
    // The kUnknownByte sentinel prints in words. Any other value prints as two upper-case hex
    // digits from its low eight bits, so 255 gives "0xFF".
    if (value == kUnknownByte)
        return "unknown bytes";
    const char digits[] = "0123456789ABCDEF";
    return std::string("0x") + digits[(value >> 4) & 15] + digits[value & 15];
}

std::int64_t DataOffset(const CprChunkFacts& chunk)
{
    return chunk.offset + CPR_CHUNK_HEADER_SIZE;
}

void BlockModel::PutBlock(const CprChunkFacts& chunk, std::int64_t bank, std::uint32_t keep)
{
    // A chunk with 20000 bytes present and keep 16384 places 16384.
    const std::uint32_t kept =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk.present, keep));
    Place(bank, 0, chunk, 0, kept);
    Use(bank);
    // The departure is tied to the lower of the target bank and the bank the chunk's file position
    // gives.
    const std::int64_t from = std::min(bank, BankOf(chunk.binOffset));
    const std::string where = ChunkWhere(chunk);
    // At most one departure is recorded: a chunk cut short by the file's end first, then one
    // longer than keep, then one that leaves the bank short.
    if (chunk.present < chunk.length && chunk.present < keep) {
        Depart({CprWarning::CutShort, chunk.index,
                where + " declares " + Bytes(chunk.length) + ", the file holds " +
                    std::to_string(chunk.present),
                "the file ends inside " + where + ": the rest of bank " + std::to_string(bank) +
                    " holds " + ByteText(load_.fill),
                from});
    } else if (chunk.present > keep) {
        Depart({CprWarning::ChunkLength, chunk.index, where + " holds " + Bytes(chunk.present),
                "keeps the first " + std::to_string(keep) + " bytes of " + where + " in bank " +
                    std::to_string(bank),
                from});
    } else if (kept < kBank) {
        Departure shortBlock{CprWarning::ChunkLength, chunk.index,
                             where + " holds " + Bytes(chunk.present),
                             "completes bank " + std::to_string(bank) + " after the " +
                                 Bytes(kept) + " of " + where + " with " + ByteText(load_.fill),
                             from};
        // With a zero fill, the short bank is only reported if data follows it.
        shortBlock.onlyIfDataFollows = load_.fill == 0;
        Depart(shortBlock);
    }
}

Departure BlockModel::PassedOver(const CprChunkFacts& chunk, CprWarning kind,
                                 const std::string& why) const
{
    return {kind, chunk.index, ChunkWhere(chunk) + " holds " + Bytes(chunk.present) + ": " + why,
            "passes over " + ChunkWhere(chunk) + " (" + why + ")", BankOf(chunk.binOffset)};
}

std::optional<Departure> BlockModel::OutOfOrder(const CprChunkFacts& chunk, std::int64_t bank) const
{
    // A chunk whose id is its place among the "cb" chunks but which cpr2bin
    // places elsewhere shows what other chunks hold, and they answer for it.
    if (chunk.present == 0 || chunk.cbIndex == bank || BankOf(chunk.binOffset) == bank)
        return std::nullopt;
    return Departure{CprWarning::IdOrder, chunk.index,
                     ChunkWhere(chunk) + " is bank " + std::to_string(BankOf(chunk.binOffset)) +
                         " in file order",
                     "puts " + ChunkWhere(chunk) + " in bank " + std::to_string(bank),
                     std::min(bank, BankOf(chunk.binOffset))};
}

} // namespace banksmith
