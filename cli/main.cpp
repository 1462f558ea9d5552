// banksmith-cli: converts, inspects, takes apart and builds CPC Plus cartridge
// images from the command line, over the same core as the Windows program.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "cli/bank_extract.h"
#include "cli/cartridge_build.h"
#include "cli/cartridge_diff.h"
#include "cli/conversion_commands.h"
#include "cli/descriptors.h"
#include "cli/exit_status.h"
#include "cli/identify.h"
#include "cli/named_streams.h"
#include "core/cartridge_image.h"
#include "core/version.h"
#include "inspect/cartridge_trim.h"
#include "inspect/cpr_fix.h"
#include "inspect/cpr_report.h"

using namespace banksmith;
using namespace banksmith::cli;

namespace {

const char kProgram[] = "banksmith-cli";

const char kExitStatuses[] = R"(Exit status:
  0  success; for info: the file has no warning
  1  info: the file has warnings; id: a file is not a known cartridge;
     diff: the cartridges differ
  2  usage error; a batch that would write two inputs to one file
  3  an input file cannot be opened
  4  an output file or folder cannot be opened for writing; extract: a bank file exists
  5  the output file is an input file; nothing is written
  6  an input cannot be read, or its temporary copy cannot be made
  7  an output cannot be written (a full disk, a closed pipe); it keeps what was written
  8  the BIN image is too large for a CPR image
  9  build: a bank past 31, or two files on one bank; fix: no one cartridge
     to write (ids and file order disagree, more than 32 banks, or no data);
     trim: ids and file order disagree; diff --reader: the reader does not load a file
  10 an internal error, such as running out of memory
A batch, and id, exit with the highest status among their inputs.)";

struct CommandUsage {
    const char* command;
    const char* usage;
};

