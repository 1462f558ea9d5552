// info through the real program: one small crafted file per warning and a
// clean one, each read as text and as JSON, with the BIN sizes checked
// against what cpr2bin really writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "inspect/report/rom_contents.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/cpr_fixtures.h"
#include "tests/cli/json.h"
#include "tests/core/test_files.h"

using namespace banksmith::test;

namespace {

// Builds a full-length chunk with the given id whose data is block k of a pattern k+1 blocks long.
// Chunk k's bytes therefore depend only on k and not on its id, so cases that swap, skip or rename
// ids change nothing but the id.
std::string FullChunk(std::size_t k, const std::string& id)
{
    return ChunkRecord(id, kBlock, Pattern((k + 1) * kBlock).substr(k * kBlock));
}

// Lays out count full chunks in order, chunk k holding block k. The ids come from BlockId(k); the
// clean report below shows "cb00" and "cb01" for the first two.
std::string FullChunks(std::size_t count)
{
    std::string body;
    for (std::size_t k = 0; k < count; ++k)
        body += FullChunk(k, BlockId(k));
    return body;
}

// Overwrites bytes 4 to 7, the RIFF size field that follows "RIFF", with riffSize in little-endian
// order. The file is taken by value, so the caller's string stays as it was. Example:
// CprFile(FullChunks(1)) is 12 + 8 + 16384 = 16404 bytes. Its file length less 8 is 16396, so
// 16397 is one too large.
std::string WithRiffSize(std::string file, std::uint32_t riffSize)
{
    return file.replace(4, 4, Le32(riffSize));
}

// One crafted file and what info must say of it, both in the text report and in JSON.
struct InfoCase {
    const char* name;
    std::string file;
    std::set<std::string> findings;   // exactly the kinds expected, as warnings or notes
    // Decides the expected exit status (1 when true, 0 otherwise) and whether the "warnings
    // none" line appears. A file with only notes still counts as not warning.
    bool warns = true;                // some reader loads it otherwise than cpr2bin
    // ExpectedFindings gives "note: " to every kind listed here, and "warning: " to every other
    // kind in findings.
    std::set<std::string> notes = {}; // those of the findings that are notes; the others warn
};

// Every case runs through the same checks. Worked numbers: 32 full chunks plus an empty "cb32"
// make a RIFF size of 32 × 16392 + 8 + 4 = 524556, the limit named below. 33 full chunks make 33 ×
// 16392 + 4 = 540940, which is past it. For a header cut after 6, 8 or 0 bytes, the expected set
// mixes warnings and notes.
const InfoCase kInfoCases[] = {
    {"clean", CprFile(FullChunks(2)), {}, false},
    {"empty fmt chunk first",
     CprFile(ChunkRecord("fmt ", 0, "") + FullChunks(2)),
     {"chunk-length", "foreign-chunk"},
     false,
     {"chunk-length", "foreign-chunk"}},
    {"RIFX instead of RIFF", "RIFX" + CprFile(FullChunks(1)).substr(4), {"riff-id"}},
    {"form type AMS with a space", CprFile(FullChunks(1), "AMS "), {"form-type"}},
    {"form type in lower case", CprFile(FullChunks(1), "ams!"), {"form-type"}},
    {"RIFF size one too large", WithRiffSize(CprFile(FullChunks(1)), 16397), {"riff-size"}},
    {"ids swapped", CprFile(FullChunk(0, "cb01") + FullChunk(1, "cb00")), {"id-order"}},
    {"id skipped", CprFile(FullChunk(0, "cb00") + FullChunk(1, "cb02")), {"id-order"}},
    {"short last chunk",
     CprFile(FullChunks(1) + ChunkRecord("cb01", 100, Pattern(100))),
     {"chunk-length"}},
    {"empty chunk", CprFile(ChunkRecord("cb00", 0, "") + FullChunk(1, "cb01")), {"chunk-length"}},
    {"odd length", CprFile(ChunkRecord("cb00", 101, Pattern(101))), {"chunk-length", "odd-length"}},
    // A RIFF size past what one reader takes.
    {"33 chunks", CprFile(FullChunks(33)), {"too-many-chunks", "riff-size"}},
    {"id cb32 at position 1",
     CprFile(FullChunk(0, "cb00") + FullChunk(1, "cb32")),
     {"id-order", "too-many-chunks"}},
    {"fmt chunk after the image", CprFile(FullChunks(1) + FullChunk(1, "fmt ")), {"foreign-chunk"}},
    // No reader loads an empty chunk: its findings are notes.
    {"an empty cb32",
     CprFile(FullChunks(1) + ChunkRecord("cb32", 0, "")),
     {"id-order", "chunk-length", "too-many-chunks"},
     false,
     {"id-order", "chunk-length", "too-many-chunks"}},
    // libretro-cap32 takes RIFF sizes up to 524556.
    {"the largest RIFF size libretro-cap32 takes",
     CprFile(FullChunks(32) + ChunkRecord("cb32", 0, "")),
     {"chunk-length", "too-many-chunks"},
     false,
     {"chunk-length", "too-many-chunks"}},
    // "NBBK" of 2 bytes is an extended file's own.
    {"an extended file as build writes it",
     CprFile(ChunkRecord("NBBK", 2, std::string("\0\x20", 2)) +
                 FullChunk(0, std::string("CX\0\0", 4)),
             "CXME"),
     {"form-type", "cxme-pages"},
     true,
     {"cxme-pages"}},
    {"an extended file cut inside a foreign chunk",
     CprFile(ChunkRecord("NBBK", 2, std::string("\0\x20", 2)) +
                 FullChunk(0, std::string("CX\0\0", 4)) + ChunkRecord("xyzw", 200, Pattern(100)),
             "CXME"),
     {"chunk-length", "cut-short", "cxme-pages", "form-type", "riff-size", "foreign-chunk"},
     true,
     {"chunk-length", "cut-short", "cxme-pages"}},
    {"id of raw bytes", CprFile(FullChunk(0, std::string("\x01\xFF\"\\", 4))), {"foreign-chunk"}},
    // The RIFF size counts the bytes after the last chunk, so readers that
    // walk by it look for one more record.
    {"3 bytes after the last chunk",
     CprFile(FullChunks(1) + "xyz"),
     {"trailing-bytes", "riff-size"},
     true,
     {"trailing-bytes"}},
    {"record header cut short",
     CprFile(FullChunks(1) + "cb01" + Le32(100).substr(0, 2)),
     {"cut-short", "riff-size"},
     true,
     {"cut-short"}},
    {"data cut short",
     CprFile(ChunkRecord("cb00", kBlock, Pattern(100))),
     {"cut-short", "riff-size"}},
    {"file header cut short",
     std::string("RIFF\x10\x00", 6),
     {"form-type", "riff-size", "cut-short"},
     true,
     {"form-type", "riff-size"}},
    // Arnold walks by the RIFF size, which runs past the file's end.
    {"file header cut after the RIFF size",
     std::string("RIFF\x04\x00\x00\x00", 8),
     {"form-type", "riff-size", "cut-short"},
     true,
     {"form-type"}},
    {"empty file",
     "",
     {"riff-id", "form-type", "riff-size", "cut-short"},
     true,
     {"riff-id", "form-type", "riff-size"}},
    {"twenty chunks of 10000 bytes", CprOfChunksOf(20, 10000), {"chunk-length"}},
};

// The findings a case expects, each as "warning: KIND" or "note: KIND".
std::set<std::string> ExpectedFindings(const InfoCase& c)
{
    // A set is used, so a kind listed both in findings and in notes collapses to one "note: KIND"
    // entry.
    std::set<std::string> findings;
    for (const std::string& kind : c.findings)
        findings.insert((c.notes.count(kind) != 0 ? "note: " : "warning: ") + kind);
    // Adds the notes even when findings leaves them out; when findings already holds them, the set
    // absorbs the repeat.
    for (const std::string& kind : c.notes)
        findings.insert("note: " + kind);
    return findings;
}

// The warning and note lines, each as "warning: KIND" or "note: KIND".
std::set<std::string> TextFindings(const std::string& out)
{
    // Reads the finding kinds back out of the text report, so they can be compared with
    // ExpectedFindings.
    std::set<std::string> findings;
    for (const std::string& line : Lines(out)) {
        std::string prefix;
        // rfind(start, 0) == 0 is a starts-with test. Lines that begin with neither prefix are not
        // findings and are skipped.
        for (const char* start : {"warning: ", "note: "}) {
            if (line.rfind(start, 0) == 0)
                prefix = start;
        }
        if (prefix.empty())
            continue;
        // The kind is the text between the last '[' and the closing ']'. Example: "... bank 19
        // repeats bank 11 [mirror]" gives "mirror". Taking the last '[' keeps any brackets inside
        // the message out of the kind.
        const std::size_t open = line.rfind('[');
        // Flags a finding line that does not end in a bracketed kind. The guard on the next line
        // then keeps substr from running with npos.
        EXPECT_TRUE(open != std::string::npos && line.back() == ']') << line;
        if (open != std::string::npos)
            findings.insert(prefix + line.substr(open + 1, line.size() - open - 2));
    }
    return findings;
}

// Reads the finding kinds from the JSON "warnings" and "notes" arrays, prefixed the way
// TextFindings prefixes them. Along the way it checks each entry's count and message.
std::set<std::string> JsonFindings(const Json& info)
{
    std::set<std::string> findings;
    // Each pair ties a JSON list to the prefix its entries get, so both lists share one loop.
    for (const auto& [list, prefix] : {std::pair{"warnings", "warning: "}, {"notes", "note: "}}) {
        for (const Json& finding : info[list]) {
            // Each kind is reported once with a count of its occurrences, so that count is at
            // least 1.
            EXPECT_GE(finding.at("count").get<std::int64_t>(), 1);
            EXPECT_FALSE(finding.at("message").get<std::string>().empty());
            findings.insert(prefix + finding.at("kind").get<std::string>());
        }
    }
    // Only warnings are required to name readers. The mirror note tested below carries just kind,
    // count, message and runs.
    for (const Json& warning : info.at("warnings"))
        EXPECT_FALSE(warning.at("readers").empty());
    return findings;
}

// The texts that JSON carries for people are the text report's own lines.
void ExpectTextReportsTexts(const Json& info, const std::string& text)
{
    // Checks that the JSON strings meant for display appear as whole lines of the text report, so
    // the two outputs cannot drift apart.
    const std::vector<std::string> lines = Lines(text);
    // Matches whole lines only. A line that merely contains the text does not count.
    const auto has = [&lines](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // The family line is the 13-column label "family" followed by family_text. known_text stands
    // alone as a line.
    EXPECT_TRUE(has("family       " + info.at("family_text").get<std::string>()))
        << info.at("family_text").get<std::string>();
    EXPECT_TRUE(has(info.at("known_text").get<std::string>()))
        << info.at("known_text").get<std::string>();
    // Each verdict's banks list and its bank_ranges string must be empty together. When there are
    // ranges, the reason must name them.
    for (const Json& verdict : info.at("verdicts")) {
        const std::string& ranges = verdict.at("bank_ranges").get<std::string>();
        EXPECT_EQ(ranges.empty(), verdict.at("banks").empty())
            << verdict.at("reader").get<std::string>();
        // "banks 2-5 differ: ...", "bank 3 differs: ..."
        if (!ranges.empty()) {
            // Searching for " RANGES differ" also matches "differs", so both the plural and the
            // singular wording pass.
            EXPECT_NE(verdict.at("reason").get<std::string>().find(" " + ranges + " differ"),
                      std::string::npos)
                << verdict.at("reason").get<std::string>();
        }
    }
}

// The length of what cpr2bin writes for `path`, with or without the option.
std::int64_t Cpr2BinSize(const TempDir& dir, const std::string& path, bool limit)
{
    // Runs the real cpr2bin, writing to out.bin in dir. Each call overwrites that file.
    std::vector<std::string> args{"cpr2bin", path, dir.Path("out.bin")};
    // The option goes right after the command name and ahead of the input path.
    if (limit)
        args.insert(args.begin() + 1, "--limit-128k");
    const CliRun run = RunCli(args);
    // Every crafted file reaches this check, the broken ones included, so the test requires
    // cpr2bin to exit 0 on each of them.
    EXPECT_EQ(run.status, 0) << run.err;
    return static_cast<std::int64_t>(ReadFile(dir.Path("out.bin")).size());
}

TEST(CliInfo, EachCraftedFileGivesExactlyItsFindings)
{
    // One path serves all the cases, each written over the last.
    TempDir dir;
    const std::string path = dir.Path("image.cpr");
    for (const InfoCase& c : kInfoCases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.file);
        // Notes alone leave the status at 0. Only warnings make it 1.
        const int status = c.warns ? 1 : 0;

        const CliRun text = RunCli({"info", path});
        EXPECT_EQ(text.status, status) << text.err;
        // Findings go to stdout, so stderr stays empty even when the file warns.
        EXPECT_EQ(text.err, "");
        EXPECT_EQ(TextFindings(text.out), ExpectedFindings(c)) << text.out;
        const std::vector<std::string> lines = Lines(text.out);
        // The "none" line appears exactly once for a file with no warnings and never for one with
        // warnings.
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "warnings     none"), c.warns ? 0 : 1)
            << text.out;

