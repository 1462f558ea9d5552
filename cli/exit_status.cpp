/*
 * Holds the text of every exit status and turns an open, read or write outcome into a status with
 * its one-line message. Every failure goes through Fail, which adds the "banksmith-cli: " prefix
 * and writes through WriteErrorLine, so a Windows console shows names right. ReportConversion
 * builds its lines from each Endpoint's `what` and `reason`, joined by WithReason.
 */
#include "cli/exit_status.h"

#include "cli/descriptors.h"

namespace banksmith::cli {

// One entry per ExitStatus value, from kSuccess to kInternalError in rising order, so printing the
// vector lists them in order.
const std::vector<ExitStatusMeaning> kExitStatusMeanings = {
    {kSuccess, "success; for info: the file has no warning (it may have notes)"},
    {kWarnings, "info: the file has warnings; id: a file is not a known cartridge, or holds one "
                "followed by other banks; diff: the cartridges differ"},
    {kUsage, "usage error: an unknown command or option, a missing or extra argument, a value "
             "the option does not take, '-' in a batch, or a batch that would write two inputs "
             "to one file; id, info: a --dat file that is not a DAT"},
    {kInputOpenFailed, "an input file cannot be opened"},
    {kOutputOpenFailed, "an output file, or the folder of a batch, cannot be opened for writing; "
                        "extract: a bank file exists; card: the slot holds a file (--replace "
                        "replaces it)"},
    {kSameFile, "the output file is an input file; nothing is written"},
    {kReadFailed, "an input cannot be read, or its temporary copy cannot be made or written"},
    {kWriteFailed, "an output cannot be written (a full disk, a closed standard output, a pipe "
                   "whose reader has gone): fix, trim, build, extract, chip and card leave an "
                   "output file as it was; bin2cpr and cpr2bin, and every command on standard "
                   "output, a pipe or a device, keep what was written before the failure"},
    {kInputTooLarge, "the BIN image is too large for a CPR image, whose RIFF size must fit in "
                     "32 bits"},
    {kLayoutRefused,
     "build: a bank past the format's last (31, 95 or 255), or two files on one bank; fix: no "
     "one cartridge to write (ids and file order disagree, more than 32 banks without --format, "
     "or no data); trim: ids and file order disagree; diff --reader: the reader refuses, "
     "crashes or may crash on a file, or does not load it whole; chip: a cartridge larger than "
     "its slot, more slots than the chip holds, more than 1 MiB in all, an empty file, or a CPR "
     "that fix refuses; card: a cartridge over 512 KiB, more cartridges than free slots, or a "
     "CPR that fix refuses"},
    {kInternalError, "an internal error, such as running out of memory"},
};

const char kExitStatusNote[] = "On failure one line on standard error names the file and the "
                               "reason. A batch, and id, exit with the highest status among "
                               "their inputs.";

std::string WithReason(const std::string& what, const std::string& reason)
{
    // An empty reason gives the bare text, so that no line ends in a dangling colon.
    return reason.empty() ? what : what + ": " + reason;
}

int Fail(int status, const std::string& message)
{
    WriteErrorLine("banksmith-cli: " + message);
    return status;
}

int ReportConversion(ConversionResult result, const Endpoint& input, const Endpoint& output)
{
    // Done prints nothing; every other case prints its line first and then returns its status.
    switch (result) {
    case ConversionResult::Done: return kSuccess;
    case ConversionResult::InputOpenFailed:
        return Fail(kInputOpenFailed, WithReason("cannot open " + input.what, input.reason));
    case ConversionResult::OutputOpenFailed:
        return Fail(kOutputOpenFailed,
                    WithReason("cannot open " + output.what + " for writing", output.reason));
    case ConversionResult::SameFile:
        // Names both endpoints, output first, and needs no reason, since nothing was opened for
        // writing.
        return Fail(kSameFile, output.what + " is the " + input.what + "; nothing was written");
    case ConversionResult::ReadFailed:
        return Fail(kReadFailed, WithReason("cannot read " + input.what, input.reason));
    case ConversionResult::WriteFailed:
        // The suffix tells what the output now holds: a whole-file output is left as it was, a
        // plain file keeps what was written before the failure, and a stream, pipe or device gets
        // no suffix.
        return Fail(kWriteFailed,
                    WithReason("cannot write " + output.what, output.reason) +
                        (output.wholeFile ? "; it is left as it was"
                         : output.isFile  ? "; it holds only what was written before the failure"
                                          : ""));
    case ConversionResult::InputTooLarge:
        // The limit in the message comes from CPR_MAX_IMAGE_BYTES, so it stays in step with the
        // check that produced the outcome.
        return Fail(kInputTooLarge, input.what + " is too large: a CPR image holds at most " +
                                        std::to_string(CPR_MAX_IMAGE_BYTES) + " bytes");
    }
    // A value outside the listed cases is reported as a read failure.
    return Fail(kReadFailed, "unknown outcome");
}

} // namespace banksmith::cli
