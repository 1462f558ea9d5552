/*
 * Models how each reader files a CPR file's chunks into banks, and judges each reader's load
 * against a reference load. ModelGroup hands each event of the file, header, record headers, data,
 * chunks and end, to every model in list order. Models fill their load through Place, PlaceFile,
 * Run and Use, and note departures or a stop through Refuse, Crash, MayCrash and LoseStep, where
 * the first stop wins. Judge compares a load with the reference bank by bank, then names the
 * departures whose banks cover the differences. MakeReaderModels, MakeBinReaderModels and the
 * kReaderIds table choose which models run.
 */
#include "inspect/readers/reader_models.h"

#include <algorithm>

#include "core/cartridge_image.h"
#include "core/chunk_ids.h"
#include "inspect/readers/model_kit.h"
#include "inspect/readers/peer_readers.h"
#include "inspect/report/symbol_chunk.h"

namespace banksmith {

namespace {

// cpr2bin itself: the chunks' data end to end, cut into banks; the last bank
// completed with zeros, so that banks compare whole.
class Cpr2binModel : public ReaderModel {
public:
    const char* Id() const override { return "cpr2bin"; }

    void Chunk(const CprChunkFacts& chunk) override
    {
        std::uint64_t done = 0;
        // Data is cut at every bank boundary. Example: a chunk of 300 bytes at binOffset kBank -
        // 100 puts 100 bytes at the end of bank 0, then 200 at the start of bank 1.
        while (done < chunk.present) {
            const std::uint64_t at = chunk.binOffset + done;
            const std::uint32_t inBank = static_cast<std::uint32_t>(at % kBank);
            const std::uint64_t piece =
                std::min<std::uint64_t>(kBank - inBank, chunk.present - done);
            Place(BankOf(at), inBank, chunk, done, static_cast<std::uint32_t>(piece));
            done += piece;
        }
    }
};

// A BIN image as it stands: every byte of the file, header and records
// alike, from offset 0, cut into banks; the last bank completed with zeros,
// as cpr2bin's is, so that banks compare whole.
class BinImageModel : public ReaderModel {
public:
    const char* Id() const override { return "bin"; }

    // Every byte fed, header, record headers and data, is counted, so bytes_ is the length of the
    // file as read.
    void Header(const CprHeaderFacts& header) override { Count(header.bytes); }
    void RecordHeader(const char*, std::size_t size) override { Count(size); }
    void Data(const char*, std::size_t size) override { Count(size); }
    // Chunks add nothing, as their bytes were already counted through Data.
    void Chunk(const CprChunkFacts&) override {}

    void End(const CprEndFacts&) override
    {
        // Bank k takes file offsets k*kBank onward; the last piece is shorter. Example: kBank + 10
        // bytes give a whole bank 0 and 10 bytes in bank 1.
        for (std::uint64_t at = 0; at < bytes_; at += kBank)
            PlaceFile(BankOf(at), 0, static_cast<std::int64_t>(at),
                      static_cast<std::uint32_t>(std::min<std::uint64_t>(kBank, bytes_ - at)));
    }

private:
    void Count(std::size_t size) { bytes_ += size; }

    std::uint64_t bytes_ = 0;
};

// A chunk goes to the bank its "cbNN" id names; other ids are passed over.
class ByIdModel : public BlockModel {
public:
    const char* Id() const override { return "by-id"; }

    void Chunk(const CprChunkFacts& chunk) override
    {
        // A chunk with no data makes neither a bank nor a departure.
        if (chunk.present == 0)
            return;
        if (!IsBlockId(chunk.id)) {
            Depart(PassedOver(chunk, CprWarning::ForeignChunk, "its id is not \"cb..\""));
            return;
        }
        const std::int64_t bank = BlockIdNumber(chunk.id);
        // The misplacement is told, and the chunk still goes to the bank its id names.
        if (const auto misplaced = OutOfOrder(chunk, bank))
            Depart(*misplaced);
        PutBlock(chunk, bank);
    }
};

// One bank per chunk that holds data, in file order, whatever its id; but
// rasm's symbols, which are no bank.
class ByOrderModel : public BlockModel {
public:
    const char* Id() const override { return "by-order"; }

