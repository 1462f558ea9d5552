// `card c4cpc`: cartridges laid out for the SD card of the C4CPC flash
// cartridge, which reads the folders _C4CPC/0 to _C4CPC/F, one cartridge file
// (CPR or BIN, at most 512 KiB) in each, the one its DIP switches choose. It
// ships with BASIC in slot 0 and its own browser in slot F.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace banksmith {

constexpr int kC4cpcSlots = 16;
constexpr std::uint64_t kC4cpcLargest = 512 * 1024;

// "_C4CPC/A" for slot 10.
std::string C4cpcSlotFolder(int slot);

struct CardPlan {
    std::string refusal;    // why nothing is written, and what to do
    bool slotInUse = false; // the refusal is a slot that holds a file
    std::vector<int> slots; // each cartridge's, in order
};

// The slots for cartridges of these sizes (named for the messages): by
// default the free slots from 1 to E in order, or with `replace` slots 1 to
// E whatever they hold; `slot`, 0 to 15, for one cartridge (-1: none).
CardPlan PlanC4cpcCard(const std::vector<std::string>& names,
                       const std::vector<std::uint64_t>& bytes,
                       const std::array<bool, kC4cpcSlots>& inUse, int slot, bool replace);

} // namespace banksmith
