// card: cartridges laid out for the SD card of a flash cartridge, the
// C4CPC's (inspect/media/c4cpc_card.h decides and writes); this parses the
// options, opens the cartridges and the files written, and says what the
// plan gives.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "cli/choice_option.h"
#include "cli/command.h"
#include "inspect/media/c4cpc_card.h"

namespace banksmith::cli {

namespace {

// Runs the card command: every cartridge named is opened for seeking, PlanCard decides a slot for
// each from the folder and the options, and only a plan with no failure and no refusal reaches
// WriteCard. CardFileOutputs is what WriteCard writes through: it opens files in turn, closes the
// last one opened, commits them in order or discards them, and remembers which file failed so that
// the error can name it. The inputs are released before writing, and the slot report goes to
// stdout once WriteCard reports Done.
struct CardOptions {
    FixReading reading = FixReading::Unchosen;
    std::string kind; // the flash cartridge: c4cpc
    std::string folder;
    std::vector<std::string> carts;
    std::string slot; // one hex digit; empty: the free slots in order
    bool replace = false;
};

// The new files of a card, each written under a temporary name beside its
// own and given that name only once all are written.
class CardFileOutputs : public CardFiles {
public:
    // Each call appends a new output, so files_ keeps the order the plan opened them in, and Close
    // works on the last one.
    ConversionResult Open(const std::filesystem::path& file, std::ostream*& stream) override
    {
        files_.push_back(std::make_unique<NamedOutput>(file.u8string()));
        stream = &files_.back()->Stream();
        return files_.back()->Open(OutputMode::WholeFile);
    }

    ConversionResult Close() override { return files_.back()->Close(); }

    // Leaves failed_ at the first file whose Commit fails, or at files_.size() when every one
    // succeeds.
    ConversionResult Commit() override
    {
        for (failed_ = 0; failed_ < files_.size(); ++failed_)
            if (const ConversionResult result = files_[failed_]->Commit();
                result != ConversionResult::Done)
                return result;
        return ConversionResult::Done;
    }

    void Discard() override
    {
        // The failed file's description is taken before the outputs are cleared, so Described can
        // still name it afterwards.
        described_ = Described();
        files_.clear(); // each removes its temporary file
    }

