// `diff`: two cartridges compared bank by bank.
#pragma once

#include <string>

namespace banksmith::cli {

// Prints each bank that differs, or one JSON object with `json`; returns 0
// when the images are the same, 1 when they differ, as cmp does, or the
// status of an input that cannot be opened or read.
int DiffCartridges(const std::string& first, const std::string& second, bool json);

} // namespace banksmith::cli
