/*
 * Runs the program under test as a child process, with posix_spawn on POSIX systems and with
 * CreateProcessW on Windows, Wine included. CliOptions choose where the child's standard input
 * comes from and where its standard output goes; standard error always goes to a file. RunCli is
 * the usual path: it empties the shared standard output file, starts a CliProcess, writes any
 * piped input, waits, then reads standard output and error back from files. Every run uses the
 * same three files in one folder, so runs must follow one another rather than overlap. A
 * CliProcess destroyed before Wait kills and reaps its child.
 */
#include "tests/cli/cli_runner.h"

#include <algorithm>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "tests/core/test_files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace banksmith::test {

namespace {

// The program the options ask for: the shipped one or its test build.
std::string CliPath(const CliOptions& options)
{
    // Both paths are build settings. CliProgram::TestHooks picks the hook build, and any other
    // value gives the shipped program.
    std::string path = options.program == CliProgram::TestHooks ? BANKSMITH_CLI_TEST_HOOKS_PATH
                                                                : BANKSMITH_CLI_PATH;
#ifdef _WIN32
    // The build tree's path is a Unix one; under Wine it is on drive Z:.
    if (!path.empty() && path[0] == '/')
        path = "Z:" + path;
    // Forward slashes become backslashes for the Windows command line.
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

std::string WithoutCarriageReturns(std::string text)
{
    // Every carriage return goes, so Windows line ends compare equal to the plain newlines the
    // tests expect.
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// The files through which a run's streams pass, in a folder of the runner's own.
struct RunFiles {
    // Paths of the files for the child's standard input, standard output and standard error.
    std::string in, out, err;
};

// The folder is made on the first call and lasts as long as the process. Every run gets the same
// three paths, so each run overwrites the files of the run before it, and runs cannot overlap.
RunFiles FilesForRun()
{
    static const TempDir folder;
    return {folder.Path("stdin"), folder.Path("stdout"), folder.Path("stderr")};
}

#ifdef _WIN32

std::wstring Wide(const std::string& utf8)
{
    const int size = static_cast<int>(utf8.size());
    // The buffer holds as many wide units as there are bytes, which UTF-16 never exceeds for UTF-8
    // input. It is cut to the count MultiByteToWideChar returns, so input it rejects gives an
    // empty string.
    std::wstring wide(utf8.size(), L'\0');
    wide.resize(static_cast<std::size_t>(
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, &wide[0], size)));
    return wide;
}

// One argument quoted so that the C run-time's parser gives it back as it is:
// backslashes are doubled only where a quote follows them.
std::wstring QuotedArgument(const std::string& arg)
{
    std::string quoted = "\"";
    std::size_t backslashes = 0;
    for (char c : arg) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // For an argument of a, one backslash, a quote and b, the quote gets three backslashes
        // before it: the one doubled, plus one escaping the quote. A backslash before any other
        // character is copied once.
        quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    // Trailing backslashes are doubled because the closing quote follows them, so a path ending in
    // one backslash ends in two.
    quoted.append(backslashes * 2, '\\');
    return Wide(quoted + "\"");
}

// Makes every handle created with it inheritable by the child.
SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};

HANDLE InheritableFile(const std::string& path, DWORD access, DWORD creation)
{
    // Failure throws and names the path; `creation` decides whether the file must already exist or
    // is created and truncated.
    HANDLE file = CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              &inheritable, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot open " + path);
    return file;
}

// The runner's end of a pipe is not inherited, so that the program sees the
// pipe end when the runner closes it.
void MakePipe(HANDLE& programEnd, HANDLE& runnerEnd, bool programReads)
{
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, &inheritable, 0))
        throw std::runtime_error("cannot make a pipe");
    // `programReads` picks which end the child gets: the read end for its standard input, or the
    // write end for its standard output.
    programEnd = programReads ? read : write;
    runnerEnd = programReads ? write : read;
    SetHandleInformation(runnerEnd, HANDLE_FLAG_INHERIT, 0);
}

