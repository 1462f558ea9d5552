// The inputs and outputs that a command names: a file, or "-" for standard
// input or output. Every command opens its files through these, so that "-",
// pipes, devices and names in any script behave alike everywhere.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <ostream>
#include <string>

#include "core/cartridge_image.h"
#include "core/source_sink.h"

namespace banksmith::cli {

class FdInputBuffer;
class FdInputSource;
class FdOutputBuffer;

// The name that stands for standard input or output.
constexpr char kStandardStream[] = "-";

// A name from the command line as a path for std::filesystem. Names are UTF-8
// on Windows too, where the program runs in that code page.
std::filesystem::path PathOfName(const std::string& name);

// True when both names reach one existing file; "-" reaches none.
bool NamesSameFile(const std::string& first, const std::string& second);

// How messages call one end of a command, and why it last failed.
struct Endpoint {
    std::string what;   // "input file 'game.bin'", "standard output"
    std::string reason; // the system's text; empty when there is none
    bool isFile = true; // false for a standard stream
    // An output written under a temporary name, whose own name a failure
    // leaves as it was.
    bool wholeFile = false;
};

enum class InputAccess {
    Stream,   // read once, front to back
    Seekable, // measured or read twice: a pipe or a device is first copied
              // to a temporary file, which goes when the input is closed
};

constexpr std::int64_t kNoSpoolLimit = -1;

class NamedInput {
public:
    explicit NamedInput(std::string name);
    ~NamedInput();
    NamedInput(const NamedInput&) = delete;
    NamedInput& operator=(const NamedInput&) = delete;

    // Done or InputOpenFailed; when a copy is made, also ReadFailed (reading
    // the input or writing the copy failed) and InputTooLarge (the input has
    // more than spoolLimit bytes).
    ConversionResult Open(InputAccess access, std::int64_t spoolLimit = kNoSpoolLimit);
    // Binary; a failed read sets badbit. Valid once Open gave Done.
    std::istream& Stream() { return stream_; }
    // The stream as a conversion's source, which reads scattered.
    InputSource& Source();
    const std::string& Name() const { return name_; }
    bool IsStandard() const { return name_ == kStandardStream; }
    Endpoint Described() const;
    // Closes the input, so that a file can be renamed over it.
    void Close();

private:
    // Closes the descriptor held, if the input opened it, and holds `fd`.
    void Adopt(int fd);

    std::string name_;
    int fd_ = -1;
    bool ownsFd_ = false;
    std::string reason_;
    std::unique_ptr<FdInputBuffer> buffer_;
    std::istream stream_{nullptr};
    std::unique_ptr<FdInputSource> source_;
};

enum class OutputMode {
    Replace,   // an existing file is emptied first
    CreateNew, // an existing file is refused (OutputOpenFailed)
    WholeFile, // written under a temporary name beside the output and renamed
               // over it by Commit, so that its name holds the whole file or
               // what stood there before; a device or a FIFO is written
               // directly
};

class NamedOutput {
public:
    explicit NamedOutput(std::string name);
    // Writes out what is buffered, as a failed command leaves what it wrote;
    // a temporary file not committed is removed.
    ~NamedOutput();
    NamedOutput(const NamedOutput&) = delete;
    NamedOutput& operator=(const NamedOutput&) = delete;

    // Done or OutputOpenFailed.
    ConversionResult Open(OutputMode mode = OutputMode::Replace);
    // Binary; a failed write sets badbit. Valid once Open gave Done.
    std::ostream& Stream() { return stream_; }
    // The buffer as a conversion's sink, which lends its room.
    OutputSink& Sink();
    // Writes out what is buffered and closes a file, a temporary one flushed
    // to disk first: Done or WriteFailed.
    ConversionResult Close();
    // After Close gave Done: renames the temporary file over the output's
    // name; Done or WriteFailed. Done at once for an output written directly.
    ConversionResult Commit();
    // The temporary file written in the output's place; empty when there is
    // none.
    const std::string& TemporaryName() const { return temporary_; }
    const std::string& Name() const { return name_; }
    bool IsStandard() const { return name_ == kStandardStream; }
    Endpoint Described() const;

private:
    std::string name_;
    int fd_ = -1;
    bool ownsFd_ = false;
    int error_ = 0;
    std::string temporary_;
    bool wholeFile_ = false; // written under temporary_
    std::unique_ptr<FdOutputBuffer> buffer_;
    std::ostream stream_{nullptr};
};

} // namespace banksmith::cli
