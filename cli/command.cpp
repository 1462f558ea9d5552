/*
 * Holds what the commands share: the program's own usage entry, usage failures, the common
 * options, reading DAT files and slot cartridges before any output, running one or many files, and
 * a byte comparison that lets an in-place result identical to its input go unwritten. Each reader
 * reports its first failure and returns that status.
 */
#include "cli/command.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <iterator>

#include "cli/descriptors.h"
#include "inspect/identify/dat_file.h"
#include "inspect/media/chip_image.h"

namespace banksmith::cli {

const Command kProgram = {
    "banksmith-cli",
    "banksmith-cli COMMAND ...  (commands: bin2cpr, cpr2bin, info, fix, id, diff, trim, build, "
    "extract, chip, card, completion)",
    "Converts, inspects, takes apart and builds cartridge images of the Amstrad CPC Plus and "
    "GX4000: raw BIN images and CPR images (RIFF \"AMS!\"). '-' for a file is standard input or "
    "output.",
    nullptr};

int UsageFailure(const Command& command, const std::string& message)
{
    const std::string program = kProgram.name;
    // kProgram is recognised by its address. Its help hint names the program alone, while any
    // other command's hint names "program command".
    const std::string helpCommand = &command == &kProgram ? program : program + " " + command.name;
    WriteErrorLine(program + ": " + message);
    WriteErrorLine(std::string("Usage: ") + command.usage);
    WriteErrorLine("Run '" + helpCommand + " --help' for more.");
    return kUsage;
}

void AddFormatOption(CLI::App& app, std::string& format)
{
    // Only these three words pass the check; FormatNamed maps any other word to Standard.
    app.add_option("--format", format,
                   "standard: banks 0 to 31; legacy: \"AMS!\" with banks up to \"cb95\"; "
                   "extended: \"CXME\" with pages 0 to 255 in slots of 32")
        ->check(CLI::IsMember({"standard", "legacy", "extended"}))
        ->option_text("FORMAT (default standard)");
}

void AddDatOption(CLI::App& app, std::vector<std::string>& dats)
{
    // allow_extra_args(false) makes each --dat take one file, and TakeAll keeps every occurrence.
    app.add_option("--dat", dats,
                   "match against this DAT file too (Logiqx XML, as ROM managers read); may be "
                   "given more than once")
        ->option_text("DAT")
        ->allow_extra_args(false)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

int ReadDats(const std::vector<std::string>& names, std::vector<DatFile>& dats)
{
    // Any earlier contents are dropped, so `dats` holds only the files named here.
    dats.clear();
    for (const std::string& name : names) {
        NamedInput input(name);
        if (const ConversionResult opened = input.Open(InputAccess::Stream);
            opened != ConversionResult::Done)
            return ReportConversion(opened, input.Described(), Endpoint{});
        const std::string text{std::istreambuf_iterator<char>(input.Stream()),
                               std::istreambuf_iterator<char>()};
        // bad() separates a read error from reaching the end of the file.
        if (input.Stream().bad())
            return ReportConversion(ConversionResult::ReadFailed, input.Described(), Endpoint{});
        std::string error;
        if (!ReadDat(text, name, dats.emplace_back(), error))
            return Fail(kUsage, "not a DAT file: " + error);
    }
    return kSuccess;
}

namespace {

std::string CartridgeRefused(const std::string& what, const std::string& where,
                             const std::string& refusal, const std::string& nothingDone)
{
    // Builds a message such as "cannot put X on a chip: REFUSAL; NOTHINGDONE".
    return "cannot put " + what + " " + where + ": " + refusal + "; " + nothingDone;
}

// Reads until `block` is full or the file ends: how many bytes, -1 on an error.
long ReadFull(int fd, std::string& block)
{
    std::size_t got = 0;
    // A read may return fewer bytes than asked, so reads repeat until the block is full; a return
    // of 0 is end of file.
    while (got < block.size()) {
        const long more = ReadDescriptor(fd, &block[got], block.size() - got);
        if (more < 0)
            return -1;
        if (more == 0)
            break;
        got += static_cast<std::size_t>(more);
    }
    return static_cast<long>(got);
}

} // namespace

bool SameContents(const std::string& first, const std::string& second)
{
    const int fds[2] = {OpenForReading(first), OpenForReading(second)};
    // The files are compared in 64 KiB blocks.
    std::string blocks[2] = {std::string(65536, '\0'), std::string(65536, '\0')};
    bool same = fds[0] >= 0 && fds[1] >= 0;
    while (same) {
        const long got = ReadFull(fds[0], blocks[0]);
        // The bytes past `got` in each block are left over from the previous blocks, which were
        // equal, so comparing whole blocks still compares only the new bytes. Each block must also
        // be the same length.
        same = got >= 0 && ReadFull(fds[1], blocks[1]) == got && blocks[0] == blocks[1];
        // A zero means the first file has ended, with `same` true only if the second ended too; a
        // negative value is a read error.
        if (got <= 0)
            break;
    }
    for (int fd : fds)
        if (fd >= 0)
            CloseDescriptor(fd);
    return same;
}

int ReadSlotCartridges(const std::vector<std::string>& names, const std::string& where,
                       const std::string& nothingDone, std::vector<SlotCartridge>& cartridges,
                       std::vector<std::uint64_t>& sizes)
{
    for (const std::string& name : names) {
        NamedInput input(name);
        ConversionResult result = input.Open(InputAccess::Seekable);
        if (result == ConversionResult::Done) {
            // The cartridge is appended before its outcome is checked, so a failing file still
            // leaves an entry.
            cartridges.push_back(ReadSlotCartridge(input.Stream()));
            result = cartridges.back().outcome;
        }
        if (result != ConversionResult::Done)
            return ReportConversion(result, input.Described(), Endpoint{});
        if (!cartridges.back().refusal.empty())
            return Fail(kLayoutRefused, CartridgeRefused(input.Described().what, where,
                                                         cartridges.back().refusal, nothingDone));
        // `sizes` gets an entry only for accepted files, in the same order as they were read.
        sizes.push_back(cartridges.back().bytes);
    }
    return kSuccess;
}

void AddInPlaceOption(CLI::App& app, bool& inPlace)
{
    app.add_flag("--in-place", inPlace,
                 "replace each FILE by its result, whole or not at all; a file that needs no "
                 "change is not written");
}

int RunFiles(const Command& command, bool inPlace, const std::vector<std::string>& files,
             const std::function<int(const std::string&, const std::string&)>& runOne)
{
    if (!inPlace) {
        if (files.size() != 2)
            return UsageFailure(command, "give INPUT and OUTPUT, or --in-place and one or more "
                                         "files");
        return runOne(files[0], files[1]);
    }
    if (files.empty())
        return UsageFailure(command, "give one or more files with --in-place");
    // Standard input or output cannot be replaced by a file of the result.
    if (std::find(files.begin(), files.end(), kStandardStream) != files.end())
        return UsageFailure(command, "'-' cannot be changed in place");
    int status = kSuccess;
    // Every file runs even after one fails. The status returned is the numerically highest of all
    // of them.
    for (const std::string& file : files)
        status = std::max(status, runOne(file, file));
    return status;
}

CartridgeFormat FormatNamed(const std::string& format)
{
    return format == "legacy"     ? CartridgeFormat::Legacy
           : format == "extended" ? CartridgeFormat::Extended
                                  : CartridgeFormat::Standard;
}

} // namespace banksmith::cli