// This process's environment with TMP and TEMP set to `folder`, if given,
// and `more` added, as a block for CreateProcessW.
std::wstring EnvironmentWithTemp(const std::string& folder, const std::vector<std::string>& more)
{
    std::wstring block;
    wchar_t* strings = GetEnvironmentStringsW();
    // The block is a run of NUL-terminated entries, ended by an empty one.
    for (const wchar_t* entry = strings; *entry; entry += wcslen(entry) + 1) {
        const std::wstring text = entry;
        // Names are compared without case, as Windows treats them. TMP and TEMP are dropped only
        // when a folder replaces them.
        if (folder.empty() ||
            (_wcsnicmp(entry, L"TMP=", 4) != 0 && _wcsnicmp(entry, L"TEMP=", 5) != 0))
            block += text + L'\0';
    }
    FreeEnvironmentStringsW(strings);
    if (!folder.empty()) {
        block += L"TMP=" + Wide(folder) + L'\0';
        block += L"TEMP=" + Wide(folder) + L'\0';
    }
    for (const std::string& entry : more)
        block += Wide(entry) + L'\0';
    // The extra NUL ends the block.
    return block + L'\0';
}

#else

// This process's environment with TMPDIR set to `folder`, if given, and
// `more` added.
std::vector<std::string> EnvironmentWithTemp(const std::string& folder,
                                             const std::vector<std::string>& more)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        // A TMPDIR entry is dropped only when a folder replaces it. Entries from `more` are
        // appended after the folder.
        if (folder.empty() || std::string(*entry).rfind("TMPDIR=", 0) != 0)
            entries.push_back(*entry);
    }
    if (!folder.empty())
        entries.push_back("TMPDIR=" + folder);
    entries.insert(entries.end(), more.begin(), more.end());
    return entries;
}

// The pointers point into `strings`, which must outlive them and must not change size. The list
// ends with a null, as argv and envp need.
std::vector<char*> Pointers(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(&s[0]);
    pointers.push_back(nullptr);
    return pointers;
}

#endif

} // namespace

#ifdef _WIN32

struct CliProcess::Handles {
    // `ended` records that Wait ran, so the destructor does not kill a child that was already
    // waited for.
    PROCESS_INFORMATION process{};
    HANDLE input = nullptr; // the runner's end of a standard input pipe
    bool ended = false;
};

CliProcess::CliProcess(const std::vector<std::string>& args, const CliOptions& options)
    : handles_(std::make_unique<Handles>())
{
    const RunFiles files = FilesForRun();
    // The program path is quoted like the arguments, and each argument is joined on with one
    // space.
    std::wstring commandLine = QuotedArgument(CliPath(options));
    for (const std::string& arg : args)
        commandLine += L" " + QuotedArgument(arg);

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    // Null reads from NUL, File reads from a file holding options.input, and Pipe reads from a
    // pipe the runner writes through Write.
    switch (options.stdinFrom) {
    case StdinFrom::Null:
        startup.hStdInput = InheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
        break;
    case StdinFrom::File:
        WriteFile(files.in, options.input);
        startup.hStdInput = InheritableFile(files.in, GENERIC_READ, OPEN_EXISTING);
        break;
    case StdinFrom::Pipe: MakePipe(startup.hStdInput, handles_->input, true); break;
    }
    switch (options.stdoutTo) {
    case StdoutTo::File:
        startup.hStdOutput = InheritableFile(files.out, GENERIC_WRITE, CREATE_ALWAYS);
        break;
    // The child is given no standard output handle at all.
    case StdoutTo::Closed: startup.hStdOutput = nullptr; break;
    case StdoutTo::BrokenPipe: {
        HANDLE reader = nullptr;
        // The read end is closed at once, so every write the program makes to standard output
        // fails.
        MakePipe(startup.hStdOutput, reader, false);
        CloseHandle(reader);
        break;
    }
    case StdoutTo::Path:
        // Path must name an existing file, which is opened without truncation.
        startup.hStdOutput = InheritableFile(options.stdoutPath, GENERIC_WRITE, OPEN_EXISTING);
        break;
    }
    // Standard error always goes to the run's stderr file, truncated first.
    startup.hStdError = InheritableFile(files.err, GENERIC_WRITE, CREATE_ALWAYS);

    std::wstring environment;
    // An empty block makes CreateProcessW pass this process's environment on unchanged.
    if (!options.tempFolder.empty() || !options.environment.empty())
        environment = EnvironmentWithTemp(options.tempFolder, options.environment);
    // Wine now and then fails a start that the next attempt makes; that says
    // nothing about the program, which has not run yet.
    BOOL started = FALSE;
    DWORD startError = 0;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        if (attempt > 0)
            Sleep(200);
        started = CreateProcessW(
            nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
            environment.empty() ? nullptr : &environment[0], nullptr, &startup, &handles_->process);
        startError = started ? 0 : GetLastError();
    }
    // The child holds its own copies now. The runner closes its copies of the child's ends so that
    // the pipes and files are released once the child lets go.
    for (HANDLE handle : {startup.hStdInput, startup.hStdOutput, startup.hStdError}) {
        if (handle)
            CloseHandle(handle);
    }
    if (!started) {
        if (handles_->input)
            CloseHandle(handles_->input);
        // The error code is that of the last attempt.
        throw std::runtime_error("cannot start " + CliPath(options) + ": error " +
                                 std::to_string(startError));
    }
}

