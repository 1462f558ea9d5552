// The two forms of `info` output: a table for people and JSON for scripts.
#pragma once

#include <iosfwd>
#include <memory>
#include <string>

#include "cpr_info.h"

namespace banksmith {

std::unique_ptr<CprReport> MakeTextReport(std::ostream& out, const std::string& path);
std::unique_ptr<CprReport> MakeJsonReport(std::ostream& out, const std::string& path);

} // namespace banksmith
