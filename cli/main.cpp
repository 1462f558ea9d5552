// banksmith-cli: converts, inspects and builds CPC Plus cartridge images from
// the command line, over the same core as the Windows program.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>
#include <vector>

#include "cartridge_build.h"
#include "cartridge_image.h"
#include "cpr_fix.h"
#include "cpr_report.h"
#include "cpr_stream.h"
#include "exit_status.h"
#include "file_streams.h"
#include "version.h"

using namespace banksmith;
using namespace banksmith::cli;

namespace {

const char kProgram[] = "banksmith-cli";

const char kExitStatuses[] = R"(Exit status:
  0  success; for info: the file has no warning
  1  info: the file has warnings
  2  usage error
  3  an input file cannot be opened
  4  the output file cannot be opened for writing
  5  the output file is an input file; nothing is written
  6  an input file cannot be read
  7  the output file cannot be written; it keeps what was written before
  8  the BIN image is too large for a CPR image
  9  build: a bank past 31, or two files on one bank; fix: no one
     cartridge to write (the ids and the file order disagree, more
     than 32 banks, or no data)
  10 an internal error, such as running out of memory)";

struct CommandUsage {
    const char* command;
    const char* usage;
};

const CommandUsage kUsages[] = {
    {kProgram, "banksmith-cli COMMAND ...  (commands: bin2cpr, cpr2bin, info, fix, build)"},
    {"bin2cpr", "banksmith-cli bin2cpr [--limit-128k] INPUT OUTPUT"},
    {"cpr2bin", "banksmith-cli cpr2bin [--limit-128k] INPUT OUTPUT"},
    {"info", "banksmith-cli info [--json] FILE"},
    {"fix", "banksmith-cli fix [--by-id | --by-order] INPUT OUTPUT"},
    {"build", "banksmith-cli build [--fill BYTE] OUTPUT BANK=FILE [BANK=FILE ...]"},
};

std::string UsageOf(const std::string& command)
{
    for (const CommandUsage& entry : kUsages) {
        if (command == entry.command)
            return entry.usage;
    }
    return kUsages[0].usage;
}

// CLI11's help with our own usage lines, which name BANK=FILE and the like.
class UsageFormatter : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App* app, std::string) const override
    {
        return "Usage: " + UsageOf(app->get_name()) + "\n";
    }
};

int UsageError(const CLI::App& app, const CLI::ParseError& error)
{
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    const std::string command = chosen.empty() ? kProgram : chosen.front()->get_name();
    const std::string helpCommand =
        chosen.empty() ? std::string(kProgram) : std::string(kProgram) + " " + command;
    std::cerr << kProgram << ": " << error.what() << '\n'
              << "Usage: " << UsageOf(command) << '\n'
              << "Run '" << helpCommand << " --help' for more." << std::endl;
    return kUsage;
}

struct Arguments {
    std::string input;
    std::string output;
    bool limitTo128k = false;
    bool json = false;
    bool byId = false;
    bool byOrder = false;
    std::vector<std::string> banks;
    std::string fill = "0";
};

CLI::App* AddConversion(CLI::App& app, const char* name, const char* description,
                        const char* limitHelp, Arguments& args)
{
    CLI::App* command = app.add_subcommand(name, description);
    command->add_flag("--limit-128k", args.limitTo128k, limitHelp);
    command->add_option("INPUT", args.input, "file to read")->type_name("PATH")->required();
    command->add_option("OUTPUT", args.output, "file to write; an existing file is replaced")
        ->type_name("PATH")
        ->required();
    return command;
}

CLI::App* AddInfo(CLI::App& app, Arguments& args)
{
    CLI::App* command = app.add_subcommand(
        "info", "Print a CPR image's header, its chunks, the size of the BIN image that cpr2bin "
                "gives, and a warning for each thing that CPR readers disagree on");
    command->add_flag("--json", args.json, "print the same facts as one JSON object");
    command->add_option("FILE", args.input, "CPR image to inspect")->type_name("PATH")->required();
    return command;
}

CLI::App* AddFix(CLI::App& app, Arguments& args)
{
    CLI::App* command = app.add_subcommand(
        "fix", "Write the canonical CPR of the cartridge a CPR image holds, which every modelled "
               "reader loads alike: chunks \"cb00\" upward in order, 16384 bytes each, nothing "
               "else. Prints what it changed on standard error");
    CLI::Option* byId = command->add_flag(
        "--by-id", args.byId,
        "where ids and file order disagree, put chunks in the banks their ids name");
    command
        ->add_flag("--by-order", args.byOrder,
                   "where ids and file order disagree, put chunks in banks in file order")
        ->excludes(byId);
    command->add_option("INPUT", args.input, "CPR image to read; it is not changed")
        ->type_name("PATH")
        ->required();
    command->add_option("OUTPUT", args.output, "CPR image to write; an existing file is replaced")
        ->type_name("PATH")
        ->required();
    return command;
}

