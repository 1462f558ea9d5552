// diff: two cartridges compared bank by bank; exit 0 when the same, 1 when
// they differ, as cmp does.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "cli/choice_option.h"
#include "cli/command.h"
#include "inspect/compare/image_diff.h"
#include "inspect/readers/reader_models.h"

namespace banksmith::cli {

namespace {

// Runs the diff command: both files are opened for seeking, and ComparedBanks turns each into a
// bank source, either the image itself or, with --reader, the banks that modelled reader loads.
// DiffBanks compares the two sources into an ImageDiff, which WriteDiffReport prints to stdout as
// text or JSON; the exit status then says whether any bank differed.
struct DiffOptions {
    bool json = false;
    std::string reader; // a modelled reader's id; empty: the images
    std::vector<std::string> files;
};

int RunDiff(const DiffOptions& options)
{
    const std::string names[2] = {options.files[0], options.files[1]};
    // Standard input can be read only once, so it may stand for only one of the two files.
    if (names[0] == kStandardStream && names[1] == kStandardStream)
        return Fail(kUsage, "standard input can be only one of the two files");
    // A non-empty answer from NoSuchReader is the message for an unknown --reader id, reported as
    // a usage error.
    if (const std::string unknown = NoSuchReader(options.reader); !unknown.empty())
        return Fail(kUsage, unknown);
    NamedInput inputs[2] = {NamedInput(names[0]), NamedInput(names[1])};
    std::unique_ptr<BankSource> sources[2];
    for (int i = 0; i < 2; ++i) {
        NamedInput& input = inputs[i];
        // Seekable: an extended file's pages, and a reader's banks, are read
        // from where a first walk found them.
        if (const ConversionResult opened = input.Open(InputAccess::Seekable);
            opened != ConversionResult::Done)
            return ReportConversion(opened, input.Described(), Endpoint{});
        ConversionResult outcome = ConversionResult::Done;
        std::string refusal;
        // ComparedBanks either sets outcome when reading failed or gives null with a refusal when
        // the file cannot be compared; the outcome is tested first.
        sources[i] = ComparedBanks(input.Stream(), options.reader, outcome, refusal);
        if (outcome != ConversionResult::Done)
            return ReportConversion(outcome, input.Described(), Endpoint{});
        if (!sources[i])
            return Fail(kLayoutRefused,
                        "cannot compare " + input.Described().what + ": " + refusal);
    }
    ImageDiff diff;
    int failed = 0;
    // failed numbers the source whose read failed, 1 or 2, hence failed - 1 for its input.
    if (const ConversionResult result = DiffBanks(*sources[0], *sources[1], diff, failed);
        result != ConversionResult::Done)
        return ReportConversion(result, inputs[failed - 1].Described(), Endpoint{});

    NamedOutput output(kStandardStream);
    const ConversionResult written = WriteOutput(output, [&](std::ostream& out) {
        WriteDiffReport(out, names, diff, options.json);
        return ConversionResult::Done; // a failed write shows when the output closes
    });
    if (written != ConversionResult::Done)
        return ReportConversion(written, Endpoint{}, output.Described());
    // kWarnings is the status for cartridges that differ.
    return diff.differences.empty() ? kSuccess : kWarnings;
}

// Accepts any word, so that an unknown reader gets diff's own message, and
// names the readers' ids for --help.
CLI::Validator ReaderIds()
{
    // Joins the ids with commas for the label: ids a and b give "{a,b}".
    std::string ids;
    for (const auto& reader : kReaderIds)
        ids += std::string(ids.empty() ? "" : ",") + reader.name;
    return CLI::Validator([](const std::string&) { return std::string(); }, "{" + ids + "}");
}

Runner DeclareDiff(CLI::App& app)
{
    auto options = std::make_shared<DiffOptions>();
    app.add_flag("--json", options->json, "print one JSON object");
    OfferWords(
        app.add_option("--reader", options->reader,
                       "compare the banks that this modelled reader loads from a CPR (a reader of "
                       "info's verdicts, such as mame); 9 when it does not load a file whole")
            ->type_name("ID")
            ->check(ReaderIds()),
        kReaderIds.Names());
    app.add_option("FILES", options->files, "the two BIN or CPR files; '-' reads standard input")
        ->type_name("FILE FILE")
        ->expected(2)
        ->required();
    return [options] { return RunDiff(*options); };
}

} // namespace

const Command kDiff = {
    "diff", "banksmith-cli diff [--json] [--reader ID] FILE FILE",
    "Compare two cartridges, BIN or CPR in any mix, bank by bank: the image that cpr2bin gives of "
    "a CPR (of an extended \"CXME\" file, its pages by their numbers), a BIN as it is, each last "
    "bank completed with zero bytes; print each bank that "
    "differs (exit 0 same, 1 different)",
    DeclareDiff};

} // namespace banksmith::cli
