#include "cli/command.h"

#include <CLI/CLI.hpp>

#include "cli/descriptors.h"

namespace banksmith::cli {

const Command kProgram = {
    "banksmith-cli",
    "banksmith-cli COMMAND ...  (commands: bin2cpr, cpr2bin, info, fix, id, diff, trim, build, "
    "extract)",
    "Converts, inspects, takes apart and builds cartridge images of the Amstrad CPC Plus and "
    "GX4000: raw BIN images and CPR images (RIFF \"AMS!\"). '-' for a file is standard input or "
    "output.",
    nullptr};

int UsageFailure(const Command& command, const std::string& message)
{
    const std::string program = kProgram.name;
    const std::string helpCommand = &command == &kProgram ? program : program + " " + command.name;
    WriteErrorLine(program + ": " + message);
    WriteErrorLine(std::string("Usage: ") + command.usage);
    WriteErrorLine("Run '" + helpCommand + " --help' for more.");
    return kUsage;
}

void AddFormatOption(CLI::App& app, std::string& format)
{
    app.add_option("--format", format,
                   "standard: banks 0 to 31; legacy: \"AMS!\" with banks up to \"cb95\"; "
                   "extended: \"CXME\" with pages 0 to 255 in slots of 32")
        ->check(CLI::IsMember({"standard", "legacy", "extended"}))
        ->option_text("FORMAT (default standard)");
}

CartridgeFormat FormatNamed(const std::string& format)
{
    return format == "legacy"     ? CartridgeFormat::Legacy
           : format == "extended" ? CartridgeFormat::Extended
                                  : CartridgeFormat::Standard;
}

} // namespace banksmith::cli
