/*
 * Turns an inspection's calls into `info` output, either as a table for people (TextReport) or as
 * one JSON object streamed as it goes (JsonReport), both built by the two factories at the end.
 * For a CPR the inspection calls Header, then Chunk once per record, then Summary. For a BIN image
 * it calls BinSummary alone, so that method has to print the file's own lines itself. Both forms
 * build their wording from the same helpers (FamilyText, BinBanksText, BinReadersText,
 * DatMatchText, KnownLine), so the table and the JSON say the same things. Each form adds the bank
 * map only when ReportOptions asks for it.
 */
#include "inspect/report/info_output.h"

#include <algorithm>
#include <cctype>
#include <iomanip>
#include <ostream>

#include "inspect/report/bank_map.h"

namespace banksmith {

void WriteKnown(JsonWriter& json, const KnownMatch& known)
{
    // With no entry this writes a bare null and no key, so the caller must already have written
    // the key, as JsonReport does with Key("known").
    if (known.entry == nullptr) {
        json.Null();
        return;
    }
    const KnownCartridge& entry = *known.entry;
    json.BeginObject()
        .Member("name", entry.name)
        .Member("title", entry.title)
        .Member("year", entry.year)
        .Member("publisher", entry.publisher);
    if (known.IsWhole())
        json.Member("match", "whole");
    else
        json.Member("match", "prefix").Member("prefix_size", known.prefixSize);
    json.EndObject();
}

void WriteDatMatches(JsonWriter& json, const std::vector<DatMatch>& matches,
                     std::uint64_t imageSize, bool fileIsCpr)
{
    json.BeginArray();
    for (const DatMatch& match : matches) {
        json.BeginObject()
            .Member("dat", match.dat->file)
            .Member("game", match.entry->game)
            .Member("title", match.entry->title)
            .Member("rom", match.entry->rom)
            .Member("match", DatMatchKey(match.kind));
        // Every kind except File carries "rewrapped", and only Prefix adds "prefix_size" from
        // imageBytes, so a "banks" match has "rewrapped" alone.
        if (match.kind != DatMatchKind::File)
            json.Member("rewrapped", match.rewrapped);
        if (match.kind == DatMatchKind::Prefix)
            json.Member("prefix_size", match.imageBytes);
        // The same DatMatchText that the table prints on each "in a DAT" line, so both forms word
        // a match alike.
        json.Member("text", DatMatchText(match, imageSize, fileIsCpr));
        json.EndObject();
    }
    json.EndArray();
}

namespace {

// "standard: 8 banks", "legacy: 71 banks", "extended ("CXME"): 41 pages in
// slots of 32".
std::string FamilyText(const CartridgeFamily& family)
{
    // Makes a plural unless the count is exactly 1: (1, "bank") gives "1 bank", (8, "bank") gives
    // "8 banks", and (0, "bank") gives "0 banks".
    const auto count = [](std::int64_t n, const char* unit) {
        return std::to_string(n) + " " + unit + (n == 1 ? "" : "s");
    };
    switch (family.format) {
    case CartridgeFormat::Legacy:
        return "legacy: " + count(family.pages, "bank") + ", past the 32 a GX4000 addresses";
    case CartridgeFormat::Extended:
        // A negative pagesPerSlot means there was no "NBBK" count. With 41 pages and 32 per slot
        // this gives "extended ("CXME"): 41 pages in slots of 32"; with -1 it gives "extended
        // ("CXME"): 41 pages, no "NBBK" count".
        return "extended (\"CXME\"): " + count(family.pages, "page") +
               (family.pagesPerSlot >= 0 ? " in slots of " + std::to_string(family.pagesPerSlot)
                                         : ", no \"NBBK\" count");
    // Standard leaves the switch to reach the shared return below, as does any value no case
    // names.
    case CartridgeFormat::Standard: break;
    }
    return "standard: " + count(family.pages, "bank");
}

// Comma-separated with no "and"; an empty list gives an empty string. The table's warning lines
// use it for their reader names.
std::string Joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + item;
    return text;
}

// "mame", "mame and cpcec", "caprice32, arnold and cpccore".
std::string Listed(const std::vector<std::string>& items)
{
    // Puts " and " before the last item and ", " between the others, with no comma before "and".
    // For {a, b, c}: i=1 adds ", " because 2 is not 3, and i=2 adds " and ". One item stands
    // alone, and none gives "".
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return text;
}

// A BIN image's banks of 16 KiB, the last of them perhaps cut short.
std::uint64_t BinBankCount(std::uint64_t size)
{
    // Rounds up, so a short last bank still counts: 36160 bytes give (36160 + 16383) / 16384 = 3.
    // A size of 0 gives 0.
    return (size + CPR_BLOCK_SIZE - 1) / CPR_BLOCK_SIZE;
}

// "8 of 16 KiB", "3 of 16 KiB, the last of 3392 bytes".
std::string BinBanksText(std::uint64_t size)
{
    // The remainder is the size of the short last bank: 36160 % 16384 = 3392, which gives "3 of 16
    // KiB, the last of 3392 bytes". An exact multiple adds nothing.
    const std::uint64_t last = size % CPR_BLOCK_SIZE;
    std::string text = std::to_string(BinBankCount(size)) + " of 16 KiB";
    if (last != 0)
        text += ", the last of " + std::to_string(last) + (last == 1 ? " byte" : " bytes");
    return text;
}

// What the readers do with a BIN image given to them as a cartridge file,
// from their verdicts: those that load it and how, then those that refuse
// it or crash on it, with why, the readers of one reason together.
std::string BinReadersText(const std::vector<ReaderVerdict>& verdicts)
{
    // Groups the readers that stop for the same result and the same reason, so that each reason is
    // told only once.
    struct Stop {
        VerdictResult result;
        std::string why;
        std::vector<std::string> readers;
    };
    std::vector<std::string> clauses;
    std::vector<Stop> stops;
    // Readers that load the image become one clause each, in verdict order. Every other result is
    // grouped into stops and told after all the loading clauses.
    for (const ReaderVerdict& verdict : verdicts) {
        if (verdict.result == VerdictResult::Same) {
            clauses.push_back(verdict.reader + " " + verdict.text);
        } else if (verdict.result == VerdictResult::Differs) {
            clauses.push_back(verdict.reader + " loads other bytes (" + verdict.text + ")");
        } else {
            // The text is "refuses: WHY", "crashes: WHY" or "may crash: WHY".
            const std::string why = verdict.text.substr(verdict.text.find(": ") + 2);
            // The match needs both the same result and the same reason text. Groups keep the order
            // in which they first appear, and readers keep theirs within a group.
            const auto same = std::find_if(stops.begin(), stops.end(), [&](const Stop& stop) {
                return stop.result == verdict.result && stop.why == why;
            });
            if (same == stops.end())
                stops.push_back({verdict.result, why, {verdict.reader}});
            else
                same->readers.push_back(verdict.reader);
        }
    }
    for (const Stop& stop : stops) {
        const bool one = stop.readers.size() == 1;
        // The verb agrees with the number of readers: readers {a, b} refusing for reason R give "a
        // and b refuse it: R". "may crash on it" serves one reader or many, and any result other
        // than Refuses or MayCrash gets the crash wording.
        const char* verb = stop.result == VerdictResult::Refuses
                               ? (one ? " refuses it: " : " refuse it: ")
                           : stop.result == VerdictResult::MayCrash
                               ? " may crash on it: "
                               : (one ? " crashes on it: " : " crash on it: ");
        clauses.push_back(Listed(stop.readers) + verb + stop.why);
    }
    // Clauses are joined with "; ", in the order built above.
    std::string text;
    for (const std::string& clause : clauses)
        text += (text.empty() ? "" : "; ") + clause;
    return text;
}

// A name that a CPR would have, in any letter case.
bool NamedLikeCpr(const std::string& path)
{
    // A path shorter than ".cpr" cannot end in it.
    if (path.size() < 4)
        return false;
    std::string extension = path.substr(path.size() - 4);
    // Lower-casing the last four characters lets "GAME.CPR" and "game.Cpr" match too.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".cpr";
}

const char kBinFormText[] = "BIN image: it neither begins with \"RIFF\" nor has a CPR form type "
                            "(\"AMS!\" or \"CXME\") at byte 8";

// Prints each part as its call arrives. Header ends with the chunk table's heading, so the rows
// from Chunk fall under it, and Summary then follows with the totals.
class TextReport : public CprReport {
public:
    TextReport(std::ostream& out, const std::string& path, ReportOptions options)
        : out_(out), path_(path), options_(options)
    {
    }

