/*
 * Compares two cartridges bank by bank through BankSource objects, each yielding zero-padded banks
 * in order. ImageBanks picks a source for a plain or extended file, and ReaderBanks one that
 * replays what a modelled reader loads from a CPR. ComparedBanks chooses between the two.
 * DiffBanks pulls one bank from each side per round until both are exhausted, recording each bank
 * that differs or exists on one side only. WriteDiffReport renders the resulting ImageDiff as text
 * or JSON.
 */
#include "inspect/compare/image_diff.h"

#include <cstring>
#include <istream>
#include <ostream>

#include "core/file_kind.h"
#include "inspect/readers/bank_contents.h"
#include "inspect/readers/reader_models.h"
#include "inspect/reading/extended_pages.h"
#include "inspect/reading/image_reader.h"
#include "inspect/reading/record_walk.h"
#include "inspect/report/json_writer.h"
#include "inspect/report/quoted.h"

namespace banksmith {

namespace {

// Reads the file as a flat run of bank-sized pieces.
class ImageBankSource : public BankSource {
public:
    explicit ImageBankSource(std::istream& input) : reader_(input) {}

    ConversionResult Next(char* bank, bool& present) override
    {
        std::size_t got = 0;
        if (!ended_) {
            const ReadStatus status = reader_.Read(bank, CPR_BLOCK_SIZE, got);
            if (status == ReadStatus::Failed)
                return ConversionResult::ReadFailed;
            // Any read short of a full bank ends the source, so later calls read nothing and
            // report no bank. One bank plus 100 bytes gives two present banks, the second mostly
            // zeros, and then absence.
            ended_ = status != ReadStatus::Full;
        }
        // The zero fill also clears what the caller's buffer held from the previous bank.
        std::memset(bank + got, 0, CPR_BLOCK_SIZE - got);
        present = got > 0;
        return ConversionResult::Done;
    }

private:
    ImageReader reader_;
    bool ended_ = false;
};

// An extended file's pages, found on the first bank asked for.
class PageBankSource : public BankSource {
public:
    explicit PageBankSource(std::istream& input) : input_(input) {}

    ConversionResult Next(char* bank, bool& present) override
    {
        // Finding the pages runs once, on the first call, and a failure is returned from that
        // call.
        if (!found_) {
            pages_ = FindExtendedPages(input_);
            found_ = true;
            if (pages_.outcome != ConversionResult::Done)
                return pages_.outcome;
        }
        // Pages are handed out by number from 0 to count − 1; after that no bank is present.
        present = next_ < pages_.count;
        return present ? ReadExtendedPage(input_, pages_, next_++, bank) : ConversionResult::Done;
    }

private:
    std::istream& input_;
    ExtendedPages pages_;
    bool found_ = false;
    std::int64_t next_ = 0;
};

class ModelBankSource : public BankSource {
public:
    ModelBankSource(std::istream& input, ReaderLoad load) : input_(input), load_(std::move(load)) {}

    ConversionResult Next(char* bank, bool& present) override
    {
        // Banks come from the model's load in order. A null entry is read with an empty
        // BankContents and the load's fill, shared through one static.
        present = next_ < load_.banks.size();
        if (!present)
            return ConversionResult::Done;
        const auto& contents = load_.banks[next_++];
        static const BankContents unfilled;
        return ReadBank(input_, contents ? *contents : unfilled, load_.fill, bank);
    }

private:
    std::istream& input_;
    ReaderLoad load_;
    std::size_t next_ = 0;
};

// Always four hex digits, so only the low 16 bits show, which is enough for an offset within a
// bank. For example, 300 gives 0x012c.
std::string Hex(std::uint64_t value)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int shift = 12; shift >= 0; shift -= 4)
        text += kDigits[(value >> shift) & 0xF];
    return "0x" + text;
}

