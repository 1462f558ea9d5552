// card c4cpc through the real program: cartridges go to the free slots from
// 1 to E, a CPR as fix writes it; a slot in use needs --replace; each
// refusal changes nothing on the card.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/cli/cpr_fixtures.h"
#include "tests/core/test_files.h"

using namespace banksmith::test;

namespace {

namespace fs = std::filesystem;

// Every file under `folder`, by its path there, with its bytes.
std::map<std::string, std::string> Tree(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), folder).generic_string()] =
                ReadFile(entry.path().string());
    return files;
}

class CliCard : public testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(dir.Path("sd/_C4CPC/0"));
        fs::create_directories(dir.Path("sd/_C4CPC/F"));
        WriteFile(dir.Path("sd/_C4CPC/0/BASIC.CPR"), CprOfImage(Pattern(kBlock)));
        WriteFile(dir.Path("sd/_C4CPC/F/C4CPC.CPR"), CprOfImage(Pattern(2 * kBlock)));
        WriteFile(dir.Path("game.bin"), Pattern(3 * kBlock + 5));
        // The RIFF size off by two: fix sets it.
        std::string cpr = CprOfImage(Pattern(2 * kBlock));
        cpr[4] = static_cast<char>(cpr[4] + 2);
        WriteFile(dir.Path("game.cpr"), cpr);
    }

    CliRun Card(const std::vector<std::string>& options, const std::vector<std::string>& carts)
    {
        std::vector<std::string> args = {"card"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("c4cpc");
        args.push_back(dir.Path("sd"));
        for (const std::string& cart : carts)
            args.push_back(dir.Path(cart));
        return RunCli(args);
    }

    TempDir dir;
};

TEST_F(CliCard, FillsTheFreeSlotsAndWritesACprAsFixDoes)
{
    const CliRun run = Card({}, {"game.cpr", "game.bin"});
    ASSERT_EQ(run.status, 0) << run.err;
    const CliRun fixed = RunCli({"fix", dir.Path("game.cpr"), dir.Path("fixed.cpr")});
    ASSERT_EQ(fixed.status, 0) << fixed.err;
    EXPECT_EQ(ReadFile(dir.Path("sd/_C4CPC/1/game.cpr")), ReadFile(dir.Path("fixed.cpr")));
    EXPECT_EQ(ReadFile(dir.Path("sd/_C4CPC/2/game.bin")), ReadFile(dir.Path("game.bin")));
    EXPECT_NE(run.out.find("_C4CPC/0: BASIC.CPR\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("_C4CPC/2: game.bin, unknown, "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("_C4CPC/3: empty\n"), std::string::npos) << run.out;

    // A second run takes the next free slot.
    ASSERT_EQ(Card({}, {"game.bin"}).status, 0);
    EXPECT_TRUE(Exists(dir.Path("sd/_C4CPC/3/game.bin")));
    EXPECT_EQ(Tree(dir.Path("sd")).size(), 5u);
}

TEST_F(CliCard, ASlotInUseNeedsReplaceAndLosesItsOldFileOnlyThen)
{
    ASSERT_EQ(Card({"--slot", "0"}, {"game.bin"}).status, 4);
    EXPECT_TRUE(Exists(dir.Path("sd/_C4CPC/0/BASIC.CPR")));
    EXPECT_FALSE(Exists(dir.Path("sd/_C4CPC/0/game.bin")));

    const CliRun run = Card({"--slot", "0", "--replace"}, {"game.bin"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(Exists(dir.Path("sd/_C4CPC/0/BASIC.CPR")));
    EXPECT_EQ(ReadFile(dir.Path("sd/_C4CPC/0/game.bin")), ReadFile(dir.Path("game.bin")));
    EXPECT_NE(run.out.find("(replaces BASIC.CPR)"), std::string::npos) << run.out;
}

TEST_F(CliCard, RefusalsChangeNothing)
{
    WriteFile(dir.Path("huge.bin"), std::string(512 * 1024 + 1, '\x01'));
    WriteFile(dir.Path("swapped.cpr"),
              CprFile(ChunkRecord("cb01", kBlock, Pattern(kBlock)) +
                      ChunkRecord("cb00", kBlock, std::string(kBlock, '\0'))));
    const struct {
        std::vector<std::string> carts;
        std::string message;
    } cases[] = {
        {{"huge.bin"}, "more than the 512 KiB a C4CPC slot holds"},
        {std::vector<std::string>(15, "game.bin"), "15 cartridges, and the card has 14 free slots"},
        {{"game.bin", "swapped.cpr"}, "swapped.cpr"},
    };
    const auto before = Tree(dir.Path("sd"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const CliRun run = Card({}, c.carts);
        EXPECT_EQ(run.status, 9) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing was changed"), std::string::npos) << run.err;
        EXPECT_EQ(Tree(dir.Path("sd")), before);
    }
}

} // namespace
