// The two forms of `info` output: a table for people and JSON for scripts.
#pragma once

#include <cstdint>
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

// What a report adds when asked: the map of the banks (see bank_map.h),
// with the slots of a chip image of `slotBytes` slots (0: none).
struct ReportOptions {
    bool bankMap = false;
    std::uint64_t slotBytes = 0;
};

std::unique_ptr<CprReport> MakeTextReport(std::ostream& out, const std::string& path,
                                          ReportOptions options = {});
// `file` is the name the report gives the input; JSON has null for none.
std::unique_ptr<CprReport> MakeJsonReport(std::ostream& out, std::optional<std::string> file,
                                          ReportOptions options = {});

} // namespace banksmith
