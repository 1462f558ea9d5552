/*
 * Provides scratch files and helpers that the fuzz targets share: a per-process path, whole-file
 * writes and reads, and a run of a conversion over the command line's descriptor buffers.
 * ConvertOnDescriptors opens both files, wraps the descriptors in buffers of the sizes given,
 * converts and flushes. It closes the descriptors only after the buffers are gone. Fail prints the
 * broken rule and aborts.
 */
#include "fuzz/fuzz_files.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <istream>
#include <iterator>
#include <unistd.h>

#include "cli/descriptors.h"
#include "cli/fd_streambuf.h"

namespace banksmith::fuzz {

std::string ScratchPath(const char* name)
{
    // The RAM-backed folder is used when it is writable, otherwise /tmp.
    const char* folder = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    // The process id keeps parallel fuzz workers apart.
    return std::string(folder) + "/banksmith-fuzz-" + std::to_string(getpid()) + "-" + name;
}

void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out.flush())
        Fail("scratch file not written");
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

ConversionResult ConvertOnDescriptors(SourceSinkConversion convert, const std::string& input,
                                      const std::string& output, bool limitTo128k,
                                      std::size_t inputBuffer, std::size_t outputBuffer)
{
    const int in = cli::OpenForReading(input);
    const int out = cli::OpenForWriting(output, false);
    if (in < 0 || out < 0)
        Fail("scratch file not opened");
    ConversionResult result = ConversionResult::Done;
    {
        cli::FdInputBuffer inBuffer(in, true, inputBuffer);
        cli::FdOutputBuffer outBuffer(out, true, outputBuffer);
        std::istream inStream(&inBuffer);
        cli::FdInputSource source(inStream, inBuffer);
        result = convert(source, outBuffer, limitTo128k);
        // A flush failure counts only when the conversion had succeeded, so an earlier error is
        // kept.
        if (!outBuffer.Flush() && result == ConversionResult::Done)
            result = ConversionResult::WriteFailed;
        outBuffer.ReleaseUnusedSpace();
    }
    cli::CloseDescriptor(in);
    cli::CloseDescriptor(out);
    return result;
}

void Fail(const char* rule)
{
    std::fprintf(stderr, "broken rule: %s\n", rule);
    std::abort();
}

} // namespace banksmith::fuzz
