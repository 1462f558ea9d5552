/*
 * Assembles one cartridge from BIN files, each placed at a chosen first bank, and writes it.
 * PlanBuild checks the requested banks against the format, then opens and measures every input
 * through BuildInputs and turns each length into a span of banks. It refuses spans that pass the
 * last bank or that overlap, refuses an input that is also the output, and only then reads every
 * input into one image prefilled with the fill byte. WriteBuild cuts that image into blocks and
 * writes the header and pages in the plan's format. The plan reports back the outcome, the refusal
 * and the index of the input that failed.
 */
#include "inspect/edit/build.h"

#include <algorithm>
#include <cstdint>
#include <istream>
#include <ostream>

#include "inspect/report/quoted.h"

namespace banksmith {

namespace {

// One input as laid out: the file it places, its opened stream, its measured length and the last
// bank it covers.
struct Placement {
    const BankFile* file;
    std::istream* input = nullptr;
    std::int64_t length = 0;
    std::int64_t lastBank = 0;
};

// Names a span, for example "bank 3" for a single bank or "banks 3 to 5" for several.
std::string BankRange(const Placement& p)
{
    return p.file->bank == p.lastBank
               ? "bank " + std::to_string(p.lastBank)
               : "banks " + std::to_string(p.file->bank) + " to " + std::to_string(p.lastBank);
}

// Looks at the requested first banks alone, before any file is opened, and names the first
// offending file in list order; only the standard format adds the hint about the wider formats.
std::string BankPastLast(const std::vector<BankFile>& files, CartridgeFormat format)
{
    const int lastBank = MostPages(format) - 1;
    for (const BankFile& file : files) {
        if (file.bank > lastBank)
            return "bank " + std::to_string(file.bank) + " for " + Quoted(file.path) +
                   " is past the last bank, " + std::to_string(lastBank) +
                   (format == CartridgeFormat::Standard
                        ? " (--format legacy goes to 95, --format extended to 255)"
                        : "");
    }
    return "";
}

// Refuses banks past the last and two files on one bank.
std::string LayoutRefusal(const std::vector<Placement>& placements, int lastBank)
{
    // Any span that passes the last bank is refused before overlaps are checked.
    for (const Placement& p : placements) {
        if (p.lastBank > lastBank)
            return Quoted(p.file->path) + " (" + std::to_string(p.length) + " bytes) at bank " +
                   std::to_string(p.file->bank) + " would need " + BankRange(p) +
                   "; the last bank is " + std::to_string(lastBank);
    }
    // Once a copy is sorted by first bank, checking neighbours is enough to find any overlap:
    // files at bank 0 covering three banks (0 to 2) and at bank 2 clash because 2 <= 2, and two
    // files given the same bank always clash.
    std::vector<Placement> byBank = placements;
    std::sort(byBank.begin(), byBank.end(),
              [](const Placement& a, const Placement& b) { return a.file->bank < b.file->bank; });
    for (std::size_t i = 1; i < byBank.size(); ++i) {
        const Placement& before = byBank[i - 1];
        const Placement& after = byBank[i];
        if (after.file->bank <= before.lastBank)
            return "banks overlap: " + Quoted(before.file->path) + " takes " + BankRange(before) +
                   ", " + Quoted(after.file->path) + " takes " + BankRange(after);
    }
    return "";
}

} // namespace

BuildPlan PlanBuild(const std::vector<BankFile>& files, unsigned char fill, CartridgeFormat format,
                    BuildInputs& inputs)
{
    BuildPlan plan;
    plan.format = format;
    plan.refusal = BankPastLast(files, format);
    if (!plan.refusal.empty())
        return plan;

    // Every input is opened and measured before the layout is judged, and
    // read whole before the output is touched.
    std::vector<Placement> placements;
    for (std::size_t i = 0; i < files.size(); ++i) {
        Placement p{&files[i]};
        // failedInput is set before each step, so an early return names the input it stopped at.
        plan.failedInput = i;
        plan.outcome = inputs.Open(i, p.input);
        if (plan.outcome == ConversionResult::Done) {
            p.length = FileLength(*p.input);
            // A negative length means the stream could not be measured.
            if (p.length < 0 || !InputReadable(*p.input))
                plan.outcome = ConversionResult::ReadFailed;
        }
        if (plan.outcome != ConversionResult::Done)
            return plan;
        // An empty file still takes one bank, and other lengths round up: 16385 bytes take two
        // blocks of 16384.
        const std::int64_t banks =
            p.length == 0 ? 1 : (p.length + CPR_BLOCK_SIZE - 1) / CPR_BLOCK_SIZE;
        p.lastBank = files[i].bank + banks - 1;
        placements.push_back(p);
    }
    plan.refusal = LayoutRefusal(placements, MostPages(format) - 1);
    if (!plan.refusal.empty())
        return plan;
    // This check runs only after the layout passes, so a layout refusal is reported ahead of
    // SameFile.
    for (std::size_t i = 0; i < files.size(); ++i) {
        plan.failedInput = i;
        if (inputs.IsOutput(i)) {
            plan.outcome = ConversionResult::SameFile;
            return plan;
        }
    }

    // The image always starts at bank 0, so banks below the lowest file and any gaps between files
    // also hold the fill byte.
    std::int64_t highestBank = 0;
    for (const Placement& p : placements)
        highestBank = std::max(highestBank, p.lastBank);
    plan.image.assign(static_cast<std::size_t>(highestBank + 1) * CPR_BLOCK_SIZE,
                      static_cast<char>(fill));
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        std::size_t got = 0;
        plan.failedInput = i;
        // A file that has shrunk since it was measured leaves the fill byte.
        if (ReadBytes(*p.input, plan.image.data() + std::size_t(p.file->bank) * CPR_BLOCK_SIZE,
                      static_cast<std::size_t>(p.length), got) == ReadStatus::Failed) {
            plan.outcome = ConversionResult::ReadFailed;
            return plan;
        }
    }
    return plan;
}

ConversionResult WriteBuild(const BuildPlan& plan, std::ostream& output)
{
    // The image is always a whole number of blocks, so this division drops nothing.
    const std::int64_t chunkCount = static_cast<std::int64_t>(plan.image.size() / CPR_BLOCK_SIZE);
    // A failed header stops the loop before any page is written.
    bool written = WriteCartridgeHeader(output, plan.format, chunkCount);
    char block[CPR_BLOCK_SIZE]; // the core pads the block it writes in place
    for (std::int64_t index = 0; written && index < chunkCount; ++index) {
        std::copy_n(plan.image.data() + index * CPR_BLOCK_SIZE, CPR_BLOCK_SIZE, block);
        written = WriteCartridgePage(output, plan.format, index, block, CPR_BLOCK_SIZE);
    }
    return written ? ConversionResult::Done : ConversionResult::WriteFailed;
}

} // namespace banksmith
