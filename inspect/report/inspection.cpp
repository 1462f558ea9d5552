#include "inspect/report/inspection.h"

#include <algorithm>
#include <cstdio>
#include <istream>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/chunk_ids.h"
#include "core/file_streams.h"
#include "inspect/reading/cartridge_family.h"
#include "inspect/reading/image_reader.h"
#include "inspect/reading/record_walk.h"
#include "inspect/report/symbol_chunk.h"

namespace banksmith {

namespace {

constexpr int kMaxChunks = 32; // 512 KiB, the most a cartridge addresses
constexpr std::size_t kWarningKinds = static_cast<std::size_t>(CprWarning::CxmePages) + 1;

struct WarningText {
    const char* key;
    const char* text;
};

// Indexed by CprWarning.
const WarningText kWarningTexts[kWarningKinds] = {
    {"riff-id", "the file does not begin with \"RIFF\""},
    {"form-type", "the form type is not \"AMS!\""},
    {"riff-size", "the RIFF size"},
    {"id-order", "chunk ids are not \"cb00\", \"cb01\", ... in file order"},
    {"chunk-length", "chunks of another length than 16384"},
    {"odd-length", "chunks of odd length (readers disagree on the RIFF pad byte)"},
    {"too-many-chunks",
     "more than 32 chunks or ids from \"cb32\" on (a cartridge addresses at most 512 KiB)"},
    {"foreign-chunk", "chunks that are not \"cb..\""},
    {"symbol-chunk", "rasm's symbol chunk \"REMU\""},
    {"trailing-bytes", "bytes after the last chunk"},
    {"cut-short", "the file ends inside a record"},
    {"no-chunks", "the file holds no chunk"},
    {"padding", "trailing banks that hold only 0x00 or only 0xFF (padding)"},
    {"mirror", "banks that repeat an earlier bank byte for byte (mirrors)"},
    {"cxme-pages", "cpr2bin's BIN does not hold the pages as the cartridge does"},
};

// What a finding means in a family where it is no fault of the file: the
// readers it names do not take that family.
const char* FamilyText(CprWarning kind, CartridgeFormat format)
{
    if (format == CartridgeFormat::Legacy && kind == CprWarning::TooManyChunks)
        return "banks past the 32 a GX4000 addresses, in a legacy cartridge for readers that "
               "take up to 96";
    if (format == CartridgeFormat::Extended && kind == CprWarning::FormType)
        return "an extended (\"CXME\") cartridge, which these readers do not take";
    if (format == CartridgeFormat::Extended && kind == CprWarning::IdOrder)
        return "\"CX\" page numbers are not 0, 1, ... in file order";
    return nullptr;
}

} // namespace

namespace {

// Counts each kind of finding and keeps its first occurrence. A finding
// becomes a warning where some reader loads the file other than cpr2bin
// because of it; the rest are notes.
class FindingTally {
public:
    void SetFormat(CartridgeFormat format) { format_ = format; }

    void Note(CprWarning kind, const std::string& detail)
    {
        Entry& entry = entries_[static_cast<std::size_t>(kind)];
        if (entry.count++ == 0)
            entry.first = detail;
    }

    // A finding whose message names every occurrence, not the first alone.
    void NoteEach(CprWarning kind, const std::vector<std::string>& details)
    {
        Entry& entry = entries_[static_cast<std::size_t>(kind)];
        for (const std::string& detail : details)
            entry.first += (entry.first.empty() ? "" : "; ") + detail;
        entry.count += static_cast<std::int64_t>(details.size());
        entry.listsEach = true;
    }

    // A symbol chunk: what a reader does otherwise because of it is told as
    // the symbol chunk's doing.
    void NoteSymbols(std::int64_t chunk, const std::string& detail)
    {
        symbolChunks_.push_back(chunk);
        Note(CprWarning::SymbolChunk, detail);
    }

