/*
 * Turns a cartridge file into a canonical one of a chosen format, first as a plan and then as the
 * written file. PlanFix walks the CPR once with two reader models (by-id and by-order, or the
 * pages reading twice for an extended file) and picks one reading. It then walks again with
 * ChangeList to list what writing that reading changes and to name the records a refusal cites. A
 * BIN input takes its own path, its banks cut from the file in order. WriteFix builds a header
 * whose RIFF size counts the kept symbol chunks, rereads each kept bank's bytes from the input,
 * writes the pages and then copies the symbol chunks, so the input must be seekable and still hold
 * the bytes that were planned.
 */
#include "inspect/edit/fix.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <map>
#include <ostream>
#include <sstream>

#include "core/chunk_ids.h"
#include "core/cpr_stream.h"
#include "core/file_kind.h"
#include "inspect/readers/bank_contents.h"
#include "inspect/readers/model_kit.h"
#include "inspect/reading/cartridge_family.h"
#include "inspect/report/inspection.h"
#include "inspect/report/symbol_chunk.h"

namespace banksmith {

namespace {

// The command's choices of reading, each with its key, its value and its help line.
const Choice<FixReading> kReadingChoices[] = {
    {"by-id", FixReading::ById,
     "where ids and file order disagree, put chunks in the banks their ids name"},
    {"by-order", FixReading::ByOrder,
     "where ids and file order disagree, put chunks in banks in file order"},
};

} // namespace

const Vocabulary<Choice<FixReading>> kFixReadings(kReadingChoices);

namespace {

// Once this many changes are listed, further ones are only counted.
constexpr std::size_t kMostChangesListed = 200;

// The two readings that fix chooses between, by-id first. An extended file
// has one: its pages by their numbers.
ModelGroup Readings(bool extended)
{
    // Order matters: PlanFix takes model 0 as the by-id load and model 1 as the by-order load.
    std::vector<std::unique_ptr<ReaderModel>> models;
    models.push_back(MakeReaderModel(extended ? "pages" : "by-id"));
    models.push_back(MakeReaderModel(extended ? "pages" : "by-order"));
    return ModelGroup(std::move(models));
}

std::string PageId(CartridgeFormat format, std::int64_t page)
{
    return format == CartridgeFormat::Extended ? ExtendedPageId(page) : CprChunkId(page);
}

// A kept symbol chunk's record: its header, its data and a pad byte after an
// odd length.
std::uint64_t SymbolRecordBytes(std::uint32_t bytes)
{
    // With an 8-byte header, 5 bytes of symbols take 8 + 5 + 1 = 14 bytes.
    return CPR_CHUNK_HEADER_SIZE + bytes + bytes % 2;
}

std::uint32_t RiffSizeOf(CartridgeFormat format, std::int64_t pages,
                         const std::vector<FixPlan::Symbols>& symbols)
{
    // Counts the 4-byte form type, 10 more bytes for an extended file's two-byte page-count chunk,
    // each page as a whole chunk, and then each kept symbol record; the sum is cut to 32 bits.
    std::uint64_t size =
        4 + (format == CartridgeFormat::Extended ? 10 : 0) + CPR_CHUNK_SIZE * pages;
    for (const FixPlan::Symbols& kept : symbols)
        size += SymbolRecordBytes(kept.bytes);
    return static_cast<std::uint32_t>(size);
}

std::int64_t BankCount(const ReaderLoad& load)
{
    // Banks past those the reading tracks still count toward the total, though they have no
    // contents.
    return static_cast<std::int64_t>(load.banks.size()) + load.banksPastTracked;
}

// The record each bank of a reading begins with, -1 for a bank none fills.
std::vector<std::int64_t> FirstChunks(const ReaderLoad& load)
{
    // A bank is keyed by the record of its first written piece, so a bank filled from several
    // records is named by one of them.
    std::vector<std::int64_t> chunks;
    for (const auto& bank : load.banks)
        chunks.push_back(bank && !bank->Written().empty() ? bank->Written().front().chunk : -1);
    return chunks;
}

// Tells, record by record in a second walk, what writing the kept banks
// changes; and names the records a refusal speaks of.
class ChangeList : public CprVisitor {
public:
    // Maps each kept bank's first record to its bank, so the walk knows where every record goes; a
    // bank no record fills is listed as zero-filled here, ahead of any change the walk adds.
    ChangeList(const ReaderLoad& kept, FixReading reading, CartridgeFormat format,
               std::vector<std::int64_t> named, std::vector<FixPlan::Symbols>* keptSymbols)
        : reading_(reading), format_(format), named_(std::move(named)), keptSymbols_(keptSymbols)
    {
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
        // A wrong RIFF id is always listed first among the walk's changes, which End relies on
        // when it inserts the size change.
        if (ClassOf(header).damage & kRiffIdWrong)
            Add("set the RIFF id to \"RIFF\" (was " + ShownBytes(header.riffId) + ")");
        header_ = header;
        const std::string formType = FormTypeOf(format_);
        if (header.formType != formType)
            Add("set the form type to \"" + formType + "\" (was " + ShownBytes(header.formType) +
                ")");
        // A file that becomes extended gains the two-byte page-count chunk that the written header
        // holds.
        if (format_ == CartridgeFormat::Extended && !ClassOf(header).IsExtended())
            Add("added \"NBBK\" of 2 bytes: 32 pages per slot");
    }