    void Header(const CprHeaderFacts& header) override
    {
        PrintFile(header.fileLength);
        out_ << "RIFF id      " << ShownBytes(header.riffId) << '\n';
        out_ << "RIFF size    ";
        // After the size, an empty file says so, a file of 1 to 7 bytes gives its byte count, and
        // 8 bytes or more give the length less 8 to compare with: 16404 bytes print "(file length
        // less 8: 16396)". A negative (unknown) length adds nothing.
        if (!header.hasRiffSize)
            out_ << "missing";
        else
            out_ << header.riffSize;
        // A file too short for the size has no "length less 8" to compare it with.
        if (header.fileLength == 0)
            out_ << ": the file is empty";
        else if (header.fileLength > 0 && header.fileLength < 8)
            out_ << " (the file has " << header.fileLength
                 << (header.fileLength == 1 ? " byte)" : " bytes)");
        else if (header.fileLength >= 8)
            out_ << " (file length less 8: " << header.fileLength - 8 << ")";
        out_ << '\n';
        out_ << "form type    " << ShownBytes(header.formType) << "\n\n";
        // These column widths line up with the setw widths in Chunk.
        out_ << "chunk      offset  id          length     present  crc32\n";
    }

    void Chunk(const CprChunkFacts& chunk) override
    {
        // setw applies only to the next output. std::left is switched back to std::right right
        // after the id, so the id reads left-aligned and every number right-aligned.
        out_ << std::setw(5) << chunk.index << ' ' << std::setw(11) << chunk.offset << "  "
             << std::left << std::setw(10) << ShownBytes(chunk.id) << std::right << std::setw(8)
             << chunk.length << ' ' << std::setw(11) << chunk.present << "  "
             << Crc32Hex(chunk.crc32) << '\n';
    }

