// build through the real program: placement of files at their banks, the
// fill byte, and the layouts it refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/cli/cpr_fixtures.h"
#include "tests/core/test_files.h"

using namespace banksmith::test;

namespace {

// Bank images, one block each, laid out as the writer does.
std::string CprOfBanks(const std::vector<std::string>& banks)
{
    // The banks are joined into one image, so each must be exactly one block long for bank k to
    // begin at block k.
    std::string image;
    for (const std::string& bank : banks)
        image += bank;
    return CprOfImage(image);
}

// Defaults to one bank's worth of the fill byte.
std::string Filled(char fill, std::size_t size = kBlock)
{
    return std::string(size, fill);
}

// Each test gets a fresh folder holding a.bin, b.bin, one.bin (the single byte 0x5A) and
// empty.bin.
class CliBuild : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(dir.Path("a.bin"), a);
        WriteFile(dir.Path("b.bin"), b);
        WriteFile(dir.Path("one.bin"), "\x5A");
        WriteFile(dir.Path("empty.bin"), "");
    }

    // `args` with names of the folder's files made into full paths.
    CliRun Build(std::vector<std::string> args)
    {
        // An argument with text after its '=' becomes "bank=" plus that file's full path. Any
        // other argument containing ".cpr" is taken for the output and made a full path. Options,
        // fill values and a bare "a.bin" pass unchanged, and so does "3=", whose '=' is its last
        // character; the program therefore sees those refusal cases exactly as written.
        for (std::string& arg : args) {
            const std::size_t equals = arg.find('=');
            if (equals != std::string::npos && equals + 1 < arg.size())
                arg = arg.substr(0, equals + 1) + dir.Path(arg.substr(equals + 1));
            else if (arg.find(".cpr") != std::string::npos)
                arg = dir.Path(arg);
        }
        // The command is prepended after the rewrite, so it is never mistaken for a file name.
        args.insert(args.begin(), "build");
        return RunCli(args);
    }

    TempDir dir;
    // Exactly one bank, so a file placed at bank k fills it with no fill byte.
    const std::string a = Pattern(kBlock);              // one whole bank
    // Taken from the middle of a longer pattern rather than its start.
    const std::string b = Pattern(60000).substr(40000); // 20000 bytes: two banks
};

struct PlacementCase {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> banks; // expected, one block each
};

TEST_F(CliBuild, FilesGoToTheirBanksAndTheRestIsFill)
{
    // The part of b past its first bank; it lands in the following bank, padded with the fill.
    const std::string bTail = b.substr(kBlock);
    const PlacementCase cases[] = {
        {"one file at bank 0", {"out.cpr", "0=a.bin"}, {a}},
        {"gap between files, fill in hex",
         {"out.cpr", "0=a.bin", "2=b.bin", "--fill", "0xFF"},
         {a, Filled('\xFF'), b.substr(0, kBlock), PaddedTo(bTail, kBlock, '\xFF')}},
        {"banks in hex, as fills are",
         {"out.cpr", "0x0=a.bin", "0X02=b.bin", "--fill", "0xFF"},
         {a, Filled('\xFF'), b.substr(0, kBlock), PaddedTo(bTail, kBlock, '\xFF')}},
        {"four digits, in either base",
         {"out.cpr", "0000=a.bin", "0x0002=b.bin", "--fill", "0x00FF"},
         {a, Filled('\xFF'), b.substr(0, kBlock), PaddedTo(bTail, kBlock, '\xFF')}},
        {"pairs in any order, fill in decimal",
         {"--fill", "170", "out.cpr", "2=b.bin", "0=a.bin"},
         {a, Filled('\xAA'), b.substr(0, kBlock), PaddedTo(bTail, kBlock, '\xAA')}},
        {"unused banks before the first file get the default fill 0",
         {"out.cpr", "3=one.bin"},
         {Filled(0), Filled(0), Filled(0), PaddedTo("\x5A", kBlock)}},
        {"an empty file takes its bank",
         {"out.cpr", "1=empty.bin", "--fill", "0x0f"},
         {Filled('\x0F'), Filled('\x0F')}},
        {"a file up to bank 31",
         {"out.cpr", "30=b.bin", "0=one.bin"},
         [&] {
             // 32 banks, from 0 to 31: one.bin at 0, b across 30 and 31, and the default fill 0 in
             // every other bank.
             std::vector<std::string> banks(32, Filled(0));
             banks[0] = PaddedTo("\x5A", kBlock);
             banks[30] = b.substr(0, kBlock);
             banks[31] = PaddedTo(bTail, kBlock);
             return banks;
         }()},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = Build(c.args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out + run.err, "");
        const std::string written = ReadFile(dir.Path("out.cpr"));
        // A 12-byte file header plus, per bank, an 8-byte chunk header and 16384 data bytes. For
        // four banks that is 12 + 4 × 16392 = 65580.
        EXPECT_EQ(written.size(), 12 + 16392 * c.banks.size());
        EXPECT_TRUE(written == CprOfBanks(c.banks));

        // What build writes is a CPR that info finds nothing to warn about.
        EXPECT_EQ(RunCli({"info", dir.Path("out.cpr")}).status, 0);
    }
}

