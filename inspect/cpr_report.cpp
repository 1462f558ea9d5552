/*
 * Renders the facts from InspectCpr either as an aligned text table or as one JSON object, through
 * two CprReport implementations built by MakeTextReport and MakeJsonReport. Both write to the
 * stream on each call, so they rely on the order Header, each Chunk, Summary. In JSON, Header
 * opens the object and the chunk array, each Chunk adds an element, and Summary closes both. In
 * text, Header prints the column headings that the Chunk lines fill in. Helpers turn bytes into
 * JSON strings, a known-cartridge match into a JSON object and family facts into a line of text.
 */
#include "inspect/cpr_report.h"

#include <cstdio>
#include <iomanip>
#include <ostream>

namespace banksmith {

// A JSON string. Ids are raw bytes from the file: escapeHigh turns bytes
// above ASCII into \u00NN so that any id gives valid JSON. Paths and
// messages keep theirs, as the system's own encoding of a name.
std::string JsonString(const std::string& bytes, bool escapeHigh)
{
    std::string text = "\"";
    for (unsigned char c : bytes) {
        if (c == '"' || c == '\\') {
            text += '\\';
            text += static_cast<char>(c);
        } else if (c >= 0x20 && c != 0x7F && (c < 0x80 || !escapeHigh)) {
            text += static_cast<char>(c);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", c);
            text += escaped;
        }
    }
    return text + "\"";
}

// A match without an entry gives JSON null. Otherwise the object holds the entry's four text
// fields, then either a whole match or a prefix match with its size.
std::string KnownJson(const KnownMatch& known)
{
    if (known.entry == nullptr)
        return "null";
    const KnownCartridge& entry = *known.entry;
    return "{\"name\": " + JsonString(entry.name) + ", \"title\": " + JsonString(entry.title) +
           ", \"year\": " + JsonString(entry.year) +
           ", \"publisher\": " + JsonString(entry.publisher) +
           (known.IsWhole()
                ? std::string(", \"match\": \"whole\"")
                : ", \"match\": \"prefix\", \"prefix_size\": " + std::to_string(known.prefixSize)) +
           "}";
}

namespace {

// "standard: 8 banks", "legacy: 71 banks", "extended ("CXME"): 41 pages in
// slots of 32".
std::string FamilyText(const CartridgeFamily& family)
{
    // Adds an s for any count but 1, so both 0 and 2 are plural.
    const auto count = [](std::int64_t n, const char* unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
    };
    // Standard breaks out to the shared return below, which also catches any format value the
    // switch does not list.
    switch (family.format) {
    case CartridgeFormat::Legacy:
        return "legacy: " + count(family.pages, "bank") + ", past the 32 a GX4000 addresses";
    case CartridgeFormat::Extended:
        // A negative pagesPerSlot means there is no slot count, and that is printed in its place.
        return "extended (\"CXME\"): " + count(family.pages, "page") +
               (family.pagesPerSlot >= 0 ? " in slots of " + std::to_string(family.pagesPerSlot)
                                         : ", no \"NBBK\" count");
    case CartridgeFormat::Standard: break;
    }
    return "standard: " + count(family.pages, "bank");
}

// Joins items with a comma and space, nothing before the first; an empty list gives an empty
// string.
std::string Joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

class TextReport : public CprReport {
public:
    // Keeps a reference to the stream, so the stream must outlive the report.
    TextReport(std::ostream& out, const std::string& path) : out_(out), path_(path) {}

    void Header(const CprHeaderFacts& header) override
    {
        out_ << "file         " << path_ << '\n';
        out_ << "file length  ";
        if (header.fileLength >= 0)
            out_ << header.fileLength << " bytes\n";
        else
            out_ << "unknown\n";
        out_ << "RIFF id      " << ShownBytes(header.riffId) << '\n';
        out_ << "RIFF size    ";
        if (!header.hasRiffSize)
            out_ << "missing";
        else
            out_ << header.riffSize;
        if (header.fileLength >= 0)
            out_ << " (file length less 8: " << header.fileLength - 8 << ")";
        out_ << '\n';
        out_ << "form type    " << ShownBytes(header.formType) << "\n\n";
        out_ << "chunk      offset  id          length     present  crc32\n";
    }

    void Chunk(const CprChunkFacts& chunk) override
    {
        // Widths line up under the headings from Header. std::left is sticky, so std::right must
        // follow the id column, or the numbers and every later line would be left-aligned.
        out_ << std::setw(5) << chunk.index << ' ' << std::setw(11) << chunk.offset << "  "
             << std::left << std::setw(10) << ShownBytes(chunk.id) << std::right << std::setw(8)
             << chunk.length << ' ' << std::setw(11) << chunk.present << "  "
             << Crc32Hex(chunk.crc32) << '\n';
    }

