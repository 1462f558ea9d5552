// The conversions over caller-opened streams, and inputs whose length cannot
// be measured (pipes): the same bytes as the file forms, or a clear refusal.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>

#include "core/cartridge_image.h"
#include "tests/core/test_files.h"

#ifndef _WIN32
#include <csignal>
#include <sys/stat.h>
#endif

using namespace banksmith;
using namespace banksmith::test;

namespace {

std::string ZeroFilled(const std::string& bytes, std::size_t size)
{
    return bytes + std::string(size - bytes.size(), '\0');
}

using Conversion = ConversionResult (*)(const std::string&, const std::string&, bool);
using StreamConversion = ConversionResult (*)(std::istream&, std::ostream&, bool);

struct Direction {
    const char* name;
    Conversion convertFiles;
    StreamConversion convertStreams;
};

const Direction kDirections[] = {
    {"BinToCpr", ConvertBinToCpr, ConvertBinToCpr},
    {"CprToBin", ConvertCprToBin, ConvertCprToBin},
};

// Inputs for both directions: plain images and CPRs, odd ones included.
std::vector<std::string> Inputs()
{
    const std::string cpr = "RIFF" + Le32(16396) + "AMS!" + "cb00" + Le32(16384) + Pattern(16384);
    return {"",
            "x",
            Pattern(16384),
            Pattern(16385),
            Pattern(131071),
            Pattern(140000),
            cpr,
            cpr.substr(0, 5000),
            cpr + "abc"};
}

TEST(Streams, GiveTheSameBytesAsFiles)
{
    TempDir dir;
    for (const Direction& d : kDirections) {
        for (const std::string& input : Inputs()) {
            for (bool limit : {false, true}) {
                WriteFile(dir.Path("in"), input);
                ASSERT_EQ(d.convertFiles(dir.Path("in"), dir.Path("out"), limit),
                          ConversionResult::Done);
                std::istringstream in(input);
                std::ostringstream out;
                ASSERT_EQ(d.convertStreams(in, out, limit), ConversionResult::Done);
                EXPECT_TRUE(out.str() == ReadFile(dir.Path("out")))
                    << d.name << ", " << input.size() << " bytes, limit " << limit;
            }
        }
    }
}

// The stream is read from where it stands, as after a header a caller took.
TEST(Streams, BinToCprConvertsWhatIsLeftOfTheInput)
{
    std::istringstream in("skip" + Pattern(20000));
    in.seekg(4);
    std::ostringstream out;
    ASSERT_EQ(ConvertBinToCpr(in, out, false), ConversionResult::Done);
    std::istringstream cpr(out.str());
    std::ostringstream bin;
    ASSERT_EQ(ConvertCprToBin(cpr, bin, false), ConversionResult::Done);
    EXPECT_TRUE(bin.str() == ZeroFilled(Pattern(20000), 32768));
}

TEST(Streams, UnmeasurableInputNeedsTheOption)
{
    const std::string image = Pattern(20000);
    {
        PipeLikeBuffer pipe(image);
        std::istream in(&pipe);
        std::ostringstream out;
        EXPECT_EQ(ConvertBinToCpr(in, out, false), ConversionResult::ReadFailed);
        EXPECT_EQ(out.str(), "");
    }
    PipeLikeBuffer pipe(image);
    std::istream in(&pipe);
    std::ostringstream out;
    ASSERT_EQ(ConvertBinToCpr(in, out, true), ConversionResult::Done);
    std::istringstream seekable(image);
    std::ostringstream expected;
    ConvertBinToCpr(seekable, expected, true);
    EXPECT_TRUE(out.str() == expected.str());

    // CPR to BIN never needs a length.
    PipeLikeBuffer cprPipe(out.str());
    std::istream cprIn(&cprPipe);
    std::ostringstream bin;
    ASSERT_EQ(ConvertCprToBin(cprIn, bin, false), ConversionResult::Done);
    EXPECT_TRUE(bin.str() == ZeroFilled(image, 131072));
}

TEST(Streams, FailedOutputIsWriteFailed)
{
    for (const Direction& d : kDirections) {
        std::istringstream in(Inputs()[6]);
        std::ostringstream out;
        out.setstate(std::ios::badbit);
        EXPECT_EQ(d.convertStreams(in, out, false), ConversionResult::WriteFailed) << d.name;
    }
}

#ifndef _WIN32
// A named pipe is a path the core opens itself, with no length to measure.
TEST(BinToCpr, PipeInputConvertsUnderTheOptionOnly)
{
    TempDir dir;
    // The writer may find the pipe closed when the conversion refuses early.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string image = Pattern(50000);
    for (bool limit : {false, true}) {
        // A refusal closes the pipe unread, so the writer's failure is no fault.
        std::thread writer(
            [&] { std::ofstream(fifo, std::ios::binary).write(image.data(), image.size()); });
        const ConversionResult result = ConvertBinToCpr(fifo, dir.Path("out.cpr"), limit);
        writer.join();
        if (!limit) {
            EXPECT_EQ(result, ConversionResult::ReadFailed);
            EXPECT_FALSE(Exists(dir.Path("out.cpr")));
            continue;
        }
        ASSERT_EQ(result, ConversionResult::Done);
        const std::string cpr = ReadFile(dir.Path("out.cpr"));
        ASSERT_EQ(cpr.size(), 131148u);
        ASSERT_EQ(ConvertCprToBin(dir.Path("out.cpr"), dir.Path("back.bin"), false),
                  ConversionResult::Done);
        EXPECT_TRUE(ReadFile(dir.Path("back.bin")) == ZeroFilled(image, 131072));
    }
}
#endif

} // namespace