// A run of banks one side alone has, one after the other, is one line.
void WriteText(std::ostream& out, const std::string (&names)[2], const ImageDiff& diff)
{
    const std::vector<BankDifference>& differences = diff.differences;
    for (std::size_t i = 0; i < differences.size(); ++i) {
        const BankDifference& d = differences[i];
        // onlyIn 0 means both sides have the bank but some of its bytes differ.
        if (d.onlyIn == 0) {
            out << "bank " << d.bank << ": " << d.bytes
                << (d.bytes == 1 ? " byte differs" : " bytes differ") << ", the first at "
                << d.firstByte << " (" << Hex(d.firstByte) << ")\n";
            continue;
        }
        // Extends over following banks that the same side alone has and whose numbers are
        // consecutive. i then jumps to the run's end, so banks 8, 9 and 10 of the second file
        // alone make one BankRangeText(8, 10) line.
        std::size_t last = i;
        while (last + 1 < differences.size() && differences[last + 1].onlyIn == d.onlyIn &&
               differences[last + 1].bank == differences[last].bank + 1)
            ++last;
        out << BankRangeText(d.bank, differences[last].bank) << ": only in "
            << Quoted(names[d.onlyIn - 1]) << '\n';
        i = last;
    }
}

void WriteJson(std::ostream& out, const std::string (&names)[2], const ImageDiff& diff)
{
    JsonWriter json(out);
    json.BeginObject().Key("files").BeginArray().String(names[0]).String(names[1]).EndArray();
    json.Key("banks").BeginArray().Number(diff.banks[0]).Number(diff.banks[1]).EndArray();
    // `same` is true exactly when no bank differs. Each difference carries either only_in, or
    // first_byte and bytes.
    json.Member("same", diff.differences.empty()).Key("differences").BeginArray();
    for (const BankDifference& d : diff.differences) {
        json.BeginObject().Member("bank", d.bank);
        if (d.onlyIn != 0)
            json.Member("only_in", names[d.onlyIn - 1]);
        else
            json.Member("first_byte", d.firstByte).Member("bytes", d.bytes);
        json.EndObject();
    }
    json.EndArray().EndObject();
    out << '\n';
}

// " refuses", " crashes on", " may crash on": what a reader does that loads no banks.
const char* StopVerb(ReaderResult result)
{
    // ReaderBanks calls this only for a result other than Loads, so Loads simply shares the
    // Crashes text.
    switch (result) {
    case ReaderResult::Refuses: return " refuses";
    case ReaderResult::MayCrash: return " may crash on";
    case ReaderResult::Loads:
    case ReaderResult::Crashes: break;
    }
    return " crashes on";
}

} // namespace

std::string NoSuchReader(const std::string& readerId)
{
    // A known reader and the empty id both give an empty string, which callers read as no error.
    if (readerId.empty() || MakeReaderModel(readerId))
        return "";
    std::string known;
    for (const auto& reader : kReaderIds)
        known += std::string(known.empty() ? "" : ", ") + reader.name;
    return "no reader is called \"" + readerId + "\"; the readers: " + known;
}

std::unique_ptr<BankSource> ComparedBanks(std::istream& input, const std::string& readerId,
                                          ConversionResult& outcome, std::string& refusal)
{
    // The image path has nothing to fail up front, so outcome is Done here; the reader path sets
    // it itself.
    if (!readerId.empty())
        return ReaderBanks(input, readerId, outcome, refusal);
    outcome = ConversionResult::Done;
    return ImageBanks(input);
}

std::unique_ptr<BankSource> ImageBanks(std::istream& input)
{
    // An extended file is read by page number, anything else as its bytes in order.
    if (ClassifyInput(input).IsExtended())
        return std::make_unique<PageBankSource>(input);
    return std::make_unique<ImageBankSource>(input);
}

