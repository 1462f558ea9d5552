// chip: one image for the EPROM or flash chip of a cartridge board, from one
// or more cartridges, each in a slot of its own.
#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/choice_option.h"
#include "cli/command.h"
#include "inspect/media/chip_image.h"

namespace banksmith::cli {

namespace {

// Runs the chip command: the first file word is the output and the rest are the cartridges in slot
// order. Each cartridge is checked against the output name, then read and sized, and PlanChip lays
// out the slot and chip sizes before WriteOutput is called, so a refusal leaves the output
// unwritten. WriteChip then writes the image and records each slot, and those records feed the
// report, JSON on stdout or text on stderr.
struct ChipOptions {
    std::string slot;
    std::string chip;
    std::string fill = "repeat";
    std::string board = "none";
    FixReading reading = FixReading::Unchosen;
    bool json = false;
    std::vector<std::string> files; // OUTPUT CART...
};

int RunChip(const ChipOptions& options)
{
    // FILES demands at least two words, so front() is OUTPUT and names holds at least one
    // cartridge.
    const std::string& outputName = options.files.front();
    const std::vector<std::string> names(options.files.begin() + 1, options.files.end());
    // With --json the slot table goes to stdout, so the image cannot go there too.
    if (options.json && outputName == kStandardStream)
        return UsageFailure(kChip, "--json prints on standard output: give OUTPUT a file name");

    // Every cartridge is read and the layout planned before the output opens,
    // so that a refusal writes nothing.
    NamedOutput output(outputName);
    // The same-file check runs before any cartridge is read.
    for (const std::string& name : names)
        if (NamesSameFile(name, outputName))
            return ReportConversion(ConversionResult::SameFile, Endpoint{}, output.Described());
    std::vector<SlotCartridge> cartridges;
    std::vector<std::uint64_t> sizes;
    // Any status other than kSuccess is returned as the exit status as it stands.
    if (const int status = ReadSlotCartridges(names, "on a chip", "nothing was written", cartridges,
                                              sizes, options.reading);
        status != kSuccess)
        return status;
    // The option takes only the vocabularies' words.
    const ChipBoard board = kChipBoards.Named(options.board)->value;
    const ChipPlan plan =
        PlanChip(names, sizes, SlotSizeNamed(options.slot), ChipNamed(options.chip), board);
    if (!plan.refusal.empty())
        return Fail(kLayoutRefused, plan.refusal + "; nothing was written");

    const SlotFill fill = kSlotFills.Named(options.fill)->value;
    // WriteChip fills slots while writing, and the report below reads them.
    std::vector<ChipSlot> slots;
    const ConversionResult written = WriteOutput(
        output,
        [&](std::ostream& out) { return WriteChip(plan, fill, cartridges, names, out, slots); },
        OutputMode::WholeFile);
    if (written != ConversionResult::Done)
        return ReportConversion(written, Endpoint{}, output.Described());
    // The report goes to stdout as JSON with --json, otherwise to stderr, out of the way of an
    // image written to stdout; the exit status comes from flushing that same stream.
    WriteChipReport(options.json ? std::cout : std::cerr, outputName, plan, fill, board, slots,
                    options.json);
    return (options.json ? std::cout : std::cerr).flush() ? kSuccess : kWriteFailed;
}

Runner DeclareChip(CLI::App& app)
{
    auto options = std::make_shared<ChipOptions>();
    AddReadingFlags(app, options->reading);
    TakeOneOf(app.add_option("--slot", options->slot,
                             "the size of every slot (" + NamesText(kSlotSizes.Names()) +
                                 "); by default the smallest that holds the largest cartridge"),
              kSlotSizes)
        ->option_text("SIZE");
    TakeOneOf(app.add_option("--chip", options->chip,
                             "the chip, by type or size (" + NamesText(ChipWords()) +
                                 "); by default the smallest that holds every slot"),
              ChipWords(), kChipTypes.AnyCase())
        ->option_text("CHIP");
    TakeOneOf(app.add_option("--fill", options->fill,
                             "what fills a slot past its cartridge: " + WordsWithHelp(kSlotFills)),
              kSlotFills)
        ->option_text("FILL (default repeat)");
    TakeOneOf(
        app.add_option("--board", options->board,
                       "say how to set this board for the slots: " + WordsWithHelp(kChipBoards)),
        kChipBoards)
        ->option_text("BOARD");
    app.add_flag("--json", options->json, "print the slot table as one JSON object");
    // expected(2, 1 << 20) takes OUTPUT plus one or more cartridges.
    app.add_option("FILES", options->files,
                   "OUTPUT, the chip image to write (whole or not at all; '-' is standard "
                   "output), then the cartridges, BIN or CPR, in slot order")
        ->option_text("OUTPUT CART...")
        ->expected(2, 1 << 20)
        ->required();
    return [options] { return RunChip(*options); };
}

} // namespace

const Command kChip = {
    "chip",
    "banksmith-cli chip [--slot SIZE] [--chip CHIP] [--fill FILL] [--board BOARD] "
    "[--by-id | --by-order] [--json] OUTPUT CART...",
    "Write one raw image for an EPROM or flash chip from one or more cartridges, BIN or CPR (a "
    "CPR read as fix reads it), slot i at i times the slot size; every slot filled, those past "
    "the last cartridge with 0xFF. Says on stderr what is in each slot",
    DeclareChip};

} // namespace banksmith::cli
