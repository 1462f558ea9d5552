// info through the real program: one small crafted file per warning and a
// clean one, each read as text and as JSON, with the BIN sizes checked
// against what cpr2bin really writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "cli_runner.h"
#include "cpr_fixtures.h"
#include "json_value.h"
#include "test_files.h"

using namespace banksmith::test;

namespace {

std::string FullChunk(std::size_t k, const std::string& id)
{
    return ChunkRecord(id, kBlock, Pattern((k + 1) * kBlock).substr(k * kBlock));
}

std::string FullChunks(std::size_t count)
{
    std::string body;
    for (std::size_t k = 0; k < count; ++k)
        body += FullChunk(k, BlockId(k));
    return body;
}

std::string WithRiffSize(std::string file, std::uint32_t riffSize)
{
    return file.replace(4, 4, Le32(riffSize));
}

struct InfoCase {
    const char* name;
    std::string file;
    std::set<std::string> warnings; // exactly the kinds expected
};

const InfoCase kInfoCases[] = {
    {"clean", CprFile(FullChunks(2)), {}},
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
    {"33 chunks", CprFile(FullChunks(33)), {"too-many-chunks"}},
    {"id cb32 at position 1",
     CprFile(FullChunk(0, "cb00") + FullChunk(1, "cb32")),
     {"id-order", "too-many-chunks"}},
    {"fmt chunk after the image", CprFile(FullChunks(1) + FullChunk(1, "fmt ")), {"foreign-chunk"}},
    {"id of raw bytes", CprFile(FullChunk(0, std::string("\x01\xFF\"\\", 4))), {"foreign-chunk"}},
    {"3 bytes after the last chunk", CprFile(FullChunks(1) + "xyz"), {"trailing-bytes"}},
    {"record header cut short",
     CprFile(FullChunks(1) + "cb01" + Le32(100).substr(0, 2)),
     {"cut-short"}},
    {"data cut short", CprFile(ChunkRecord("cb00", kBlock, Pattern(100))), {"cut-short"}},
    {"file header cut short",
     std::string("RIFF\x10\x00", 6),
     {"form-type", "riff-size", "cut-short"}},
    {"empty file", "", {"riff-id", "form-type", "riff-size", "cut-short"}},
    {"twenty chunks of 10000 bytes", CprOfChunksOf(20, 10000), {"chunk-length"}},
};

std::set<std::string> TextWarnings(const std::string& out)
{
    std::set<std::string> kinds;
    for (const std::string& line : Lines(out)) {
        if (line.rfind("warning: ", 0) != 0)
            continue;
        const std::size_t open = line.rfind('[');
        EXPECT_TRUE(open != std::string::npos && line.back() == ']') << line;
        if (open != std::string::npos)
            kinds.insert(line.substr(open + 1, line.size() - open - 2));
    }
    return kinds;
}

std::set<std::string> JsonWarnings(const JsonValue& info)
{
    std::set<std::string> kinds;
    for (const JsonValue& warning : info["warnings"].items) {
        EXPECT_GE(warning["count"].number, 1);
        EXPECT_FALSE(warning["message"].text.empty());
        kinds.insert(warning["kind"].text);
    }
    return kinds;
}

// The length of what cpr2bin writes for `path`, with or without the option.
std::int64_t Cpr2BinSize(const TempDir& dir, const std::string& path, bool limit)
{
    std::vector<std::string> args{"cpr2bin", path, dir.Path("out.bin")};
    if (limit)
        args.insert(args.begin() + 1, "--limit-128k");
    const CliRun run = RunCli(args);
    EXPECT_EQ(run.status, 0) << run.err;
    return static_cast<std::int64_t>(ReadFile(dir.Path("out.bin")).size());
}

TEST(CliInfo, EachCraftedFileGivesExactlyItsWarnings)
{
    TempDir dir;
    const std::string path = dir.Path("image.cpr");
    for (const InfoCase& c : kInfoCases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.file);
        const int status = c.warnings.empty() ? 0 : 1;

        const CliRun text = RunCli({"info", path});
        EXPECT_EQ(text.status, status) << text.err;
        EXPECT_EQ(text.err, "");
        EXPECT_EQ(TextWarnings(text.out), c.warnings) << text.out;

        const CliRun json = RunCli({"info", "--json", path});
        EXPECT_EQ(json.status, status) << json.err;
        JsonValue info;
        ASSERT_NO_THROW(info = ParseJson(json.out)) << json.out;
        EXPECT_EQ(JsonWarnings(info), c.warnings) << json.out;
        EXPECT_EQ(info["file"].text, path);
        EXPECT_EQ(info["file_length"].number, static_cast<std::int64_t>(c.file.size()));
        EXPECT_EQ(info["chunk_count"].number,
                  static_cast<std::int64_t>(info["chunks"].items.size()));
        EXPECT_EQ(info["bin_size"].number, Cpr2BinSize(dir, path, false));
        EXPECT_EQ(info["bin_size_limit_128k"].number, Cpr2BinSize(dir, path, true));
    }
}

