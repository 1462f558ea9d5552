// chip: one image for the EPROM or flash chip of a cartridge board, from one
// or more cartridges, each in a slot of its own.
#include <CLI/CLI.hpp>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "inspect/media/chip_image.h"

namespace banksmith::cli {

namespace {

struct ChipOptions {
    std::string slot;
    std::string chip;
    std::string fill = "repeat";
    std::string board;
    bool json = false;
    std::vector<std::string> files; // OUTPUT CART...
};

SlotFill FillNamed(const std::string& fill)
{
    return fill == "ff" ? SlotFill::Erased : fill == "00" ? SlotFill::Zero : SlotFill::Repeat;
}

ChipBoard BoardNamed(const std::string& board)
{
    return board == "etomuc"  ? ChipBoard::Etomuc
           : board == "f1ac0" ? ChipBoard::F1ac0
                              : ChipBoard::None;
}

int RunChip(const ChipOptions& options)
{
    const std::string& outputName = options.files.front();
    const std::vector<std::string> names(options.files.begin() + 1, options.files.end());
    if (options.json && outputName == kStandardStream)
        return UsageFailure(kChip, "--json prints on standard output: give OUTPUT a file name");

    // Every cartridge is read and the layout planned before the output opens,
    // so that a refusal writes nothing.
    NamedOutput output(outputName);
    for (const std::string& name : names)
        if (NamesSameFile(name, outputName))
            return ReportConversion(ConversionResult::SameFile, Endpoint{}, output.Described());
    std::vector<SlotCartridge> cartridges;
    std::vector<std::uint64_t> sizes;
    if (const int status =
            ReadSlotCartridges(names, "on a chip", "nothing was written", cartridges, sizes);
        status != kSuccess)
        return status;
    const ChipBoard board = BoardNamed(options.board);
    const ChipPlan plan =
        PlanChip(names, sizes, SlotSizeNamed(options.slot), ChipNamed(options.chip), board);
    if (!plan.refusal.empty())
        return Fail(kLayoutRefused, plan.refusal + "; nothing was written");

    const SlotFill fill = FillNamed(options.fill);
    std::vector<ChipSlot> slots;
    const ConversionResult written = WriteOutput(
        output,
        [&](std::ostream& out) { return WriteChip(plan, fill, cartridges, names, out, slots); },
        OutputMode::WholeFile);
    if (written != ConversionResult::Done)
        return ReportConversion(written, Endpoint{}, output.Described());
    WriteChipReport(options.json ? std::cout : std::cerr, outputName, plan, fill, board, slots,
                    options.json);
    return (options.json ? std::cout : std::cerr).flush() ? kSuccess : kWriteFailed;
}

Runner DeclareChip(CLI::App& app)
{
    auto options = std::make_shared<ChipOptions>();
    app.add_option("--slot", options->slot,
                   "the size of every slot; by default the smallest that holds the largest "
                   "cartridge")
        ->check(CLI::IsMember({"128K", "256K", "512K"}, CLI::ignore_case))
        ->option_text("SIZE");
    app.add_option("--chip", options->chip,
                   "the chip, by type or size; by default the smallest that holds every slot")
        ->check(
            CLI::IsMember({"27C010", "27C020", "27C040", "27C080", "128K", "256K", "512K", "1M"},
                          CLI::ignore_case))
        ->option_text("CHIP");
    app.add_option("--fill", options->fill,
                   "what fills a slot past its cartridge: repeat, the cartridge again as its own "
                   "board shows it (after 0xFF up to a power of two); ff, the erased state, "
                   "which burns fastest; 00")
        ->check(CLI::IsMember({"repeat", "ff", "00"}))
        ->option_text("FILL (default repeat)");
    app.add_option("--board", options->board,
                   "say how to set this board for the slots: etomuc, the 8-slot multi-cartridge; "
                   "f1ac0, the flash board of 512 KiB")
        ->check(CLI::IsMember({"etomuc", "f1ac0"}))
        ->option_text("BOARD");
    app.add_flag("--json", options->json, "print the slot table as one JSON object");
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
    "banksmith-cli chip [--slot SIZE] [--chip CHIP] [--fill FILL] [--board BOARD] [--json] "
    "OUTPUT CART...",
    "Write one raw image for an EPROM or flash chip from one or more cartridges, BIN or CPR (a "
    "CPR read as fix reads it), slot i at i times the slot size; every slot filled, those past "
    "the last cartridge with 0xFF. Says on stderr what is in each slot",
    DeclareChip};

} // namespace banksmith::cli