        const CliRun json = RunCli({"info", "--json", path});
        EXPECT_EQ(json.status, status) << json.err;
        Json info;
        // An ASSERT failure returns from the whole test, so the cases after it are not run.
        ASSERT_NO_THROW(info = Json::parse(json.out)) << json.out;
        EXPECT_EQ(JsonFindings(info), ExpectedFindings(c)) << json.out;
        EXPECT_EQ(info.at("warnings").empty(), !c.warns);
        EXPECT_EQ(info.at("file").get<std::string>(), path);
        // The reported length must be the crafted byte count, even for an empty or truncated file.
        EXPECT_EQ(info.at("file_length").get<std::int64_t>(),
                  static_cast<std::int64_t>(c.file.size()));
        EXPECT_EQ(info.at("chunk_count").get<std::int64_t>(),
                  static_cast<std::int64_t>(info.at("chunks").size()));
        // The BIN sizes info predicts must equal what cpr2bin actually writes, with and without
        // --limit-128k.
        EXPECT_EQ(info.at("bin_size").get<std::int64_t>(), Cpr2BinSize(dir, path, false));
        EXPECT_EQ(info.at("bin_size_limit_128k").get<std::int64_t>(), Cpr2BinSize(dir, path, true));
        // Checked last, after both runs, since it needs the JSON and the text of the same file.
        ExpectTextReportsTexts(info, text.out);
    }
}