    void Chunk(const CprChunkFacts& chunk) override
    {
        if (chunk.present == 0)
            return;
        if (IsSymbolChunk(chunk.id)) {
            Depart(PassedOver(chunk, CprWarning::SymbolChunk, "rasm's symbols hold no bank"));
            return;
        }
        // nextBank_ counts only the chunks put, so empty and symbol chunks take no bank number.
        PutBlock(chunk, nextBank_++);
    }

private:
    std::int64_t nextBank_ = 0;
};

// An extended ("CXME") cartridge's pages, each in the place its "CX" id
// numbers, as extract gives them; pages no chunk fills are zeros.
class PagesModel : public ReaderModel {
public:
    const char* Id() const override { return "pages"; }

    void Header(const CprHeaderFacts& header) override
    {
        // Only an exact "CXME" passes; once refused, Chunk does nothing, as Stopped() holds.
        if (header.formType != "CXME")
            Refuse({CprWarning::FormType, -1, "the form type is " + ShownBytes(header.formType),
                    "the form type is " + ShownBytes(header.formType) + ", not \"CXME\"", 0,
                    kAllBanks});
    }

    void Chunk(const CprChunkFacts& chunk) override
    {
        // A "CX" chunk that holds no data makes no page, as a chunk of no
        // data makes no bank in a standard file.
        const std::int64_t page = ExtendedPageNumber(chunk.id);
        // A negative page number marks an id that is not an extended page.
        if (Stopped() || page < 0 || chunk.present == 0)
            return;
        Use(page);
        // At most a bank of data is kept, and longer data is cut without a departure.
        Place(page, 0, chunk, 0,
              static_cast<std::uint32_t>(std::min<std::uint64_t>(kBank, chunk.present)));
    }
};

// The banks a load holds: loaded from the file, or used.
std::int64_t BankCount(const ReaderLoad& load)
{
    // Banks past the tracked ones are known only by their count.
    return static_cast<std::int64_t>(load.banks.size()) + load.banksPastTracked;
}

bool Holds(const ReaderLoad& load, std::size_t bank)
{
    return bank < load.banks.size() && load.banks[bank].has_value();
}

bool BankDiffers(const ReaderLoad& load, const ReaderLoad& reference, std::size_t bank,
                 std::istream* file)
{
    const bool inLoad = Holds(load, bank);
    const bool inReference = Holds(reference, bank);
    if (inLoad != inReference)
        return true;
    // From garbledFrom on, a bank the load holds differs whatever its bytes.
    if (load.garbledFrom >= 0 && static_cast<std::int64_t>(bank) >= load.garbledFrom)
        return inLoad;
    // Given a file, the bytes are compared as read from it; otherwise by the recorded contents.
    // Each side's fill completes its bank.
    return inLoad && !(file ? SameBytesInFile(*file, *load.banks[bank], load.fill,
                                              *reference.banks[bank], reference.fill)
                            : SameBytes(*load.banks[bank], load.fill, *reference.banks[bank],
                                        reference.fill));
}

std::vector<std::int64_t> DifferingBanks(const ReaderLoad& load, const ReaderLoad& reference,
                                         std::istream* file = nullptr,
                                         std::int64_t addressable = kAllBanks)
{
    std::vector<std::int64_t> banks;
    // The count covers both loads and reaches at least garbledFrom, then is capped at
    // `addressable`.
    std::size_t count = std::max(load.banks.size(), reference.banks.size());
    if (load.garbledFrom >= 0)
        count = std::max(count, static_cast<std::size_t>(load.garbledFrom) + 1);
    count = static_cast<std::size_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(count), addressable));
    for (std::size_t k = 0; k < count; ++k) {
        // A garbled bank differs even where BankDiffers finds nothing, but only where the
        // reference holds data or at garbledFrom itself.
        const bool garbled =
            load.garbledFrom >= 0 && static_cast<std::int64_t>(k) >= load.garbledFrom &&
            (Holds(reference, k) || static_cast<std::int64_t>(k) == load.garbledFrom);
        if (garbled || BankDiffers(load, reference, k, file))
            banks.push_back(static_cast<std::int64_t>(k));
    }
    // The untracked banks are compared only by count, and one entry of kTrackedBanks stands for
    // all of them; BankRanges prints it as "N on".
    if (addressable > kTrackedBanks && load.banksPastTracked != reference.banksPastTracked)
        banks.push_back(kTrackedBanks);
    return banks;
}

