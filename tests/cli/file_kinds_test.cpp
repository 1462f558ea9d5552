// Every kind of cartridge file through every command that reads one, as a
// user runs them: the exit status and the fact that matters of each (the
// banks read, the format named, what is said on stderr). The kinds are those
// of core/file_kind.h; the legacy and extended files are written by the
// program's own build.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "core/cartridge_image.h"
#include "inspect/hashing/checksums.h"
#include "tests/cli/cli_runner.h"
#include "tests/cli/cpr_fixtures.h"
#include "tests/cli/json.h"
#include "tests/core/test_files.h"

using namespace banksmith::test;
namespace fs = std::filesystem;

namespace {

// The four banks most files hold, and the one a legacy file holds at 40.
const std::string kBanks = Pattern(4 * kBlock);
const std::string kHighBank = Pattern(5 * kBlock).substr(4 * kBlock);
// The legacy file's image: banks 0-3, zeros (build's fill) to 39, bank 40.
const std::string kLegacyImage = kBanks + std::string(36 * kBlock, '\0') + kHighBank;

// What a command gives of one kind of file. A status of -1 leaves the
// command's facts unchecked for that kind.
struct KindCase {
    const char* kind;
    const char* file;         // in the test's folder
    const std::string* image; // the banks every reading command takes; null: none
    const char* infoForm;     // info --json "form", "family"
    const char* infoFamily;
    const char* idFormat; // id --json "format"
    int diffStatus;       // against the standard CPR of kBanks
    int fixStatus;
    const char* fixSays; // a fragment of fix's stderr
    int trimStatus;
    int chipStatus;
    int cardStatus;
    const char* cpr2binSays; // a fragment of cpr2bin's stderr; "" for none at all
    const char* bin2cprSays;
};

const KindCase kKinds[] = {
    {"BIN", "game.bin", &kBanks, "bin", nullptr, "bin", 0, 0,
     "the input is a BIN image, not a CPR: wrote the CPR that bin2cpr writes of it", 0, 0, 0,
     "looks like a BIN image, not a CPR: its bytes were read as chunks; to wrap it in a CPR, "
     "use bin2cpr",
     ""},
    {"standard", "standard.cpr", &kBanks, "cpr", "standard", "cpr", 0, 0, "", 0, 0, 0, "",
     "looks like a CPR, not a BIN image: it was wrapped whole in a new CPR; to take out its "
     "banks, use cpr2bin"},
    {"legacy", "legacy.cpr", &kLegacyImage, "cpr", "legacy", "cpr", 1, 9, "--format legacy", 0, 9,
     9, "", "use cpr2bin"},
    {"extended", "extended.cpr", &kBanks, "cpr", "extended", "cpr", 0, 0,
     "dropped the \"NBBK\" chunk", 9, 0, 0, "",
     "looks like an extended (\"CXME\") CPR, not a BIN image: it was wrapped whole in a new "
     "CPR; to take out its pages, use extract"},
    {"form type \"AMS \"", "form.cpr", &kBanks, "cpr", "standard", "cpr", 0, 0,
     "set the form type to \"AMS!\" (was \"AMS \")", 0, 0, 0, "",
     "looks like a damaged CPR (its form type is not \"AMS!\" or \"CXME\"), not a BIN image: it "
     "was wrapped whole in a new CPR; to take out its banks, use cpr2bin, or fix to mend it"},
    {"RIFF id wrong", "riffid.cpr", &kBanks, "cpr", "standard", "cpr", 0, 0,
     "set the RIFF id to \"RIFF\" (was \"RIFX\")", 0, 0, 0, "",
     "looks like a damaged CPR (it does not begin with \"RIFF\")"},
    {"empty", "empty.bin", nullptr, "cpr", "standard", "bin", 1, 9, "no chunk holds data", 0, 9, -1,
     "is an empty file (0 bytes), not a CPR: the BIN written is empty", ""},
};

class CliFileKinds : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriteFile(dir_.Path("game.bin"), kBanks);
        WriteFile(dir_.Path("high.bin"), kHighBank);
        const std::string standard = CprOfImage(kBanks);
        WriteFile(dir_.Path("standard.cpr"), standard);
        WriteFile(dir_.Path("form.cpr"), standard.substr(0, 8) + "AMS " + standard.substr(12));
        WriteFile(dir_.Path("riffid.cpr"), "RIFX" + standard.substr(4));
        WriteFile(dir_.Path("empty.bin"), "");
        ASSERT_EQ(RunCli({"build", "--format", "legacy", Path("legacy.cpr"),
                          "0=" + Path("game.bin"), "40=" + Path("high.bin")})
                      .status,
                  0);
        ASSERT_EQ(
            RunCli({"build", "--format", "extended", Path("extended.cpr"), "0=" + Path("game.bin")})
                .status,
            0);
    }

    std::string Path(const std::string& name) const { return dir_.Path(name); }

    TempDir dir_;
};

