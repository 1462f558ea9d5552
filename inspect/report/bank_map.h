// What each bank of an image holds, at a glance: the map that `info --map`
// prints, and its JSON for the page's picture. Taken from info's summary, so
// that it says what the report's notes say, bank by bank.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "inspect/report/inspection.h"

namespace banksmith {

class JsonWriter;

enum class BankHolds {
    Code,   // code or data: anything else
    Zeros,  // only 0x00
    Erased, // only 0xFF
    Mirror, // the bytes of an earlier bank
};

struct BankMapEntry {
    std::uint64_t bank = 0;
    BankHolds holds = BankHolds::Code;
    std::uint64_t mirrorOf = 0; // with BankHolds::Mirror
    std::string rom;            // the name in a ROM header the bank begins with
    bool hasRom = false;
    bool pastKnown = false; // past the known cartridge the image begins with
    std::int64_t slot = -1; // a chip's slot, with slots
};

// One entry per bank of the image; `slotBytes` (0 for none) gives each its
// slot of a chip image.
std::vector<BankMapEntry> BankMap(const CprSummary& summary, std::uint64_t slotBytes);

// A line per bank, or for more than 32 banks a strip of one letter per bank
// with its key; each text says what it is, so no colour is needed.
void WriteBankMapText(std::ostream& out, const std::vector<BankMapEntry>& map,
                      std::uint64_t slotBytes);
// "bank_map": one object per bank.
void WriteBankMapJson(JsonWriter& json, const std::vector<BankMapEntry>& map);

} // namespace banksmith