    // Notes come before warnings. An empty warning list prints "none" and ends the report there,
    // since warnings are the last section.
    void Summary(const CprSummary& summary) override
    {
        out_ << '\n';
        out_ << "family       " << FamilyText(summary.family) << '\n';
        out_ << "chunks       " << summary.chunkCount << '\n';
        if (summary.trailingBytes > 0)
            out_ << "trailing     " << summary.trailingBytes << " bytes after the last chunk\n";
        out_ << "BIN size     " << summary.binBytes << " bytes, " << summary.binBytesLimited
             << " with --limit-128k\n";
        out_ << "image CRC32  " << Crc32Hex(summary.image.crc32) << '\n';
        out_ << "image SHA-1  " << summary.image.sha1 << '\n';
        out_ << KnownLine(summary.known, summary.image.size) << '\n';
        PrintCode(summary.code);
        out_ << "\nreader          verdict\n";
        for (const ReaderVerdict& verdict : summary.verdicts)
            out_ << std::left << std::setw(15) << verdict.reader << std::right << ' '
                 << verdict.text << '\n';
        out_ << '\n';
        if (!summary.notes.empty()) {
            out_ << "notes        " << summary.notes.size() << '\n';
            for (const CprWarningFacts& note : summary.notes)
                out_ << "note: " << note.message << " [" << CprWarningKey(note.kind) << "]\n";
        }
        if (summary.warnings.empty()) {
            out_ << "warnings     none\n";
            return;
        }
        out_ << "warnings     " << summary.warnings.size() << '\n';
        for (const CprWarningFacts& warning : summary.warnings)
            out_ << "warning: " << warning.message << "; readers: " << Joined(warning.readers)
                 << " [" << CprWarningKey(warning.kind) << "]\n";
    }

private:
    // Each ROM header, and where the ASIC unlock sequence stands as data.
    void PrintCode(const RomContents& code)
    {
        // The 13-wide bank label is left-aligned, then std::right is restored for the rest of the
        // output.
        for (const RomHeader& rom : code.roms)
            out_ << std::left << std::setw(13) << ("bank " + std::to_string(rom.bank)) << std::right
                 << RomText(rom) << '\n';
        if (code.unlockCount == 0) {
            out_ << "ASIC unlock  not found as data (a program may build it in code: this proves "
                    "nothing)\n";
            return;
        }
        // Only the first offset is spelled out, split into a block number and an offset within the
        // block. Example, with 16384-byte blocks: 40000 shows bank 2, offset 7232.
        const std::uint64_t first = code.unlockAt.front();
        out_ << "ASIC unlock  sequence as data at " << first << " (bank " << first / CPR_BLOCK_SIZE
             << ", offset " << first % CPR_BLOCK_SIZE << ")";
        if (code.unlockCount > 1)
            out_ << ", and " << code.unlockCount - 1 << " more";
        out_ << '\n';
    }

    std::ostream& out_;
    std::string path_;
};

// Streams one JSON object; the chunk array is written as the chunks arrive.
class JsonReport : public CprReport {
public:
    // file is optional so that the JSON can carry null when the input has no name.
    JsonReport(std::ostream& out, std::optional<std::string> file)
        : out_(out), file_(std::move(file))
    {
    }

    // Opens the top-level object and leaves the chunks array open. Without the later Summary call
    // the output is not valid JSON.
    void Header(const CprHeaderFacts& header) override
    {
        out_ << "{\n";
        out_ << "  \"file\": " << (file_ ? JsonString(*file_) : "null") << ",\n";
        out_ << "  \"file_length\": ";
        if (header.fileLength >= 0)
            out_ << header.fileLength;
        else
            out_ << "null";
        out_ << ",\n";
        out_ << "  \"header_bytes\": " << header.bytes << ",\n";
        // Ids and header fields are raw file bytes, so high bytes are escaped as well to keep the
        // JSON valid.
        out_ << "  \"riff_id\": " << JsonString(header.riffId, true) << ",\n";
        out_ << "  \"riff_size\": ";
        if (header.hasRiffSize)
            out_ << header.riffSize;
        else
            out_ << "null";
        out_ << ",\n";
        out_ << "  \"form_type\": " << JsonString(header.formType, true) << ",\n";
        out_ << "  \"chunks\": [";
    }

    void Chunk(const CprChunkFacts& chunk) override
    {
        // The separator relies on the first chunk having index 0, which InspectCpr gives by
        // counting from zero.
        out_ << (chunk.index == 0 ? "\n" : ",\n");
        out_ << "    {\"index\": " << chunk.index << ", \"offset\": " << chunk.offset
             << ", \"id\": " << JsonString(chunk.id, true) << ", \"length\": " << chunk.length
             << ", \"present\": " << chunk.present << ", \"crc32\": \"" << Crc32Hex(chunk.crc32)
             << "\"}";
    }

