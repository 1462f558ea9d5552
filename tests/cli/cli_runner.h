// Runs the real banksmith-cli program and collects what it says.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace banksmith::test {

// Where the program's standard input comes from.
enum class StdinFrom {
    Null, // the null device
    File, // a regular file holding CliOptions::input
    Pipe, // a pipe into which the runner writes CliOptions::input while the program runs
};

// Where its standard output goes.
enum class StdoutTo {
    File,       // a file, read back into CliRun::out and CliRun::outBytes
    Closed,     // nowhere: descriptor 1 (the standard output handle) is closed
    BrokenPipe, // a pipe whose reading end is closed before the program starts
    Path,       // CliOptions::stdoutPath, such as /dev/full
};

// Which build of the program runs.
enum class CliProgram {
    Shipped,   // banksmith-cli as installed
    TestHooks, // its test build, whose writes fail part way or end the program
               // there when BANKSMITH_TEST_FAIL_WRITE_AFTER or
               // BANKSMITH_TEST_KILL_WRITE_AFTER=N (bytes) is in its environment
};

struct CliOptions {
    StdinFrom stdinFrom = StdinFrom::Null;
    std::string input;
    StdoutTo stdoutTo = StdoutTo::File;
    std::string stdoutPath;
    // When set, the folder the program is told to keep temporary files in
    // (TMPDIR; TMP and TEMP on Windows).
    std::string tempFolder;
    // More of the program's environment, each "NAME=VALUE".
    std::vector<std::string> environment;
    CliProgram program = CliProgram::Shipped;
};

// Options with standard input from `from`, holding `input`.
CliOptions Feeding(StdinFrom from, std::string input);
// Options with standard output to `to`.
CliOptions WritingTo(StdoutTo to, std::string path = "");

struct CliRun {
    int status = -1; // the exit status; -1 if the program did not end normally
    std::string out; // stdout and stderr, with CR of CRLF line ends removed
    std::string err;
    std::string outBytes; // stdout exactly as written
};

// Runs banksmith-cli with `args` (UTF-8, on Windows too) and waits for it.
CliRun RunCli(const std::vector<std::string>& args, const CliOptions& options = {});

// banksmith-cli started and left running, for tests that act while it runs.
// With standard input from a pipe, the test writes it. What the program
// writes goes where RunCli's runs write theirs.
class CliProcess {
public:
    CliProcess(const std::vector<std::string>& args, const CliOptions& options);
    ~CliProcess(); // kills the program if it still runs
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // Writes to standard input; false once the program has stopped reading.
    bool Write(const std::string& bytes);
    // Ends the program at once, as SIGKILL and TerminateProcess do.
    void Kill();
    // Closes standard input and waits for the end (at most a minute): the
    // exit status, -1 if the program did not end normally.
    int Wait();
    // The system's id of the process.
    long Id() const;

private:
    struct Handles;
    std::unique_ptr<Handles> handles_;
};

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

} // namespace banksmith::test
