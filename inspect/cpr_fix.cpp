/*
 * Plans and writes a canonical rewrite of a CPR or extended cartridge file. PlanFix walks the file
 * once with two reader models, by chunk id and by file order, and picks the reading to keep. It
 * then rewinds and walks again with ChangeList, which lists what the rewrite changes and names the
 * records any refusal mentions. WriteFix takes the resulting FixPlan and copies each kept bank
 * from the same seekable input to a newly written header and pages. The input must therefore stay
 * unchanged between the two calls.
 */
#include "inspect/cpr_fix.h"

#include <algorithm>
#include <istream>
#include <map>
#include <ostream>

#include "core/cpr_stream.h"
#include "inspect/cartridge_family.h"
#include "inspect/readers/model_kit.h"
#include "inspect/symbol_chunk.h"

namespace banksmith {

namespace {

constexpr std::size_t kMostChangesListed = 200;

// The two readings that fix chooses between, by-id first. An extended file
// has one: its pages by their numbers.
ModelGroup Readings(bool extended)
{
    // An extended file gets the pages model twice, so both positions the caller indexes hold the
    // same reading.
    std::vector<std::unique_ptr<ReaderModel>> models;
    models.push_back(MakeReaderModel(extended ? "pages" : "by-id"));
    models.push_back(MakeReaderModel(extended ? "pages" : "by-order"));
    return ModelGroup(std::move(models));
}

std::string PageId(CartridgeFormat format, std::int64_t page)
{
    return format == CartridgeFormat::Extended ? ExtendedPageId(page) : CprChunkId(page);
}

std::string FormTypeOf(CartridgeFormat format)
{
    return format == CartridgeFormat::Extended ? "CXME" : "AMS!";
}

std::uint32_t RiffSizeOf(CartridgeFormat format, std::int64_t pages)
{
    // 4 bytes are for the form type, and 10 more for an extended file's NBBK chunk (its 8-byte
    // chunk header plus 2 data bytes). Then comes one full chunk per page, so 32 standard pages
    // give 4 + 32 × CPR_CHUNK_SIZE.
    return static_cast<std::uint32_t>(4 + (format == CartridgeFormat::Extended ? 10 : 0) +
                                      CPR_CHUNK_SIZE * pages);
}

std::int64_t BankCount(const ReaderLoad& load)
{
    // Banks the reader counts past those it tracks still count, so the size checks in PlanFix see
    // them.
    return static_cast<std::int64_t>(load.banks.size()) + load.banksPastTracked;
}

// The record each bank of a reading begins with, -1 for a bank none fills.
std::vector<std::int64_t> FirstChunks(const ReaderLoad& load)
{
    std::vector<std::int64_t> chunks;
    for (const auto& bank : load.banks)
        chunks.push_back(bank && !bank->Written().empty() ? bank->Written().front().chunk : -1);
    return chunks;
}

// Tells, record by record in a second walk, what writing the kept banks
// changes; and names the records a refusal speaks of.
class ChangeList : public CprVisitor {
public:
    ChangeList(const ReaderLoad& kept, FixReading reading, CartridgeFormat format,
               std::vector<std::int64_t> named)
        : reading_(reading), format_(format), named_(std::move(named))
    {
        // Only each bank's first record is mapped, so every other record is later reported as
        // dropped. Banks that no record fills are listed here, before the walk starts.
        const std::vector<std::int64_t> first = FirstChunks(kept);
        for (std::size_t bank = 0; bank < first.size(); ++bank) {
            if (first[bank] >= 0)
                bankOf_[first[bank]] = static_cast<std::int64_t>(bank);
            else
                Add("filled bank " + std::to_string(bank) + ", which no chunk fills, with zeros");
        }
        bankCount_ = static_cast<std::int64_t>(first.size());
    }

    void Header(const CprHeaderFacts& header) override
    {
        if (header.riffId != "RIFF")
            Add("set the RIFF id to \"RIFF\" (was " + ShownBytes(header.riffId) + ")");
        // The RIFF size is derived from the kept bank count and the target format, not from the
        // file's own chunks.
        const std::uint32_t riffSize = RiffSizeOf(format_, bankCount_);
        if (!header.hasRiffSize || header.riffSize != riffSize)
            Add("set the RIFF size to " + std::to_string(riffSize) +
                (header.hasRiffSize ? " (was " + std::to_string(header.riffSize) + ")" : ""));
        const std::string formType = FormTypeOf(format_);
        if (header.formType != formType)
            Add("set the form type to \"" + formType + "\" (was " + ShownBytes(header.formType) +
                ")");
        // A file that was not already extended gains the NBBK chunk in the rewrite.
        if (format_ == CartridgeFormat::Extended && header.formType != "CXME")
            Add("added \"NBBK\" of 2 bytes: 32 pages per slot");
    }

