// banksmith-cli's table of commands, and the program that reads a command
// line against it.
#pragma once

#include <vector>

namespace banksmith::cli {

struct Command;

// The commands, in the order --help lists them.
const std::vector<const Command*>& Commands();

// Parses the command line, runs the command it names and gives its exit
// status; a usage error is said in words, with the command's usage.
int Run(int argc, char** argv);

} // namespace banksmith::cli