std::string Crc32Of(const std::string& bytes)
{
    return banksmith::Crc32Hex(banksmith::Crc32::Of(bytes.data(), bytes.size()));
}

bool Has(const std::string& text, const std::string& fragment)
{
    return text.find(fragment) != std::string::npos;
}

// The bank files extract wrote into `folder`, one after the other.
std::string BankFiles(const std::string& folder)
{
    std::string banks;
    for (int bank = 0;
         fs::exists(folder + "/bank" + (bank < 10 ? "0" : "") + std::to_string(bank) + ".bin");
         ++bank)
        banks +=
            ReadFile(folder + "/bank" + (bank < 10 ? "0" : "") + std::to_string(bank) + ".bin");
    return banks;
}

TEST_F(CliFileKinds, InfoAndIdNameTheKindAndReadItsBanks)
{
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.kind);
        const CliRun info = RunCli({"info", "--json", Path(c.file)});
        ASSERT_LE(info.status, 1) << info.err;
        const banksmith::test::Json report = banksmith::test::Json::parse(info.out);
        EXPECT_EQ(report.at("form"), c.infoForm);
        if (c.infoFamily) {
            EXPECT_EQ(report.at("family"), c.infoFamily);
        }

        const CliRun id = RunCli({"id", "--json", Path(c.file)});
        EXPECT_EQ(id.status, 1) << id.err; // none is a known cartridge
        const banksmith::test::Json named = banksmith::test::Json::parse(id.out);
        EXPECT_EQ(named.at("format"), c.idFormat);
        const std::string image = c.image ? *c.image : "";
        EXPECT_EQ(named.at("size"), image.size());
        EXPECT_EQ(named.at("crc32"), Crc32Of(image));
    }
}

TEST_F(CliFileKinds, DiffComparesTheBanksOfEachKind)
{
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.kind);
        const CliRun run = RunCli({"diff", Path("standard.cpr"), Path(c.file)});
        EXPECT_EQ(run.status, c.diffStatus) << run.out << run.err;
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(CliFileKinds, FixWritesTheStandardCprOfTheBanks)
{
    const std::string standard = ReadFile(Path("standard.cpr"));
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.kind);
        const std::string out = Path(std::string(c.file) + ".fixed");
        const CliRun run = RunCli({"fix", Path(c.file), out});
        EXPECT_EQ(run.status, c.fixStatus) << run.err;
        EXPECT_TRUE(Has(run.err, c.fixSays)) << run.err;
        if (c.fixStatus == 0) {
            EXPECT_TRUE(ReadFile(out) == standard);
        } else {
            EXPECT_FALSE(Exists(out));
        }
    }
    // In place, a BIN would become a CPR under its own name: refused, kept.
    const CliRun inPlace = RunCli({"fix", "--in-place", Path("game.bin")});
    EXPECT_EQ(inPlace.status, 9);
    EXPECT_TRUE(Has(inPlace.err, "it is a BIN image")) << inPlace.err;
    EXPECT_TRUE(ReadFile(Path("game.bin")) == kBanks);
}

TEST_F(CliFileKinds, TrimKeepsTheKindOrRefusesAnExtendedFile)
{
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.kind);
        const std::string out = Path(std::string(c.file) + ".trimmed");
        const CliRun run = RunCli({"trim", Path(c.file), out});
        EXPECT_EQ(run.status, c.trimStatus) << run.err;
        if (c.trimStatus == 9) {
            EXPECT_TRUE(Has(run.err, "fix --format standard")) << run.err;
            EXPECT_FALSE(Exists(out));
        }
    }
    // A BIN stays a BIN, a CPR read as cpr2bin reads it a CPR of its banks.
    EXPECT_TRUE(ReadFile(Path("game.bin.trimmed")) == kBanks);
    EXPECT_TRUE(ReadFile(Path("form.cpr.trimmed")) == ReadFile(Path("standard.cpr")));
    EXPECT_TRUE(ReadFile(Path("legacy.cpr.trimmed")) == ReadFile(Path("legacy.cpr")));
}