const CommandUsage kUsages[] = {
    {kProgram, "banksmith-cli COMMAND ...  (commands: bin2cpr, cpr2bin, info, fix, id, diff, trim, "
               "build, extract)"},
    {"bin2cpr", "banksmith-cli bin2cpr [--limit-128k] INPUT OUTPUT\n"
                "   or: banksmith-cli bin2cpr [--limit-128k] -o DIR INPUT ..."},
    {"cpr2bin", "banksmith-cli cpr2bin [--limit-128k] INPUT OUTPUT\n"
                "   or: banksmith-cli cpr2bin [--limit-128k] -o DIR INPUT ..."},
    {"info", "banksmith-cli info [--json] FILE"},
    {"fix", "banksmith-cli fix [--by-id | --by-order] [--format FORMAT] INPUT OUTPUT"},
    {"id", "banksmith-cli id [--json] FILE ..."},
    {"diff", "banksmith-cli diff [--json] [--reader ID] FILE FILE"},
    {"trim", "banksmith-cli trim [--banks N] INPUT OUTPUT"},
    {"build",
     "banksmith-cli build [--fill BYTE] [--format FORMAT] OUTPUT BANK=FILE [BANK=FILE ...]"},
    {"extract", "banksmith-cli extract [--limit-128k] [--prefix NAME] [--force] INPUT DIR"},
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

// A usage error of `command` (kProgram for none): the message, the usage and
// where to read more.
int UsageFailure(const std::string& command, const std::string& message)
{
    const std::string helpCommand =
        command == kProgram ? command : std::string(kProgram) + " " + command;
    WriteErrorLine(std::string(kProgram) + ": " + message);
    WriteErrorLine("Usage: " + UsageOf(command));
    WriteErrorLine("Run '" + helpCommand + " --help' for more.");
    return kUsage;
}

int UsageError(const CLI::App& app, const CLI::ParseError& error)
{
    const std::vector<CLI::App*> chosen = app.get_subcommands();
    return UsageFailure(chosen.empty() ? kProgram : chosen.front()->get_name(), error.what());
}

struct Arguments {
    std::vector<std::string> files; // bin2cpr, cpr2bin: INPUT OUTPUT, or a batch's inputs; id
    std::string outputFolder;
    std::string input;
    std::string output;
    bool limitTo128k = false;
    bool json = false;
    bool byId = false;
    bool byOrder = false;
    std::vector<std::string> banks;
    std::string fill = "0";
    std::string format = "standard";
    std::int64_t keepBanks = kTrimDecides;
    std::string reader; // diff: a modelled reader's id
    ExtractRequest extract;
};

CLI::App* AddConversion(CLI::App& app, const char* name, const char* description,
                        const char* limitHelp, const char* extension, Arguments& args)
{
    CLI::App* command = app.add_subcommand(name, description);
    command->add_flag("--limit-128k", args.limitTo128k, limitHelp);
    command
        ->add_option("-o,--output-dir", args.outputFolder,
                     std::string("convert every INPUT into DIR, which must exist, each output "
                                 "named after its input with the last extension replaced by ") +
                         extension + "; one line on stderr per input that fails")
        ->type_name("DIR");
    command
        ->add_option("FILES", args.files,
                     "INPUT OUTPUT: the file to read and the file to write, which is replaced if "
                     "it exists; '-' is standard input or output. With -o: the inputs")
        ->option_text("INPUT OUTPUT, or with -o: INPUT ...");
    return command;
}

CLI::App* AddInfo(CLI::App& app, Arguments& args)
{
    CLI::App* command = app.add_subcommand(
        "info", "Print a CPR image's header, its chunks, the size and hashes of the BIN image "
                "that cpr2bin gives and the known cartridge it is, what each modelled CPR reader "
                "loads from it, and a warning for each thing that makes a reader load otherwise");
    command->add_flag("--json", args.json, "print the same facts as one JSON object");
    command
        ->add_option("FILE", args.input,
                     "CPR image to inspect; '-' reads standard input (\"file\" is then - in "
                     "the text and null in JSON)")
        ->type_name("PATH")
        ->required();
    return command;
}

// The layout build and fix write: --format standard|legacy|extended.
void AddFormatOption(CLI::App* command, Arguments& args)
{
    command
        ->add_option("--format", args.format,
                     "standard: banks 0 to 31; legacy: \"AMS!\" with banks up to \"cb95\"; "
                     "extended: \"CXME\" with pages 0 to 255 in slots of 32")
        ->check(CLI::IsMember({"standard", "legacy", "extended"}))
        ->option_text("FORMAT (default standard)");
}

CartridgeFormat ChosenFormat(const Arguments& args)
{
    return args.format == "legacy"     ? CartridgeFormat::Legacy
           : args.format == "extended" ? CartridgeFormat::Extended
                                       : CartridgeFormat::Standard;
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
    AddFormatOption(command, args);
    command->add_option("INPUT", args.input, "CPR image to read, or '-'; it is not changed")
        ->type_name("PATH")
        ->required();
    command
        ->add_option("OUTPUT", args.output,
                     "CPR image to write, or '-'; an existing file is replaced")
        ->type_name("PATH")
        ->required();
    return command;
}

CLI::App* AddId(CLI::App& app, Arguments& args)
{
    CLI::App* command = app.add_subcommand(
        "id", "Name the known cartridge each BIN or CPR file holds (a CPR begins with \"RIFF\" "
              "and has \"AMS!\" at byte 8), or say it is unknown");
    command->add_flag("--json", args.json, "print one JSON object per file, one a line");
    command->add_option("FILES", args.files, "BIN or CPR files; '-' reads standard input")
        ->type_name("PATH ...")
        ->required();
    return command;
}

CLI::App* AddTrim(CLI::App& app, Arguments& args)
{
    CLI::App* command = app.add_subcommand(
        "trim", "Write a cartridge without the banks past its program: the banks past a known "
                "cartridge the image begins with, or else the trailing banks that hold only 0x00 "
                "or only 0xFF. A CPR stays a CPR (read as cpr2bin reads it, written as bin2cpr "
                "writes the kept banks), a BIN a BIN. Says on stderr what it dropped");
    command->add_option("--banks", args.keepBanks, "keep the first N banks, whatever the rest hold")
        ->type_name("N")
        ->check(CLI::Range(std::int64_t{0}, std::int64_t{1} << 40));
    command->add_option("INPUT", args.input, "BIN or CPR file to read, or '-'; it is not changed")
        ->type_name("PATH")
        ->required();
    command
        ->add_option("OUTPUT", args.output, "file to write, or '-'; an existing file is replaced")
        ->type_name("PATH")
        ->required();
    return command;
}

CLI::App* AddDiff(CLI::App& app, Arguments& args)
{
    CLI::App* command = app.add_subcommand(
        "diff", "Compare two cartridges, BIN or CPR in any mix, bank by bank: the image that "
                "cpr2bin gives of a CPR, a BIN as it is, each last bank completed with zero "
                "bytes; print each bank that differs (exit 0 same, 1 different)");
    command->add_flag("--json", args.json, "print one JSON object");
    command
        ->add_option("--reader", args.reader,
                     "compare the banks that this modelled reader loads from a CPR (a reader of "
                     "info's verdicts, such as mame); 9 when it does not load a file whole")
        ->type_name("ID");
    command->add_option("FILES", args.files, "the two BIN or CPR files; '-' reads standard input")
        ->type_name("PATH PATH")
        ->expected(2)
        ->required();
    return command;
}

CLI::App* AddExtract(CLI::App& app, Arguments& args)
{
    CLI::App* command = app.add_subcommand(
        "extract", "Write the BIN image that cpr2bin gives as one file per 16 KiB bank, "
                   "DIR/bank00.bin, bank01.bin, ..., the last completed with zero bytes (an "
                   "extended \"CXME\" file: its pages by their numbers); build "
                   "with the same files gives back the banks");
    ExtractRequest& request = args.extract;
    command->add_flag("--limit-128k", request.limitTo128k,
                      "cut the image where cpr2bin --limit-128k stops");
    command->add_option("--prefix", request.prefix, "file name stem of the banks")
        ->option_text("NAME (default bank)");
    command->add_flag("--force", request.force,
                      "replace bank files that exist; without it, nothing is written if any does");
    command->add_option("INPUT", request.input, "CPR image to read; '-' is standard input")
        ->type_name("PATH")
        ->required();
    command->add_option("DIR", request.folder, "folder for the banks, made if missing")
        ->type_name("PATH")
        ->required();
    return command;
}

CLI::App* AddBuild(CLI::App& app, Arguments& args)
{
    CLI::App* command = app.add_subcommand(
        "build", "Make one CPR image from BIN files, each placed at its 16 KiB bank (0 to 31; "
                 "to 95 or to 255 with --format legacy or extended). "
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
    AddFormatOption(command, args);
    command
        ->add_option("OUTPUT", args.output,
                     "CPR image to write; an existing file is replaced; '-' is standard output")
        ->type_name("PATH")
        ->required();
    command
        ->add_option("BANKS", args.banks,
                     "the BIN file FILE placed from bank BANK; one FILE may be '-', standard "
                     "input")
        ->check(bankFile)
        ->option_text("BANK=FILE ... REQUIRED")
        ->required();
    return command;
}

int RunConversion(Direction direction, const CLI::App& command, const Arguments& args)
{
    const bool batch = !args.outputFolder.empty();
    if (batch ? args.files.empty() : args.files.size() != 2)
        return UsageFailure(command.get_name(),
                            "give INPUT and OUTPUT, or -o DIR and one or more inputs");
    if (!batch)
        return ConvertOne(direction, args.files[0], args.files[1], args.limitTo128k);
    if (std::find(args.files.begin(), args.files.end(), kStandardStream) != args.files.end())
        return UsageFailure(command.get_name(), "'-' (standard input) cannot be in a batch");
    return ConvertBatch(direction, args.files, args.outputFolder, args.limitTo128k);
}

// The input is measured before the report starts, so a pipe is read from a
// copy; the report goes to standard output as it is made.
int RunInfo(const std::string& name, bool json)
{
    NamedInput input(name);
    NamedOutput output(kStandardStream);
    ConversionResult result = input.Open(InputAccess::Seekable);
    if (result == ConversionResult::Done)
        result = output.Open();
    bool hasWarnings = false;
    if (result == ConversionResult::Done) {
        const std::optional<std::string> file =
            input.IsStandard() ? std::nullopt : std::optional<std::string>(name);
        const std::unique_ptr<CprReport> report =
            json ? MakeJsonReport(output.Stream(), file) : MakeTextReport(output.Stream(), name);
        result = InspectCpr(input.Stream(), *report, hasWarnings);
    }
    if (result == ConversionResult::Done)
        result = output.Close();
    if (result != ConversionResult::Done)
        return ReportConversion(result, input.Described(), output.Described());
    return hasWarnings ? kWarnings : kSuccess;
}

// fix and trim: the input is read through and a plan made before the output
// is opened, so that a refusal writes nothing. The plan's lines go to stderr
// once the output is written.
template <typename MakePlan, typename Write, typename Lines>
int RunPlannedWrite(const Arguments& args, const char* verb, MakePlan makePlan, Write write,
                    Lines lines)
{
    NamedInput input(args.input);
    NamedOutput output(args.output);
    const auto failed = [&](ConversionResult result) {
        return ReportConversion(result, input.Described(), output.Described());
    };
    if (const ConversionResult opened = input.Open(InputAccess::Seekable);
        opened != ConversionResult::Done)
        return failed(opened);
    if (NamesSameFile(args.input, args.output))
        return failed(ConversionResult::SameFile);

    const auto plan = makePlan(input.Stream());
    if (plan.outcome != ConversionResult::Done)
        return failed(plan.outcome);
    if (!plan.refusal.empty())
        return Fail(kLayoutRefused, std::string("cannot ") + verb + " " + input.Described().what +
                                        ": " + plan.refusal);

    ConversionResult result = output.Open();
    if (result == ConversionResult::Done)
        result = write(input.Stream(), plan, output.Stream());
    const ConversionResult closed = output.Close();
    if (result == ConversionResult::Done)
        result = closed;
    if (result != ConversionResult::Done)
        return failed(result);
    for (const std::string& line : lines(plan))
        WriteErrorLine(line);
    return kSuccess;
}

int RunFix(const Arguments& args)
{
    const FixReading reading = args.byId      ? FixReading::ById
                               : args.byOrder ? FixReading::ByOrder
                                              : FixReading::Unchosen;
    const CartridgeFormat format = ChosenFormat(args);
    return RunPlannedWrite(
        args, "fix",
        [reading, format](std::istream& input) { return PlanFix(input, reading, format); },
        WriteFix,
        [](const FixPlan& plan) {
            std::vector<std::string> lines = plan.changes;
            if (plan.changesNotListed > 0)
                lines.push_back("and " + std::to_string(plan.changesNotListed) + " more changes");
            return lines;
        });
}

int RunTrim(const Arguments& args)
{
    return RunPlannedWrite(
        args, "trim", [&args](std::istream& input) { return PlanTrim(input, args.keepBanks); },
        WriteTrim,
        [](const TrimPlan& plan) {
            return std::vector<std::string>{
                plan.dropped.empty()
                    ? "nothing to drop: wrote the same " + std::to_string(plan.banks) + " banks"
                    : "dropped " + plan.dropped + "; kept " + std::to_string(plan.keep) +
                          (plan.keep == 1 ? " bank" : " banks")};
        });
}

int RunBuild(const Arguments& args)
{
    std::vector<BankFile> files(args.banks.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        ParseBankFile(args.banks[i], files[i]); // checked while parsing
    unsigned char fill = 0;
    ParseByte(args.fill, fill);
    return BuildCartridge(args.output, files, fill, ChosenFormat(args));
}

int Run(int argc, char** argv)
{
    CLI::App app("Converts, inspects, takes apart and builds cartridge images of the Amstrad CPC "
                 "Plus and GX4000: raw BIN images and CPR images (RIFF \"AMS!\"). '-' for a "
                 "file is standard input or output.",
                 kProgram);
    app.formatter(std::make_shared<UsageFormatter>());
    app.set_version_flag("--version", std::string(kProgram) + " " + BANKSMITH_VERSION_STRING);
    app.require_subcommand(1);
    app.footer(kExitStatuses);

    Arguments args;
    CLI::App* bin2cpr = AddConversion(
        app, "bin2cpr", "Convert a raw BIN image to a CPR image, one chunk per 16 KiB block",
        "write exactly 8 chunks (128 KiB): a longer input is cut, a shorter one filled with 0",
        ".cpr", args);
    CLI::App* cpr2bin = AddConversion(
        app, "cpr2bin",
        "Convert a CPR image to a raw BIN image: the data of its chunks in file order",
        "stop after the chunk with which the output reaches 128 KiB; adds no bytes", ".bin", args);
    CLI::App* info = AddInfo(app, args);
    CLI::App* fix = AddFix(app, args);
    CLI::App* id = AddId(app, args);
    CLI::App* diff = AddDiff(app, args);
    CLI::App* trim = AddTrim(app, args);
    CLI::App* build = AddBuild(app, args);
    CLI::App* extract = AddExtract(app, args);

    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& done) {
        return app.exit(done); // --help or --version
    } catch (const CLI::ParseError& error) {
        return UsageError(app, error);
    }

    if (bin2cpr->parsed())
        return RunConversion(Direction::BinToCpr, *bin2cpr, args);
    if (cpr2bin->parsed())
        return RunConversion(Direction::CprToBin, *cpr2bin, args);
    if (info->parsed())
        return RunInfo(args.input, args.json);
    if (fix->parsed())
        return RunFix(args);
    if (id->parsed())
        return IdentifyCartridges(args.files, args.json);
    if (trim->parsed())
        return RunTrim(args);
    if (diff->parsed())
        return DiffCartridges(args.files[0], args.files[1], args.json, args.reader);
    if (build->parsed())
        return RunBuild(args);
    if (extract->parsed())
        return ExtractBanks(args.extract);
    return kUsage;
}

} // namespace

int main(int argc, char** argv)
{
    PrepareStandardStreams();
    try {
        return Run(argc, argv);
    } catch (const std::exception& error) {
        // Only running out of memory gets here; say so rather than abort.
        return Fail(kInternalError, error.what());
    }
}
