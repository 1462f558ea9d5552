#include "inspect/media/c4cpc_card.h"

#include "inspect/media/chip_image.h"

namespace banksmith {

namespace {

// BASIC and the card's browser, which a layout leaves alone.
constexpr int kFirstGameSlot = 1;
constexpr int kLastGameSlot = 14;

char SlotDigit(int slot)
{
    return "0123456789ABCDEF"[slot & 15];
}

} // namespace

std::string C4cpcSlotFolder(int slot)
{
    return std::string("_C4CPC/") + SlotDigit(slot);
}

CardPlan PlanC4cpcCard(const std::vector<std::string>& names,
                       const std::vector<std::uint64_t>& bytes,
                       const std::array<bool, kC4cpcSlots>& inUse, int slot, bool replace)
{
    CardPlan plan;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] > kC4cpcLargest) {
            plan.refusal = names[i] + " is " + SizeText(bytes[i]) + ", more than the " +
                           SizeText(kC4cpcLargest) + " a C4CPC slot holds";
            return plan;
        }
    if (slot >= 0) {
        if (inUse[static_cast<std::size_t>(slot)] && !replace) {
            plan.slotInUse = true;
            plan.refusal = std::string("slot ") + SlotDigit(slot) +
                           " holds a file: give --replace to put " + names.front() +
                           " in its place";
            return plan;
        }
        plan.slots.push_back(slot);
        return plan;
    }
    for (int candidate = kFirstGameSlot; candidate <= kLastGameSlot; ++candidate)
        if (replace || !inUse[static_cast<std::size_t>(candidate)])
            plan.slots.push_back(candidate);
    if (plan.slots.size() < bytes.size()) {
        plan.refusal = std::to_string(bytes.size()) + " cartridges, and the card has " +
                       std::to_string(plan.slots.size()) +
                       " free slots from 1 to E (0 is BASIC's, F the browser's)" +
                       (replace ? "" : ": give --replace to use the slots that hold files");
        plan.slots.clear();
        return plan;
    }
    plan.slots.resize(bytes.size());
    return plan;
}

} // namespace banksmith