    void Summary(const CprSummary& summary) override
    {
        out_ << '\n';
        out_ << "family       " << FamilyText(summary.family) << '\n';
        out_ << "chunks       " << summary.chunkCount << '\n';
        // The trailing line appears only when there are trailing bytes.
        if (summary.trailingBytes > 0)
            out_ << "trailing     " << summary.trailingBytes << " bytes after the last chunk\n";
        out_ << "BIN size     " << summary.binBytes << " bytes, " << summary.binBytesLimited
             << " with --limit-128k\n";
        // The order of the output: image facts, reader verdicts, findings, then the map if it was
        // asked for.
        PrintImage(summary);
        out_ << "\nreader          verdict\n";
        for (const ReaderVerdict& verdict : summary.verdicts)
            out_ << std::left << std::setw(15) << verdict.reader << std::right << ' '
                 << verdict.text << '\n';
        out_ << '\n';
        PrintFindings(summary);
        PrintMap(summary);
    }

    void BinSummary(const CprSummary& summary) override
    {
        // A BIN image gets no Header call, so the file lines are printed here.
        PrintFile(summary.fileLength);
        out_ << "form         " << kBinFormText << '\n';
        // The hint about --as-cpr is shown only when the name looks like a CPR.
        if (NamedLikeCpr(path_))
            out_ << "             its name ends in .cpr: it may be a damaged CPR, which info "
                    "--as-cpr reads as one\n";
        out_ << "banks        " << BinBanksText(summary.binBytes) << '\n';
        PrintImage(summary);
        out_ << "\nreaders      " << BinReadersText(summary.verdicts) << "\n\n";
        PrintFindings(summary);
        PrintMap(summary);
    }

private:
    void PrintMap(const CprSummary& summary)
    {
        // The map is rebuilt from the summary at each call, and only when the options ask for it.
        if (options_.bankMap)
            WriteBankMapText(out_, BankMap(summary, options_.slotBytes), options_.slotBytes);
    }

