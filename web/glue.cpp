// The core's conversions, `info`, `fix`, `chip` and the image hashes for
// JavaScript.
// Every function here reads its input through Module.banksmithIo.read and
// writes its output through Module.banksmithIo.write, a piece at a time, so
// that the input can be a File read in slices and the output a Blob built in
// pieces: the module's memory holds two buffers, whatever the size of the
// files. Nothing of the format is decided here.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "core/cartridge_image.h"
#include "core/file_kind.h"
#include "inspect/edit/fix.h"
#include "inspect/hashing/checksums.h"
#include "inspect/identify/dat_file.h"
#include "inspect/identify/image_hashes.h"
#include "inspect/media/chip_image.h"
#include "inspect/messages/conversion_messages.h"
#include "inspect/reading/cartridge_family.h"
#include "inspect/report/info_output.h"
#include "inspect/report/inspection.h"
#include "inspect/report/json_writer.h"
#include "inspect/report/quoted.h"

using banksmith::ConversionResult;

// The JavaScript side's Module.banksmithIo: read(position, to, length)
// copies up to `length` bytes of the input from `position` to `to` and gives
// how many, fewer only at the end of the input, or -1 when it fails;
// write(from, length) takes `length` bytes of output at `from` and gives 0
// when they cannot be kept. Either may answer with a promise, which the
// page's build (Asyncify) waits for: its worker then reads a file without
// blocking and returns to its event loop, where what each read left behind
// is collected, and a write waits while another instance of the core reads
// the bytes.
EM_JS(double, banksmith_io, (int writing, double position, char* at, double length), {
    const io = Module.banksmithIo;
    const call = function()
    {
        return writing ? io.write(at, length) : io.read(position, at, length);
    };
    if (typeof Asyncify == "undefined")
        return call();
    return Asyncify.handleSleep(function(wakeUp) {
        const answer = call();
        if (answer instanceof Promise)
            answer.then(wakeUp);
        else
            wakeUp(answer);
    });
});

namespace {

constexpr std::size_t kPieceBytes = 1 << 20;

// The input, of a size known beforehand, read through the JavaScript side.
// It seeks, so that the core measures it as it measures a file.
class SourceInput : public std::streambuf {
public:
    explicit SourceInput(double size) : size_(static_cast<off_type>(size)), buffer_(kPieceBytes) {}

protected:
    int_type underflow() override
    {
        start_ = Position();
        setg(buffer_.data(), buffer_.data(), buffer_.data());
        const off_type want = std::min<off_type>(kPieceBytes, size_ - start_);
        if (want <= 0)
            return traits_type::eof();
        const double got =
            banksmith_io(0, static_cast<double>(start_), buffer_.data(), static_cast<double>(want));
        // A failed read ends the input here; the JavaScript side remembers
        // it and reports it, as exceptions do not cross into it.
        if (got <= 0)
            return traits_type::eof();
        setg(buffer_.data(), buffer_.data(), buffer_.data() + static_cast<std::size_t>(got));
        return traits_type::to_int_type(*gptr());
    }

    pos_type seekoff(off_type offset, std::ios_base::seekdir from,
                     std::ios_base::openmode which) override
    {
        const off_type base = from == std::ios_base::beg   ? 0
                              : from == std::ios_base::cur ? Position()
                                                           : size_;
        const off_type to = base + offset;
        if (!(which & std::ios_base::in) || to < 0 || to > size_)
            return pos_type(off_type(-1));
        const off_type held = egptr() - eback();
        if (to >= start_ && to <= start_ + held) {
            setg(eback(), eback() + (to - start_), egptr());
        } else {
            start_ = to;
            setg(buffer_.data(), buffer_.data(), buffer_.data());
        }
        return pos_type(to);
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

public:
    // How far the core has read: the end of what it took, not of the piece.
    off_type Position() const { return start_ + (gptr() - eback()); }

private:
    off_type size_;
    off_type start_ = 0; // of the bytes in the buffer
    std::vector<char> buffer_;
};

// Hands the output to the JavaScript side a piece at a time.
class SinkOutput : public std::streambuf {
public:
    SinkOutput() : buffer_(kPieceBytes) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

protected:
    int_type overflow(int_type c) override
    {
        if (!Flush())
            return traits_type::eof();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            sputc(traits_type::to_char_type(c));
        return traits_type::not_eof(c);
    }