// The last record whose data cpr2bin keeps.
std::int64_t LastDataChunk(const ReaderLoad& reference)
{
    // Scans from the last bank back and takes the chunk of the last entry written in the first
    // bank that holds any.
    for (auto bank = reference.banks.rbegin(); bank != reference.banks.rend(); ++bank) {
        if (*bank && !(*bank)->Written().empty())
            return (*bank)->Written().back().chunk;
    }
    return -1;
}

std::vector<Departure> Blamed(const std::vector<Departure>& departures,
                              const std::vector<std::int64_t>& banks, const ReaderLoad& reference)
{
    const std::int64_t lastData = LastDataChunk(reference);
    std::vector<Departure> blamed;
    for (const Departure& d : departures) {
        // Example: with the last data from chunk 4, a zero-fill departure of chunk 4 or later is
        // dropped.
        if (d.onlyIfDataFollows && d.chunk >= lastData)
            continue;
        // A departure is blamed when any differing bank lies within its firstBank to lastBank.
        const bool shows = std::any_of(banks.begin(), banks.end(), [&d](std::int64_t bank) {
            return bank >= d.firstBank && bank <= d.lastBank;
        });
        if (shows)
            blamed.push_back(d);
    }
    return blamed;
}

std::string LoadsText(const ReaderLoad& reference, bool isReference, const JudgeOptions& options,
                      std::int64_t addressable)
{
    const bool pages = options.pages;
    // Example: three banks give "banks 0-2" and one gives "bank 0".
    const std::int64_t count = std::min(BankCount(reference), addressable);
    const std::string unit = pages ? "page" : "bank";
    const std::string which = count == 1 ? unit + " 0" : unit + "s 0-" + std::to_string(count - 1);
    if (isReference)
        return count == 0 ? "gives no " + unit : "gives " + which;
    if (count == 0)
        return pages ? "loads no page, as the file holds none"
                     : "loads no bank, as cpr2bin gives none";
    if (options.binImage)
        return "loads " + which + " as the file holds them";
    return "loads " + which + (pages ? " as extract gives them" : " as cpr2bin does");
}

// A reader that stops at the file is told by what stops it.
ReaderVerdict StoppedVerdict(ReaderVerdict verdict, VerdictResult result, const char* lead,
                             const Departure& cause)
{
    verdict.result = result;
    // The lead names the stop and the cause's effect follows it; the cause is the only departure
    // blamed.
    verdict.text = lead + cause.effect;
    verdict.blamed.push_back(cause);
    return verdict;
}

} // namespace

void ReaderModel::Refuse(Departure why)
{
    // A stop already set is kept, so the first cause wins.
    if (Stopped())
        return;
    load_.result = ReaderResult::Refuses;
    load_.cause = std::move(why);
}

void ReaderModel::Crash(Departure why)
{
    if (Stopped())
        return;
    load_.result = ReaderResult::Crashes;
    load_.cause = std::move(why);
}

void ReaderModel::MayCrash(Departure why)
{
    if (Stopped())
        return;
    load_.result = ReaderResult::MayCrash;
    load_.cause = std::move(why);
}

void ReaderModel::LoseStep(std::int64_t bank, Departure why)
{
    if (Stopped())
        return;
    // The departure's first bank is lowered to the bank where loading goes astray; a later call
    // moves garbledFrom on.
    why.firstBank = std::min(why.firstBank, bank);
    Depart(std::move(why));
    load_.garbledFrom = bank;
}

BankContents* ReaderModel::Bank(std::int64_t bank)
{
    // Banks at and past kTrackedBanks hold no contents, so Place, PlaceFile, Run and Use drop
    // their data there. Only the count grows: bank kTrackedBanks + 2 makes banksPastTracked at
    // least 3.
    if (bank >= kTrackedBanks) {
        // Past the tracked banks only the count matters.
        load_.banksPastTracked = std::max(load_.banksPastTracked, bank - kTrackedBanks + 1);
        return nullptr;
    }
    // Growing the vector leaves the banks between empty, so they are not held.
    if (load_.banks.size() <= static_cast<std::size_t>(bank))
        load_.banks.resize(static_cast<std::size_t>(bank) + 1);
    if (!load_.banks[bank])
        load_.banks[bank].emplace();
    return &*load_.banks[bank];
}