    void PrintFile(std::int64_t fileLength)
    {
        out_ << "file         " << path_ << '\n';
        out_ << "file length  ";
        // A negative length stands for a length that could not be found.
        if (fileLength >= 0)
            out_ << fileLength << " bytes\n";
        else
            out_ << "unknown\n";
    }

    // The image's hashes, the known cartridge and what the banks hold as code.
    void PrintImage(const CprSummary& summary)
    {
        out_ << "image CRC32  " << Crc32Hex(summary.image.crc32) << '\n';
        out_ << "image SHA-1  " << summary.image.sha1 << '\n';
        out_ << KnownLine(summary.known, summary.image.size) << '\n';
        // datMatches is optional. Absent (no DATs given) prints no line at all, while present but
        // empty prints "none of those given", which keeps the two cases apart.
        if (const auto& matches = summary.datMatches) {
            for (const DatMatch& match : *matches)
                out_ << "in a DAT     "
                     << DatMatchText(match, summary.image.size, summary.form == ImageLayout::Cpr)
                     << '\n';
            if (matches->empty())
                out_ << "in a DAT     none of those given\n";
        }
        PrintCode(summary.code);
    }

    void PrintFindings(const CprSummary& summary)
    {
        // The notes block is left out when there are no notes, but warnings always get a line,
        // "none" included.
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

    // Each ROM header, and where the ASIC unlock sequence stands as data.
    void PrintCode(const RomContents& code)
    {
        for (const RomHeader& rom : code.roms)
            out_ << std::left << std::setw(13) << ("bank " + std::to_string(rom.bank)) << std::right
                 << RomText(rom) << '\n';
        if (code.unlockCount == 0) {
            out_ << "ASIC unlock  not found as data (a program may build it in code: this proves "
                    "nothing)\n";
            return;
        }
        // Only the first place is shown, split into bank and offset: 16400 gives bank 1, offset
        // 16. The rest are only counted.
        const std::uint64_t first = code.unlockAt.front();
        out_ << "ASIC unlock  sequence as data at " << first << " (bank " << first / CPR_BLOCK_SIZE
             << ", offset " << first % CPR_BLOCK_SIZE << ")";
        if (code.unlockCount > 1)
            out_ << ", and " << code.unlockCount - 1 << " more";
        out_ << '\n';
    }

    // A reference: the stream must outlive the report.
    std::ostream& out_;
    std::string path_;
    ReportOptions options_;
};

// Streams one JSON object; the chunk array is written as the chunks arrive.
class JsonReport : public CprReport {
public:
    // json_ writes to the same stream. out_ itself is used only for the newline after the finished
    // object.
    JsonReport(std::ostream& out, std::optional<std::string> file, ReportOptions options)
        : out_(out), json_(out), file_(std::move(file)), options_(options)
    {
    }

    void Header(const CprHeaderFacts& header) override
    {
        // Header opens the top-level object and leaves the "chunks" array open. Chunk appends to
        // that array, and Summary closes it first, so the calls must come in that order.
        BeginFile("cpr", header.fileLength);
        json_.Member("header_bytes", header.bytes).Key("riff_id").Bytes(header.riffId);
        json_.Key("riff_size");
        if (header.hasRiffSize)
            json_.Number(header.riffSize);
        else
            json_.Null();
        json_.Key("form_type").Bytes(header.formType);
        json_.Key("chunks").BeginArray(JsonWriter::Layout::Lines);
    }

