/*
 * Plans and writes a trim in two passes over a seekable input. PlanTrim refuses extended files. It
 * then hashes the image to learn its layout and bank count. For a CPR it reads the file again to
 * check that reading by ids and by file order give the same banks. The kept count then comes from
 * --banks, or Decide picks it from a known prefix or trailing padding. WriteTrim rewinds and
 * copies the first plan.keep banks: as fresh chunks under a new header for a CPR, raw for a BIN.
 */
#include "inspect/edit/trim.h"

#include <algorithm>
#include <istream>
#include <memory>
#include <ostream>
#include <vector>

#include "core/cpr_stream.h"
#include "core/file_kind.h"
#include "inspect/readers/reader_models.h"
#include "inspect/reading/image_reader.h"
#include "inspect/reading/record_walk.h"

namespace banksmith {

namespace {

// A CPR whose ids and file order put other chunks in a bank is two
// cartridges: which one to trim is fix's question.
bool IdsAndOrderAgree(std::istream& input, ConversionResult& outcome)
{
    // One walk feeds both models; index 0 is the by-id reading and 1 the by-order one, which
    // SameBanks then compares.
    std::vector<std::unique_ptr<ReaderModel>> models;
    models.push_back(MakeReaderModel("by-id"));
    models.push_back(MakeReaderModel("by-order"));
    ModelGroup readings(std::move(models));
    outcome = WalkCpr(input, readings);
    return SameBanks(readings.Models()[0]->Load(), readings.Models()[1]->Load());
}

// The banks to keep without --banks, and what the others are.
void Decide(const ImageHashes& hashes, const KnownMatch& known, TrimPlan& plan)
{
    plan.keep = plan.banks;
    if (known.entry != nullptr && !known.IsWhole()) {
        // Rounds the prefix up to whole banks: a prefix one byte longer than two blocks keeps
        // three banks.
        plan.keep = (known.prefixSize + CPR_BLOCK_SIZE - 1) / CPR_BLOCK_SIZE;
        plan.dropped = BankRangeText(plan.keep, plan.banks - 1) + ", past " + known.entry->name +
                       " (" + known.entry->title + ") in the first " +
                       std::to_string(known.prefixSize / 1024) + " KiB";
        return;
    }
    // A cartridge keeps at least its first bank.
    const std::uint64_t padding = TrailingPaddingStart(hashes, 1);
    // Only a padding start inside the image drops banks; otherwise keep stays at every bank and
    // dropped stays empty.
    if (padding < plan.banks) {
        plan.keep = padding;
        plan.dropped = BankRangeText(padding, plan.banks - 1) + ", padding (only 0x00 or 0xFF)";
    }
}

} // namespace

TrimPlan PlanTrim(std::istream& input, std::int64_t keepBanks, const KnownCartridge* table,
                  std::size_t count)
{
    TrimPlan plan;
    // Checked before hashing, so an extended file never reaches HashCartridge; the plan still
    // reports the CPR layout.
    if (ClassifyInput(input).IsExtended()) {
        plan.layout = ImageLayout::Cpr;
        plan.refusal = "an extended (\"CXME\") file's pages are not the banks cpr2bin gives, "
                       "which trim reads and writes: write a standard CPR of them first with "
                       "fix --format standard";
        return plan;
    }
    ImageHashes hashes;
    plan.outcome = HashCartridge(input, plan.layout, hashes);
    if (plan.outcome != ConversionResult::Done)
        return plan;
    plan.banks = hashes.bankCrc32.size();
    if (plan.layout == ImageLayout::Cpr) {
        // The hashing pass has moved the stream, possibly to its end with eof set, so the flags
        // are cleared before rewinding for the second reading.
        input.clear();
        input.seekg(0);
        // A failed walk wins: the refusal is set only when the walk itself finished Done, and
        // either way the plan returns early.
        if (!IdsAndOrderAgree(input, plan.outcome) && plan.outcome == ConversionResult::Done)
            plan.refusal = "the chunk ids and the file order disagree: trim reads a CPR as "
                           "cpr2bin does; write one cartridge first with fix --by-id or "
                           "fix --by-order";
        if (plan.outcome != ConversionResult::Done || !plan.refusal.empty())
            return plan;
    }
    if (keepBanks == kTrimDecides) {
        Decide(hashes, FindKnownMatch(hashes, table, count), plan);
    } else {
        // A count above the image's is clamped: asking 10 banks of a 4-bank image keeps 4 and
        // drops nothing.
        plan.keep = std::min<std::uint64_t>(static_cast<std::uint64_t>(keepBanks), plan.banks);
        if (plan.keep < plan.banks)
            plan.dropped = BankRangeText(plan.keep, plan.banks - 1) + ", as --banks asks";
    }
    return plan;
}

TrimPlan PlanTrim(std::istream& input, std::int64_t keepBanks)
{
    // Uses the built-in table of known cartridges.
    return PlanTrim(input, keepBanks, KNOWN_CARTRIDGES, KNOWN_CARTRIDGE_COUNT);
}

ConversionResult WriteTrim(std::istream& input, const TrimPlan& plan, std::ostream& output)
{
    // PlanTrim has already read the input, possibly to its end, so flags are cleared and the
    // stream rewound.
    input.clear();
    input.seekg(0);
    ImageReader image(input);
    const bool toCpr = plan.layout == ImageLayout::Cpr;
    // The header is written with the kept bank count, not the image's.
    if (toCpr && !WriteCprHeader(output, static_cast<std::int64_t>(plan.keep)))
        return ConversionResult::WriteFailed;
    char block[CPR_BLOCK_SIZE];
    for (std::uint64_t bank = 0; bank < plan.keep; ++bank) {
        std::size_t got = 0;
        // Only Failed stops the copy; any other status writes the got bytes, which may be fewer
        // than a block.
        if (image.Read(block, sizeof block, got) == ReadStatus::Failed)
            return ConversionResult::ReadFailed;
        const bool written =
            toCpr ? WriteCprChunk(output, static_cast<std::int64_t>(bank), block, got)
                  : static_cast<bool>(output.write(block, static_cast<std::streamsize>(got)));
        if (!written)
            return ConversionResult::WriteFailed;
    }
    // Flushing makes a buffered write failure come back as WriteFailed.
    return output.flush() ? ConversionResult::Done : ConversionResult::WriteFailed;
}

} // namespace banksmith
