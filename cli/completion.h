// Shell completion scripts for banksmith-cli, written from the program's own
// declared commands and options, so that they name what the program takes.
#pragma once

#include <string>

#include "inspect/choices/vocabulary.h"

namespace CLI {
class App;
}

namespace banksmith::cli {

enum class Shell { Bash, Zsh, Fish };

// What `completion SHELL` takes.
extern const Vocabulary<Choice<Shell>> kShells;

// The script for `shell` that completes the commands of `program`, their
// options, the values of options with a fixed set of them, and file names.
std::string CompletionScript(const CLI::App& program, Shell shell);

} // namespace banksmith::cli
