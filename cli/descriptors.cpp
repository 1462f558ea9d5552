/*
 * Implements each descriptor call twice, once over the Windows C run-time and Win32 and once over
 * POSIX, chosen at compile time by _WIN32, so that callers see one set of signatures with errno
 * set on failure. A whole-file output goes through CreateTemporaryBeside, WriteDescriptor,
 * SyncDescriptor and RenameOver in that order, with ReplaceableByRename deciding beforehand
 * whether that path applies. CreateTemporaryFile gives a scratch file that disappears once closed.
 * WriteDescriptor is shared by both platforms, and in builds with BANKSMITH_TEST_HOOKS each of its
 * writes first passes through a byte budget read once from the environment.
 */
#include "cli/descriptors.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <sys/stat.h>

#include "core/source_sink.h"

#ifdef _WIN32
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <csignal>
#include <sys/uio.h>
#include <unistd.h>
#endif

namespace banksmith::cli {

#ifdef _WIN32

namespace {

// The output code page found at start, which RestoreConsoleCodePage sets back at exit; it is only
// read if PrepareStandardStreams has changed the page.
UINT consoleCodePageBefore = 0;

void RestoreConsoleCodePage()
{
    SetConsoleOutputCP(consoleCodePageBefore);
}

// GetConsoleMode succeeds only on a console handle, so a file, a pipe or a descriptor with no
// handle gives null, which callers test as false.
HANDLE ConsoleOf(int fd)
{
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(fd));
    DWORD mode = 0;
    return GetConsoleMode(handle, &mode) ? handle : nullptr;
}

} // namespace

void PrepareStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        // _get_osfhandle gives -1 for a descriptor with no handle and -2 for a standard stream
        // with nothing behind it; either counts as closed, and any other value is left alone.
        const intptr_t handle = _get_osfhandle(fd);
        if (handle != -1 && handle != -2)
            continue;
        // The null device is opened the other way round, so that using the stream fails as it
        // would have while closed.
        const int null = _open("NUL", fd == 0 ? _O_WRONLY : _O_RDONLY);
        if (null >= 0 && null != fd) {
            _dup2(null, fd);
            _close(null);
        }
    }
    // Names are UTF-8: a console shows standard output right in its UTF-8
    // code page, which is given back on the way out.
    if (ConsoleOf(1) && GetConsoleOutputCP() != CP_UTF8) {
        // Saved before the switch, since the call below replaces it.
        consoleCodePageBefore = GetConsoleOutputCP();
        // The restore is registered only when the switch worked, so a refused switch leaves
        // nothing to undo.
        if (SetConsoleOutputCP(CP_UTF8))
            std::atexit(RestoreConsoleCodePage);
    }
}

void WriteErrorLine(const std::string& line)
{
    // A console takes UTF-16 whatever its code page; the C run-time would
    // hand it an unbuffered stream's bytes one at a time.
    if (const HANDLE console = ConsoleOf(2)) {
        const std::string text = line + "\r\n";
        const int size = static_cast<int>(text.size());
        // UTF-8 never takes fewer bytes than the UTF-16 units it decodes to, so `size` units
        // always suffice: "é\r\n" is 4 bytes and 3 units.
        std::wstring wide(static_cast<std::size_t>(size), L'\0');
        const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &wide[0], size);
        DWORD written = 0;
        // Writes `length`, the units actually converted, not the byte count.
        WriteConsoleW(console, wide.data(), static_cast<DWORD>(length), &written, nullptr);
        return;
    }
    std::cerr << line << std::endl;
}