    int sync() override { return Flush() ? 0 : -1; }

private:
    bool Flush()
    {
        const std::ptrdiff_t size = pptr() - pbase();
        if (size > 0 && banksmith_io(1, 0, pbase(), static_cast<double>(size)) == 0)
            return false;
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return true;
    }

    std::vector<char> buffer_;
};

// An input stream over the JavaScript side's input of `size` bytes.
struct Source {
    explicit Source(double size) : buffer(size), stream(&buffer) {}
    SourceInput buffer;
    std::istream stream;
};

struct Sink {
    Sink() : stream(&buffer) {}
    SinkOutput buffer;
    std::ostream stream;
};

// Passes on all but the chunks: a conversion's check wants the verdicts and
// the warnings, and writing and parsing thousands of chunks took longer
// than the check itself.
class WithoutChunks : public banksmith::CprReport {
public:
    explicit WithoutChunks(banksmith::CprReport& report) : report_(report) {}
    void Header(const banksmith::CprHeaderFacts& header) override { report_.Header(header); }
    void Chunk(const banksmith::CprChunkFacts&) override {}
    void Summary(const banksmith::CprSummary& summary) override { report_.Summary(summary); }
    void BinSummary(const banksmith::CprSummary& summary) override { report_.BinSummary(summary); }

private:
    banksmith::CprReport& report_;
};

char* CopyOf(const std::string& text)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) {
        text.copy(copy, text.size());
        copy[text.size()] = '\0';
    }
    return copy;
}

// The DATs that `info` matches files against, as banksmith_dat_add read them.
std::vector<banksmith::DatFile> dats;

// A DAT's elements as the JavaScript side walked them in a DOMParser's
// document, the browser's own XML parser: tokens each ended by a zero byte,
// which XML cannot hold: "S", an element's name, its number of attributes
// and each one's name and value; "T" and a text; "E" at an element's end.
// The document has no lines left: a fault names the entry instead.
class DomWalk {
public:
    DomWalk(const char* tokens, std::size_t length) : at_(tokens), end_(tokens + length) {}

    bool operator()(banksmith::XmlHandler& handler, banksmith::XmlFault&)
    {
        while (at_ < end_) {
            const std::string kind = Next();
            if (kind == "S") {
                const std::string name = Next();
                banksmith::XmlAttributes attributes(std::strtoul(Next().c_str(), nullptr, 10));
                for (auto& [key, value] : attributes) {
                    key = Next();
                    value = Next();
                }
                if (!handler.StartElement(name, attributes, 0))
                    return false;
            } else if (kind == "T") {
                handler.Text(Next());
            } else if (kind == "E") {
                handler.EndElement();
            }
        }
        return true;
    }

private:
    std::string Next()
    {
        const char* start = at_;
        while (at_ < end_ && *at_ != '\0')
            ++at_;
        std::string token(start, at_);
        if (at_ < end_)
            ++at_;
        return token;
    }

    const char* at_;
    const char* end_;
};

// The words for a `what` that the command's option would not take.
std::string Unknown(const char* what, const std::string& word,
                    const std::vector<std::string>& taken)
{
    return "unknown " + std::string(what) + " \"" + word + "\": " + banksmith::NamesText(taken);
}

// The value of `word` in `words`, or `unchosen` for an empty word; an
// unknown word is named in `unknown`, as the command's option would say.
template <typename Value>
Value Chosen(const char* what, const std::string& word,
             const banksmith::Vocabulary<banksmith::Choice<Value>>& words, Value unchosen,
             std::string& unknown)
{
    if (word.empty())
        return unchosen;
    if (const auto* named = words.Named(word))
        return named->value;
    if (unknown.empty())
        unknown = Unknown(what, word, words.Names());
    return unchosen;
}

