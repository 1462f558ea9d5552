// Stream buffers over a file descriptor, so that files, standard input and
// output, pipes and temporary files all read and write the same way. Each
// keeps a buffer, of STREAM_BUFFER_SIZE unless told otherwise, so that the system sees few large
// reads and writes while the image moves in block-sized pieces, and remembers
// the system's error number of its first failure for the message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <streambuf>
#include <vector>

#include "core/file_streams.h"
#include "core/source_sink.h"

namespace banksmith::cli {

// Seeks keep what is buffered: measuring a file (to its end and back) and
// asking for the position read nothing again.
class FdInputBuffer : public std::streambuf {
public:
    // `seekable`: positions may be asked for and set, which measures the
    // input; left false for pipes and devices, which then cannot be measured.
    FdInputBuffer(int fd, bool seekable, std::size_t bufferSize = STREAM_BUFFER_SIZE);
    int Error() const { return error_; }

    // Fills the spans in order from the read position, what is buffered
    // first, then past it into the spans themselves where the system reads
    // scattered: the bytes read, fewer only at the input's end, or -1 if a
    // read failed.
    std::int64_t ReadScattered(const ReadSpan* spans, std::size_t count);

protected:
    // A failed read throws, so that the stream sets badbit: a failure then
    // differs from the input's end.
    int_type underflow() override;
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override;
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

private:
    std::int64_t Position() const;
    // One span after another through the buffer, where a call per span would
    // cost more than the copy.
    std::int64_t ReadThroughBuffer(const ReadSpan* spans, std::size_t count);
    // Moves the descriptor to `position` for the next read; false if it failed.
    bool ReadFrom(std::int64_t position);
    void ServeFromBuffer(std::int64_t position);

    int fd_;
    bool seekable_;
    int error_ = 0;
    std::size_t bufferSize_;
    std::unique_ptr<char[]> buffer_;
    std::int64_t bufferStart_ = 0;   // the file offset of the buffer's first byte
    std::int64_t filled_ = 0;        // bytes of the buffer that hold the file
    std::int64_t descriptorAt_ = 0;  // where the next read of fd_ starts
    bool inBuffer_ = true;           // the position is the get pointer's
    std::int64_t position_ = 0;      // the position, when it is not
    std::vector<ReadSpan> unfilled_; // ReadScattered's, kept for its room
};

// The input as a conversion's source: a run of blocks, with the record
// headers between them, is read with one call where the system reads
// scattered, and with one call per span from its buffer elsewhere.
class FdInputSource : public InputSource {
public:
    FdInputSource(std::istream& stream, FdInputBuffer& buffer)
        : InputSource(stream), buffer_(buffer)
    {
    }
    ReadStatus ReadSpans(const ReadSpan* spans, std::size_t count, std::size_t& got) override;
    bool ReadsScattered() const override { return true; }

private:
    FdInputBuffer& buffer_;
};

// A conversion's sink: it lends the room of its buffer, and sets disk space
// aside in a file of its own.
//
// Writes to a file of its own end on a multiple of the buffer size in the
// file, but for the last, the rest kept for the next write: the system's
// cache then takes each write in whole pieces of its own (pages, and larger
// ones at 256 KiB), rather than completing one that the write before left
// half filled. The buffer is about twice what it lends at most, for what it
// keeps.
class FdOutputBuffer : public LendingStreamBuffer {
public:
    // `ownFile`: a file the program has just created or emptied, where disk
    // space may be set aside; not standard output, whose file others share.
    FdOutputBuffer(int fd, bool ownFile, std::size_t bufferSize = STREAM_BUFFER_SIZE);
    // Writes out all that is gathered; false if this or any earlier write failed.
    bool Flush() override;
    // Gives back the space set aside that the output did not fill.
    void ReleaseUnusedSpace();
    int Error() const { return error_; }

    std::size_t MostLent() const override { return bufferSize_; }
    bool ReservesSpace() const override { return ownFile_; }
    void ReserveSpace(std::uint64_t size) override;

protected:
    int_type overflow(int_type ch) override;
    int sync() override;

private:
    // All that is gathered, or with `aligned` what ends on a multiple of the
    // buffer size in the file.
    bool Drain(bool aligned);
    std::size_t PutAreaSize() const;

    int fd_;
    bool ownFile_;
    bool reserved_ = false;
    int error_ = 0;
    std::size_t bufferSize_;
    std::uint64_t written_ = 0;
    std::unique_ptr<char[]> buffer_;
};

} // namespace banksmith::cli
