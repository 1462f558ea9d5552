/*
 * Gives the default reads and writes. ReadBytes reads once and tells a full read from the input's
 * end or a failure, and the plain source calls it span by span, stopping at the first short span.
 * StreamSink writes the kept part of its lent buffer to the stream. LendingStreamBuffer lends its
 * put area directly and calls overflow to drain when there is too little room, and its Keep only
 * advances the put position.
 */
#include "core/source_sink.h"

#include <istream>
#include <ostream>

namespace banksmith {

ReadStatus ReadBytes(std::istream& in, char* buffer, std::size_t size, std::size_t& got)
{
    got = 0;
    if (size == 0)
        return ReadStatus::Full;
    in.read(buffer, static_cast<std::streamsize>(size));
    got = static_cast<std::size_t>(in.gcount());
    if (got == size)
        return ReadStatus::Full;
    // A stream error (a device fault, a folder opened as a file) sets badbit;
    // only eofbit alone means the input simply ended.
    return in.bad() || !in.eof() ? ReadStatus::Failed : ReadStatus::Ended;
}

ReadStatus InputSource::ReadSpans(const ReadSpan* spans, std::size_t count, std::size_t& got)
{
    got = 0;
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t spanGot = 0;
        const ReadStatus status = ReadBytes(in_, spans[i].data, spans[i].size, spanGot);
        got += spanGot;
        if (status != ReadStatus::Full)
            return status;
    }
    return ReadStatus::Full;
}

bool StreamSink::Keep(std::size_t size)
{
    return static_cast<bool>(out_.write(buffer_, static_cast<std::streamsize>(size)));
}

bool StreamSink::Flush()
{
    return static_cast<bool>(out_.flush());
}

char* LendingStreamBuffer::Lend(std::size_t size)
{
    const auto room = [this] { return static_cast<std::size_t>(epptr() - pptr()); };
    // Overflow gets eof so that it makes room without adding a character.
    if (room() < size && traits_type::eq_int_type(overflow(traits_type::eof()), traits_type::eof()))
        return nullptr;
    // Room is checked again because a request larger than the whole put area stays too large even
    // after draining.
    return room() < size ? nullptr : pptr();
}

bool LendingStreamBuffer::Keep(std::size_t size)
{
    pbump(static_cast<int>(size));
    return true;
}

} // namespace banksmith
