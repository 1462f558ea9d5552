// extract: one file per bank in a folder; bank files that exist are replaced
// only with --force.
#include <CLI/CLI.hpp>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "cli/command.h"
#include "inspect/edit/extract.h"
#include "inspect/report/symbol_chunk.h"

namespace banksmith::cli {

namespace {

struct ExtractOptions {
    bool limitTo128k = false;
    std::string prefix = "bank";
    bool force = false;  // replace bank files that exist
    std::string symbols; // a file for the records of rasm's symbol chunk
    std::string input;   // a CPR image; "-" is standard input
    std::string folder;
};

// FOLDER/NAME for the plan's bank `index`.
std::string BankPath(const ExtractOptions& options, const ExtractPlan& plan, std::int64_t index)
{
    return (PathOfName(options.folder) / PathOfName(plan.FileName(index))).u8string();
}

// The bank files, written in the folder under temporary names and given the
// plan's names only once all are written, so that a failure leaves no bank
// file changed.
class BankFileOutputs : public BankOutputs {
public:
    BankFileOutputs(const ExtractOptions& options, const ExtractPlan& plan)
        : options_(options), plan_(plan)
    {
    }

    ConversionResult Open(std::int64_t index, std::ostream*& stream) override
    {
        banks_.push_back(std::make_unique<NamedOutput>(BankPath(options_, plan_, index)));
        stream = &banks_.back()->Stream();
        return banks_.back()->Open(OutputMode::WholeFile);
    }

    ConversionResult Close() override { return banks_.back()->Close(); }

    // Gives every bank file its name: Done, or the failure of the first that
    // could not be renamed.
    ConversionResult Commit()
    {
        for (failed_ = 0; failed_ < banks_.size(); ++failed_)
            if (const ConversionResult result = banks_[failed_]->Commit();
                result != ConversionResult::Done)
                return result;
        return ConversionResult::Done;
    }

    // The bank file that failed: the one opened last, or the one Commit
    // could not rename.
    Endpoint Described() const
    {
        if (banks_.empty())
            return Endpoint{};
        return banks_[failed_ < banks_.size() ? failed_ : banks_.size() - 1]->Described();
    }

private:
    const ExtractOptions& options_;
    const ExtractPlan& plan_;
    std::vector<std::unique_ptr<NamedOutput>> banks_;
    std::size_t failed_ = SIZE_MAX;
};

// Refuses a bank file that is the input, and, unless forced, one that
// exists; then makes the folder if missing, and says so in `madeFolder`.
int PrepareBankFiles(const ExtractOptions& options, const ExtractPlan& plan,
                     const NamedInput& input, bool& madeFolder)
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
    madeFolder = std::filesystem::create_directories(PathOfName(options.folder), error);
    if (error)
        return Fail(
            kOutputOpenFailed,
            WithReason("cannot make output folder " + Quoted(options.folder), error.message()));
    return kSuccess;
}

// The records of the input's symbol chunks, one a line, into their file.
int ExtractSymbols(const ExtractOptions& options, NamedInput& input)
{
    NamedOutput output(options.symbols);
    if (NamesSameFile(input.Name(), options.symbols))
        return ReportConversion(ConversionResult::SameFile, input.Described(), output.Described());
    input.Stream().clear();
    input.Stream().seekg(0);
    std::int64_t chunks = 0;
    std::int64_t records = 0;
    const ConversionResult result = WriteOutput(
        output,
        [&](std::ostream& out) { return WriteSymbols(input.Stream(), out, chunks, records); },
        OutputMode::WholeFile);
    if (result != ConversionResult::Done)
        return ReportConversion(result, input.Described(), output.Described());
    if (chunks == 0)
        WriteErrorLine("note: " + input.Described().what +
                       " has no symbol chunk (\"REMU\"): " + Quoted(options.symbols) + " is empty");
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
    bool madeFolder = false;
    if (const int status = PrepareBankFiles(options, plan, input, madeFolder); status != kSuccess)
        return status;
    int status = kSuccess;
    {
        BankFileOutputs banks(options, plan);
        ConversionResult result = WriteExtract(input.Stream(), plan, banks);
        if (result == ConversionResult::Done)
            result = banks.Commit();
        status = ReportConversion(result, input.Described(), banks.Described());
    } // the temporary files that are left go here
    // A folder made for a failed run goes too, if it is empty.
    if (status != kSuccess && madeFolder) {
        std::error_code error;
        std::filesystem::remove(PathOfName(options.folder), error);
    }
    if (status == kSuccess && !options.symbols.empty())
        status = ExtractSymbols(options, input);
    return status;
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
    app.add_option("--symbols", options->symbols,
                   "also write the records of rasm's symbol chunk (\"REMU\": labels, "
                   "breakpoints, comments) to this file, one a line")
        ->option_text("FILE");
    app.add_option("INPUT", options->input, "CPR image to read; '-' is standard input")
        ->type_name("INPUT")
        ->required();
    app.add_option("DIR", options->folder, "folder for the banks, made if missing")
        ->type_name("DIR")
        ->required();
    return [options] { return RunExtract(*options); };
}

} // namespace

const Command kExtract = {
    "extract",
    "banksmith-cli extract [--limit-128k] [--prefix NAME] [--force] [--symbols FILE] INPUT DIR",
    "Write the BIN image that cpr2bin gives as one file per 16 KiB bank, DIR/bank00.bin, "
    "bank01.bin, ..., the last completed with zero bytes (an extended \"CXME\" file: its pages "
    "by their numbers; a BIN image: its own bytes); build with the same files gives back the "
    "banks",
    DeclareExtract};

} // namespace banksmith::cli
