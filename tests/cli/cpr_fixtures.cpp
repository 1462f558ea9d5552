/*
 * Builds CPR files as byte strings straight from the layout: CprFile puts "RIFF", the size and the
 * form type before a body of records, each ChunkRecord being an id, a little-endian length and
 * data, and CprOfImage and CprOfChunksOf number their records through BlockId, padding with
 * PaddedTo where needed.
 */
#include "tests/cli/cpr_fixtures.h"

#include "tests/core/test_files.h"

namespace banksmith::test {

std::string BlockId(std::size_t k)
{
    return std::string("cb") + char('0' + k / 10) + char('0' + k % 10);
}

std::string ChunkRecord(const std::string& id, std::uint32_t length, const std::string& data)
{
    return id + Le32(length) + data;
}

std::string CprFile(const std::string& body, const std::string& formType)
{
    return "RIFF" + Le32(static_cast<std::uint32_t>(4 + body.size())) + formType + body;
}

std::string CprOfImage(const std::string& image)
{
    // Rounds up, so 40000 bytes take 3 blocks padded to 49152; an empty image still gives one
    // block of zeros.
    const std::size_t blocks = image.empty() ? 1 : (image.size() + kBlock - 1) / kBlock;
    const std::string padded = PaddedTo(image, blocks * kBlock);
    std::string body;
    for (std::size_t k = 0; k < blocks; ++k) {
        body += ChunkRecord(BlockId(k), kBlock, padded.substr(k * kBlock, kBlock));
    }
    return CprFile(body);
}

std::string CprOfChunksOf(std::size_t count, std::uint32_t length)
{
    const std::string data = Pattern(count * length);
    std::string body;
    for (std::size_t k = 0; k < count; ++k)
        body += ChunkRecord(BlockId(k), length, data.substr(k * length, length));
    return CprFile(body);
}

std::string PaddedTo(std::string bytes, std::size_t size, char fill)
{
    if (bytes.size() < size)
        bytes.append(size - bytes.size(), fill);
    return bytes;
}

} // namespace banksmith::test
