// extract: one file per bank in a folder; bank files that exist are replaced
// only with --force.
#include <CLI/CLI.hpp>

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "cli/command.h"
#include "inspect/bank_extract.h"

namespace banksmith::cli {

namespace {

struct ExtractOptions {
    bool limitTo128k = false;
    std::string prefix = "bank";
    bool force = false; // replace bank files that exist
    std::string input;  // a CPR image; "-" is standard input
    std::string folder;
};

// FOLDER/NAME for the plan's bank `index`.
std::string BankPath(const ExtractOptions& options, const ExtractPlan& plan, std::int64_t index)
{
    return (PathOfName(options.folder) / PathOfName(plan.FileName(index))).u8string();
}

// The bank files, opened in the folder by the plan's names.
class BankFileOutputs : public BankOutputs {
public:
    BankFileOutputs(const ExtractOptions& options, const ExtractPlan& plan)
        : options_(options), plan_(plan)
    {
    }

    ConversionResult Open(std::int64_t index, std::ostream*& stream) override
    {
        bank_ = std::make_unique<NamedOutput>(BankPath(options_, plan_, index));
        stream = &bank_->Stream();
        return bank_->Open(options_.force ? OutputMode::Replace : OutputMode::CreateNew);
    }

    ConversionResult Close() override { return bank_->Close(); }

    Endpoint Described() const { return bank_ ? bank_->Described() : Endpoint{}; }

private:
    const ExtractOptions& options_;
    const ExtractPlan& plan_;
    std::unique_ptr<NamedOutput> bank_; // the bank file opened last
};

// Refuses a bank file that is the input, and, unless forced, one that
// exists; then makes the folder if missing.
int PrepareBankFiles(const ExtractOptions& options, const ExtractPlan& plan,
                     const NamedInput& input)
{
    for (std::int64_t index = 0; index < plan.banks; ++index) {
        const std::string name = BankPath(options, plan, index);
        if (NamesSameFile(input.Name(), name))
            return ReportConversion(ConversionResult::SameFile, input.Described(),
                                    NamedOutput(name).Described());
        std::error_code error;
        if (!options.force &&
            std::filesystem::exists(std::filesystem::symlink_status(PathOfName(name), error)))
            return Fail(kOutputOpenFailed, "bank file " + Quoted(name) +
                                               " exists; nothing was written (--force replaces "
                                               "bank files)");
    }
    std::error_code error;
    std::filesystem::create_directories(PathOfName(options.folder), error);
    if (error)
        return Fail(
            kOutputOpenFailed,
            WithReason("cannot make output folder " + Quoted(options.folder), error.message()));
    return kSuccess;
}

// The input is read twice: once to count the banks.
int RunExtract(const ExtractOptions& options)
{
    NamedInput input(options.input);
    if (const ConversionResult opened = input.Open(InputAccess::Seekable);
        opened != ConversionResult::Done)
        return ReportConversion(opened, input.Described(), Endpoint{});
    const ExtractPlan plan = PlanExtract(input.Stream(), options.limitTo128k, options.prefix);
    if (plan.outcome != ConversionResult::Done)
        return ReportConversion(plan.outcome, input.Described(), Endpoint{});
    if (!plan.refusal.empty())
        return Fail(kLayoutRefused,
                    "cannot extract " + input.Described().what + ": " + plan.refusal);
    if (const int status = PrepareBankFiles(options, plan, input); status != kSuccess)
        return status;
    BankFileOutputs banks(options, plan);
    const ConversionResult result = WriteExtract(input.Stream(), plan, banks);
    return ReportConversion(result, input.Described(), banks.Described());
}

Runner DeclareExtract(CLI::App& app)
{
    auto options = std::make_shared<ExtractOptions>();
    app.add_flag("--limit-128k", options->limitTo128k,
                 "cut the image where cpr2bin --limit-128k stops");
    app.add_option("--prefix", options->prefix, "file name stem of the banks")
        ->option_text("NAME (default bank)");
    app.add_flag("--force", options->force,
                 "replace bank files that exist; without it, nothing is written if any does");
    app.add_option("INPUT", options->input, "CPR image to read; '-' is standard input")
        ->type_name("PATH")
        ->required();
    app.add_option("DIR", options->folder, "folder for the banks, made if missing")
        ->type_name("PATH")
        ->required();
    return [options] { return RunExtract(*options); };
}

} // namespace

const Command kExtract = {
    "extract", "banksmith-cli extract [--limit-128k] [--prefix NAME] [--force] INPUT DIR",
    "Write the BIN image that cpr2bin gives as one file per 16 KiB bank, DIR/bank00.bin, "
    "bank01.bin, ..., the last completed with zero bytes (an extended \"CXME\" file: its pages "
    "by their numbers); build with the same files gives back the banks",
    DeclareExtract};

} // namespace banksmith::cli