// A refused build: its arguments, exit status and the fragments its one message must contain.
struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::vector<std::string> fragments; // in the message; file names are the folder's
};

TEST_F(CliBuild, RefusedLayoutsWriteNothing)
{
    // Status 2 is a usage or fill error, 3 an input that cannot be opened, 5 an output that is an
    // input, and 9 a layout past bank 31 or with overlapping files. The cases with missing.bin and
    // with a.cpr at two banks show the order: bank limits and overlaps are judged before any file
    // is opened, and before the output is compared with the inputs.
    const RefusalCase cases[] = {
        {"two files on one bank", {"out.cpr", "4=a.bin", "4=one.bin"}, 9, {"overlap", "bank 4"}},
        {"a file spanning into the next",
         {"out.cpr", "1=b.bin", "2=a.bin"},
         9,
         {"overlap", "b.bin", "banks 1 to 2", "a.bin"}},
        {"bank 32", {"out.cpr", "32=a.bin"}, 9, {"bank 32", "a.bin", "31"}},
        {"bank 0x20", {"out.cpr", "0x20=a.bin"}, 9, {"bank 32", "a.bin", "31"}},
        {"bank in hex without digits",
         {"out.cpr", "0x=a.bin"},
         2,
         {"0x=", "Usage: banksmith-cli build"}},
        {"a bank past the last, before any file is opened",
         {"out.cpr", "0=missing.bin", "32=a.bin"},
         9,
         {"bank 32", "a.bin", "31"}},
        {"a file reaching past bank 31",
         {"out.cpr", "31=b.bin"},
         9,
         {"b.bin", "banks 31 to 32", "31"}},
        {"missing input",
         {"out.cpr", "0=a.bin", "1=missing.bin"},
         3,
         {"missing.bin", "No such file or directory"}},
        {"output is an input", {"a.cpr", "0=a.cpr"}, 5, {"a.cpr", "is the input file"}},
        {"a layout refused before the output is found to be an input",
         {"a.cpr", "0=a.cpr", "0=one.bin"},
         9,
         {"overlap", "a.cpr"}},
        {"bank not a number", {"out.cpr", "x=a.bin"}, 2, {"x=", "Usage: banksmith-cli build"}},
        {"no equals sign", {"out.cpr", "a.bin"}, 2, {"Usage: banksmith-cli build"}},
        {"no file after the bank", {"out.cpr", "3="}, 2, {"Usage: banksmith-cli build"}},
        {"no pairs", {"out.cpr"}, 2, {"Usage: banksmith-cli build"}},
        {"fill above a byte", {"--fill", "256", "out.cpr", "0=a.bin"}, 2, {"256"}},
        {"fill above a byte in hex", {"--fill", "0x100", "out.cpr", "0=a.bin"}, 2, {"0x100"}},
        {"fill not a number", {"--fill", "ff", "out.cpr", "0=a.bin"}, 2, {"ff"}},
    };
    // a.cpr holds a's raw bytes. It is both output and input in two cases, and must survive every
    // case unchanged.
    WriteFile(dir.Path("a.cpr"), a);
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = Build(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, "");
        // rfind from position 0 finds the prefix only at the start, so each message begins with
        // the program's name.
        EXPECT_EQ(run.err.rfind("banksmith-cli: ", 0), 0u) << run.err;
        for (const std::string& fragment : c.fragments)
            EXPECT_NE(run.err.find(fragment), std::string::npos)
                << "'" << fragment << "' not in: " << run.err;
        // No refused layout leaves an output behind, even partly written.
        EXPECT_FALSE(Exists(dir.Path("out.cpr")));
        EXPECT_EQ(ReadFile(dir.Path("a.cpr")), a);
    }
}

TEST_F(CliBuild, ExistingOutputIsReplacedWhole)
{
    // The old file is longer than the new CPR, so the equality also shows no trailing bytes of it
    // remain.
    WriteFile(dir.Path("out.cpr"), Pattern(100000));
    const CliRun run = Build({"out.cpr", "0=one.bin"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadFile(dir.Path("out.cpr")) == CprOfBanks({PaddedTo("\x5A", kBlock)}));
}

} // namespace

