/*
 * Puts descriptors behind iostreams. FdInputBuffer keeps one window of input in its buffer and
 * tracks where the descriptor stands, so it seeks only when needed and can seek back within the
 * window without reading again; FdInputSource hands span reads to it, which then go straight into
 * the caller's memory where readv exists. FdOutputBuffer gathers output and, for a file it owns,
 * writes it in whole multiples of its buffer size. Failures are kept as errno values in error_;
 * input failures reach callers as ios_base::failure from underflow or as -1 from the span reads.
 */
#include "cli/fd_streambuf.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ios>
#include <istream>
#include <vector>

#include "cli/descriptors.h"
#include "core/file_streams.h"

namespace banksmith::cli {

// bufferStart_ is the offset of the buffer's first byte, filled_ how many of its bytes are valid,
// descriptorAt_ where the descriptor stands, and position_ the read position while the buffer is
// not being served; the empty get area sends the first read to underflow.
FdInputBuffer::FdInputBuffer(int fd, bool seekable, std::size_t bufferSize)
    : fd_(fd), seekable_(seekable), bufferSize_(bufferSize), buffer_(new char[bufferSize])
{
    setg(buffer_.get(), buffer_.get(), buffer_.get());
    if (seekable_) {
        // Standard input may be a file that another program has read from.
        const std::int64_t at = SeekDescriptor(fd_, 0, SEEK_CUR);
        // A failed seek counts as offset 0.
        descriptorAt_ = bufferStart_ = at < 0 ? 0 : at;
    }
    position_ = bufferStart_;
}

std::int64_t FdInputBuffer::Position() const
{
    // Position is taken from the get pointer while the buffer is served, and from position_
    // otherwise.
    return inBuffer_ ? bufferStart_ + (gptr() - eback()) : position_;
}

void FdInputBuffer::ServeFromBuffer(std::int64_t position)
{
    inBuffer_ = true;
    // The get area covers every valid byte, with the get pointer at `position`, so a later seek
    // back within it reads nothing.
    setg(buffer_.get(), buffer_.get() + (position - bufferStart_), buffer_.get() + filled_);
}

bool FdInputBuffer::ReadFrom(std::int64_t position)
{
    // A descriptor that cannot seek is only read forward and is never moved.
    if (seekable_ && descriptorAt_ != position) {
        if (SeekDescriptor(fd_, position, SEEK_SET) < 0) {
            error_ = errno;
            return false;
        }
        descriptorAt_ = position;
    }
    return true;
}

FdInputBuffer::int_type FdInputBuffer::underflow()
{
    if (gptr() < egptr())
        return traits_type::to_int_type(*gptr());
    const std::int64_t next = Position();
    // With 4096 bytes buffered from 0, a seek to 100 followed by reading is served here; a read at
    // 5000 falls through, moves the descriptor from 4096 to 5000 and refills.
    if (next >= bufferStart_ && next < bufferStart_ + filled_) {
        ServeFromBuffer(next);
        return traits_type::to_int_type(*gptr());
    }
    if (!ReadFrom(next))
        throw std::ios_base::failure("seek failed");
    const long got = ReadDescriptor(fd_, buffer_.get(), bufferSize_);
    if (got < 0) {
        error_ = errno;
        throw std::ios_base::failure("read failed");
    }
    bufferStart_ = next;
    filled_ = got;
    // After a read the descriptor stands just past the bytes that are now buffered.
    descriptorAt_ = next + got;
    ServeFromBuffer(next);
    // A read of 0 bytes is the end of input.
    return got == 0 ? traits_type::eof() : traits_type::to_int_type(*gptr());
}

std::int64_t FdInputBuffer::ReadScattered(const ReadSpan* spans, std::size_t count)
{
    if (!SCATTERED_READS)
        return ReadThroughBuffer(spans, count);
    // What the spans still want past what is buffered, empty ones left out.
    std::vector<ReadSpan>& rest = unfilled_;
    // unfilled_ is a member, so its capacity is kept from call to call.
    rest.clear();
    std::int64_t total = 0;
    for (std::size_t i = 0; i < count; ++i) {
        // Buffered bytes go first; once they run out, each later span is copied nothing and is
        // queued whole.
        const std::size_t buffered = static_cast<std::size_t>(egptr() - gptr());
        const std::size_t copied = buffered < spans[i].size ? buffered : spans[i].size;
        std::memcpy(spans[i].data, gptr(), copied);
        gbump(static_cast<int>(copied));
        total += static_cast<std::int64_t>(copied);
        if (copied < spans[i].size)
            rest.push_back({spans[i].data + copied, spans[i].size - copied});
    }
    if (rest.empty())
        return total;

    // The bytes still wanted start just past the buffered ones that were copied.
    const std::int64_t start = Position();
    if (!ReadFrom(start))
        return -1;
    std::size_t first = 0;
    while (first < rest.size()) {
        // Bytes go straight into the caller's spans, not through the buffer.
        const long got = ReadDescriptorScattered(fd_, rest.data() + first, rest.size() - first);
        if (got < 0) {
            error_ = errno;
            return -1;
        }
        if (got == 0)
            break;
        descriptorAt_ += got;
        total += got;
        // A pipe or a signal may fill less than asked.
        for (std::size_t left = static_cast<std::size_t>(got); left > 0;) {
            ReadSpan& span = rest[first];
            const std::size_t taken = left < span.size ? left : span.size;
            span.data += taken;
            span.size -= taken;
            left -= taken;
            if (span.size == 0)
                ++first;
        }
    }
    // The buffer keeps its bytes for a seek back; reading goes on from the
    // descriptor.
    inBuffer_ = false;
    // The next read continues from the descriptor, since the buffer does not hold the bytes just
    // read.
    position_ = descriptorAt_;
    setg(buffer_.get(), buffer_.get(), buffer_.get());
    return total;
}

std::int64_t FdInputBuffer::ReadThroughBuffer(const ReadSpan* spans, std::size_t count)
{
    std::int64_t total = 0;
    try {
        for (std::size_t i = 0; i < count; ++i) {
            const std::streamsize wanted = static_cast<std::streamsize>(spans[i].size);
            // sgetn reads through underflow, which throws ios_base::failure on a failed seek or
            // read; that is turned into -1 below.
            const std::streamsize got = sgetn(spans[i].data, wanted);
            total += got;
            if (got < wanted)
                break;
        }
    } catch (const std::ios_base::failure&) {
        return -1;
    }
    return total;
}

ReadStatus FdInputSource::ReadSpans(const ReadSpan* spans, std::size_t count, std::size_t& got)
{
    std::istream& in = Stream();
    // A stream that has already failed or ended goes to the base class, which handles it without
    // touching the descriptor.
    if (!in.good())
        return InputSource::ReadSpans(spans, count, got);
    got = 0;
    std::size_t wanted = 0;
    for (std::size_t i = 0; i < count; ++i)
        wanted += spans[i].size;
    const std::int64_t read = buffer_.ReadScattered(spans, count);
    if (read < 0) {
        in.setstate(std::ios::badbit);
        return ReadStatus::Failed;
    }
    got = static_cast<std::size_t>(read);
    // Only a full read is Full; fewer bytes with no error means the input ended, and the stream is
    // marked as at its end.
    if (got == wanted)
        return ReadStatus::Full;
    in.setstate(std::ios::eofbit | std::ios::failbit);
    return ReadStatus::Ended;
}

FdInputBuffer::pos_type FdInputBuffer::seekoff(off_type offset, std::ios_base::seekdir dir,
                                               std::ios_base::openmode)
{
    // A descriptor that cannot seek refuses every seek, as streambuf does, with -1.
    if (!seekable_)
        return pos_type(off_type(-1));
    std::int64_t target = offset;
    if (dir == std::ios_base::cur) {
        target += Position();
    } else if (dir == std::ios_base::end) {
        // Finding the end moves the descriptor there, so descriptorAt_ follows it.
        const std::int64_t end = SeekDescriptor(fd_, 0, SEEK_END);
        if (end < 0)
            return pos_type(off_type(-1));
        descriptorAt_ = end;
        target += end;
    }
    if (target < 0)
        return pos_type(off_type(-1));
    // The buffer keeps its bytes whatever the position: a seek away and
    // back, as measuring does, reads nothing again.
    if (target >= bufferStart_ && target <= bufferStart_ + filled_) {
        // The end of the buffered bytes counts too: the get area is then empty, and the next read
        // goes to the descriptor.
        ServeFromBuffer(target);
    } else {
        inBuffer_ = false;
        position_ = target;
        setg(buffer_.get(), buffer_.get(), buffer_.get());
    }
    return pos_type(off_type(target));
}

FdInputBuffer::pos_type FdInputBuffer::seekpos(pos_type position, std::ios_base::openmode which)
{
    return seekoff(off_type(position), std::ios_base::beg, which);
}

FdOutputBuffer::FdOutputBuffer(int fd, bool ownFile, std::size_t bufferSize)
    : fd_(fd), ownFile_(ownFile), bufferSize_(bufferSize), buffer_(new char[2 * bufferSize])
{
    // The buffer holds twice bufferSize, but one byte less is lent, as PutAreaSize explains.
    setp(buffer_.get(), buffer_.get() + PutAreaSize());
}

void FdOutputBuffer::ReserveSpace(std::uint64_t size)
{
    if (!ownFile_ || size == 0)
        return;
    // The space is reserved from where the gathered bytes will land, which is the descriptor's
    // position plus what is still pending.
    const std::int64_t at = SeekDescriptor(fd_, 0, SEEK_CUR);
    if (at < 0)
        return;
    cli::ReserveSpace(fd_, at + (pptr() - pbase()), static_cast<std::int64_t>(size));
    reserved_ = true;
}

void FdOutputBuffer::ReleaseUnusedSpace()
{
    if (reserved_)
        ReleaseSpacePastEnd(fd_);
    reserved_ = false;
}

std::size_t FdOutputBuffer::PutAreaSize() const
{
    // With room for less than twice the most it lends, what is gathered when
    // a lend finds too little room reaches past exactly one multiple of the
    // buffer size: each write but the last is of the buffer size.
    return 2 * bufferSize_ - 1;
}

bool FdOutputBuffer::Flush()
{
    return Drain(false);
}

bool FdOutputBuffer::Drain(bool aligned)
{
    const std::size_t pending = static_cast<std::size_t>(pptr() - pbase());
    std::size_t kept = 0;
    // With a bufferSize of 4096, none written yet and 8191 pending, 4095 are kept and 4096
    // written; the next full drain again writes 4096, so each write ends on a multiple of the
    // size.
    if (aligned && ownFile_)
        kept = std::min<std::size_t>(pending, (written_ + pending) % bufferSize_);
    const std::size_t put = pending - kept;
    // After a failure nothing more is written, so that the output keeps
    // exactly what was written before it.
    if (error_ == 0 && put > 0 && !WriteDescriptor(fd_, buffer_.get(), put))
        error_ = errno;
    written_ += put;
    // The kept tail moves to the front, and the put pointer is set just past it.
    std::memmove(buffer_.get(), buffer_.get() + put, kept);
    setp(buffer_.get(), buffer_.get() + PutAreaSize());
    pbump(static_cast<int>(kept));
    return error_ == 0;
}

FdOutputBuffer::int_type FdOutputBuffer::overflow(int_type ch)
{
    // A drain keeps fewer than bufferSize bytes in a put area of 2 * bufferSize - 1, so there is
    // always room for `ch` afterwards.
    if (!Drain(true))
        return traits_type::eof();
    if (!traits_type::eq_int_type(ch, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(ch);
        pbump(1);
    }
    return traits_type::not_eof(ch);
}

int FdOutputBuffer::sync()
{
    // 0 on success and -1 on failure, as streambuf's sync requires.
    return Flush() ? 0 : -1;
}

} // namespace banksmith::cli
