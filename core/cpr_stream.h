// Record-level writing of CPR images over standard streams. The conversions
// are built on these, and so are tools that assemble images, so that every
// writer of the project agrees on the layout; core/cpr_walker.h reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "core/cartridge_image.h"
#include "core/source_sink.h"

namespace banksmith {

// Whether the input yields bytes or a clean end, found by looking at its
// first byte without taking it: a folder opened as a file, say, fails only on
// its first read. Call it before opening anything for writing.
bool InputReadable(std::istream& input);

// The 12-byte file header of an image of `chunkCount` chunks, made in
// `header`, or written.
void MakeCprHeader(char* header, std::int64_t chunkCount);
bool WriteCprHeader(std::ostream& out, std::int64_t chunkCount);

// Writes chunk `index` from `block`, a buffer of CPR_BLOCK_SIZE bytes whose
// first `dataBytes` bytes are image; the rest of the buffer is zeroed first,
// so that every chunk carries a whole block.
bool WriteCprChunk(std::ostream& out, std::int64_t index, char* block, std::size_t dataBytes);

// The same chunk made in place: `record` holds CPR_CHUNK_SIZE bytes, whose
// first `dataBytes` bytes after the 8-byte header are image. Puts the header
// in front and zeroes the rest.
void MakeCprChunk(char* record, std::int64_t index, std::size_t dataBytes);

// The layouts a cartridge file takes. Standard and legacy files are "AMS!"
// files of chunks "cb00", "cb01", ... one per bank: a standard one addresses
// the 32 banks of a GX4000, a legacy one runs up to "cb95" for the bigger
// flash cartridges. An extended file is of form type "CXME": a chunk "NBBK"
// of 2 bytes holding the pages per slot, big-endian, then one chunk per
// 16 KiB page with id "CX" and the page number, big-endian.
enum class CartridgeFormat { Standard, Legacy, Extended };

constexpr int kStandardBanks = 32;
constexpr int kLegacyBanks = 96;
constexpr int kExtendedPages = 256;
constexpr int kExtendedPagesPerSlot = 32;

// The most banks or pages a file of `format` holds.
int MostPages(CartridgeFormat format);

// Writes the file header of a cartridge of `pageCount` pages: for an
// extended one, its "NBBK" chunk too.
bool WriteCartridgeHeader(std::ostream& out, CartridgeFormat format, std::int64_t pageCount);

// Writes page `index` from `block`, as WriteCprChunk does, with the id of
// the format.
bool WriteCartridgePage(std::ostream& out, CartridgeFormat format, std::int64_t index, char* block,
                        std::size_t dataBytes);

} // namespace banksmith