CliProcess::~CliProcess()
{
    // A child that was never waited for is killed and then waited for, so no test leaves one
    // running.
    if (!handles_->ended) {
        Kill();
        Wait();
    }
    CloseHandle(handles_->process.hThread);
    CloseHandle(handles_->process.hProcess);
}

bool CliProcess::Write(const std::string& bytes)
{
    DWORD written = 0;
    // Fails when no input pipe was asked for, or when a single write call does not take every
    // byte.
    return handles_->input &&
           ::WriteFile(handles_->input, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                       nullptr) &&
           written == bytes.size();
}

void CliProcess::Kill()
{
    TerminateProcess(handles_->process.hProcess, 1);
}

int CliProcess::Wait()
{
    // Closing the input first lets a child that reads to the end of its input finish.
    if (handles_->input) {
        CloseHandle(handles_->input);
        handles_->input = nullptr;
    }
    DWORD status = static_cast<DWORD>(-1);
    // The status stays -1 if the child has not ended within 60 seconds; the child is then
    // terminated without being waited for.
    if (WaitForSingleObject(handles_->process.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(handles_->process.hProcess, &status);
    else
        TerminateProcess(handles_->process.hProcess, 1);
    handles_->ended = true;
    return static_cast<int>(status);
}

long CliProcess::Id() const
{
    return static_cast<long>(handles_->process.dwProcessId);
}

#else

struct CliProcess::Handles {
    pid_t pid = 0;
    int input = -1; // the runner's end of a standard input pipe
    bool ended = false;
};

CliProcess::CliProcess(const std::vector<std::string>& args, const CliOptions& options)
    : handles_(std::make_unique<Handles>())
{
    // The runner writes into pipes that the program may close; the program
    // gets the default action for SIGPIPE back, so that it must ignore the
    // signal itself.
    std::signal(SIGPIPE, SIG_IGN);
    const RunFiles files = FilesForRun();
    std::vector<std::string> argStrings{CliPath(options)};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    // argv[0] is the program path, followed by the test's arguments. The string vectors must live
    // until posix_spawn has run.
    std::vector<char*> argv = Pointers(argStrings);
    std::vector<std::string> envStrings =
        EnvironmentWithTemp(options.tempFolder, options.environment);
    std::vector<char*> envp = Pointers(envStrings);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int stdinPipe[2] = {-1, -1};
    int stdoutPipe[2] = {-1, -1};
    switch (options.stdinFrom) {
    case StdinFrom::Null:
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        break;
    case StdinFrom::File:
        WriteFile(files.in, options.input);
        posix_spawn_file_actions_addopen(&actions, 0, files.in.c_str(), O_RDONLY, 0);
        break;
    case StdinFrom::Pipe:
        // O_CLOEXEC keeps the runner's end out of the program, while the dup2 onto descriptor 0
        // gives the program a copy without that flag.
        if (pipe2(stdinPipe, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make a pipe");
        posix_spawn_file_actions_adddup2(&actions, stdinPipe[0], 0);
        break;
    }
    switch (options.stdoutTo) {
    case StdoutTo::File:
        posix_spawn_file_actions_addopen(&actions, 1, files.out.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        break;
    case StdoutTo::Closed: posix_spawn_file_actions_addclose(&actions, 1); break;
    case StdoutTo::BrokenPipe:
        if (pipe2(stdoutPipe, O_CLOEXEC) != 0)
            throw std::runtime_error("cannot make a pipe");
        // With the read end closed before the start, the program's writes to standard output get
        // EPIPE, or SIGPIPE if it does not ignore that signal.
        close(stdoutPipe[0]);
        posix_spawn_file_actions_adddup2(&actions, stdoutPipe[1], 1);
        break;
    case StdoutTo::Path:
        // Opened without O_CREAT or O_TRUNC, so the file must exist and is written from its start.
        posix_spawn_file_actions_addopen(&actions, 1, options.stdoutPath.c_str(), O_WRONLY, 0);
        break;
    }
    posix_spawn_file_actions_addopen(&actions, 2, files.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // Resets SIGPIPE to its default in the child, undoing the SIG_IGN set above, which the spawned
    // program would otherwise inherit.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    const int error =
        posix_spawn(&handles_->pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The program's pipe ends are closed in the runner, so the program sees end of input once the
    // runner's end closes, and a broken output pipe has no reader left.
    for (int fd : {stdinPipe[0], stdoutPipe[1]}) {
        if (fd >= 0)
            close(fd);
    }
    // Only the runner's write end of an input pipe is kept, or -1 when no pipe was asked for.
    handles_->input = stdinPipe[1];
    if (error != 0) {
        if (handles_->input >= 0)
            close(handles_->input);
        throw std::runtime_error("cannot start " + CliPath(options));
    }
}

CliProcess::~CliProcess()
{
    if (!handles_->ended) {
        Kill();
        Wait();
    }
}

bool CliProcess::Write(const std::string& bytes)
{
    std::size_t done = 0;
    while (handles_->input >= 0 && done < bytes.size()) {
        const ssize_t put = write(handles_->input, bytes.data() + done, bytes.size() - done);
        // A write cut off by a signal is retried, and a partial write continues from where it
        // stopped.
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false; // the program has stopped reading
        done += static_cast<std::size_t>(put);
    }
    return done == bytes.size();
}

void CliProcess::Kill()
{
    kill(handles_->pid, SIGKILL);
}

int CliProcess::Wait()
{
    // Closing the input first lets a program that reads to the end of its input finish, since this
    // waitpid has no time limit.
    if (handles_->input >= 0) {
        close(handles_->input);
        handles_->input = -1;
    }
    int status = 0;
    const bool waited = waitpid(handles_->pid, &status, 0) == handles_->pid;
    handles_->ended = true;
    // Returns -1 when waitpid fails or the program did not exit normally, for example when it was
    // killed by a signal.
    return waited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

long CliProcess::Id() const
{
    return static_cast<long>(handles_->pid);
}

#endif

CliOptions Feeding(StdinFrom from, std::string input)
{
    // Options that differ from the defaults only in where standard input comes from and what it
    // holds.
    CliOptions options;
    options.stdinFrom = from;
    options.input = std::move(input);
    return options;
}

CliOptions WritingTo(StdoutTo to, std::string path)
{
    // Options that differ from the defaults only in where standard output goes and, for
    // StdoutTo::Path, its file.
    CliOptions options;
    options.stdoutTo = to;
    options.stdoutPath = std::move(path);
    return options;
}

CliRun RunCli(const std::vector<std::string>& args, const CliOptions& options)
{
    const RunFiles files = FilesForRun();
    // Emptied first because closed, broken or path-directed standard output never writes this
    // file, and the previous run's output would otherwise be read.
    WriteFile(files.out, "");
    CliRun run;
    {
        // The process is destroyed at the end of this block, before the files are read.
        CliProcess process(args, options);
        // Written while the program reads; it may stop reading early.
        if (options.stdinFrom == StdinFrom::Pipe)
            process.Write(options.input);
        run.status = process.Wait();
    }
    // `outBytes` keeps the exact bytes, while `out` and `err` drop carriage returns for text
    // comparison.
    run.outBytes = ReadFile(files.out);
    run.out = WithoutCarriageReturns(run.outBytes);
    run.err = WithoutCarriageReturns(ReadFile(files.err));
    return run;
}

std::vector<std::string> Lines(const std::string& text)
{
    // Splits at each newline. A final newline adds no empty line, and empty text gives no lines.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

} // namespace banksmith::test
