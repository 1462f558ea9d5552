// Conversion between raw cartridge images (BIN) and the RIFF "AMS!" layout of
// the Amstrad CPC Plus and GX4000 (CPR).
//
// A CPR file is a 12-byte header ("RIFF", a little-endian RIFF size, "AMS!")
// followed by one chunk per 16 KiB block of the image: a four-character id
// ("cb00", "cb01", ...), a little-endian length and the block's bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <string>

namespace banksmith {

class InputSource;
class OutputSink;

constexpr int CPR_BLOCK_SIZE = 16384;
constexpr int CPR_CHUNK_HEADER_SIZE = 8;
constexpr int CPR_CHUNK_SIZE = CPR_CHUNK_HEADER_SIZE + CPR_BLOCK_SIZE;
constexpr int CPR_HEADER_SIZE = 12;
constexpr int CPR_LIMIT_BLOCKS = 8;
constexpr int CPR_LIMIT_BYTES = CPR_LIMIT_BLOCKS * CPR_BLOCK_SIZE;

// The most chunks whose RIFF size, 4 + CPR_CHUNK_SIZE * n, still fits in 32 bits.
constexpr std::int64_t CPR_MAX_CHUNKS = (0xFFFFFFFFLL - 4) / CPR_CHUNK_SIZE;
constexpr std::int64_t CPR_MAX_IMAGE_BYTES = CPR_MAX_CHUNKS * CPR_BLOCK_SIZE;

enum class ConversionResult {
    Done,             // both files opened, the whole conversion ran
    InputOpenFailed,  // input not opened; output untouched
    OutputOpenFailed, // output not opened; input closed again
    SameFile,         // output names the input file; nothing opened for writing
    ReadFailed,       // the input failed other than by ending
    WriteFailed,      // the output failed; what was written before stays
    InputTooLarge,    // the BIN image needs a RIFF size beyond 32 bits
};

// The outcome's name as this enumeration spells it, such as "Done".
const char* ConversionResultName(ConversionResult result);

// Length of a stream opened for reading, leaving its read position as it was.
// Returns -1 when the stream cannot be measured.
std::int64_t FileLength(std::istream& file);

// Number of chunks the writer produces for an image of imageLength bytes:
// one per block, rounded up, and one for an empty image.
std::int64_t CprChunkCount(std::int64_t imageLength);

// The length of the CPR file the writer makes of an image of imageLength bytes.
std::int64_t CprFileLength(std::int64_t imageLength);

// True when both paths reach one existing file: the same name, another
// spelling of it, a symbolic link or a hard link. A path that does not exist,
// or that cannot be resolved, names no existing file.
bool NameSameFile(const std::string& first, const std::string& second);
// The same for paths that the caller has made from names in its own encoding.
bool NameSameFile(const std::filesystem::path& first, const std::filesystem::path& second);

// The conversions between files. Under the 128K option BIN to CPR never
// measures its input, so a pipe or a device converts as a file does.
ConversionResult ConvertBinToCpr(const std::string& inputPath, const std::string& outputPath,
                                 bool limitTo128k);

ConversionResult ConvertCprToBin(const std::string& inputPath, const std::string& outputPath,
                                 bool limitTo128k);

// The same conversions over streams that the caller has opened in binary
// mode: standard input and output, or bytes in memory. The input is read from
// its current position; the output is flushed at the end. Without the option,
// BIN to CPR needs the length of what is left of the input before it writes
// the header: a stream that cannot be measured gives ReadFailed, and nothing
// is written.
ConversionResult ConvertBinToCpr(std::istream& input, std::ostream& output, bool limitTo128k);

ConversionResult ConvertCprToBin(std::istream& input, std::ostream& output, bool limitTo128k);

// The same through a source and a sink (core/source_sink.h): an input that
// reads scattered, an output that lends room or sets disk space aside makes
// itself known through them. The stream forms use the plain ones.
ConversionResult ConvertBinToCpr(InputSource& source, OutputSink& sink, bool limitTo128k);

ConversionResult ConvertCprToBin(InputSource& source, OutputSink& sink, bool limitTo128k);

// What the stream forms check before they write anything, for a caller that
// opens the output only once the input is known to convert: Done, ReadFailed
// or (BIN to CPR) InputTooLarge. Nothing is taken from the input.
ConversionResult CheckBinToCprInput(std::istream& input, bool limitTo128k);
ConversionResult CheckCprToBinInput(std::istream& input);

} // namespace banksmith
