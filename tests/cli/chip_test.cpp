// chip through the real program: each layout compared byte for byte with a
// chip written here, byte by byte, as a board reads it; each refusal exits 9
// and leaves the output as it was.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "inspect/hashing/checksums.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/cpr_fixtures.h"
#include "tests/cli/json.h"
#include "tests/core/test_files.h"

using namespace banksmith::test;

namespace {

// The tables give slot and chip sizes in KiB; this scales them to bytes.
constexpr std::size_t kKiB = 1024;

// Bytes of its own for each cartridge, so that a slot in the wrong place shows.
std::string Cartridge(std::size_t size, unsigned seed)
{
    std::string bytes(size, '\0');
    // The seed is spread by a multiplication so that neighbouring seeds start far apart. The same
    // seed always gives the same bytes, so a test can rebuild an image it wrote.
    std::uint32_t state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        // Each byte is the top eight bits of the state after one linear congruential step. The low
        // bits of such a step repeat with short periods, so they are not used.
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
        // The span is the smallest power of two not below the image size. A 48 KiB image has a 64
        // KiB span, so offset 70 KiB reads image byte 6 KiB and offset 112 KiB reads 0xFF. A
        // 20000-byte image has a 32768-byte span.
        std::size_t span = 1;
        while (span < image.size())
            span *= 2;
        return at % span < image.size() ? image[at % span] : '\xFF';
    }
    // Any fill other than 'r' and '0' gives 0xFF, as 'f' does.
    return fill == '0' ? '\0' : '\xFF';
}

// Builds the whole chip a byte at a time: byte `offset` lies in slot offset / slotBytes, at offset
// % slotBytes within it. A slot with no image reads 0xFF whatever the fill, so three images in 256
// KiB slots of a 1 MiB chip leave the last 256 KiB all 0xFF.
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

// One cartridge of a case: its size in bytes, and whether it is written as a CPR rather than a
// plain BIN.
struct CartFile {
    std::size_t bytes;
    bool cpr;
};

