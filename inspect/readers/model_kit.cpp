/*
 * Gives the reader models their shared pieces: wording for byte counts and fill bytes,
 * BlockModel's filing of one chunk's data into one bank, the checks most readers make on the file
 * header, and the forward gathering of chunk headers from bytes fed in pieces. PutBlock,
 * PassedOver and OutOfOrder each build a Departure that holds a fact, an effect and the first bank
 * it shows in, so that Judge can later blame it for differing banks. When KeepsDepartures() is
 * false, PassedOver and OutOfOrder skip their texts but keep kind, chunk and bank.
 */
#include "inspect/readers/model_kit.h"

#include <algorithm>

#include "core/chunk_ids.h"

namespace banksmith {

std::string Bytes(std::uint64_t count)
{
    // Only a count of exactly 1 is singular, so 0 gives "0 bytes".
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

std::string ByteText(ByteValue value)
{
    // The sentinel is tested first, so it never prints as a hex byte.
    if (value == kUnknownByte)
        return "unknown bytes";
    const char digits[] = "0123456789ABCDEF";
    // High nibble then low nibble, each masked to 0-15: 255 gives "0xFF" and 10 gives "0x0A".
    return std::string("0x") + digits[(value >> 4) & 15] + digits[value & 15];
}

std::int64_t DataOffset(const CprChunkFacts& chunk)
{
    return chunk.offset + CPR_CHUNK_HEADER_SIZE;
}

void BlockModel::PutBlock(const CprChunkFacts& chunk, std::int64_t bank, std::uint32_t keep)
{
    // The smaller of the bytes present and `keep`, so it fits 32 bits: 20000 present with keep
    // 16384 gives 16384.
    const std::uint32_t kept =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk.present, keep));
    Place(bank, 0, chunk, 0, kept);
    Use(bank);
    // The departure shows from the lower of the reader's bank and the bank cpr2bin gives the
    // chunk, so it covers the data in either place.
    const std::int64_t from = std::min(bank, BankOf(chunk.binOffset));
    const std::string where = ChunkWhere(chunk);
    // The three cases are tried in order and at most one departs. First, the file ended inside the
    // chunk before `keep` bytes; second, the chunk holds more than `keep` and the excess is
    // dropped; third, the whole chunk fits but falls short of a bank. A present count equal to
    // both keep and kBank takes no branch.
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
        // Example: a chunk of 1000 bytes with the default keep puts 1000 bytes and fill completes
        // the bank.
        Departure shortBlock{CprWarning::ChunkLength, chunk.index,
                             where + " holds " + Bytes(chunk.present),
                             "completes bank " + std::to_string(bank) + " after the " +
                                 Bytes(kept) + " of " + where + " with " + ByteText(load_.fill),
                             from};
        // With a zero fill the bank matches cpr2bin's zero-completed last bank, so Blamed keeps
        // this only when cpr2bin has data from a later chunk.
        shortBlock.onlyIfDataFollows = load_.fill == 0;
        Depart(shortBlock);
    }
}

Departure BlockModel::PassedOver(const CprChunkFacts& chunk, CprWarning kind,
                                 const std::string& why) const
{
    // Without kept departures no text is built; kind, chunk and cpr2bin's bank remain for Blamed.
    if (!KeepsDepartures())
        return {kind, chunk.index, {}, {}, BankOf(chunk.binOffset)};
    return {kind, chunk.index, ChunkWhere(chunk) + " holds " + Bytes(chunk.present) + ": " + why,
            "passes over " + ChunkWhere(chunk) + " (" + why + ")", BankOf(chunk.binOffset)};
}

std::optional<Departure> BlockModel::OutOfOrder(const CprChunkFacts& chunk, std::int64_t bank) const
{
    // A chunk whose id is its place among the "cb" chunks but which cpr2bin
    // places elsewhere shows what other chunks hold, and they answer for it.
    if (chunk.present == 0 || chunk.cbIndex == bank || BankOf(chunk.binOffset) == bank)
        return std::nullopt;
    // The bank is the lower of the two, as in PutBlock.
    if (!KeepsDepartures())
        return Departure{
            CprWarning::IdOrder, chunk.index, {}, {}, std::min(bank, BankOf(chunk.binOffset))};
    // Example: the reader puts a chunk in bank 5 while cpr2bin has it in bank 2 and its cbIndex is
    // not 5, so the departure shows from bank 2.
    return Departure{CprWarning::IdOrder, chunk.index,
                     ChunkWhere(chunk) + " is bank " + std::to_string(BankOf(chunk.binOffset)) +
                         " in file order",
                     "puts " + ChunkWhere(chunk) + " in bank " + std::to_string(bank),
                     std::min(bank, BankOf(chunk.binOffset))};
}

void BlockModel::Restart(std::int64_t bank)
{
    // Reset leaves the vector's size, so the bank is just no longer held.
    if (Holds(bank))
        load_.banks[static_cast<std::size_t>(bank)].reset();
}

