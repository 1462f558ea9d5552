// Any bytes, read as a CPR by info and fix: no crash; every verdict agrees
// with the banks its model fills, byte for byte; every reader that loads the
// file otherwise is named in a warning; and where fix writes a file, in the
// smallest format that holds the banks, it holds the kept banks' bytes and
// every model that takes that format loads it alike. Read by info as it
// finds them, bytes it takes for a BIN image give no warning, the file's own
// hashes, and verdicts that agree with the models against the file itself.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz/fuzz_files.h"
#include "inspect/edit/fix.h"
#include "inspect/hashing/checksums.h"
#include "inspect/report/inspection.h"

using namespace banksmith;

namespace {

// A bank's bytes; false where a byte is unknown. Pieces must lie in the file.
bool Materialise(const std::optional<BankContents>& bank, ByteValue fill, const std::string& file,
                 std::string& bytes)
{
    bytes.clear();
    const BankContents empty;
    for (const BankPiece& piece : (bank ? *bank : empty).Whole(fill)) {
        if (piece.fileOffset >= 0) {
            if (piece.fileOffset + piece.length > static_cast<std::int64_t>(file.size()))
                fuzz::Fail("a model places bytes the file does not hold");
            bytes += file.substr(static_cast<std::size_t>(piece.fileOffset), piece.length);
        } else if (piece.value == kUnknownByte) {
            return false;
        } else {
            bytes.append(piece.length, static_cast<char>(piece.value));
        }
    }
    return true;
}

bool Holds(const ReaderLoad& load, std::size_t bank)
{
    return bank < load.banks.size() && load.banks[bank].has_value();
}

void CheckVerdict(const ReaderVerdict& verdict, const ReaderLoad& load, const ReaderLoad& reference,
                  const std::string& file, std::int64_t addressable)
{
    const bool stopped = load.result != ReaderResult::Loads;
    if (stopped != Stops(verdict.result))
        fuzz::Fail("a verdict says other than the model's result");
    if (stopped)
        return;
    if ((verdict.result == VerdictResult::Differs) == verdict.banks.empty())
        fuzz::Fail("a verdict differs without banks, or is the same with some");
    // Past the banks a program addresses through the reader nothing shows.
    const std::size_t count = static_cast<std::size_t>(std::min<std::int64_t>(
        static_cast<std::int64_t>(std::max(load.banks.size(), reference.banks.size())),
        addressable));
    for (std::size_t k = 0; k < count; ++k) {
        if (std::find(verdict.banks.begin(), verdict.banks.end(), static_cast<std::int64_t>(k)) !=
            verdict.banks.end()) {
            // Verdicts judge bytes: a bank listed holds other bytes, or some
            // the reader never set.
            std::string mine, theirs;
            const bool known =
                load.garbledFrom < 0 || static_cast<std::int64_t>(k) < load.garbledFrom;
            if (known && Holds(load, k) && Holds(reference, k) &&
                Materialise(load.banks[k], load.fill, file, mine) &&
                Materialise(reference.banks[k], reference.fill, file, theirs) && mine == theirs)
                fuzz::Fail("a bank listed as differing holds the same bytes");
            continue;
        }
        if (Holds(load, k) != Holds(reference, k))
            fuzz::Fail("a bank one side holds is not listed as differing");
        std::string mine, theirs;
        if (Holds(load, k) &&
            (!Materialise(load.banks[k], load.fill, file, mine) ||
             !Materialise(reference.banks[k], reference.fill, file, theirs) || mine != theirs))
            fuzz::Fail("a bank not listed as differing holds other bytes");
    }
}

void CheckInfo(const std::string& file)
{
    std::istringstream in(file);
    SummaryReport report;
    bool hasWarnings = false;
    if (InspectCpr(in, report, hasWarnings) != ConversionResult::Done)
        fuzz::Fail("info did not read bytes in memory");
    const CprSummary& summary = report.Kept();

    std::istringstream again(file);
    ModelGroup all(MakeReaderModels(summary.family.format == CartridgeFormat::Extended));
    WalkCpr(again, all);
    const auto& models = all.Models();
    if (summary.verdicts.size() != models.size())
        fuzz::Fail("not one verdict per model");
    const ReaderLoad& reference = models.front()->Load();
    for (std::size_t i = 0; i < models.size(); ++i) {
        const ReaderVerdict& verdict = summary.verdicts[i];
        const ReaderLoad& load = models[i]->Load();
        CheckVerdict(verdict, load, reference, file,
                     summary.family.format == CartridgeFormat::Legacy ? kAllBanks
                                                                      : load.addressableBanks);
        if (verdict.result == VerdictResult::Same)
            continue;
        // cpr2bin's reading of an extended file is what the cxme-pages note
        // is about.
        if (verdict.reader == "cpr2bin" && summary.family.format == CartridgeFormat::Extended) {
            if (std::none_of(summary.notes.begin(), summary.notes.end(),
                             [](const auto& note) { return note.kind == CprWarning::CxmePages; }))
                fuzz::Fail("an extended file without the cxme-pages note");
            continue;
        }
        bool named = false;
        for (const CprWarningFacts& warning : summary.warnings)
            named = named ||
                    std::count(warning.readers.begin(), warning.readers.end(), verdict.reader) > 0;
        if (!named)
            fuzz::Fail("a reader that loads otherwise is named in no warning");
    }
    if (hasWarnings == summary.warnings.empty())
        fuzz::Fail("the warning flag disagrees with the warnings");
}

// A reader that takes only a standard cartridge's 32 banks may load a
// legacy file's banks 0 to 31 and no more; only the readers of extended
// files take one.
bool TakesAlike(const ReaderVerdict& verdict, CartridgeFormat format)
{
    if (verdict.result == VerdictResult::Same)
        return true;
    switch (format) {
    case CartridgeFormat::Standard: return false;
    case CartridgeFormat::Legacy:
        return verdict.result != VerdictResult::Differs ||
               std::all_of(verdict.banks.begin(), verdict.banks.end(),
                           [](std::int64_t bank) { return bank >= 32; });
    case CartridgeFormat::Extended: return verdict.reader != "pages" && verdict.reader != "cpccore";
    }
    return false;
}

// Writes the kept banks in the smallest format that holds them.
void CheckFix(const std::string& file)
{
    std::istringstream in(file);
    FixPlan plan = PlanFix(in, FixReading::Unchosen);
    if (plan.outcome != ConversionResult::Done)
        fuzz::Fail("fix did not read bytes in memory");
    const CartridgeFormat format = plan.bankCount > kLegacyBanks     ? CartridgeFormat::Extended
                                   : plan.bankCount > kStandardBanks ? CartridgeFormat::Legacy
                                                                     : CartridgeFormat::Standard;
    if (format != CartridgeFormat::Standard) {
        in.clear();
        in.seekg(0);
        plan = PlanFix(in, FixReading::Unchosen, format);
    }
    if (!plan.refusal.empty())
        return;
    std::ostringstream out;
    if (WriteFix(in, plan, out) != ConversionResult::Done)
        fuzz::Fail("fix did not write to memory");

    std::string kept;
    for (std::int64_t k = 0; k < plan.bankCount; ++k) {
        std::string bank;
        if (!Materialise(plan.kept.banks[static_cast<std::size_t>(k)], 0, file, bank))
            fuzz::Fail("fix keeps unknown bytes");
        kept += bank;
    }
    std::istringstream fixed(out.str());
    std::ostringstream bin;
    ConvertCprToBin(fixed, bin, false);
    // cpr2bin gives an extended file's pages after its NBBK count.
    const std::size_t lead = format == CartridgeFormat::Extended ? 2 : 0;
    if (bin.str().size() < lead || bin.str().substr(lead) != kept)
        fuzz::Fail("the fixed file does not hold the kept banks");

    std::istringstream fixedAgain(out.str());
    SummaryReport report;
    bool hasWarnings = true;
    InspectCpr(fixedAgain, report, hasWarnings);
    if (report.Kept().family.format != format)
        fuzz::Fail("the fixed file is not of the format written");
    if (hasWarnings && format == CartridgeFormat::Standard)
        fuzz::Fail("the fixed file has warnings");
    // Padding and mirrors are what the banks hold, which fix keeps as it is;
    // the families' own notes say what they are.
    for (const CprWarningFacts& note : report.Kept().notes)
        if (note.kind != CprWarning::Padding && note.kind != CprWarning::Mirror &&
            note.kind != CprWarning::CxmePages)
            fuzz::Fail("the fixed file has notes on its layout");
    for (const ReaderVerdict& verdict : report.Kept().verdicts)
        if (!TakesAlike(verdict, format))
            fuzz::Fail("a reader that takes the fixed file's format loads it otherwise");
}

} // namespace