void ReaderModel::Place(std::int64_t bank, std::uint32_t at, const CprChunkFacts& chunk,
                        std::uint64_t skip, std::uint32_t length)
{
    // `skip` counts bytes into the chunk's data, past its header.
    const std::int64_t fileOffset =
        chunk.offset + CPR_CHUNK_HEADER_SIZE + static_cast<std::int64_t>(skip);
    if (BankContents* contents = Bank(bank))
        contents->Put({at, length, fileOffset, 0, chunk.index});
}

void ReaderModel::PlaceFile(std::int64_t bank, std::uint32_t at, std::int64_t fileOffset,
                            std::uint32_t length)
{
    if (BankContents* contents = Bank(bank))
        contents->Put({at, length, fileOffset, 0, -1});
}

void ReaderModel::Run(std::int64_t bank, std::uint32_t at, std::uint32_t length, ByteValue value)
{
    if (BankContents* contents = Bank(bank))
        contents->Put({at, length, -1, value, -1});
}

void ReaderModel::Use(std::int64_t bank)
{
    // Makes the bank held even when nothing is put in it, so it compares as held.
    Bank(bank);
}

namespace {

template <typename Model> std::unique_ptr<ReaderModel> Make()
{
    return std::make_unique<Model>();
}

// Each entry gives an id, a factory and a description; MakeReaderModel finds models here by id.
const Choice<ReaderFactory> kReaderChoices[] = {
    {"cpr2bin", Make<Cpr2binModel>, "cpr2bin itself: the chunks' data end to end"},
    {"by-id", Make<ByIdModel>, "each chunk in the bank its \"cbNN\" id names"},
    {"by-order", Make<ByOrderModel>, "one bank per chunk, in file order, whatever its id"},
    {"mame", MakeMameModel, "MAME"},
    {"caprice32", [] { return MakeCaprice32Model(false); }, "Caprice32"},
    {"libretro-cap32", [] { return MakeCaprice32Model(true); }, "Caprice32's libretro core"},
    {"cpcec", MakeCpcecModel, "CPCEC"},
    {"arnold", MakeArnoldModel, "Arnold"},
    {"cpccore", MakeCpcCoreModel, "CPCCore (Sugarbox)"},
    {"1984", Make1984Model, "the 1984 emulator"},
    {"cpcsyntaxerror", MakeCpcSyntaxErrorModel, "CPCSyntaxError"},
    {"pages", Make<PagesModel>, "an extended file's pages by their numbers, as extract gives them"},
};

} // namespace

const Vocabulary<Choice<ReaderFactory>> kReaderIds(kReaderChoices);

std::vector<std::unique_ptr<ReaderModel>> MakeReaderModels(bool extended)
{
    std::vector<std::unique_ptr<ReaderModel>> models;
    // An extended file runs pages first and then cpr2bin, without by-id and by-order.
    if (extended)
        models.push_back(std::make_unique<PagesModel>());
    models.push_back(std::make_unique<Cpr2binModel>());
    if (!extended) {
        models.push_back(std::make_unique<ByIdModel>());
        models.push_back(std::make_unique<ByOrderModel>());
    }
    for (auto& peer : MakePeerReaderModels())
        models.push_back(std::move(peer));
    return models;
}

std::vector<std::unique_ptr<ReaderModel>> MakeBinReaderModels()
{
    std::vector<std::unique_ptr<ReaderModel>> models;
    // A BIN image is judged against BinImageModel, which comes first.
    models.push_back(std::make_unique<BinImageModel>());
    for (auto& peer : MakePeerReaderModels())
        models.push_back(std::move(peer));
    return models;
}

void ModelGroup::Header(const CprHeaderFacts& header)
{
    // Every model sees each event, in list order.
    for (const auto& model : models_)
        model->Header(header);
}

void ModelGroup::RecordHeader(const char* bytes, std::size_t size)
{
    for (const auto& model : models_)
        model->RecordHeader(bytes, size);
}

void ModelGroup::Data(const char* bytes, std::size_t size)
{
    for (const auto& model : models_)
        model->Data(bytes, size);
}

void ModelGroup::Chunk(const CprChunkFacts& chunk)
{
    for (const auto& model : models_)
        model->Chunk(chunk);
}