int OpenForReading(const std::string& name)
{
    // _O_BINARY keeps bytes unchanged; _O_NOINHERIT keeps programs started later from getting the
    // descriptor.
    return _open(name.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

int OpenForWriting(const std::string& name, bool createNew)
{
    // _O_EXCL makes an existing file an error, while _O_TRUNC empties it; _S_IREAD | _S_IWRITE
    // apply only when the file is created.
    return _open(name.c_str(),
                 _O_WRONLY | _O_CREAT | _O_BINARY | _O_NOINHERIT | (createNew ? _O_EXCL : _O_TRUNC),
                 _S_IREAD | _S_IWRITE);
}

int CloseDescriptor(int fd)
{
    return _close(fd);
}

long ReadDescriptor(int fd, char* buffer, std::size_t size)
{
    return _read(fd, buffer, static_cast<unsigned>(size));
}

long ReadDescriptorScattered(int fd, const ReadSpan* spans, std::size_t)
{
    // The count is ignored, since only one span is filled; FdInputBuffer does not come here on
    // Windows, because SCATTERED_READS is false.
    return ReadDescriptor(fd, spans[0].data, spans[0].size);
}

namespace {

long WriteSome(int fd, const char* data, std::size_t size)
{
    return _write(fd, data, static_cast<unsigned>(size));
}

} // namespace

std::int64_t SeekDescriptor(int fd, std::int64_t offset, int whence)
{
    return _lseeki64(fd, offset, whence);
}

bool HasLength(int fd)
{
    struct _stati64 facts;
    // Only a regular file counts here, while the POSIX version also counts a block device.
    return _fstati64(fd, &facts) == 0 && (facts.st_mode & _S_IFMT) == _S_IFREG;
}

void SetBinaryMode(int fd)
{
    _setmode(fd, _O_BINARY);
}

std::string TemporaryFolder()
{
    wchar_t folder[MAX_PATH + 1];
    // GetTempPathW returns the characters written without the terminator, or the size it needs
    // when the buffer is too small, which is then above MAX_PATH; either failure falls back to the
    // current folder.
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH)
        return ".";
    return std::filesystem::path(std::wstring(folder, length)).u8string();
}

int CreateTemporaryFile(const std::string& folder)
{
    // Shared by every call, so that a second temporary file in the same process starts from a new
    // name.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::string name =
            (std::filesystem::u8path(folder) /
             ("banksmith-" + std::to_string(_getpid()) + "-" + std::to_string(counter++) + ".tmp"))
                .u8string();
        // _O_TEMPORARY: the system deletes the file when its last handle closes.
        const int fd = _open(name.c_str(),
                             _O_CREAT | _O_EXCL | _O_RDWR | _O_BINARY | _O_NOINHERIT |
                                 _O_TEMPORARY | _O_SHORT_LIVED,
                             _S_IREAD | _S_IWRITE);
        // Only a name clash tries the next number; any other error, such as a missing folder,
        // returns -1 at once with errno set, and 1000 clashes in a row give -1 too.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// NTFS allocates as it goes well enough; nothing is set aside.
void ReserveSpace(int, std::int64_t, std::int64_t) {}

// Nothing to give back, since ReserveSpace here sets nothing aside.
void ReleaseSpacePastEnd(int) {}

bool ReplaceableByRename(const std::string& name)
{
    struct _stati64 facts;
    // A missing name can be made by the rename, so only ENOENT counts as replaceable; any other
    // stat failure does not.
    if (_stati64(name.c_str(), &facts) != 0)
        return errno == ENOENT;
    if ((facts.st_mode & _S_IFMT) != _S_IFREG)
        return false;
    // A link is written through, as on POSIX systems.
    const DWORD attributes = GetFileAttributesA(name.c_str());
    // A file whose attributes cannot be read is not replaced either.
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

int CreateTemporaryBeside(const std::string& name, std::string& temporaryName)
{
    const std::filesystem::path target = std::filesystem::u8path(name);
    // No mkstemp here: a name made from the process id, the clock and a
    // counter, created only if no file has it.
    static unsigned counter = 0;
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char unique[32];
        // Masking to 24 bits gives exactly six hex digits, and the counter changes them on every
        // attempt; "out.cpr" gets a name like ".out.cpr.banksmith-<six digits>.tmp".
        std::snprintf(unique, sizeof unique, "%06x",
                      static_cast<unsigned>((static_cast<unsigned long>(_getpid()) * 7919u +
                                             GetTickCount() + counter++) &
                                            0xFFFFFF));
        // The temporary goes in the target's own folder, so that the final rename does not cross
        // volumes.
        temporaryName =
            (target.parent_path() / std::filesystem::u8path("." + target.filename().u8string() +
                                                            ".banksmith-" + unique + ".tmp"))
                .u8string();
        const int fd =
            _open(temporaryName.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY | _O_NOINHERIT,
                  _S_IREAD | _S_IWRITE);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

int SyncDescriptor(int fd)
{
    // _commit is FlushFileBuffers on the file's handle.
    return _commit(fd);
}

int RenameOver(const std::string& from, const std::string& to)
{
    // MOVEFILE_WRITE_THROUGH makes the call return only once the move has reached the disk.
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return 0;
    const DWORD error = GetLastError();
    // Win32 errors are mapped to errno for the caller's message: denied access or a sharing clash
    // gives EACCES, a full disk ENOSPC, and anything else EIO.
    errno = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? EACCES
            : error == ERROR_DISK_FULL                                       ? ENOSPC
                                                                             : EIO;
    return -1;
}

int RemoveFile(const std::string& name)
{
    return _unlink(name.c_str());
}

#else

void PrepareStandardStreams()
{
    for (int fd = 0; fd <= 2; ++fd) {
        // F_GETFD fails with EBADF only on a closed descriptor; any other result leaves it alone.
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open takes the lowest free number, and the loop has already filled every lower one, so
        // this is normally fd itself and dup2 is needed only otherwise.
        const int null = open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
    // With SIGPIPE ignored, a write to a pipe with no reader returns EPIPE, and WriteDescriptor
    // reports it as a failed write.
    std::signal(SIGPIPE, SIG_IGN);
}

int OpenForReading(const std::string& name)
{
    // O_CLOEXEC keeps programs started later from inheriting the descriptor.
    return open(name.c_str(), O_RDONLY | O_CLOEXEC);
}

int OpenForWriting(const std::string& name, bool createNew)
{
    return open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (createNew ? O_EXCL : O_TRUNC),
                0666);
}

int CloseDescriptor(int fd)
{
    return close(fd);
}

long ReadDescriptor(int fd, char* buffer, std::size_t size)
{
    for (;;) {
        // Only EINTR, a signal before any byte arrived, retries; a count or any other error goes
        // back as it is.
        const long got = static_cast<long>(read(fd, buffer, size));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

long ReadDescriptorScattered(int fd, const ReadSpan* spans, std::size_t count)
{
    constexpr std::size_t MAX_SPANS = 64; // well under IOV_MAX everywhere
    iovec vectors[MAX_SPANS];
    // At most 64 spans go to one readv; with more, the caller's loop asks again for the rest, as
    // ReadScattered does.
    const std::size_t used = count < MAX_SPANS ? count : MAX_SPANS;
    for (std::size_t i = 0; i < used; ++i)
        vectors[i] = {spans[i].data, spans[i].size};
    for (;;) {
        const long got = static_cast<long>(readv(fd, vectors, static_cast<int>(used)));
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

namespace {

long WriteSome(int fd, const char* data, std::size_t size)
{
    for (;;) {
        const long put = static_cast<long>(write(fd, data, size));
        if (put >= 0 || errno != EINTR)
            return put;
    }
}

} // namespace

std::int64_t SeekDescriptor(int fd, std::int64_t offset, int whence)
{
    return lseek(fd, static_cast<off_t>(offset), whence);
}

bool HasLength(int fd)
{
    struct stat facts;
    // A block device counts as having a length, unlike a pipe, terminal or character device.
    return fstat(fd, &facts) == 0 && (S_ISREG(facts.st_mode) || S_ISBLK(facts.st_mode));
}

void SetBinaryMode(int) {}

void ReserveSpace(int fd, std::int64_t offset, std::int64_t size)
{
#ifdef __linux__
    (void)fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset), static_cast<off_t>(size));
#else
    (void)fd, (void)offset, (void)size;
#endif
}

void ReleaseSpacePastEnd(int fd)
{
    // Cutting a file to its own length frees the blocks past it.
    struct stat facts;
    // Only a regular file is cut, and to the length it already has, so no data is lost.
    if (fstat(fd, &facts) == 0 && S_ISREG(facts.st_mode))
        (void)ftruncate(fd, facts.st_size);
}

void WriteErrorLine(const std::string& line)
{
    std::cerr << line << std::endl;
}

std::string TemporaryFolder()
{
    const char* folder = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset.
    return folder && *folder ? folder : "/tmp";
}

int CreateTemporaryFile(const std::string& folder)
{
    // mkstemp replaces the six Xs in place and creates the file exclusively.
    std::string name = (std::filesystem::path(folder) / "banksmith-XXXXXX").string();
    const int fd = mkstemp(&name[0]);
    // Once unlinked, the open descriptor is the only way to the file, so the system frees it on
    // close or at process end, however the program ends.
    if (fd >= 0)
        unlink(name.c_str());
    return fd;
}

bool ReplaceableByRename(const std::string& name)
{
    struct stat facts;
    if (lstat(name.c_str(), &facts) != 0)
        return errno == ENOENT;
    // lstat reports a link itself rather than its target, so a link is never replaced but written
    // through.
    return S_ISREG(facts.st_mode);
}

int CreateTemporaryBeside(const std::string& name, std::string& temporaryName)
{
    const std::filesystem::path target(name);
    temporaryName =
        (target.parent_path() / ("." + target.filename().string() + ".banksmith-XXXXXX.tmp"))
            .string();
    // The 4 keeps ".tmp" as a suffix, so it is the six Xs before it that are replaced.
    const int fd = mkstemps(&temporaryName[0], 4);
    if (fd < 0)
        return -1;
    (void)fcntl(fd, F_SETFD, FD_CLOEXEC);
    // mkstemp makes the file 0600; the result is to have the mode of the
    // file it replaces, or what the umask gives a new file.
    struct stat facts;
    mode_t mode = 0;
    if (stat(name.c_str(), &facts) == 0) {
        // 07777 keeps the permission bits with setuid, setgid and sticky, and drops the file type.
        mode = facts.st_mode & 07777;
    } else {
        // The umask can only be read by setting it, so it is set back at once; with 022, a new
        // file gets 0666 & ~022 = 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    (void)fchmod(fd, mode);
    return fd;
}

int SyncDescriptor(int fd)
{
    int result = 0;
    // Retried only while a signal interrupts; any other error is returned.
    do
        result = fsync(fd);
    while (result != 0 && errno == EINTR);
    return result;
}

int RenameOver(const std::string& from, const std::string& to)
{
    // rename replaces a file at `to` in one step, so a reader sees either the old file or the new
    // one.
    if (rename(from.c_str(), to.c_str()) != 0)
        return -1;
    // The rename itself reaches the disk with the folder's entry.
    std::string folder = std::filesystem::path(to).parent_path().string();
    // A bare name such as "out.cpr" has an empty parent, which means the current folder.
    const int folderFd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_CLOEXEC);
    if (folderFd >= 0) {
        (void)fsync(folderFd);
        close(folderFd);
    }
    return 0;
}

int RemoveFile(const std::string& name)
{
    return unlink(name.c_str());
}

#endif

#ifdef BANKSMITH_TEST_HOOKS

namespace {

// Test builds only, so that tests can fail a write part way as a full disk
// does, or end the program there as a kill does: once N bytes are written in
// all, BANKSMITH_TEST_FAIL_WRITE_AFTER=N fails every write with ENOSPC, and
// BANKSMITH_TEST_KILL_WRITE_AFTER=N ends the process at once.
long long WriteLimit(const char* variable)
{
    const char* text = std::getenv(variable);
    // Unset or empty gives -1, meaning no limit.
    return text && *text ? std::atoll(text) : -1;
}

bool StopsWrite(std::size_t& size)
{
    static const long long failAfter = WriteLimit("BANKSMITH_TEST_FAIL_WRITE_AFTER");
    static const long long killAfter = WriteLimit("BANKSMITH_TEST_KILL_WRITE_AFTER");
    static long long written = 0;
    // When both are set, the kill limit wins.
    const long long limit = killAfter >= 0 ? killAfter : failAfter;
    if (limit < 0)
        return false;
    // Once the budget is spent, a kill limit ends the process before errno is set; a fail limit
    // makes this and every later write fail with ENOSPC.
    if (written >= limit) {
        if (killAfter >= 0) {
#ifdef _WIN32
            TerminateProcess(GetCurrentProcess(), 137);
#else
            raise(SIGKILL);
#endif
        }
        errno = ENOSPC;
        return true;
    }
    const long long room = limit - written;
    // With a limit of 100, 90 written and 30 asked, only 10 pass and `written` reaches 100; the
    // loop in WriteDescriptor then asks again and is stopped.
    if (static_cast<long long>(size) > room)
        size = static_cast<std::size_t>(room);
    written += static_cast<long long>(size);
    return false;
}

} // namespace

#endif

bool WriteDescriptor(int fd, const char* data, std::size_t size)
{
    // A write may take fewer bytes than asked, so the loop goes on from where it stopped.
    while (size > 0) {
#ifdef BANKSMITH_TEST_HOOKS
        std::size_t allowed = size;
        if (StopsWrite(allowed))
            return false;
        const long put = WriteSome(fd, data, allowed);
#else
        const long put = WriteSome(fd, data, size);
#endif
        if (put <= 0) {
            // A write that takes no bytes would loop forever, so it fails with EIO.
            if (put == 0)
                errno = EIO;
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

} // namespace banksmith::cli
