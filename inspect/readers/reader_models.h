// Models of the readers that load CPR files: for each family of real readers,
// what it ends up with after loading a file, given the file's records as the
// core's CprWalker finds them. The models hold no bytes: a bank is told by
// where its bytes come from, so any file is judged in flat memory.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "inspect/choices/vocabulary.h"
#include "inspect/readers/bank_contents.h"
#include "inspect/reading/record_walk.h"

namespace banksmith {

// Banks past this are counted, not described: 4 MiB, eight times what a
// cartridge addresses.
constexpr std::int64_t kTrackedBanks = 256;
constexpr std::int64_t kAllBanks = std::numeric_limits<std::int64_t>::max();
constexpr std::size_t kDeparturesKept = 256;

// Something a reader does with the file that cpr2bin does not, and the banks
// in which it can show.
struct Departure {
    CprWarning kind = CprWarning::CutShort;
    std::int64_t chunk = -1; // record index; -1 for the header or what follows the records
    std::string fact;        // what the file holds there, for the warning
    std::string effect;      // what the reader does about it, for its verdict
    std::int64_t firstBank = 0;
    std::int64_t lastBank = kAllBanks;
    // Completing a bank with zeros as cpr2bin does shows only where more of
    // cpr2bin's data follows the chunk.
    bool onlyIfDataFollows = false;
};

// MayCrash: what the reader does turns on memory it never set, which may
// lead it to load, or to crash.
enum class ReaderResult { Loads, Refuses, Crashes, MayCrash };

struct ReaderLoad {
    ReaderResult result = ReaderResult::Loads;
    Departure cause;                                // why it refuses or (may) crash
    ByteValue fill = 0;                             // what the file does not fill holds
    std::vector<std::optional<BankContents>> banks; // by number; empty: not loaded from the file
    std::int64_t banksPastTracked = 0;
    std::int64_t garbledFrom =
        -1; // the reader lost step with the records: nothing from here is known
    std::vector<Departure> departures;
    // A program sees banks 0 to this less one through the reader's mapping:
    // past them nothing the reader holds, or lacks, shows.
    std::int64_t addressableBanks = kAllBanks;
};

class ReaderModel : public CprVisitor {
public:
    // The short name used in text and JSON, such as "mame".
    virtual const char* Id() const = 0;

    const ReaderLoad& Load() const { return load_; }

protected:
    bool Stopped() const { return load_.result != ReaderResult::Loads || load_.garbledFrom >= 0; }
    void Refuse(Departure why);
    void Crash(Departure why);
    void MayCrash(Departure why);
    // Keeps the first departures only, so that memory stays flat on files
    // of millions of odd chunks; the first are the ones a warning shows.
    void Depart(Departure departure)
    {
        if (KeepsDepartures())
            load_.departures.push_back(std::move(departure));
    }
    // Whether Depart keeps another: past that, a departure's texts need not
    // be made (a file of 32,768 chunks made them for every chunk).
    bool KeepsDepartures() const { return load_.departures.size() < kDeparturesKept; }
    // From bank `bank` on the reader reads what it takes for records at other
    // places than they are: what it loads there is unknown.
    void LoseStep(std::int64_t bank, Departure why);

    // Bank `bank` holds `length` data bytes of `chunk`, from `skip` on, at `at`.
    void Place(std::int64_t bank, std::uint32_t at, const CprChunkFacts& chunk, std::uint64_t skip,
               std::uint32_t length);
    // Bank `bank` holds `length` bytes of the file from `fileOffset` at `at`,
    // whatever records they belong to.
    void PlaceFile(std::int64_t bank, std::uint32_t at, std::int64_t fileOffset,
                   std::uint32_t length);
    // Bank `bank` holds `length` bytes of `value` at `at`.
    void Run(std::int64_t bank, std::uint32_t at, std::uint32_t length, ByteValue value);
    // Bank `bank` counts as loaded, holding the fill byte where nothing is placed.
    void Use(std::int64_t bank);

    ReaderLoad load_;

private:
    BankContents* Bank(std::int64_t bank);
};

// Every model, the one the others are judged against first: cpr2bin's, or
// for an extended ("CXME") file the pages by their numbers ("pages"), where
// cpr2bin's own readings by id and by order mean nothing.
std::vector<std::unique_ptr<ReaderModel>> MakeReaderModels(bool extended = false);

// For a BIN image given to readers as a cartridge file: the image as it
// stands ("bin": the file byte for byte from offset 0, in banks, the last
// completed with zeros), the one the others are judged against, first; then
// the peer readers.
std::vector<std::unique_ptr<ReaderModel>> MakeBinReaderModels();

// Models run side by side over one walk.
class ModelGroup : public CprVisitor {
public:
    explicit ModelGroup(std::vector<std::unique_ptr<ReaderModel>> models)
        : models_(std::move(models))
    {
    }

    void Header(const CprHeaderFacts& header) override;
    void RecordHeader(const char* bytes, std::size_t size) override;
    void Data(const char* bytes, std::size_t size) override;
    void Chunk(const CprChunkFacts& chunk) override;
    void End(const CprEndFacts& end) override;

    const std::vector<std::unique_ptr<ReaderModel>>& Models() const { return models_; }

private:
    std::vector<std::unique_ptr<ReaderModel>> models_;
};

using ReaderFactory = std::unique_ptr<ReaderModel> (*)();

// The models by their ids, as `diff --reader` takes them: every model of
// MakeReaderModels, "pages" included.
extern const Vocabulary<Choice<ReaderFactory>> kReaderIds;

// One model by its id; null for an id no model has.
std::unique_ptr<ReaderModel> MakeReaderModel(const std::string& id);

enum class VerdictResult { Same, Differs, Refuses, Crashes, MayCrash };

struct ReaderVerdict {
    std::string reader;
    VerdictResult result = VerdictResult::Same;
    std::vector<std::int64_t> banks; // that differ from cpr2bin's
    std::string text;                // for people: "loads banks 0-7 as cpr2bin does"
    std::vector<Departure> blamed;   // what makes the difference
};

struct JudgeOptions {
    bool pages = false;           // the reference is an extended file's pages
    std::istream* file = nullptr; // both loads were read from it
    bool everyBank = false;       // past the banks a program addresses too
    bool binImage = false;        // the reference is the file itself, a BIN image
};

// How `load` compares with `reference`: cpr2bin's banks, or an extended
// file's pages. Given the file both were read from, banks count as the same
// when their bytes are, wherever the bytes come from. Only the banks a
// program can address through the reader are compared, unless every bank.
// Against a BIN image, a reader that loads it as it stands is told by how it
// takes the file: its first departure from reading a CPR.
ReaderVerdict Judge(const std::string& reader, const ReaderLoad& load, const ReaderLoad& reference,
                    const JudgeOptions& options = {});

// True when two loads hold the same banks with the same bytes.
bool SameBanks(const ReaderLoad& a, const ReaderLoad& b);

const char* VerdictKey(VerdictResult result); // "same", "differs", ..., "may-crash"

// True for a verdict that stops at a cause rather than judging banks.
bool Stops(VerdictResult result);

// "0-7", "3", "1, 4-6" for people.
std::string BankRanges(const std::vector<std::int64_t>& banks);

} // namespace banksmith
