// Exit statuses of banksmith-cli and the one-line messages that go with them.
#pragma once

#include <string>
#include <vector>

#include "cli/named_streams.h"
#include "core/cartridge_image.h"
#include "inspect/report/quoted.h"

namespace banksmith::cli {

// One status per outcome, so that scripts can tell them apart.
enum ExitStatus : int {
    kSuccess = 0,
    kWarnings = 1, // info: the file has something that some readers trip over
    kUsage = 2,
    kInputOpenFailed = 3,
    kOutputOpenFailed = 4,
    kSameFile = 5,
    kReadFailed = 6,
    kWriteFailed = 7,
    kInputTooLarge = 8,
    kLayoutRefused = 9,  // build: a bank past 31 or two files on one bank
    kInternalError = 10, // out of memory, say
};

// What a status means, as --help, the man page and docs/exit-status.md say it.
struct ExitStatusMeaning {
    int status;
    const char* meaning;
};

// Every status, in order; the one text that --help and the man page print
// and that docs/exit-status.md is checked against.
extern const std::vector<ExitStatusMeaning> kExitStatusMeanings;
// What holds for them all, said after the list.
extern const char kExitStatusNote[];

// "<what>: <reason>", or just "<what>" when there is no reason to give.
std::string WithReason(const std::string& what, const std::string& reason);

// Prints "banksmith-cli: <message>" as one line on stderr and returns `status`.
int Fail(int status, const std::string& message);

// Status for an outcome of opening, reading or writing; for any outcome but
// Done it first prints the message that names the file and the reason.
int ReportConversion(ConversionResult result, const Endpoint& input, const Endpoint& output);

} // namespace banksmith::cli
