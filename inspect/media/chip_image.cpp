/*
 * Builds one EPROM or flash image holding several cartridges and reports what went into it. The
 * usual order is ReadSlotCartridge for each input, PlanChip on their sizes, WriteChip to lay the
 * slots out, then WriteChipReport with the ChipSlot list WriteChip filled. ReadSlotCartridge turns
 * a BIN or CPR into the flat bytes a slot holds, and PlanChip chooses the slot size and chip or
 * gives a refusal. WriteChip pads each cartridge with SlotBytes and records a CRC per slot. The
 * choice tables below supply the option words, and the board helpers phrase the jumper or switch
 * settings that select a slot.
 */
#include "inspect/media/chip_image.h"

#include <algorithm>
#include <istream>
#include <sstream>

#include "core/file_kind.h"
#include "core/source_sink.h"
#include "inspect/edit/fix.h"
#include "inspect/hashing/checksums.h"
#include "inspect/identify/cartridge_id.h"
#include "inspect/identify/image_hashes.h"
#include "inspect/report/json_writer.h"

namespace banksmith {

namespace {

// Listed smallest first: PlanChip and RefusalTooLarge take the first entry large enough, and
// kLargestSlot takes the last.
const Choice<std::uint64_t> kSlotSizeChoices[] = {
    {"128K", 128 * kChipKiB, "8 banks"},
    {"256K", 256 * kChipKiB, "16 banks"},
    {"512K", 512 * kChipKiB, "32 banks, the most a standard cartridge holds"},
};

// Also smallest first, so PlanChip's search picks the smallest fitting chip; PlanChip also reaches
// the 27C040 row directly as entry 2.
const ChipType kChipTypeChoices[] = {
    {"27C010", 128 * kChipKiB, "an EPROM of 128 KiB", "128K", "27C1001, 27C1000"},
    {"27C020", 256 * kChipKiB, "an EPROM of 256 KiB", "256K", "27C2001, 27C2000"},
    {"27C040", 512 * kChipKiB, "an EPROM or flash chip of 512 KiB", "512K",
     "27C4001, 27C4000, SST39SF040, W29C040"},
    {"27C080", 1024 * kChipKiB, "an EPROM of 1 MiB", "1M", "27C801"},
};

const Choice<SlotFill> kSlotFillChoices[] = {
    {"repeat", SlotFill::Repeat,
     "the cartridge again as its own board shows it (after 0xFF up to a power of two)"},
    {"ff", SlotFill::Erased, "the erased state, which burns fastest"},
    {"00", SlotFill::Zero, "zero bytes"},
};

const Choice<ChipBoard> kChipBoardChoices[] = {
    {"none", ChipBoard::None, "no board's settings"},
    {"etomuc", ChipBoard::Etomuc, "the 8-slot multi-cartridge"},
    {"f1ac0", ChipBoard::F1ac0, "the flash board of 512 KiB"},
};

} // namespace

const Vocabulary<Choice<std::uint64_t>> kSlotSizes(kSlotSizeChoices, true);
const Vocabulary<ChipType> kChipTypes(kChipTypeChoices, true);
const Vocabulary<Choice<SlotFill>> kSlotFills(kSlotFillChoices);
const Vocabulary<Choice<ChipBoard>> kChipBoards(kChipBoardChoices);

namespace {

// Defined after the vocabularies in the same file, so those are already built when these read
// their last entries.
const std::uint64_t kLargestSlot = kSlotSizes[kSlotSizes.size() - 1].value;
const ChipType& kLargestChip = kChipTypes[kChipTypes.size() - 1];

std::string ChipText(const ChipType& chip)
{
    return std::string(chip.name) + " (" + SizeText(chip.bytes) + ")";
}

// A cartridge larger than its slot; `slotBytes` is one of kSlotSizes.
std::string RefusalTooLarge(const std::string& name, std::uint64_t bytes)
{
    const std::string is = name + " is " + SizeText(bytes);
    for (const auto& size : kSlotSizes)
        if (size.value >= bytes)
            return is + ": use --slot " + size.name + " or a larger chip";
    return is + ", more than the largest slot (" + SizeText(kLargestSlot) + ")";
}

} // namespace

std::vector<std::string> ChipWords()
{
    // All names come first, then all sizes, e.g. "27C010", …, "27C080", "128K", …, "1M".
    std::vector<std::string> words = kChipTypes.Names();
    for (const ChipType& chip : kChipTypes)
        words.emplace_back(chip.size);
    return words;
}

const ChipType* ChipNamed(const std::string& nameOrSize)
{
    // A chip matches on either its name or its size word, so "512K" and "27C040" return the same
    // entry.
    for (const ChipType& chip : kChipTypes)
        if (SameWord(nameOrSize, chip.name, true) || SameWord(nameOrSize, chip.size, true))
            return &chip;
    return nullptr;
}

std::uint64_t SlotSizeNamed(const std::string& size)
{
    const auto* named = kSlotSizes.Named(size);
    return named != nullptr ? named->value : 0;
}

std::string SizeText(std::uint64_t bytes)
{
    // 1048576 gives "1 MiB" and 131072 gives "128 KiB", while 1500 gives "1500 bytes" and 1 gives
    // "1 byte". Zero skips both unit branches and gives "0 bytes".
    if (bytes != 0 && bytes % (1024 * kChipKiB) == 0)
        return std::to_string(bytes / (1024 * kChipKiB)) + " MiB";
    if (bytes != 0 && bytes % kChipKiB == 0)
        return std::to_string(bytes / kChipKiB) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

SlotCartridge ReadSlotCartridge(std::istream& input, FixReading reading)
{
    SlotCartridge cartridge;
    const FileClass file = ClassifyInput(input);
    // A file that is not a CPR is taken as raw bank bytes and used as it is.
    if (!file.IsCpr()) {
        const std::int64_t length = FileLength(input);
        // A negative length means the size could not be measured.
        if (length < 0) {
            cartridge.outcome = ConversionResult::ReadFailed;
            return cartridge;
        }
        cartridge.bytes = static_cast<std::uint64_t>(length);
        // A file larger than the largest slot is only measured, leaving the image empty and the
        // outcome Done; PlanChip then refuses it by its bytes.
        if (cartridge.bytes <= kLargestSlot) {
            std::size_t got = 0;
            cartridge.image.resize(cartridge.bytes);
            if (ReadBytes(input, &cartridge.image[0], cartridge.image.size(), got) !=
                ReadStatus::Full)
                cartridge.outcome = ConversionResult::ReadFailed;
        }
        return cartridge;
    }

    // A CPR: the banks that fix keeps, in the layout the file has (a legacy
    // or extended file holds more banks than a standard one), as the image
    // that its canonical file gives back; that file is a standard CPR where
    // the banks fit one.
    FixPlan plan = PlanFix(input, reading,
                           file.IsExtended() ? CartridgeFormat::Extended : CartridgeFormat::Legacy);
    cartridge.outcome = plan.outcome;
    // The size is counted from the banks fix keeps, not from the file's length.
    cartridge.bytes = static_cast<std::uint64_t>(plan.bankCount) * CPR_BLOCK_SIZE;
    // One larger than any slot is refused for its size, its real cause,
    // rather than for what fix would need to write it.
    if (plan.outcome != ConversionResult::Done || cartridge.bytes > kLargestSlot)
        return cartridge;
    // The refusal is copied only on this path, so a failed or oversized CPR carries an outcome or
    // a size but no refusal text.
    cartridge.refusal = plan.refusal;
    if (!plan.refusal.empty())
        return cartridge;
    plan.format = CartridgeFormat::Standard; // every slot holds at most 32 banks
    std::stringstream canonical;
    std::ostringstream image;
    // Clears any end-of-file or fail flags planning left on the stream, so that WriteFix can read
    // it again.
    input.clear();
    cartridge.outcome = WriteFix(input, plan, canonical);
    if (cartridge.outcome == ConversionResult::Done)
        cartridge.outcome = ConvertCprToBin(canonical, image, false);
    cartridge.image = image.str();
    cartridge.canonical = canonical.str();
    return cartridge;
}

ChipPlan PlanChip(const std::vector<std::string>& names, const std::vector<std::uint64_t>& bytes,
                  std::uint64_t slotBytes, const ChipType* chip, ChipBoard board)
{
    ChipPlan plan;
    std::uint64_t largest = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // An empty cartridge is refused before any sizing, since it would give nothing to place.
        if (bytes[i] == 0) {
            plan.refusal = names[i] + " is empty: there is nothing to put in its slot";
            return plan;
        }
        largest = std::max(largest, bytes[i]);
    }
    // With no slot size given, the smallest that holds the largest cartridge is used: cartridges
    // of 48 KiB and 200 KiB get 256K. If even 512 KiB is too small, slotBytes stays 0 and the loop
    // below refuses the first cartridge.
    if (slotBytes == 0) {
        for (const auto& size : kSlotSizes)
            if (size.value >= largest) {
                slotBytes = size.value;
                break;
            }
    }
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (slotBytes == 0 || bytes[i] > slotBytes) {
            plan.refusal = RefusalTooLarge(names[i], bytes[i]);
            return plan;
        }

    const ChipType& f1ac0Chip = kChipTypes[2];
    // The f1ac0 board forces the 512 KiB chip; any other chip the caller names is refused.
    if (board == ChipBoard::F1ac0) {
        if (chip != nullptr && chip != &f1ac0Chip) {
            plan.refusal = "the f1ac0 board takes a flash chip of " + SizeText(f1ac0Chip.bytes) +
                           " (SST39SF040 or W29C040), not " + ChipText(*chip);
            return plan;
        }
        chip = &f1ac0Chip;
    }
    // Every cartridge takes a whole slot, so 2 cartridges in 256 KiB slots need 512 KiB, and the
    // search picks the 27C040 with 2 slots.
    const std::uint64_t needed = bytes.size() * slotBytes;
    const std::string cartridges =
        std::to_string(bytes.size()) +
        (bytes.size() == 1 ? " cartridge in a slot of " : " cartridges in slots of ") +
        SizeText(slotBytes) + (bytes.size() == 1 ? " needs " : " need ") + SizeText(needed);
    if (chip == nullptr) {
        for (const ChipType& type : kChipTypes)
            if (type.bytes >= needed) {
                chip = &type;
                break;
            }
        if (chip == nullptr) {
            plan.refusal = cartridges + ", more than the largest chip, " + ChipText(kLargestChip) +
                           ": make two chips";
            return plan;
        }
    } else if (chip->bytes < needed) {
        plan.refusal = cartridges + ", more than " + ChipText(*chip) + " holds";
        for (const ChipType& type : kChipTypes)
            if (type.bytes >= needed && board != ChipBoard::F1ac0) {
                plan.refusal += ": use --chip " + std::string(type.name);
                break;
            }
        return plan;
    }
    plan.slotBytes = slotBytes;
    plan.chip = chip;
    // Counts every slot the chip has, not just the used ones: a 27C080 with 128 KiB slots has 8,
    // and WriteChip fills the unused ones with 0xFF.
    plan.slots = chip->bytes / slotBytes;
    return plan;
}

std::string SlotBytes(const std::string& image, std::uint64_t slotBytes, SlotFill fill)
{
    std::string slot = image;
    // Repeat first pads to the next power of two with 0xFF, then repeats that block through the
    // slot. A 48 KiB image in a 128 KiB slot becomes 64 KiB (48 KiB plus 16 KiB of 0xFF), written
    // twice.
    if (fill == SlotFill::Repeat) {
        std::uint64_t span = 1;
        while (span < image.size())
            span *= 2;
        // cppcheck-suppress invalidFunctionArg ; a char holds 0xFF as -1
        slot.resize(span, '\xFF');
        // Each copy is capped at what the slot still lacks, so the loop ends at exactly slotBytes.
        while (slot.size() < slotBytes)
            slot += slot.substr(0, std::min<std::uint64_t>(span, slotBytes - slot.size()));
    }
    // cppcheck-suppress invalidFunctionArg ; a char holds 0xFF as -1
    slot.resize(slotBytes, fill == SlotFill::Zero ? '\0' : '\xFF');
    return slot;
}

std::string BoardSetup(ChipBoard board, std::uint64_t slotBytes)
{
    switch (board) {
    case ChipBoard::Etomuc:
        // Any other size, in practice 512 KiB, falls through to the last setting.
        if (slotBytes == 128 * kChipKiB)
            return "resistors 1, 2 and 3; no link closed";
        if (slotBytes == 256 * kChipKiB)
            return "resistors 2 and 3; link LK4 closed";
        return "resistor 3 alone; links LK2 and LK4 closed";
    case ChipBoard::F1ac0:
        if (slotBytes == 512 * kChipKiB)
            return "both jumpers vertical";
        if (slotBytes == 256 * kChipKiB)
            return "the \"256\" jumper vertical; the \"512\" jumper chooses the slot";
        return "both jumpers choose the slot";
    case ChipBoard::None: break;
    }
    return "";
}

std::string BoardSlotChoice(ChipBoard board, std::uint64_t slotBytes, std::uint64_t slot)
{
    switch (board) {
    case ChipBoard::Etomuc: return "DIP switches on slot " + std::to_string(slot);
    case ChipBoard::F1ac0:
        // The "512" jumper drives the chip's top address line, the "256" one
        // the line below it.
        if (slotBytes == 512 * kChipKiB)
            return "both jumpers vertical";
        if (slotBytes == 256 * kChipKiB)
            return "\"512\" jumper on " + std::to_string(slot);
        // For 128 KiB slots the slot number is split across two jumpers, high bit on "512" and low
        // bit on "256": slot 5 gives "512" on 2 and "256" on 1.
        return "\"512\" jumper on " + std::to_string(slot / 2) + ", \"256\" jumper on " +
               std::to_string(slot % 2);
    case ChipBoard::None: break;
    }
    return "";
}

ConversionResult WriteChip(const ChipPlan& plan, SlotFill fill,
                           const std::vector<SlotCartridge>& cartridges,
                           const std::vector<std::string>& files, std::ostream& output,
                           std::vector<ChipSlot>& slots)
{
    // Slots past the last cartridge stay empty-named and are written as all 0xFF. files must have
    // an entry for each cartridge that is placed.
    slots.assign(plan.slots, ChipSlot{});
    for (std::uint64_t i = 0; i < plan.slots; ++i) {
        ChipSlot& slot = slots[i];
        const std::string bytes = i < cartridges.size()
                                      ? SlotBytes(cartridges[i].image, plan.slotBytes, fill)
                                      : std::string(plan.slotBytes, '\xFF');
        if (i < cartridges.size()) {
            slot.file = files[i];
            slot.bytes = cartridges[i].image.size();
            std::istringstream image(cartridges[i].image);
            slot.known = KnownName(IdentifyCartridge(image));
        }
        // The CRC covers the whole slot including its fill, so it matches what a reader of that
        // region of the chip sees.
        slot.crc32 = Crc32::Of(bytes.data(), bytes.size());
        // Writing stops at the first failure, so the slots after it keep their default values.
        if (!output.write(bytes.data(), static_cast<std::streamsize>(bytes.size())))
            return ConversionResult::WriteFailed;
    }
    return ConversionResult::Done;
}

namespace {

const char* FillName(SlotFill fill)
{
    return kSlotFills.Of(fill)->name;
}

const char* BoardName(ChipBoard board)
{
    return kChipBoards.Of(board)->name;
}

std::string Hex(std::uint64_t value, int digits)
{
    std::string text(static_cast<std::size_t>(digits), '0');
    // Fills from the lowest digit and pads with zeros to the width: Hex(0x20000, 6) gives
    // "0x020000".
    for (int i = digits - 1; i >= 0 && value != 0; --i, value >>= 4)
        text[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[value & 15];
    return "0x" + text;
}

void WriteJsonReport(std::ostream& out, const std::string& output, const ChipPlan& plan,
                     SlotFill fill, ChipBoard board, const std::vector<ChipSlot>& slots)
{
    JsonWriter json(out);
    json.BeginObject(JsonWriter::Layout::Lines)
        .Member("output", output)
        .Key("chip")
        .BeginObject()
        .Member("type", plan.chip->name)
        .Member("bytes", plan.chip->bytes)
        .Member("alike", plan.chip->alike)
        .EndObject()
        .Member("slot_bytes", plan.slotBytes)
        .Member("fill", FillName(fill));
    json.Key("slots").BeginArray(JsonWriter::Layout::Lines);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const ChipSlot& slot = slots[i];
        json.BeginObject().Member("slot", i).Member("offset", i * plan.slotBytes);
        if (slot.file.empty())
            json.Key("file").Null();
        else
            json.Member("file", slot.file)
                .Member("known", slot.known)
                .Member("bytes", slot.bytes)
                .Member("banks", (slot.bytes + CPR_BLOCK_SIZE - 1) / CPR_BLOCK_SIZE);
        json.Member("crc32", Crc32Hex(slot.crc32));
        if (board != ChipBoard::None)
            json.Member("choose", BoardSlotChoice(board, plan.slotBytes, i));
        json.EndObject();
    }
    json.EndArray();
    if (board != ChipBoard::None)
        json.Key("board")
            .BeginObject()
            .Member("name", BoardName(board))
            .Member("setup", BoardSetup(board, plan.slotBytes))
            .EndObject();
    json.EndObject();
    out << '\n';
}

} // namespace

void WriteChipReport(std::ostream& out, const std::string& output, const ChipPlan& plan,
                     SlotFill fill, ChipBoard board, const std::vector<ChipSlot>& slots, bool json)
{
    if (json) {
        WriteJsonReport(out, output, plan, fill, board, slots);
        return;
    }
    out << "wrote " << output << " for a " << plan.chip->name << " of "
        << SizeText(plan.chip->bytes) << " (or " << plan.chip->alike << "): " << plan.slots
        << (plan.slots == 1 ? " slot of " : " slots of ") << SizeText(plan.slotBytes)
        << ", filled by " << FillName(fill) << "\n";
    // Chips above 0x80000 bytes get six-digit offsets, the others five.
    const int digits = plan.chip->bytes > 0x80000 ? 6 : 5;
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const ChipSlot& slot = slots[i];
        out << "slot " << i << " at " << Hex(i * plan.slotBytes, digits) << ": ";
        if (slot.file.empty())
            out << "empty (0xFF)";
        else
            out << slot.file << ", " << slot.known << ", " << SizeText(slot.bytes) << " ("
                << (slot.bytes + CPR_BLOCK_SIZE - 1) / CPR_BLOCK_SIZE << " banks)";
        out << "; CRC-32 " << Crc32Hex(slot.crc32);
        if (board != ChipBoard::None)
            out << "; " << BoardSlotChoice(board, plan.slotBytes, i);
        out << '\n';
    }
    if (board != ChipBoard::None)
        out << "board " << BoardName(board) << ": " << BoardSetup(board, plan.slotBytes) << '\n';
}

} // namespace banksmith
