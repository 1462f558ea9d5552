// The few calls on file descriptors that the command line needs, the same on
// POSIX systems and on Windows, where the C run-time's descriptors stand in
// for them. All platform code of banksmith-cli is here. Calls that can fail
// return -1 (false for WriteDescriptor) with errno set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace banksmith {
struct ReadSpan;
}

namespace banksmith::cli {

// Call first in main. Makes sure descriptors 0 to 2 are open, so that no file
// opened later takes the place of a standard stream: one that is closed is
// opened on the null device the other way round (standard input for writing,
// the others for reading), so that using it fails as it would have. Makes a
// write to a pipe whose reader has gone fail with EPIPE instead of ending the
// program. On Windows, makes a console show standard output's UTF-8.
void PrepareStandardStreams();

// Writes one line to standard error. On Windows a console is given it as
// UTF-16, so that it shows any name right.
void WriteErrorLine(const std::string& line);

// Names are in the program's code page, UTF-8 on Windows too.
int OpenForReading(const std::string& name);
// Creates or empties the file; with `createNew`, fails with EEXIST instead.
int OpenForWriting(const std::string& name, bool createNew);
int CloseDescriptor(int fd);

// Reads at most `size` bytes: how many, 0 at the end.
long ReadDescriptor(int fd, char* buffer, std::size_t size);
// Reads at most what the spans hold, filling them in order, as readv does:
// how many bytes, 0 at the end. The spans hold at least one byte each. The C
// run-time on Windows has no such call and fills only the first span.
long ReadDescriptorScattered(int fd, const ReadSpan* spans, std::size_t count);
#ifdef _WIN32
constexpr bool SCATTERED_READS = false;
#else
constexpr bool SCATTERED_READS = true;
#endif
// Writes all `size` bytes.
bool WriteDescriptor(int fd, const char* data, std::size_t size);
// Moves the position as lseek does; the new position.
std::int64_t SeekDescriptor(int fd, std::int64_t offset, int whence);

// Sets disk space aside for `size` bytes of a file from `offset`, leaving its
// length as it is, so that the writes that follow find their blocks allocated
// in one piece. A hint: where the system cannot, nothing happens.
void ReserveSpace(int fd, std::int64_t offset, std::int64_t size);
// Gives back what ReserveSpace set aside past the file's end.
void ReleaseSpacePastEnd(int fd);

// Whether the descriptor reaches something of known length, a regular file
// or a disk, rather than a pipe, a terminal or another device.
bool HasLength(int fd);

// Makes a standard stream pass bytes unchanged; Windows would translate line
// ends and stop reading at a Ctrl-Z.
void SetBinaryMode(int fd);

// $TMPDIR, or /tmp; on Windows the system's temporary folder.
std::string TemporaryFolder();

// A new empty file in `folder`, open for reading and writing, that the system
// removes once it is closed, whatever way the program ends: it is unlinked at
// once where the system allows, and deleted on close on Windows.
int CreateTemporaryFile(const std::string& folder);

// Whole files or none: an output is written under a temporary name in its own
// folder, flushed to disk, and only then renamed over its name.

// True when `name` is a regular file or nothing at all: only then can a
// rename put a new file in its place. A device, a FIFO or a link is written
// directly.
bool ReplaceableByRename(const std::string& name);
// A new file ".NAME.banksmith-XXXXXX.tmp" beside `name`, open for writing, its
// name in `temporaryName`. It gets the permissions of the file that stands at
// `name`, or those a new file gets.
int CreateTemporaryBeside(const std::string& name, std::string& temporaryName);
// Flushes what the system holds of the file to the disk.
int SyncDescriptor(int fd);
// Renames `from` to `to`, replacing a file there in one step.
int RenameOver(const std::string& from, const std::string& to);
int RemoveFile(const std::string& name);

} // namespace banksmith::cli
