// The two forms of `info` output: a table for people and JSON for scripts.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "inspect/identify/dat_match.h"
#include "inspect/report/inspection.h"
#include "inspect/report/json_writer.h"

namespace banksmith {

// A known cartridge's entry as a JSON object, with how it matches ("match":
// "whole", or "prefix" with "prefix_size"); null for none.
void WriteKnown(JsonWriter& json, const KnownMatch& known);

// Each DAT's match of a file as a JSON object in an array: the DAT's file,
// the entry's game, title and rom, "match": "file", "banks" (with
// "rewrapped") or "prefix" (with "rewrapped" and "prefix_size", of the
// image), and "text", the line `id` gives for it (DatMatchText).
void WriteDatMatches(JsonWriter& json, const std::vector<DatMatch>& matches,
                     std::uint64_t imageSize, bool fileIsCpr);

// What a report adds when asked: the map of the banks (see bank_map.h),
// with the slots of a chip image of `slotBytes` slots (0: none). The DAT
// matches come with the summary, where DATs were given to the inspection.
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
