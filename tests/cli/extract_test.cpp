// extract through the real program: the banks are cpr2bin's output cut into
// 16 KiB files, build puts them back together, and bank files that exist are
// replaced only with --force.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/cli/cpr_fixtures.h"
#include "tests/core/test_files.h"

using namespace banksmith::test;

namespace {

// The bank files in `folder`, bank00.bin on, as many as there are.
std::vector<std::string> BankFiles(const std::string& folder, const std::string& prefix = "bank")
{
    std::vector<std::string> banks;
    // Stops at the first name that does not exist, so a gap in the numbering hides every later
    // bank; names take two digits below 10, giving bank09 then bank10.
    for (int k = 0;; ++k) {
        const std::string name =
            folder + "/" + prefix + (k < 10 ? "0" : "") + std::to_string(k) + ".bin";
        if (!Exists(name))
            return banks;
        banks.push_back(ReadFile(name));
    }
}

std::vector<std::string> CutIntoBanks(const std::string& image)
{
    std::vector<std::string> banks;
    // The banks.empty() test makes an empty image give one bank of zeros, as extract writes for a
    // file with no chunk; 40000 bytes give banks at 0, 16384 and 32768, the last completed with
    // zeros.
    for (std::size_t at = 0; at < image.size() || banks.empty(); at += kBlock)
        banks.push_back(PaddedTo(image.substr(at, kBlock), kBlock));
    return banks;
}

struct ExtractCase {
    const char* name;
    // Read by extract as a CPR or, when it is not one, as a BIN image.
    std::string cpr; // or a BIN image
    std::vector<std::string> options;
    // Cut with CutIntoBanks to give the expected bank files; an empty image stands for one bank of
    // zeros.
    std::string image; // what cpr2bin gives, with the same option
};

const ExtractCase kCases[] = {
    {"three banks, the last short",
     CprOfImage(Pattern(40000)),
     {},
     PaddedTo(Pattern(40000), 3 * kBlock)},
    {"chunks of 10000 bytes", CprOfChunksOf(5, 10000), {}, Pattern(50000)},
    {"no chunk at all", CprFile(""), {}, ""},
    {"thirteen banks, cut to eight",
     CprOfImage(Pattern(13 * kBlock)),
     {"--limit-128k"},
     Pattern(8 * kBlock)},
    {"an extended file with no page: one of zeros",
     CprFile(ChunkRecord("NBBK", 2, std::string("\0\x20", 2)), "CXME"),
     {},
     ""},
    {"a BIN of nine banks and 5 bytes, cut to eight",
     Pattern(9 * kBlock + 5),
     {"--limit-128k"},
     Pattern(8 * kBlock)},
};

TEST(CliExtract, BanksAreTheBinImageCutAndBuildGivesThemBack)
{
    for (const ExtractCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case, because BankFiles reads as many bank files as exist and a
        // longer earlier case would leave extra ones behind.
        TempDir dir;
        WriteFile(dir.Path("in.cpr"), c.cpr);
        std::vector<std::string> args{"extract"};
        // Options go between the command name and the input, as the other command-line tests pass
        // them.
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(dir.Path("in.cpr"));
        args.push_back(dir.Path("banks"));
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out + run.err, "");
        const std::vector<std::string> banks = BankFiles(dir.Path("banks"));
        EXPECT_TRUE(banks == CutIntoBanks(c.image)) << banks.size() << " banks";

        // build takes "number=path" pairs; the banks are whole blocks, so CprOfImage of their
        // joined bytes adds no padding and must match the rebuilt file byte for byte.
        std::vector<std::string> build{"build", dir.Path("rebuilt.cpr")};
        for (std::size_t k = 0; k < banks.size(); ++k)
            build.push_back(std::to_string(k) + "=" + dir.Path("banks/bank") + (k < 10 ? "0" : "") +
                            std::to_string(k) + ".bin");
        ASSERT_EQ(RunCli(build).status, 0);
        std::string joined;
        for (const std::string& bank : banks)
            joined += bank;
        EXPECT_TRUE(ReadFile(dir.Path("rebuilt.cpr")) == CprOfImage(joined));
    }
}