    void Chunk(const CprChunkFacts& chunk) override
    {
        // Records that a refusal may cite are described now, since only the walk sees their facts.
        if (std::find(named_.begin(), named_.end(), chunk.index) != named_.end())
            names_[chunk.index] = ChunkWhere(chunk);
        // A record that is not the first of any kept bank is not written and goes on to Dropped.
        const auto kept = bankOf_.find(chunk.index);
        if (kept == bankOf_.end()) {
            Dropped(chunk);
            return;
        }
        const std::int64_t bank = kept->second;
        const std::string id = PageId(format_, bank);
        // keptSoFar_ counts kept records in file order, so a record whose bank differs from that
        // count has moved: if records 0, 1 and 2 fill banks 1, 0 and 2, the first two are reported
        // as moved.
        if (bank != keptSoFar_)
            Add("moved " + ChunkWhere(chunk) + " to bank " + std::to_string(bank));
        ++keptSoFar_;
        if (chunk.id != id)
            Add("renamed " + ChunkWhere(chunk) + " to " + ShownBytes(id));
        // An extended id has bytes that only an escape shows.
        const std::string named = format_ == CartridgeFormat::Extended ? ShownBytes(id) : id;
        // Only the bytes present are compared, so a record that declares 16384 bytes but holds 100
        // is reported as completed.
        if (chunk.present < kBank)
            Add("completed " + named + " to 16384 bytes with zeros");
        else if (chunk.present > kBank)
            Add("cut " + named + " to 16384 bytes, dropping " + Bytes(chunk.present - kBank));
    }

    void End(const CprEndFacts& end) override
    {
        // The RIFF size counts the symbols kept, known only now.
        const std::uint32_t riffSize =
            RiffSizeOf(format_, bankCount_, keptSymbols_ ? *keptSymbols_ : NoSymbols());
        // A missing or wrong size goes first in the list, or second when the RIFF id change is
        // there.
        if (!header_.hasRiffSize || header_.riffSize != riffSize)
            changes_.insert(
                changes_.begin() + ((ClassOf(header_).damage & kRiffIdWrong) ? 1 : 0),
                "set the RIFF size to " + std::to_string(riffSize) +
                    (header_.hasRiffSize ? " (was " + std::to_string(header_.riffSize) + ")" : ""));
        // Bytes from a record header cut short at the end are never written.
        if (end.trailingBytes > 0)
            Add("dropped " + Bytes(static_cast<std::uint64_t>(end.trailingBytes)) +
                " after the last chunk");
    }

    std::vector<std::string> Changes() const { return changes_; }
    std::int64_t NotListed() const { return notListed_; }
    // A record that was not named in the walk, and -1 for a bank that one reading leaves empty,
    // both show as "no chunk".
    std::string Name(std::int64_t chunk) const
    {
        const auto name = names_.find(chunk);
        return name == names_.end() ? "no chunk" : name->second;
    }

private:
    // Sorts out why a record with no bank is left out, in this order: a leading page-count chunk,
    // an empty record, a symbol chunk kept or dropped, and then any other record.
    void Dropped(const CprChunkFacts& chunk)
    {
        // Only a page-count chunk that comes first is treated this way, and it is silent when the
        // output is extended, since the output carries its own.
        if (chunk.index == 0 && chunk.id == kPageCountId) {
            if (format_ != CartridgeFormat::Extended)
                Add("dropped the \"NBBK\" chunk of an extended file");
            return;
        }
        if (chunk.present == 0) {
            Add("dropped the empty " + ShownBytes(chunk.id) + " chunk");
            return;
        }
        if (IsSymbolChunk(chunk.id) && keptSymbols_ != nullptr) {
            // What the file holds of it is kept; a pad byte makes it even.
            const auto bytes = static_cast<std::uint32_t>(chunk.present);
            // Only the data offset and the bytes present are kept; WriteFix copies the data from
            // the input later.
            keptSymbols_->push_back({chunk.offset + CPR_CHUNK_HEADER_SIZE, bytes});
            Add("kept rasm's symbol chunk, " + ChunkWhere(chunk) + ", after the banks" +
                (bytes % 2 != 0 ? ", with a pad byte after its odd length" : ""));
            return;
        }
        if (IsSymbolChunk(chunk.id)) {
            Add("dropped rasm's symbol chunk, " + ChunkWhere(chunk) + " and its " +
                Bytes(chunk.present) + ": a canonical file holds banks only (--keep-symbols " +
                "keeps it; extract --symbols writes its records)");
            return;
        }
        std::string why = "it holds no bank";
        // Only the by-id reading can say more: a block id lost its bank to a later record with the
        // same id, or the id names no bank at all.
        if (reading_ == FixReading::ById)
            why = IsBlockId(chunk.id) ? "a later " + ShownBytes(chunk.id) + " replaces it"
                                      : "its id names no bank";
        Add("dropped " + ChunkWhere(chunk) + " and its " + Bytes(chunk.present) + ": " + why);
    }