bool BlockModel::Holds(std::int64_t bank) const
{
    // Negative banks and banks past the vector count as not held.
    return bank >= 0 && bank < static_cast<std::int64_t>(load_.banks.size()) &&
           load_.banks[static_cast<std::size_t>(bank)].has_value();
}

std::int32_t Signed(std::uint32_t value)
{
    // Values of 2^31 and up come out negative, e.g. 0x80000000 as -2147483648.
    return static_cast<std::int32_t>(value);
}

namespace {

bool SameLetters(char a, char b)
{
    // Only ASCII A-Z are lowered, by adding 32.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(a) == lower(b);
}

} // namespace

bool FormIs(const std::string& form, bool anyCase)
{
    // The size check comes first, as std::equal reads as many characters of "AMS!" as form has.
    if (form.size() != 4)
        return false;
    // "ams!" passes only when anyCase is set.
    return anyCase ? std::equal(form.begin(), form.end(), "AMS!", SameLetters) : form == "AMS!";
}

bool IsAnyCaseBlockId(const std::string& id)
{
    std::string lower = id;
    // Only the first two characters are lowered, so "CB07" becomes "cb07" and IsBlockId judges the
    // digits as they stand.
    for (std::size_t i = 0; i < lower.size() && i < 2; ++i)
        if (lower[i] >= 'A' && lower[i] <= 'Z')
            lower[i] = static_cast<char>(lower[i] + 32);
    return IsBlockId(lower);
}

int GatherChunkHeader(const char* bytes, std::int64_t start, std::int64_t end, std::int64_t at,
                      char* header, int got)
{
    // `from` is the first header byte still missing, `to` the header's end clipped to these bytes.
    // Example: at 100, got 3, start 96, end 104 and an 8-byte header give from 103 and to 104, so
    // one byte is copied and 4 returned.
    const std::int64_t from = at + got;
    const std::int64_t to = std::min(end, at + CPR_CHUNK_HEADER_SIZE);
    // These bytes end before the missing part, so nothing is gathered.
    if (from >= to)
        return got;
    std::copy(bytes + (from - start), bytes + (to - start), header + got);
    return got + static_cast<int>(to - from);
}

std::uint32_t HeaderWalk::Length() const
{
    std::uint32_t length = 0;
    // Bytes 4 to 7, lowest first; the cast to unsigned char keeps bytes of 0x80 and up from
    // sign-extending. Bytes 00 40 00 00 give 0x4000.
    for (int i = 0; i < 4; ++i)
        length |= std::uint32_t{static_cast<unsigned char>(header[4 + i])} << (8 * i);
    return length;
}

Departure AtHeader(CprWarning kind, std::string fact, std::string effect)
{
    // Chunk -1 marks no chunk, and banks 0 to kAllBanks show it in every bank.
    return {kind, -1, std::move(fact), std::move(effect), 0, kAllBanks};
}

std::optional<Departure> HeaderRefusal(const CprHeaderFacts& header, bool anyCaseForm)
{
    // The short header is checked first, as its other fields are not whole.
    if (header.bytes < CPR_HEADER_SIZE)
        return AtHeader(CprWarning::CutShort,
                        "the file header has " + std::to_string(header.bytes) + " of 12 bytes",
                        "the file is shorter than a CPR header");
    if (header.riffId != "RIFF")
        return AtHeader(CprWarning::RiffId, "the file begins with " + ShownBytes(header.riffId),
                        "the file does not begin with \"RIFF\"");
    if (!FormIs(header.formType, anyCaseForm))
        return AtHeader(CprWarning::FormType, "the form type is " + ShownBytes(header.formType),
                        "the form type is " + ShownBytes(header.formType) + ", not \"AMS!\"");
    return std::nullopt;
}

Departure RiffSizeFact(const CprHeaderFacts& header, std::string effect)
{
    // The file length less 8 is added only when the length is known, i.e. not negative.
    return AtHeader(CprWarning::RiffSize,
                    "it is " + std::to_string(header.riffSize) +
                        (header.fileLength >= 0 ? ", the file length less 8 is " +
                                                      std::to_string(header.fileLength - 8)
                                                : std::string()),
                    std::move(effect));
}

Departure CutShortFact(const CprChunkFacts& chunk, std::string effect)
{
    // Shown from cpr2bin's bank for the chunk through every later bank.
    return {CprWarning::CutShort,
            chunk.index,
            ChunkWhere(chunk) + " declares " + Bytes(chunk.length) + ", the file holds " +
                std::to_string(chunk.present),
            std::move(effect),
            BankOf(chunk.binOffset),
            kAllBanks};
}

Departure OddLengthFact(const CprChunkFacts& chunk, std::string effect)
{
    return {CprWarning::OddLength,
            chunk.index,
            ChunkWhere(chunk) + " has the odd length " + std::to_string(chunk.length),
            std::move(effect),
            BankOf(chunk.binOffset),
            kAllBanks};
}

} // namespace banksmith
