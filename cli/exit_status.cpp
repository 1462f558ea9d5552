#include "exit_status.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace banksmith::cli {

namespace {

std::string SystemText(int error)
{
    return std::strerror(error);
}

// Tries to create `path` afresh; removes it again if that works. Never
// touches a file that exists, so it is safe on a path the user cares about.
std::string CreateFailureReason(const std::string& path)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, S_IRUSR | S_IWUSR);
    if (fd < 0)
        return SystemText(errno);
    close(fd);
    std::remove(path.c_str());
    return {};
}

} // namespace

std::string Quoted(const std::string& path)
{
    return "'" + path + "'";
}

std::string WithReason(const std::string& what, const std::string& reason)
{
    return reason.empty() ? what : what + ": " + reason;
}

int Fail(int status, const std::string& message)
{
    std::cerr << "banksmith-cli: " << message << std::endl;
    return status;
}

std::string InputFailureReason(const std::string& path)
{
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return SystemText(errno);
    // A folder, say, opens but fails on its first read.
    char probe[1];
    errno = 0;
    const bool failed = std::fread(probe, 1, sizeof probe, file) == 0 && std::ferror(file);
    const int error = errno;
    std::fclose(file);
    return failed && error != 0 ? SystemText(error) : std::string();
}

std::string OutputFailureReason(const std::string& path)
{
    // "r+b" opens an existing file for writing without cutting or creating it.
    errno = 0;
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    if (file) {
        std::fclose(file);
        return {};
    }
    const int error = errno;
    std::error_code ignored;
    if (error == ENOENT && !std::filesystem::exists(path, ignored))
        return CreateFailureReason(path);
    return SystemText(error);
}

int ReportConversion(ConversionResult result, const std::string& input, const std::string& output)
{
    switch (result) {
    case ConversionResult::Done: return kSuccess;
    case ConversionResult::InputOpenFailed:
        return Fail(kInputOpenFailed, WithReason("cannot open input file " + Quoted(input),
                                                 InputFailureReason(input)));
    case ConversionResult::OutputOpenFailed:
        return Fail(kOutputOpenFailed,
                    WithReason("cannot open output file " + Quoted(output) + " for writing",
                               OutputFailureReason(output)));
    case ConversionResult::SameFile:
        return Fail(kSameFile, "output file " + Quoted(output) + " is the input file " +
                                   Quoted(input) + "; nothing was written");
    case ConversionResult::ReadFailed:
        return Fail(kReadFailed, WithReason("cannot read input file " + Quoted(input),
                                            InputFailureReason(input)));
    case ConversionResult::WriteFailed:
        return Fail(kWriteFailed, "cannot write output file " + Quoted(output) +
                                      "; it holds only what was written before the failure");
    case ConversionResult::InputTooLarge:
        return Fail(kInputTooLarge, "input file " + Quoted(input) +
                                        " is too large: a CPR image holds at most " +
                                        std::to_string(CPR_MAX_IMAGE_BYTES) + " bytes");
    }
    return Fail(kReadFailed, "unknown outcome");
}

} // namespace banksmith::cli