// An extended file's banks are its pages by their numbers; a "CX" chunk
// that holds no data makes no page, and a file of no page gives one bank of
// zeros, as a standard one of no chunk does.
TEST(CliExtract, AnExtendedFileGivesItsPages)
{
    const auto page = [](unsigned number, const std::string& data) {
        // A page's chunk id is 'C', 'X', a zero byte and the page number as one byte.
        return ChunkRecord(std::string{'C', 'X', '\0', static_cast<char>(number)},
                           static_cast<std::uint32_t>(data.size()), data);
    };
    const auto extended = [](const std::string& pages) {
        // Extended files carry an "NBBK" record of two bytes before the pages and use the form
        // type "CXME" instead of "AMS!".
        return CprFile(ChunkRecord("NBBK", 2, std::string("\0\x20", 2)) + pages, "CXME");
    };
    const std::string first = Pattern(kBlock);
    // The second block of a longer pattern, so that its bytes differ from those of first.
    const std::string second = Pattern(2 * kBlock).substr(kBlock);
    const struct {
        const char* name;
        std::string cpr;
        std::vector<std::string> banks;
    } cases[] = {
        {"pages 1 and 0", extended(page(1, second) + page(0, first)), {first, second}},
        {"page 2 and no page 1",
         extended(page(0, first) + page(2, second)),
         {first, std::string(kBlock, '\0'), second}},
        {"an empty page 5 last", extended(page(0, first) + page(5, "")), {first}},
        {"no page", extended(""), {std::string(kBlock, '\0')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFile(dir.Path("in.cpr"), c.cpr);
        const CliRun run = RunCli({"extract", dir.Path("in.cpr"), dir.Path("banks")});
        EXPECT_EQ(run.status, 0) << run.err;
        // Banks follow page numbers, not file order: pages 1 then 0 still give first, second, and
        // a missing page 1 between pages 0 and 2 becomes a bank of zeros.
        EXPECT_TRUE(BankFiles(dir.Path("banks")) == c.banks);
    }
}

TEST(CliExtract, PrefixAndAFolderMadeOnTheWay)
{
    TempDir dir;
    WriteFile(dir.Path("in.cpr"), CprOfImage(Pattern(20000)));
    const CliRun run =
        RunCli({"extract", "--prefix", "level", dir.Path("in.cpr"), dir.Path("new/deeper")});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(BankFiles(dir.Path("new/deeper"), "level") == CutIntoBanks(Pattern(20000)));
    // With a prefix given, no files under the default "bank" name are written.
    EXPECT_FALSE(Exists(dir.Path("new/deeper/bank00.bin")));
}

TEST(CliExtract, ExistingBankFilesNeedForce)
{
    TempDir dir;
    const std::string image = Pattern(40000);
    WriteFile(dir.Path("in.cpr"), CprOfImage(image));
    WriteFile(dir.Path("bank01.bin"), "keep");

    // dir.Path("") is the test folder itself, which already holds in.cpr and bank01.bin.
    const CliRun refused = RunCli({"extract", dir.Path("in.cpr"), dir.Path("")});
    EXPECT_EQ(refused.status, 4);
    ASSERT_EQ(Lines(refused.err).size(), 1u) << refused.err;
    EXPECT_NE(refused.err.find("'" + dir.Path("bank01.bin") + "' exists; nothing was written"),
              std::string::npos)
        << refused.err;
    // The check covers every bank before any write: bank00.bin, which would come first, is not
    // written either.
    EXPECT_FALSE(Exists(dir.Path("bank00.bin")));
    EXPECT_EQ(ReadFile(dir.Path("bank01.bin")), "keep");

    const CliRun forced = RunCli({"extract", "--force", dir.Path("in.cpr"), dir.Path("")});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_TRUE(BankFiles(dir.Path("")) == CutIntoBanks(image));

    // A bank file past the cut of --limit-128k is not one extract writes:
    // it needs no --force and stays.
    TempDir cut;
    // A BIN of nine banks, which --limit-128k cuts to bank00 through bank07.
    WriteFile(cut.Path("nine.bin"), Pattern(9 * kBlock));
    WriteFile(cut.Path("bank08.bin"), "keep");
    const CliRun limited = RunCli({"extract", "--limit-128k", cut.Path("nine.bin"), cut.Path("")});
    EXPECT_EQ(limited.status, 0) << limited.err;
    EXPECT_EQ(ReadFile(cut.Path("bank08.bin")), "keep");
}

TEST(CliExtract, FailuresHaveTheConversionsStatuses)
{
    TempDir dir;
    // A CPR stored under a bank file's name, so that extracting into the same folder with --force
    // would overwrite the input.
    WriteFile(dir.Path("bank00.bin"), CprOfImage(Pattern(100)));
    WriteFile(dir.Path("file"), "a file where a folder belongs");
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        std::string fragment;
    } cases[] = {
        {"missing input",
         {"extract", dir.Path("missing.cpr"), dir.Path("banks")},
         3,
         "cannot open input file"},
        {"folder cannot be made",
         {"extract", dir.Path("bank00.bin"), dir.Path("file/banks")},
         4,
         "cannot make output folder"},
        {"a bank file is the input",
         {"extract", "--force", dir.Path("bank00.bin"), dir.Path("")},
         5,
         "is the input file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        // Each failure, like those of the conversions, is reported in a single line on stderr.
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find(c.fragment), std::string::npos) << run.err;
    }
    // The cases must leave the folder untouched: no "banks" folder is made, not even by the case
    // whose path runs through a file.
    EXPECT_FALSE(Exists(dir.Path("banks")));
    EXPECT_TRUE(ReadFile(dir.Path("bank00.bin")) == CprOfImage(Pattern(100)));
}

} // namespace