// The family line: the layout and the pages it holds, as the chunks give
// them.
TEST(CliInfo, TheFamilyCountsThePagesTheChunksHold)
{
    // Wraps a body in a file whose form type is "CXME".
    const auto extended = [](const std::string& body) { return CprFile(body, "CXME"); };
    // Builds an "NBBK" chunk whose declared length is exactly the size of its data.
    const auto nbbk = [](const std::string& data) {
        return ChunkRecord("NBBK", static_cast<std::uint32_t>(data.size()), data);
    };
    // One full page, holding block 0, under the extended id "CX\0\0".
    const std::string page0 = FullChunk(0, std::string("CX\0\0", 4));
    const struct {
        const char* name;
        std::string file;
        const char* family;
    } cases[] = {
        {"a short bank", CprFile(ChunkRecord("cb00", 100, Pattern(100))), "standard: 1 bank"},
        {"an id \"cb0x\", which names no bank",
         CprFile(FullChunk(0, "cb00") + FullChunk(1, "cb0x")), "standard: 2 banks"},
        {"extended", extended(nbbk(std::string("\0\x20", 2)) + page0),
         "extended (\"CXME\"): 1 page in slots of 32"},
        {"an \"NBBK\" of 4 bytes, which counts nothing",
         extended(nbbk(std::string("\0\x20\0\0", 4)) + page0),
         "extended (\"CXME\"): 1 page, no \"NBBK\" count"},
        {"a second \"NBBK\"",
         extended(nbbk(std::string("\0\x20", 2)) + page0 + nbbk(std::string("\0\x10", 2))),
         "extended (\"CXME\"): 1 page in slots of 32"},
        {"an empty page 5",
         extended(nbbk(std::string("\0\x20", 2)) + page0 +
                  ChunkRecord(std::string("CX\0\5", 4), 0, "")),
         "extended (\"CXME\"): 1 page in slots of 32"},
    };
    // The cases show how the family text is formed. The "cb0x" chunk is still counted as a bank. A
    // second "NBBK" leaves the text as the first one gave it. An empty "CX\0\5" chunk adds no
    // page. An "NBBK" of 4 bytes gives no count.
    TempDir dir;
    const std::string path = dir.Path("image.cpr");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.file);
        // The exit status is not checked, since several of these files warn.
        const CliRun json = RunCli({"info", "--json", path});
        Json info;
        // stderr is streamed as well, since a parse failure usually comes from a run that wrote
        // nothing to stdout.
        ASSERT_NO_THROW(info = Json::parse(json.out)) << json.out << json.err;
        EXPECT_EQ(info.at("family_text").get<std::string>(), c.family);
    }
}

