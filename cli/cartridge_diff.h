// `diff`: two cartridges compared bank by bank.
#pragma once

#include <string>

namespace banksmith::cli {

// Prints each bank that differs, or one JSON object with `json`; returns 0
// when the images are the same, 1 when they differ, as cmp does, or the
// status of an input that cannot be opened or read. With a reader's id, a
// CPR's banks are those that reader loads; a reader that does not load a
// file whole gives 9.
int DiffCartridges(const std::string& first, const std::string& second, bool json,
                   const std::string& reader);

} // namespace banksmith::cli