TEST(CliChip, LayoutsMatchABoardsReading)
{
    // Each case gives the cartridges and options passed to chip. It also gives the slot size, chip
    // size and fill the program is expected to choose, with the fill letter as SlotByte reads it.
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
        {"a BIN of the largest slot's size", {{512 * kKiB, false}}, {}, 512, 512, 'r'},
        {"a chip that the slots fill exactly",
         {{128 * kKiB, false}, {100 * kKiB, false}},
         {"--chip", "27C020"},
         128,
         256,
         'r'},
        {"the flash board's chip", {{128 * kKiB, false}}, {"--board", "f1ac0"}, 128, 512, 'r'},
    };
    // Incremented before each cartridge, so every cartridge in every case has bytes of its own,
    // starting from seed 1.
    unsigned seed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so no output or cartridge from an earlier case is read.
        TempDir dir;
        // The arguments in the order chip takes them: options, then the output file, then the
        // cartridges in slot order.
        std::vector<std::string> args = {"chip"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir.Path("chip.bin"));
        std::vector<std::string> images;
        for (std::size_t i = 0; i < c.carts.size(); ++i) {
            images.push_back(Cartridge(c.carts[i].bytes, ++seed));
            const std::string name =
                dir.Path("cart" + std::to_string(i) + (c.carts[i].cpr ? ".cpr" : ".bin"));
            // The CPR is built from the unpadded image; the padded copy kept in `images` is what
            // the board should read.
            WriteFile(name, c.carts[i].cpr ? CprOfImage(images.back()) : images.back());
            args.push_back(name);
            // A CPR holds whole banks: its last is completed with zero bytes.
            if (c.carts[i].cpr)
                images.back() =
                    PaddedTo(images.back(), (images.back().size() + kBlock - 1) / kBlock * kBlock);
        }
        const CliRun run = RunCli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::size_t slotBytes = c.slotKiB * kKiB;
        // Offsets past the last image come out 0xFF; within a slot, past its image, the case's
        // fill decides.
        const std::string expected = ExpectedChip(images, slotBytes, c.chipKiB * kKiB, c.fill);
        // Compared whole, not printed: a chip is up to a mebibyte.
        EXPECT_TRUE(ReadFile(dir.Path("chip.bin")) == expected);
        // The chip's size must appear in the report: 1024 KiB as "1 MiB", and any smaller chip in
        // KiB, such as "512 KiB".
        EXPECT_NE(run.err.find(std::to_string(c.chipKiB / (c.chipKiB >= 1024 ? 1024 : 1)) +
                               (c.chipKiB >= 1024 ? " MiB" : " KiB")),
                  std::string::npos)
            << run.err;

        // The slot table, as text and as JSON: each cartridge's banks, a
        // bank begun counted whole, and the CRC-32 of the slot as written.
        std::vector<std::string> slotLines;
        // Only report lines that start with "slot " count as slot lines, taken in the order they
        // are printed.
        for (const std::string& line : Lines(run.err))
            if (line.rfind("slot ", 0) == 0)
                slotLines.push_back(line);
        // The same arguments again with --json right after the command name; the chip file is
        // written a second time.
        args.insert(args.begin() + 1, "--json");
        const CliRun json = RunCli(args);
        ASSERT_EQ(json.status, 0) << json.err;
        const Json slots = Json::parse(json.out).at("slots");
        // One line per slot of the chip, cartridge or not. A 1024 KiB chip of 256 KiB slots has
        // four, and with three cartridges the fourth is empty.
        ASSERT_EQ(slotLines.size(), c.chipKiB / c.slotKiB) << run.err;
        ASSERT_EQ(slots.size(), slotLines.size()) << json.out;
        for (std::size_t i = 0; i < slots.size(); ++i) {
            SCOPED_TRACE("slot " + std::to_string(i));
            // The CRC is taken from the expected chip, so a match checks the slot as written, fill
            // included.
            const std::string slot = expected.substr(i * slotBytes, slotBytes);
            const std::string crc =
                banksmith::Crc32Hex(banksmith::Crc32::Of(slot.data(), slot.size()));
            EXPECT_NE(slotLines[i].find("; CRC-32 " + crc), std::string::npos) << slotLines[i];
            EXPECT_EQ(slots[i].at("crc32"), crc);
            EXPECT_EQ(slots[i].at("offset"), i * slotBytes);
            // Slots past the last cartridge are reported empty and have a null file in JSON; they
            // have no bytes or banks to check.
            if (i >= c.carts.size()) {
                EXPECT_NE(slotLines[i].find(": empty (0xFF);"), std::string::npos) << slotLines[i];
                EXPECT_TRUE(slots[i].at("file").is_null());
                continue;
            }
            // The size after CPR padding; for a BIN it is the file's own size, whole banks or not.
            const std::size_t bytes = images[i].size();
            const std::size_t banks = (bytes + kBlock - 1) / kBlock;
            EXPECT_NE(slotLines[i].find(" (" + std::to_string(banks) + " banks);"),
                      std::string::npos)
                << slotLines[i];
            EXPECT_EQ(slots[i].at("bytes"), bytes);
            EXPECT_EQ(slots[i].at("banks"), banks);
        }
        // The last slot's offset in five hex digits, six past 512 KiB.
        const std::size_t last = c.chipKiB / c.slotKiB - 1;
        // The `*` takes the width from the argument list. A 1 MiB chip of 256 KiB slots has its
        // last slot at 3 * 256 KiB, printed as 0x0C0000; a 128 KiB chip's only slot is at 0x00000.
        char offset[16];
        std::snprintf(offset, sizeof offset, "0x%0*zX", c.chipKiB > 512 ? 6 : 5,
                      last * c.slotKiB * kKiB);
        EXPECT_NE(run.err.find("slot " + std::to_string(last) + " at " + offset + ": "),
                  std::string::npos)
            << run.err;
    }
}