    void Split(const std::vector<ReaderVerdict>& verdicts, CprSummary& summary) const
    {
        for (std::size_t i = 0; i < kWarningKinds; ++i) {
            const CprWarning kind = static_cast<CprWarning>(i);
            CprWarningFacts facts = Blame(kind, verdicts);
            // The symbols' counts say more than any one reader's departure.
            if (!facts.readers.empty() && kind == CprWarning::SymbolChunk)
                facts.message = Message(kind, entries_[i].first, entries_[i].count - 1, format_);
            if (!facts.readers.empty()) {
                summary.warnings.push_back(std::move(facts));
                continue;
            }
            const Entry& entry = entries_[i];
            if (entry.count > 0)
                summary.notes.push_back(
                    {kind,
                     entry.count,
                     Message(kind, entry.first, entry.listsEach ? 0 : entry.count - 1, format_),
                     {}});
        }
    }

private:
    // A departure at a symbol chunk is the symbol chunk's doing; so is the
    // pad byte a reader looks for after one of odd length, which rasm never
    // writes, and which such a reader takes for the next record.
    CprWarning KindOf(const Departure& departure) const
    {
        const auto isSymbols = [this](std::int64_t chunk) {
            return chunk >= 0 && std::find(symbolChunks_.begin(), symbolChunks_.end(), chunk) !=
                                     symbolChunks_.end();
        };
        if (isSymbols(departure.chunk) ||
            (departure.kind == CprWarning::OddLength && isSymbols(departure.chunk - 1)))
            return CprWarning::SymbolChunk;
        return departure.kind;
    }

    std::vector<std::int64_t> symbolChunks_;

    struct Entry {
        std::int64_t count = 0;
        std::string first;
        bool listsEach = false; // `first` names every occurrence
    };

    // The text of the kind, its first occurrence, and how many more are not told.
    static std::string Message(CprWarning kind, const std::string& first, std::int64_t untold,
                               CartridgeFormat format)
    {
        const char* familyText = FamilyText(kind, format);
        std::string message =
            std::string(familyText ? familyText
                                   : kWarningTexts[static_cast<std::size_t>(kind)].text) +
            ": " + first;
        if (untold > 0)
            message += " (and " + std::to_string(untold) + " more)";
        return message;
    }

    // The readers that `kind` makes load otherwise, and its first place.
    CprWarningFacts Blame(CprWarning kind, const std::vector<ReaderVerdict>& verdicts) const
    {
        CprWarningFacts facts{kind, 0, {}, {}};
        const Departure* first = nullptr;
        for (const ReaderVerdict& verdict : verdicts) {
            std::int64_t count = 0;
            for (const Departure& d : verdict.blamed) {
                if (KindOf(d) != kind)
                    continue;
                ++count;
                if (!first || d.chunk < first->chunk)
                    first = &d;
            }
            if (count > 0)
                facts.readers.push_back(verdict.reader);
            facts.count = std::max(facts.count, count);
        }
        if (first)
            facts.message = Message(kind, first->fact, facts.count - 1, format_);
        return facts;
    }