TEST(CliInfo, ChunkTableShowsDeclaredAndPresentBytes)
{
    TempDir dir;
    const std::string path = dir.Path("image.cpr");
    // Two full chunks with swapped ids, then a chunk with a raw-byte id that claims 5000 bytes
    // while the file ends after 300 of them.
    WriteFile(path, CprFile(FullChunk(0, "cb01") + FullChunk(1, "cb00") +
                            ChunkRecord(std::string("\x01\xFF\"\\", 4), 5000, Pattern(300))));
    const Json info = Json::parse(RunCli({"info", "--json", path}).out);
    const Json& chunks = info.at("chunks");
    ASSERT_EQ(chunks.size(), 3u);
    // Offsets step by 16392: an 8-byte record header plus 16384 data bytes, starting after the
    // 12-byte file header. Length is what the header declares; present is what the file actually
    // holds.
    const struct {
        std::int64_t offset;
        std::string id;
        std::int64_t length, present;
    } expected[] = {{12, "cb01", 16384, 16384},
                    {12 + 16392, "cb00", 16384, 16384},
                    {12 + 2 * 16392, std::string("\x01\xFF\"\\", 4), 5000, 300}};
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(chunks[k].at("index").get<std::int64_t>(), static_cast<std::int64_t>(k));
        EXPECT_EQ(chunks[k].at("offset").get<std::int64_t>(), expected[k].offset);
        // The raw-byte id is compared in the form JsonBytes gives, not as raw bytes.
        EXPECT_EQ(chunks[k].at("id").get<std::string>(), JsonBytes(expected[k].id));
        EXPECT_EQ(chunks[k].at("length").get<std::int64_t>(), expected[k].length);
        EXPECT_EQ(chunks[k].at("present").get<std::int64_t>(), expected[k].present);
    }
    // Each kind is told once, with its first occurrence and how many more.
    const Json& warnings = info.at("warnings");
    // Finds the single "id-order" entry. Repeats of one kind are merged into it rather than listed
    // again.
    const auto idOrder = std::find_if(warnings.begin(), warnings.end(), [](const Json& w) {
        return w.at("kind").get<std::string>() == "id-order";
    });
    ASSERT_NE(idOrder, warnings.end());
    const Json& order = *idOrder;
    // A count of 2 is the first occurrence, named in the message, plus the "1 more" it mentions.
    EXPECT_EQ(order.at("count").get<std::int64_t>(), 2);
    EXPECT_NE(order.at("message").get<std::string>().find("chunk 0 at offset 12 (\"cb01\")"),
              std::string::npos)
        << order.at("message").get<std::string>();
    EXPECT_NE(order.at("message").get<std::string>().find("(and 1 more)"), std::string::npos);
}

TEST(CliInfo, CleanFileInFull)
{
    TempDir dir;
    const std::string path = dir.Path("clean.cpr");
    // Two full chunks: 12 + 2 × 16392 = 32796 bytes. The RIFF size is 32796 − 8 = 32788, and the
    // BIN is 2 × 16384 = 32768 bytes.
    WriteFile(path, CprFile(FullChunks(2)));

    const CliRun text = RunCli({"info", path});
    EXPECT_EQ(text.status, 0);
    // The whole report is compared byte for byte, so any change in labels, column widths or reader
    // order shows here. The second chunk's offset is 12 + 16392 = 16404.
    EXPECT_EQ(text.out, "file         " + path +
                            "\n"
                            "file length  32796 bytes\n"
                            "RIFF id      \"RIFF\"\n"
                            "RIFF size    32788 (file length less 8: 32788)\n"
                            "form type    \"AMS!\"\n"
                            "\n"
                            "chunk      offset  id          length     present  crc32\n"
                            "    0          12  \"cb00\"       16384       16384  f487ede8\n"
                            "    1       16404  \"cb01\"       16384       16384  bfc62ce1\n"
                            "\n"
                            "family       standard: 2 banks\n"
                            "chunks       2\n"
                            "BIN size     32768 bytes, 32768 with --limit-128k\n"
                            "image CRC32  4aaea4ef\n"
                            "image SHA-1  ffdba8ab03ba82aba1ca973e469f291a472be46e\n"
                            "not in the list of known cartridges\n"
                            "ASIC unlock  not found as data (a program may build it in code: "
                            "this proves nothing)\n"
                            "\n"
                            "reader          verdict\n"
                            "cpr2bin         gives banks 0-1\n"
                            "by-id           loads banks 0-1 as cpr2bin does\n"
                            "by-order        loads banks 0-1 as cpr2bin does\n"
                            "mame            loads banks 0-1 as cpr2bin does\n"
                            "caprice32       loads banks 0-1 as cpr2bin does\n"
                            "libretro-cap32  loads banks 0-1 as cpr2bin does\n"
                            "cpcec           loads banks 0-1 as cpr2bin does\n"
                            "arnold          loads banks 0-1 as cpr2bin does\n"
                            "cpccore         loads banks 0-1 as cpr2bin does\n"
                            "1984            loads banks 0-1 as cpr2bin does\n"
                            "cpcsyntaxerror  loads banks 0-1 as cpr2bin does\n"
                            "\n"
                            "warnings     none\n");

    const Json info = Json::parse(RunCli({"info", "--json", path}).out);
    // The full set of top-level keys for a CPR, compared as a list.
    const std::vector<std::string> keys{
        "file",        "form",        "file_length",    "header_bytes", "riff_id",
        "riff_size",   "form_type",   "chunks",         "family",       "pages",
        "family_text", "chunk_count", "trailing_bytes", "bin_size",     "bin_size_limit_128k",
        "crc32",       "sha1",        "bank_crc32",     "known",        "known_text",
        "roms",        "asic_unlock", "verdicts",       "warnings",     "notes"};
    EXPECT_EQ(Keys(info), keys);
    EXPECT_EQ(info.at("form").get<std::string>(), "cpr");
    // 12 header bytes: "RIFF", the 4-byte size and the 4-byte form type.
    EXPECT_EQ(info.at("header_bytes").get<std::int64_t>(), 12);
    EXPECT_EQ(info.at("riff_id").get<std::string>(), "RIFF");
    EXPECT_EQ(info.at("riff_size").get<std::int64_t>(), 32788);
    EXPECT_EQ(info.at("form_type").get<std::string>(), "AMS!");
    EXPECT_EQ(info.at("trailing_bytes").get<std::int64_t>(), 0);
    EXPECT_EQ(info.at("bin_size").get<std::int64_t>(), 32768);
    EXPECT_EQ(info.at("bin_size_limit_128k").get<std::int64_t>(), 32768);
    EXPECT_TRUE(info.at("warnings").empty());
    EXPECT_TRUE(info.at("notes").empty());
    // Hashes of the image, as Python's zlib and hashlib give them.
    EXPECT_EQ(info.at("crc32").get<std::string>(), "4aaea4ef");
    EXPECT_EQ(info.at("sha1").get<std::string>(), "ffdba8ab03ba82aba1ca973e469f291a472be46e");
    ASSERT_EQ(info.at("bank_crc32").size(), 2u);
    // The per-bank CRC and the chunk table's CRC for the same bank must agree with each other and
    // with the text table.
    EXPECT_EQ(info.at("bank_crc32").at(1).get<std::string>(), "bfc62ce1");
    EXPECT_EQ(info.at("chunks").at(1).at("crc32").get<std::string>(), "bfc62ce1");
    // A file not in the list gives null here, matching the "not in the list of known cartridges"
    // line.
    EXPECT_TRUE(info.at("known").is_null());
    // One verdict per reader row in the text table: cpr2bin and the ten readers compared with it.
    ASSERT_EQ(info.at("verdicts").size(), 11u);
    for (const Json& verdict : info.at("verdicts")) {
        EXPECT_EQ(verdict.at("result").get<std::string>(), "same")
            << verdict.at("reader").get<std::string>();
        EXPECT_TRUE(verdict.at("banks").empty());
        EXPECT_FALSE(verdict.at("reason").get<std::string>().empty());
    }
}

