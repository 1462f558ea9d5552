#include "cartridge_diff.h"

#include <ostream>

#include "cpr_report.h"
#include "exit_status.h"
#include "image_diff.h"
#include "named_streams.h"

namespace banksmith::cli {

namespace {

std::string Hex(std::uint64_t value)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int shift = 12; shift >= 0; shift -= 4)
        text += kDigits[(value >> shift) & 0xF];
    return "0x" + text;
}

void PrintText(std::ostream& out, const std::string (&names)[2], const ImageDiff& diff)
{
    for (const BankDifference& d : diff.differences) {
        out << "bank " << d.bank << ": ";
        if (d.onlyIn != 0)
            out << "only in " << Quoted(names[d.onlyIn - 1]) << '\n';
        else
            out << d.bytes << (d.bytes == 1 ? " byte differs" : " bytes differ")
                << ", the first at " << d.firstByte << " (" << Hex(d.firstByte) << ")\n";
    }
}

void PrintJson(std::ostream& out, const std::string (&names)[2], const ImageDiff& diff)
{
    out << "{\"files\": [" << JsonString(names[0]) << ", " << JsonString(names[1])
        << "], \"banks\": [" << diff.banks[0] << ", " << diff.banks[1]
        << "], \"same\": " << (diff.differences.empty() ? "true" : "false")
        << ", \"differences\": [";
    const char* separator = "";
    for (const BankDifference& d : diff.differences) {
        out << separator << "{\"bank\": " << d.bank;
        if (d.onlyIn != 0)
            out << ", \"only_in\": " << JsonString(names[d.onlyIn - 1]);
        else
            out << ", \"first_byte\": " << d.firstByte << ", \"bytes\": " << d.bytes;
        out << "}";
        separator = ", ";
    }
    out << "]}\n";
}

} // namespace

int DiffCartridges(const std::string& first, const std::string& second, bool json)
{
    if (first == kStandardStream && second == kStandardStream)
        return Fail(kUsage, "standard input can be only one of the two files");
    const std::string names[2] = {first, second};
    NamedInput inputs[2] = {NamedInput(first), NamedInput(second)};
    for (NamedInput& input : inputs) {
        if (const ConversionResult opened = input.Open(InputAccess::Stream);
            opened != ConversionResult::Done)
            return ReportConversion(opened, input.Described(), Endpoint{});
    }
    ImageDiff diff;
    int failed = 0;
    if (const ConversionResult result =
            DiffImages(inputs[0].Stream(), inputs[1].Stream(), diff, failed);
        result != ConversionResult::Done)
        return ReportConversion(result, inputs[failed - 1].Described(), Endpoint{});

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
