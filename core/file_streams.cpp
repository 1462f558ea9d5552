/*
 * Opens files for the conversions with 256 KiB buffers of their own. InputFile hands its buffer to
 * the ifstream's file buffer, while OutputFile puts an ostream over a GatheringFileBuffer. That
 * buffer collects writes in its put area and passes them to an inner filebuf in one sputn whenever
 * the area fills, syncs or closes.
 */
#include "core/file_streams.h"

namespace banksmith {

InputFile::InputFile(const std::string& path) : buffer_(new char[STREAM_BUFFER_SIZE])
{
    // The buffer is set before open, since a file buffer need not take a new buffer once I/O has
    // begun.
    stream_.rdbuf()->pubsetbuf(buffer_.get(), STREAM_BUFFER_SIZE);
    stream_.open(path, std::ios::binary);
}

GatheringFileBuffer::GatheringFileBuffer() : buffer_(new char[STREAM_BUFFER_SIZE])
{
    setp(buffer_.get(), buffer_.get() + STREAM_BUFFER_SIZE);
}

GatheringFileBuffer::~GatheringFileBuffer()
{
    Drain();
}

bool GatheringFileBuffer::Open(const std::string& path)
{
    return file_.open(path, std::ios::out | std::ios::binary | std::ios::trunc) != nullptr;
}

bool GatheringFileBuffer::Close()
{
    const bool drained = Drain();
    // The file is closed even when draining failed.
    return file_.close() != nullptr && drained;
}

GatheringFileBuffer::int_type GatheringFileBuffer::overflow(int_type ch)
{
    if (!Drain())
        return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    return traits_type::not_eof(ch);
}

int GatheringFileBuffer::sync()
{
    return Drain() && file_.pubsync() == 0 ? 0 : -1;
}

bool GatheringFileBuffer::Drain()
{
    const std::streamsize pending = pptr() - pbase();
    // The put area is reset before the write, so a failed write still leaves it empty, and the
    // gathered bytes are then lost.
    setp(buffer_.get(), buffer_.get() + STREAM_BUFFER_SIZE);
    return pending == 0 || (file_.is_open() && file_.sputn(buffer_.get(), pending) == pending);
}

OutputFile::OutputFile(const std::string& path) : stream_(&buffer_)
{
    buffer_.Open(path);
}

bool OutputFile::Close()
{
    return buffer_.Close() && !stream_.fail();
}

} // namespace banksmith
