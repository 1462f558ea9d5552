// bin2cpr and cpr2bin: their options, and the choice between one conversion
// and a batch.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/conversion_commands.h"

namespace banksmith::cli {

namespace {

// Declares bin2cpr and cpr2bin through one function, the two differing only in direction, help
// text and batch extension. The runner chooses between ConvertOne for an INPUT OUTPUT pair and
// ConvertBatch when -o names a folder, after checking that the words fit the chosen mode.
struct ConversionOptions {
    std::vector<std::string> files; // INPUT OUTPUT, or a batch's inputs
    std::string outputFolder;
    bool limitTo128k = false;
};

// -o decides the mode. Example: "a.bin b.cpr" converts one file; "-o out a.bin" is a batch of one;
// three files without -o, or -o with no files, are usage failures.
int RunConversion(const Command& command, Direction direction, const ConversionOptions& options)
{
    const std::vector<std::string>& files = options.files;
    const bool batch = !options.outputFolder.empty();
    if (batch ? files.empty() : files.size() != 2)
        return UsageFailure(command, "give INPUT and OUTPUT, or -o DIR and one or more inputs");
    if (!batch)
        return ConvertOne(direction, files[0], files[1], options.limitTo128k);
    // Each batch output is named after its input, which '-' cannot give.
    if (std::find(files.begin(), files.end(), kStandardStream) != files.end())
        return UsageFailure(command, "'-' (standard input) cannot be in a batch");
    return ConvertBatch(direction, files, options.outputFolder, options.limitTo128k);
}

// Both commands share these options; only the --limit-128k help, the batch extension and the
// direction differ.
Runner DeclareConversion(CLI::App& app, const Command& command, Direction direction,
                         const char* limitHelp, const char* extension)
{
    auto options = std::make_shared<ConversionOptions>();
    app.add_flag("--limit-128k", options->limitTo128k, limitHelp);
    app.add_option("-o,--output-dir", options->outputFolder,
                   std::string("convert every INPUT into DIR, which must exist, each output "
                               "named after its input with the last extension replaced by ") +
                       extension + "; one line on stderr per input that fails")
        ->type_name("DIR");
    app.add_option("FILES", options->files,
                   "INPUT OUTPUT: the file to read and the file to write, which is replaced if "
                   "it exists; '-' is standard input or output. With -o: the inputs")
        ->option_text("INPUT OUTPUT, or with -o: INPUT...");
    // command is captured by reference; kBin2Cpr and kCpr2Bin are namespace-scope constants that
    // outlive the runner.
    return [&command, direction, options] { return RunConversion(command, direction, *options); };
}

Runner DeclareBin2Cpr(CLI::App& app)
{
    return DeclareConversion(
        app, kBin2Cpr, Direction::BinToCpr,
        "write exactly 8 chunks (128 KiB): a longer input is cut, a shorter one filled with 0",
        ".cpr");
}

Runner DeclareCpr2Bin(CLI::App& app)
{
    return DeclareConversion(
        app, kCpr2Bin, Direction::CprToBin,
        "stop after the chunk with which the output reaches 128 KiB; adds no bytes", ".bin");
}

} // namespace

const Command kBin2Cpr = {"bin2cpr",
                          "banksmith-cli bin2cpr [--limit-128k] INPUT OUTPUT\n"
                          "   or: banksmith-cli bin2cpr [--limit-128k] -o DIR INPUT...",
                          "Convert a raw BIN image to a CPR image, one chunk per 16 KiB block",
                          DeclareBin2Cpr};

const Command kCpr2Bin = {
    "cpr2bin",
    "banksmith-cli cpr2bin [--limit-128k] INPUT OUTPUT\n"
    "   or: banksmith-cli cpr2bin [--limit-128k] -o DIR INPUT...",
    "Convert a CPR image to a raw BIN image: the data of its chunks in file order", DeclareCpr2Bin};

} // namespace banksmith::cli
