// Files for the conversions: standard buffered streams in binary mode whose
// buffers are large enough that the system sees few large reads and writes,
// although the image moves through them in block-sized pieces.
#pragma once

#include <cstddef>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>

#include "core/source_sink.h"

namespace banksmith {

constexpr std::size_t STREAM_BUFFER_SIZE = std::size_t{256} * 1024;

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
class GatheringFileBuffer : public LendingStreamBuffer {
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
    // The conversions write through this, into the file's buffer.
    OutputSink& Sink() { return buffer_; }
    bool Close();

private:
    GatheringFileBuffer buffer_;
    std::ostream stream_;
};

} // namespace banksmith
