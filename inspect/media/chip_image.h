// `chip`: one image for the EPROM or flash chip of a cartridge board, with
// one or more cartridges in slots of one size, slot i at i × the slot size.
// A board chooses a slot by driving the chip's high address lines; a
// cartridge smaller than its slot is seen again above its end, as on the
// original boards, which do not decode the lines a smaller ROM lacks.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/cartridge_image.h"
#include "inspect/choices/vocabulary.h"
#include "inspect/edit/fix.h"

namespace banksmith {

constexpr std::uint64_t kChipKiB = 1024;

// The slot sizes the boards take, smallest first: `chip --slot` and
// `info --slot`.
extern const Vocabulary<Choice<std::uint64_t>> kSlotSizes;

struct ChipType {
    const char* name; // "27C040"
    std::uint64_t bytes;
    const char* help;
    const char* size;  // "512K": --chip takes the size too
    const char* alike; // other chips of the size that the boards take
};

// The chips the boards take, 128 KiB to 1 MiB, smallest first: `chip --chip`.
extern const Vocabulary<ChipType> kChipTypes;

// What --chip takes: each type's name, then each one's size.
std::vector<std::string> ChipWords();
// "27C040" or its size ("512K", "1M"), in any case; null for neither.
const ChipType* ChipNamed(const std::string& nameOrSize);
// "128K", "256K", "512K" (any case); 0 for none.
std::uint64_t SlotSizeNamed(const std::string& size);
// "128 KiB", "1 MiB", or bytes when neither.
std::string SizeText(std::uint64_t bytes);

enum class SlotFill {
    Repeat, // completed with 0xFF to a power of two, repeated through the slot
    Erased, // 0xFF, an EPROM's erased state, which burns fastest
    Zero,   // 0x00
};

// `chip --fill`.
extern const Vocabulary<Choice<SlotFill>> kSlotFills;

// A cartridge as it goes into a slot: a BIN's bytes, or the banks of a CPR
// as `fix` writes them.
struct SlotCartridge {
    ConversionResult outcome = ConversionResult::Done; // of reading the input
    std::string refusal;                               // why a CPR has no one cartridge to take
    std::uint64_t bytes = 0;                           // its size, whether or not read
    std::string image;     // its bytes, read when no larger than the largest slot
    std::string canonical; // a CPR's file as `fix` writes it, with the image
};

// Reads a cartridge file from its start; it must be seekable. A CPR is
// read as `fix` reads it with `reading`; one of more banks than the largest
// slot holds is only measured, and refused for its size by the plan.
SlotCartridge ReadSlotCartridge(std::istream& input, FixReading reading = FixReading::Unchosen);

// The boards whose settings the report gives.
enum class ChipBoard { None, Etomuc, F1ac0 };

// `chip --board`.
extern const Vocabulary<Choice<ChipBoard>> kChipBoards;

struct ChipPlan {
    std::string refusal; // what stops the image, and what to do instead
    std::uint64_t slotBytes = 0;
    const ChipType* chip = nullptr;
    std::uint64_t slots = 0; // on the chip, used or not
};

// The slot size and chip for cartridges of these sizes (named for the
// messages), each chosen when 0 or null: the smallest slot that holds the
// largest cartridge, the smallest chip that holds every slot.
ChipPlan PlanChip(const std::vector<std::string>& names, const std::vector<std::uint64_t>& bytes,
                  std::uint64_t slotBytes, const ChipType* chip, ChipBoard board);

// A slot's bytes: `image`, then as `fill` says.
std::string SlotBytes(const std::string& image, std::uint64_t slotBytes, SlotFill fill);

// One slot as written.
struct ChipSlot {
    std::string file;        // empty: no cartridge, 0xFF throughout
    std::string known;       // the cartridge as `id` names it
    std::uint64_t bytes = 0; // the cartridge's
    std::uint32_t crc32 = 0; // of the whole slot
};

// Writes every slot of the plan's chip: the cartridges in order, each
// named in `files`, then 0xFF. Done or WriteFailed; `slots` tells each.
ConversionResult WriteChip(const ChipPlan& plan, SlotFill fill,
                           const std::vector<SlotCartridge>& cartridges,
                           const std::vector<std::string>& files, std::ostream& output,
                           std::vector<ChipSlot>& slots);

// What was written: the chip, then a line per slot and the board's
// settings; with `json`, one JSON object.
void WriteChipReport(std::ostream& out, const std::string& output, const ChipPlan& plan,
                     SlotFill fill, ChipBoard board, const std::vector<ChipSlot>& slots, bool json);

// What to fit on `board` for slots of `slotBytes` ("resistors 2 and 3; link
// LK4"), and how to choose `slot` on it.
std::string BoardSetup(ChipBoard board, std::uint64_t slotBytes);
std::string BoardSlotChoice(ChipBoard board, std::uint64_t slotBytes, std::uint64_t slot);

} // namespace banksmith