namespace {

// The three layouts as the assembler writes them: every bank from 0 to the
// highest, 16384 bytes each. An extended file leads with "NBBK" of 2 bytes,
// 32 pages a slot, and numbers its pages "CX" and 16 bits, big-endian.
std::string FileOfFamily(const std::string& format, const std::vector<std::string>& banks)
{
    // Bank k of an extended file is numbered 'C', 'X' and then k's high and low byte. Page 258,
    // for example, gives 'C', 'X', 0x01, 0x02. The other two layouts take the id from BlockId.
    std::string body;
    for (std::size_t k = 0; k < banks.size(); ++k) {
        const std::string id =
            format == "extended"
                ? std::string{'C', 'X', static_cast<char>(k >> 8), static_cast<char>(k & 0xFF)}
                : BlockId(k);
        body += ChunkRecord(id, kBlock, banks[k]);
    }
    if (format == "extended")
        return CprFile(ChunkRecord("NBBK", 2, std::string("\0\x20", 2)) + body, "CXME");
    return CprFile(body);
}

} // namespace

// Each family: build writes its layout byte for byte, info names it, extract
// takes it apart and build puts it back, and fix keeps it only when asked
// for the format.
TEST_F(CliBuild, EachFamilyBuildsTakesApartAndFixes)
{
    // Standard stops at bank 3, and legacy goes past 31 to 40. Extended is tried at 40 and at its
    // largest two-byte page, 255.
    const struct {
        const char* format;
        std::size_t highest; // bank or page
        const char* familyText;
    } cases[] = {
        {"standard", 3, "family       standard: 4 banks"},
        {"legacy", 40, "family       legacy: 41 banks, past the 32 a GX4000 addresses"},
        {"extended", 40, "family       extended (\"CXME\"): 41 pages in slots of 32"},
        {"extended", 255, "family       extended (\"CXME\"): 256 pages in slots of 32"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " to " + std::to_string(c.highest));
        // Banks between the placed ones are zero, matching the default fill build uses for gaps.
        std::vector<std::string> banks(c.highest + 1, Filled('\0'));
        banks[0] = a;
        banks[1] = Filled('\x42');
        // The last bank's bytes are a pattern's second block, so they differ from a's.
        banks[c.highest] = Pattern(2 * kBlock).substr(kBlock);
        // The name does not contain ".cpr", so Build leaves this already full path alone.
        const std::string file = dir.Path("built.xpr");
        WriteFile(dir.Path("one42.bin"), banks[1]);
        WriteFile(dir.Path("last.bin"), banks[c.highest]);
        ASSERT_EQ(Build({"--format", c.format, file, "0=a.bin", "1=one42.bin",
                         std::to_string(c.highest) + "=last.bin"})
                      .status,
                  0);
        EXPECT_TRUE(ReadFile(file) == FileOfFamily(c.format, banks));

        const CliRun info = RunCli({"info", file});
        EXPECT_NE(info.out.find(std::string(c.familyText) + "\n"), std::string::npos) << info.out;

        // extract writes bankNN.bin per bank, padded to two digits below 10. Bank 255 thus becomes
        // bank255.bin.
        const CliRun extracted = RunCli({"extract", "--force", file, dir.Path("banks")});
        ASSERT_EQ(extracted.status, 0) << extracted.err;
        // This goes straight to RunCli because the pairs already hold full paths, which Build
        // would prefix with the folder a second time.
        std::vector<std::string> rebuild{"--format", c.format, dir.Path("rebuilt.xpr")};
        for (std::size_t k = 0; k <= c.highest; ++k)
            rebuild.push_back(std::to_string(k) + "=" + dir.Path("banks/bank") +
                              (k < 10 ? "0" : "") + std::to_string(k) + ".bin");
        rebuild.insert(rebuild.begin(), "build");
        ASSERT_EQ(RunCli(rebuild).status, 0);
        EXPECT_TRUE(ReadFile(dir.Path("rebuilt.xpr")) == ReadFile(file));

        // The unasked run also writes fixed.xpr, but the asked run overwrites it before the file
        // is compared.
        const CliRun unasked = RunCli({"fix", file, dir.Path("fixed.xpr")});
        const CliRun asked = RunCli({"fix", "--format", c.format, file, dir.Path("fixed.xpr")});
        EXPECT_EQ(asked.status, 0) << asked.err;
        EXPECT_EQ(asked.err, ""); // a file of its format as build writes it needs no change
        EXPECT_TRUE(ReadFile(dir.Path("fixed.xpr")) == ReadFile(file));
        // Without --format, a file past bank 31 is refused with 9, and the message names both
        // formats that could hold it.
        if (c.highest >= 32) {
            EXPECT_EQ(unasked.status, 9);
            EXPECT_NE(unasked.err.find("--format legacy"), std::string::npos) << unasked.err;
            EXPECT_NE(unasked.err.find("--format extended"), std::string::npos) << unasked.err;
        }
    }
}
