// `card c4cpc`: cartridges laid out for the SD card of the C4CPC flash
// cartridge, which reads the folders _C4CPC/0 to _C4CPC/F, one cartridge file
// (CPR or BIN, at most 512 KiB) in each, the one its DIP switches choose. It
// ships with BASIC in slot 0 and its own browser in slot F.
//
// Planned, then written: PlanCard reads the cartridges and the card and
// decides each slot, so that a refusal changes nothing; WriteCard writes the
// new files whole, and only then removes the files they replace.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/cartridge_image.h"
#include "inspect/edit/fix.h"
#include "inspect/media/chip_image.h"

namespace banksmith {

// The flash cartridges whose cards `card` lays out.
enum class FlashCard { C4cpc };
extern const Vocabulary<Choice<FlashCard>> kFlashCards;

constexpr int kC4cpcSlots = 16;
constexpr std::uint64_t kC4cpcLargest = 512 * 1024;

// "A" for slot 10.
std::string C4cpcSlotName(int slot);
// "_C4CPC/A" for slot 10.
std::string C4cpcSlotFolder(int slot);

// One cartridge to put on the card.
struct CardCartridge {
    std::string name;             // as given, for the messages
    std::string what;             // how a refusal calls it: "input file 'game.cpr'"
    std::filesystem::path file;   // the file; its name is the one it takes in its slot
    std::istream* input{nullptr}; // its bytes, seekable, from the start
};

struct CardRequest {
    std::filesystem::path card; // the SD card, or a folder to copy onto it
    FixReading reading = FixReading::Unchosen;
    int slot = -1;        // 0 to 15 for the one cartridge; -1: the free slots from 1 to E
    bool replace = false; // slots that hold files may be used; their files go
};

// Where one cartridge goes.
struct CardPlacement {
    std::string name; // the cartridge as given
    int slot = 0;
    std::filesystem::path file; // CARD/_C4CPC/N/NAME
    SlotCartridge cartridge;
    // A file on the card that holds these bytes already, in `slot`: nothing
    // is written for this cartridge.
    std::filesystem::path already;

    // The bytes its file holds: a CPR as fix writes it, a BIN as it is.
    const std::string& Bytes() const;
};

struct CardPlan {
    // Of reading cartridge `failed`; SameFile when it is the file its slot
    // would be written over.
    ConversionResult outcome = ConversionResult::Done;
    std::size_t failed = 0;
    std::string refusal;    // why nothing is written, and what to do
    bool slotInUse = false; // the refusal is a slot that holds a file
    // The cartridge files (CPR or BIN) each slot holds, by name, in order.
    std::array<std::vector<std::string>, kC4cpcSlots> held;
    std::vector<CardPlacement> placements; // each cartridge's, in order
};

// Reads every cartridge (with `reading`, as fix does) and the card's slots,
// then chooses each cartridge's slot: the one asked for, or by default the
// free slots from 1 to E in order, or with `replace` slots 1 to E whatever
// they hold. A cartridge whose bytes a slot already holds (the one asked for,
// or by default any) stays there and is not written again.
CardPlan PlanCard(const std::vector<CardCartridge>& cartridges, const CardRequest& request);

// Where WriteCard's files go: the front end writes each under a temporary
// name, which takes the file's own only at Commit.
class CardFiles {
public:
    virtual ~CardFiles() = default;
    // Opens the file to be written at `file`; Done, or the failure that stops
    // the writing.
    virtual ConversionResult Open(const std::filesystem::path& file, std::ostream*& stream) = 0;
    // Closes the file opened last; Done or WriteFailed.
    virtual ConversionResult Close() = 0;
    // Gives every file written its name: Done, or the failure of the first
    // that could not be renamed.
    virtual ConversionResult Commit() = 0;
    // Removes what was written and not committed.
    virtual void Discard() = 0;
};

struct CardWritten {
    ConversionResult outcome = ConversionResult::Done;
    // A slot folder that could not be made, and why; empty when none.
    std::filesystem::path folder;
    std::string reason;
};

// Writes the plan's new files, making their slot folders; once every one
// stands, removes the files their slots held. On a failure the card is left
// as it was: the files written go, and the folders made for them.
CardWritten WriteCard(const CardPlan& plan, CardFiles& files);

// One line per cartridge that was on the card already: where it is.
std::vector<std::string> CardUnchanged(const CardPlan& plan);

// The slots as the plan leaves them, one line each: "_C4CPC/1: game.cpr,
// unknown, 32 KiB (replaces OLD.CPR)", "_C4CPC/2: empty".
void WriteCardReport(std::ostream& out, const CardPlan& plan);

} // namespace banksmith