void ModelGroup::End(const CprEndFacts& end)
{
    for (const auto& model : models_)
        model->End(end);
}

std::unique_ptr<ReaderModel> MakeReaderModel(const std::string& id)
{
    const auto* named = kReaderIds.Named(id);
    // An unknown id gives nullptr.
    return named != nullptr ? named->value() : nullptr;
}

const char* VerdictKey(VerdictResult result)
{
    switch (result) {
    case VerdictResult::Same: return "same";
    case VerdictResult::Differs: return "differs";
    case VerdictResult::Refuses: return "refuses";
    case VerdictResult::Crashes: return "crashes";
    case VerdictResult::MayCrash: return "may-crash";
    }
    // Reached only for a value outside the enum's cases.
    return "same";
}

bool Stops(VerdictResult result)
{
    return result == VerdictResult::Refuses || result == VerdictResult::Crashes ||
           result == VerdictResult::MayCrash;
}

std::string BankRanges(const std::vector<std::int64_t>& banks)
{
    std::string text;
    // Runs of consecutive banks are joined: {0,1,2,5,7,8} gives "0-2, 5, 7-8". A run that ends at
    // the kTrackedBanks entry prints its start followed by " on".
    for (std::size_t i = 0; i < banks.size();) {
        std::size_t j = i;
        while (j + 1 < banks.size() && banks[j + 1] == banks[j] + 1)
            ++j;
        if (!text.empty())
            text += ", ";
        text += std::to_string(banks[i]);
        if (banks[j] == kTrackedBanks)
            text += " on";
        else if (j > i)
            text += "-" + std::to_string(banks[j]);
        i = j + 1;
    }
    return text;
}

bool SameBanks(const ReaderLoad& a, const ReaderLoad& b)
{
    // Both loads must load, and no bank of either may differ, across all banks.
    return a.result == ReaderResult::Loads && b.result == ReaderResult::Loads &&
           DifferingBanks(a, b).empty();
}

ReaderVerdict Judge(const std::string& reader, const ReaderLoad& load, const ReaderLoad& reference,
                    const JudgeOptions& options)
{
    const bool pages = options.pages;
    ReaderVerdict verdict;
    verdict.reader = reader;
    // A load that stops returns early, with its cause as the only blamed departure.
    switch (load.result) {
    case ReaderResult::Loads: break;
    case ReaderResult::Refuses:
        return StoppedVerdict(verdict, VerdictResult::Refuses, "refuses: ", load.cause);
    case ReaderResult::Crashes:
        return StoppedVerdict(verdict, VerdictResult::Crashes, "crashes: ", load.cause);
    case ReaderResult::MayCrash:
        return StoppedVerdict(verdict, VerdictResult::MayCrash, "may crash: ", load.cause);
    }
    // Only the banks the reader addresses are compared, unless everyBank is set.
    verdict.banks = DifferingBanks(load, reference, options.file,
                                   options.everyBank ? kAllBanks : load.addressableBanks);
    if (verdict.banks.empty()) {
        // The reference is found by address, for when a load is judged against itself.
        const bool isReference = &load == &reference;
        // For a BIN image with no differing bank, the first departure's effect stands as the text.
        if (options.binImage && !isReference && !load.departures.empty())
            verdict.text = load.departures.front().effect;
        else
            verdict.text = LoadsText(reference, isReference, options,
                                     options.everyBank ? kAllBanks : load.addressableBanks);
        return verdict;
    }
    verdict.result = VerdictResult::Differs;
    verdict.blamed = Blamed(load.departures, verdict.banks, reference);
    // A difference that no departure's banks cover still has its causes
    // among the reader's departures.
    if (verdict.blamed.empty())
        verdict.blamed = load.departures;
    const std::string unit = pages ? "page" : "bank";
    // Example: banks {2, 3} give "banks 2-3 differ", followed by the first blamed effect.
    verdict.text = (verdict.banks.size() == 1 ? unit + " " : unit + "s ") +
                   BankRanges(verdict.banks) + (verdict.banks.size() == 1 ? " differs" : " differ");
    if (!verdict.blamed.empty())
        verdict.text += ": " + verdict.blamed.front().effect;
    return verdict;
}

} // namespace banksmith
