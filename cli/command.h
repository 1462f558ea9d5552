// One command of banksmith-cli as the program's table lists it, and what
// the commands share: usage errors, the --format option, writing an output
// and the plan-then-write of fix and trim.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "cli/descriptors.h"
#include "cli/exit_status.h"
#include "cli/named_streams.h"
#include "core/cpr_stream.h"
#include "inspect/edit/fix.h"

namespace CLI {
class App;
}

namespace banksmith {
struct SlotCartridge;
struct DatFile;
enum class FixReading;
} // namespace banksmith

namespace banksmith::cli {

// Runs a command once its options are parsed; gives its exit status.
using Runner = std::function<int()>;

struct Command {
    const char* name;
    // What --help and usage errors show after "Usage: ", and nothing else does.
    const char* usage;
    const char* summary;
    // Declares the options on the command's `app`, bound to values that the
    // runner it gives back reads.
    Runner (*declare)(CLI::App& app);
};

// The program itself: its usage before a command is known; it declares nothing.
extern const Command kProgram;
extern const Command kBin2Cpr;
extern const Command kCpr2Bin;
extern const Command kInfo;
extern const Command kFix;
extern const Command kId;
extern const Command kDiff;
extern const Command kTrim;
extern const Command kBuild;
extern const Command kExtract;
extern const Command kChip;
extern const Command kCard;
extern const Command kCompletion;

// Prints the message, the command's usage and where to read more, on
// stderr; gives kUsage.
int UsageFailure(const Command& command, const std::string& message);

// --format standard|legacy|extended, of build and fix.
void AddFormatOption(CLI::App& app, std::string& format);
CartridgeFormat FormatNamed(const std::string& format);

// --by-id and --by-order, of fix, chip and card: `reading` is the one given,
// and stays as it is for neither.
void AddReadingFlags(CLI::App& app, FixReading& reading);

// --dat DAT, of id and info; given any number of times.
void AddDatOption(CLI::App& app, std::vector<std::string>& dats);
// Reads each DAT named, whole, before any cartridge: kSuccess, the status of
// one that cannot be read, or kUsage for one that is not a DAT, after
// saying where and why on one line: the file is wrong, not the command
// line, so no usage follows.
int ReadDats(const std::vector<std::string>& names, std::vector<DatFile>& dats);

// Opens `output`, writes through `write`, closes it and, written whole,
// commits it: Done, or the first failure.
template <typename Write>
ConversionResult WriteOutput(NamedOutput& output, Write write,
                             OutputMode mode = OutputMode::Replace)
{
    ConversionResult result = output.Open(mode);
    if (result != ConversionResult::Done)
        return result;
    result = write(output.Stream());
    const ConversionResult closed = output.Close();
    if (result != ConversionResult::Done)
        return result;
    return closed == ConversionResult::Done ? output.Commit() : closed;
}

// --in-place, of fix and trim.
void AddInPlaceOption(CLI::App& app, bool& inPlace);

// fix and trim: `runOne(input, output)` on INPUT OUTPUT, or in place on each
// of the files, each reported as it goes; the highest status of them.
int RunFiles(const Command& command, bool inPlace, const std::vector<std::string>& files,
             const std::function<int(const std::string&, const std::string&)>& runOne);

// chip and card: each file read as a slot takes it (ReadSlotCartridge, a
// CPR with `reading`), in order, before anything is written; kSuccess, or
// the status of the first that cannot be read or that fix refuses, reported
// `where` ("on a chip").
int ReadSlotCartridges(const std::vector<std::string>& names, const std::string& where,
                       const std::string& nothingDone, std::vector<SlotCartridge>& cartridges,
                       std::vector<std::uint64_t>& sizes,
                       FixReading reading = FixReading::Unchosen);

// Whether two files hold the same bytes; false when either cannot be read.
bool SameContents(const std::string& first, const std::string& second);

// fix and trim: the input is read through and a plan made before the output
// is opened, so that a refusal writes nothing; the output is whole or left as
// it was. In place, the input is also the output, and a result the same as it
// leaves it untouched. The plan's lines go to stderr once the output is
// written, each after `linePrefix`.
template <typename MakePlan, typename Write, typename Lines>
int RunPlannedWrite(const std::string& inputName, const std::string& outputName, bool inPlace,
                    const char* verb, MakePlan makePlan, Write write, Lines lines)
{
    NamedInput input(inputName);
    NamedOutput output(outputName);
    const auto failed = [&](ConversionResult result) {
        return ReportConversion(result, input.Described(), output.Described());
    };
    if (const ConversionResult opened = input.Open(InputAccess::Seekable);
        opened != ConversionResult::Done)
        return failed(opened);
    if (inPlace && !ReplaceableByRename(inputName))
        return Fail(kOutputOpenFailed, "cannot " + std::string(verb) + " " + Quoted(inputName) +
                                           " in place: not a regular file; nothing was written");
    if (!inPlace && NamesSameFile(inputName, outputName))
        return failed(ConversionResult::SameFile);

    const auto plan = makePlan(input.Stream());
    if (plan.outcome != ConversionResult::Done)
        return failed(plan.outcome);
    if (!plan.refusal.empty())
        return Fail(kLayoutRefused, std::string("cannot ") + verb + " " + input.Described().what +
                                        ": " + plan.refusal);

    ConversionResult result = output.Open(OutputMode::WholeFile);
    if (result == ConversionResult::Done) {
        result = write(input.Stream(), plan, output.Stream());
        const ConversionResult closed = output.Close();
        if (result == ConversionResult::Done)
            result = closed;
    }
    // A file open for reading cannot be replaced on Windows.
    input.Close();
    const bool unchanged = inPlace && result == ConversionResult::Done &&
                           SameContents(output.TemporaryName(), inputName);
    if (result == ConversionResult::Done && !unchanged)
        result = output.Commit();
    if (result != ConversionResult::Done)
        return failed(result);
    const std::string prefix = inPlace ? Quoted(inputName) + ": " : "";
    for (const std::string& line : lines(plan))
        WriteErrorLine(prefix + line);
    return kSuccess;
}

} // namespace banksmith::cli
