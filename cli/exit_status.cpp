#include "cli/exit_status.h"

#include "cli/descriptors.h"

namespace banksmith::cli {

std::string WithReason(const std::string& what, const std::string& reason)
{
    return reason.empty() ? what : what + ": " + reason;
}

int Fail(int status, const std::string& message)
{
    WriteErrorLine("banksmith-cli: " + message);
    return status;
}

int ReportConversion(ConversionResult result, const Endpoint& input, const Endpoint& output)
{
    switch (result) {
    case ConversionResult::Done: return kSuccess;
    case ConversionResult::InputOpenFailed:
        return Fail(kInputOpenFailed, WithReason("cannot open " + input.what, input.reason));
    case ConversionResult::OutputOpenFailed:
        return Fail(kOutputOpenFailed,
                    WithReason("cannot open " + output.what + " for writing", output.reason));
    case ConversionResult::SameFile:
        return Fail(kSameFile, output.what + " is the " + input.what + "; nothing was written");
    case ConversionResult::ReadFailed:
        return Fail(kReadFailed, WithReason("cannot read " + input.what, input.reason));
    case ConversionResult::WriteFailed:
        return Fail(kWriteFailed,
                    WithReason("cannot write " + output.what, output.reason) +
                        (output.wholeFile ? "; it is left as it was"
                         : output.isFile  ? "; it holds only what was written before the failure"
                                          : ""));
    case ConversionResult::InputTooLarge:
        return Fail(kInputTooLarge, input.what + " is too large: a CPR image holds at most " +
                                        std::to_string(CPR_MAX_IMAGE_BYTES) + " bytes");
    }
    return Fail(kReadFailed, "unknown outcome");
}

} // namespace banksmith::cli
