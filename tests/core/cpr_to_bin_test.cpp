#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "core/cartridge_image.h"
#include "core/chunk_ids.h"
#include "core/cpr_walker.h"
#include "core/source_sink.h"
#include "tests/core/test_files.h"

using namespace banksmith;
using namespace banksmith::test;

namespace {

const std::string kHeader = "RIFF" + Le32(0) + "AMS!";

std::string Chunk(const std::string& id, std::uint32_t declared, const std::string& data)
{
    return id + Le32(declared) + data;
}

std::string Chunk(const std::string& id, const std::string& data)
{
    return Chunk(id, static_cast<std::uint32_t>(data.size()), data);
}

// `count` chunks of `size` bytes each, "cb00" on, the data of chunk k being
// Pattern(count * size) cut at k * size.
std::string Chunks(int count, std::size_t size)
{
    const std::string image = Pattern(count * size);
    std::string cpr;
    for (int k = 0; k < count; ++k)
        cpr += Chunk(CprChunkId(k), image.substr(k * size, size));
    return cpr;
}

struct ReaderCase {
    const char* name;
    std::string file;
    bool limit;
    std::string expected;
};

std::vector<ReaderCase> ReaderCases()
{
    const std::string a = Pattern(100), b = Pattern(200).substr(50) + "xy";
    const std::string chunk = Chunk("cb00", 3, "abc");
    return {
        {"ChunksBackToBack", kHeader + Chunk("cb00", a) + Chunk("cb01", b), false, a + b},
        {"FileOrderNotIdOrder", kHeader + Chunk("cb01", b) + Chunk("cb00", a), false, b + a},
        {"AnyIdAccepted", kHeader + Chunk("fmt ", a) + Chunk(std::string(4, '\0'), b), false,
         a + b},
        {"HeaderNotLookedAt", "XXXXYYYYZZZZ" + Chunk("cb00", a), false, a},
        {"ZeroLengthChunkAddsNothing", kHeader + Chunk("cb00", "") + Chunk("cb01", a), false, a},
        {"NoPadByteAfterOddLength", kHeader + chunk + Chunk("cb01", "de"), false, "abcde"},
        {"RecordWithoutData", kHeader + Chunk("cb00", a) + Chunk("cb01", 100, ""), false, a},
        {"DataCutShortKeepsOnlyWhatIsThere", kHeader + Chunk("cb00", 100, a.substr(0, 40)), false,
         a.substr(0, 40)},
        {"EmptyInput", "", false, ""},
        {"HeaderAndLessThanARecord", kHeader + "cb00", false, ""},
        {"ChunkLongerThanABlockCopiedWhole", kHeader + Chunk("cb00", Pattern(40000)), false,
         Pattern(40000)},
        {"LimitKeepsFirstEightBlocks", kHeader + Chunks(32, 16384), true, Pattern(131072)},
        {"NoLimitKeepsAll", kHeader + Chunks(32, 16384), false, Pattern(524288)},
        {"LimitAddsNothingToAShortImage", kHeader + Chunks(3, 16384), true, Pattern(49152)},
        // 13 chunks of 10000 make 130000; the fourteenth reaches the limit and is kept whole.
        {"LimitWritesTheChunkThatReachesItWhole", kHeader + Chunks(20, 10000), true,
         Pattern(140000)},
        // A declared length counts toward the limit as it stands, even when cut short.
        {"LimitCountsTheDeclaredLength", kHeader + Chunk("cb00", 200000, a), true, a},
        // Runs of whole blocks, where they are read in one piece, end at any other record.
        {"BlocksAroundAnotherRecord",
         kHeader + Chunks(20, 16384) + Chunk("fmt ", a) + Chunks(20, 16384), false,
         Pattern(327680) + a + Pattern(327680)},
        // A run of whole blocks that reaches the limit exactly ends there.
        {"LimitStopsAfterARunOfEightBlocks", kHeader + Chunks(8, 16384) + Chunk("cb08", a), true,
         Pattern(131072)},
        {"LimitAfterASmallChunkKeepsEightBlocks", kHeader + Chunk("cb00", a) + Chunks(20, 16384),
         true, a + Pattern(131072)},
        {"BlocksCutShort", (kHeader + Chunks(20, 16384)).substr(0, 12 + 16392 * 17 + 5), false,
         Pattern(16384 * 17)},
        {"BlocksEndInARecordHeader", (kHeader + Chunks(20, 16384)).substr(0, 12 + 16392 * 5 + 3),
         false, Pattern(16384 * 5)},
    };
}

// A source that says it reads scattered and a sink that lends a large room:
// the conversion then reads runs of whole blocks in one piece.
class ScatteringSource : public InputSource {
public:
    using InputSource::InputSource;
    bool ReadsScattered() const override { return true; }
};

class LendingSink : public OutputSink {
public:
    char* Lend(std::size_t size) override { return size <= room_.size() ? room_.data() : nullptr; }
    std::size_t MostLent() const override { return room_.size(); }
    bool Keep(std::size_t size) override
    {
        kept_.append(room_.data(), size);
        return true;
    }
    bool Flush() override { return true; }
    const std::string& Kept() const { return kept_; }

private:
    std::vector<char> room_ = std::vector<char>(MAX_BLOCK_RUN * CPR_BLOCK_SIZE);
    std::string kept_;
};

void PrintTo(const ReaderCase& c, std::ostream* os)
{
    *os << c.name;
}

class CprToBinReader : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(CprToBinReader, WritesTheChunkDataInFileOrder)
{
    const ReaderCase& c = GetParam();
    TempDir dir;
    WriteFile(dir.Path("in.cpr"), c.file);
    ASSERT_EQ(ConvertCprToBin(dir.Path("in.cpr"), dir.Path("out.bin"), c.limit),
              ConversionResult::Done);
    const std::string out = ReadFile(dir.Path("out.bin"));
    EXPECT_EQ(out.size(), c.expected.size());
    EXPECT_TRUE(out == c.expected);