    void Chunk(const CprChunkFacts& chunk) override
    {
        json_.BeginObject()
            .Member("index", chunk.index)
            .Member("offset", chunk.offset)
            .Key("id")
            .Bytes(chunk.id)
            .Member("length", chunk.length)
            .Member("present", chunk.present)
            .Member("crc32", Crc32Hex(chunk.crc32))
            .EndObject();
    }

    void Summary(const CprSummary& summary) override
    {
        // Closes the "chunks" array that Header left open.
        json_.EndArray();
        json_.Member("family", FamilyKey(summary.family.format))
            .Member("pages", summary.family.pages);
        // "pages_per_slot" is written only for Extended, as it stands, including a negative value.
        if (summary.family.format == CartridgeFormat::Extended)
            json_.Member("pages_per_slot", summary.family.pagesPerSlot);
        json_.Member("family_text", FamilyText(summary.family));
        json_.Member("chunk_count", summary.chunkCount)
            .Member("trailing_bytes", summary.trailingBytes)
            .Member("bin_size", summary.binBytes)
            .Member("bin_size_limit_128k", summary.binBytesLimited);
        PrintImage(summary);
        PrintVerdicts(summary.verdicts);
        EndFile(summary);
    }

    void BinSummary(const CprSummary& summary) override
    {
        // With no Header call for a BIN, the object is opened here, and it has no "chunks" array.
        BeginFile("bin", summary.fileLength);
        json_.Member("form_text", kBinFormText);
        json_.Member("bank_count", BinBankCount(summary.binBytes));
        json_.Member("banks_text", BinBanksText(summary.binBytes));
        PrintImage(summary);
        PrintVerdicts(summary.verdicts);
        json_.Member("readers_text", BinReadersText(summary.verdicts));
        EndFile(summary);
    }

private:
    // The findings, the map if asked for, and the object's end.
    void EndFile(const CprSummary& summary)
    {
        // Only warnings list readers. Both calls get the mirror runs, but Findings writes them
        // only under a Mirror finding.
        Findings("warnings", summary.warnings, true, summary.mirrorRuns);
        Findings("notes", summary.notes, false, summary.mirrorRuns);
        if (options_.bankMap)
            WriteBankMapJson(json_, BankMap(summary, options_.slotBytes));
        json_.EndObject();
        // The newline ends the output after the closing brace.
        out_ << '\n';
    }

    void BeginFile(const char* form, std::int64_t fileLength)
    {
        // Opens the object with "file" first, as a string or as null when no name was given,
        // followed by "form" ("cpr" or "bin") and "file_length", which is null when negative.
        json_.BeginObject(JsonWriter::Layout::Lines).Key("file");
        if (file_)
            json_.String(*file_);
        else
            json_.Null();
        json_.Member("form", form).Key("file_length");
        if (fileLength >= 0)
            json_.Number(fileLength);
        else
            json_.Null();
    }

    void PrintImage(const CprSummary& summary)
    {
        json_.Member("crc32", Crc32Hex(summary.image.crc32)).Member("sha1", summary.image.sha1);
        // One CRC32 hex string per bank, in bank order.
        json_.Key("bank_crc32").BeginArray();
        for (const std::uint32_t crc : summary.image.bankCrc32)
            json_.String(Crc32Hex(crc));
        json_.EndArray();
        // Key returns the writer, so WriteKnown writes the value for "known".
        WriteKnown(json_.Key("known"), summary.known);
        json_.Member("known_text", KnownLine(summary.known, summary.image.size));
        // The "dat" key is left out when no DATs were given; it is an empty array when DATs were
        // given but none matched.
        if (summary.datMatches)
            WriteDatMatches(json_.Key("dat"), *summary.datMatches, summary.image.size,
                            summary.form == ImageLayout::Cpr);
        PrintCode(summary.code);
    }