CLI::App* AddBuild(CLI::App& app, Arguments& args)
{
    CLI::App* command = app.add_subcommand(
        "build", "Make one CPR image from BIN files, each placed at its 16 KiB bank (0 to 31). "
                 "A file covers as many banks as its length needs; the rest of its last bank, "
                 "and every bank up to the highest covered that no file covers, hold the fill "
                 "byte");
    const CLI::Validator byte(
        [](std::string& text) {
            unsigned char value = 0;
            return ParseByte(text, value) ? std::string() : "'" + text + "' is not a byte";
        },
        "BYTE");
    const CLI::Validator bankFile(
        [](std::string& text) {
            BankFile parsed;
            return ParseBankFile(text, parsed) ? std::string() : "'" + text + "' is not BANK=FILE";
        },
        "BANK=FILE");
    command->add_option("--fill", args.fill, "byte for unused space: 0 to 255, or 0x00 to 0xFF")
        ->check(byte)
        ->option_text("BYTE (default 0)");
    command->add_option("OUTPUT", args.output, "CPR image to write; an existing file is replaced")
        ->type_name("PATH")
        ->required();
    command->add_option("BANKS", args.banks, "the BIN file FILE placed from bank BANK")
        ->check(bankFile)
        ->option_text("BANK=FILE ... REQUIRED")
        ->required();
    return command;
}

int RunInfo(const std::string& path, bool json)
{
    const std::unique_ptr<CprReport> report =
        json ? MakeJsonReport(std::cout, path) : MakeTextReport(std::cout, path);
    bool hasWarnings = false;
    const ConversionResult result = InspectCpr(path, *report, hasWarnings);
    std::cout.flush();
    if (result != ConversionResult::Done)
        return ReportConversion(result, path, std::string());
    return hasWarnings ? kWarnings : kSuccess;
}

int RunFix(const Arguments& args)
{
    InputFile inputFile(args.input);
    if (!inputFile.IsOpen())
        return ReportConversion(ConversionResult::InputOpenFailed, args.input, args.output);
    if (NameSameFile(args.input, args.output))
        return ReportConversion(ConversionResult::SameFile, args.input, args.output);
    std::istream& input = inputFile.Stream();
    if (!InputReadable(input))
        return ReportConversion(ConversionResult::ReadFailed, args.input, args.output);

    const FixReading reading = args.byId      ? FixReading::ById
                               : args.byOrder ? FixReading::ByOrder
                                              : FixReading::Unchosen;
    const FixPlan plan = PlanFix(input, reading);
    if (plan.outcome != ConversionResult::Done)
        return ReportConversion(plan.outcome, args.input, args.output);
    if (!plan.refusal.empty())
        return Fail(kLayoutRefused, "cannot fix " + Quoted(args.input) + ": " + plan.refusal);

    OutputFile outputFile(args.output);
    if (!outputFile.IsOpen())
        return ReportConversion(ConversionResult::OutputOpenFailed, args.input, args.output);
    ConversionResult result = WriteFix(input, plan, outputFile.Stream());
    if (!outputFile.Close() && result == ConversionResult::Done)
        result = ConversionResult::WriteFailed;
    if (result != ConversionResult::Done)
        return ReportConversion(result, args.input, args.output);
    for (const std::string& change : plan.changes)
        std::cerr << change << '\n';
    if (plan.changesNotListed > 0)
        std::cerr << "and " << plan.changesNotListed << " more changes\n";
    return kSuccess;
}

int RunBuild(const Arguments& args)
{
    std::vector<BankFile> files(args.banks.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        ParseBankFile(args.banks[i], files[i]); // checked while parsing
    unsigned char fill = 0;
    ParseByte(args.fill, fill);
    return BuildCartridge(args.output, files, fill);
}

int Run(int argc, char** argv)
{
    CLI::App app("Converts, inspects and builds cartridge images of the Amstrad CPC Plus and "
                 "GX4000: raw BIN images and CPR images (RIFF \"AMS!\").",
                 kProgram);
    app.formatter(std::make_shared<UsageFormatter>());
    app.set_version_flag("--version", std::string(kProgram) + " " + BANKSMITH_VERSION_STRING);
    app.require_subcommand(1);
    app.footer(kExitStatuses);

    Arguments args;
    CLI::App* bin2cpr = AddConversion(
        app, "bin2cpr", "Convert a raw BIN image to a CPR image, one chunk per 16 KiB block",
        "write exactly 8 chunks (128 KiB): a longer input is cut, a shorter one filled with 0",
        args);
    CLI::App* cpr2bin = AddConversion(
        app, "cpr2bin",
        "Convert a CPR image to a raw BIN image: the data of its chunks in file order",
        "stop after the chunk with which the output reaches 128 KiB; adds no bytes", args);
    CLI::App* info = AddInfo(app, args);
    CLI::App* fix = AddFix(app, args);
    CLI::App* build = AddBuild(app, args);

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& done) {
        return app.exit(done); // --help or --version
    } catch (const CLI::ParseError& error) {
        return UsageError(app, error);
    }

    if (bin2cpr->parsed())
        return ReportConversion(ConvertBinToCpr(args.input, args.output, args.limitTo128k),
                                args.input, args.output);
    if (cpr2bin->parsed())
        return ReportConversion(ConvertCprToBin(args.input, args.output, args.limitTo128k),
                                args.input, args.output);
    if (info->parsed())
        return RunInfo(args.input, args.json);
    if (fix->parsed())
        return RunFix(args);
    if (build->parsed())
        return RunBuild(args);
    return kUsage;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        // Only running out of memory gets here; say so rather than abort.
        return Fail(kInternalError, error.what());
    }
}
