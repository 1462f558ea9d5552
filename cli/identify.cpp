/*
 * Identifies cartridge images named on the command line: each file is opened, hashed by
 * HashCartridge, matched against the known cartridges by FindKnownMatch, and printed as a text
 * line or a JSON object on standard output. A file that cannot be opened or hashed is reported
 * through ReportConversion instead of printed. The command's status is the largest of the files'
 * statuses and of the output's close.
 */
#include "cli/identify.h"

#include <algorithm>
#include <cstring>
#include <ostream>

#include "cli/exit_status.h"
#include "cli/named_streams.h"
#include "inspect/cpr_report.h"
#include "inspect/json_writer.h"
#include "inspect/naming/image_hashes.h"
#include "inspect/naming/known_cartridges.h"

namespace banksmith::cli {

namespace {

// "TITLE [name]", with where it stands when it is the image's leading bytes.
void PrintText(std::ostream& out, const std::string& file, const KnownMatch& known,
               std::uint64_t imageSize)
{
    out << file << ": ";
    // With no entry the file is unknown; a whole match prints its title and name. Any other match
    // takes KnownLine's text without its leading "known as: ".
    if (known.entry == nullptr)
        out << "unknown";
    else if (known.IsWhole())
        out << known.entry->title << " [" << known.entry->name << "]";
    else
        out << KnownLine(known, imageSize).substr(std::strlen("known as: "));
    out << '\n';
}

void PrintJson(std::ostream& out, const std::string& file, ImageLayout layout,
               const ImageHashes& hashes, const KnownMatch& known)
{
    // Each file is one JSON object followed by a newline, so the output has one object per line.
    JsonWriter json(out);
    json.BeginObject()
        .Member("file", file)
        .Member("format", layout == ImageLayout::Cpr ? "cpr" : "bin")
        .Member("size", hashes.size)
        .Member("crc32", Crc32Hex(hashes.crc32))
        .Member("sha1", hashes.sha1);
    WriteKnown(json.Key("known"), known);
    json.EndObject();
    out << '\n';
}

// Hashes one file and prints its line; the file's own status.
int Identify(const std::string& name, bool json, std::ostream& out)
{
    NamedInput input(name);
    ImageLayout layout = ImageLayout::Bin;
    ImageHashes hashes;
    // The file is hashed only if it opened, and HashCartridge sets the layout that the JSON
    // reports.
    ConversionResult result = input.Open(InputAccess::Stream);
    if (result == ConversionResult::Done)
        result = HashCartridge(input.Stream(), layout, hashes);
    if (result != ConversionResult::Done) {
        out.flush(); // the lines before come first
        // A failed file prints no line, and its status is whatever ReportConversion returns for
        // it.
        return ReportConversion(result, input.Described(), Endpoint{});
    }
    const KnownMatch known = FindKnownMatch(hashes);
    if (json)
        PrintJson(out, name, layout, hashes, known);
    else
        PrintText(out, name, known, hashes.size);
    // Only the clean image passes: an over-dump is not the cartridge's image.
    return known.IsWhole() ? kSuccess : kWarnings;
}

} // namespace

int IdentifyCartridges(const std::vector<std::string>& files, bool json)
{
    // Standard output is opened once and shared by every file's line.
    NamedOutput output(kStandardStream);
    if (const ConversionResult opened = output.Open(); opened != ConversionResult::Done)
        return ReportConversion(opened, Endpoint{}, output.Described());
    int status = kSuccess;
    // A failing file does not stop the loop, and the largest status seen so far is kept.
    for (const std::string& file : files)
        status = std::max(status, Identify(file, json, output.Stream()));
    // A failed close can still raise the status after every file has succeeded.
    if (const ConversionResult closed = output.Close(); closed != ConversionResult::Done)
        status = std::max(status, ReportConversion(closed, Endpoint{}, output.Described()));
    return status;
}

} // namespace banksmith::cli
