// fix, trim, build, extract, chip and card write whole files or none: after
// a refusal, a failed write or a killed run, the output's name holds what
// stood there before and no temporary file is left but one plainly named as
// such; and fix and trim --in-place, which replace their files the same way.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/cli/cpr_fixtures.h"
#include "tests/core/test_files.h"

using namespace banksmith::test;

namespace {

// Every file under `dir` by its path inside it, with its bytes; a folder as
// "/" alone, so that a folder made and left empty shows.
std::map<std::string, std::string> Snapshot(const TempDir& dir)
{
    const std::filesystem::path root = std::filesystem::u8path(dir.Path(""));
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
        const std::string name = entry.path().lexically_relative(root).u8string();
        files[name] = entry.is_directory() ? "/" : ReadFile(entry.path().u8string());
    }
    return files;
}

// A CPR that fix changes: an empty "fmt " chunk first.
std::string CprToFix(std::size_t blocks)
{
    std::string body = ChunkRecord("fmt ", 0, "");
    for (std::size_t k = 0; k < blocks; ++k)
        body += ChunkRecord(BlockId(k), kBlock, Pattern((k + 1) * kBlock).substr(k * kBlock));
    return CprFile(body);
}

// A CPR that fix and trim refuse: its ids and its file order disagree.
std::string SwappedCpr()
{
    return CprFile(ChunkRecord("cb01", kBlock, Pattern(kBlock)) +
                   ChunkRecord("cb00", kBlock, Pattern(2 * kBlock).substr(kBlock)));
}

// Three banks of program and two blank ones, which trim drops.
std::string CprToTrim()
{
    return CprOfImage(Pattern(3 * kBlock) + std::string(2 * kBlock, '\0'));
}

// An extended cartridge with a page past 255, which extract refuses.
std::string PagePast255()
{
    return CprFile(ChunkRecord("NBBK", 2, std::string("\0\x20", 2)) +
                       ChunkRecord(std::string("CX\x01\x00", 4), kBlock, Pattern(kBlock)),
                   "CXME");
}

const char kFailWrite[] = "BANKSMITH_TEST_FAIL_WRITE_AFTER=20000";

struct WholeFileCase {
    const char* name;
    // The inputs, in the test's folder.
    std::map<std::string, std::string> inputs;
    // Where the output goes, in the test's folder, and the arguments before
    // and after it.
    std::string output;
    std::vector<std::string> before;
    std::vector<std::string> after;
    // What stands at the output before, by path in the test's folder; by
    // default "old output" at the output itself.
    std::map<std::string, std::string> old;
};

// `arguments`, each "@NAME" made the path of NAME in `dir`.
std::vector<std::string> InDir(const TempDir& dir, std::vector<std::string> arguments)
{
    for (std::string& argument : arguments) {
        if (argument.rfind("@", 0) == 0)
            argument = dir.Path(argument.substr(1));
        else if (argument.find("=@") != std::string::npos)
            argument = argument.substr(0, argument.find("=@") + 1) +
                       dir.Path(argument.substr(argument.find("=@") + 2));
    }
    return arguments;
}