    // The file that failed: the one opened last, or the one Commit could
    // not rename.
    Endpoint Described() const
    {
        // failed_ starts at SIZE_MAX, never a valid index, so before Commit the last file opened
        // is the one described.
        if (files_.empty())
            return described_;
        return files_[failed_ < files_.size() ? failed_ : files_.size() - 1]->Described();
    }

private:
    std::vector<std::unique_ptr<NamedOutput>> files_;
    std::size_t failed_ = SIZE_MAX;
    Endpoint described_;
};

int RunCard(const CardOptions& options)
{
    const std::vector<std::string>& names = options.carts;
    // A card file takes its cartridge's name, so standard input, which has none, is refused before
    // anything is opened.
    if (std::find(names.begin(), names.end(), kStandardStream) != names.end())
        return UsageFailure(kCard, "'-' cannot go on a card: a slot's file takes its name");
    std::vector<std::unique_ptr<NamedInput>> inputs;
    std::vector<CardCartridge> cartridges;
    for (const std::string& name : names) {
        // Each input lives behind a unique_ptr, so the stream pointer kept in its CardCartridge
        // stays valid while the vector grows.
        inputs.push_back(std::make_unique<NamedInput>(name));
        if (const ConversionResult opened = inputs.back()->Open(InputAccess::Seekable);
            opened != ConversionResult::Done)
            return ReportConversion(opened, inputs.back()->Described(), Endpoint{});
        cartridges.push_back(CardCartridge{name, inputs.back()->Described().what, PathOfName(name),
                                           &inputs.back()->Stream()});
    }

    CardRequest request;
    request.card = PathOfName(options.folder);
    request.reading = options.reading;
    // --slot accepts only slot names, read here in base 16: "A" gives 10. Empty gives -1, the
    // request for the free slots in order.
    request.slot = options.slot.empty() ? -1 : std::stoi(options.slot, nullptr, 16);
    request.replace = options.replace;
    const CardPlan plan = PlanCard(cartridges, request);
    // For SameFile, plan.failed indexes the placements, and the clashing file is described through
    // a NamedOutput made just for the message; for other failures it indexes the inputs.
    if (plan.outcome == ConversionResult::SameFile)
        return ReportConversion(
            plan.outcome, Endpoint{},
            NamedOutput(plan.placements[plan.failed].file.u8string()).Described());
    if (plan.outcome != ConversionResult::Done)
        return ReportConversion(plan.outcome, inputs[plan.failed]->Described(), Endpoint{});
    // A refusal because a slot is taken is reported as an output failure, any other as a refused
    // layout.
    if (!plan.refusal.empty())
        return Fail(plan.slotInUse ? kOutputOpenFailed : kLayoutRefused,
                    plan.refusal + "; nothing was changed");
    // Every cartridge input is released here, before any card file is written.
    inputs.clear();

    CardFileOutputs files;
    const CardWritten written = WriteCard(plan, files);
    // A non-empty folder is one WriteCard could not make; its reason comes with it.
    if (!written.folder.empty())
        return Fail(
            kOutputOpenFailed,
            WithReason("cannot make folder " + Quoted(written.folder.u8string()), written.reason));
    if (written.outcome != ConversionResult::Done)
        return ReportConversion(written.outcome, Endpoint{}, files.Described());
    // Notes on cartridges left as they were go to stderr, the slot report to stdout, whose flush
    // decides between kSuccess and kWriteFailed.
    for (const std::string& line : CardUnchanged(plan))
        WriteErrorLine(line);
    WriteCardReport(std::cout, plan);
    return std::cout.flush() ? kSuccess : kWriteFailed;
}

Runner DeclareCard(CLI::App& app)
{
    auto options = std::make_shared<CardOptions>();
    std::vector<std::string> slots;
    // The --slot choices are the names of every slot from 0 up to kC4cpcSlots - 1.
    slots.reserve(kC4cpcSlots);
    for (int slot = 0; slot < kC4cpcSlots; ++slot)
        slots.push_back(C4cpcSlotName(slot));
    TakeOneOf(app.add_option("--slot", options->slot,
                             "the slot, 0 to F, for the one cartridge given; by default the "
                             "free slots from 1 to E in order (0 is BASIC's, F the browser's)"),
              slots, true)
        ->option_text("N");
    app.add_flag("--replace", options->replace,
                 "put cartridges in slots that hold files; their old files are removed once "
                 "the new ones are written");
    AddReadingFlags(app, options->reading);
    TakeOneOf(
        app.add_option("KIND", options->kind, "the flash cartridge: " + WordsWithHelp(kFlashCards)),
        kFlashCards)
        ->required();
    app.add_option("DIR", options->folder, "the SD card, or a folder to copy onto it")
        ->type_name("DIR")
        ->required();
    app.add_option("CARTS", options->carts,
                   "the cartridges, BIN or CPR; a CPR is written as fix writes it; one that a "
                   "slot holds already is not written again")
        ->type_name("CART")
        ->required();
    // --slot with more than one cartridge is checked here, once both options are parsed, because
    // it depends on two options at once.
    return [options] {
        if (!options->slot.empty() && options->carts.size() != 1)
            return UsageFailure(kCard, "--slot places one cartridge");
        return RunCard(*options);
    };
}

} // namespace

const Command kCard = {
    "card", "banksmith-cli card [--slot N] [--replace] [--by-id | --by-order] c4cpc DIR CART...",
    "Lay cartridges out on the SD card of a C4CPC: each in a slot folder of its own, "
    "DIR/_C4CPC/1 to E, a CPR as fix writes it, a BIN as it is, one already on the card left "
    "where it is; prints the slots",
    DeclareCard};

} // namespace banksmith::cli
