// trim: a cartridge without the banks past its program.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "inspect/cartridge_trim.h"

namespace banksmith::cli {

namespace {

struct TrimOptions {
    std::int64_t keepBanks = kTrimDecides;
    std::string input;
    std::string output;
};

int RunTrim(const TrimOptions& options)
{
    return RunPlannedWrite(
        options.input, options.output, "trim",
        [&options](std::istream& input) { return PlanTrim(input, options.keepBanks); }, WriteTrim,
        [](const TrimPlan& plan) {
            return std::vector<std::string>{
                plan.dropped.empty()
                    ? "nothing to drop: wrote the same " + std::to_string(plan.banks) + " banks"
                    : "dropped " + plan.dropped + "; kept " + std::to_string(plan.keep) +
                          (plan.keep == 1 ? " bank" : " banks")};
        });
}

Runner DeclareTrim(CLI::App& app)
{
    auto options = std::make_shared<TrimOptions>();
    app.add_option("--banks", options->keepBanks, "keep the first N banks, whatever the rest hold")
        ->type_name("N")
        ->check(CLI::Range(std::int64_t{0}, std::int64_t{1} << 40));
    app.add_option("INPUT", options->input, "BIN or CPR file to read, or '-'; it is not changed")
        ->type_name("PATH")
        ->required();
    app.add_option("OUTPUT", options->output, "file to write, or '-'; an existing file is replaced")
        ->type_name("PATH")
        ->required();
    return [options] { return RunTrim(*options); };
}

} // namespace

const Command kTrim = {
    "trim", "banksmith-cli trim [--banks N] INPUT OUTPUT",
    "Write a cartridge without the banks past its program: the banks past a known cartridge the "
    "image begins with, or else the trailing banks that hold only 0x00 or only 0xFF. A CPR stays "
    "a CPR (read as cpr2bin reads it, written as bin2cpr writes the kept banks), a BIN a BIN. "
    "Says on stderr what it dropped",
    DeclareTrim};

} // namespace banksmith::cli
