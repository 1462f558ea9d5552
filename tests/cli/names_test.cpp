// File names in other scripts than the system's through the real program:
// on Windows the test passes them as UTF-16 and makes and reads the files by
// their UTF-16 names, so that only a program that takes any name passes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/cli/cli_runner.h"
#include "tests/cli/cpr_fixtures.h"
#include "tests/core/test_files.h"

using namespace banksmith::test;

namespace {

// Two names as UTF-8 bytes, one Polish and one Japanese, with no ASCII letters in either.
const char* const kNames[] = {u8"łódź", u8"ゲーム"};

TEST(CliNames, FilesNamedInPolishAndJapaneseConvert)
{
    TempDir dir;
    const std::string image = Pattern(20000);
    // Each name is copied into a std::string so that extensions can be appended to it.
    for (const std::string name : kNames) {
        SCOPED_TRACE(name);
        const std::string bin = dir.Path(name + ".bin");
        const std::string cpr = dir.Path(name + ".cpr");
        WriteFile(bin, image);

        const CliRun toCpr = RunCli({"bin2cpr", bin, cpr});
        EXPECT_EQ(toCpr.status, 0) << toCpr.err;
        EXPECT_TRUE(ReadFile(cpr) == CprOfImage(image));

        // The name of the converted-back file adds a space and a non-ASCII dash, so a third kind
        // of character enters the path.
        const std::string back = dir.Path(name + u8" — zpět.bin");
        const CliRun toBin = RunCli({"cpr2bin", cpr, back});
        EXPECT_EQ(toBin.status, 0) << toBin.err;
        // cpr2bin is expected to give back the image padded to 2 * kBlock bytes, not the bare
        // 20000.
        EXPECT_TRUE(ReadFile(back) == PaddedTo(image, 2 * kBlock));

        // The same file under the same name is found to be the input.
        EXPECT_EQ(RunCli({"bin2cpr", bin, bin}).status, 5);
        // The refused run must leave the input exactly as it was, byte for byte.
        EXPECT_TRUE(ReadFile(bin) == image);

        const CliRun info = RunCli({"info", "--json", cpr});
        EXPECT_EQ(info.status, 0) << info.err;
        EXPECT_NE(info.out.find(name + ".cpr\""), std::string::npos) << info.out;
    }
}

TEST(CliNames, BatchAndExtractIntoFoldersNamedInOtherScripts)
{
    TempDir dir;
    const std::string folder = dir.Path(u8"wyjście");
    // u8path reads the string as UTF-8, so the folder gets the same name the program is given.
    std::filesystem::create_directory(std::filesystem::u8path(folder));
    WriteFile(dir.Path(u8"ゲーム.bin"), Pattern(100));
    WriteFile(dir.Path(u8"żółw.BIN"), Pattern(200));

    // In the batch form, -o puts each input's conversion into the folder under the input's base
    // name.
    const CliRun batch =
        RunCli({"bin2cpr", "-o", folder, dir.Path(u8"ゲーム.bin"), dir.Path(u8"żółw.BIN")});
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_TRUE(ReadFile(folder + u8"/ゲーム.cpr") == CprOfImage(Pattern(100)));
    // The upper-case .BIN extension is replaced as well, giving żółw.cpr.
    EXPECT_TRUE(ReadFile(folder + u8"/żółw.cpr") == CprOfImage(Pattern(200)));

    const CliRun extract =
        RunCli({"extract", "--prefix", u8"バンク", folder + u8"/żółw.cpr", dir.Path(u8"バンク")});
    EXPECT_EQ(extract.status, 0) << extract.err;
    // The prefix names the bank files, so the first bank is バンク00.bin inside the folder of the
    // same name.
    EXPECT_TRUE(ReadFile(dir.Path(u8"バンク/バンク00.bin")) == PaddedTo(Pattern(200), kBlock));
}

TEST(CliNames, MessagesNameTheFileInUtf8)
{
    TempDir dir;
    const std::string missing = dir.Path(u8"źdźbło.bin");
    const CliRun run = RunCli({"bin2cpr", missing, dir.Path("out.cpr")});
    EXPECT_EQ(run.status, 3);
    // The path quoted in the message must match the UTF-8 argument byte for byte.
    EXPECT_NE(run.err.find("cannot open input file '" + missing + "'"), std::string::npos)
        << run.err;
}

TEST(CliNames, StandardStreamsConvertBetweenFilesOfAnyName)
{
    TempDir dir;
    const std::string image = Pattern(50000);
    const CliRun run =
        RunCli({"bin2cpr", "-", dir.Path(u8"ゲーム.cpr")}, Feeding(StdinFrom::Pipe, image));
    EXPECT_EQ(run.status, 0) << run.err;
    const CliRun back = RunCli({"cpr2bin", dir.Path(u8"ゲーム.cpr"), "-"});
    EXPECT_EQ(back.status, 0) << back.err;
    // The 50000 bytes enter through a pipe, leave through standard output, and come back padded to
    // 4 * kBlock.
    EXPECT_TRUE(back.outBytes == PaddedTo(image, 4 * kBlock));
}

} // namespace