// The chip alone on standard output; --json, which would print there too,
// is a usage error, whether or not the cartridges could be read.
TEST(CliChip, TheChipGoesToStandardOutputAlone)
{
    TempDir dir;
    const std::string image = Cartridge(48 * kKiB, 8);
    WriteFile(dir.Path("game.bin"), image);
    // "-" as OUTPUT puts the chip on standard output. With --json the run is refused with usage
    // status 2, and standard output stays empty.
    const CliRun mixed = RunCli({"chip", "--json", "-", dir.Path("game.bin")});
    EXPECT_EQ(mixed.status, 2) << mixed.err;
    EXPECT_EQ(mixed.outBytes, "");
    EXPECT_NE(mixed.err.find("--json prints on standard output: give OUTPUT a file name"),
              std::string::npos)
        << mixed.err;

    // The raw bytes are compared rather than `out`, because the chip is binary and `out` has its
    // carriage returns removed.
    const CliRun run = RunCli({"chip", "-", dir.Path("game.bin")});
    EXPECT_EQ(run.status, 0) << run.err;
    // A 48 KiB cartridge is expected in one 128 KiB slot of a 128 KiB chip, repeated as a board
    // reads it.
    EXPECT_TRUE(run.outBytes == ExpectedChip({image}, 128 * kKiB, 128 * kKiB, 'r'));
    // The slot line names the cartridge file after the slot's offset.
    EXPECT_NE(run.err.find("slot 0 at 0x00000: " + dir.Path("game.bin")), std::string::npos)
        << run.err;
}

TEST(CliChip, RefusalsWriteNothing)
{
    TempDir dir;
    // small fits a 128 KiB slot, large needs 256 KiB, huge is past the largest slot, and empty has
    // no bytes at all.
    const std::string small = dir.Path("small.bin"), large = dir.Path("large.bin");
    WriteFile(small, Cartridge(128 * kKiB, 1));
    WriteFile(large, Cartridge(256 * kKiB, 2));
    WriteFile(dir.Path("huge.bin"), Cartridge(600 * kKiB, 3));
    WriteFile(dir.Path("empty.bin"), "");
    // A CPR of 41 whole banks, too large for any slot.
    WriteFile(dir.Path("41.cpr"), CprOfChunksOf(41, kBlock));
    // Chunk ids in the reverse of their file order. With neither --by-id nor --by-order, chip
    // refuses it and names the file.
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
        // The flash board takes one chip: no larger one to suggest.
        {{"--board", "f1ac0"}, {large, large, large}, "more than 27C040 (512 KiB) holds; nothing"},
        {{}, {dir.Path("empty.bin")}, "empty.bin is empty"},
        // Its size, not the format fix would need (chip has no --format).
        {{}, {dir.Path("41.cpr")}, "41.cpr is 656 KiB, more than the largest slot (512 KiB);"},
        {{}, {dir.Path("swapped.cpr")}, "swapped.cpr"},
    };
    // An existing output file, rewritten before each case, which must come through every refusal
    // unchanged.
    const std::string before = "the chip image that stood here";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        WriteFile(dir.Path("chip.bin"), before);
        std::vector<std::string> args = {"chip"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir.Path("chip.bin"));
        args.insert(args.end(), c.carts.begin(), c.carts.end());
        const CliRun run = RunCli(args);
        // Every refusal exits 9 and says both why it refused and that nothing was written.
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
    // Two one-bank chunks of distinct bytes, written so that id cb00 holds `second`.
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
        // --board none must give the same chip and no board line. Searching for a newline followed
        // by "board " finds any such line after the first.
        const CliRun none = RunCli({"chip", reading.option, "--board", "none", dir.Path("none.bin"),
                                    dir.Path("swapped.cpr")});
        EXPECT_EQ(none.status, 0) << none.err;
        EXPECT_EQ(none.err.find("\nboard "), std::string::npos) << none.err;
        EXPECT_TRUE(ReadFile(dir.Path("none.bin")) == ReadFile(dir.Path("chip.bin")));
    }
    // Asking for both readings at once is a usage error, status 2.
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
    // A 48 KiB cartridge in 256 KiB slots needs one slot, so the expected chip is the 256 KiB
    // 27C020 and the cartridge spans three banks.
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
    // The generated bytes are expected to match no known cartridge.
    EXPECT_EQ(slot.at("known").get<std::string>(), "unknown");
    // The etomuc setup for 256 KiB slots, the same as in the board table of the next test.
    EXPECT_EQ(report.at("board").at("setup").get<std::string>(),
              "resistors 2 and 3; link LK4 closed");
}

