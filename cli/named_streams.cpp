/*
 * Opens the files a command names as raw descriptors, with "-" meaning descriptor 0 for input or 1
 * for output, and layers a buffer and a stream over each. An input that must be seekable but has
 * no length is first spooled into a temporary file, which then replaces the original descriptor. A
 * WholeFile output is written to a temporary file beside its name: Close flushes it, syncs it and
 * closes it, then Commit renames it into place. The destructor removes any temporary file left
 * uncommitted. Described turns the last errno or buffer error into message text.
 */
#include "cli/named_streams.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/descriptors.h"
#include "cli/exit_status.h"
#include "cli/fd_streambuf.h"
#include "core/file_streams.h"

namespace banksmith::cli {

namespace {

// Zero gives empty text, so a failure with no system cause carries no reason.
std::string SystemText(int error)
{
    return error == 0 ? std::string() : std::strerror(error);
}

// Copies what is left of `from` to a new temporary file through one buffer,
// and sets the copy's position to its start. `copy` is the copy's descriptor
// once it is made, the copy failed or not.
ConversionResult CopyToTemporaryFile(int from, std::int64_t limit, int& copy, std::string& reason)
{
    const std::string folder = TemporaryFolder();
    copy = CreateTemporaryFile(folder);
    if (copy < 0) {
        // errno is saved before Quoted and string building can overwrite it.
        const int error = errno;
        reason = "cannot make its temporary copy in " + Quoted(folder) + ": " + SystemText(error);
        return ConversionResult::ReadFailed;
    }
    std::unique_ptr<char[]> buffer(new char[STREAM_BUFFER_SIZE]);
    std::int64_t total = 0;
    for (;;) {
        const long got = ReadDescriptor(from, buffer.get(), STREAM_BUFFER_SIZE);
        if (got < 0) {
            reason = SystemText(errno);
            return ConversionResult::ReadFailed;
        }
        if (got == 0)
            break;
        total += got;
        // The limit is tested before the block is written, so the copy never exceeds it: with a
        // limit of 100 and reads of 64, the second read makes 128 and returns with only 64
        // written.
        if (limit != kNoSpoolLimit && total > limit)
            return ConversionResult::InputTooLarge;
        if (!WriteDescriptor(copy, buffer.get(), static_cast<std::size_t>(got))) {
            const int error = errno;
            reason =
                "cannot write its temporary copy in " + Quoted(folder) + ": " + SystemText(error);
            return ConversionResult::ReadFailed;
        }
    }
    // Rewinding lets the buffer read the copy from its first byte.
    if (SeekDescriptor(copy, 0, SEEK_SET) != 0) {
        reason = SystemText(errno);
        return ConversionResult::ReadFailed;
    }
    return ConversionResult::Done;
}

} // namespace

std::filesystem::path PathOfName(const std::string& name)
{
    return std::filesystem::u8path(name);
}

bool NamesSameFile(const std::string& first, const std::string& second)
{
    if (first == kStandardStream || second == kStandardStream)
        return false;
    try {
        return NameSameFile(PathOfName(first), PathOfName(second));
    } catch (const std::exception&) {
        return false; // not a name at all in UTF-8: the opens report it
    }
}

NamedInput::NamedInput(std::string name) : name_(std::move(name)) {}

NamedInput::~NamedInput()
{
    Close();
}

void NamedInput::Close()
{
    // The source refers to the stream and the buffer, so it goes first, and the stream is detached
    // before its buffer is destroyed.
    source_.reset();
    stream_.rdbuf(nullptr);
    buffer_.reset();
    Adopt(-1);
}

void NamedInput::Adopt(int fd)
{
    // Descriptor 0 or 1 is never owned, so a standard stream stays open.
    if (ownsFd_)
        CloseDescriptor(fd_);
    fd_ = fd;
    ownsFd_ = fd >= 0;
}

ConversionResult NamedInput::Open(InputAccess access, std::int64_t spoolLimit)
{
    if (IsStandard()) {
        fd_ = 0;
        SetBinaryMode(fd_);
    } else {
        const int fd = OpenForReading(name_);
        if (fd < 0) {
            reason_ = SystemText(errno);
            return ConversionResult::InputOpenFailed;
        }
        Adopt(fd);
    }
    // HasLength decides whether seeking works; a pipe or device fails it.
    bool seekable = HasLength(fd_);
    if (access == InputAccess::Seekable && !seekable) {
        int copy = -1;
        const ConversionResult copied = CopyToTemporaryFile(fd_, spoolLimit, copy, reason_);
        // Adopting closes the opened input and holds the copy even when copying failed, so the
        // copy is still closed later; a copy of -1 holds nothing.
        Adopt(copy);
        if (copied != ConversionResult::Done)
            return copied;
        seekable = true;
    }
    buffer_ = std::make_unique<FdInputBuffer>(fd_, seekable);
    stream_.rdbuf(buffer_.get());
    source_ = std::make_unique<FdInputSource>(stream_, *buffer_);
    return ConversionResult::Done;
}

InputSource& NamedInput::Source()
{
    return *source_;
}

Endpoint NamedInput::Described() const
{
    Endpoint endpoint{IsStandard() ? "standard input" : "input file " + Quoted(name_), reason_,
                      !IsStandard()};
    // A read error kept in the buffer supplies the reason when Open recorded none.
    if (endpoint.reason.empty() && buffer_)
        endpoint.reason = SystemText(buffer_->Error());
    return endpoint;
}

NamedOutput::NamedOutput(std::string name) : name_(std::move(name)) {}

NamedOutput::~NamedOutput()
{
    // Only a direct output is flushed here; an uncommitted temporary is removed below anyway.
    if (buffer_ && temporary_.empty()) {
        buffer_->Flush();
        buffer_->ReleaseUnusedSpace();
    }
    if (ownsFd_)
        CloseDescriptor(fd_);
    if (!temporary_.empty())
        RemoveFile(temporary_);
}

ConversionResult NamedOutput::Open(OutputMode mode)
{
    if (IsStandard()) {
        fd_ = 1;
        SetBinaryMode(fd_);
    } else {
        // WholeFile falls back to writing the name directly when ReplaceableByRename refuses it.
        fd_ = mode == OutputMode::WholeFile && ReplaceableByRename(name_)
                  ? CreateTemporaryBeside(name_, temporary_)
                  : OpenForWriting(name_, mode == OutputMode::CreateNew);
        wholeFile_ = !temporary_.empty();
        if (fd_ < 0) {
            // Clearing the name keeps the destructor from removing a file under it.
            temporary_.clear();
            error_ = errno;
            return ConversionResult::OutputOpenFailed;
        }
        ownsFd_ = true;
    }
    buffer_ = std::make_unique<FdOutputBuffer>(fd_, ownsFd_);
    stream_.rdbuf(buffer_.get());
    return ConversionResult::Done;
}

OutputSink& NamedOutput::Sink()
{
    return *buffer_;
}

ConversionResult NamedOutput::Close()
{
    bool written = buffer_ && buffer_->Flush() && !stream_.bad();
    if (buffer_)
        buffer_->ReleaseUnusedSpace();
    if (ownsFd_) {
        ownsFd_ = false;
        // Only a temporary file is synced, so the rename in Commit replaces the name with data
        // already on disk.
        if (written && !temporary_.empty() && SyncDescriptor(fd_) != 0) {
            error_ = errno;
            written = false;
        }
        // A close error replaces error_ only when nothing failed before, so the first cause is the
        // one reported.
        if (CloseDescriptor(fd_) != 0 && written) {
            error_ = errno;
            written = false;
        }
    }
    return written ? ConversionResult::Done : ConversionResult::WriteFailed;
}

ConversionResult NamedOutput::Commit()
{
    if (temporary_.empty())
        return ConversionResult::Done;
    const bool renamed = RenameOver(temporary_, name_) == 0;
    if (!renamed) {
        error_ = errno;
        // On a failed rename the temporary goes and the output's name keeps what stood there.
        RemoveFile(temporary_);
    }
    temporary_.clear();
    return renamed ? ConversionResult::Done : ConversionResult::WriteFailed;
}

Endpoint NamedOutput::Described() const
{
    // An error from opening, closing or renaming takes precedence over the buffer's write error.
    const int error = error_ != 0 ? error_ : buffer_ ? buffer_->Error() : 0;
    return {IsStandard() ? "standard output" : "output file " + Quoted(name_), SystemText(error),
            !IsStandard(), wholeFile_};
}

} // namespace banksmith::cli