TEST_F(CliFileKinds, ExtractWritesTheBanksOfEachKind)
{
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.kind);
        const std::string folder = Path(std::string(c.file) + ".banks");
        const CliRun run = RunCli({"extract", Path(c.file), folder});
        EXPECT_EQ(run.status, 0) << run.err;
        // The banks, the last completed with zeros; one bank of zeros for none.
        const std::string image = c.image ? *c.image : std::string(kBlock, '\0');
        EXPECT_TRUE(BankFiles(folder) == image) << BankFiles(folder).size();
    }
}

TEST_F(CliFileKinds, ChipAndCardTakeTheBanksOfEachKind)
{
    const std::string standard = ReadFile(Path("standard.cpr"));
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.kind);
        const std::string chip = Path(std::string(c.file) + ".chip");
        const CliRun burnt = RunCli({"chip", chip, Path(c.file)});
        EXPECT_EQ(burnt.status, c.chipStatus) << burnt.err;
        if (c.chipStatus == 0) {
            EXPECT_TRUE(ReadFile(chip).substr(0, c.image->size()) == *c.image);
        } else if (c.image) {
            EXPECT_TRUE(Has(burnt.err, "more than the largest slot (512 KiB)")) << burnt.err;
        }

        if (c.cardStatus < 0)
            continue;
        const std::string card = Path(std::string(c.file) + ".sd");
        fs::create_directories(card);
        const CliRun placed = RunCli({"card", "c4cpc", card, Path(c.file)});
        EXPECT_EQ(placed.status, c.cardStatus) << placed.err;
        const std::string slot = card + "/_C4CPC/1";
        if (c.cardStatus == 9) {
            EXPECT_TRUE(Has(placed.err, "512 KiB")) << placed.err;
            EXPECT_FALSE(fs::exists(slot));
            continue;
        }
        // A BIN goes on as it is, any CPR as fix writes it.
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(slot))
            files.push_back(entry.path().u8string());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_TRUE(ReadFile(files[0]) == (std::string(c.infoForm) == "bin" ? kBanks : standard));
    }
}

// The conversions write the bytes they always wrote, and say on stderr what
// a file of the other kind looks like and which command fits it.
TEST_F(CliFileKinds, ConversionsSayWhatAFileOfTheOtherKindLooksLike)
{
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.kind);
        const struct {
            const char* command;
            const char* says;
        } conversions[] = {{"cpr2bin", c.cpr2binSays}, {"bin2cpr", c.bin2cprSays}};
        for (const auto& conversion : conversions) {
            SCOPED_TRACE(conversion.command);
            const CliRun run = RunCli({conversion.command, Path(c.file),
                                       Path(std::string(c.file) + "." + conversion.command)});
            EXPECT_EQ(run.status, 0) << run.err;
            const std::string said = conversion.says;
            if (said.empty()) {
                EXPECT_EQ(run.err, "");
                continue;
            }
            ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
            EXPECT_EQ(run.err.rfind("banksmith-cli: input file '" + Path(c.file) + "' ", 0), 0u)
                << run.err;
            EXPECT_TRUE(Has(run.err, said)) << run.err;
        }
    }
    // The bytes are the conversion's own: a BIN's read as chunks, a CPR's
    // wrapped whole.
    for (const KindCase& c : kKinds) {
        SCOPED_TRACE(c.kind);
        const std::string file = ReadFile(Path(c.file));
        std::istringstream asCpr(file), asBin(file);
        std::ostringstream bin, cpr;
        banksmith::ConvertCprToBin(asCpr, bin, false);
        banksmith::ConvertBinToCpr(asBin, cpr, false);
        EXPECT_TRUE(ReadFile(Path(std::string(c.file) + ".cpr2bin")) == bin.str());
        EXPECT_TRUE(ReadFile(Path(std::string(c.file) + ".bin2cpr")) == cpr.str());
    }
}

} // namespace