TEST(CliWholeFile, ARefusalOrAFullDiskLeavesTheOutputAsItWas)
{
    const WholeFileCase cases[] = {
        {"fix refused", {{"in.cpr", SwappedCpr()}}, "out.cpr", {"fix", "@in.cpr"}, {}, {}},
        {"fix", {{"in.cpr", CprToFix(4)}}, "out.cpr", {"fix", "@in.cpr"}, {}, {}},
        {"trim refused", {{"in.cpr", SwappedCpr()}}, "out.cpr", {"trim", "@in.cpr"}, {}, {}},
        {"trim", {{"in.cpr", CprToTrim()}}, "out.cpr", {"trim", "--banks", "4", "@in.cpr"}, {}, {}},
        {"build refused", {{"a.bin", Pattern(kBlock)}}, "out.cpr", {"build"}, {"32=@a.bin"}, {}},
        {"build", {{"a.bin", Pattern(4 * kBlock)}}, "out.cpr", {"build"}, {"0=@a.bin"}, {}},
        {"extract refused",
         {{"in.cpr", PagePast255()}},
         "banks",
         {"extract", "--force", "@in.cpr"},
         {},
         {{"banks/bank00.bin", "old bank"}}},
        {"extract",
         {{"in.cpr", CprToTrim()}},
         "banks",
         {"extract", "--force", "@in.cpr"},
         {},
         {{"banks/bank00.bin", "old bank"}}},
        // The first cartridge is written whole before the second fails.
        {"card refused",
         {{"a.bin", Pattern(kBlock)}, {"b.bin", Pattern(32 * kBlock + 1)}},
         "sd",
         {"card", "--replace", "c4cpc"},
         {"@a.bin", "@b.bin"},
         {{"sd/_C4CPC/1/old.bin", "old output"}}},
        {"card",
         {{"a.bin", Pattern(kBlock)}, {"b.cpr", CprToFix(4)}},
         "sd",
         {"card", "--replace", "c4cpc"},
         {"@a.bin", "@b.cpr"},
         {{"sd/_C4CPC/1/old.bin", "old output"}, {"sd/_C4CPC/2/OLD.CPR", "old output"}}},
        {"chip refused", {{"a.bin", ""}}, "chip.bin", {"chip"}, {"@a.bin"}, {}},
        {"chip", {{"a.bin", Pattern(4 * kBlock)}}, "chip.bin", {"chip"}, {"@a.bin"}, {}},
    };
    for (const WholeFileCase& c : cases) {
        const bool refused = std::string(c.name).find("refused") != std::string::npos;
        for (const bool outputExists : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (outputExists ? ", over an old output" : ""));
            TempDir dir;
            for (const auto& [name, bytes] : c.inputs)
                WriteFile(dir.Path(name), bytes);
            if (outputExists && !c.old.empty()) {
                for (const auto& [name, bytes] : c.old) {
                    const auto path = std::filesystem::u8path(dir.Path(name));
                    std::filesystem::create_directories(path.parent_path());
                    WriteFile(path.u8string(), bytes);
                }
            } else if (outputExists) {
                WriteFile(dir.Path(c.output), "old output");
            }
            const auto before = Snapshot(dir);

            std::vector<std::string> args = InDir(dir, c.before);
            args.push_back(dir.Path(c.output));
            for (const std::string& arg : InDir(dir, c.after))
                args.push_back(arg);
            CliOptions options;
            options.program = CliProgram::TestHooks;
            if (!refused)
                options.environment = {kFailWrite};
            const CliRun run = RunCli(args, options);

            EXPECT_EQ(run.status, refused ? 9 : 7) << run.err;
            EXPECT_EQ(Snapshot(dir), before);
        }
    }
}

// An output named by a symbolic link is written through it: the link stays,
// and its target holds what the command writes to a plain file.
TEST(CliWholeFile, AnOutputThatIsALinkIsWrittenThroughToItsTarget)
{
    const WholeFileCase cases[] = {
        {"fix --by-id",
         {{"in.cpr", SwappedCpr()}},
         "out.cpr",
         {"fix", "--by-id", "@in.cpr"},
         {},
         {}},
        {"fix", {{"in.cpr", CprToFix(2)}}, "out.cpr", {"fix", "@in.cpr"}, {}, {}},
        {"trim", {{"in.cpr", CprToTrim()}}, "out.cpr", {"trim", "@in.cpr"}, {}, {}},
        {"build", {{"a.bin", Pattern(2 * kBlock)}}, "out.cpr", {"build"}, {"0=@a.bin"}, {}},
        {"chip", {{"a.bin", Pattern(2 * kBlock)}}, "chip.bin", {"chip"}, {"@a.bin"}, {}},
        {"bin2cpr", {{"a.bin", Pattern(2 * kBlock)}}, "out.cpr", {"bin2cpr", "@a.bin"}, {}, {}},
    };
    for (const WholeFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        for (const auto& [name, bytes] : c.inputs)
            WriteFile(dir.Path(name), bytes);
        const auto run = [&](const std::string& output) {
            std::vector<std::string> args = InDir(dir, c.before);
            args.push_back(dir.Path(output));
            for (const std::string& arg : InDir(dir, c.after))
                args.push_back(arg);
            const CliRun result = RunCli(args);
            EXPECT_EQ(result.status, 0) << result.err;
        };
        run("plain");
        const std::string written = ReadFile(dir.Path("plain"));
        std::filesystem::remove(std::filesystem::u8path(dir.Path("plain")));

        WriteFile(dir.Path("target"), "old output");
        std::error_code error;
        std::filesystem::create_symlink("target", std::filesystem::u8path(dir.Path(c.output)),
                                        error);
        if (error)
            GTEST_SKIP() << "no symbolic links here: " << error.message();
        run(c.output);
        EXPECT_TRUE(std::filesystem::is_symlink(std::filesystem::u8path(dir.Path(c.output))));
        EXPECT_EQ(std::filesystem::read_symlink(std::filesystem::u8path(dir.Path(c.output))),
                  std::filesystem::path("target"));
        EXPECT_TRUE(ReadFile(dir.Path("target")) == written);
        EXPECT_EQ(Snapshot(dir).size(), c.inputs.size() + 2);
    }
}

