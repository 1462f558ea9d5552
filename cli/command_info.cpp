// info: a CPR or BIN image's report, as text or JSON, on standard output.
#include <CLI/CLI.hpp>

#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/choice_option.h"
#include "cli/command.h"
#include "inspect/identify/dat_file.h"
#include "inspect/media/chip_image.h"
#include "inspect/report/info_output.h"

namespace banksmith::cli {

namespace {

// Declares the info command, which inspects one CPR or BIN image and writes its report to standard
// output. DeclareInfo binds the flags into a shared InfoOptions that RunInfo reads. RunInfo checks
// the options first, then reads the DAT files, opens the input as seekable and standard output,
// and builds a text or JSON report object. It feeds that report to InspectCpr or InspectCartridge
// and then closes the output. Each step runs only while the previous ones succeeded, and the first
// failure is the one reported.
struct InfoOptions {
    bool json = false;
    bool asCpr = false;
    bool map = false;
    std::string slot; // a chip's slot size, for the map
    std::vector<std::string> dats;
    std::string file;
};

// The input is measured before the report starts, so a pipe is read from a
// copy; the report goes to standard output as it is made.
int RunInfo(const InfoOptions& options)
{
    // --slot without --map is refused as a usage failure before any file is opened. --map alone
    // leaves slot empty, which is accepted.
    if (!options.slot.empty() && !options.map)
        return UsageFailure(kInfo, "--slot divides the map of --map into a chip's slots");
    std::vector<DatFile> dats;
    if (const int read = ReadDats(options.dats, dats); read != kSuccess)
        return read;
    NamedInput input(options.file);
    NamedOutput output(kStandardStream);
    // Standard output is opened only after the input opened, so a missing input reports its own
    // failure and nothing else.
    ConversionResult result = input.Open(InputAccess::Seekable);
    if (result == ConversionResult::Done)
        result = output.Open();
    bool hasWarnings = false;
    if (result == ConversionResult::Done) {
        // For standard input the JSON report gets no file name and prints null, while the text
        // report is still given options.file, which is then "-".
        const std::optional<std::string> file =
            input.IsStandard() ? std::nullopt : std::optional<std::string>(options.file);
        // SlotSizeNamed receives the empty name when --slot is absent.
        const ReportOptions shown = {options.map, SlotSizeNamed(options.slot)};
        const std::unique_ptr<CprReport> report =
            options.json ? MakeJsonReport(output.Stream(), file, shown)
                         : MakeTextReport(output.Stream(), options.file, shown);
        // The DATs are matched in the report's own pass over the file.
        result =
            options.asCpr
                ? InspectCpr(input.Stream(), *report, hasWarnings, InspectDepth::Full, dats)
                : InspectCartridge(input.Stream(), *report, hasWarnings, InspectDepth::Full, dats);
    }
    // The output is closed only after a successful inspection, so a write error that shows up at
    // close is still reported.
    if (result == ConversionResult::Done)
        result = output.Close();
    if (result != ConversionResult::Done)
        return ReportConversion(result, input.Described(), output.Described());
    // Warnings give kWarnings only when every step succeeded. Any failure returns from
    // ReportConversion above instead.
    return hasWarnings ? kWarnings : kSuccess;
}

Runner DeclareInfo(CLI::App& app)
{
    auto options = std::make_shared<InfoOptions>();
    app.add_flag("--json", options->json, "print the same facts as one JSON object");
    app.add_flag("--as-cpr", options->asCpr,
                 "read the file as a CPR even where it looks like a BIN image (a damaged CPR)");
    app.add_flag("--map", options->map,
                 "add a map of the banks: what each holds (code/data, only 0x00 or 0xFF, a "
                 "mirror, a ROM header, past a known cartridge), a line each or one letter "
                 "each for more than 32");
    // TakeOneOf limits --slot to the names in kSlotSizes, the same list the help text prints.
    TakeOneOf(app.add_option("--slot", options->slot,
                             "with --map: mark the slots of a chip image (" +
                                 NamesText(kSlotSizes.Names()) + ")"),
              kSlotSizes)
        ->option_text("SIZE");
    AddDatOption(app, options->dats);
    app.add_option("FILE", options->file,
                   "CPR or BIN image to inspect; '-' reads standard input (\"file\" is then - "
                   "in the text and null in JSON)")
        ->type_name("FILE")
        ->required();
    return [options] { return RunInfo(*options); };
}

} // namespace

const Command kInfo = {
    "info", "banksmith-cli info [--json] [--as-cpr] [--map [--slot SIZE]] [--dat DAT]... FILE",
    "Print a CPR image's header, its chunks, the size and hashes of the BIN image that cpr2bin "
    "gives and the known cartridge it is, what each modelled CPR reader loads from it, and a "
    "warning for each thing that makes a reader load otherwise; for a BIN image (neither "
    "\"RIFF\" at 0 nor \"AMS!\" or \"CXME\" at 8), its banks, hashes and known cartridge, and what "
    "the "
    "readers do when given it as a cartridge file",
    DeclareInfo};

} // namespace banksmith::cli
