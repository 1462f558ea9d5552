// Standard input and output through the real program: '-' on either side
// against the file form, byte for byte; inputs of unknown length, copied to a
// temporary file or not; outputs that cannot be written.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_runner.h"
#include "tests/cli/cpr_fixtures.h"
#include "tests/core/test_files.h"

using namespace banksmith::test;

namespace {

// Gives the label for SCOPED_TRACE; any value other than File is shown as a pipe.
const char* Shown(StdinFrom from)
{
    return from == StdinFrom::File ? "standard input from a file" : "standard input from a pipe";
}

const StdinFrom kStdinKinds[] = {StdinFrom::File, StdinFrom::Pipe};

// front is taken by value, so the caller's vector stays unchanged and the copy is extended and
// returned.
std::vector<std::string> Joined(std::vector<std::string> front,
                                const std::vector<std::string>& back)
{
    front.insert(front.end(), back.begin(), back.end());
    return front;
}

struct ConversionCase {
    const char* command;
    std::vector<std::string> options;
    std::string input;
};

// Covers an empty input, inputs above the limit, and fix, so '-' must handle everything the file
// form handles.
const ConversionCase kConversions[] = {
    {"bin2cpr", {}, Pattern(40000)},
    {"bin2cpr", {}, ""},
    {"bin2cpr", {"--limit-128k"}, Pattern(200000)},
    {"cpr2bin", {}, CprOfImage(Pattern(40000))},
    {"cpr2bin", {"--limit-128k"}, CprOfImage(Pattern(13 * kBlock))},
    // fix reads its input twice and tells its changes on standard error.
    {"fix", {}, CprFile(ChunkRecord("fmt ", 0, "") + CprOfImage(Pattern(20000)).substr(12))},
    {"fix",
     {"--by-id"},
     CprFile(ChunkRecord("cb01", kBlock, Pattern(kBlock)) +
             ChunkRecord("cb00", 100, Pattern(100)))},
};

TEST(CliStreams, DashOnEitherSideWritesWhatTheFileFormWrites)
{
    TempDir dir;
    const std::string in = dir.Path("in");
    const std::string out = dir.Path("out");
    for (const ConversionCase& c : kConversions) {
        WriteFile(in, c.input);
        const std::vector<std::string> command = Joined({c.command}, c.options);
        // The file form runs first, and its output file and standard error are what every dash
        // form must reproduce.
        const CliRun fileForm = RunCli(Joined(command, {in, dir.Path("expected")}));
        ASSERT_EQ(fileForm.status, 0) << fileForm.err;
        const std::string expected = ReadFile(dir.Path("expected"));

        // The three forms are input from standard input, output to standard output, and both at
        // once.
        const std::vector<std::string> forms[] = {{"-", out}, {in, "-"}, {"-", "-"}};
        for (const std::vector<std::string>& form : forms) {
            for (StdinFrom from : kStdinKinds) {
                SCOPED_TRACE(std::string(c.command) + (c.options.empty() ? "" : " --limit-128k") +
                             (form[0] == in ? " IN" : " -") + (form[1] == out ? " OUT, " : " -, ") +
                             std::to_string(c.input.size()) + " bytes, " + Shown(from));
                if (form[0] == in && from == StdinFrom::Pipe)
                    continue; // standard input is not read
                // out is reset each time so that a form writing to standard output can be shown to
                // leave it untouched, and a form writing to the file can be shown to overwrite it.
                WriteFile(out, "old");
                const CliRun run = RunCli(Joined(command, form), Feeding(from, c.input));
                EXPECT_EQ(run.status, 0) << run.err;
                EXPECT_EQ(run.err, fileForm.err);
                const std::string written = form[1] == "-" ? run.outBytes : ReadFile(out);
                // Sizes are compared first so a mismatch shows two numbers; the bytes are compared
                // as a plain bool so binary data is never printed.
                EXPECT_EQ(written.size(), expected.size());
                EXPECT_TRUE(written == expected);
                if (form[1] == "-") {
                    EXPECT_EQ(ReadFile(out), "old");
                }
            }
        }
    }
}

// `report` with its "file" line, text or JSON, replaced by `line`.
std::string WithFileLine(const std::string& report, const std::string& line)
{
    std::string replaced;
    for (const std::string& l : Lines(report)) {
        // rfind at position 0 is a prefix test: text reports start the line with "file  ", and
        // JSON reports start it with two spaces and the quoted key.
        const bool fileLine = l.rfind("file  ", 0) == 0 || l.rfind("  \"file\": ", 0) == 0;
        replaced += (fileLine ? line : l) + "\n";
    }
    return replaced;
}

TEST(CliStreams, InfoOfStandardInputDiffersOnlyInItsFileLine)
{
    TempDir dir;
    // A RIFF size past the end of the file and bytes after the last chunk:
    // findings that need the input's whole length.
    std::string cpr = CprFile(ChunkRecord("cb00", kBlock, Pattern(kBlock)) + "xy");
    // Writes Le32(16400) over bytes 4 to 7, the RIFF size that runs past the end of the file.
    cpr.replace(4, 4, Le32(16400));
    const std::string path = dir.Path("odd.cpr");
    WriteFile(path, cpr);
    const struct {
        std::vector<std::string> options;
        std::string fileLine;
    } forms[] = {{{}, "file         -"}, {{"--json"}, "  \"file\": null,"}};
    for (const auto& form : forms) {
        const CliRun fromFile = RunCli(Joined(Joined({"info"}, form.options), {path}));
        ASSERT_EQ(fromFile.status, 1) << fromFile.err;
        // Requiring riff-size here ensures that the run from standard input must also reach the
        // finding that needs the whole length.
        ASSERT_NE(fromFile.out.find("riff-size"), std::string::npos) << fromFile.out;
        for (StdinFrom from : kStdinKinds) {
            SCOPED_TRACE(form.fileLine + ", " + Shown(from));
            const CliRun run =
                RunCli(Joined(Joined({"info"}, form.options), {"-"}), Feeding(from, cpr));
            EXPECT_EQ(run.status, 1) << run.err;
            EXPECT_EQ(run.err, "");
            // Apart from the file line, the report read from standard input must match the file's
            // report exactly.
            EXPECT_EQ(run.out, WithFileLine(fromFile.out, form.fileLine));
        }
    }
}

TEST(CliStreams, BuildWritesStandardOutputAndReadsABankFromStandardInput)
{
    TempDir dir;
    WriteFile(dir.Path("a.bin"), Pattern(20000));
    WriteFile(dir.Path("b.bin"), Pattern(kBlock));
    const std::string a = "0=" + dir.Path("a.bin");
    const std::string b = "2=" + dir.Path("b.bin");
    ASSERT_EQ(RunCli({"build", dir.Path("expected.cpr"), a, b}).status, 0);
    const std::string expected = ReadFile(dir.Path("expected.cpr"));

    const CliRun toStdout = RunCli({"build", "-", a, b});
    EXPECT_EQ(toStdout.status, 0) << toStdout.err;
    EXPECT_TRUE(toStdout.outBytes == expected);
    for (StdinFrom from : kStdinKinds) {
        SCOPED_TRACE(Shown(from));
        const CliRun fromStdin =
            RunCli({"build", dir.Path("out.cpr"), "0=-", b}, Feeding(from, Pattern(20000)));
        EXPECT_EQ(fromStdin.status, 0) << fromStdin.err;
        EXPECT_TRUE(ReadFile(dir.Path("out.cpr")) == expected);
    }
}

TEST(CliStreams, ExtractReadsStandardInput)
{
    TempDir dir;
    const std::string cpr = CprOfImage(Pattern(40000));
    WriteFile(dir.Path("in.cpr"), cpr);
    ASSERT_EQ(RunCli({"extract", dir.Path("in.cpr"), dir.Path("expected")}).status, 0);
    for (StdinFrom from : kStdinKinds) {
        SCOPED_TRACE(Shown(from));
        // Each kind of input gets its own folder, so the second run never meets files the first
        // one wrote.
        const std::string banks = dir.Path(from == StdinFrom::File ? "from-file" : "from-pipe");
        const CliRun run = RunCli({"extract", "-", banks}, Feeding(from, cpr));
        EXPECT_EQ(run.status, 0) << run.err;
        // 40000 bytes are expected to give three bank files, and the check below requires that
        // there is no fourth.
        for (const char* bank : {"bank00.bin", "bank01.bin", "bank02.bin"})
            EXPECT_TRUE(ReadFile(banks + "/" + bank) == ReadFile(dir.Path("expected/") + bank))
                << bank;
        EXPECT_FALSE(Exists(banks + "/bank03.bin"));
    }
}

bool IsEmptyFolder(const std::string& path)
{
    return std::filesystem::is_empty(std::filesystem::u8path(path));
}

TEST(CliStreams, PipeInputsLeaveNoTemporaryFile)
{
    TempDir dir;
    const std::string temp = dir.Path("temp");
    std::filesystem::create_directory(std::filesystem::u8path(temp));
    const std::string cpr = CprOfImage(Pattern(40000));
    // The extract case that writes into dir itself finds this file already there; it must fail and
    // leave the file as it was.
    WriteFile(dir.Path("bank01.bin"), "keep");
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {"bin2cpr, copied", {"bin2cpr", "-", dir.Path("out.cpr")}, 0},
        {"bin2cpr --limit-128k, read as it comes",
         {"bin2cpr", "--limit-128k", "-", dir.Path("out.cpr")},
         0},
        {"info, copied", {"info", "-"}, 0},
        {"extract, copied", {"extract", "-", dir.Path("banks")}, 0},
        {"bin2cpr, output folder missing after the copy",
         {"bin2cpr", "-", dir.Path("missing/out.cpr")},
         4},
        {"extract, a bank file exists after the copy", {"extract", "-", dir.Path("")}, 4},
        {"cpr2bin, cut short", {"cpr2bin", "-", "-"}, 0},
    };
    // Every case, including the failing ones, must leave the temporary folder empty after the
    // program has ended.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CliOptions options = Feeding(StdinFrom::Pipe, cpr);
        options.tempFolder = temp;
        const CliRun run = RunCli(c.args, options);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_TRUE(IsEmptyFolder(temp));
    }
    EXPECT_EQ(ReadFile(dir.Path("bank01.bin")), "keep");
}