    void PrintVerdicts(const std::vector<ReaderVerdict>& verdicts)
    {
        json_.Key("verdicts").BeginArray(JsonWriter::Layout::Lines);
        for (const ReaderVerdict& verdict : verdicts) {
            json_.BeginObject()
                .Member("reader", verdict.reader)
                .Member("result", VerdictKey(verdict.result))
                .Key("banks")
                .BeginArray();
            // The bank numbers come as an array and also as BankRanges' text, for scripts and for
            // people.
            for (const int bank : verdict.banks)
                json_.Number(bank);
            json_.EndArray()
                .Member("bank_ranges", BankRanges(verdict.banks))
                .Member("reason", verdict.text)
                .EndObject();
        }
        json_.EndArray();
    }

    void PrintCode(const RomContents& code)
    {
        json_.Key("roms").BeginArray();
        for (const RomHeader& rom : code.roms) {
            json_.BeginObject()
                .Member("bank", rom.bank)
                .Member("type", rom.type)
                .Member("mark", rom.mark)
                .Member("version", rom.version)
                .Member("modification", rom.modification)
                .Member("name", rom.name)
                .EndObject();
        }
        json_.EndArray();
        // The same offsets that the table splits into bank and offset, given here as they are.
        json_.Key("asic_unlock").BeginObject().Member("count", code.unlockCount);
        json_.Key("offsets").BeginArray();
        for (const auto offset : code.unlockAt)
            json_.Number(offset);
        json_.EndArray().EndObject();
    }

    // Each finding; a mirror note with its runs, {"banks": [24, 31], "of": [0, 7]}.
    void Findings(const char* name, const std::vector<CprWarningFacts>& findings, bool readers,
                  const std::vector<MirrorRun>& mirrorRuns)
    {
        json_.Key(name).BeginArray(JsonWriter::Layout::Lines);
        for (const CprWarningFacts& finding : findings) {
            json_.BeginObject()
                .Member("kind", CprWarningKey(finding.kind))
                .Member("count", finding.count)
                .Member("message", finding.message);
            if (readers) {
                json_.Key("readers").BeginArray();
                for (const std::string& reader : finding.readers)
                    json_.String(reader);
                json_.EndArray();
            }
            // Runs are attached only to the Mirror finding. Every run in mirrorRuns is written
            // under it, each as two two-number arrays.
            if (finding.kind == CprWarning::Mirror) {
                json_.Key("runs").BeginArray();
                // Captures this so the lambda can write through json_.
                const auto range = [this](std::uint64_t first, std::uint64_t last) {
                    json_.BeginArray().Number(first).Number(last).EndArray();
                };
                for (const MirrorRun& run : mirrorRuns) {
                    json_.BeginObject().Key("banks");
                    range(run.first, run.last);
                    json_.Key("of");
                    range(run.sourceFirst, run.SourceLast());
                    json_.EndObject();
                }
                json_.EndArray();
            }
            json_.EndObject();
        }
        json_.EndArray();
    }

    std::ostream& out_;
    JsonWriter json_;
    std::optional<std::string> file_;
    ReportOptions options_;
};

} // namespace

// Both factories hand the report back as a CprReport owned by the caller. The stream passed in
// must outlive it.
std::unique_ptr<CprReport> MakeTextReport(std::ostream& out, const std::string& path,
                                          ReportOptions options)
{
    return std::make_unique<TextReport>(out, path, options);
}

std::unique_ptr<CprReport> MakeJsonReport(std::ostream& out, std::optional<std::string> file,
                                          ReportOptions options)
{
    return std::make_unique<JsonReport>(out, std::move(file), options);
}

} // namespace banksmith