// The file `fix in out` writes for `bytes`.
std::string Fixed(const TempDir& dir, const std::string& bytes)
{
    WriteFile(dir.Path("reference-in.cpr"), bytes);
    EXPECT_EQ(RunCli({"fix", dir.Path("reference-in.cpr"), dir.Path("reference-out.cpr")}).status,
              0);
    const std::string fixed = ReadFile(dir.Path("reference-out.cpr"));
    std::filesystem::remove(std::filesystem::u8path(dir.Path("reference-in.cpr")));
    std::filesystem::remove(std::filesystem::u8path(dir.Path("reference-out.cpr")));
    return fixed;
}

TEST(CliInPlace, ABatchFixesEachFileAndKeepsTheOneRefused)
{
    TempDir dir;
    const std::string first = CprToFix(2);
    const std::string second = CprToFix(3);
    const std::string firstFixed = Fixed(dir, first);
    const std::string secondFixed = Fixed(dir, second);
    ASSERT_NE(firstFixed, first);
    WriteFile(dir.Path("a.cpr"), first);
    WriteFile(dir.Path("b.cpr"), SwappedCpr());
    WriteFile(dir.Path("c.cpr"), second);

    const CliRun run =
        RunCli({"fix", "--in-place", dir.Path("a.cpr"), dir.Path("b.cpr"), dir.Path("c.cpr")});
    EXPECT_EQ(run.status, 9) << run.err;
    EXPECT_NE(run.err.find("'" + dir.Path("a.cpr") + "': dropped the empty \"fmt \" chunk"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(Snapshot(dir), (std::map<std::string, std::string>{
                                 {"a.cpr", firstFixed},
                                 {"b.cpr", SwappedCpr()},
                                 {"c.cpr", secondFixed},
                             }));
}

TEST(CliInPlace, AFailedWriteKeepsTheOriginal)
{
    for (const char* command : {"fix", "trim"}) {
        SCOPED_TRACE(command);
        TempDir dir;
        WriteFile(dir.Path("game.cpr"), std::string(command) == "fix" ? CprToFix(4) : CprToTrim());
        const auto before = Snapshot(dir);
        CliOptions options;
        options.program = CliProgram::TestHooks;
        options.environment = {kFailWrite};
        const CliRun run = RunCli({command, "--in-place", dir.Path("game.cpr")}, options);
        EXPECT_EQ(run.status, 7) << run.err;
        EXPECT_EQ(Snapshot(dir), before);
    }
}

TEST(CliInPlace, AFileThatNeedsNoChangeIsNotWritten)
{
    for (const char* command : {"fix", "trim"}) {
        SCOPED_TRACE(command);
        TempDir dir;
        const std::string canonical = CprOfImage(Pattern(2 * kBlock));
        WriteFile(dir.Path("game.cpr"), canonical);
        const auto path = std::filesystem::u8path(dir.Path("game.cpr"));
        const auto old = std::filesystem::last_write_time(path) - std::chrono::hours(1);
        std::filesystem::last_write_time(path, old);

        const CliRun run = RunCli({command, "--in-place", dir.Path("game.cpr")});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(std::filesystem::last_write_time(path) == old);
        EXPECT_EQ(Snapshot(dir), (std::map<std::string, std::string>{{"game.cpr", canonical}}));
    }
}

// A killed run leaves the original, and at most a file named as temporary.
TEST(CliInPlace, AKilledRunLeavesTheOriginal)
{
    TempDir dir;
    const std::string original = CprToFix(8);
    WriteFile(dir.Path("game.cpr"), original);
    CliOptions options;
    options.program = CliProgram::TestHooks;
    options.environment = {"BANKSMITH_TEST_KILL_WRITE_AFTER=40000"};
    const CliRun run = RunCli({"fix", "--in-place", dir.Path("game.cpr")}, options);
    EXPECT_NE(run.status, 0);

    const std::regex temporary(R"(\.game\.cpr\.banksmith-[0-9A-Za-z]{6}\.tmp)");
    for (const auto& [name, bytes] : Snapshot(dir)) {
        if (name == "game.cpr")
            EXPECT_TRUE(bytes == original);
        else
            EXPECT_TRUE(std::regex_match(name, temporary)) << name;
    }
    EXPECT_TRUE(ReadFile(dir.Path("game.cpr")) == original);
}

#ifndef _WIN32
// POSIX modes; Windows files have no such bits to keep.
TEST(CliInPlace, TheResultKeepsTheOriginalsPermissions)
{
    TempDir dir;
    const std::string fixed = Fixed(dir, CprToFix(2));
    WriteFile(dir.Path("game.cpr"), CprToFix(2));
    const auto path = std::filesystem::u8path(dir.Path("game.cpr"));
    using std::filesystem::perms;
    const perms mode = perms::owner_read | perms::owner_write | perms::group_read;
    std::filesystem::permissions(path, mode);

    const CliRun run = RunCli({"fix", "--in-place", dir.Path("game.cpr")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadFile(dir.Path("game.cpr")) == fixed);
    EXPECT_EQ(std::filesystem::status(path).permissions(), mode);
}
#endif

} // namespace