    std::istringstream in(c.file);
    ScatteringSource source(in);
    LendingSink sink;
    ASSERT_EQ(ConvertCprToBin(source, sink, c.limit), ConversionResult::Done);
    EXPECT_EQ(sink.Kept().size(), c.expected.size());
    EXPECT_TRUE(sink.Kept() == c.expected);
}

INSTANTIATE_TEST_SUITE_P(Rules, CprToBinReader, ::testing::ValuesIn(ReaderCases()),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CprToBin, ShortFilesGiveAnEmptyOutput)
{
    TempDir dir;
    for (std::size_t size = 0; size <= 16; ++size) {
        WriteFile(dir.Path("in.cpr"), (kHeader + "cb00" + Le32(1)).substr(0, size));
        WriteFile(dir.Path("out.bin"), "old contents");
        ASSERT_EQ(ConvertCprToBin(dir.Path("in.cpr"), dir.Path("out.bin"), false),
                  ConversionResult::Done);
        EXPECT_EQ(ReadFile(dir.Path("out.bin")), "") << size;
    }
}

// One to four bytes after the last chunk are passed over; five to seven make a
// record whose length is cut short, which declares data the file does not hold.
TEST(CprToBin, BytesAfterTheLastChunkAddNothing)
{
    TempDir dir;
    const std::string data = Pattern(300);
    const std::string tail("cb01\xFF\xFF\xFF", 7);
    for (std::size_t extra = 1; extra <= tail.size(); ++extra) {
        WriteFile(dir.Path("in.cpr"), kHeader + Chunk("cb00", data) + tail.substr(0, extra));
        for (bool limit : {false, true}) {
            ASSERT_EQ(ConvertCprToBin(dir.Path("in.cpr"), dir.Path("out.bin"), limit),
                      ConversionResult::Done);
            EXPECT_TRUE(ReadFile(dir.Path("out.bin")) == data)
                << extra << " bytes, limit " << limit;
        }
    }
}

} // namespace
