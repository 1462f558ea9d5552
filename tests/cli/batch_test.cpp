// Batches of bin2cpr and cpr2bin into a folder through the real program: the
// names of the outputs, failures that leave the other inputs converted, and
// batches refused before anything is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/cli/cpr_fixtures.h"
#include "tests/core/test_files.h"

using namespace banksmith::test;

namespace {

void MakeFolder(const std::string& path)
{
    std::filesystem::create_directories(std::filesystem::u8path(path));
}

// Counts the entries directly inside `folder`, files and folders alike, without descending, as the
// distance from a directory iterator to the end iterator. A refused batch must leave this count
// unchanged.
std::ptrdiff_t EntriesIn(const std::string& folder)
{
    return std::distance(std::filesystem::directory_iterator(std::filesystem::u8path(folder)),
                         std::filesystem::directory_iterator());
}

// One input of a batch and the name its output must get.
struct NamingCase {
    const char* command;
    const char* input;  // inside the folder "in"
    const char* output; // inside the folder "out"
};

// The expected names replace only the last extension ("two.dots.rom" gives "two.dots.cpr") or
// append one when there is none. The new extension is lowercase whatever the case of the old one
// ("SHOUT.BIN" gives "SHOUT.cpr").
const NamingCase kNamingCases[] = {
    {"bin2cpr", "game.bin", "game.cpr"},         {"bin2cpr", "SHOUT.BIN", "SHOUT.cpr"},
    {"bin2cpr", "mixed.Bin", "mixed.cpr"},       {"bin2cpr", "no-extension", "no-extension.cpr"},
    {"bin2cpr", "two.dots.rom", "two.dots.cpr"}, {"cpr2bin", "game.cpr", "game.bin"},
    {"cpr2bin", "SHOUT.CPR", "SHOUT.bin"},       {"cpr2bin", "no-extension", "no-extension.bin"},
};

TEST(CliBatch, EachOutputIsNamedAfterItsInput)
{
    TempDir dir;
    MakeFolder(dir.Path("in"));
    const std::string image = Pattern(20000);
    // Each command runs once, as a single batch holding all its cases' inputs. Each batch writes
    // into a folder named after the command, so the two batches' outputs never meet.
    // "no-extension" is an input of both commands: the second pass rewrites it with CPR bytes only
    // after the first batch has already run.
    for (const char* command : {"bin2cpr", "cpr2bin"}) {
        SCOPED_TRACE(command);
        MakeFolder(dir.Path(command));
        std::vector<std::string> args{command, "--output-dir", dir.Path(command)};
        const bool toCpr = std::string(command) == "bin2cpr";
        for (const NamingCase& c : kNamingCases) {
            if (c.command == std::string(command)) {
                // bin2cpr inputs hold the raw image; cpr2bin inputs hold that image as a CPR.
                WriteFile(dir.Path("in/") + c.input, toCpr ? image : CprOfImage(image));
                args.push_back(dir.Path("in/") + c.input);
            }
        }
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        // A batch in which every input converts prints nothing on either stream.
        EXPECT_EQ(run.out + run.err, "");
        for (const NamingCase& c : kNamingCases) {
            if (c.command != std::string(command))
                continue;
            // The 20000-byte image reaches into a second block, so cpr2bin gives back the image
            // padded to two whole blocks.
            EXPECT_TRUE(ReadFile(dir.Path(command) + "/" + c.output) ==
                        (toCpr ? CprOfImage(image) : PaddedTo(image, 2 * kBlock)))
                << c.output;
        }
    }
}

// The inputs run in order: converted, unopenable, output unwritable, output equal to the input,
// converted. The run's status is 5, the largest of the three failures' codes.
TEST(CliBatch, FailuresAreToldOneByOneAndTheOthersConvert)
{
    TempDir dir;
    MakeFolder(dir.Path("out"));
    const std::string image = Pattern(30000);
    WriteFile(dir.Path("first.bin"), image);
    WriteFile(dir.Path("second.bin"), Pattern(100));
    WriteFile(dir.Path("blocked.bin"), image);
    // A folder standing at the output's path makes opening that output fail, while its input reads
    // fine.
    MakeFolder(dir.Path("out/blocked.cpr"));    // the output's name is a folder: 4
    // This input lies in the output folder and already ends in .cpr, so the output derived from it
    // is the input itself.
    WriteFile(dir.Path("out/self.cpr"), "old"); // its own output: 5
    WriteFile(dir.Path("out/old.cpr"), "old");

    const CliRun run =
        RunCli({"bin2cpr", "-o", dir.Path("out"), dir.Path("first.bin"), dir.Path("missing.bin"),
                dir.Path("blocked.bin"), dir.Path("out/self.cpr"), dir.Path("second.bin")});
    EXPECT_EQ(run.status, 5) << run.err;
    EXPECT_EQ(run.out, "");
    const std::vector<std::string> lines = Lines(run.err);
    // One line per failed input; the two inputs that convert add no lines.
    ASSERT_EQ(lines.size(), 3u) << run.err;
    EXPECT_NE(lines[0].find("cannot open input file '" + dir.Path("missing.bin") + "'"),
              std::string::npos)
        << lines[0];
    // Output names are the folder as given joined with the system's separator.
    const std::string blocked =
        (std::filesystem::u8path(dir.Path("out")) / "blocked.cpr").u8string();
    EXPECT_NE(lines[1].find("cannot open output file '" + blocked + "'"), std::string::npos)
        << lines[1];
    EXPECT_NE(lines[2].find("is the input file '" + dir.Path("out/self.cpr") + "'"),
              std::string::npos)
        << lines[2];
    // The inputs before and after the failures are both converted, so a failure stops only its own
    // input.
    EXPECT_TRUE(ReadFile(dir.Path("out/first.cpr")) == CprOfImage(image));
    EXPECT_TRUE(ReadFile(dir.Path("out/second.cpr")) == CprOfImage(Pattern(100)));
    // The input that would have been its own output is left untouched.
    EXPECT_EQ(ReadFile(dir.Path("out/self.cpr")), "old");
    EXPECT_FALSE(Exists(dir.Path("out/missing.cpr")));

    // A batch that fails only to open inputs says 3; an existing output is replaced.
    WriteFile(dir.Path("old.cpr"), CprOfImage(image));
    const CliRun back =
        RunCli({"cpr2bin", "-o", dir.Path("out"), dir.Path("missing.cpr"), dir.Path("old.cpr")});
    // With the unopenable input as the only failure, the status is 3, and old.cpr is still
    // converted.
    EXPECT_EQ(back.status, 3) << back.err;
    EXPECT_EQ(Lines(back.err).size(), 1u) << back.err;
    EXPECT_TRUE(ReadFile(dir.Path("out/old.bin")) == PaddedTo(image, 2 * kBlock));
}

// A batch that must be refused as a whole: inputs, output folder, exit status and a message
// fragment.
struct RefusedCase {
    const char* name;
    std::vector<std::string> inputs; // inside the test's folder
    const char* folder;
    int status;
    const char* message;
};

// Colliding output names give status 2, and an unusable output folder gives 4. Names that differ
// only in case collide only on Windows, whose file names ignore case. In the fourth case
// out/other.cpr is an input whose own output is itself, and also the output of a/other.bin.
const RefusedCase kRefused[] = {
    {"two inputs of one name in two folders",
     {"a/game.bin", "b/game.bin"},
     "out",
     2,
     "would both be written to"},
    {"one input twice",
     {"a/game.bin", "a/other.bin", "a/game.bin"},
     "out",
     2,
     "would both be written to"},
#ifdef _WIN32
    {"names that differ only in case",
     {"a/game.bin", "b/GAME.BIN"},
     "out",
     2,
     "would both be written to"},
#endif
    {"an input of the batch named as an output",
     {"a/other.bin", "out/other.cpr"},
     "out",
     2,
     "would both be written to"},
    {"a folder that is not there", {"a/game.bin"}, "missing", 4, "cannot write into output folder"},
    {"a file for a folder", {"a/game.bin"}, "a/game.bin", 4, "cannot write into output folder"},
};

TEST(CliBatch, RefusedBatchesWriteNothing)
{
    TempDir dir;
    // Every input named by any case is made first, each folder created before its file.
    for (const char* name : {"a/game.bin", "a/other.bin", "b/game.bin", "b/GAME.BIN"}) {
        MakeFolder(std::filesystem::u8path(dir.Path(name)).parent_path().u8string());
        WriteFile(dir.Path(name), Pattern(100));
    }
    MakeFolder(dir.Path("out"));
    WriteFile(dir.Path("out/other.cpr"), CprOfImage(Pattern(100)));
    for (const RefusedCase& c : kRefused) {
        SCOPED_TRACE(c.name);
        // The output folder is passed as "-o" here, where the naming test used "--output-dir".
        std::vector<std::string> args{"bin2cpr", "-o", dir.Path(c.folder)};
        for (const std::string& input : c.inputs)
            args.push_back(dir.Path(input));
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
        // "out" holds exactly its one planted file after each case, so a refused batch writes
        // nothing. That includes other.cpr, which is an input in one case.
        EXPECT_EQ(EntriesIn(dir.Path("out")), 1);
        EXPECT_TRUE(ReadFile(dir.Path("out/other.cpr")) == CprOfImage(Pattern(100)));
    }
    // Refusing a missing output folder does not create it.
    EXPECT_FALSE(Exists(dir.Path("missing")));
}

} // namespace
