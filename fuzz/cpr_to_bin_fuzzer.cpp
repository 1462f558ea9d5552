// Any bytes, read as a CPR image, with and without the 128K option, from a
// file and through the command line's descriptor streams: the BIN output must
// be exactly the data bytes of the chunk records that the file holds, in file
// order, by the reader's rules as modelled here in memory. The
// image reader that diff uses, read in pieces of any size, gives the same
// bytes for a file that begins as a CPR, and any other file as it is.
#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>

#include "core/cartridge_image.h"
#include "core/file_kind.h"
#include "fuzz/fuzz_files.h"
#include "inspect/reading/image_reader.h"

using namespace banksmith;

namespace {

std::uint32_t Le32At(const std::uint8_t* data)
{
    return data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24;
}

bool LooksLikeCprHeader(const std::uint8_t* data, std::size_t size)
{
    return ClassifyFile(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 12), -1)
        .IsCpr();
}

std::string ExpectedBin(const std::uint8_t* data, std::size_t size, bool limit)
{
    std::string image;
    std::uint64_t total = 0;
    for (std::size_t at = CPR_HEADER_SIZE; at + CPR_CHUNK_HEADER_SIZE <= size;) {
        const std::uint32_t length = Le32At(data + at + 4);
        at += CPR_CHUNK_HEADER_SIZE;
        const std::size_t present = length < size - at ? length : size - at;
        image.append(reinterpret_cast<const char*>(data + at), present);
        at += present;
        total += length;
        if ((limit && total >= CPR_LIMIT_BYTES) || present < length)
            break;
    }
    return image;
}

std::string ReadImage(const std::uint8_t* data, std::size_t size, std::size_t piece)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    ImageReader reader(in);
    std::string image;
    std::string buffer(piece, '\0');
    for (;;) {
        std::size_t got = 0;
        const ReadStatus status = reader.Read(&buffer[0], piece, got);
        image.append(buffer, 0, got);
        if (status == ReadStatus::Failed)
            fuzz::Fail("the image reader failed on bytes in memory");
        if (status == ReadStatus::Ended)
            return image;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::string input = fuzz::ScratchPath("in.cpr");
    static const std::string output = fuzz::ScratchPath("out.bin");
    fuzz::WriteBytes(input, data, size);
    // The command line's buffers, of sizes that put runs of blocks across
    // their edges and reads past what is buffered within files this small.
    const std::size_t inputBuffer = 1 + size * 7919 % 40000;
    const std::size_t outputBuffer = CPR_CHUNK_SIZE + size * 104729 % 60000;
    for (bool limit : {false, true}) {
        const std::string expected = ExpectedBin(data, size, limit);
        if (ConvertCprToBin(input, output, limit) != ConversionResult::Done)
            fuzz::Fail("a readable CPR did not convert");
        if (fuzz::ReadBytes(output) != expected)
            fuzz::Fail(limit ? "BIN output differs from the chunk data (128K option)"
                             : "BIN output differs from the chunk data");
        if (fuzz::ConvertOnDescriptors(ConvertCprToBin, input, output, limit, inputBuffer,
                                       outputBuffer) != ConversionResult::Done)
            fuzz::Fail("a readable CPR did not convert on descriptors");
        if (fuzz::ReadBytes(output) != expected)
            fuzz::Fail("BIN output on descriptors differs from the chunk data");
    }
    const std::string expected = LooksLikeCprHeader(data, size)
                                     ? ExpectedBin(data, size, false)
                                     : std::string(reinterpret_cast<const char*>(data), size);
    if (ReadImage(data, size, 1 + size % 20000) != expected)
        fuzz::Fail("the image reader differs from cpr2bin");
    return 0;
}