// Whether `process` has its temporary copy in `temp` open. On Windows the
// copy is a file there while it is open; elsewhere it has no name from the
// start, and shows as an open descriptor of a deleted file in that folder.
bool CopyIsOpen(const CliProcess& process, const std::string& temp)
{
#ifdef _WIN32
    (void)process;
    // On Windows, a folder that is not empty means the copy is there.
    return !IsEmptyFolder(temp);
#else
    std::error_code error;
    // On Linux, each entry in /proc/<pid>/fd is a link to what that descriptor has open.
    const std::string descriptors = "/proc/" + std::to_string(process.Id()) + "/fd";
    // If the folder cannot be listed, the error code ends the loop and the copy counts as not
    // open.
    for (const auto& fd : std::filesystem::directory_iterator(descriptors, error)) {
        // The link of a deleted file still reads as its old path with a suffix added, so the
        // prefix test still finds it.
        if (std::filesystem::read_symlink(fd.path(), error).string().rfind(temp + "/", 0) == 0)
            return true;
    }
    return false;
#endif
}

TEST(CliStreams, TemporaryCopyGoesEvenWhenTheProgramIsKilled)
{
#ifndef _WIN32
    if (!Exists("/proc/self/fd"))
        GTEST_SKIP() << "no /proc to see a process's open files";
#endif
    TempDir dir;
    const std::string temp = dir.Path("temp");
    std::filesystem::create_directory(std::filesystem::u8path(temp));
    // The pipe starts with no input and stays open, so the program keeps waiting for more after
    // the write below.
    CliOptions options = Feeding(StdinFrom::Pipe, "");
    options.tempFolder = temp;
    CliProcess process({"bin2cpr", "-", dir.Path("out.cpr")}, options);
    // The program copies this much and waits for the rest.
    ASSERT_TRUE(process.Write(Pattern(100000)));
    bool open = false;
    // Polls up to 200 times at 50 ms intervals, about the 10 s given in the failure message.
    for (int tries = 0; tries < 200 && !open; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        open = CopyIsOpen(process, temp);
    }
    ASSERT_TRUE(open) << "no temporary copy seen within 10 s";
#ifndef _WIN32
    // On other systems the copy must be open yet have no name, so the folder is already empty.
    EXPECT_TRUE(IsEmptyFolder(temp)) << "the copy has a name while it is open";
#endif
    // The kill comes while the copy is open and the input is unfinished, so neither the copy nor a
    // partial out.cpr may remain afterwards.
    process.Kill();
    process.Wait();
    EXPECT_TRUE(IsEmptyFolder(temp));
    EXPECT_FALSE(Exists(dir.Path("out.cpr")));
}