// A 32-bank over-dump whose last 8 banks repeat the first 8, and whose bank
// 19 repeats bank 11: the note names both runs, the over-dump's first, and
// JSON gives each as bank numbers.
// A file too short for a RIFF size says so in words, not as a negative length.
TEST(CliInfo, AFileTooShortForARiffSizeSaysHowShort)
{
    // The "R" case needs --as-cpr: without it, a file that does not begin with "RIFF" is read as a
    // BIN and shows no RIFF size line. The exit status is not checked here.
    TempDir dir;
    const struct {
        std::string bytes;
        std::vector<std::string> options;
        const char* line;
    } cases[] = {
        {"", {}, "RIFF size    missing: the file is empty"},
        {"R", {"--as-cpr"}, "RIFF size    missing (the file has 1 byte)"},
        {"RIFF\x10", {}, "RIFF size    missing (the file has 5 bytes)"},
        {std::string("RIFF\0\0\0\0", 8), {}, "RIFF size    0 (file length less 8: 0)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // One path is overwritten for each case.
        const std::string path = dir.Path("short.cpr");
        WriteFile(path, c.bytes);
        std::vector<std::string> args = {"info"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(path);
        const CliRun run = RunCli(args);
        const std::vector<std::string> lines = Lines(run.out);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end())
            << "not in: " << run.out;
    }
}

TEST(CliInfo, MirrorNoteNamesEveryRun)
{
    TempDir dir;
    const std::string path = dir.Path("overdump.cpr");
    // 24 blocks of pattern. banks(first, count) cuts count whole blocks starting at block first.
    const std::string code = Pattern(24 * kBlock);
    const auto banks = [&code](std::size_t first, std::size_t count) {
        return code.substr(first * kBlock, count * kBlock);
    };
    // A 32-bank image: banks 0–18, a copy of 11 at position 19, banks 20–23, then copies of 0–7 at
    // positions 24–31. So 24–31 mirror 0–7 and 19 mirrors 11.
    WriteFile(path, CprOfImage(banks(0, 19) + banks(11, 1) + banks(20, 4) + banks(0, 8)));

    const CliRun text = RunCli({"info", path});
    // Mirrors produce a note, not a warning, so the status stays 0.
    EXPECT_EQ(text.status, 0) << text.err;
    const std::vector<std::string> lines = Lines(text.out);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "note: banks that repeat an earlier bank byte for byte (mirrors): banks "
                        "24\u201331 repeat banks 0\u20137; bank 19 repeats bank 11 [mirror]"),
              lines.end())
        << text.out;

    const Json info = Json::parse(RunCli({"info", "--json", path}).out);
    // Both runs are in one note, and its count equals the number of runs, 2.
    ASSERT_EQ(info.at("notes").size(), 1u);
    const Json& note = info.at("notes").at(0);
    EXPECT_EQ(Keys(note), (std::vector<std::string>{"kind", "count", "message", "runs"}));
    EXPECT_EQ(note.at("count").get<std::int64_t>(), 2);
    // Each row is {first, last} of the copies, then {first, last} of the originals. The over-dump
    // run comes first, as in the text. A single bank gives equal bounds, {19, 19}.
    const std::vector<std::vector<std::int64_t>> runs = {{24, 31, 0, 7}, {19, 19, 11, 11}};
    ASSERT_EQ(note.at("runs").size(), runs.size());
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Json& run = note.at("runs").at(i);
        EXPECT_EQ(Keys(run), (std::vector<std::string>{"banks", "of"}));
        ASSERT_EQ(run.at("banks").size(), 2u);
        ASSERT_EQ(run.at("of").size(), 2u);
        EXPECT_EQ((std::vector<std::int64_t>{run.at("banks").at(0).get<std::int64_t>(),
                                             run.at("banks").at(1).get<std::int64_t>(),
                                             run.at("of").at(0).get<std::int64_t>(),
                                             run.at("of").at(1).get<std::int64_t>()}),
                  runs[i]);
    }
}