TEST(CliInfo, ChunkTableShowsDeclaredAndPresentBytes)
{
    TempDir dir;
    const std::string path = dir.Path("image.cpr");
    WriteFile(path, CprFile(FullChunk(0, "cb01") + FullChunk(1, "cb00") +
                            ChunkRecord(std::string("\x01\xFF\"\\", 4), 5000, Pattern(300))));
    const JsonValue info = ParseJson(RunCli({"info", "--json", path}).out);
    const std::vector<JsonValue>& chunks = info["chunks"].items;
    ASSERT_EQ(chunks.size(), 3u);
    const struct {
        std::int64_t offset;
        std::string id;
        std::int64_t length, present;
    } expected[] = {{12, "cb01", 16384, 16384},
                    {12 + 16392, "cb00", 16384, 16384},
                    {12 + 2 * 16392, std::string("\x01\xFF\"\\", 4), 5000, 300}};
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(chunks[k]["index"].number, static_cast<std::int64_t>(k));
        EXPECT_EQ(chunks[k]["offset"].number, expected[k].offset);
        EXPECT_EQ(chunks[k]["id"].text, expected[k].id);
        EXPECT_EQ(chunks[k]["length"].number, expected[k].length);
        EXPECT_EQ(chunks[k]["present"].number, expected[k].present);
    }
    // Each kind is told once, with its first occurrence and how many more.
    const JsonValue& order = info["warnings"].items.at(0);
    EXPECT_EQ(order["kind"].text, "id-order");
    EXPECT_EQ(order["count"].number, 2);
    EXPECT_NE(order["message"].text.find("chunk 0 at offset 12 (\"cb01\")"), std::string::npos)
        << order["message"].text;
    EXPECT_NE(order["message"].text.find("(and 1 more)"), std::string::npos);
}

TEST(CliInfo, CleanFileInFull)
{
    TempDir dir;
    const std::string path = dir.Path("clean.cpr");
    WriteFile(path, CprFile(FullChunks(2)));

    const CliRun text = RunCli({"info", path});
    EXPECT_EQ(text.status, 0);
    EXPECT_EQ(text.out, "file         " + path +
                            "\n"
                            "file length  32796 bytes\n"
                            "RIFF id      \"RIFF\"\n"
                            "RIFF size    32788 (file length less 8: 32788)\n"
                            "form type    \"AMS!\"\n"
                            "\n"
                            "chunk      offset  id          length     present\n"
                            "    0          12  \"cb00\"       16384       16384\n"
                            "    1       16404  \"cb01\"       16384       16384\n"
                            "\n"
                            "chunks       2\n"
                            "BIN size     32768 bytes, 32768 with --limit-128k\n"
                            "warnings     none\n");

    const JsonValue info = ParseJson(RunCli({"info", "--json", path}).out);
    const std::vector<std::string> keys{
        "file",   "file_length", "header_bytes",   "riff_id",  "riff_size",           "form_type",
        "chunks", "chunk_count", "trailing_bytes", "bin_size", "bin_size_limit_128k", "warnings"};
    EXPECT_EQ(info.keys, keys);
    EXPECT_EQ(info["header_bytes"].number, 12);
    EXPECT_EQ(info["riff_id"].text, "RIFF");
    EXPECT_EQ(info["riff_size"].number, 32788);
    EXPECT_EQ(info["form_type"].text, "AMS!");
    EXPECT_EQ(info["trailing_bytes"].number, 0);
    EXPECT_EQ(info["bin_size"].number, 32768);
    EXPECT_EQ(info["bin_size_limit_128k"].number, 32768);
    EXPECT_TRUE(info["warnings"].items.empty());
}

TEST(CliInfo, UnreadableFileIsAnError)
{
    TempDir dir;
    std::filesystem::create_directory(dir.Path("folder"));
    const struct {
        std::string path;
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
            if (*json)
                args.insert(args.begin() + 1, json);
            const CliRun run = RunCli(args);
            EXPECT_EQ(run.status, c.status) << c.path;
            EXPECT_EQ(run.out, "");
            ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
            EXPECT_NE(run.err.find("'" + c.path + "'"), std::string::npos) << run.err;
        }
    }
}

} // namespace