    Entry entries_[kWarningKinds];
    CartridgeFormat format_ = CartridgeFormat::Standard;
};

void CheckHeader(const CprHeaderFacts& header, FindingTally& tally)
{
    const unsigned damage = ClassOf(header).damage;
    if (damage & kRiffIdWrong)
        tally.Note(CprWarning::RiffId, "it begins with " + ShownBytes(header.riffId));
    if (damage & kFormTypeWrong)
        tally.Note(CprWarning::FormType, "it is " + ShownBytes(header.formType));
    if (!header.hasRiffSize) {
        tally.Note(CprWarning::RiffSize, "the file ends before the RIFF size");
    } else if (damage & kRiffSizeWrong) {
        tally.Note(CprWarning::RiffSize, "it is " + std::to_string(header.riffSize) +
                                             ", the file length less 8 is " +
                                             std::to_string(header.fileLength - 8));
    }
    if (damage & kHeaderCut)
        tally.Note(CprWarning::CutShort, "the file header has " + std::to_string(header.bytes) +
                                             " of " + std::to_string(CPR_HEADER_SIZE) + " bytes");
}

// An extended file's own records: its "NBBK" count and its "CX" pages.
void CheckExtendedChunk(const CprChunkFacts& chunk, FindingTally& tally)
{
    const bool pageCount = chunk.index == 0 && chunk.id == kPageCountId;
    if (!pageCount && ExtendedPageNumber(chunk.id) < 0)
        tally.Note(CprWarning::ForeignChunk, ChunkWhere(chunk));
    const std::string declares = " declares " + std::to_string(chunk.length) + " bytes";
    if (chunk.length != (pageCount ? 2u : static_cast<std::uint32_t>(CPR_BLOCK_SIZE)))
        tally.Note(CprWarning::ChunkLength, ChunkWhere(chunk) + declares);
    if (chunk.present < chunk.length)
        tally.Note(CprWarning::CutShort, ChunkWhere(chunk) + declares + ", the file holds " +
                                             std::to_string(chunk.present));
}

// `symbols`: the records of a "REMU" chunk, counted.
void CheckChunk(const CprChunkFacts& chunk, const std::string& symbols, FindingTally& tally)
{
    if (IsSymbolChunk(chunk.id)) {
        // Its length is never a bank's, nor need it be even: one finding.
        tally.NoteSymbols(chunk.index, symbols + " in " + ChunkWhere(chunk));
        return;
    }
    if (!IsBlockId(chunk.id)) {
        tally.Note(CprWarning::ForeignChunk, ChunkWhere(chunk));
    } else {
        // The "cb" chunks count among themselves: an empty "fmt " chunk before
        // them moves no bank.
        const std::string expected = CprChunkId(chunk.cbIndex);
        if (chunk.id != expected)
            tally.Note(CprWarning::IdOrder,
                       ChunkWhere(chunk) + " where " + ShownBytes(expected) + " belongs");
        if (BlockIdNumber(chunk.id) >= kMaxChunks)
            tally.Note(CprWarning::TooManyChunks, ChunkWhere(chunk));
    }
    const std::string declares = " declares " + std::to_string(chunk.length) + " bytes";
    if (chunk.length != CPR_BLOCK_SIZE)
        tally.Note(CprWarning::ChunkLength, ChunkWhere(chunk) + declares);
    if (chunk.length % 2 != 0)
        tally.Note(CprWarning::OddLength, ChunkWhere(chunk) + declares);
    if (chunk.present < chunk.length)
        tally.Note(CprWarning::CutShort, ChunkWhere(chunk) + declares + ", the file holds " +
                                             std::to_string(chunk.present));
}

// What follows the last chunk when it is too short for a record header. Up
// to four bytes are less than an id and readers pass over them; five to
// seven hold an id and part of a length, which readers take differently.
void CheckTrailingBytes(const CprEndFacts& end, FindingTally& tally)
{
    const std::string where = std::to_string(end.trailingBytes) +
                              (end.trailingBytes == 1 ? " byte" : " bytes") + " at offset " +
                              std::to_string(end.trailingOffset);
    if (end.trailingBytes > 4)
        tally.Note(CprWarning::CutShort, "a record header of " + where);
    else if (end.trailingBytes > 0)
        tally.Note(CprWarning::TrailingBytes, where);
}

} // namespace

const char* CprWarningKey(CprWarning kind)
{
    return kWarningTexts[static_cast<std::size_t>(kind)].key;
}

ConversionResult InspectCpr(const std::string& path, CprReport& report, bool& hasWarnings)
{
    hasWarnings = false;
    InputFile inputFile(path);
    if (!inputFile.IsOpen())
        return ConversionResult::InputOpenFailed;
    return InspectCpr(inputFile.Stream(), report, hasWarnings);
}

namespace {

// Where a bank of cpr2bin's image starts in the file: the offset of its first
// byte and what is left of its record's declared data from there.
struct BankStart {
    std::uint64_t fileOffset = 0;
    std::uint64_t recordLeft = 0;
};

// Reads two banks of the image back from the input, so that banks whose
// CRC32s agree are called mirrors only when their bytes do. The input has
// been read through by then; one that cannot seek back shows no mirror.
class BankComparer {
public:
    BankComparer(std::istream& input, const std::vector<BankStart>& starts)
        : reader_(input), starts_(starts), first_(CPR_BLOCK_SIZE), second_(CPR_BLOCK_SIZE)
    {
    }

    bool Same(std::size_t bank, std::size_t other)
    {
        return Read(bank, first_) && Read(other, second_) && first_ == second_;
    }

private:
    bool Read(std::size_t bank, std::vector<char>& to)
    {
        std::size_t got = 0;
        return bank < starts_.size() &&
               reader_.ResumeCpr(starts_[bank].fileOffset, starts_[bank].recordLeft) &&
               reader_.Read(to.data(), to.size(), got) == ReadStatus::Full;
    }