// The line of the text report that begins with `label`, without it; empty
// when there is none.
std::string LineAfter(const std::string& text, const std::string& label)
{
    // Returns the rest of the first line that starts with label. A missing line and a line holding
    // only the label both give "", so callers use "" to mean "no line".
    for (const std::string& line : Lines(text)) {
        if (line.rfind(label, 0) == 0)
            return line.substr(label.size());
    }
    return "";
}

// The header's fields as far as the file holds them: the RIFF size once
// its four bytes are there, the form type from its first byte.
TEST(CliInfo, HeaderCutShortShowsTheFieldsItHolds)
{
    // The header sizes step through the cut points: nothing, 3 of the 4 size bytes, the whole
    // size, then one byte of form type.
    const struct {
        std::string file;
        std::string riffSizeLine;
        std::int64_t riffSize; // -1: null
        std::string formType;
        std::string riffSizeNote;
    } cases[] = {
        {"", "missing: the file is empty", -1, "", "the file ends before the RIFF size"},
        {std::string("RIFF\x04\x00\x00", 7), "missing (the file has 7 bytes)", -1, "",
         "the file ends before the RIFF size"},
        {std::string("RIFF\x04\x00\x00\x00", 8), "4 (file length less 8: 0)", 4, "",
         "it is 4, the file length less 8 is 0"},
        {std::string("RIFF\x01\x00\x00\x00"
                     "A",
                     9),
         "1 (file length less 8: 1)", 1, "A", ""},
    };
    // Every file here is shorter than the 12-byte header, so header_bytes equals the file length.
    TempDir dir;
    const std::string path = dir.Path("header.cpr");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.file.size()) + " bytes");
        WriteFile(path, c.file);
        EXPECT_EQ(LineAfter(RunCli({"info", path}).out, "RIFF size    "), c.riffSizeLine);
        const Json info = Json::parse(RunCli({"info", "--json", path}).out);
        EXPECT_EQ(info.at("header_bytes"), c.file.size());
        // A riffSize of -1 stands for a null riff_size, which is expected only while the four size
        // bytes are incomplete.
        if (c.riffSize < 0)
            EXPECT_TRUE(info.at("riff_size").is_null());
        else
            EXPECT_EQ(info.at("riff_size"), c.riffSize);
        EXPECT_EQ(info.at("form_type"), c.formType);
        std::string riffSizeMessage;
        // A riff-size finding may be a warning or a note, so both lists are searched. If none is
        // found, riffSizeMessage stays empty.
        for (const char* list : {"warnings", "notes"})
            for (const Json& finding : info.at(list))
                if (finding.at("kind") == "riff-size")
                    riffSizeMessage = finding.at("message").get<std::string>();
        // Example: with 9 bytes and a RIFF size of 1, the file length less 8 is also 1, so no
        // riff-size finding is expected at all.
        if (c.riffSizeNote.empty())
            EXPECT_EQ(riffSizeMessage, "");
        else
            EXPECT_NE(riffSizeMessage.find(c.riffSizeNote), std::string::npos) << riffSizeMessage;
    }
}

// The summary's lines for one of a kind: one bank, one page, one unlock
// sequence, a last bank of one byte.
TEST(CliInfo, SummarySaysOneAsOne)
{
    // kAsicUnlock is an array, so sizeof gives its full length in bytes.
    const std::string unlock(reinterpret_cast<const char*>(banksmith::kAsicUnlock),
                             sizeof banksmith::kAsicUnlock);
    // Each case checks the singular wording: 1 bank, 1 page, an unlock found once, a last bank of
    // 1 byte.
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> lines;
    } cases[] = {
        {"one bank, one unlock sequence",
         CprOfImage(std::string(100, '\0') + unlock + Pattern(kBlock).substr(100 + unlock.size())),
         {"family       standard: 1 bank", "by-id           loads bank 0 as cpr2bin does",
          "ASIC unlock  sequence as data at 100 (bank 0, offset 100)"}},
        {"one page in slots of none",
         CprFile(ChunkRecord("NBBK", 2, std::string(2, '\0')) +
                     FullChunk(0, std::string("CX\0\0", 4)),
                 "CXME"),
         {"family       extended (\"CXME\"): 1 page in slots of 0"}},
        {"a BIN whose last bank holds one byte",
         Pattern(kBlock + 1),
         {"banks        2 of 16 KiB, the last of 1 byte"}},
    };
    // The first case places 100 zero bytes, then the unlock bytes, then pattern bytes that fill
    // the bank to exactly kBlock. That is why the expected line reports offset 100 in bank 0.
    TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(dir.Path("file"), c.file);
        const std::vector<std::string> lines = Lines(RunCli({"info", dir.Path("file")}).out);
        for (const std::string& line : c.lines)
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    }
}

