// Where a conversion reads and writes. A source reads from a stream and a
// sink writes to one; both have plain defaults, and an input or output that
// can do better says so by overriding them: a source that fills many stretches
// of memory with one read from the system, a sink that lends the room of its
// own buffer (so the data is read straight into it, one copy fewer) or sets
// disk space aside for what is to come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <streambuf>

#include "core/cartridge_image.h"

namespace banksmith {

enum class ReadStatus {
    Full,   // every byte asked for was read
    Ended,  // the input ended first; what was read is in the buffer
    Failed, // the input failed for another reason than its end
};

// Reads up to `size` bytes into `buffer`; `got` tells how many arrived.
ReadStatus ReadBytes(std::istream& in, char* buffer, std::size_t size, std::size_t& got);

// A stretch of memory for a read to fill.
struct ReadSpan {
    char* data;
    std::size_t size;
};

class InputSource {
public:
    explicit InputSource(std::istream& in) : in_(in) {}
    virtual ~InputSource() = default;
    InputSource(const InputSource&) = delete;
    InputSource& operator=(const InputSource&) = delete;

    // For all but reading spans: single reads, positions, the length.
    std::istream& Stream() const { return in_; }

    // Fills the spans in order; `got` tells how many bytes arrived in all.
    // The plain source reads one span after the other.
    virtual ReadStatus ReadSpans(const ReadSpan* spans, std::size_t count, std::size_t& got);

    // Whether ReadSpans fills many spans with one read: only then does a
    // conversion gather runs of blocks into one read.
    virtual bool ReadsScattered() const { return false; }

private:
    std::istream& in_;
};

class OutputSink {
public:
    virtual ~OutputSink() = default;

    // Room for `size` bytes, at most MostLent(), for the conversion to fill;
    // nullptr once the output has failed. Room lent and not kept is not output.
    virtual char* Lend(std::size_t size) = 0;
    virtual std::size_t MostLent() const = 0;
    // The first `size` bytes of the room lent last are output; false if the
    // output failed.
    virtual bool Keep(std::size_t size) = 0;
    // Writes out all that was kept; false if this or an earlier write failed.
    virtual bool Flush() = 0;

    // Whether ReserveSpace does anything: a conversion measures what it
    // expects to write only then.
    virtual bool ReservesSpace() const { return false; }
    // About `size` bytes more are to come. A hint only: the output may hold
    // fewer or more in the end.
    virtual void ReserveSpace(std::uint64_t size) { (void)size; }
};

// The plain sink: lends a buffer of its own, of one chunk, and writes what is
// kept of it to the stream.
class StreamSink : public OutputSink {
public:
    explicit StreamSink(std::ostream& out) : out_(out) {}

    char* Lend(std::size_t size) override { return size <= sizeof buffer_ ? buffer_ : nullptr; }
    std::size_t MostLent() const override { return sizeof buffer_; }
    bool Keep(std::size_t size) override;
    bool Flush() override;

private:
    std::ostream& out_;
    char buffer_[CPR_CHUNK_SIZE] = {};
};

// A stream buffer that is a sink too: it lends the room at its put position.
// Its overflow makes room by writing out what is gathered.
class LendingStreamBuffer : public std::streambuf, public OutputSink {
public:
    char* Lend(std::size_t size) override;
    std::size_t MostLent() const override { return static_cast<std::size_t>(epptr() - pbase()); }
    bool Keep(std::size_t size) override;
    bool Flush() override { return pubsync() == 0; }
};

} // namespace banksmith