    void Chunk(const CprChunkFacts& chunk) override
    {
        // Names are kept only for the records that FirstDisagreement picked, for use in the
        // refusal text.
        if (std::find(named_.begin(), named_.end(), chunk.index) != named_.end())
            names_[chunk.index] = ChunkWhere(chunk);
        const auto kept = bankOf_.find(chunk.index);
        if (kept == bankOf_.end()) {
            Dropped(chunk);
            return;
        }
        const std::int64_t bank = kept->second;
        const std::string id = PageId(format_, bank);
        // keptSoFar_ is this record's place among the kept records in file order; a different bank
        // number means the rewrite moves it. Kept records for banks 1 and then 0 are both reported
        // as moved.
        if (bank != keptSoFar_)
            Add("moved " + ChunkWhere(chunk) + " to bank " + std::to_string(bank));
        ++keptSoFar_;
        if (chunk.id != id)
            Add("renamed " + ChunkWhere(chunk) + " to " + ShownBytes(id));
        // An extended id has bytes that only an escape shows.
        const std::string named = format_ == CartridgeFormat::Extended ? ShownBytes(id) : id;
        // A kept record shorter than a bank is padded, and a longer one cut, with the surplus
        // reported as dropped bytes.
        if (chunk.present < kBank)
            Add("completed " + named + " to 16384 bytes with zeros");
        else if (chunk.present > kBank)
            Add("cut " + named + " to 16384 bytes, dropping " + Bytes(chunk.present - kBank));
    }

    void End(const CprEndFacts& end) override
    {
        if (end.trailingBytes > 0)
            Add("dropped " + Bytes(static_cast<std::uint64_t>(end.trailingBytes)) +
                " after the last chunk");
    }

    std::vector<std::string> Changes() const { return changes_; }
    std::int64_t NotListed() const { return notListed_; }
    std::string Name(std::int64_t chunk) const
    {
        const auto name = names_.find(chunk);
        return name == names_.end() ? "no chunk" : name->second;
    }

private:
    void Dropped(const CprChunkFacts& chunk)
    {
        // An NBBK chunk at index 0 is dropped in every case, but the drop is listed only when the
        // target is not extended.
        if (chunk.index == 0 && chunk.id == "NBBK") {
            if (format_ != CartridgeFormat::Extended)
                Add("dropped the \"NBBK\" chunk of an extended file");
            return;
        }
        if (chunk.present == 0) {
            Add("dropped the empty " + ShownBytes(chunk.id) + " chunk");
            return;
        }
        if (IsSymbolChunk(chunk.id)) {
            Add("dropped rasm's symbol chunk, " + ChunkWhere(chunk) + " and its " +
                Bytes(chunk.present) + ": a canonical file holds banks only (extract --symbols " +
                "writes its records)");
            return;
        }
        std::string why = "it holds no bank";
        // Only the by-id reading can give a cause: a block id seen again means a later chunk took
        // the bank, and any other id names no bank.
        if (reading_ == FixReading::ById)
            why = IsBlockId(chunk.id) ? "a later " + ShownBytes(chunk.id) + " replaces it"
                                      : "its id names no bank";
        Add("dropped " + ChunkWhere(chunk) + " and its " + Bytes(chunk.present) + ": " + why);
    }

    void Add(std::string change)
    {
        // Past kMostChangesListed entries only a count is kept, so a badly broken file cannot make
        // the list grow without bound.
        if (changes_.size() < kMostChangesListed)
            changes_.push_back(std::move(change));
        else
            ++notListed_;
    }

