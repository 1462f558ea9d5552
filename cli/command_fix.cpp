// fix: the canonical file of the cartridge a CPR image holds.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "inspect/edit/fix.h"

namespace banksmith::cli {

namespace {

// Declares the fix command, which rewrites a CPR image into the canonical file of the cartridge it
// holds. DeclareFix binds the flags and operands into one shared FixOptions, and the runner it
// returns hands them to RunFix. RunFix lets RunFiles take the files either as an INPUT OUTPUT pair
// or, with --in-place, one by one. For each input, RunFixOne has RunPlannedWrite plan the fix from
// the input stream with PlanFix, write it with WriteFix, and report the lines made from the plan's
// list of changes.
struct FixOptions {
    FixReading reading = FixReading::Unchosen;
    std::string format = "standard";
    bool keepSymbols = false;
    bool inPlace = false;
    std::vector<std::string> files; // INPUT OUTPUT, or with --in-place the files
};

int RunFixOne(const FixOptions& options, const std::string& input, const std::string& output)
{
    // The options are copied into locals so the planning lambda captures plain values. FormatNamed
    // runs once per file, before the input is read.
    const FixReading reading = options.reading;
    const CartridgeFormat format = FormatNamed(options.format);
    const bool keepSymbols = options.keepSymbols;
    const bool inPlace = options.inPlace;
    return RunPlannedWrite(
        input, output, inPlace, "fix",
        [reading, format, keepSymbols, inPlace](std::istream& input) {
            FixPlan plan = PlanFix(input, reading, format, keepSymbols);
            // Only an in-place run passes the plan through RefuseBinInPlace, and it does so before
            // RunPlannedWrite receives the plan.
            if (inPlace)
                RefuseBinInPlace(plan);
            return plan;
        },
        WriteFix,
        [](const FixPlan& plan) {
            // The listed changes are copied and, when the plan counted more than it listed, one
            // summary line is appended. With changesNotListed equal to 3, the last line reads "and
            // 3 more changes".
            std::vector<std::string> lines = plan.changes;
            if (plan.changesNotListed > 0)
                lines.push_back("and " + std::to_string(plan.changesNotListed) + " more changes");
            return lines;
        });
}

int RunFix(const FixOptions& options)
{
    return RunFiles(kFix, options.inPlace, options.files,
                    [&options](const std::string& input, const std::string& output) {
                        return RunFixOne(options, input, output);
                    });
}

Runner DeclareFix(CLI::App& app)
{
    // The options sit behind a shared pointer so that the runner returned below keeps them alive
    // after this function returns. The parser writes into the fields bound here.
    auto options = std::make_shared<FixOptions>();
    AddReadingFlags(app, options->reading);
    AddFormatOption(app, options->format);
    app.add_flag("--keep-symbols", options->keepSymbols,
                 "keep rasm's symbol chunk \"REMU\" after the banks, padded to an even length, "
                 "rather than drop it");
    AddInPlaceOption(app, options->inPlace);
    app.add_option("FILES", options->files,
                   "INPUT OUTPUT: the CPR image to read, or '-', which is not changed, and the "
                   "one to write, or '-', which is replaced if it exists. With --in-place: the "
                   "CPR images to fix")
        ->option_text("INPUT OUTPUT, or with --in-place: FILE...");
    return [options] { return RunFix(*options); };
}

} // namespace

const Command kFix = {
    "fix",
    "banksmith-cli fix [--by-id | --by-order] [--format FORMAT] [--keep-symbols] INPUT OUTPUT\n"
    "   or: banksmith-cli fix --in-place [--by-id | --by-order] [--format FORMAT] "
    "[--keep-symbols] FILE...",
    "Write the canonical CPR of the cartridge a CPR image holds, which every modelled reader "
    "loads alike: chunks \"cb00\" upward in order, 16384 bytes each, nothing else (of a BIN "
    "image, the CPR bin2cpr writes). Prints what it changed on standard error",
    DeclareFix};

} // namespace banksmith::cli
