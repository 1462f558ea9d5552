// trim: a cartridge without the banks past its program.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "inspect/edit/trim.h"

namespace banksmith::cli {

namespace {

// Declares the trim command, which writes a cartridge without the banks past its program, from an
// INPUT OUTPUT pair or, with --in-place, file by file through RunFiles. For each input, RunTrimOne
// has RunPlannedWrite plan with PlanTrim, write with WriteTrim, and report one line made from the
// plan. keepBanks starts at kTrimDecides, the value PlanTrim receives when --banks is not given.
// DeclareTrim shares the options with the runner it returns.
struct TrimOptions {
    std::int64_t keepBanks = kTrimDecides;
    bool inPlace = false;
    std::vector<std::string> files; // INPUT OUTPUT, or with --in-place the files
};

int RunTrimOne(const TrimOptions& options, const std::string& input, const std::string& output)
{
    return RunPlannedWrite(
        input, output, options.inPlace, "trim",
        [&options](std::istream& input) { return PlanTrim(input, options.keepBanks); }, WriteTrim,
        [](const TrimPlan& plan) {
            // Exactly one line is reported. An empty dropped text with 8 banks gives "nothing to
            // drop: wrote the same 8 banks". Otherwise it reads "dropped ...; kept N banks", with
            // "bank" when keep is 1.
            return std::vector<std::string>{
                plan.dropped.empty()
                    ? "nothing to drop: wrote the same " + std::to_string(plan.banks) + " banks"
                    : "dropped " + plan.dropped + "; kept " + std::to_string(plan.keep) +
                          (plan.keep == 1 ? " bank" : " banks")};
        });
}

int RunTrim(const TrimOptions& options)
{
    return RunFiles(kTrim, options.inPlace, options.files,
                    [&options](const std::string& input, const std::string& output) {
                        return RunTrimOne(options, input, output);
                    });
}

Runner DeclareTrim(CLI::App& app)
{
    auto options = std::make_shared<TrimOptions>();
    // The validator parses the text as a 64-bit integer. An empty returned string accepts the
    // value, and any other string is the error shown. A non-number and a number below
    // kTrimLeastBanks are both refused.
    const CLI::Validator atLeastOne(
        [](std::string& text) {
            std::int64_t banks = 0;
            if (CLI::detail::lexical_cast(text, banks) && banks >= kTrimLeastBanks)
                return std::string();
            return "keeps " + std::to_string(kTrimLeastBanks) + " bank or more, not '" + text + "'";
        },
        "N");
    // The check runs on the option's text before the value is stored in keepBanks.
    app.add_option("--banks", options->keepBanks, "keep the first N banks, whatever the rest hold")
        ->type_name("N")
        ->check(atLeastOne);
    AddInPlaceOption(app, options->inPlace);
    app.add_option("FILES", options->files,
                   "INPUT OUTPUT: the BIN or CPR file to read, or '-', which is not changed, and "
                   "the file to write, or '-', which is replaced if it exists. With --in-place: "
                   "the files to trim")
        ->option_text("INPUT OUTPUT, or with --in-place: FILE...");
    return [options] { return RunTrim(*options); };
}

} // namespace

const Command kTrim = {
    "trim",
    "banksmith-cli trim [--banks N] INPUT OUTPUT\n"
    "   or: banksmith-cli trim --in-place [--banks N] FILE...",
    "Write a cartridge without the banks past its program: the banks past a known cartridge the "
    "image begins with, or else the trailing banks that hold only 0x00 or only 0xFF. A CPR stays "
    "a CPR (read as cpr2bin reads it, written as bin2cpr writes the kept banks), a BIN a BIN. "
    "Says on stderr what it dropped",
    DeclareTrim};

} // namespace banksmith::cli