TEST(CliStreams, CopyThatCannotBeMadeIsAReadFailure)
{
    TempDir dir;
    const std::string missing = dir.Path("no-such-folder");
    CliOptions pipe = Feeding(StdinFrom::Pipe, Pattern(1000));
    // A temporary folder that does not exist makes the copy impossible to create.
    pipe.tempFolder = missing;
    const CliRun copied = RunCli({"bin2cpr", "-", dir.Path("out.cpr")}, pipe);
    EXPECT_EQ(copied.status, 6);
    // There must be exactly one line of error output, and it must name the missing folder.
    ASSERT_EQ(Lines(copied.err).size(), 1u) << copied.err;
    EXPECT_NE(copied.err.find("cannot read standard input: cannot make its temporary copy in '" +
                              missing),
              std::string::npos)
        << copied.err;
    EXPECT_FALSE(Exists(dir.Path("out.cpr")));

    // The option needs no copy: the first 128 KiB are converted as they come.
    const CliRun limited = RunCli({"bin2cpr", "--limit-128k", "-", dir.Path("out.cpr")}, pipe);
    EXPECT_EQ(limited.status, 0) << limited.err;
    // With the option, the 1000 bytes are expected to come out padded to 8 * kBlock.
    EXPECT_TRUE(ReadFile(dir.Path("out.cpr")) == CprOfImage(PaddedTo(Pattern(1000), 8 * kBlock)));
}