    void Summary(const CprSummary& summary) override
    {
        // Closes the array opened in Header: an empty array stays on one line as [], otherwise the
        // bracket goes on its own line. This relies on chunkCount matching the number of Chunk
        // calls.
        out_ << (summary.chunkCount == 0 ? "],\n" : "\n  ],\n");
        out_ << "  \"family\": \"" << FamilyKey(summary.family.format) << "\",\n";
        out_ << "  \"pages\": " << summary.family.pages << ",\n";
        // pages_per_slot appears only for the extended family, so readers of the JSON must treat
        // it as optional. It can be negative when there is no slot count.
        if (summary.family.format == CartridgeFormat::Extended)
            out_ << "  \"pages_per_slot\": " << summary.family.pagesPerSlot << ",\n";
        out_ << "  \"chunk_count\": " << summary.chunkCount << ",\n";
        out_ << "  \"trailing_bytes\": " << summary.trailingBytes << ",\n";
        out_ << "  \"bin_size\": " << summary.binBytes << ",\n";
        out_ << "  \"bin_size_limit_128k\": " << summary.binBytesLimited << ",\n";
        out_ << "  \"crc32\": \"" << Crc32Hex(summary.image.crc32) << "\",\n";
        out_ << "  \"sha1\": \"" << summary.image.sha1 << "\",\n";
        out_ << "  \"bank_crc32\": [";
        // Each bank's CRC is a hex string, with no comma before the first.
        for (std::size_t i = 0; i < summary.image.bankCrc32.size(); ++i)
            out_ << (i == 0 ? "\"" : ", \"") << Crc32Hex(summary.image.bankCrc32[i]) << '"';
        out_ << "],\n";
        out_ << "  \"known\": " << KnownJson(summary.known) << ",\n";
        PrintCode(summary.code);
        out_ << "  \"verdicts\": [";
        // The separator starts as a newline and becomes comma-newline after the first element, so
        // no trailing comma has to be removed.
        const char* separator = "\n";
        for (const ReaderVerdict& verdict : summary.verdicts) {
            out_ << separator << "    {\"reader\": " << JsonString(verdict.reader)
                 << ", \"result\": " << JsonString(VerdictKey(verdict.result)) << ", \"banks\": [";
            for (std::size_t i = 0; i < verdict.banks.size(); ++i)
                out_ << (i == 0 ? "" : ", ") << verdict.banks[i];
            out_ << "], \"reason\": " << JsonString(verdict.text) << "}";
            separator = ",\n";
        }
        out_ << "\n  ],\n";
        // Warnings carry their readers and notes do not. Findings writes no trailing comma or
        // newline, so the caller writes the comma between the two lists and the newline after the
        // last.
        Findings("warnings", summary.warnings, true);
        out_ << ",\n";
        Findings("notes", summary.notes, false);
        out_ << "\n";
        out_ << "}\n";
    }

private:
    void PrintCode(const RomContents& code)
    {
        // The roms array and asic_unlock object end with commas because Summary always writes
        // another key after them.
        out_ << "  \"roms\": [";
        const char* separator = "";
        for (const RomHeader& rom : code.roms) {
            out_ << separator << "{\"bank\": " << rom.bank << ", \"type\": " << rom.type
                 << ", \"mark\": " << rom.mark << ", \"version\": " << rom.version
                 << ", \"modification\": " << rom.modification
                 << ", \"name\": " << JsonString(rom.name) << "}";
            separator = ", ";
        }
        // count comes from unlockCount, while offsets lists every entry of unlockAt.
        out_ << "],\n  \"asic_unlock\": {\"count\": " << code.unlockCount << ", \"offsets\": [";
        for (std::size_t i = 0; i < code.unlockAt.size(); ++i)
            out_ << (i == 0 ? "" : ", ") << code.unlockAt[i];
        out_ << "]},\n";
    }

    void Findings(const char* name, const std::vector<CprWarningFacts>& findings, bool readers)
    {
        out_ << "  \"" << name << "\": [";
        const char* separator = "\n";
        for (const CprWarningFacts& finding : findings) {
            out_ << separator << "    {\"kind\": " << JsonString(CprWarningKey(finding.kind))
                 << ", \"count\": " << finding.count
                 << ", \"message\": " << JsonString(finding.message);
            if (readers) {
                out_ << ", \"readers\": [";
                for (std::size_t i = 0; i < finding.readers.size(); ++i)
                    out_ << (i == 0 ? "" : ", ") << JsonString(finding.readers[i]);
                out_ << "]";
            }
            out_ << "}";
            separator = ",\n";
        }
        // An empty list closes as [] on the same line, like the chunks array.
        out_ << (findings.empty() ? "]" : "\n  ]");
    }

    std::ostream& out_;
    std::optional<std::string> file_;
};

} // namespace

// Returns an owning pointer to the report, which writes to out for as long as it is used.
std::unique_ptr<CprReport> MakeTextReport(std::ostream& out, const std::string& path)
{
    return std::make_unique<TextReport>(out, path);
}

// The name is moved into the report and printed when Header opens the object.
std::unique_ptr<CprReport> MakeJsonReport(std::ostream& out, std::optional<std::string> file)
{
    return std::make_unique<JsonReport>(out, std::move(file));
}

} // namespace banksmith