std::unique_ptr<BankSource> ReaderBanks(std::istream& input, const std::string& readerId,
                                        ConversionResult& outcome, std::string& refusal)
{
    outcome = ConversionResult::Done;
    std::unique_ptr<ReaderModel> model = MakeReaderModel(readerId);
    if (!model) {
        refusal = NoSuchReader(readerId);
        return nullptr;
    }
    // Only the header is read, to tell a CPR from a BIN. A short read is not a failure, and `got`
    // tells ClassifyFile how much arrived.
    char header[CPR_HEADER_SIZE];
    std::size_t got = 0;
    if (ReadBytes(input, header, sizeof header, got) == ReadStatus::Failed) {
        outcome = ConversionResult::ReadFailed;
        return nullptr;
    }
    // Clearing and rewinding let whichever source follows start at byte 0, even if the header read
    // hit end of file.
    input.clear();
    input.seekg(0);
    if (!ClassifyFile(header, got, -1).IsCpr())
        return ImageBanks(input); // no reader reads a BIN otherwise
    // The model watches the whole CPR walk, and its load then tells which records fill each bank.
    outcome = WalkCpr(input, *model);
    if (outcome != ConversionResult::Done)
        return nullptr;
    const ReaderLoad& load = model->Load();
    // Three conditions stop the compare, checked in this order: the reader does not load the file,
    // it loses step with the records, or it loads banks beyond those tracked. Each one fills
    // refusal and yields null.
    if (load.result != ReaderResult::Loads)
        refusal = std::string(readerId) + StopVerb(load.result) + " it: " + load.cause.effect;
    else if (load.garbledFrom >= 0)
        refusal = std::string(readerId) + " loses step with the records from bank " +
                  std::to_string(load.garbledFrom) + ": what it loads there is not known";
    else if (load.banksPastTracked > 0)
        refusal = std::string(readerId) + " loads more banks than are followed (" +
                  std::to_string(load.banks.size()) + ")";
    if (!refusal.empty())
        return nullptr;
    // The walk leaves the stream at its end; clearing the flags lets ModelBankSource read the
    // banks again.
    input.clear();
    return std::make_unique<ModelBankSource>(input, load);
}

ConversionResult DiffBanks(BankSource& first, BankSource& second, ImageDiff& diff, int& failedInput)
{
    BankSource* sources[2] = {&first, &second};
    char banks[2][CPR_BLOCK_SIZE];
    diff = ImageDiff{};
    failedInput = 0;
    for (std::uint64_t bank = 0;; ++bank) {
        bool present[2];
        // Both sides are asked every round, even after one has ended, so each count covers all the
        // banks of its side. The first failure is reported as side 1 or 2.
        for (int i = 0; i < 2; ++i) {
            if (sources[i]->Next(banks[i], present[i]) != ConversionResult::Done) {
                failedInput = i + 1;
                return ConversionResult::ReadFailed;
            }
            diff.banks[i] += present[i] ? 1 : 0;
        }
        // The loop ends only when neither side has a bank.
        if (!present[0] && !present[1])
            return ConversionResult::Done;
        BankDifference difference;
        difference.bank = bank;
        if (present[0] != present[1]) {
            difference.onlyIn = present[0] ? 1 : 2;
            diff.differences.push_back(difference);
            continue;
        }
        // One memcmp skips identical banks; only differing banks get the byte-by-byte count.
        if (std::memcmp(banks[0], banks[1], CPR_BLOCK_SIZE) == 0)
            continue;
        for (std::size_t at = 0; at < CPR_BLOCK_SIZE; ++at) {
            // `bytes++ == 0` is true only at the first differing byte, so firstByte records it.
            // Bytes differing at 16 and 40 give bytes 2 and firstByte 16.
            if (banks[0][at] != banks[1][at] && difference.bytes++ == 0)
                difference.firstByte = at;
        }
        diff.differences.push_back(difference);
    }
}

ConversionResult DiffImages(std::istream& first, std::istream& second, ImageDiff& diff,
                            int& failedInput)
{
    // Both sides are read as images; no reader model is involved.
    const auto a = ImageBanks(first);
    const auto b = ImageBanks(second);
    return DiffBanks(*a, *b, diff, failedInput);
}

void WriteDiffReport(std::ostream& out, const std::string (&names)[2], const ImageDiff& diff,
                     bool json)
{
    if (json)
        WriteJson(out, names, diff);
    else
        WriteText(out, names, diff);
}

} // namespace banksmith
