/*
 * Builds a map of a cartridge image's banks from a summary and writes it as text or JSON. BankMap
 * sets each bank from its fill value, then lets mirror runs override that and ROM headers add to
 * it, and marks the banks past the known cartridge. Both writers draw their letters and words from
 * kHolds, which is indexed by BankHolds.
 */
#include "inspect/report/bank_map.h"

#include <iomanip>
#include <ostream>

#include "inspect/report/json_writer.h"

namespace banksmith {

namespace {

// Up to this many banks the map has a line for each.
constexpr std::size_t kMostBankLines = 32;

// What a bank holds in JSON, its letter in the strip and its words, in the
// order of BankHolds; a ROM header and the banks past a known cartridge have
// a letter and words of their own, and a member of their own in JSON.
struct HoldsMarks {
    // key is the JSON name; letter marks the bank in the strip; text gives its words in lines, in
    // JSON and in the key.
    const char* key;
    const char* letter;
    const char* text;
};
constexpr HoldsMarks kHolds[] = {{"code", "C", "code/data"},
                                 {"00", "0", "only 0x00"},
                                 {"ff", "F", "only 0xFF"},
                                 {"mirror", "M", "mirror of an earlier bank"}};
constexpr HoldsMarks kRom = {"rom", "R", "ROM header"};
constexpr HoldsMarks kPastKnown = {"past_known", "~", "past the known cartridge"};

const HoldsMarks& MarksOf(BankHolds holds)
{
    // The cast relies on kHolds listing BankHolds' values in their order.
    return kHolds[static_cast<std::size_t>(holds)];
}

std::string HoldsText(const BankMapEntry& entry)
{
    if (entry.holds == BankHolds::Mirror)
        return "mirror of bank " + std::to_string(entry.mirrorOf);
    return MarksOf(entry.holds).text;
}

// The strip's letter: a ROM header first, as it names the bank.
const char* HoldsLetter(const BankMapEntry& entry)
{
    return entry.hasRom ? kRom.letter : MarksOf(entry.holds).letter;
}

const char kIndent[] = "             ";

} // namespace

std::vector<BankMapEntry> BankMap(const CprSummary& summary, std::uint64_t slotBytes)
{
    const std::vector<int>& fill = summary.image.bankFill;
    std::vector<BankMapEntry> map(fill.size());
    // Known banks are the known prefix rounded up to whole blocks, so a prefix one byte past one
    // block makes 2. With no known entry or no prefix, no bank is past known.
    const std::uint64_t knownBanks =
        summary.known.entry != nullptr && summary.known.prefixSize > 0
            ? (summary.known.prefixSize + CPR_BLOCK_SIZE - 1) / CPR_BLOCK_SIZE
            : map.size();
    for (std::size_t bank = 0; bank < map.size(); ++bank) {
        BankMapEntry& entry = map[bank];
        entry.bank = bank;
        entry.holds = fill[bank] == 0      ? BankHolds::Zeros
                      : fill[bank] == 0xFF ? BankHolds::Erased
                                           : BankHolds::Code;
        entry.pastKnown = bank >= knownBanks;
        // A slot of 32 blocks puts bank 40 in slot 1; without slotBytes the slot is left unset.
        if (slotBytes != 0)
            entry.slot = static_cast<std::int64_t>(bank * CPR_BLOCK_SIZE / slotBytes);
    }
    // Runs come after the fill so that they override it, and a run reaching past the map is cut at
    // its end. Bank 5 of a run 4-5 whose source starts at 0 mirrors bank 1.
    for (const MirrorRun& run : summary.mirrorRuns)
        for (std::uint64_t bank = run.first; bank <= run.last && bank < map.size(); ++bank) {
            map[bank].holds = BankHolds::Mirror;
            map[bank].mirrorOf = run.sourceFirst + (bank - run.first);
        }
    // A ROM header keeps the bank's holds but takes over its strip letter.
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
    if (map.size() <= kMostBankLines) {
        // Up to 10 banks need one digit; more, and at most 32, need two.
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
                out << "; " << kPastKnown.text;
            out << '\n';
        }
        return;
    }
    // Groups of 8 banks, or of a slot's banks, apart.
    const std::uint64_t group = slotBytes != 0 ? slotBytes / CPR_BLOCK_SIZE : 8;
    // The past line gets a space wherever the strip gets a separator, so each ~ stays under its
    // bank.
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
    // The past line is cut after its last ~.
    if (anyPast)
        out << kIndent << past.substr(0, past.find_last_not_of(' ') + 1) << '\n';
    // The legend ends with the ~ entry only when some bank is past known.
    out << kIndent << "banks 0-" << map.size() - 1
        << (slotBytes != 0 ? ", a slot between bars" : "") << ": " << kRom.letter << ' '
        << kRom.text;
    for (const HoldsMarks& holds : kHolds)
        out << ", " << holds.letter << ' ' << holds.text;
    if (anyPast)
        out << "; " << kPastKnown.letter << ' ' << kPastKnown.text;
    out << '\n';
}

void WriteBankMapJson(JsonWriter& json, const std::vector<BankMapEntry>& map)
{
    json.Key("bank_map").BeginArray(JsonWriter::Layout::Lines);
    for (const BankMapEntry& entry : map) {
        json.BeginObject()
            .Member("bank", entry.bank)
            .Member("holds", MarksOf(entry.holds).key)
            .Member("letter", HoldsLetter(entry));
        // mirror_of, rom and slot appear only where they apply, while past_known always does.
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
    // The strip's key, so that a picture of the map marks its banks in the
    // same letters and words.
    json.Key("bank_map_key").BeginArray();
    // Each key entry is written as letter and text, ROM first and past-known last, as in the text
    // legend.
    const auto keyEntry = [&json](const HoldsMarks& marks) {
        json.BeginObject().Member("letter", marks.letter).Member("text", marks.text).EndObject();
    };
    keyEntry(kRom);
    for (const HoldsMarks& holds : kHolds)
        keyEntry(holds);
    keyEntry(kPastKnown);
    json.EndArray();
}

} // namespace banksmith
