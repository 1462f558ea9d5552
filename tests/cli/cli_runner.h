// Runs the real banksmith-cli program and collects what it says.
#pragma once

#include <string>
#include <vector>

namespace banksmith::test {

struct CliRun {
    int status = -1; // the exit status; -1 if the program did not end normally
    std::string out; // stdout and stderr, with CR of CRLF line ends removed
    std::string err;
};

// Runs banksmith-cli with `args` and waits for it (at most a minute).
CliRun RunCli(const std::vector<std::string>& args);

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);

} // namespace banksmith::test
