/*
 * Gives a cartridge file's image as a byte stream. The first Read calls Start, which reads up to a
 * header's worth of bytes and classifies them. A CPR is then read through the walker with its
 * header left out, while a BIN gets those bytes back first and the rest straight from the input.
 * ResumeCpr sets the reader inside a CPR record's data instead of starting.
 */
#include "inspect/reading/image_reader.h"

#include <algorithm>
#include <cstring>

#include "core/file_kind.h"

namespace banksmith {

ReadStatus ImageReader::Start()
{
    started_ = true;
    const ReadStatus status = records_.ReadFileHeader(header_, headerBytes_);
    if (status == ReadStatus::Failed)
        return status;
    if (ClassifyFile(header_, headerBytes_, -1).IsCpr()) {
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
    // headerGiven_ carries over between calls, so a small first Read leaves the rest of the header
    // for the next one.
    const std::size_t held = std::min(size, headerBytes_ - headerGiven_);
    std::memcpy(to, header_ + headerGiven_, held);
    headerGiven_ += held;
    got = held;
    if (got == size)
        return ReadStatus::Full;
    if (headerBytes_ < sizeof header_)
        return ReadStatus::Ended; // the file was shorter than a header
    std::size_t more = 0;
    const ReadStatus status = ReadBytes(in_, to + got, size - got, more);
    got += more;
    return status;
}

bool ImageReader::ResumeCpr(std::uint64_t fileOffset, std::uint64_t recordLeft)
{
    if (!records_.ResumeInRecord(static_cast<std::int64_t>(fileOffset), recordLeft))
        return false;
    started_ = true;
    layout_ = ImageLayout::Cpr;
    headerGiven_ = headerBytes_;
    return true;
}

ReadStatus ImageReader::ReadCpr(char* to, std::size_t size, std::size_t& got)
{
    while (got < size) {
        // With the current record's data used up, the next record header is read; at the end the
        // loop stops short and Ended is returned.
        if (records_.DataLeft() == 0) {
            CprRecord record;
            const ReadStatus status = records_.NextRecord(record);
            if (status == ReadStatus::Failed)
                return status;
            if (status == ReadStatus::Ended)
                break;
            continue;
        }
        std::size_t more = 0;
        const ReadStatus status = records_.ReadData(to + got, size - got, more);
        got += more;
        if (status == ReadStatus::Failed)
            return status;
    }
    return got == size ? ReadStatus::Full : ReadStatus::Ended;
}

} // namespace banksmith
