/*
 * Plans and writes cartridges onto a C4CPC card's slot folders. PlanCard reads each cartridge and
 * lists the CPR and BIN files each slot folder holds. A cartridge whose exact bytes a slot already
 * holds is kept where it is. The rest get free game slots, or occupied ones with replace, and a
 * target that is the source file itself is refused. WriteCard creates any missing folders, writes
 * and commits the new files through CardFiles, and only then removes the files the chosen slots
 * held. A failure before the commit discards the new files and removes the folders it made.
 */
#include "inspect/media/c4cpc_card.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <system_error>

#include "inspect/identify/cartridge_id.h"

namespace banksmith {

namespace fs = std::filesystem;

namespace {
const Choice<FlashCard> kFlashCardChoices[] = {
    {"c4cpc", FlashCard::C4cpc, "the C4CPC, which reads slot folders _C4CPC/0 to F"},
};
} // namespace

const Vocabulary<Choice<FlashCard>> kFlashCards(kFlashCardChoices);

namespace {

// BASIC and the card's browser, which a layout leaves alone.
constexpr int kFirstGameSlot = 1;
// Slot 0 and slot 15 (F) lie outside this range, so automatic slot choice never picks them.
constexpr int kLastGameSlot = 14;

// The cartridge files a slot folder holds, by name: the card reads a CPR or
// a BIN.
std::vector<std::string> CartridgeFiles(const fs::path& folder)
{
    std::vector<std::string> files;
    std::error_code error;
    // The error_code overload means a missing or unreadable folder gives a short or empty list
    // instead of throwing, and iteration stops at the first error.
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string extension = it->path().extension().u8string();
        // Lower-casing the extension lets names such as ".CPR" or ".Bin" count as well.
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if ((extension == ".cpr" || extension == ".bin") && it->is_regular_file(error))
            files.push_back(it->path().filename().u8string());
    }
    // Sorting by name makes the order independent of the order in which the directory lists its
    // entries.
    std::sort(files.begin(), files.end());
    return files;
}

// Whether the file holds exactly `bytes`; false when it cannot be read.
bool HoldsBytes(const fs::path& file, const std::string& bytes)
{
    std::error_code error;
    // Checking the size first skips reading files that cannot match, and an error from file_size
    // also gives false.
    if (fs::file_size(file, error) != bytes.size() || error)
        return false;
    std::ifstream input(file, std::ios::binary);
    std::string held(bytes.size(), '\0');
    // A short read puts the stream into a failed state, so the result is false unless every byte
    // was read and matches.
    return input.read(&held[0], static_cast<std::streamsize>(held.size())) && held == bytes;
}

// The file among those `slot` holds with exactly `bytes`; empty for none.
fs::path FileHolding(const CardPlan& plan, const fs::path& card, int slot, const std::string& bytes)
{
    const fs::path folder = card / fs::u8path(C4cpcSlotFolder(slot));
    // Only files listed in plan.held are checked, so held must be filled before this is called.
    for (const std::string& name : plan.held[static_cast<std::size_t>(slot)])
        if (HoldsBytes(folder / fs::u8path(name), bytes))
            return folder / fs::u8path(name);
    return {};
}

std::string Listed(const std::vector<std::string>& files)
{
    std::string names;
    for (const std::string& file : files)
        names += (names.empty() ? "" : ", ") + file;
    return names;
}

// Reads each cartridge into its placement; false, with the plan's outcome
// or refusal set, at the first that cannot go on the card.
bool ReadCartridges(const std::vector<CardCartridge>& cartridges, FixReading reading,
                    CardPlan& plan)
{
    for (std::size_t i = 0; i < cartridges.size(); ++i) {
        CardPlacement placement;
        placement.name = cartridges[i].name;
        placement.cartridge = ReadSlotCartridge(*cartridges[i].input, reading);
        const SlotCartridge& read = placement.cartridge;
        // failed and outcome are set before each check, so whichever return is taken, they name
        // this cartridge. After a full pass they name the last cartridge, with its outcome Done.
        plan.failed = i;
        plan.outcome = read.outcome;
        if (read.outcome != ConversionResult::Done)
            return false;
        // The card's own limit first: it is why a larger cartridge, whatever
        // its layout, cannot go on.
        if (read.bytes > kC4cpcLargest) {
            plan.refusal = cartridges[i].name + " is " + SizeText(read.bytes) + ", more than the " +
                           SizeText(kC4cpcLargest) + " a C4CPC slot holds";
            return false;
        }
        if (!read.refusal.empty()) {
            plan.refusal = "cannot put " + cartridges[i].what + " on the card: " + read.refusal;
            return false;
        }
        plan.placements.push_back(std::move(placement));
    }
    return true;
}

// The slots from 1 to E that can take a cartridge: free ones, or with
// `replace` any but those keeping a cartridge already there.
std::vector<int> OpenSlots(const CardPlan& plan, bool replace)
{
    // Slots where a cartridge is kept in place are never offered, even with replace, so a kept
    // file is never overwritten.
    std::array<bool, kC4cpcSlots> kept{};
    for (const CardPlacement& placement : plan.placements)
        if (!placement.already.empty())
            kept[static_cast<std::size_t>(placement.slot)] = true;
    std::vector<int> slots;
    for (int slot = kFirstGameSlot; slot <= kLastGameSlot; ++slot) {
        const bool held = !plan.held[static_cast<std::size_t>(slot)].empty();
        if (!kept[static_cast<std::size_t>(slot)] && (replace || !held))
            slots.push_back(slot);
    }
    return slots;
}

// Chooses a slot for each cartridge not on the card already; false, with
// the refusal set, when they do not fit.
bool ChooseSlots(const CardRequest& request, CardPlan& plan)
{
    // An explicit slot goes to the first placement. It passes when that slot already holds the
    // cartridge's bytes; otherwise the slot must be empty unless replace is given.
    if (request.slot >= 0) {
        CardPlacement& placement = plan.placements.front();
        placement.slot = request.slot;
        if (placement.already.empty() &&
            !plan.held[static_cast<std::size_t>(request.slot)].empty() && !request.replace) {
            plan.slotInUse = true;
            plan.refusal = "slot " + C4cpcSlotName(request.slot) +
                           " holds a file: give --replace to put " + placement.name +
                           " in its place";
            return false;
        }
        return true;
    }
    const std::vector<int> open = OpenSlots(plan, request.replace);
    // Only cartridges not already on the card need a slot. For example, with three cartridges, one
    // already present and one open slot, 2 > 1 gives a refusal. The --replace hint is added only
    // when counting occupied slots would give at least 2.
    const auto needed = static_cast<std::size_t>(
        std::count_if(plan.placements.begin(), plan.placements.end(),
                      [](const CardPlacement& placement) { return placement.already.empty(); }));
    if (open.size() < needed) {
        const bool replaceWouldFit = !request.replace && OpenSlots(plan, true).size() >= needed;
        plan.refusal = std::to_string(needed) + " cartridges, and the card has " +
                       std::to_string(open.size()) +
                       " free slots from 1 to E (0 is BASIC's, F the browser's)" +
                       (replaceWouldFit ? ": give --replace to use the slots that hold files" : "");
        return false;
    }
    std::size_t next = 0;
    for (CardPlacement& placement : plan.placements)
        if (placement.already.empty())
            placement.slot = open[next++];
    return true;
}

// The folders that making `folder` makes, deepest first.
std::vector<fs::path> FoldersMissing(const fs::path& folder)
{
    std::vector<fs::path> missing;
    std::error_code error;
    // The walk climbs until an ancestor exists; a path whose existence cannot be checked counts as
    // missing. The self-parent test stops at a root.
    for (fs::path path = folder; !path.empty() && !fs::exists(path, error);
         path = path.parent_path()) {
        missing.push_back(path);
        if (path == path.parent_path())
            break;
    }
    return missing;
}

} // namespace