    ImageReader reader_;
    const std::vector<BankStart>& starts_;
    std::vector<char> first_;
    std::vector<char> second_;
};

// Each run of whole banks before the padding that repeats a run of earlier
// ones byte for byte, in bank order. Uniform banks repeat each other
// trivially and are not counted as mirrors. A bank is matched with the first
// earlier bank of its CRC32; the CRC32s find the candidates, the bytes decide.
std::vector<MirrorRun> FindMirrorRuns(const ImageHashes& image, std::size_t padding,
                                      BankComparer& banks)
{
    const std::vector<int>& fill = image.bankFill;
    // A last bank cut short is no mirror of a whole one.
    const std::size_t whole = static_cast<std::size_t>(image.size / CPR_BLOCK_SIZE);
    const std::size_t end = std::min(padding, whole);
    const auto repeats = [&](std::size_t bank, std::size_t source) {
        return fill[bank] < 0 && image.bankCrc32[bank] == image.bankCrc32[source] &&
               banks.Same(bank, source);
    };
    std::vector<MirrorRun> runs;
    std::map<std::uint32_t, std::size_t> firstWithCrc;
    for (std::size_t bank = 0; bank < end;) {
        const auto [found, added] = firstWithCrc.emplace(image.bankCrc32[bank], bank);
        if (added || !repeats(bank, found->second)) {
            ++bank;
            continue;
        }
        const std::size_t source = found->second;
        std::size_t length = 1;
        while (bank + length < end && source + length < bank &&
               repeats(bank + length, source + length))
            ++length;
        runs.push_back({bank, bank + length - 1, source});
        for (std::size_t i = 1; i < length; ++i)
            firstWithCrc.emplace(image.bankCrc32[bank + i], bank + i);
        bank += length;
    }
    return runs;
}

// The trailing banks of padding, and the runs of banks that repeat earlier
// ones, longest first: an over-dump's repeat of the whole program is the
// run that tells what the file is.
std::vector<MirrorRun> CheckBanks(const ImageHashes& image, BankComparer& banks,
                                  FindingTally& tally)
{
    const std::size_t padding = TrailingPaddingStart(image);
    if (padding < image.bankFill.size())
        tally.Note(CprWarning::Padding, BankRangeText(padding, image.bankFill.size() - 1));

    std::vector<MirrorRun> runs = FindMirrorRuns(image, padding, banks);
    std::stable_sort(runs.begin(), runs.end(), [](const MirrorRun& a, const MirrorRun& b) {
        return a.Length() > b.Length();
    });
    std::vector<std::string> texts;
    texts.reserve(runs.size());
    for (const MirrorRun& run : runs)
        texts.push_back(BankRangeText(run.first, run.last) +
                        (run.Length() == 1 ? " repeats " : " repeat ") +
                        BankRangeText(run.sourceFirst, run.SourceLast()));
    if (!texts.empty())
        tally.NoteEach(CprWarning::Mirror, texts);
    return runs;
}

// Runs the checks and the models over the walk and feeds the report.
class Inspection : public CprVisitor {
public:
    Inspection(std::istream& input, CprReport& report, bool withHashes, bool binAllowed,
               const std::vector<DatFile>& dats)
        : input_(input), inputStart_(input.tellg()), withHashes_(withHashes),
          binAllowed_(binAllowed), report_(report), models_({})
    {
        if (withHashes_ && !dats.empty())
            dat_.emplace(dats);
    }

    void FileHeader(const char* bytes, std::size_t size) override
    {
        fileHeader_.assign(bytes, size);
        DatFileBytes(bytes, size);
    }

    void Header(const CprHeaderFacts& header) override
    {
        summary_.fileLength = header.fileLength;
        const FileClass file = ClassOf(header);
        if (binAllowed_ && file.kind == FileKind::Bin) {
            summary_.form = ImageLayout::Bin;
            models_ = ModelGroup(MakeBinReaderModels());
            models_.Header(header);
            BinBytes(fileHeader_.data(), fileHeader_.size());
            return;
        }
        headerBytes_ = header.bytes;
        extended_ = file.IsExtended();
        models_ = ModelGroup(MakeReaderModels(extended_));
        CheckHeader(header, tally_);
        family_.Header(header);
        models_.Header(header);
        report_.Header(header);
    }

