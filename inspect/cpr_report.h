// The two forms of `info` output: a table for people and JSON for scripts.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "cpr_info.h"

namespace banksmith {

std::unique_ptr<CprReport> MakeTextReport(std::ostream& out, const std::string& path);
// `file` is the name the report gives the input; JSON has null for none.
std::unique_ptr<CprReport> MakeJsonReport(std::ostream& out, std::optional<std::string> file);

} // namespace banksmith