    FixReading reading_;
    CartridgeFormat format_;
    std::vector<std::int64_t> named_;
    std::map<std::int64_t, std::int64_t> bankOf_;
    std::map<std::int64_t, std::string> names_;
    std::int64_t bankCount_ = 0;
    std::int64_t keptSoFar_ = 0;
    std::vector<std::string> changes_;
    std::int64_t notListed_ = 0;
};

// The first bank the two readings fill differently, and the record each
// reading puts there.
struct Disagreement {
    std::int64_t bank = -1;
    std::int64_t byOrderChunk = -1;
    std::int64_t byIdChunk = -1;
};

Disagreement FirstDisagreement(const ReaderLoad& byId, const ReaderLoad& byOrder)
{
    const std::vector<std::int64_t> idChunks = FirstChunks(byId);
    const std::vector<std::int64_t> orderChunks = FirstChunks(byOrder);
    // The shorter reading is padded with -1, so a bank that only one reading fills counts as a
    // disagreement.
    const std::size_t count = std::max(idChunks.size(), orderChunks.size());
    for (std::size_t bank = 0; bank < count; ++bank) {
        const std::int64_t byIdChunk = bank < idChunks.size() ? idChunks[bank] : -1;
        const std::int64_t byOrderChunk = bank < orderChunks.size() ? orderChunks[bank] : -1;
        if (byIdChunk != byOrderChunk)
            return {static_cast<std::int64_t>(bank), byOrderChunk, byIdChunk};
    }
    // Equal readings give the default Disagreement, with bank -1.
    return {};
}

} // namespace

FixPlan PlanFix(std::istream& input, FixReading reading, CartridgeFormat format)
{
    FixPlan plan;
    plan.format = format;
    const bool extended = IsExtendedFile(input);
    if (extended)
        reading = FixReading::ByOrder; // its one reading: no choice to make
    ModelGroup readings = Readings(extended);
    // One walk feeds both models. byId and byOrder refer into `readings` and stay valid while it
    // lives.
    plan.outcome = WalkCpr(input, readings);
    const ReaderLoad& byId = readings.Models()[0]->Load();
    const ReaderLoad& byOrder = readings.Models()[1]->Load();
    if (plan.outcome != ConversionResult::Done)
        return plan;

    const bool agree = SameBanks(byId, byOrder);
    // Unchosen becomes ByOrder only when the readings agree; with disagreement it stays Unchosen
    // and ends in a refusal below.
    const FixReading chosen =
        reading == FixReading::Unchosen && agree ? FixReading::ByOrder : reading;
    // When the choice stays Unchosen, the by-order load is kept, so the change list can still be
    // built.
    plan.kept = chosen == FixReading::ById ? byId : byOrder;
    plan.bankCount = BankCount(plan.kept);

    const Disagreement disagreement = agree ? Disagreement{} : FirstDisagreement(byId, byOrder);
    // The first walk ran to the end, so the stream is cleared and rewound for the second one.
    input.clear();
    input.seekg(0);
    // The two records at the first disagreement are the ones ChangeList names. Both are -1 when
    // the readings agree, which Name shows as "no chunk".
    ChangeList changes(plan.kept, chosen, format,
                       {disagreement.byOrderChunk, disagreement.byIdChunk});
    plan.outcome = WalkCpr(input, changes);
    if (plan.outcome != ConversionResult::Done)
        return plan;

    // Only the first refusal that applies is given, and the change list is filled either way.
    if (plan.bankCount == 0) {
        plan.refusal = "no chunk holds data: there is no cartridge to write";
    } else if (extended && plan.kept.banksPastTracked > 0) {
        // Pages are counted past the tracked ones, not placed: none can be written.
        plan.refusal = "a \"CX\" chunk numbers a page past 255, the last an extended cartridge "
                       "holds";
    } else if (chosen == FixReading::Unchosen) {
        plan.refusal =
            "the chunk ids and the file order disagree: bank " + std::to_string(disagreement.bank) +
            " is " + changes.Name(disagreement.byOrderChunk) + " in file order but " +
            changes.Name(disagreement.byIdChunk) + " by id; choose one with --by-id or --by-order";
    } else if (plan.bankCount > MostPages(format)) {
        plan.refusal = "the cartridge would have " + std::to_string(plan.bankCount) + " banks; ";
        switch (format) {
        case CartridgeFormat::Standard:
            plan.refusal += "a standard cartridge has at most 32 (--format legacy writes up to 96 "
                            "banks as \"cb00\" to \"cb95\", --format extended up to 256 pages "
                            "as a \"CXME\" file)";
            break;
        case CartridgeFormat::Legacy:
            plan.refusal += "a legacy cartridge has at most 96 (--format extended writes up to 256 "
                            "pages)";
            break;
        case CartridgeFormat::Extended:
            plan.refusal += "an extended cartridge has at most 256 pages";
            break;
        }
    }
    plan.changes = changes.Changes();
    plan.changesNotListed = changes.NotListed();
    return plan;
}

ConversionResult WriteFix(std::istream& input, const FixPlan& plan, std::ostream& output)
{
    // The plan should come from PlanFix on this same input, with no refusal. The header already
    // states bankCount pages.
    if (!WriteCartridgeHeader(output, plan.format, plan.bankCount))
        return ConversionResult::WriteFailed;
    char block[CPR_BLOCK_SIZE];
    const BankContents empty;
    for (std::int64_t bank = 0; bank < plan.bankCount; ++bank) {
        const auto& contents = plan.kept.banks[static_cast<std::size_t>(bank)];
        // The planning walk read these bytes: a file that no longer holds
        // them changed under us.
        if (ReadBank(input, contents ? *contents : empty, 0, block) != ConversionResult::Done)
            return ConversionResult::ReadFailed;
        if (!WriteCartridgePage(output, plan.format, bank, block, CPR_BLOCK_SIZE))
            return ConversionResult::WriteFailed;
    }
    // Flushing brings out any write error that buffered output held back.
    return output.flush() ? ConversionResult::Done : ConversionResult::WriteFailed;
}

} // namespace banksmith
