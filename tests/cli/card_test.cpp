// card c4cpc through the real program: cartridges go to the free slots from
// 1 to E, a CPR as fix writes it; a slot in use needs --replace; a cartridge
// the card holds already is not written again; each refusal changes nothing
// on the card, and what it advises, card takes.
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

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

// Every file under `folder`, by its path there, with its bytes.
Files Tree(const std::string& folder)
{
    // Only regular files are listed, keyed by forward-slash paths relative to `folder`. Comparing
    // two trees therefore checks names and bytes at once and ignores empty folders.
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(fs::u8path(folder)))
        if (entry.is_regular_file())
            files[fs::relative(entry.path(), fs::u8path(folder)).generic_u8string()] =
                ReadFile(entry.path().u8string());
    return files;
}

// Writes each file under `folder`, making the folders it needs.
void Plant(const std::string& folder, const Files& files)
{
    for (const auto& [name, bytes] : files) {
        const fs::path path = fs::u8path(folder) / fs::u8path(name);
        fs::create_directories(path.parent_path());
        WriteFile(path.u8string(), bytes);
    }
}

// A card as the C4CPC ships: BASIC in slot 0, the browser in slot F.
const Files kShipped = {
    {"_C4CPC/0/BASIC.CPR", CprOfImage(Pattern(kBlock))},
    {"_C4CPC/F/C4CPC.CPR", CprOfImage(Pattern(5 * kBlock))},
};

// Three whole blocks and 5 bytes more.
const std::string kGameBin = Pattern(3 * kBlock + 5);

// A CPR whose ids and file order disagree.
const std::string kSwapped = CprFile(ChunkRecord("cb01", kBlock, Pattern(kBlock)) +
                                     ChunkRecord("cb00", kBlock, std::string(kBlock, '\0')));

// `files` with `more` added or, where a name is in both, changed.
Files With(Files files, const Files& more)
{
    // map's operator[] inserts or overwrites, so names from `more` win.
    for (const auto& [name, bytes] : more)
        files[name] = bytes;
    return files;
}

class CliCard : public testing::Test {
protected:
    void SetUp() override
    {
        // Every test starts from the card as shipped, with slots 1 to E empty.
        Plant(dir.Path("sd"), kShipped);
        WriteFile(dir.Path("game.bin"), kGameBin);
        // The RIFF size off by two: fix sets it.
        std::string cpr = CprOfImage(Pattern(2 * kBlock));
        // Byte 4 is the lowest byte of the RIFF size, which RIFF stores little-endian after the
        // four-byte tag.
        cpr[4] = static_cast<char>(cpr[4] + 2);
        WriteFile(dir.Path("game.cpr"), cpr);
        WriteFile(dir.Path("swapped.cpr"), kSwapped);
    }

