// chip through the real program: each layout compared byte for byte with a
// chip written here, byte by byte, as a board reads it; each refusal exits 9
// and leaves the output as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/cli/cpr_fixtures.h"
#include "tests/cli/json.h"
#include "tests/core/test_files.h"

using namespace banksmith::test;

namespace {

constexpr std::size_t kKiB = 1024;

// Bytes of its own for each cartridge, so that a slot in the wrong place shows.
std::string Cartridge(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    return bytes;
}

// The byte a board reads at `at` in a slot holding `image`: the image; past
// it, as `fill` says ('r' the image again from the start of its power-of-two
// span, which holds 0xFF past the image; 'f' 0xFF; '0' 0x00).
char SlotByte(const std::string& image, std::size_t at, char fill)
{
    if (at < image.size())
        return image[at];
    if (fill == 'r') {
        std::size_t span = 1;
        while (span < image.size())
            span *= 2;
        return at % span < image.size() ? image[at % span] : '\xFF';
    }
    return fill == '0' ? '\0' : '\xFF';
}

std::string ExpectedChip(const std::vector<std::string>& images, std::size_t slotBytes,
                         std::size_t chipBytes, char fill)
{
    std::string chip;
    for (std::size_t offset = 0; offset < chipBytes; ++offset) {
        const std::size_t slot = offset / slotBytes;
        chip += slot < images.size() ? SlotByte(images[slot], offset % slotBytes, fill) : '\xFF';
    }
    return chip;
}

struct CartFile {
    std::size_t bytes;
    bool cpr;
};

TEST(CliChip, LayoutsMatchABoardsReading)
{
    const struct {
        const char* name;
        std::vector<CartFile> carts;
        std::vector<std::string> options;
        std::size_t slotKiB, chipKiB;
        char fill;
    } cases[] = {
        {"one cartridge of its slot's size", {{128 * kKiB, true}}, {}, 128, 128, 'r'},
        {"three banks, repeated", {{48 * kKiB, true}}, {}, 128, 128, 'r'},
        {"three banks, 0xFF", {{48 * kKiB, false}}, {"--fill", "ff"}, 128, 128, 'f'},
        {"three banks, 0x00", {{48 * kKiB, false}}, {"--fill", "00"}, 128, 128, '0'},
        {"not whole banks", {{20000, false}}, {}, 128, 128, 'r'},
        {"four of 128 KiB",
         {{128 * kKiB, true}, {128 * kKiB, false}, {96 * kKiB, true}, {128 * kKiB, false}},
         {},
         128,
         512,
         'r'},
        {"the largest sets the slot, slots past the last are 0xFF",
         {{128 * kKiB, false}, {48 * kKiB, true}, {256 * kKiB, false}},
         {},
         256,
         1024,
         'r'},
        {"a slot larger than asked for", {{128 * kKiB, false}}, {"--slot", "512k"}, 512, 512, 'r'},
        {"a chip larger than asked for",
         {{128 * kKiB, false}, {64 * kKiB, false}},
         {"--chip", "27C080"},
         128,
         1024,
         'r'},
        {"a chip by size", {{128 * kKiB, false}}, {"--chip", "256K"}, 128, 256, 'r'},
        {"512 KiB slots", {{512 * kKiB, true}, {300 * kKiB, false}}, {}, 512, 1024, 'r'},
        {"the flash board's chip", {{128 * kKiB, false}}, {"--board", "f1ac0"}, 128, 512, 'r'},
    };
    unsigned seed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::vector<std::string> args = {"chip"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir.Path("chip.bin"));
        std::vector<std::string> images;
        for (std::size_t i = 0; i < c.carts.size(); ++i) {
            images.push_back(Cartridge(c.carts[i].bytes, ++seed));
            const std::string name =
                dir.Path("cart" + std::to_string(i) + (c.carts[i].cpr ? ".cpr" : ".bin"));
            WriteFile(name, c.carts[i].cpr ? CprOfImage(images.back()) : images.back());
            args.push_back(name);
            // A CPR holds whole banks: its last is completed with zero bytes.
            if (c.carts[i].cpr)
                images.back() =
                    PaddedTo(images.back(), (images.back().size() + kBlock - 1) / kBlock * kBlock);
        }
        const CliRun run = RunCli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        // Compared whole, not printed: a chip is up to a mebibyte.
        EXPECT_TRUE(ReadFile(dir.Path("chip.bin")) ==
                    ExpectedChip(images, c.slotKiB * kKiB, c.chipKiB * kKiB, c.fill));
        EXPECT_NE(run.err.find(std::to_string(c.chipKiB / (c.chipKiB >= 1024 ? 1024 : 1)) +
                               (c.chipKiB >= 1024 ? " MiB" : " KiB")),
                  std::string::npos)
            << run.err;
        // The last slot's offset in five hex digits, six past 512 KiB.
        const std::size_t last = c.chipKiB / c.slotKiB - 1;
        char offset[16];
        std::snprintf(offset, sizeof offset, "0x%0*zX", c.chipKiB > 512 ? 6 : 5,
                      last * c.slotKiB * kKiB);
        EXPECT_NE(run.err.find("slot " + std::to_string(last) + " at " + offset + ": "),
                  std::string::npos)
            << run.err;
    }
}