void CheckBinInfo(const std::string& file)
{
    std::istringstream in(file);
    SummaryReport report;
    bool hasWarnings = true;
    if (InspectCartridge(in, report, hasWarnings) != ConversionResult::Done)
        fuzz::Fail("info did not read bytes in memory");
    const CprSummary& summary = report.Kept();
    if (summary.form != ImageLayout::Bin)
        return;
    if (hasWarnings || !summary.warnings.empty())
        fuzz::Fail("a BIN image has warnings");
    if (summary.image.size != file.size() ||
        summary.image.crc32 != Crc32::Of(file.data(), file.size()))
        fuzz::Fail("a BIN image's hashes are not the file's");

    std::istringstream again(file);
    ModelGroup all(MakeBinReaderModels());
    WalkCpr(again, all);
    const auto& models = all.Models();
    if (summary.verdicts.size() + 1 != models.size())
        fuzz::Fail("not one verdict per reader");
    for (std::size_t i = 1; i < models.size(); ++i)
        CheckVerdict(summary.verdicts[i - 1], models[i]->Load(), models.front()->Load(), file,
                     models[i]->Load().addressableBanks);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string file(reinterpret_cast<const char*>(data), size);
    CheckInfo(file);
    CheckBinInfo(file);
    CheckFix(file);
    return 0;
}