std::string C4cpcSlotName(int slot)
{
    // Masking with 15 keeps the index inside the 16-character string for any int.
    return std::string(1, "0123456789ABCDEF"[slot & 15]);
}

std::string C4cpcSlotFolder(int slot)
{
    return "_C4CPC/" + C4cpcSlotName(slot);
}

const std::string& CardPlacement::Bytes() const
{
    // The canonical bytes are preferred when reading produced them; otherwise the image is used as
    // it was read.
    return cartridge.canonical.empty() ? cartridge.image : cartridge.canonical;
}

CardPlan PlanCard(const std::vector<CardCartridge>& cartridges, const CardRequest& request)
{
    CardPlan plan;
    // On a read failure the plan returns before held is filled, so every slot's list is left
    // empty.
    if (!ReadCartridges(cartridges, request.reading, plan))
        return plan;
    for (int slot = 0; slot < kC4cpcSlots; ++slot)
        plan.held[static_cast<std::size_t>(slot)] =
            CartridgeFiles(request.card / fs::u8path(C4cpcSlotFolder(slot)));

    // A cartridge on the card already, byte for byte, stays where it is.
    for (CardPlacement& placement : plan.placements)
        for (int slot = 0; slot < kC4cpcSlots; ++slot) {
            // With a requested slot, only that slot is searched for an existing copy; otherwise
            // every slot, 0 and F included, is searched from 0 upward, and the first match wins.
            if (request.slot >= 0 && slot != request.slot)
                continue;
            placement.already = FileHolding(plan, request.card, slot, placement.Bytes());
            if (!placement.already.empty()) {
                placement.slot = slot;
                break;
            }
        }
    if (!ChooseSlots(request, plan))
        return plan;

    for (std::size_t i = 0; i < plan.placements.size(); ++i) {
        CardPlacement& placement = plan.placements[i];
        if (!placement.already.empty())
            continue;
        placement.file = request.card / fs::u8path(C4cpcSlotFolder(placement.slot)) /
                         cartridges[i].file.filename();
        std::error_code error;
        // With an error_code, equivalent gives false when the target does not exist yet, so only
        // an existing target that is the source file itself yields SameFile.
        if (fs::equivalent(cartridges[i].file, placement.file, error)) {
            plan.outcome = ConversionResult::SameFile;
            plan.failed = i;
            return plan;
        }
    }
    return plan;
}

