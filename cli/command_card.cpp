// card: cartridges laid out for the SD card of a flash cartridge, the
// C4CPC's: each in a slot folder of its own, written whole; files a slot held
// before are removed only once every new one is in place.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/command.h"
#include "inspect/identify/cartridge_id.h"
#include "inspect/media/c4cpc_card.h"
#include "inspect/media/chip_image.h"

namespace banksmith::cli {

namespace {

namespace fs = std::filesystem;

struct CardOptions {
    std::string kind; // the flash cartridge: c4cpc
    std::string folder;
    std::vector<std::string> carts;
    std::string slot; // one hex digit; empty: the free slots in order
    bool replace = false;
};

// The cartridge files a slot folder holds: the card reads a CPR or a BIN.
std::vector<fs::path> CartridgeFiles(const fs::path& folder)
{
    std::vector<fs::path> files;
    std::error_code error;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string extension = it->path().extension().u8string();
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if ((extension == ".cpr" || extension == ".bin") && it->is_regular_file(error))
            files.push_back(it->path());
    }
    return files;
}

std::string Listed(const std::vector<fs::path>& files)
{
    std::string names;
    for (const fs::path& file : files)
        names += (names.empty() ? "" : ", ") + file.filename().u8string();
    return names;
}

int RunCard(const CardOptions& options)
{
    const fs::path card = PathOfName(options.folder);
    const std::vector<std::string>& names = options.carts;
    if (std::find(names.begin(), names.end(), kStandardStream) != names.end())
        return UsageFailure(kCard, "'-' cannot go on a card: a slot's file takes its name");
    std::vector<SlotCartridge> cartridges;
    std::vector<std::uint64_t> sizes;
    if (const int status =
            ReadSlotCartridges(names, "on the card", "nothing was changed", cartridges, sizes);
        status != kSuccess)
        return status;

    std::array<std::vector<fs::path>, kC4cpcSlots> held;
    std::array<bool, kC4cpcSlots> inUse{};
    for (int slot = 0; slot < kC4cpcSlots; ++slot) {
        held[slot] = CartridgeFiles(card / PathOfName(C4cpcSlotFolder(slot)));
        inUse[slot] = !held[slot].empty();
    }
    const int chosen = options.slot.empty() ? -1 : std::stoi(options.slot, nullptr, 16);
    const CardPlan plan = PlanC4cpcCard(names, sizes, inUse, chosen, options.replace);
    if (!plan.refusal.empty())
        return Fail(plan.slotInUse ? kOutputOpenFailed : kLayoutRefused,
                    plan.refusal + "; nothing was changed");

    // Every file is written under a temporary name before any takes its own.
    std::vector<std::unique_ptr<NamedOutput>> outputs;
    ConversionResult result = ConversionResult::Done;
    for (std::size_t i = 0; i < cartridges.size() && result == ConversionResult::Done; ++i) {
        const fs::path folder = card / PathOfName(C4cpcSlotFolder(plan.slots[i]));
        std::error_code error;
        fs::create_directories(folder, error);
        if (error)
            return Fail(
                kOutputOpenFailed,
                WithReason("cannot make folder " + Quoted(folder.u8string()), error.message()));
        const std::string name = (folder / PathOfName(names[i]).filename()).u8string();
        if (NamesSameFile(names[i], name))
            return ReportConversion(ConversionResult::SameFile, Endpoint{},
                                    NamedOutput(name).Described());
        outputs.push_back(std::make_unique<NamedOutput>(name));
        const std::string& bytes =
            cartridges[i].canonical.empty() ? cartridges[i].image : cartridges[i].canonical;
        result = WriteOutput(
            *outputs.back(),
            [&bytes](std::ostream& out) {
                out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
                return ConversionResult::Done; // a failed write shows when the output closes
            },
            OutputMode::WholeFile);
    }
    if (result != ConversionResult::Done)
        return ReportConversion(result, Endpoint{}, outputs.back()->Described());

    // The files the slots held go once the new ones stand.
    for (std::size_t i = 0; i < outputs.size(); ++i)
        for (const fs::path& old : held[plan.slots[i]]) {
            std::error_code error;
            if (!fs::equivalent(old, PathOfName(outputs[i]->Name()), error))
                fs::remove(old, error);
        }

    std::ostream& out = std::cout;
    for (int slot = 0; slot < kC4cpcSlots; ++slot) {
        out << C4cpcSlotFolder(slot) << ": ";
        std::size_t placed = 0;
        while (placed < plan.slots.size() && plan.slots[placed] != slot)
            ++placed;
        if (placed < plan.slots.size()) {
            std::istringstream image(cartridges[placed].image);
            out << PathOfName(names[placed]).filename().u8string() << ", "
                << KnownName(IdentifyCartridge(image)) << ", " << SizeText(sizes[placed]);
            if (!held[slot].empty())
                out << " (replaces " << Listed(held[slot]) << ")";
        } else {
            out << (held[slot].empty() ? "empty" : Listed(held[slot]));
        }
        out << '\n';
    }
    return out.flush() ? kSuccess : kWriteFailed;
}

Runner DeclareCard(CLI::App& app)
{
    auto options = std::make_shared<CardOptions>();
    app.add_option("--slot", options->slot,
                   "the slot, 0 to F, for the one cartridge given; by default the free slots "
                   "from 1 to E in order (0 is BASIC's, F the browser's)")
        ->check(CLI::IsMember(
            {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B", "C", "D", "E", "F"},
            CLI::ignore_case))
        ->option_text("N");
    app.add_flag("--replace", options->replace,
                 "put cartridges in slots that hold files; their old files are removed once "
                 "the new ones are written");
    app.add_option("KIND", options->kind, "the flash cartridge: c4cpc")
        ->check(CLI::IsMember({"c4cpc"}))
        ->required();
    app.add_option("DIR", options->folder, "the SD card, or a folder to copy onto it")
        ->type_name("DIR")
        ->required();
    app.add_option("CARTS", options->carts,
                   "the cartridges, BIN or CPR; a CPR is written as fix writes it")
        ->type_name("CART")
        ->required();
    return [options] {
        if (!options->slot.empty() && options->carts.size() != 1)
            return UsageFailure(kCard, "--slot places one cartridge");
        return RunCard(*options);
    };
}

} // namespace

const Command kCard = {
    "card", "banksmith-cli card [--slot N] [--replace] c4cpc DIR CART...",
    "Lay cartridges out on the SD card of a C4CPC: each in a slot folder of its own, "
    "DIR/_C4CPC/1 to E, a CPR as fix writes it, a BIN as it is; prints the slots",
    DeclareCard};

} // namespace banksmith::cli
