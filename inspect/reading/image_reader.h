// The image a cartridge file holds, read in pieces on demand: for a CPR
// (core/file_kind.h tells one) what cpr2bin gives of it (core/cpr_walker.h),
// for a BIN its bytes. For tools that read two images side by side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

#include "core/cpr_walker.h"
#include "core/source_sink.h"
#include "inspect/identify/image_hashes.h"

namespace banksmith {

class ImageReader {
public:
    explicit ImageReader(std::istream& in) : in_(in), source_(in), records_(source_, false) {}

    // Reads up to `size` bytes of the image into `to`; `got` tells how many.
    // Full: all of them; Ended: the image ended; Failed: the input failed.
    ReadStatus Read(char* to, std::size_t size, std::size_t& got);

    // The file's layout, known after the first Read.
    ImageLayout Layout() const { return layout_; }

    // Goes on reading a CPR's image from inside a record's data: `fileOffset`
    // is where the next data byte stands in the input, `recordLeft` how many
    // of the record's declared bytes remain from there. Later records are
    // read as before. False when the input cannot seek there.
    bool ResumeCpr(std::uint64_t fileOffset, std::uint64_t recordLeft);

private:
    ReadStatus Start();
    ReadStatus ReadCpr(char* to, std::size_t size, std::size_t& got);

    std::istream& in_;
    InputSource source_;
    CprWalker records_;
    bool started_ = false;
    ImageLayout layout_ = ImageLayout::Bin;
    char header_[CPR_HEADER_SIZE] = {}; // a BIN's first bytes, given back first
    std::size_t headerBytes_ = 0;
    std::size_t headerGiven_ = 0;
};

} // namespace banksmith