// A file with no sign of a CPR is reported as a BIN image, with no warning,
// whatever its name; one named like a CPR says that it may be a damaged one.
TEST(CliInfo, BinImageIsReportedAsABin)
{
    TempDir dir;
    // Eight whole banks, with neither "RIFF" at the start nor a form type at byte 8.
    const std::string image = Pattern(8 * kBlock);
    const struct {
        const char* name;
        std::string bytes;
        bool namedCpr;
        std::int64_t bankCount;
        std::string banks;
        // part.bin is 40000 bytes: two full banks of 16384 plus 7232 more. That makes 3 banks and
        // a length no BIN reader takes as whole banks.
        std::string readers;
    } cases[] = {
        {"sys.bin", image, false, 8, "8 of 16 KiB",
         "mame loads the whole file, header and all, as a BIN image; cpcec loads the file as a ROM "
         "image, byte for byte from offset 0; cpcsyntaxerror loads the file as a raw cartridge "
         "image, byte for byte from offset 0; caprice32, libretro-cap32, arnold, cpccore and 1984 "
         "refuse it: the file does not begin with \"RIFF\""},
        {"SYS.CPR", image, true, 8, "8 of 16 KiB",
         "mame loads the whole file, header and all, as a BIN image; cpcec loads the file as a ROM "
         "image, byte for byte from offset 0; cpcsyntaxerror loads the file as a raw cartridge "
         "image, byte for byte from offset 0; caprice32, libretro-cap32, arnold, cpccore and 1984 "
         "refuse it: the file does not begin with \"RIFF\""},
        {"part.bin", image.substr(0, 40000), false, 3, "3 of 16 KiB, the last of 7232 bytes",
         "mame refuses it: takes the file for a BIN image, whose length is not a multiple of "
         "16384; caprice32, libretro-cap32, arnold, cpccore and 1984 refuse it: the file does not "
         "begin with \"RIFF\"; cpcec refuses it: takes the file for a ROM image, whose length is "
         "not whole banks of 16 KiB to 512 KiB; cpcsyntaxerror refuses it: takes the file for a "
         "raw cartridge image, whose length is not whole banks of 16 KiB up to 512 KiB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Path(c.name);
        WriteFile(path, c.bytes);

        const CliRun text = RunCli({"info", path});
        // A BIN is reported without warnings, so the status stays 0 even when readers refuse the
        // file.
        EXPECT_EQ(text.status, 0) << text.err;
        EXPECT_EQ(text.err, "");
        EXPECT_EQ(LineAfter(text.out, "form         "),
                  "BIN image: it neither begins with \"RIFF\" nor has a CPR form type (\"AMS!\" or "
                  "\"CXME\") at byte 8");
        // Only the file named SYS.CPR gets the damaged-CPR hint. The bytes are the same as
        // sys.bin's.
        EXPECT_EQ(text.out.find("may be a damaged CPR, which info --as-cpr reads") !=
                      std::string::npos,
                  c.namedCpr)
            << text.out;
        EXPECT_EQ(LineAfter(text.out, "banks        "), c.banks);
        EXPECT_EQ(LineAfter(text.out, "readers      "), c.readers);
        EXPECT_EQ(LineAfter(text.out, "warnings     "), "none");
        // "" here means no "RIFF id" line at all, as LineAfter gives "" when the label is missing.
        EXPECT_EQ(LineAfter(text.out, "RIFF id"), "") << "no CPR header is shown";

        const CliRun json = RunCli({"info", "--json", path});
        EXPECT_EQ(json.status, 0) << json.err;
        Json info;
        ASSERT_NO_THROW(info = Json::parse(json.out)) << json.out;
        EXPECT_EQ(info.at("form").get<std::string>(), "bin");
        EXPECT_EQ(info.at("file_length").get<std::int64_t>(),
                  static_cast<std::int64_t>(c.bytes.size()));
        EXPECT_EQ(info.at("bank_count").get<std::int64_t>(), c.bankCount);
        EXPECT_EQ(info.at("banks_text").get<std::string>(), c.banks);
        EXPECT_EQ(info.at("readers_text").get<std::string>(), c.readers);
        EXPECT_TRUE(info.at("warnings").empty());
        // A BIN gets 8 verdicts, against 11 for a CPR.
        EXPECT_EQ(info.at("verdicts").size(), 8u);
        // The image and its name are those that id gives.
        const Json id = Json::parse(RunCli({"id", "--json", path}).out);
        EXPECT_EQ(id.at("format").get<std::string>(), "bin");
        for (const char* key : {"crc32", "sha1"})
            EXPECT_EQ(info.at(key), id.at(key)) << key;
        // Only the types are compared: both null, or both holding a match.
        EXPECT_EQ(info.at("known").type(), id.at("known").type());
    }
}

// --as-cpr reads any file as a CPR, as info read every file before it told
// a BIN: a BIN image then has the warnings of a broken CPR.
TEST(CliInfo, AsCprReadsABinAsACpr)
{
    TempDir dir;
    const std::string path = dir.Path("sys.bin");
    WriteFile(path, Pattern(8 * kBlock));

    // Read as a CPR, the pattern bytes fail as a RIFF header, so there is a warning and status 1.
    const CliRun text = RunCli({"info", "--as-cpr", path});
    EXPECT_EQ(text.status, 1) << text.err;
    // In CPR mode there is no "form" line. The header fields are shown instead.
    EXPECT_EQ(LineAfter(text.out, "form         "), "");
    EXPECT_NE(LineAfter(text.out, "RIFF id      "), "");
    EXPECT_NE(text.out.find("[riff-id]"), std::string::npos) << text.out;

    const CliRun json = RunCli({"info", "--json", "--as-cpr", path});
    EXPECT_EQ(json.status, 1) << json.err;
    const Json info = Json::parse(json.out);
    EXPECT_EQ(info.at("form").get<std::string>(), "cpr");
    EXPECT_FALSE(info.at("warnings").empty());
}

// The map as the program makes it from a file: the hashes' fill bytes, the
// mirror runs and the slots of --slot, in text and JSON alike.
TEST(CliInfo, MapSaysWhatEachBankHolds)
{
    TempDir dir;
    // Four banks: pattern, all 0x00, all 0xFF, then the pattern again, which makes bank 3 a mirror
    // of bank 0.
    const std::string code = Pattern(kBlock);
    WriteFile(dir.Path("chip.bin"),
              code + std::string(kBlock, '\0') + std::string(kBlock, '\xFF') + code);
    const CliRun text = RunCli({"info", "--map", dir.Path("chip.bin")});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("map          bank 0: code/data\n"
                            "             bank 1: only 0x00\n"
                            "             bank 2: only 0xFF\n"
                            "             bank 3: mirror of bank 0\n"),
              std::string::npos)
        << text.out;

    const CliRun json = RunCli({"info", "--json", "--map", dir.Path("chip.bin")});
    ASSERT_EQ(json.status, 0) << json.err;
    const Json report = Json::parse(json.out);
    std::vector<std::string> holds;
    for (const Json& bank : report.at("bank_map"))
        holds.push_back(bank.at("holds").get<std::string>());
    // JSON's "holds" uses short tags for the text report's words: code, 00, ff, mirror.
    EXPECT_EQ(holds, (std::vector<std::string>{"code", "00", "ff", "mirror"}));

    // Given --slot without --map, the run exits with status 2.
    const CliRun noMap = RunCli({"info", "--slot", "128K", dir.Path("chip.bin")});
    EXPECT_EQ(noMap.status, 2) << noMap.err;
}

