// id through the real program: a file's line and its JSON, a CPR and the BIN
// of its image named alike, standard input, and the exit status of a mix;
// DAT files, for id and info.
// Known cartridges are copyrighted: the lookup is tested in the library with
// a table of its own, and here every file is unknown.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "inspect/hashing/checksums.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/cpr_fixtures.h"
#include "tests/cli/json.h"
#include "tests/core/test_files.h"

using namespace banksmith::test;

namespace {

TEST(CliId, NamesEachFileOrSaysUnknown)
{
    TempDir dir;
    // Two blocks of Pattern: its CRC32 and SHA-1 as Python's zlib and hashlib give them.
    WriteFile(dir.Path("game.bin"), Pattern(2 * kBlock));
    WriteFile(dir.Path("game.cpr"), CprOfImage(Pattern(2 * kBlock)));

    const CliRun text = RunCli({"id", dir.Path("game.cpr"), dir.Path("game.bin")});
    EXPECT_EQ(text.status, 1);
    EXPECT_EQ(text.err, "");
    EXPECT_EQ(Lines(text.out), (std::vector<std::string>{dir.Path("game.cpr") + ": unknown",
                                                         dir.Path("game.bin") + ": unknown"}));

    const CliRun json = RunCli({"id", "--json", dir.Path("game.cpr"), dir.Path("game.bin")});
    EXPECT_EQ(json.status, 1);
    const std::vector<std::string> lines = Lines(json.out);
    ASSERT_EQ(lines.size(), 2u) << json.out;
    const char* formats[] = {"cpr", "bin"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Json file = Json::parse(lines[i]);
        EXPECT_EQ(file.at("format").get<std::string>(), formats[i]);
        EXPECT_EQ(file.at("size").get<std::int64_t>(), 32768);
        EXPECT_EQ(file.at("crc32").get<std::string>(), "4aaea4ef");
        EXPECT_EQ(file.at("sha1").get<std::string>(), "ffdba8ab03ba82aba1ca973e469f291a472be46e");
        EXPECT_TRUE(file.at("known").is_null());
    }
}

TEST(CliId, ReadsStandardInput)
{
    for (StdinFrom from : {StdinFrom::File, StdinFrom::Pipe}) {
        const CliRun run = RunCli({"id", "--json", "-"}, Feeding(from, CprOfImage(Pattern(100))));
        EXPECT_EQ(run.status, 1) << run.err;
        const Json file = Json::parse(run.out);
        EXPECT_EQ(file.at("file").get<std::string>(), "-");
        EXPECT_EQ(file.at("format").get<std::string>(), "cpr");
        EXPECT_EQ(file.at("size").get<std::int64_t>(), 16384);
    }
}

TEST(CliId, ExitsWithTheHighestStatusOfItsFiles)
{
    TempDir dir;
    WriteFile(dir.Path("game.bin"), Pattern(100));
    const CliRun run = RunCli({"id", dir.Path("missing.bin"), dir.Path("game.bin")});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(Lines(run.out), std::vector<std::string>{dir.Path("game.bin") + ": unknown"});
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_NE(run.err.find("missing.bin"), std::string::npos);
}

// A DAT of one game, "Game", whose one file is `bytes`, named `rom`; its
// CRC-32 and SHA-1 as the library gives them, checked against published
// vectors in its own tests.
std::string DatOf(const std::string& rom, const std::string& bytes)
{
    banksmith::Sha1 sha1;
    sha1.Update(bytes.data(), bytes.size());
    return "<?xml version=\"1.0\"?>\n<datafile>\n<game name=\"Game\">\n<rom name=\"" + rom +
           "\" size=\"" + std::to_string(bytes.size()) + "\" crc=\"" +
           banksmith::Crc32Hex(banksmith::Crc32::Of(bytes.data(), bytes.size())) + "\" sha1=\"" +
           sha1.Hex() + "\"/>\n</game>\n</datafile>\n";
}

TEST(CliId, MatchesTheDatFilesGiven)
{
    TempDir dir;
    const std::string image = Pattern(2 * kBlock);
    WriteFile(dir.Path("cprs.dat"), DatOf("game.cpr", CprOfImage(image)));
    WriteFile(dir.Path("bins.dat"), DatOf("game.bin", image));
    WriteFile(dir.Path("game.cpr"), CprOfImage(image));
    WriteFile(dir.Path("game.bin"), image);
    WriteFile(dir.Path("over.bin"), image + Pattern(kBlock));

    const CliRun text =
        RunCli({"id", "--dat", dir.Path("cprs.dat"), dir.Path("game.cpr"), dir.Path("game.bin")});
    EXPECT_EQ(text.status, 0) << text.err;
    const std::string dat = dir.Path("cprs.dat");
    EXPECT_EQ(Lines(text.out),
              (std::vector<std::string>{dir.Path("game.cpr") + ": Game [game.cpr] in " + dat +
                                            ": the file as it is",
                                        dir.Path("game.bin") + ": Game [game.cpr] in " + dat +
                                            ": its banks: the file is the image of 'game.cpr'"}));

    // An over-dump is named, but is not the cartridge: exit 1.
    const CliRun json = RunCli({"id", "--json", "--dat", dir.Path("bins.dat"), "--dat",
                                dir.Path("cprs.dat"), dir.Path("over.bin")});
    EXPECT_EQ(json.status, 1) << json.err;
    const Json matches = Json::parse(json.out).at("dat");
    ASSERT_EQ(matches.size(), 2u) << json.out;
    EXPECT_EQ(matches.at(0).at("dat").get<std::string>(), dir.Path("bins.dat"));
    EXPECT_EQ(matches.at(0).at("match").get<std::string>(), "prefix");
    EXPECT_FALSE(matches.at(0).at("rewrapped").get<bool>());
    EXPECT_EQ(matches.at(0).at("prefix_size").get<std::int64_t>(), 2 * kBlock);
    EXPECT_EQ(matches.at(1).at("rom").get<std::string>(), "game.cpr");
    EXPECT_TRUE(matches.at(1).at("rewrapped").get<bool>());
}

TEST(CliId, InfoShowsTheDatMatchToo)
{
    TempDir dir;
    const std::string image = Pattern(2 * kBlock);
    WriteFile(dir.Path("cprs.dat"), DatOf("game.cpr", CprOfImage(image)));
    WriteFile(dir.Path("game.bin"), image);
    const CliRun text = RunCli({"info", "--dat", dir.Path("cprs.dat"), dir.Path("game.bin")});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("\nin a DAT     Game [game.cpr] in " + dir.Path("cprs.dat") +
                            ": its banks: the file is the image of 'game.cpr'\n"),
              std::string::npos)
        << text.out;
    const CliRun json =
        RunCli({"info", "--json", "--dat", dir.Path("cprs.dat"), dir.Path("game.bin")});
    const Json matches = Json::parse(json.out).at("dat");
    ASSERT_EQ(matches.size(), 1u) << json.out;
    EXPECT_EQ(matches.at(0).at("match").get<std::string>(), "banks");
    // Standard input, a file or a pipe, is matched in the same one pass.
    for (StdinFrom from : {StdinFrom::File, StdinFrom::Pipe}) {
        const CliRun piped =
            RunCli({"info", "--dat", dir.Path("cprs.dat"), "-"}, Feeding(from, image));
        EXPECT_EQ(piped.status, 0) << piped.err;
        EXPECT_NE(piped.out.find("\nin a DAT     Game [game.cpr] in " + dir.Path("cprs.dat") +
                                 ": its banks: the file is the image of 'game.cpr'\n"),
                  std::string::npos)
            << piped.out;
    }
    // A DAT that names nothing of the file says so.
    WriteFile(dir.Path("other.dat"), DatOf("other.bin", std::string(100, 'x')));
    const CliRun none = RunCli({"info", "--dat", dir.Path("other.dat"), dir.Path("game.bin")});
    EXPECT_NE(none.out.find("\nin a DAT     none of those given\n"), std::string::npos) << none.out;
    const CliRun noneJson =
        RunCli({"info", "--json", "--dat", dir.Path("other.dat"), dir.Path("game.bin")});
    const Json noMatches = Json::parse(noneJson.out).at("dat");
    EXPECT_TRUE(noMatches.is_array()) << noneJson.out;
    EXPECT_TRUE(noMatches.empty()) << noneJson.out;
    // Without --dat, the report has no "dat" at all.
    const Json plain = Json::parse(RunCli({"info", "--json", dir.Path("game.bin")}).out);
    EXPECT_EQ(plain.count("dat"), 0u);
}