    void RecordHeader(const char* bytes, std::size_t size) override
    {
        DatFileBytes(bytes, size);
        models_.RecordHeader(bytes, size);
        if (IsBin()) {
            BinBytes(bytes, size);
            return;
        }
        // A symbol chunk's records are counted as its data passes.
        if (size >= 4 && IsSymbolChunk(std::string(bytes, 4)))
            symbols_.emplace();
    }

    void Data(const char* bytes, std::size_t size) override
    {
        DatFileBytes(bytes, size);
        models_.Data(bytes, size);
        if (IsBin()) {
            BinBytes(bytes, size);
            return;
        }
        family_.Data(bytes, size);
        if (symbols_)
            symbols_->Update(bytes, size);
        if (!withHashes_)
            return;
        chunkCrc_ = Crc32::Combine(chunkCrc_, image_.Update(bytes, size), size);
        roms_.Update(bytes, size);
        if (dat_)
            dat_->ImageBytes(bytes, size);
    }

    void Chunk(const CprChunkFacts& facts) override
    {
        if (IsBin()) {
            models_.Chunk(facts);
            return;
        }
        CprChunkFacts chunk = facts;
        chunk.crc32 = chunkCrc_;
        chunkCrc_ = 0;
        if (extended_)
            CheckExtendedChunk(chunk, tally_);
        else if (symbols_)
            CheckChunk(chunk, (symbols_->Finish(), symbols_->Counts()), tally_);
        else
            CheckChunk(chunk, std::string(), tally_);
        symbols_.reset();
        family_.Chunk(chunk);
        models_.Chunk(chunk);
        report_.Chunk(chunk);

        NoteBankStarts(chunk);
        ++summary_.chunkCount;
        dataChunks_ += chunk.present > 0 ? 1 : 0;
        summary_.binBytes += chunk.present;
        if (chunk.withinLimit)
            summary_.binBytesLimited += chunk.present;
    }

    void End(const CprEndFacts& end) override
    {
        if (IsBin()) {
            EndBin(end);
            return;
        }
        summary_.trailingBytes = end.trailingBytes;
        CheckTrailingBytes(end, tally_);
        if (summary_.chunkCount == 0 && headerBytes_ == CPR_HEADER_SIZE)
            tally_.Note(CprWarning::NoChunks, "no chunk follows the 12-byte header");
        summary_.family = family_.Family();
        tally_.SetFormat(summary_.family.format);
        if (extended_)
            tally_.Note(CprWarning::CxmePages,
                        "\"NBBK\"'s 2 bytes lead it, and its banks are the chunks in file "
                        "order; extract gives the pages by their numbers");
        else if (dataChunks_ > kMaxChunks)
            tally_.Note(CprWarning::TooManyChunks,
                        "the file has " + std::to_string(dataChunks_) + " chunks that hold data");
        models_.End(end);
        const ReaderLoad& reference = models_.Models().front()->Load();
        JudgeOptions judging;
        judging.pages = extended_;
        // A model places bytes by their offsets from the walk's start.
        judging.file = inputStart_ == 0 ? &input_ : nullptr;
        // A legacy cartridge's banks past 31 are the point of the file: a
        // reader that cannot reach them loads it otherwise.
        judging.everyBank = summary_.family.format == CartridgeFormat::Legacy;
        for (const auto& model : models_.Models())
            summary_.verdicts.push_back(Judge(model->Id(), model->Load(), reference, judging));
        SummariseImage();
        tally_.Split(summary_.verdicts, summary_);
        report_.Summary(summary_);
    }

    bool HasWarnings() const { return !summary_.warnings.empty(); }

private:
    bool IsBin() const { return summary_.form == ImageLayout::Bin; }

    // A BIN image's bytes, which are the file's, in order.
    void BinBytes(const char* bytes, std::size_t size)
    {
        summary_.binBytes += size;
        if (withHashes_) {
            image_.Update(bytes, size);
            roms_.Update(bytes, size);
        }
        if (dat_)
            dat_->ImageBytes(bytes, size);
    }

