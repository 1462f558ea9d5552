// CPR files written out by hand from the layout, for the command-line tests.
#pragma once

#include <cstdint>
#include <string>

namespace banksmith::test {

constexpr std::size_t kBlock = 16384;

// "cb00", "cb01", ... for k below 100.
std::string BlockId(std::size_t k);

// One chunk record: the id, the declared length, then `data` (which may be
// shorter than the length, to cut the record short).
std::string ChunkRecord(const std::string& id, std::uint32_t length, const std::string& data);

// "RIFF", a RIFF size of 4 + body's length, the form type, then body.
std::string CprFile(const std::string& body, const std::string& formType = "AMS!");

// The image as the writer lays it out: "cb00", "cb01", ... of one block
// each, the last block completed with zero bytes; at least one chunk.
std::string CprOfImage(const std::string& image);

// `count` chunks "cb00", "cb01", ... of `length` bytes each, which hold
// Pattern(count * length) in turn.
std::string CprOfChunksOf(std::size_t count, std::uint32_t length);

// `bytes` followed by `fill` up to `size` bytes.
std::string PaddedTo(std::string bytes, std::size_t size, char fill = '\0');

} // namespace banksmith::test