#ifndef _WIN32
// A pipe by name, as a shell's <(...) gives: /dev/stdin stands for /dev/fd/N.
TEST(CliStreams, NamedPipeConvertsWithAndWithoutTheOption)
{
    TempDir dir;
    const std::string image = Pattern(200000);
    const CliOptions pipe = Feeding(StdinFrom::Pipe, image);
    const struct {
        std::vector<std::string> options;
        std::string expected;
    } cases[] = {{{}, CprOfImage(image)},
                 {{"--limit-128k"}, CprOfImage(image.substr(0, 8 * kBlock))}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "without the option" : "with the option");
        const CliRun run = RunCli(
            Joined(Joined({"bin2cpr"}, c.options), {"/dev/stdin", dir.Path("out.cpr")}), pipe);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(ReadFile(dir.Path("out.cpr")) == c.expected);
    }
    const CliRun info = RunCli({"info", "/dev/stdin"}, Feeding(StdinFrom::Pipe, CprOfImage(image)));
    EXPECT_EQ(info.status, 0) << info.err;
    // The second line of the text report gives the length read through the pipe, which must be the
    // whole CPR.
    EXPECT_EQ(Lines(info.out).at(1),
              "file length  " + std::to_string(CprOfImage(image).size()) + " bytes");
}
#endif

// A CPR of many empty chunks, whose info report is longer than a pipe holds.
std::string ManyEmptyChunks()
{
    std::string body;
    // 3000 empty records whose ids cycle through 100 values, so each id occurs 30 times.
    for (std::size_t k = 0; k < 3000; ++k)
        body += ChunkRecord(BlockId(k % 100), 0, "");
    return CprFile(body);
}

TEST(CliStreams, StandardOutputThatCannotBeWrittenIsAWriteFailure)
{
    TempDir dir;
    const std::string big = Pattern(200000);
    WriteFile(dir.Path("big.bin"), big);
    WriteFile(dir.Path("big.cpr"), CprOfImage(big));
    WriteFile(dir.Path("many.cpr"), ManyEmptyChunks());
    // Each writes more than 64 KiB, more than a pipe holds.
    const struct {
        const char* name;
        std::vector<std::string> args;
        StdinFrom from;
    } writers[] = {
        {"bin2cpr", {"bin2cpr", dir.Path("big.bin"), "-"}, StdinFrom::Null},
        // The copy of the input must not take the closed descriptor 1.
        {"bin2cpr of a pipe", {"bin2cpr", "-", "-"}, StdinFrom::Pipe},
        {"cpr2bin", {"cpr2bin", dir.Path("big.cpr"), "-"}, StdinFrom::Null},
        {"build", {"build", "-", "0=" + dir.Path("big.bin")}, StdinFrom::Null},
        {"info", {"info", dir.Path("many.cpr")}, StdinFrom::Null},
    };
    // Each writer runs against a closed descriptor and a pipe with no reader, plus a full device
    // when BANKSMITH_FULL_DEVICE is set to a non-empty path.
    std::vector<CliOptions> outputs{WritingTo(StdoutTo::Closed), WritingTo(StdoutTo::BrokenPipe)};
    if (const std::string full = BANKSMITH_FULL_DEVICE; !full.empty())
        outputs.push_back(WritingTo(StdoutTo::Path, full));
    for (const auto& writer : writers) {
        // options is copied for each run, so the fields set below do not carry over to the next
        // one.
        for (CliOptions options : outputs) {
            SCOPED_TRACE(std::string(writer.name) + " to " +
                         (options.stdoutTo == StdoutTo::Closed       ? "a closed descriptor"
                          : options.stdoutTo == StdoutTo::BrokenPipe ? "a pipe without reader"
                                                                     : options.stdoutPath));
            options.stdinFrom = writer.from;
            // Every writer is given the big input, though only the one fed a pipe reads it.
            options.input = big;
            const CliRun run = RunCli(writer.args, options);
            EXPECT_EQ(run.status, 7) << run.err;
            EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
            // The single line must start with the program's message about standard output; rfind
            // at 0 works as a prefix test.
            EXPECT_EQ(run.err.rfind("banksmith-cli: cannot write standard output", 0), 0u)
                << run.err;
        }
    }
    // No failed write may change the input file.
    EXPECT_EQ(ReadFile(dir.Path("big.bin")), big);
}

} // namespace