    void Add(std::string change)
    {
        // Beyond the cap a change is only counted, so Changes and NotListed together account for
        // all of them.
        if (changes_.size() < kMostChangesListed)
            changes_.push_back(std::move(change));
        else
            ++notListed_;
    }

    // Gives RiffSizeOf an empty list when symbols are dropped.
    static const std::vector<FixPlan::Symbols>& NoSymbols()
    {
        static const std::vector<FixPlan::Symbols> none;
        return none;
    }

    FixReading reading_;
    CartridgeFormat format_;
    std::vector<std::int64_t> named_;
    std::vector<FixPlan::Symbols>* keptSymbols_; // null: symbols are dropped
    CprHeaderFacts header_;
    // Maps a record's index in the file to the bank it opens in the kept reading.
    std::map<std::int64_t, std::int64_t> bankOf_;
    // Descriptions of the records in named_, filled in as the walk meets them.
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

// Compares bank by bank up to the longer reading, treating a bank past the shorter one as -1, so
// readings of 3 and 4 banks differ at bank 3 at the latest; when nothing differs, the bank is -1.
Disagreement FirstDisagreement(const ReaderLoad& byId, const ReaderLoad& byOrder)
{
    const std::vector<std::int64_t> idChunks = FirstChunks(byId);
    const std::vector<std::int64_t> orderChunks = FirstChunks(byOrder);
    const std::size_t count = std::max(idChunks.size(), orderChunks.size());
    for (std::size_t bank = 0; bank < count; ++bank) {
        const std::int64_t byIdChunk = bank < idChunks.size() ? idChunks[bank] : -1;
        const std::int64_t byOrderChunk = bank < orderChunks.size() ? orderChunks[bank] : -1;
        if (byIdChunk != byOrderChunk)
            return {static_cast<std::int64_t>(bank), byOrderChunk, byIdChunk};
    }
    return {};
}

// Copies a kept symbol chunk from the input: its header, its data, and a
// pad byte after an odd length.
ConversionResult CopySymbols(std::istream& input, const FixPlan::Symbols& kept,
                             std::ostream& output)
{
    char header[CPR_CHUNK_HEADER_SIZE];
    // The id is written anew, and the length is the bytes kept, which are the bytes present rather
    // than what the record declared.
    std::memcpy(header, kSymbolChunkId, 4);
    for (int i = 0; i < 4; ++i)
        header[4 + i] = static_cast<char>(kept.bytes >> (8 * i));
    if (!output.write(header, sizeof header))
        return ConversionResult::WriteFailed;
    // Clears first, because an earlier read may have hit the end of the file and a stream in a
    // failed state refuses to seek.
    input.clear();
    if (!input.seekg(kept.dataOffset))
        return ConversionResult::ReadFailed;
    char block[CPR_BLOCK_SIZE];
    // Copies in pieces of at most one block, so a large symbol chunk needs no buffer of its own
    // size.
    for (std::uint32_t left = kept.bytes; left > 0;) {
        const std::uint32_t piece = std::min<std::uint32_t>(left, sizeof block);
        if (!input.read(block, piece))
            return ConversionResult::ReadFailed;
        if (!output.write(block, piece))
            return ConversionResult::WriteFailed;
        left -= piece;
    }
    // The pad byte keeps the record even, matching what SymbolRecordBytes counted into the RIFF
    // size.
    if (kept.bytes % 2 != 0 && !output.put('\0'))
        return ConversionResult::WriteFailed;
    return ConversionResult::Done;
}

// With symbols kept, the file is no longer one that every reader loads
// alike: writes it in memory, judges it, and says who loads it otherwise.
ConversionResult SayWhoLoadsItOtherwise(std::istream& input, FixPlan& plan)
{
    // Writes to memory, so the verdicts come from exactly the bytes WriteFix produces for this
    // plan.
    std::stringstream fixed;
    if (const ConversionResult written = WriteFix(input, plan, fixed);
        written != ConversionResult::Done)
        return written;
    SummaryReport report;
    bool hasWarnings = false;
    fixed.seekg(0);
    if (const ConversionResult judged =
            InspectCpr(fixed, report, hasWarnings, InspectDepth::Verdicts);
        judged != ConversionResult::Done)
        return judged;
    std::string otherwise;
    // Skips cpr2bin and fix's own two readings, and names every other reader whose verdict is not
    // Same.
    for (const ReaderVerdict& verdict : report.Kept().verdicts) {
        const bool ownReading = verdict.reader == "cpr2bin" || verdict.reader == "by-id" ||
                                verdict.reader == "by-order";
        if (!ownReading && verdict.result != VerdictResult::Same)
            otherwise += (otherwise.empty() ? "" : ", ") + verdict.reader;
    }
    // The note is added after ChangeList's list was copied, so it is always listed even past the
    // cap.
    plan.changes.push_back(otherwise.empty()
                               ? "with the symbols kept, every modelled reader loads the file alike"
                               : "with the symbols kept, " + otherwise +
                                     " load the file otherwise than cpr2bin (info says how)");
    return ConversionResult::Done;
}

// The refusal of a cartridge of `bankCount` banks that `format` cannot hold;
// empty when it can.
std::string TooManyBanks(std::int64_t bankCount, CartridgeFormat format)
{
    // A count equal to MostPages(format) is allowed, and one more is refused.
    if (bankCount <= MostPages(format))
        return "";
    std::string refusal = "the cartridge would have " + std::to_string(bankCount) + " banks; ";
    switch (format) {
    case CartridgeFormat::Standard:
        return refusal + "a standard cartridge has at most 32 (--format legacy writes up to 96 "
                         "banks as \"cb00\" to \"cb95\", --format extended up to 256 pages "
                         "as a \"CXME\" file)";
    case CartridgeFormat::Legacy:
        return refusal + "a legacy cartridge has at most 96 (--format extended writes up to 256 "
                         "pages)";
    case CartridgeFormat::Extended: break;
    }
    return refusal + "an extended cartridge has at most 256 pages";
}

// A BIN image: its banks in turn, the last completed with zero bytes.
FixPlan PlanBinFix(std::istream& input, CartridgeFormat format)
{
    FixPlan plan;
    plan.format = format;
    plan.binImage = true;
    // Banks are cut from offset 0 of the file, whatever position the stream is at.
    const std::int64_t length = FileLength(input);
    if (length < 0) {
        plan.outcome = ConversionResult::ReadFailed;
        return plan;
    }
    // Each bank the stretch of the file at its place, the last completed
    // with zeros as bin2cpr completes it.
    plan.bankCount = CprChunkCount(length);
    // Each bank records where its stretch starts and how much of it the file holds: 40000 bytes
    // give banks at 0, 16384 and 32768 holding 16384, 16384 and 7232 bytes, and the rest of the
    // last bank is completed with zeros.
    for (std::int64_t bank = 0; bank < plan.bankCount; ++bank) {
        BankPiece piece;
        piece.fileOffset = bank * CPR_BLOCK_SIZE;
        piece.length = static_cast<std::uint32_t>(std::min<std::int64_t>(
            CPR_BLOCK_SIZE, std::max<std::int64_t>(0, length - piece.fileOffset)));
        BankContents contents;
        // A bank that holds nothing of the file gets no piece.
        if (piece.length > 0)
            contents.Put(piece);
        plan.kept.banks.emplace_back(contents);
    }
    plan.refusal = TooManyBanks(plan.bankCount, format);
    plan.changes.push_back(format == CartridgeFormat::Standard
                               ? "the input is a BIN image, not a CPR: wrote the CPR that "
                                 "bin2cpr writes of it"
                               : std::string("the input is a BIN image, not a CPR: wrote its "
                                             "banks as a ") +
                                     FamilyKey(format) + " CPR");
    return plan;
}

} // namespace

FixPlan PlanFix(std::istream& input, FixReading reading, CartridgeFormat format, bool keepSymbols)
{
    const FileClass file = ClassifyInput(input);
    if (file.kind == FileKind::Bin)
        return PlanBinFix(input, format);
    FixPlan plan;
    plan.format = format;
    const bool extended = file.IsExtended();
    if (extended)
        reading = FixReading::ByOrder; // its one reading: no choice to make
    ModelGroup readings = Readings(extended);
    // Both readings load from a single walk through the group.
    plan.outcome = WalkCpr(input, readings);
    const ReaderLoad& byId = readings.Models()[0]->Load();
    const ReaderLoad& byOrder = readings.Models()[1]->Load();
    if (plan.outcome != ConversionResult::Done)
        return plan;

    const bool agree = SameBanks(byId, byOrder);
    // With no reading chosen, readings that agree take by-order; readings that disagree stay
    // Unchosen and are refused below, after the change list is made.
    const FixReading chosen =
        reading == FixReading::Unchosen && agree ? FixReading::ByOrder : reading;
    plan.kept = chosen == FixReading::ById ? byId : byOrder;
    plan.bankCount = BankCount(plan.kept);

    // Without a disagreement both record indices are -1, and they match no record in the walk.
    const Disagreement disagreement = agree ? Disagreement{} : FirstDisagreement(byId, byOrder);
    // Rewinds for the second walk, clearing first because the first walk ran to the end of the
    // file.
    input.clear();
    input.seekg(0);
    ChangeList changes(plan.kept, chosen, format,
                       {disagreement.byOrderChunk, disagreement.byIdChunk},
                       keepSymbols ? &plan.symbols : nullptr);
    plan.outcome = WalkCpr(input, changes);
    if (plan.outcome != ConversionResult::Done)
        return plan;

    // Refusals are checked in order: nothing to write, an extended page past the tracked ones, an
    // unchosen disagreement, and then too many banks for the format.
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
    } else {
        plan.refusal = TooManyBanks(plan.bankCount, format);
    }
    plan.changes = changes.Changes();
    plan.changesNotListed = changes.NotListed();
    // The in-memory trial runs only when the plan can be written and symbols are kept, and its
    // result becomes the plan's outcome.
    if (plan.refusal.empty() && !plan.symbols.empty())
        plan.outcome = SayWhoLoadsItOtherwise(input, plan);
    return plan;
}

void RefuseBinInPlace(FixPlan& plan)
{
    // An earlier refusal is kept; only a BIN plan that has none gets this one.
    if (plan.binImage && plan.refusal.empty())
        plan.refusal = "it is a BIN image, which --in-place would replace by a CPR under the "
                       "same name: write the CPR to a file of its own with fix INPUT OUTPUT or "
                       "bin2cpr";
}

ConversionResult WriteFix(std::istream& input, const FixPlan& plan, std::ostream& output)
{
    // The header made as the format has it, its RIFF size then counting the
    // symbols kept after the banks.
    std::ostringstream header;
    // The header is built in a string so that its size field, bytes 4 to 7, can be overwritten
    // with the count that includes the symbols.
    WriteCartridgeHeader(header, plan.format, plan.bankCount);
    std::string headerBytes = header.str();
    const std::uint32_t riffSize = RiffSizeOf(plan.format, plan.bankCount, plan.symbols);
    for (int i = 0; i < 4; ++i)
        headerBytes[4 + i] = static_cast<char>(riffSize >> (8 * i));
    if (!output.write(headerBytes.data(), static_cast<std::streamsize>(headerBytes.size())))
        return ConversionResult::WriteFailed;
    char block[CPR_BLOCK_SIZE];
    const BankContents empty;
    // Each bank is rebuilt from the pieces of the kept reading, and a bank with no contents is
    // read through an empty BankContents.
    for (std::int64_t bank = 0; bank < plan.bankCount; ++bank) {
        const auto& contents = plan.kept.banks[static_cast<std::size_t>(bank)];
        // The planning walk read these bytes: a file that no longer holds
        // them changed under us.
        if (ReadBank(input, contents ? *contents : empty, 0, block) != ConversionResult::Done)
            return ConversionResult::ReadFailed;
        if (!WriteCartridgePage(output, plan.format, bank, block, CPR_BLOCK_SIZE))
            return ConversionResult::WriteFailed;
    }
    // Symbol chunks follow the pages in the order the walk kept them, each seeking to its own
    // data.
    for (const FixPlan::Symbols& kept : plan.symbols) {
        if (const ConversionResult copied = CopySymbols(input, kept, output);
            copied != ConversionResult::Done)
            return copied;
    }
    // The flush result tells whether buffered output actually reached the stream.
    return output.flush() ? ConversionResult::Done : ConversionResult::WriteFailed;
}

} // namespace banksmith
