// Files for the conversions: standard buffered streams in binary mode whose
// buffers are large enough that the system sees few large reads and writes,
// although the image moves through them in block-sized pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <string>

#include "core/cartridge_image.h"

namespace banksmith {

constexpr std::size_t STREAM_BUFFER_SIZE = std::size_t{256} * 1024;

// An output buffer that lends the room at its put position, so that a
// conversion reads each piece of data straight into it rather than into a
// block of its own first: one copy of every byte fewer. A file's buffer may
// also set disk space aside for what a conversion means to write, so that the
// writes find it allocated in one piece rather than a page at a time.
class LendingOutputBuffer : public std::streambuf {
public:
    // Whether ReserveSpace does anything: a conversion measures what it
    // expects to write only then.
    virtual bool ReservesSpace() const { return false; }
    // About `size` bytes more are to come. A hint only: the output may hold
    // fewer or more in the end.
    virtual void ReserveSpace(std::uint64_t size) { (void)size; }
    // Room for `size` bytes (at most MostLent()), what is gathered written
    // out first if there is less; nullptr once a write has failed.
    char* Lend(std::size_t size);
    virtual std::size_t MostLent() const { return static_cast<std::size_t>(epptr() - pbase()); }
    // The first `size` bytes of the room lent last are output now.
    void Keep(std::size_t size) { pbump(static_cast<int>(size)); }
};

// A stretch of memory for a read to fill.
struct ReadSpan {
    char* data;
    std::size_t size;
};

// An input buffer that can fill several stretches of memory with one read
// from the system, so that a conversion reads a run of blocks straight to
// where they are output, gaps between them, with neither a copy nor a call
// per block.
class ScatteringInputBuffer : public std::streambuf {
public:
    // Fills the spans in order from the read position, what is buffered
    // first: the bytes read, fewer only at the input's end, or -1 if a read
    // failed.
    virtual std::int64_t ReadScattered(const ReadSpan* spans, std::size_t count) = 0;
};

// The output's buffer where it sets space aside, else nullptr.
LendingOutputBuffer* SpaceReservingBuffer(std::ostream& out);

// Where a conversion reads each piece of data to be written: the room the
// output's buffer lends, or else the conversion's own buffer, then written.
class OutputRoom {
public:
    // `buffer`, of `bufferSize` bytes, serves an output that lends no room.
    OutputRoom(std::ostream& out, char* buffer, std::size_t bufferSize);
    // Room for `size` bytes, at most Capacity(); nullptr if the output
    // failed. Room taken and not put is not output.
    char* Take(std::size_t size);
    // The most room one Take may ask for.
    std::size_t Capacity() const;
    // The first `size` bytes taken are output; false if the output failed.
    bool Put(std::size_t size);

private:
    std::ostream& out_;
    LendingOutputBuffer* lender_;
    char* buffer_;
    std::size_t bufferSize_;
};

class InputFile {
public:
    explicit InputFile(const std::string& path);
    bool IsOpen() const { return stream_.is_open(); }
    std::istream& Stream() { return stream_; }

private:
    std::unique_ptr<char[]> buffer_; // outlives the stream that uses it
    std::ifstream stream_;
};

// A file buffer hands writes of a kilobyte or more straight to the system,
// one call per chunk; this one gathers everything into its own buffer first.
class GatheringFileBuffer : public LendingOutputBuffer {
public:
    GatheringFileBuffer();
    ~GatheringFileBuffer() override;
    bool Open(const std::string& path);
    bool IsOpen() const { return file_.is_open(); }
    // Writes out what is gathered and closes the file; false if any write failed.
    bool Close();

protected:
    int_type overflow(int_type ch) override;
    int sync() override;

private:
    bool Drain();

    std::unique_ptr<char[]> buffer_;
    std::filebuf file_;
};

class OutputFile {
public:
    explicit OutputFile(const std::string& path);
    bool IsOpen() const { return buffer_.IsOpen(); }
    std::ostream& Stream() { return stream_; }
    bool Close();

private:
    GatheringFileBuffer buffer_;
    std::ostream stream_;
};

} // namespace banksmith