    // The walk hands over every byte of the file once, in order.
    void DatFileBytes(const char* bytes, std::size_t size)
    {
        if (dat_)
            dat_->FileBytes(bytes, size);
    }

    // The readers are judged against the image as it stands, the first
    // model; none of a CPR's findings applies, so the notes on its banks
    // are all there is besides.
    void EndBin(const CprEndFacts& end)
    {
        models_.End(end);
        const auto& models = models_.Models();
        JudgeOptions judging;
        judging.binImage = true;
        judging.file = inputStart_ == 0 ? &input_ : nullptr;
        for (auto model = models.begin() + 1; model != models.end(); ++model)
            summary_.verdicts.push_back(
                Judge((*model)->Id(), (*model)->Load(), models.front()->Load(), judging));
        // Bank k of a BIN is the file's bytes from k * 16384: a record of
        // one bank for the comparer.
        if (inputStart_ >= 0) {
            for (std::uint64_t at = 0; at < summary_.binBytes; at += CPR_BLOCK_SIZE)
                bankStarts_.push_back(
                    {static_cast<std::uint64_t>(inputStart_) + at, std::uint64_t{CPR_BLOCK_SIZE}});
        }
        SummariseImage();
        tally_.Split({}, summary_);
        report_.BinSummary(summary_);
    }

    // The image's hashes, the notes on its banks, the known cartridge and
    // the ROM headers.
    void SummariseImage()
    {
        if (!withHashes_)
            return;
        summary_.image = image_.Hashes();
        BankComparer banks(input_, bankStarts_);
        summary_.mirrorRuns = CheckBanks(summary_.image, banks, tally_);
        summary_.known = FindKnownMatch(summary_.image);
        summary_.code = roms_.Contents();
        if (dat_)
            summary_.datMatches = dat_->Matches();
    }

    void NoteBankStarts(const CprChunkFacts& chunk)
    {
        if (inputStart_ < 0)
            return;
        const std::uint64_t dataOffset = static_cast<std::uint64_t>(inputStart_) +
                                         static_cast<std::uint64_t>(chunk.offset) +
                                         CPR_CHUNK_HEADER_SIZE;
        const std::uint64_t dataEnd = chunk.binOffset + chunk.present;
        for (std::uint64_t at = bankStarts_.size() * std::uint64_t{CPR_BLOCK_SIZE}; at < dataEnd;
             at += CPR_BLOCK_SIZE) {
            const std::uint64_t into = at - chunk.binOffset;
            bankStarts_.push_back({dataOffset + into, chunk.length - into});
        }
    }

    std::istream& input_;
    std::streamoff inputStart_;
    bool withHashes_;
    bool binAllowed_;
    std::string fileHeader_; // its bytes, which begin a BIN image
    std::vector<BankStart> bankStarts_;
    CprReport& report_;
    ModelGroup models_;
    FindingTally tally_;
    std::optional<SymbolRecords> symbols_; // of the symbol chunk being read
    std::optional<DatHasher> dat_;         // where DATs are given
    CprSummary summary_;
    std::int64_t dataChunks_ = 0;
    std::size_t headerBytes_ = 0;
    ImageHasher image_;
    RomScanner roms_;
    FamilyFinder family_;
    bool extended_ = false;
    std::uint32_t chunkCrc_ = 0;
};

} // namespace

namespace {

ConversionResult Inspect(std::istream& input, CprReport& report, bool& hasWarnings,
                         InspectDepth depth, bool binAllowed, const std::vector<DatFile>& dats)
{
    Inspection inspection(input, report, depth == InspectDepth::Full, binAllowed, dats);
    const ConversionResult result = WalkCpr(input, inspection);
    hasWarnings = result == ConversionResult::Done && inspection.HasWarnings();
    return result;
}

} // namespace

ConversionResult InspectCpr(std::istream& input, CprReport& report, bool& hasWarnings,
                            InspectDepth depth, const std::vector<DatFile>& dats)
{
    return Inspect(input, report, hasWarnings, depth, false, dats);
}

ConversionResult InspectCartridge(std::istream& input, CprReport& report, bool& hasWarnings,
                                  InspectDepth depth, const std::vector<DatFile>& dats)
{
    return Inspect(input, report, hasWarnings, depth, true, dats);
}

} // namespace banksmith