// A DAT that is not one exits 2, found before any cartridge is read (a
// missing cartridge would be exit 3), on one line that names the DAT: the
// file is at fault, not the command line, so no usage follows.
TEST(CliId, RefusesAMalformedDatFirst)
{
    TempDir dir;
    WriteFile(dir.Path("bad.dat"), "<datafile>\n<game name=\"g\">\n<rom name=\"a\" size=\"1\">\n"
                                   "</game>\n</datafile>\n");
    WriteFile(dir.Path("nodat.dat"), "<datafile>\n<game name=\"g\">\n<rom name=\"a\" size=\"x\"/>\n"
                                     "</game>\n</datafile>\n");
    for (const char* command : {"id", "info"}) {
        for (const auto& [dat, line] :
             {std::pair{"bad.dat", ":4: "}, std::pair{"nodat.dat", ":3: "}}) {
            const CliRun run = RunCli({command, "--dat", dir.Path(dat), dir.Path("missing.cpr")});
            EXPECT_EQ(run.status, 2) << command;
            EXPECT_EQ(run.out, "") << command;
            ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
            EXPECT_EQ(run.err.rfind("banksmith-cli: not a DAT file: " + dir.Path(dat) + line, 0),
                      0u)
                << run.err;
        }
    }
}

} // namespace