// Each board's settings for each slot size, and how each slot is chosen;
// the offsets in five hex digits up to a 512 KiB chip, six past it.
TEST(CliChip, EachBoardSaysHowToSetItForTheSlots)
{
    // Each case gives the number of cartridges to pass and, for each slot, its offset followed by
    // the text from the last ';' of its slot line.
    const struct {
        const char* board;
        const char* slot;
        std::size_t carts;
        std::string setup;
        std::vector<std::string> choices; // of each slot, with its offset
    } cases[] = {
        {"etomuc",
         "128K",
         2,
         "resistors 1, 2 and 3; no link closed",
         {"0x00000; DIP switches on slot 0", "0x20000; DIP switches on slot 1"}},
        {"etomuc",
         "256K",
         1,
         "resistors 2 and 3; link LK4 closed",
         {"0x00000; DIP switches on slot 0"}},
        {"etomuc",
         "512K",
         2,
         "resistor 3 alone; links LK2 and LK4 closed",
         {"0x000000; DIP switches on slot 0", "0x080000; DIP switches on slot 1"}},
        {"f1ac0",
         "128K",
         1,
         "both jumpers choose the slot",
         {"0x00000; \"512\" jumper on 0, \"256\" jumper on 0",
          "0x20000; \"512\" jumper on 0, \"256\" jumper on 1",
          "0x40000; \"512\" jumper on 1, \"256\" jumper on 0",
          "0x60000; \"512\" jumper on 1, \"256\" jumper on 1"}},
        {"f1ac0",
         "256K",
         1,
         "the \"256\" jumper vertical; the \"512\" jumper chooses the slot",
         {"0x00000; \"512\" jumper on 0", "0x40000; \"512\" jumper on 1"}},
        {"f1ac0", "512K", 1, "both jumpers vertical", {"0x00000; both jumpers vertical"}},
    };
    TempDir dir;
    WriteFile(dir.Path("game.bin"), Cartridge(48 * kKiB, 9));
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.board) + ", slots of " + c.slot);
        std::vector<std::string> args = {"chip",   "--board", c.board,
                                         "--slot", c.slot,    dir.Path("chip.bin")};
        // The same file goes in each of `carts` slots. The f1ac0 board's chip stays 512 KiB, so
        // one cartridge in 128 KiB slots still gives four slot lines, three of them empty.
        for (std::size_t i = 0; i < c.carts; ++i)
            args.push_back(dir.Path("game.bin"));
        const CliRun run = RunCli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::string> choices;
        for (const std::string& line : Lines(run.err)) {
            // From "slot 1 at 0x20000: ...; DIP switches on slot 1" this keeps "0x20000", the text
            // between " at " and the first colon, then "; DIP switches on slot 1", the text from
            // the last ';'.
            if (line.rfind("slot ", 0) == 0)
                choices.push_back(
                    line.substr(line.find(" at ") + 4, line.find(':') - line.find(" at ") - 4) +
                    line.substr(line.rfind(';')));
        }
        EXPECT_EQ(choices, c.choices) << run.err;
        // Newlines on both sides: the setup must be a whole line, and not the first.
        EXPECT_NE(run.err.find("\nboard " + std::string(c.board) + ": " + c.setup + "\n"),
                  std::string::npos)
            << run.err;

        // The same run in JSON, where each slot's "choose" must equal the text after "; " in its
        // slot line.
        args.insert(args.begin() + 1, "--json");
        const Json report = Json::parse(RunCli(args).out);
        EXPECT_EQ(report.at("board").at("setup"), c.setup);
        ASSERT_EQ(report.at("slots").size(), c.choices.size());
        for (std::size_t i = 0; i < c.choices.size(); ++i)
            EXPECT_EQ("; " + report.at("slots")[i].at("choose").get<std::string>(),
                      c.choices[i].substr(c.choices[i].find(';')));
    }
}

} // namespace
