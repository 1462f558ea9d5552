// `id`: which known cartridge each file holds.
#pragma once

#include <string>
#include <vector>

namespace banksmith::cli {

// Prints one line per file, or one JSON object per line with `json`, and
// returns 0 when every file is known, 1 when any is unknown, or the highest
// status of a file that cannot be opened or read.
int IdentifyCartridges(const std::vector<std::string>& files, bool json);

} // namespace banksmith::cli