    CliRun Card(const std::vector<std::string>& options, const std::vector<std::string>& carts,
                const std::string& card = "sd")
    {
        // Options come before the card kind and folder, and cartridges after; every cartridge is a
        // name in the test's folder.
        std::vector<std::string> args = {"card"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back("c4cpc");
        args.push_back(dir.Path(card));
        for (const std::string& cart : carts)
            args.push_back(dir.Path(cart));
        return RunCli(args);
    }

    // What `fix` writes for the file `name`, with `options`.
    std::string Fixed(const std::string& name, const std::vector<std::string>& options = {})
    {
        std::vector<std::string> args = {"fix"};
        args.insert(args.end(), options.begin(), options.end());
        args.push_back(dir.Path(name));
        args.push_back(dir.Path("fixed.cpr"));
        // Each call writes the same fixed.cpr, so the result is read back before any later call
        // overwrites it.
        const CliRun fixed = RunCli(args);
        EXPECT_EQ(fixed.status, 0) << fixed.err;
        return ReadFile(dir.Path("fixed.cpr"));
    }

    TempDir dir;
};

TEST_F(CliCard, FillsTheFreeSlotsAndWritesACprAsFixDoes)
{
    // Cartridges take the free slots in argument order: game.cpr goes to 1 and game.bin to 2.
    const CliRun run = Card({}, {"game.cpr", "game.bin"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(dir.Path("sd/_C4CPC/1/game.cpr")), Fixed("game.cpr"));
    EXPECT_EQ(ReadFile(dir.Path("sd/_C4CPC/2/game.bin")), ReadFile(dir.Path("game.bin")));
    // The report lists every slot, with an unchanged slot by its file, a free one as empty, and a
    // new one with a kind and size.
    EXPECT_NE(run.out.find("_C4CPC/0: BASIC.CPR\n"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("_C4CPC/2: game.bin, unknown, "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("_C4CPC/3: empty\n"), std::string::npos) << run.out;

    // Another cartridge takes the next free slot.
    WriteFile(dir.Path("other.bin"), Pattern(kBlock + 1));
    ASSERT_EQ(Card({}, {"other.bin"}).status, 0);
    EXPECT_TRUE(Exists(dir.Path("sd/_C4CPC/3/other.bin")));
    // The two shipped files plus the three cartridges.
    EXPECT_EQ(Tree(dir.Path("sd")).size(), 5u);
}

TEST_F(CliCard, ASlotInUseNeedsReplaceAndLosesItsOldFileOnlyThen)
{
    // Without --replace, a slot in use gives status 4 and both slot and cartridge stay as they
    // were.
    ASSERT_EQ(Card({"--slot", "0"}, {"game.bin"}).status, 4);
    EXPECT_TRUE(Exists(dir.Path("sd/_C4CPC/0/BASIC.CPR")));
    EXPECT_FALSE(Exists(dir.Path("sd/_C4CPC/0/game.bin")));

    const CliRun run = Card({"--slot", "0", "--replace"}, {"game.bin"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(Exists(dir.Path("sd/_C4CPC/0/BASIC.CPR")));
    EXPECT_EQ(ReadFile(dir.Path("sd/_C4CPC/0/game.bin")), ReadFile(dir.Path("game.bin")));
    EXPECT_NE(run.out.find("(replaces BASIC.CPR)"), std::string::npos) << run.out;
}

// Run twice, as a Makefile does, the card holds one copy of each cartridge,
// and the second run says where it is.
TEST_F(CliCard, ACartridgeTheCardHoldsAlreadyIsNotAddedAgain)
{
    // Each case is run twice on a fresh shipped card; the second run must report success, name the
    // slot, change nothing and replace nothing. With --replace, game.cpr counts as held although
    // slot 1 holds what fix made of it, not its own bytes.
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> carts;
        std::string said; // by the second run, on stderr
    } cases[] = {
        {{}, {"game.cpr", "game.bin"}, "game.bin is already in slot 2: game.bin; not added again"},
        {{"--replace"}, {"game.cpr", "game.bin"}, "game.cpr is already in slot 1: game.cpr"},
        {{"--slot", "5"}, {"game.bin"}, "game.bin is already in slot 5: game.bin"},
        {{"--slot", "5", "--replace"}, {"game.cpr"}, "game.cpr is already in slot 5: game.cpr"},
        {{"--by-id"}, {"swapped.cpr"}, "swapped.cpr is already in slot 1: swapped.cpr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        fs::remove_all(fs::u8path(dir.Path("sd")));
        Plant(dir.Path("sd"), kShipped);
        const CliRun first = Card(c.options, c.carts);
        ASSERT_EQ(first.status, 0) << first.err;
        const Files once = Tree(dir.Path("sd"));
        ASSERT_EQ(once.size(), kShipped.size() + c.carts.size());

        const CliRun second = Card(c.options, c.carts);
        EXPECT_EQ(second.status, 0) << second.err;
        EXPECT_NE(second.err.find(c.said), std::string::npos) << second.err;
        EXPECT_EQ(Tree(dir.Path("sd")), once);
        EXPECT_EQ(second.out.find("(replaces"), std::string::npos) << second.out;
    }

    // A cartridge already there keeps its slot from the others that --replace
    // places.
    fs::remove_all(fs::u8path(dir.Path("sd")));
    // game.bin is already in slot 1. --replace keeps it there, and game.cpr takes slot 2 rather
    // than replacing it.
    Plant(dir.Path("sd"), With(kShipped, {{"_C4CPC/1/game.bin", kGameBin}}));
    ASSERT_EQ(Card({"--replace"}, {"game.bin", "game.cpr"}).status, 0);
    EXPECT_EQ(Tree(dir.Path("sd")), With(kShipped, {{"_C4CPC/1/game.bin", kGameBin},
                                                    {"_C4CPC/2/game.cpr", Fixed("game.cpr")}}));
}

// Which slots a layout takes, and which files it removes: the card before,
// the options and cartridges, the card after.
TEST_F(CliCard, TakesSlotsOneToEAndRemovesOnlyTheFilesItReplaces)
{
    // Slots 1 to E each hold a file, leaving none free.
    Files fullCard = kShipped;
    for (const char slot : std::string("123456789ABCDE"))
        fullCard["_C4CPC/" + std::string(1, slot) + "/OLD.BIN"] = Pattern(kBlock + 7);
    // Still with the RIFF size off by two that SetUp wrote.
    const std::string unfixed = ReadFile(dir.Path("game.cpr"));
    Files fourteen;
    for (const char slot : std::string("123456789ABCDE"))
        fourteen["_C4CPC/" + std::string(1, slot) + "/game.bin"] = kGameBin;
    // Slots 1 to C in use, D holding game.bin, E free.
    Files oneFree = kShipped;
    for (const char slot : std::string("123456789ABC"))
        oneFree["_C4CPC/" + std::string(1, slot) + "/OLD.BIN"] = Pattern(kBlock + 7);
    oneFree["_C4CPC/D/game.bin"] = kGameBin;
    const std::string fixedCpr = Fixed("game.cpr");
    const struct {
        const char* name;
        Files before;
        std::vector<std::string> options;
        std::vector<std::string> carts;
        int status;
        Files after;
    } cases[] = {
        {"the first free slot",
         kShipped,
         {},
         {"game.bin"},
         0,
         With(kShipped, {{"_C4CPC/1/game.bin", kGameBin}})},
        {"--replace: slot 1, its old file gone",
         With(kShipped, {{"_C4CPC/1/OLD.BIN", "old"}}),
         {"--replace"},
         {"game.bin"},
         0,
         With(kShipped, {{"_C4CPC/1/game.bin", kGameBin}})},
        {"--slot 1 --replace over a file of the same name",
         With(kShipped, {{"_C4CPC/1/game.bin", "old"}}),
         {"--slot", "1", "--replace"},
         {"game.bin"},
         0,
         With(kShipped, {{"_C4CPC/1/game.bin", kGameBin}})},
        {"--slot 1 --replace: every old file of the slot gone",
         With(kShipped, {{"_C4CPC/1/game.bin", "old"}, {"_C4CPC/1/B.CPR", "old"}}),
         {"--slot", "1", "--replace"},
         {"game.bin"},
         0,
         With(kShipped, {{"_C4CPC/1/game.bin", kGameBin}})},
        {"--slot 1 in use, without --replace",
         With(kShipped, {{"_C4CPC/1/OLD.BIN", "old"}}),
         {"--slot", "1"},
         {"game.bin"},
         4,
         With(kShipped, {{"_C4CPC/1/OLD.BIN", "old"}})},
        {"--slot F --replace: the browser's, when asked",
         kShipped,
         {"--slot", "F", "--replace"},
         {"game.bin"},
         0,
         Files{{"_C4CPC/0/BASIC.CPR", kShipped.at("_C4CPC/0/BASIC.CPR")},
               {"_C4CPC/F/game.bin", kGameBin}}},
        {"14 on a blank card: never slot 0 or F",
         {},
         {},
         std::vector<std::string>(14, "game.bin"),
         0,
         fourteen},
        {"15 on a blank card", {}, {}, std::vector<std::string>(15, "game.bin"), 9, {}},
        {"one slot free for the one cartridge not on the card already",
         oneFree,
         {},
         {"game.bin", "game.cpr"},
         0,
         With(oneFree, {{"_C4CPC/E/game.cpr", fixedCpr}})},
        {"--replace on a full card: never slot 0 or F",
         fullCard,
         {"--replace"},
         std::vector<std::string>(14, "game.bin"),
         0,
         With(kShipped, fourteen)},
        {"15 with --replace",
         fullCard,
         {"--replace"},
         std::vector<std::string>(15, "game.bin"),
         9,
         fullCard},
        {"the file of the slot itself, which fix would change",
         With(kShipped, {{"_C4CPC/1/game.cpr", unfixed}}),
         {"--slot", "1", "--replace"},
         {"sd/_C4CPC/1/game.cpr"},
         5,
         With(kShipped, {{"_C4CPC/1/game.cpr", unfixed}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(fs::u8path(dir.Path("sd")));
        // The card's folder exists even when `before` is empty, so Tree has a folder to walk.
        fs::create_directories(fs::u8path(dir.Path("sd")));
        Plant(dir.Path("sd"), c.before);
        const CliRun run = Card(c.options, c.carts);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(Tree(dir.Path("sd")), c.after);
    }
}

TEST_F(CliCard, TakesACartridgeOfUpTo512KiB)
{
    // 512 KiB of image is accepted both raw and as a CPR, whose file is larger by its headers, so
    // the limit counts the image.
    const std::string image = Pattern(512 * 1024);
    WriteFile(dir.Path("largest.bin"), image);
    WriteFile(dir.Path("largest.cpr"), CprOfImage(image));
    const CliRun run = Card({}, {"largest.bin", "largest.cpr"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(dir.Path("sd/_C4CPC/1/largest.bin")), image);
    EXPECT_EQ(ReadFile(dir.Path("sd/_C4CPC/2/largest.cpr")), ReadFile(dir.Path("largest.cpr")));
    EXPECT_NE(run.out.find("_C4CPC/1: largest.bin, unknown, 512 KiB\n"), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("_C4CPC/2: largest.cpr, unknown, 512 KiB\n"), std::string::npos)
        << run.out;
}

TEST_F(CliCard, RefusalsChangeNothing)
{
    // One byte past 512 KiB.
    WriteFile(dir.Path("huge.bin"), std::string(512 * 1024 + 1, '\x01'));
    // 33 banks, one more than a standard CPR holds, and a legacy one of 71.
    WriteFile(dir.Path("33.cpr"), CprOfImage(Pattern(33 * kBlock)));
    WriteFile(dir.Path("legacy.cpr"), CprOfImage(Pattern(71 * kBlock)));
    const struct {
        std::vector<std::string> carts;
        std::string message;
    } cases[] = {
        {{"huge.bin"}, "huge.bin is 524289 bytes, more than the 512 KiB a C4CPC slot holds"},
        {{"33.cpr"}, "33.cpr is 528 KiB, more than the 512 KiB a C4CPC slot holds"},
        {{"legacy.cpr"}, "legacy.cpr is 1136 KiB, more than the 512 KiB a C4CPC slot holds"},
        {std::vector<std::string>(15, "game.bin"), "15 cartridges, and the card has 14 free slots"},
        {{"game.bin", "swapped.cpr"}, "swapped.cpr"},
    };
    // Each refusal below gives status 9, leaves this tree as it is, and advises no --format.
    const auto before = Tree(dir.Path("sd"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const CliRun run = Card({}, c.carts);
        EXPECT_EQ(run.status, 9) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing was changed"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("--format"), std::string::npos) << run.err;
        EXPECT_EQ(Tree(dir.Path("sd")), before);
    }
}

// Each refusal that names an option: card takes it, and following the
// advice lays the card out.
TEST_F(CliCard, WhatARefusalAdvisesCardTakes)
{
    WriteFile(dir.Path("legacy.cpr"), CprOfImage(Pattern(71 * kBlock)));
    Files twelveHeld = kShipped;
    // Slots 3 to E are held, so two are free for three cartridges.
    for (const char slot : std::string("3456789ABCDE"))
        twelveHeld["_C4CPC/" + std::string(1, slot) + "/OLD.BIN"] = "old";
    const struct {
        const char* name;
        Files card;
        std::vector<std::string> options;
        std::vector<std::string> carts;
        std::vector<std::string> advised;
    } cases[] = {
        {"ids and order disagree", kShipped, {}, {"swapped.cpr"}, {"--by-id", "--by-order"}},
        {"a slot in use", kShipped, {"--slot", "0"}, {"game.bin"}, {"--replace"}},
        {"too few free slots",
         twelveHeld,
         {},
         std::vector<std::string>(3, "game.bin"),
         {"--replace"}},
        // Nothing card takes would help these.
        {"more than slots 1 to E", kShipped, {}, std::vector<std::string>(15, "game.bin"), {}},
        {"more than a slot holds", kShipped, {}, {"legacy.cpr"}, {}},
    };
    // Every token in the message that looks like a long option counts as advice, in order of
    // appearance. The message must advise exactly the listed options, and none for the last two
    // cases.
    const std::regex option("--[a-z0-9-]+");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(fs::u8path(dir.Path("sd")));
        Plant(dir.Path("sd"), c.card);
        const CliRun refused = Card(c.options, c.carts);
        EXPECT_NE(refused.status, 0) << refused.err;
        std::vector<std::string> advised;
        for (std::sregex_iterator it(refused.err.begin(), refused.err.end(), option), end;
             it != end; ++it)
            advised.push_back(it->str());
        EXPECT_EQ(advised, c.advised) << refused.err;

        // Each advised option is tried alone, added to the case's options on a fresh card, and
        // must then succeed.
        for (const std::string& advice : advised) {
            SCOPED_TRACE(advice);
            fs::remove_all(fs::u8path(dir.Path("sd")));
            Plant(dir.Path("sd"), c.card);
            std::vector<std::string> options = c.options;
            options.push_back(advice);
            const CliRun run = Card(options, c.carts);
            EXPECT_EQ(run.status, 0) << run.err;
        }
    }
}

// --by-id and --by-order put on the card what fix writes with them.
TEST_F(CliCard, ReadsACartridgeAsFixDoesWithTheChoiceGiven)
{
    for (const std::string reading : {"--by-id", "--by-order"}) {
        SCOPED_TRACE(reading);
        // --slot 1 --replace sends both readings to the same slot, the second replacing the
        // first's file.
        const CliRun run = Card({reading, "--slot", "1", "--replace"}, {"swapped.cpr"});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(ReadFile(dir.Path("sd/_C4CPC/1/swapped.cpr")), Fixed("swapped.cpr", {reading}));
    }
    // The two readings write different files, so the comparisons above do tell them apart.
    EXPECT_NE(Fixed("swapped.cpr", {"--by-id"}), Fixed("swapped.cpr", {"--by-order"}));
    // The two readings together are refused as a usage error.
    EXPECT_EQ(Card({"--by-id", "--by-order"}, {"swapped.cpr"}).status, 2);
}

} // namespace
