/*
 * Gives a cartridge file's image bytes through a single Read call, whatever the file's layout. The
 * first Read takes up to a header's worth of bytes and checks whether they look like a CPR. For a
 * BIN, those header bytes are handed back as the start of the image. For a CPR they are skipped,
 * and the data of its records is read instead. ResumeCpr lets a caller seek to a record partway
 * through and continue from there.
 */
#include "inspect/image_reader.h"

#include <algorithm>
#include <cstring>
#include <istream>

namespace banksmith {

ReadStatus ImageReader::Start()
{
    started_ = true;
    const ReadStatus status = ReadBytes(in_, header_, sizeof header_, headerBytes_);
    if (status == ReadStatus::Failed)
        return status;
    if (LooksLikeCpr(header_, headerBytes_)) {
        layout_ = ImageLayout::Cpr;
        headerGiven_ = headerBytes_; // a CPR's header is no part of its image
    }
    return ReadStatus::Full;
}

ReadStatus ImageReader::Read(char* to, std::size_t size, std::size_t& got)
{
    got = 0;
    if (!started_ && Start() == ReadStatus::Failed)
        return ReadStatus::Failed;
    if (layout_ == ImageLayout::Cpr)
        return ReadCpr(to, size, got);
    const std::size_t held = std::min(size, headerBytes_ - headerGiven_);
    std::memcpy(to, header_ + headerGiven_, held);
    headerGiven_ += held;
    got = held;
    if (got == size)
        return ReadStatus::Full;
    // Getting fewer header bytes than were asked for means the stream already ran out, so no
    // further read is tried.
    if (headerBytes_ < sizeof header_)
        return ReadStatus::Ended; // the file was shorter than a header
    std::size_t more = 0;
    const ReadStatus status = ReadBytes(in_, to + got, size - got, more);
    got += more;
    return status;
}

bool ImageReader::ResumeCpr(std::uint64_t fileOffset, std::uint64_t recordLeft)
{
    // Clearing the stream flags from an earlier end of file or failure lets the seek succeed.
    in_.clear();
    if (!in_.seekg(static_cast<std::streamoff>(fileOffset)))
        return false;
    started_ = true;
    layout_ = ImageLayout::Cpr;
    headerGiven_ = headerBytes_;
    recordLeft_ = recordLeft;
    ended_ = false;
    return true;
}

// As cpr2bin reads: each record header, then as much of its declared data as
// the file holds, until the file ends.
ReadStatus ImageReader::ReadCpr(char* to, std::size_t size, std::size_t& got)
{
    while (got < size && !ended_) {
        if (recordLeft_ == 0) {
            CprRecord record;
            const ReadStatus status = records_.ReadRecord(record);
            if (status == ReadStatus::Failed)
                return status;
            if (status == ReadStatus::Ended) {
                ended_ = true;
                break;
            }
            recordLeft_ = record.length;
            continue;
        }
        // The request is capped at what is left of the current record, so a read never runs into
        // the next record's header.
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(size - got, recordLeft_));
        std::size_t more = 0;
        const ReadStatus status = ReadBytes(in_, to + got, want, more);
        got += more;
        // The remaining count drops only by the bytes that arrived, and a record cut short by the
        // end of the file sets ended_, which stops the loop.
        recordLeft_ -= more;
        if (status == ReadStatus::Failed)
            return status;
        if (status == ReadStatus::Ended)
            ended_ = true;
    }
    // The result is Full only when every requested byte was delivered; fewer means the file ended
    // within a record or between records.
    return got == size ? ReadStatus::Full : ReadStatus::Ended;
}

} // namespace banksmith
