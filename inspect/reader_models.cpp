/*
 * Lays a CPR file's chunks into cartridge banks the way each modelled reader would, then compares
 * each resulting load with cpr2bin's. Every model receives the chunks in file order through Chunk
 * and writes byte ranges with Place, Run or Use. These create tracked banks on demand and only
 * count banks from kTrackedBanks on. Models record a departure wherever their layout strays from
 * cpr2bin's. Judge turns a load and the reference into a verdict: a refusal or crash comes first,
 * then the differing banks, blaming only departures whose bank range covers one of them.
 */
#include "reader_models.h"

#include <algorithm>

#include "cartridge_image.h"

namespace banksmith {

namespace {

constexpr std::uint32_t kBank = CPR_BLOCK_SIZE;

// Integer division, so binOffset kBank-1 is still bank 0 and kBank starts bank 1.
std::int64_t BankOf(std::uint64_t binOffset)
{
    return static_cast<std::int64_t>(binOffset / kBank);
}

// Singular only for exactly 1: Bytes(0) gives "0 bytes".
std::string Bytes(std::uint64_t count)
{
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

// cpr2bin itself: the chunks' data end to end, cut into banks; the last bank
// completed with zeros, so that banks compare whole.
class Cpr2binModel : public ReaderModel {
public:
    const char* Id() const override { return "cpr2bin"; }

    // Splits the chunk at every bank boundary it crosses. With binOffset kBank-100 and present
    // 300, it places 100 bytes at offset kBank-100 of bank 0, then 200 at offset 0 of bank 1. A
    // chunk with nothing present places nothing and creates no bank.
    void Chunk(const CprChunkFacts& chunk) override
    {
        std::uint64_t done = 0;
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

// The banks a reader that files chunks one block each fills: the chunk's
// data, cut to one block, then `fill`. Departures are told against cpr2bin,
// which joins short and long chunks to their neighbours.
class BlockPerChunkModel : public ReaderModel {
protected:
    // Always writes from offset 0 of the given bank and keeps at most kBank bytes. A chunk of
    // exactly kBank bytes departs from nothing; a longer one loses its tail, and a shorter one
    // leaves the rest of the bank to the fill byte. Either departure starts at the lower of this
    // bank and the bank the chunk starts in for cpr2bin.
    void PutBlock(const CprChunkFacts& chunk, std::int64_t bank)
    {
        const std::uint32_t kept =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(chunk.present, kBank));
        Place(bank, 0, chunk, 0, kept);
        Use(bank);
        if (chunk.present > kBank)
            Depart({CprWarning::ChunkLength, chunk.index,
                    ChunkWhere(chunk) + " holds " + Bytes(chunk.present) + ": bank " +
                        std::to_string(bank) + " keeps the first 16384",
                    std::min(bank, BankOf(chunk.binOffset))});
        else if (kept < kBank)
            Depart({CprWarning::ChunkLength, chunk.index,
                    ChunkWhere(chunk) + " holds " + Bytes(chunk.present) + ": the rest of bank " +
                        std::to_string(bank) + " holds " + FillText(),
                    std::min(bank, BankOf(chunk.binOffset))});
    }

    // Two uppercase hex digits from the high and low nibble, so a fill of 0xFF gives "0xFF" and 0
    // gives "0x00"; the fill is assumed to fit a byte.
    std::string FillText() const
    {
        const char digits[] = "0123456789ABCDEF";
        return std::string("0x") + digits[load_.fill >> 4] + digits[load_.fill & 15];
    }
};

// A chunk goes to the bank its "cbNN" id names; other ids are passed over.
class ByIdModel : public BlockPerChunkModel {
public:
    const char* Id() const override { return "by-id"; }

    void Chunk(const CprChunkFacts& chunk) override
    {
        // Chunks with other ids never reach a bank; a departure is recorded only when they carry
        // data.
        if (!IsBlockId(chunk.id)) {
            if (chunk.present > 0)
                Depart({CprWarning::ForeignChunk, chunk.index,
                        ChunkWhere(chunk) + " is passed over with its " + Bytes(chunk.present),
                        BankOf(chunk.binOffset)});
            return;
        }
        const std::int64_t bank = BlockIdNumber(chunk.id);
        // Only a chunk that starts exactly on a bank boundary in cpr2bin's image is checked
        // against its id. For example, "cb03" at binOffset 2*kBank goes to bank 3 where cpr2bin
        // has bank 2. Chunks starting mid-bank are reported by PutBlock's length check instead.
        if (chunk.present > 0 && chunk.binOffset % kBank == 0 && BankOf(chunk.binOffset) != bank)
            Depart({CprWarning::IdOrder, chunk.index,
                    ChunkWhere(chunk) + " goes to bank " + std::to_string(bank) +
                        ", where cpr2bin has bank " + std::to_string(BankOf(chunk.binOffset)),
                    std::min(bank, BankOf(chunk.binOffset))});
        if (chunk.present > 0)
            PutBlock(chunk, bank);
    }
};

// One bank per chunk that holds data, in file order, whatever its id.
class ByOrderModel : public BlockPerChunkModel {
public:
    const char* Id() const override { return "by-order"; }

    void Chunk(const CprChunkFacts& chunk) override
    {
        // Empty chunks take no bank, so the numbering counts only chunks with data.
        if (chunk.present > 0)
            PutBlock(chunk, nextBank_++);
    }

private:
    std::int64_t nextBank_ = 0;
};

// The banks a load holds: filled from the file, or used.
std::int64_t BankCount(const ReaderLoad& load)
{
    return static_cast<std::int64_t>(load.banks.size()) + load.banksPastTracked;
}

// Walks the longer of the two bank lists. A bank missing on one side is compared as empty contents
// under that side's own fill. A bank present on only one side differs even when its bytes match,
// and banks missing on both sides are skipped. All banks past the tracked ones collapse into the
// single entry kTrackedBanks when their counts differ. The result is ascending.
std::vector<std::int64_t> DifferingBanks(const ReaderLoad& load, const ReaderLoad& reference)
{
    std::vector<std::int64_t> banks;
    const std::size_t count = std::max(load.banks.size(), reference.banks.size());
    const BankContents empty;
    for (std::size_t k = 0; k < count; ++k) {
        const bool inLoad = k < load.banks.size() && load.banks[k];
        const bool inReference = k < reference.banks.size() && reference.banks[k];
        if (!inLoad && !inReference)
            continue;
        if (!SameBytes(inLoad ? *load.banks[k] : empty, load.fill,
                       inReference ? *reference.banks[k] : empty, reference.fill) ||
            inLoad != inReference)
            banks.push_back(static_cast<std::int64_t>(k));
    }
    if (load.banksPastTracked != reference.banksPastTracked)
        banks.push_back(kTrackedBanks);
    return banks;
}

// Keeps, in their original order, the departures whose inclusive bank range contains at least one
// differing bank.
std::vector<Departure> Blamed(const std::vector<Departure>& departures,
                              const std::vector<std::int64_t>& banks)
{
    std::vector<Departure> blamed;
    for (const Departure& d : departures) {
        const bool shows = std::any_of(banks.begin(), banks.end(), [&d](std::int64_t bank) {
            return bank >= d.firstBank && bank <= d.lastBank;
        });
        if (shows)
            blamed.push_back(d);
    }
    return blamed;
}

} // namespace

// A later Refuse or Crash overwrites the result and cause set by an earlier one.
void ReaderModel::Refuse(Departure why)
{
    load_.result = ReaderResult::Refuses;
    load_.cause = std::move(why);
}

void ReaderModel::Crash(Departure why)
{
    load_.result = ReaderResult::Crashes;
    load_.cause = std::move(why);
}

// Returns nullptr past the tracked banks, and Place and Run then write nothing. Touching bank
// kTrackedBanks+2 raises the count to at least 3; max keeps a lower bank from shrinking it.
BankContents* ReaderModel::Bank(std::int64_t bank)
{
    if (bank >= kTrackedBanks) {
        // Only the count matters past the tracked banks; each is counted once
        // as the reading reaches it in order.
        load_.banksPastTracked = std::max(load_.banksPastTracked, bank - kTrackedBanks + 1);
        return nullptr;
    }
    if (load_.banks.size() <= static_cast<std::size_t>(bank))
        load_.banks.resize(static_cast<std::size_t>(bank) + 1);
    if (!load_.banks[bank])
        load_.banks[bank].emplace();
    return &*load_.banks[bank];
}

void ReaderModel::Place(std::int64_t bank, std::uint32_t at, const CprChunkFacts& chunk,
                        std::uint64_t skip, std::uint32_t length)
{
    // Chunk data starts right after its header, so skip bytes into the data is that far past the
    // header's end.
    const std::int64_t fileOffset =
        chunk.offset + CPR_CHUNK_HEADER_SIZE + static_cast<std::int64_t>(skip);
    if (BankContents* contents = Bank(bank))
        contents->Put({at, length, fileOffset, 0, chunk.index});
}

void ReaderModel::Run(std::int64_t bank, std::uint32_t at, std::uint32_t length,
                      unsigned char value)
{
    if (BankContents* contents = Bank(bank))
        contents->Put({at, length, -1, value, -1});
}

void ReaderModel::Use(std::int64_t bank)
{
    Bank(bank);
}

std::vector<std::unique_ptr<ReaderModel>> MakeReaderModels()
{
    std::vector<std::unique_ptr<ReaderModel>> models;
    models.push_back(std::make_unique<Cpr2binModel>());
    models.push_back(std::make_unique<ByIdModel>());
    models.push_back(std::make_unique<ByOrderModel>());
    return models;
}

const char* VerdictKey(VerdictResult result)
{
    switch (result) {
    case VerdictResult::Same: return "same";
    case VerdictResult::Differs: return "differs";
    case VerdictResult::Refuses: return "refuses";
    case VerdictResult::Crashes: return "crashes";
    }
    // Reached only for a value outside the four listed results.
    return "same";
}

// Joins ascending runs of consecutive banks, so {0,1,2,5} gives "0-2, 5". The kTrackedBanks entry
// reads "N on", since it stands for every bank from there.
std::string BankRanges(const std::vector<std::int64_t>& banks)
{
    std::string text;
    for (std::size_t i = 0; i < banks.size();) {
        std::size_t j = i;
        while (j + 1 < banks.size() && banks[j + 1] == banks[j] + 1)
            ++j;
        if (!text.empty())
            text += ", ";
        text += std::to_string(banks[i]);
        if (banks[i] == kTrackedBanks)
            text += " on";
        else if (j > i)
            text += "-" + std::to_string(banks[j]);
        i = j + 1;
    }
    return text;
}

ReaderVerdict Judge(const std::string& reader, const ReaderLoad& load, const ReaderLoad& reference)
{
    ReaderVerdict verdict;
    verdict.reader = reader;
    // A refusal or crash is judged before any bank comparison, and its cause is the only blamed
    // departure.
    if (load.result != ReaderResult::Loads) {
        const bool refuses = load.result == ReaderResult::Refuses;
        verdict.result = refuses ? VerdictResult::Refuses : VerdictResult::Crashes;
        verdict.text = std::string(refuses ? "refuses: " : "crashes: ") + load.cause.text;
        verdict.blamed.push_back(load.cause);
        return verdict;
    }
    verdict.banks = DifferingBanks(load, reference);
    // With no differing bank the result keeps its default, and the text counts the reference's
    // banks. Judging the reference against itself gets the "gives" wording.
    if (verdict.banks.empty()) {
        const std::int64_t count = BankCount(reference);
        if (&load == &reference)
            verdict.text =
                count == 0 ? "gives no bank" : "gives banks 0-" + std::to_string(count - 1);
        else if (count == 0)
            verdict.text = "loads no bank, as cpr2bin gives none";
        else if (count == 1)
            verdict.text = "loads bank 0 as cpr2bin does";
        else
            verdict.text = "loads banks 0-" + std::to_string(count - 1) + " as cpr2bin does";
        return verdict;
    }
    verdict.result = VerdictResult::Differs;
    verdict.blamed = Blamed(load.departures, verdict.banks);
    verdict.text = std::string(verdict.banks.size() == 1 ? "bank " : "banks ") +
                   BankRanges(verdict.banks) + (verdict.banks.size() == 1 ? " differs" : " differ");
    // Only the first blamed departure is quoted in the text; the rest stay in blamed.
    if (!verdict.blamed.empty())
        verdict.text += ": " + verdict.blamed.front().text;
    return verdict;
}

} // namespace banksmith
