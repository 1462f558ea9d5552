/*
 * Compares two cartridges bank by bank. Each input is opened and wrapped in a BankSource: either
 * the image's own banks or, when a reader id is given, the banks that reader model loads.
 * DiffBanks fills an ImageDiff and, on failure, says which input failed. The result goes to
 * standard output as text or as one JSON object, and the status is kSuccess when no bank differs
 * and kWarnings otherwise.
 */
#include "cli/cartridge_diff.h"

#include <memory>
#include <ostream>

#include "cli/exit_status.h"
#include "cli/named_streams.h"
#include "inspect/cpr_report.h"
#include "inspect/image_diff.h"
#include "inspect/json_writer.h"
#include "inspect/readers/reader_models.h"

namespace banksmith::cli {

namespace {

std::string Hex(std::uint64_t value)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    // Always four hex digits, taken from bits 15 to 0, so any higher bits are not shown; for
    // example, 4660 prints as "0x1234".
    for (int shift = 12; shift >= 0; shift -= 4)
        text += kDigits[(value >> shift) & 0xF];
    return "0x" + text;
}

void PrintText(std::ostream& out, const std::string (&names)[2], const ImageDiff& diff)
{
    for (const BankDifference& d : diff.differences) {
        out << "bank " << d.bank << ": ";
        // A nonzero `onlyIn` is a 1-based index into `names`; zero means both images hold the
        // bank.
        if (d.onlyIn != 0)
            out << "only in " << Quoted(names[d.onlyIn - 1]) << '\n';
        else
            out << d.bytes << (d.bytes == 1 ? " byte differs" : " bytes differ")
                << ", the first at " << d.firstByte << " (" << Hex(d.firstByte) << ")\n";
    }
}

void PrintJson(std::ostream& out, const std::string (&names)[2], const ImageDiff& diff)
{
    JsonWriter json(out);
    // The object's shape is: the two names, the bank count of each, `same`, and one entry per
    // differing bank holding either `only_in` or `first_byte` and `bytes`.
    json.BeginObject().Key("files").BeginArray().String(names[0]).String(names[1]).EndArray();
    json.Key("banks").BeginArray().Number(diff.banks[0]).Number(diff.banks[1]).EndArray();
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
    // A newline follows the object so that the output ends a line.
    out << '\n';
}

} // namespace

int DiffCartridges(const std::string& first, const std::string& second, bool json,
                   const std::string& reader)
{
    // Standard input can be read only once, so both files cannot come from it.
    if (first == kStandardStream && second == kStandardStream)
        return Fail(kUsage, "standard input can be only one of the two files");
    // An unknown reader id is refused with the ids of every model MakeReaderModels gives.
    if (!reader.empty() && !MakeReaderModel(reader)) {
        std::string known;
        for (const auto& model : MakeReaderModels())
            known += std::string(known.empty() ? "" : ", ") + model->Id();
        return Fail(kUsage, "no reader is called \"" + reader + "\"; the readers: " + known);
    }
    const std::string names[2] = {first, second};
    NamedInput inputs[2] = {NamedInput(first), NamedInput(second)};
    std::unique_ptr<BankSource> sources[2];
    for (int i = 0; i < 2; ++i) {
        NamedInput& input = inputs[i];
        // A reader's banks are read from where it found them: the file is read twice.
        const InputAccess access = reader.empty() ? InputAccess::Stream : InputAccess::Seekable;
        if (const ConversionResult opened = input.Open(access); opened != ConversionResult::Done)
            return ReportConversion(opened, input.Described(), Endpoint{});
        if (reader.empty()) {
            sources[i] = ImageBanks(input.Stream());
            continue;
        }
        ConversionResult outcome = ConversionResult::Done;
        std::string refusal;
        // An I/O failure comes back in `outcome`, while a reader that will not give the file's
        // banks returns a null source and sets `refusal`.
        sources[i] = ReaderBanks(input.Stream(), reader, outcome, refusal);
        if (outcome != ConversionResult::Done)
            return ReportConversion(outcome, input.Described(), Endpoint{});
        if (!sources[i])
            return Fail(kLayoutRefused,
                        "cannot compare " + input.Described().what + ": " + refusal);
    }
    ImageDiff diff;
    // On failure, `failed` holds the 1-based number of the input that failed.
    int failed = 0;
    if (const ConversionResult result = DiffBanks(*sources[0], *sources[1], diff, failed);
        result != ConversionResult::Done)
        return ReportConversion(result, inputs[failed - 1].Described(), Endpoint{});

    // Standard output goes through NamedOutput so that a failed write shows up when it is closed.
    NamedOutput output(kStandardStream);
    if (const ConversionResult opened = output.Open(); opened != ConversionResult::Done)
        return ReportConversion(opened, Endpoint{}, output.Described());
    if (json)
        PrintJson(output.Stream(), names, diff);
    else
        PrintText(output.Stream(), names, diff);
    if (const ConversionResult closed = output.Close(); closed != ConversionResult::Done)
        return ReportConversion(closed, Endpoint{}, output.Described());
    return diff.differences.empty() ? kSuccess : kWarnings;
}

} // namespace banksmith::cli
