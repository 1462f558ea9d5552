// fix: the canonical file of the cartridge a CPR image holds.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "inspect/cpr_fix.h"

namespace banksmith::cli {

namespace {

struct FixOptions {
    bool byId = false;
    bool byOrder = false;
    std::string format = "standard";
    std::string input;
    std::string output;
};

int RunFix(const FixOptions& options)
{
    const FixReading reading = options.byId      ? FixReading::ById
                               : options.byOrder ? FixReading::ByOrder
                                                 : FixReading::Unchosen;
    const CartridgeFormat format = FormatNamed(options.format);
    return RunPlannedWrite(
        options.input, options.output, "fix",
        [reading, format](std::istream& input) { return PlanFix(input, reading, format); },
        WriteFix,
        [](const FixPlan& plan) {
            std::vector<std::string> lines = plan.changes;
            if (plan.changesNotListed > 0)
                lines.push_back("and " + std::to_string(plan.changesNotListed) + " more changes");
            return lines;
        });
}

Runner DeclareFix(CLI::App& app)
{
    auto options = std::make_shared<FixOptions>();
    CLI::Option* byId =
        app.add_flag("--by-id", options->byId,
                     "where ids and file order disagree, put chunks in the banks their ids name");
    app.add_flag("--by-order", options->byOrder,
                 "where ids and file order disagree, put chunks in banks in file order")
        ->excludes(byId);
    AddFormatOption(app, options->format);
    app.add_option("INPUT", options->input, "CPR image to read, or '-'; it is not changed")
        ->type_name("PATH")
        ->required();
    app.add_option("OUTPUT", options->output,
                   "CPR image to write, or '-'; an existing file is replaced")
        ->type_name("PATH")
        ->required();
    return [options] { return RunFix(*options); };
}

} // namespace

const Command kFix = {
    "fix", "banksmith-cli fix [--by-id | --by-order] [--format FORMAT] INPUT OUTPUT",
    "Write the canonical CPR of the cartridge a CPR image holds, which every modelled reader "
    "loads alike: chunks \"cb00\" upward in order, 16384 bytes each, nothing else. Prints what it "
    "changed on standard error",
    DeclareFix};

} // namespace banksmith::cli
