// Any bytes, as a BIN image, with and without the 128K option, from a file
// and through the command line's descriptor streams: the CPR must
// have the length that the block arithmetic gives, the header and chunk
// records of the layout, and carry the image followed by zero bytes.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/cartridge_image.h"
#include "core/chunk_ids.h"
#include "fuzz/fuzz_files.h"

using namespace banksmith;

namespace {

std::string Le32(std::uint32_t value)
{
    const char bytes[4] = {static_cast<char>(value), static_cast<char>(value >> 8),
                           static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    return std::string(bytes, 4);
}

void CheckCpr(const std::string& cpr, const std::uint8_t* data, std::size_t size, bool limit)
{
    const std::size_t imageLength = limit ? CPR_LIMIT_BYTES : size;
    std::size_t chunks = (imageLength + CPR_BLOCK_SIZE - 1) / CPR_BLOCK_SIZE;
    if (chunks == 0)
        chunks = 1;
    if (cpr.size() != CPR_HEADER_SIZE + CPR_CHUNK_SIZE * chunks)
        fuzz::Fail("CPR length is not 12 + 16392 per chunk");
    if (cpr.compare(0, 12, "RIFF" + Le32(4 + CPR_CHUNK_SIZE * chunks) + "AMS!") != 0)
        fuzz::Fail("CPR header");
    const std::size_t kept = size < imageLength ? size : imageLength;
    for (std::size_t k = 0; k < chunks; ++k) {
        const std::size_t at = CPR_HEADER_SIZE + CPR_CHUNK_SIZE * k;
        if (cpr.compare(at, 8, CprChunkId(k) + Le32(CPR_BLOCK_SIZE)) != 0)
            fuzz::Fail("chunk record header");
        for (std::size_t i = 0; i < CPR_BLOCK_SIZE; ++i) {
            const std::size_t pos = k * CPR_BLOCK_SIZE + i;
            const char expected = pos < kept ? static_cast<char>(data[pos]) : '\0';
            if (cpr[at + CPR_CHUNK_HEADER_SIZE + i] != expected)
                fuzz::Fail("chunk data is not the image followed by zero bytes");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string input = fuzz::ScratchPath("in.bin");
    static const std::string output = fuzz::ScratchPath("out.cpr");
    fuzz::WriteBytes(input, data, size);
    // The command line's buffers, of sizes that put runs of blocks across
    // their edges and reads past what is buffered within files this small.
    const std::size_t inputBuffer = 1 + size * 7919 % 40000;
    const std::size_t outputBuffer = CPR_CHUNK_SIZE + size * 104729 % 60000;
    for (bool limit : {false, true}) {
        if (ConvertBinToCpr(input, output, limit) != ConversionResult::Done)
            fuzz::Fail("a readable BIN did not convert");
        CheckCpr(fuzz::ReadBytes(output), data, size, limit);
        if (fuzz::ConvertOnDescriptors(ConvertBinToCpr, input, output, limit, inputBuffer,
                                       outputBuffer) != ConversionResult::Done)
            fuzz::Fail("a readable BIN did not convert on descriptors");
        CheckCpr(fuzz::ReadBytes(output), data, size, limit);
    }
    return 0;
}