CardWritten WriteCard(const CardPlan& plan, CardFiles& files)
{
    CardWritten written;
    std::vector<fs::path> made; // the folders made, deepest first
    // undo discards the uncommitted files, then removes the made folders children first.
    // fs::remove fails on a folder that is not empty, which leaves it in place.
    const auto undo = [&] {
        files.Discard();
        std::error_code error;
        for (const fs::path& folder : made)
            fs::remove(folder, error);
    };
    for (const CardPlacement& placement : plan.placements) {
        if (!placement.already.empty())
            continue;
        const fs::path folder = placement.file.parent_path();
        // The missing folders are found before create_directories, since afterwards they all
        // exist.
        const std::vector<fs::path> missing = FoldersMissing(folder);
        std::error_code error;
        fs::create_directories(folder, error);
        // Prepending keeps later and deeper folders first. With _C4CPC and _C4CPC/1 made, then
        // _C4CPC/2, made is _C4CPC/2, _C4CPC/1, _C4CPC, so children are removed before their
        // parents.
        made.insert(made.begin(), missing.begin(), missing.end());
        if (error) {
            undo();
            written.outcome = ConversionResult::OutputOpenFailed;
            written.folder = folder;
            written.reason = error.message();
            return written;
        }
        std::ostream* stream = nullptr;
        written.outcome = files.Open(placement.file, stream);
        if (written.outcome == ConversionResult::Done) {
            const std::string& bytes = placement.Bytes();
            stream->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            // A failed write shows when the file closes.
            written.outcome = files.Close();
        }
        if (written.outcome != ConversionResult::Done) {
            undo();
            return written;
        }
    }
    written.outcome = files.Commit();
    if (written.outcome != ConversionResult::Done) {
        files.Discard();
        return written;
    }

    // The files the slots held go once the new ones stand.
    for (const CardPlacement& placement : plan.placements) {
        if (!placement.already.empty())
            continue;
        const fs::path folder = placement.file.parent_path();
        for (const std::string& name : plan.held[static_cast<std::size_t>(placement.slot)]) {
            const fs::path old = folder / fs::u8path(name);
            std::error_code error;
            // The equivalence test keeps the new file when an old one has the same name, and any
            // error skips the removal.
            if (!fs::equivalent(old, placement.file, error) && !error)
                fs::remove(old, error);
        }
    }
    return written;
}

std::vector<std::string> CardUnchanged(const CardPlan& plan)
{
    std::vector<std::string> lines;
    for (const CardPlacement& placement : plan.placements)
        if (!placement.already.empty())
            lines.push_back(placement.name + " is already in slot " +
                            C4cpcSlotName(placement.slot) + ": " +
                            placement.already.filename().u8string() + "; not added again");
    return lines;
}

void WriteCardReport(std::ostream& out, const CardPlan& plan)
{
    for (int slot = 0; slot < kC4cpcSlots; ++slot) {
        const std::vector<std::string>& held = plan.held[static_cast<std::size_t>(slot)];
        out << C4cpcSlotFolder(slot) << ": ";
        const auto placed = std::find_if(
            plan.placements.begin(), plan.placements.end(), [slot](const CardPlacement& placement) {
                // Only newly placed cartridges show as written; a kept cartridge shows among the
                // slot's held files.
                return placement.slot == slot && placement.already.empty();
            });
        if (placed != plan.placements.end()) {
            // The cartridge is identified from the image as it was read, not from Bytes(), and the
            // size shown is the read byte count.
            std::istringstream image(placed->cartridge.image);
            out << placed->file.filename().u8string() << ", " << KnownName(IdentifyCartridge(image))
                << ", " << SizeText(placed->cartridge.bytes);
            if (!held.empty())
                out << " (replaces " << Listed(held) << ")";
        } else {
            out << (held.empty() ? "empty" : Listed(held));
        }
        out << '\n';
    }
}

} // namespace banksmith