// Each kind of verdict as the text report and JSON give it; a reader that
// may crash or crashes makes the file warn as one that refuses it does.
TEST(CliInfo, VerdictsSayWhatAReaderDoes)
{
    TempDir dir;
    const std::string path = dir.Path("image.cpr");
    // Keeps the 12-byte header, the first 8 + 16384-byte chunk and 2 bytes of the second chunk's
    // header, so the file ends inside that header.
    const std::string cut = CprFile(FullChunks(2)).substr(0, 12 + 8 + kBlock + 2);
    const struct {
        const char* name;
        std::string file;
        const char* reader;
        const char* result;
        // For "crashes: writes " only the start of the text is fixed. The rest is not checked.
        const char* text; // the verdict line's text, or its start
    } cases[] = {
        // libretro-cap32 takes the second header from its buffer past the
        // file: what it does turns on what that memory holds.
        {"the file ends inside the second chunk header", cut, "libretro-cap32", "may-crash",
         "may crash: reads chunk headers from its buffer past the file, memory it never set"},
        {"the file ends inside the second chunk header", cut, "caprice32", "refuses",
         "refuses: looks for a chunk past the end of the file"},
        {"33 chunks", CprFile(FullChunks(33)), "caprice32", "crashes", "crashes: writes "},
        {"data cut short", CprFile(ChunkRecord("cb00", kBlock, Pattern(100))), "libretro-cap32",
         "differs", "bank 0 differs: reads on past the end of the file"},
        // The chunk that holds the bytes passed over is named, not an empty one before it.
        {"past the RIFF size, an empty chunk then one with data",
         WithRiffSize(CprFile(FullChunks(1) + ChunkRecord("cb01", 0, "") + FullChunk(1, "cb01")),
                      4 + 8 + kBlock),
         "mame", "differs",
         "bank 1 differs: passes over chunk 2 at offset 16412 (\"cb01\") (it lies past the RIFF "
         "size)"},
    };
    // Every case makes the file warn, so the status is 1 each time, crash verdicts included.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + c.reader);
        WriteFile(path, c.file);
        const CliRun text = RunCli({"info", path});
        EXPECT_EQ(text.status, 1) << text.err;
        // The reader's name in a column of 15, then a space.
        std::string lead = c.reader;
        // "libretro-cap32" has 14 characters, so padding to 16 also keeps "caprice32" from
        // matching a longer name at the start.
        lead.resize(16, ' ');
        const std::vector<std::string> lines = Lines(text.out);
        const auto line = std::find_if(lines.begin(), lines.end(), [&lead](const std::string& l) {
            return l.rfind(lead, 0) == 0;
        });
        ASSERT_NE(line, lines.end()) << text.out;
        // rfind(text, 0) == 0 checks that the verdict text starts with c.text.
        EXPECT_EQ(line->substr(lead.size()).rfind(c.text, 0), 0u) << *line;

        const Json info = Json::parse(RunCli({"info", "--json", path}).out);
        const Json& verdicts = info.at("verdicts");
        const auto verdict = std::find_if(verdicts.begin(), verdicts.end(), [&c](const Json& v) {
            return v.at("reader").get<std::string>() == c.reader;
        });
        ASSERT_NE(verdict, verdicts.end());
        EXPECT_EQ((*verdict).at("result").get<std::string>(), c.result);
        // The JSON reason must be the whole text that follows the padded name, not just its
        // expected start.
        EXPECT_EQ((*verdict).at("reason").get<std::string>(), line->substr(lead.size()));
        const Json& warnings = info.at("warnings");
        // A reader that may crash or crashes must be named in some warning's readers list, as a
        // refusing reader is.
        const bool named = std::any_of(warnings.begin(), warnings.end(), [&c](const Json& w) {
            return std::any_of(w.at("readers").begin(), w.at("readers").end(),
                               [&c](const Json& r) { return r.get<std::string>() == c.reader; });
        });
        EXPECT_TRUE(named) << c.reader << " is named in no warning";
    }
}

TEST(CliInfo, UnreadableFileIsAnError)
{
    TempDir dir;
    // A directory at a path that does exist, to test an unreadable file rather than a missing one.
    std::filesystem::create_directory(dir.Path("folder"));
    const struct {
        std::string path;
        // The expected exit status. A directory gives 6 on other systems and 3 on Windows, the
        // same as a missing file.
        int status;
    } cases[] = {
        {dir.Path("missing.cpr"), 3},
#ifdef _WIN32
        {dir.Path("folder"), 3},
#else
        {dir.Path("folder"), 6},
#endif
    };
    for (const auto& c : cases) {
        for (const char* json : {"", "--json"}) {
            std::vector<std::string> args{"info", c.path};
            // An empty string means "no option", so the same case runs once as text and once as
            // JSON.
            if (*json)
                args.insert(args.begin() + 1, json);
            const CliRun run = RunCli(args);
            EXPECT_EQ(run.status, c.status) << c.path;
            // Nothing goes to stdout, not even a partial report or JSON. The error is a single
            // stderr line that quotes the path in single quotes.
            EXPECT_EQ(run.out, "");
            ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
            EXPECT_NE(run.err.find("'" + c.path + "'"), std::string::npos) << run.err;
        }
    }
}

} // namespace