TEST(CliChip, RefusalsWriteNothing)
{
    TempDir dir;
    const std::string small = dir.Path("small.bin"), large = dir.Path("large.bin");
    WriteFile(small, Cartridge(128 * kKiB, 1));
    WriteFile(large, Cartridge(256 * kKiB, 2));
    WriteFile(dir.Path("huge.bin"), Cartridge(600 * kKiB, 3));
    WriteFile(dir.Path("empty.bin"), "");
    WriteFile(dir.Path("41.cpr"), CprOfChunksOf(41, kBlock));
    WriteFile(dir.Path("swapped.cpr"), CprFile(ChunkRecord("cb01", kBlock, Cartridge(kBlock, 4)) +
                                               ChunkRecord("cb00", kBlock, Cartridge(kBlock, 5))));
    const struct {
        std::vector<std::string> options;
        std::vector<std::string> carts;
        std::string message;
    } cases[] = {
        {{"--slot", "128K"}, {large}, "large.bin is 256 KiB: use --slot 256K or a larger chip"},
        {{}, {dir.Path("huge.bin")}, "huge.bin is 600 KiB, more than the largest slot (512 KiB)"},
        {{"--chip", "512K"},
         {small, small, small, small, small},
         "5 cartridges in slots of 128 KiB need 640 KiB, more than 27C040 (512 KiB) holds: use "
         "--chip 27C080"},
        {{},
         {small, small, small, small, small, small, small, small, small},
         "9 cartridges in slots of 128 KiB need 1152 KiB, more than the largest chip, 27C080 "
         "(1 MiB)"},
        {{"--board", "f1ac0", "--chip", "1M"}, {small}, "the f1ac0 board takes a flash chip"},
        {{"--board", "f1ac0"}, {large, large, large}, "more than 27C040 (512 KiB) holds"},
        {{}, {dir.Path("empty.bin")}, "empty.bin is empty"},
        // Its size, not the format fix would need (chip has no --format).
        {{}, {dir.Path("41.cpr")}, "41.cpr is 656 KiB, more than the largest slot (512 KiB);"},
        {{}, {dir.Path("swapped.cpr")}, "swapped.cpr"},
    };
    const std::string before = "the chip image that stood here";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        WriteFile(dir.Path("chip.bin"), before);
        std::vector<std::string> args = {"chip"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir.Path("chip.bin"));
        args.insert(args.end(), c.carts.begin(), c.carts.end());
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 9) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
        EXPECT_EQ(ReadFile(dir.Path("chip.bin")), before);
    }
}

// A CPR whose ids and file order disagree goes on a chip as fix writes it
// with the same reading; --board none is no board, as unasked.
TEST(CliChip, TakesAReadingAsFixDoes)
{
    TempDir dir;
    const std::string first = Cartridge(kBlock, 4), second = Cartridge(kBlock, 5);
    WriteFile(dir.Path("swapped.cpr"),
              CprFile(ChunkRecord("cb01", kBlock, first) + ChunkRecord("cb00", kBlock, second)));
    const struct {
        const char* option;
        std::string image;
    } readings[] = {{"--by-id", second + first}, {"--by-order", first + second}};
    for (const auto& reading : readings) {
        SCOPED_TRACE(reading.option);
        const CliRun run =
            RunCli({"chip", reading.option, dir.Path("chip.bin"), dir.Path("swapped.cpr")});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(ReadFile(dir.Path("chip.bin")) ==
                    ExpectedChip({reading.image}, 128 * kKiB, 128 * kKiB, 'r'));
        const CliRun none = RunCli({"chip", reading.option, "--board", "none", dir.Path("none.bin"),
                                    dir.Path("swapped.cpr")});
        EXPECT_EQ(none.status, 0) << none.err;
        EXPECT_EQ(none.err.find("\nboard "), std::string::npos) << none.err;
        EXPECT_TRUE(ReadFile(dir.Path("none.bin")) == ReadFile(dir.Path("chip.bin")));
    }
    EXPECT_EQ(
        RunCli({"chip", "--by-id", "--by-order", dir.Path("chip.bin"), dir.Path("swapped.cpr")})
            .status,
        2);
}

TEST(CliChip, JsonGivesEachSlotAndTheBoard)
{
    TempDir dir;
    const std::string image = Cartridge(48 * kKiB, 7);
    WriteFile(dir.Path("game.bin"), image);
    const CliRun run = RunCli({"chip", "--json", "--board", "etomuc", "--slot", "256K",
                               dir.Path("chip.bin"), dir.Path("game.bin")});
    ASSERT_EQ(run.status, 0) << run.err;
    const Json report = Json::parse(run.out);
    EXPECT_EQ(report.at("chip").at("type").get<std::string>(), "27C020");
    EXPECT_EQ(report.at("slot_bytes").get<std::int64_t>(), 256 * kKiB);
    ASSERT_EQ(report.at("slots").size(), 1u);
    const Json& slot = report.at("slots").at(0);
    EXPECT_EQ(slot.at("file").get<std::string>(), dir.Path("game.bin"));
    EXPECT_EQ(slot.at("banks").get<std::int64_t>(), 3);
    EXPECT_EQ(slot.at("known").get<std::string>(), "unknown");
    EXPECT_EQ(report.at("board").at("setup").get<std::string>(),
              "resistors 2 and 3; link LK4 closed");
}

} // namespace