// {"unknown"} alone, as a string of malloc's that the caller frees.
char* UnknownObject(const std::string& unknown)
{
    std::ostringstream text;
    banksmith::JsonWriter(text).BeginObject().Member("unknown", unknown).EndObject();
    return CopyOf(text.str());
}

template <typename Entry>
void WriteChoices(banksmith::JsonWriter& json, const char* key,
                  const banksmith::Vocabulary<Entry>& words)
{
    json.Key(key).BeginArray();
    for (const Entry& entry : words)
        json.BeginObject().Member("name", entry.name).Member("help", entry.help).EndObject();
    json.EndArray();
}

} // namespace

extern "C" {

namespace {
double convertedEnd = 0;
}

// Converts the input of `size` bytes, BIN to CPR or CPR to BIN; returns the
// core's outcome. What was written before a failure has been handed over.
EMSCRIPTEN_KEEPALIVE int banksmith_convert(int toCpr, double size, int limitTo128k)
{
    Source in(size);
    Sink out;
    const ConversionResult result =
        toCpr ? banksmith::ConvertBinToCpr(in.stream, out.stream, limitTo128k != 0)
              : banksmith::ConvertCprToBin(in.stream, out.stream, limitTo128k != 0);
    convertedEnd = static_cast<double>(in.buffer.Position());
    return static_cast<int>(result);
}

// The length of the CPR that BIN to CPR writes of an input of `size` bytes,
// or -1 when the input is too large to convert.
EMSCRIPTEN_KEEPALIVE double banksmith_cpr_length(double size, int limitTo128k)
{
    const auto imageLength =
        limitTo128k != 0 ? banksmith::CPR_LIMIT_BYTES : static_cast<std::int64_t>(size);
    if (imageLength > banksmith::CPR_MAX_IMAGE_BYTES)
        return -1;
    return static_cast<double>(banksmith::CprFileLength(imageLength));
}

// Where the last conversion stopped reading its input: under the 128k
// limit, the end of the chunk it stopped after.
EMSCRIPTEN_KEEPALIVE double banksmith_converted_end()
{
    return convertedEnd;
}

// Writes the object that `info --json` prints for the input, with no file
// name, as output a piece at a time: for a file of thousands of chunks it is
// megabytes, which a string would hold two or three times over in this
// memory, which never shrinks. Without `full`, only its verdicts and warnings
// mean anything, and its list of chunks is empty: nothing is hashed. With
// `asCpr`, a file that looks like a BIN image is read as a CPR all the same,
// as `info --as-cpr` reads it. With `map`, it ends with the map of the banks
// that `info --json --map` adds, of a chip image's slots of `slotBytes`
// (0: none). Returns whether it was written whole.
EMSCRIPTEN_KEEPALIVE int banksmith_info(double size, int full, int asCpr, int map, double slotBytes)
{
    Source in(size);
    Sink out;
    bool hasWarnings = false;
    const banksmith::ReportOptions shown = {map != 0, static_cast<std::uint64_t>(slotBytes)};
    const std::unique_ptr<banksmith::CprReport> json =
        banksmith::MakeJsonReport(out.stream, std::nullopt, shown);
    WithoutChunks verdicts(*json);
    banksmith::CprReport* report = full != 0 ? json.get() : &verdicts;
    const banksmith::InspectDepth depth =
        full != 0 ? banksmith::InspectDepth::Full : banksmith::InspectDepth::Verdicts;
    // The DATs are matched in the report's own pass over the input.
    const ConversionResult result =
        asCpr != 0 ? banksmith::InspectCpr(in.stream, *report, hasWarnings, depth, dats)
                   : banksmith::InspectCartridge(in.stream, *report, hasWarnings, depth, dats);
    out.stream.flush();
    return result == ConversionResult::Done && out.stream.good() ? 1 : 0;
}

// Reads a DAT from the tokens of its walk (DomWalk), of `length` bytes, or
// refuses it for `parserError`, the DOMParser's, at `parserLine` (0:
// unknown). Gives the refusal as "FILE:LINE: what is wrong", a string of
// malloc's that the caller frees, or null once it is kept for `info`.
EMSCRIPTEN_KEEPALIVE char* banksmith_dat_add(const char* file, const char* tokens, double length,
                                             const char* parserError, int parserLine)
{
    banksmith::DatFile dat;
    std::string error;
    const auto walk = [&](banksmith::XmlHandler& handler, banksmith::XmlFault& fault) {
        if (*parserError != '\0') {
            fault = {parserLine, parserError};
            return false;
        }
        return DomWalk(tokens, static_cast<std::size_t>(length))(handler, fault);
    };
    if (!banksmith::ReadDat(walk, file, dat, error))
        return CopyOf(error);
    dats.push_back(std::move(dat));
    return nullptr;
}

// Forgets the DATs: `info` matches against none.
EMSCRIPTEN_KEEPALIVE void banksmith_dat_clear()
{
    dats.clear();
}

// {"slot_bytes", "unknown"} of a slot size as `info --slot` takes it:
// "unknown" says why the command would not take it. A string of malloc's
// that the caller frees.
EMSCRIPTEN_KEEPALIVE char* banksmith_slot_size(const char* slot)
{
    const std::uint64_t slotBytes = banksmith::SlotSizeNamed(slot);
    std::ostringstream text;
    banksmith::JsonWriter(text)
        .BeginObject()
        .Member("slot_bytes", slotBytes)
        .Member("unknown", slotBytes == 0
                               ? Unknown("slot size", slot, banksmith::kSlotSizes.Names())
                               : std::string())
        .EndObject();
    return CopyOf(text.str());
}

// Whether the first bytes of a file are a CPR's (core/file_kind.h), as every
// command tells a CPR from a BIN.
EMSCRIPTEN_KEEPALIVE int banksmith_is_cpr(const char* firstBytes, std::size_t size)
{
    return banksmith::ClassifyFile(firstBytes, size, -1).IsCpr() ? 1 : 0;
}

// {"size", "crc32", "sha1"} of the input's bytes as they are (a BIN), as a
// string of malloc's that the caller frees; null when the input fails.
EMSCRIPTEN_KEEPALIVE char* banksmith_hash(double size)
{
    Source in(size);
    banksmith::ImageHasher hasher(std::vector<std::uint64_t>{});
    std::vector<char> piece(kPieceBytes);
    while (in.stream) {
        in.stream.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        hasher.Update(piece.data(), static_cast<std::size_t>(in.stream.gcount()));
    }
    if (in.stream.bad())
        return nullptr;
    const banksmith::ImageHashes hashes = hasher.Hashes();
    std::ostringstream text;
    banksmith::JsonWriter(text)
        .BeginObject()
        .Member("size", hashes.size)
        .Member("crc32", banksmith::Crc32Hex(hashes.crc32))
        .Member("sha1", hashes.sha1)
        .EndObject();
    return CopyOf(text.str());
}

// Every vocabulary of the options, each word's {"name", "help"} in order:
// {"readings", "formats", "slot_sizes", "chip_types", "fills", "boards",
// "readers"}, a chip type with its "size" too. A string of malloc's that the
// caller frees.
EMSCRIPTEN_KEEPALIVE char* banksmith_choices()
{
    std::ostringstream text;
    banksmith::JsonWriter json(text);
    json.BeginObject();
    WriteChoices(json, "readings", banksmith::kFixReadings);
    WriteChoices(json, "formats", banksmith::kCartridgeFormats);
    WriteChoices(json, "slot_sizes", banksmith::kSlotSizes);
    json.Key("chip_types").BeginArray();
    for (const banksmith::ChipType& chip : banksmith::kChipTypes)
        json.BeginObject()
            .Member("name", chip.name)
            .Member("help", chip.help)
            .Member("size", chip.size)
            .EndObject();
    json.EndArray();
    WriteChoices(json, "fills", banksmith::kSlotFills);
    WriteChoices(json, "boards", banksmith::kChipBoards);
    WriteChoices(json, "readers", banksmith::kReaderIds);
    json.EndObject();
    return CopyOf(text.str());
}

// `fix`: plans the canonical file of the CPR input (`reading` and `format`
// as the command's options name them, each as the command does unasked when
// empty) and, when `write` is set and the plan holds, writes it. Returns
// {"unknown", "outcome", "refusal", "changes", "changes_not_listed"} as a
// string of malloc's that the caller frees: "unknown" names a choice the
// command would not take, and nothing is read.
EMSCRIPTEN_KEEPALIVE char* banksmith_fix(double size, const char* reading, const char* format,
                                         int write)
{
    std::string unknown;
    const banksmith::FixReading chosen = Chosen("reading", reading, banksmith::kFixReadings,
                                                banksmith::FixReading::Unchosen, unknown);
    const banksmith::CartridgeFormat layout = Chosen("format", format, banksmith::kCartridgeFormats,
                                                     banksmith::CartridgeFormat::Standard, unknown);
    if (!unknown.empty())
        return UnknownObject(unknown);
    Source in(size);
    const banksmith::FixPlan plan = banksmith::PlanFix(in.stream, chosen, layout);
    ConversionResult result = plan.outcome;
    if (result == ConversionResult::Done && plan.refusal.empty() && write) {
        Sink out;
        in.stream.clear();
        result = banksmith::WriteFix(in.stream, plan, out.stream);
    }
    std::ostringstream text;
    banksmith::JsonWriter json(text);
    json.BeginObject()
        .Member("unknown", "")
        .Member("outcome", banksmith::ConversionResultName(result))
        .Member("refusal", plan.refusal)
        .Key("changes")
        .BeginArray();
    for (const std::string& line : plan.changes)
        json.String(line);
    json.EndArray().Member("changes_not_listed", plan.changesNotListed).EndObject();
    return CopyOf(text.str());
}

namespace {

// The chip image being made: its cartridges, read one call each, then its
// plan. One chip at a time for an instance of the core.
struct ChipWork {
    std::vector<banksmith::SlotCartridge> cartridges;
    std::vector<std::string> names;
    std::vector<std::uint64_t> sizes;
    banksmith::ChipPlan plan;
    banksmith::ChipBoard board = banksmith::ChipBoard::None;
    banksmith::SlotFill fill = banksmith::SlotFill::Repeat;
};
ChipWork chipWork;

} // namespace

// `chip`: reads the input of `size` bytes, the file `name`, as the next
// slot's cartridge (the first, when `first` is set, starting a new chip), a
// CPR with `reading` as `fix` takes it (empty: unasked). Returns {"unknown",
// "outcome", "refusal", "bytes"} as a string of malloc's that the caller
// frees: a CPR that `fix` refuses is refused in the command's words.
EMSCRIPTEN_KEEPALIVE char* banksmith_chip_add(double size, const char* name, int first,
                                              const char* reading)
{
    if (first != 0)
        chipWork = ChipWork{};
    std::string unknown;
    const banksmith::FixReading chosen = Chosen("reading", reading, banksmith::kFixReadings,
                                                banksmith::FixReading::Unchosen, unknown);
    if (!unknown.empty())
        return UnknownObject(unknown);
    Source in(size);
    banksmith::SlotCartridge cartridge = banksmith::ReadSlotCartridge(in.stream, chosen);
    const std::string refusal = cartridge.refusal.empty()
                                    ? std::string()
                                    : "cannot put input file " + banksmith::Quoted(name) +
                                          " on a chip: " + cartridge.refusal;
    std::ostringstream text;
    banksmith::JsonWriter(text)
        .BeginObject()
        .Member("unknown", unknown)
        .Member("outcome", banksmith::ConversionResultName(cartridge.outcome))
        .Member("refusal", refusal)
        .Member("bytes", cartridge.bytes)
        .EndObject();
    chipWork.sizes.push_back(cartridge.bytes);
    chipWork.names.emplace_back(name);
    chipWork.cartridges.push_back(std::move(cartridge));
    return CopyOf(text.str());
}

// Plans the chip of the cartridges read: `slot`, `chip` (a type or a size),
// `board` and `fill` as the command's options take them, each as unasked
// when empty. Returns {"unknown", "refusal", "chip", "slot_bytes", "slots"}:
// "unknown" names a choice the command would not take.
EMSCRIPTEN_KEEPALIVE char* banksmith_chip_plan(const char* slot, const char* chip,
                                               const char* board, const char* fill)
{
    const std::uint64_t slotBytes = banksmith::SlotSizeNamed(slot);
    const banksmith::ChipType* chipType = banksmith::ChipNamed(chip);
    std::string unknown;
    if (*slot != '\0' && slotBytes == 0)
        unknown = Unknown("slot size", slot, banksmith::kSlotSizes.Names());
    else if (*chip != '\0' && chipType == nullptr)
        unknown = Unknown("chip", chip, banksmith::ChipWords());
    chipWork.board =
        Chosen("board", board, banksmith::kChipBoards, banksmith::ChipBoard::None, unknown);
    chipWork.fill =
        Chosen("fill", fill, banksmith::kSlotFills, banksmith::SlotFill::Repeat, unknown);
    chipWork.plan = unknown.empty() ? banksmith::PlanChip(chipWork.names, chipWork.sizes, slotBytes,
                                                          chipType, chipWork.board)
                                    : banksmith::ChipPlan{};
    const banksmith::ChipPlan& plan = chipWork.plan;
    std::ostringstream text;
    banksmith::JsonWriter json(text);
    json.BeginObject().Member("unknown", unknown).Member("refusal", plan.refusal).Key("chip");
    if (plan.chip != nullptr)
        json.String(plan.chip->name);
    else
        json.Null();
    json.Member("slot_bytes", plan.slotBytes).Member("slots", plan.slots).EndObject();
    return CopyOf(text.str());
}

// Writes the image of the plan, the cartridges in their slots, filled as
// the plan's `fill` says, and ends the chip. Returns {"outcome", "report",
// "table"}: the slot table as the command prints it, naming the image
// `output`, and as its --json object, in a string.
EMSCRIPTEN_KEEPALIVE char* banksmith_chip_write(const char* output)
{
    const banksmith::SlotFill slotFill = chipWork.fill;
    std::vector<banksmith::ChipSlot> slots;
    // Without a plan that holds (none, or refused), nothing is written.
    ConversionResult result =
        chipWork.plan.chip == nullptr ? ConversionResult::WriteFailed : ConversionResult::Done;
    if (result == ConversionResult::Done) {
        Sink out;
        result = banksmith::WriteChip(chipWork.plan, slotFill, chipWork.cartridges, chipWork.names,
                                      out.stream, slots);
        if (result == ConversionResult::Done && !out.stream.flush())
            result = ConversionResult::WriteFailed;
    }
    std::ostringstream report;
    std::ostringstream table;
    if (result == ConversionResult::Done) {
        banksmith::WriteChipReport(report, output, chipWork.plan, slotFill, chipWork.board, slots,
                                   false);
        banksmith::WriteChipReport(table, output, chipWork.plan, slotFill, chipWork.board, slots,
                                   true);
    }
    chipWork = ChipWork{};
    std::ostringstream text;
    banksmith::JsonWriter(text)
        .BeginObject()
        .Member("outcome", banksmith::ConversionResultName(result))
        .Member("report", report.str())
        .Member("table", table.str())
        .EndObject();
    return CopyOf(text.str());
}

// The outcome's name, as the core's enumeration spells it.
EMSCRIPTEN_KEEPALIVE const char* banksmith_outcome_name(int outcome)
{
    return banksmith::ConversionResultName(static_cast<ConversionResult>(outcome));
}

// The dialog program's warning for the outcome, or null for Done.
EMSCRIPTEN_KEEPALIVE const char* banksmith_outcome_message(int outcome, int toCpr)
{
    return ConversionMessage(static_cast<ConversionResult>(outcome),
                             toCpr ? ConversionDirection::BinToCpr : ConversionDirection::CprToBin);
}

} // extern "C"
