#include "core/file_streams.h"

namespace banksmith {

char* LendingOutputBuffer::Lend(std::size_t size)
{
    const auto room = [this] { return static_cast<std::size_t>(epptr() - pptr()); };
    if (room() < size && traits_type::eq_int_type(overflow(traits_type::eof()), traits_type::eof()))
        return nullptr;
    return room() < size ? nullptr : pptr();
}

LendingOutputBuffer* SpaceReservingBuffer(std::ostream& out)
{
    auto* buffer = dynamic_cast<LendingOutputBuffer*>(out.rdbuf());
    return buffer != nullptr && buffer->ReservesSpace() ? buffer : nullptr;
}

OutputRoom::OutputRoom(std::ostream& out, char* buffer, std::size_t bufferSize)
    : out_(out), lender_(dynamic_cast<LendingOutputBuffer*>(out.rdbuf())), buffer_(buffer),
      bufferSize_(bufferSize)
{
}

char* OutputRoom::Take(std::size_t size)
{
    if (lender_ != nullptr)
        return lender_->Lend(size);
    return size <= bufferSize_ ? buffer_ : nullptr;
}

std::size_t OutputRoom::Capacity() const
{
    return lender_ != nullptr ? lender_->MostLent() : bufferSize_;
}

bool OutputRoom::Put(std::size_t size)
{
    if (lender_ == nullptr)
        return static_cast<bool>(out_.write(buffer_, static_cast<std::streamsize>(size)));
    lender_->Keep(size);
    return true;
}

InputFile::InputFile(const std::string& path) : buffer_(new char[STREAM_BUFFER_SIZE])
{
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
