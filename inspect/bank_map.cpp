/*
 * Builds a description of each bank of a cartridge image from a CprSummary and prints it as text
 * or JSON. BankMap first classes each bank by its fill byte. Mirror runs then overwrite that
 * class, and ROM headers are marked last, so a mirrored bank can also show a ROM. WriteBankMapText
 * prints one line per bank for small maps and a letter strip for larger ones. WriteBankMapJson
 * prints one object per bank, and both writers take the vector that BankMap returns.
 */
#include "inspect/bank_map.h"

#include <iomanip>
#include <ostream>

#include "inspect/json_writer.h"

namespace banksmith {

namespace {

// Up to this many banks the map has a line for each.
constexpr std::size_t kMostBankLines = 32;

// The JSON `holds` value; Code falls out of the switch to "code".
const char* HoldsKey(BankHolds holds)
{
    switch (holds) {
    case BankHolds::Zeros: return "00";
    case BankHolds::Erased: return "ff";
    case BankHolds::Mirror: return "mirror";
    case BankHolds::Code: break;
    }
    return "code";
}

// Shared by the line-per-bank map and the JSON `text` member; a mirror names the bank it copies.
std::string HoldsText(const BankMapEntry& entry)
{
    switch (entry.holds) {
    case BankHolds::Zeros: return "only 0x00";
    case BankHolds::Erased: return "only 0xFF";
    case BankHolds::Mirror: return "mirror of bank " + std::to_string(entry.mirrorOf);
    case BankHolds::Code: break;
    }
    return "code/data";
}

// The strip's letter: a ROM header first, as it names the bank.
char HoldsLetter(const BankMapEntry& entry)
{
    if (entry.hasRom)
        return 'R';
    switch (entry.holds) {
    case BankHolds::Zeros: return '0';
    case BankHolds::Erased: return 'F';
    case BankHolds::Mirror: return 'M';
    case BankHolds::Code: break;
    }
    return 'C';
}

const char kIndent[] = "             ";

} // namespace

std::vector<BankMapEntry> BankMap(const CprSummary& summary, std::uint64_t slotBytes)
{
    const std::vector<int>& fill = summary.image.bankFill;
    std::vector<BankMapEntry> map(fill.size());
    // The known prefix is rounded up to whole banks: a prefix one byte longer than a bank makes
    // banks 0 and 1 known and bank 2 onward past it. With no known entry or a zero prefix, every
    // bank counts as known.
    const std::uint64_t knownBanks =
        summary.known.entry != nullptr && summary.known.prefixSize > 0
            ? (summary.known.prefixSize + CPR_BLOCK_SIZE - 1) / CPR_BLOCK_SIZE
            : map.size();
    for (std::size_t bank = 0; bank < map.size(); ++bank) {
        BankMapEntry& entry = map[bank];
        entry.bank = bank;
        // Only 0 and 0xFF count as a uniform fill; every other value is classed as code.
        entry.holds = fill[bank] == 0      ? BankHolds::Zeros
                      : fill[bank] == 0xFF ? BankHolds::Erased
                                           : BankHolds::Code;
        entry.pastKnown = bank >= knownBanks;
        // A zero slotBytes leaves slot as constructed, and the writers print a slot only when it
        // is non-negative. With a slot of eight banks, bank 9 lands in slot 1.
        if (slotBytes != 0)
            entry.slot = static_cast<std::int64_t>(bank * CPR_BLOCK_SIZE / slotBytes);
    }
    // Mirror runs come after the fill pass, so they override it. Banks of a run beyond the map are
    // skipped, and mirrorOf keeps the same offset into the source run: run 4–5 with source 0 gives
    // bank 5 a mirrorOf of 1.
    for (const MirrorRun& run : summary.mirrorRuns)
        for (std::uint64_t bank = run.first; bank <= run.last && bank < map.size(); ++bank) {
            map[bank].holds = BankHolds::Mirror;
            map[bank].mirrorOf = run.sourceFirst + (bank - run.first);
        }
    // A header whose bank lies outside the map is ignored; holds is left as the earlier passes set
    // it.
    for (const RomHeader& rom : summary.code.roms)
        if (rom.bank < map.size()) {
            map[rom.bank].hasRom = true;
            map[rom.bank].rom = rom.name;
        }
    return map;
}

void WriteBankMapText(std::ostream& out, const std::vector<BankMapEntry>& map,
                      std::uint64_t slotBytes)
{
    out << "map          ";
    if (map.empty()) {
        out << "no banks\n";
        return;
    }
    // Up to kMostBankLines banks, each gets a line. Numbers are padded to two digits once there
    // are 11 or more banks, so "bank  9" lines up with "bank 10".
    if (map.size() <= kMostBankLines) {
        const int width = map.size() > 10 ? 2 : 1;
        for (const BankMapEntry& entry : map) {
            if (entry.bank > 0)
                out << kIndent;
            out << "bank " << std::setw(width) << entry.bank;
            if (entry.slot >= 0)
                out << " (slot " << entry.slot << ")";
            out << ": " << HoldsText(entry);
            if (entry.hasRom)
                out << "; ROM \"" << entry.rom << '"';
            if (entry.pastKnown)
                out << "; past the known cartridge";
            out << '\n';
        }
        return;
    }
    // Groups of 8 banks, or of a slot's banks, apart.
    const std::uint64_t group = slotBytes != 0 ? slotBytes / CPR_BLOCK_SIZE : 8;
    // `past` grows in step with `strip`, separators included, so each '~' sits under its bank's
    // letter.
    std::string strip, past;
    bool anyPast = false;
    for (const BankMapEntry& entry : map) {
        if (entry.bank > 0 && entry.bank % group == 0) {
            strip += slotBytes != 0 ? '|' : ' ';
            past += ' ';
        }
        strip += HoldsLetter(entry);
        past += entry.pastKnown ? '~' : ' ';
        anyPast = anyPast || entry.pastKnown;
    }
    out << strip << '\n';
    if (anyPast)
        out << kIndent << past.substr(0, past.find_last_not_of(' ') + 1) << '\n';
    out << kIndent << "banks 0-" << map.size() - 1
        << (slotBytes != 0 ? ", a slot between bars" : "")
        << ": R ROM header, C code/data, 0 only 0x00, F only 0xFF, M mirror of an earlier bank"
        << (anyPast ? "; ~ past the known cartridge" : "") << '\n';
}

void WriteBankMapJson(JsonWriter& json, const std::vector<BankMapEntry>& map)
{
    // Every entry has bank, holds, past_known and text; mirror_of, rom and slot appear only when
    // they apply.
    json.Key("bank_map").BeginArray(JsonWriter::Layout::Lines);
    for (const BankMapEntry& entry : map) {
        json.BeginObject().Member("bank", entry.bank).Member("holds", HoldsKey(entry.holds));
        if (entry.holds == BankHolds::Mirror)
            json.Member("mirror_of", entry.mirrorOf);
        if (entry.hasRom)
            json.Member("rom", entry.rom);
        json.Member("past_known", entry.pastKnown);
        if (entry.slot >= 0)
            json.Member("slot", entry.slot);
        json.Member("text", HoldsText(entry));
        json.EndObject();
    }
    json.EndArray();
}

} // namespace banksmith
