// build: one cartridge file from BIN files, each placed at its bank; the
// pairs and the fill byte as the command line gives them.
#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

#include "cli/command.h"
#include "inspect/edit/build.h"

namespace banksmith::cli {

namespace {

// Turns the build command's words into one cartridge image. CLI11 validators check every BANK=FILE
// pair and the fill byte while parsing, so RunBuild parses them again without testing the results.
// PlanBuild takes the pairs, the fill and the format, and reads the files through BankFileInputs,
// which opens each by its index and tells whether it names the output. A refusal or a failed read
// ends the run before WriteOutput is called; otherwise the whole image is written from the plan
// and its outcome reported.
struct BuildOptions {
    std::string fill = "0";
    std::string format = "standard";
    std::string output;
    std::vector<std::string> banks; // BANK=FILE
};

// A number as banks and bytes are written: decimal, or hexadecimal after 0x
// ("0x10", "0xFF"); at most four digits either way.
bool ParseNumber(const std::string& text, int& value)
{
    // A leading 0x or 0X switches to base 16 only when something follows it, so "0x" alone stays
    // decimal and then fails on the x. Example: "0x1F" gives the digits "1F" and the value 1*16 +
    // 15 = 31.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const int base = hex ? 16 : 10;
    const std::string digits = hex ? text.substr(2) : text;
    // The four-digit cap bounds the value at 9999 decimal or 0xFFFF, well inside an int; empty
    // text fails here.
    if (digits.empty() || digits.size() > 4)
        return false;
    value = 0;
    for (char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return false;
        value = value * base + digit;
    }
    return true;
}

// "BANK=FILE"; the file name is everything after the first '='. Any bank
// parses; the plan refuses those past its format's last.
bool ParseBankFile(const std::string& text, BankFile& bankFile)
{
    // Splitting at the first '=' lets a file name contain '='. Example: "3=a=b.bin" gives bank 3
    // and path "a=b.bin"; "5=" fails here, and "=x.bin" fails in ParseNumber on its empty bank.
    const std::size_t equals = text.find('=');
    if (equals == std::string::npos || equals + 1 == text.size())
        return false;
    bankFile.path = text.substr(equals + 1);
    return ParseNumber(text.substr(0, equals), bankFile.bank);
}

// A byte: 0 to 255, or 0x00 to 0xFF.
bool ParseByte(const std::string& text, unsigned char& byte)
{
    int value = 0;
    // ParseNumber still accepts 256 or 0x100, so the byte range is checked here.
    if (!ParseNumber(text, value) || value > 0xFF)
        return false;
    byte = static_cast<unsigned char>(value);
    return true;
}

// The BIN files, opened by name as the plan asks for them.
class BankFileInputs : public BuildInputs {
public:
    // files_ keeps a reference, so the vector passed in must outlive this object; inputs_ starts
    // with one empty entry per file and is filled only as Open is called.
    BankFileInputs(const std::vector<BankFile>& files, const std::string& output)
        : files_(files), output_(output), inputs_(files.size())
    {
    }

    ConversionResult Open(std::size_t index, std::istream*& stream) override
    {
        // Opening an index again replaces the input held there before.
        inputs_[index] = std::make_unique<NamedInput>(files_[index].path);
        stream = &inputs_[index]->Stream();
        // A pipe is measured by its copy.
        return inputs_[index]->Open(InputAccess::Seekable);
    }

    bool IsOutput(std::size_t index) override { return NamesSameFile(output_, files_[index].path); }

    // Dereferences the input that Open made, so index must be one already opened.
    Endpoint Described(std::size_t index) const { return inputs_[index]->Described(); }

private:
    const std::vector<BankFile>& files_;
    std::string output_;
    std::vector<std::unique_ptr<NamedInput>> inputs_;
};

int RunBuild(const BuildOptions& options)
{
    // One BankFile per BANK=FILE word, in command-line order, so an index into files is also an
    // index into options.banks and into the inputs.
    std::vector<BankFile> files(options.banks.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        ParseBankFile(options.banks[i], files[i]); // checked while parsing
    unsigned char fill = 0;
    ParseByte(options.fill, fill);

    BankFileInputs inputs(files, options.output);
    NamedOutput output(options.output);
    // A layout refusal is tested before the reading outcome; either one ends the run before
    // WriteOutput is called.
    const BuildPlan plan = PlanBuild(files, fill, FormatNamed(options.format), inputs);
    if (!plan.refusal.empty())
        return Fail(kLayoutRefused, plan.refusal);
    if (plan.outcome != ConversionResult::Done)
        return ReportConversion(plan.outcome, inputs.Described(plan.failedInput),
                                output.Described());
    const ConversionResult written = WriteOutput(
        output, [&plan](std::ostream& out) { return WriteBuild(plan, out); },
        OutputMode::WholeFile);
    return ReportConversion(written, Endpoint{}, output.Described());
}

Runner DeclareBuild(CLI::App& app)
{
    // Shared so that the runner returned below keeps the options alive after this function
    // returns, while CLI11 stores into the fields as it parses.
    auto options = std::make_shared<BuildOptions>();
    // A CLI11 validator accepts by returning an empty string and rejects with the message it
    // returns.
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
    app.add_option("--fill", options->fill, "byte for unused space: 0 to 255, or 0x00 to 0xFF")
        ->check(byte)
        ->option_text("BYTE (default 0)");
    AddFormatOption(app, options->format);
    app.add_option("OUTPUT", options->output,
                   "CPR image to write; an existing file is replaced; '-' is standard output")
        ->type_name("OUTPUT")
        ->required();
    app.add_option("BANKS", options->banks,
                   "the BIN file FILE placed from bank BANK (decimal, or hexadecimal after 0x); "
                   "one FILE may be '-', standard input")
        ->check(bankFile)
        ->type_name("BANK=FILE")
        ->required();
    return [options] { return RunBuild(*options); };
}

} // namespace

const Command kBuild = {
    "build", "banksmith-cli build [--fill BYTE] [--format FORMAT] OUTPUT BANK=FILE...",
    "Make one CPR image from BIN files, each placed at its 16 KiB bank (0 to 31; to 95 or to 255 "
    "with --format legacy or extended). A file covers as many banks as its length needs; the "
    "rest of its last bank, and every bank up to the highest covered that no file covers, hold "
    "the fill byte",
    DeclareBuild};

} // namespace banksmith::cli
