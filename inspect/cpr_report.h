// The two forms of `info` output: a table for people and JSON for scripts.
#pragma once

#include <iosfwd>
#include <memory>
#include <optional>
#include <string>

#include "inspect/cpr_info.h"
#include "inspect/json_writer.h"

namespace banksmith {

// A known cartridge's entry as a JSON object, with how it matches ("match":
// "whole", or "prefix" with "prefix_size"); null for none.
void WriteKnown(JsonWriter& json, const KnownMatch& known);

std::unique_ptr<CprReport> MakeTextReport(std::ostream& out, const std::string& path);
// `file` is the name the report gives the input; JSON has null for none.
std::unique_ptr<CprReport> MakeJsonReport(std::ostream& out, std::optional<std::string> file);

} // namespace banksmith
