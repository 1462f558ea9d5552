// id: which known cartridge each file holds, one line each on standard output.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "cli/command.h"
#include "inspect/identify/cartridge_id.h"

namespace banksmith::cli {

namespace {

struct IdOptions {
    bool json = false;
    std::vector<std::string> dats;
    std::vector<std::string> files;
};

// Identifies one file and prints its line; the file's own status.
int IdentifyOne(const std::string& name, const std::vector<DatFile>& dats, bool json,
                std::ostream& out)
{
    NamedInput input(name);
    CartridgeId id;
    id.outcome = input.Open(InputAccess::Stream);
    if (id.outcome == ConversionResult::Done)
        id = IdentifyCartridge(input.Stream(), dats);
    if (id.outcome != ConversionResult::Done) {
        out.flush(); // the lines before come first
        return ReportConversion(id.outcome, input.Described(), Endpoint{});
    }
    WriteIdLine(out, name, id, json);
    return id.IsKnown() ? kSuccess : kWarnings;
}

// 0 when every file is known, 1 when any is unknown, or the highest status
// of a file that cannot be opened or read.
int RunId(const IdOptions& options)
{
    std::vector<DatFile> dats;
    if (const int read = ReadDats(options.dats, dats); read != kSuccess)
        return read;
    NamedOutput output(kStandardStream);
    if (const ConversionResult opened = output.Open(); opened != ConversionResult::Done)
        return ReportConversion(opened, Endpoint{}, output.Described());
    int status = kSuccess;
    for (const std::string& file : options.files)
        status = std::max(status, IdentifyOne(file, dats, options.json, output.Stream()));
    if (const ConversionResult closed = output.Close(); closed != ConversionResult::Done)
        status = std::max(status, ReportConversion(closed, Endpoint{}, output.Described()));
    return status;
}

Runner DeclareId(CLI::App& app)
{
    auto options = std::make_shared<IdOptions>();
    app.add_flag("--json", options->json, "print one JSON object per file, one a line");
    AddDatOption(app, options->dats);
    app.add_option("FILES", options->files, "BIN or CPR files; '-' reads standard input")
        ->type_name("PATH ...")
        ->required();
    return [options] { return RunId(*options); };
}

} // namespace

const Command kId = {
    "id", "banksmith-cli id [--json] [--dat DAT]... FILE ...",
    "Name the known cartridge each BIN or CPR file holds (a CPR begins with \"RIFF\" and has "
    "\"AMS!\" at byte 8), from the built-in list and the DAT files given, or say it is "
    "unknown",
    DeclareId};

} // namespace banksmith::cli
