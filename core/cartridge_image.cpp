#include "core/cartridge_image.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/cpr_stream.h"
#include "core/file_streams.h"

namespace banksmith {

namespace {

ConversionResult Finish(OutputFile& output)
{
    return output.Close() ? ConversionResult::Done : ConversionResult::WriteFailed;
}

} // namespace

const char* ConversionResultName(ConversionResult result)
{
    switch (result) {
    case ConversionResult::Done: return "Done";
    case ConversionResult::InputOpenFailed: return "InputOpenFailed";
    case ConversionResult::OutputOpenFailed: return "OutputOpenFailed";
    case ConversionResult::SameFile: return "SameFile";
    case ConversionResult::ReadFailed: return "ReadFailed";
    case ConversionResult::WriteFailed: return "WriteFailed";
    case ConversionResult::InputTooLarge: return "InputTooLarge";
    }
    return "Unknown";
}

std::int64_t FileLength(std::istream& file)
{
    const std::istream::pos_type start = file.tellg();
    if (start == std::istream::pos_type(-1))
        return -1;
    file.seekg(0, std::ios::end);
    const std::istream::pos_type end = file.tellg();
    file.seekg(start);
    return end == std::istream::pos_type(-1) ? -1 : static_cast<std::int64_t>(end);
}

bool NameSameFile(const std::string& first, const std::string& second)
{
    try {
        return NameSameFile(std::filesystem::path(first), std::filesystem::path(second));
    } catch (const std::exception&) {
        // A name that the platform cannot turn into a path cannot be opened
        // either; the opens that follow report it.
        return false;
    }
}

bool NameSameFile(const std::filesystem::path& first, const std::filesystem::path& second)
{
    std::error_code error;
    return std::filesystem::equivalent(first, second, error);
}

std::int64_t CprChunkCount(std::int64_t imageLength)
{
    const std::int64_t blocks =
        (imageLength >> 14) + ((imageLength & (CPR_BLOCK_SIZE - 1)) != 0 ? 1 : 0);
    return blocks == 0 ? 1 : blocks;
}

std::int64_t CprFileLength(std::int64_t imageLength)
{
    return CPR_HEADER_SIZE + CprChunkCount(imageLength) * CPR_CHUNK_SIZE;
}

std::string CprChunkId(std::int64_t index)
{
    // "cb%02d" cut to four characters keeps the number's first two digits.
    std::int64_t lead = index < 0 ? 0 : index;
    while (lead >= 100)
        lead /= 10;
    const char id[4] = {'c', 'b', static_cast<char>('0' + lead / 10),
                        static_cast<char>('0' + lead % 10)};
    return std::string(id, 4);
}

namespace {

// What is left of the input to convert: its length from the read position,
// or -1 when it cannot be measured.
std::int64_t LengthLeft(std::istream& input)
{
    const std::istream::pos_type start = input.tellg();
    const std::int64_t end = FileLength(input);
    if (start == std::istream::pos_type(-1) || end < 0)
        return -1;
    return end - static_cast<std::int64_t>(start);
}

// The image's length for BIN to CPR: the 128K option fixes it without looking
// at the input. Done, or why the input cannot be converted.
ConversionResult BinImageLength(std::istream& input, bool limitTo128k, std::int64_t& imageLength)
{
    imageLength = limitTo128k ? CPR_LIMIT_BYTES : LengthLeft(input);
    // A folder opened as a file measures as huge: whether it reads comes first.
    if (imageLength < 0 || !InputReadable(input))
        return ConversionResult::ReadFailed;
    return imageLength > CPR_MAX_IMAGE_BYTES ? ConversionResult::InputTooLarge
                                             : ConversionResult::Done;
}

ConversionResult WriteCprImage(std::istream& input, std::int64_t imageLength, std::ostream& output)
{
    const std::int64_t chunkCount = CprChunkCount(imageLength);
    if (LendingOutputBuffer* reserving = SpaceReservingBuffer(output))
        reserving->ReserveSpace(static_cast<std::uint64_t>(CprFileLength(imageLength)));
    if (!WriteCprHeader(output, chunkCount))
        return ConversionResult::WriteFailed;

    // Each chunk is made where it is output: the data read in behind room for
    // its header, as many chunks at once as the output's room holds, so that
    // an input that reads scattered fills them with one read.
    char record[CPR_CHUNK_SIZE];
    OutputRoom room(output, record, sizeof record);
    const std::size_t runLength =
        std::max<std::size_t>(1, std::min(MAX_BLOCK_RUN, room.Capacity() / CPR_CHUNK_SIZE));
    ReadSpan spans[MAX_BLOCK_RUN];
    std::int64_t left = imageLength;
    for (std::int64_t index = 0; index < chunkCount;) {
        const std::size_t run =
            static_cast<std::size_t>(std::min<std::int64_t>(runLength, chunkCount - index));
        char* const place = room.Take(run * CPR_CHUNK_SIZE);
        if (place == nullptr)
            return ConversionResult::WriteFailed;
        for (std::size_t i = 0; i < run; ++i) {
            const std::size_t want =
                static_cast<std::size_t>(left < CPR_BLOCK_SIZE ? left : CPR_BLOCK_SIZE);
            left -= static_cast<std::int64_t>(want);
            spans[i] = {place + i * CPR_CHUNK_SIZE + CPR_CHUNK_HEADER_SIZE, want};
        }
        // An input that ends early leaves the rest of the blocks to the zero fill.
        std::size_t got = 0;
        if (ReadSpans(input, spans, run, got) == ReadStatus::Failed)
            return ConversionResult::ReadFailed;
        for (std::size_t i = 0; i < run; ++i, ++index) {
            const std::size_t data = std::min(got, spans[i].size);
            got -= data;
            MakeCprChunk(place + i * CPR_CHUNK_SIZE, index, data);
        }
        if (!room.Put(run * CPR_CHUNK_SIZE))
            return ConversionResult::WriteFailed;
    }
    return ConversionResult::Done;
}

// The data a CPR of `length` bytes holds when it is laid out as the writer
// lays it out, which most are: what CPR to BIN tells its output to expect.
std::uint64_t ExpectedImageBytes(std::int64_t length, bool limitTo128k)
{
    const std::int64_t chunks = (length - CPR_HEADER_SIZE) / CPR_CHUNK_SIZE;
    const std::int64_t rest = (length - CPR_HEADER_SIZE) % CPR_CHUNK_SIZE;
    std::int64_t bytes =
        chunks * CPR_BLOCK_SIZE + (rest > CPR_CHUNK_HEADER_SIZE ? rest - CPR_CHUNK_HEADER_SIZE : 0);
    if (limitTo128k && bytes > CPR_LIMIT_BYTES)
        bytes = CPR_LIMIT_BYTES;
    return bytes > 0 ? static_cast<std::uint64_t>(bytes) : 0;
}

ConversionResult WriteBinImage(std::istream& input, std::ostream& output, bool limitTo128k)
{
    if (LendingOutputBuffer* reserving = SpaceReservingBuffer(output)) {
        if (const std::int64_t length = LengthLeft(input); length > CPR_HEADER_SIZE)
            reserving->ReserveSpace(ExpectedImageBytes(length, limitTo128k));
    }
    char block[CPR_BLOCK_SIZE];
    CprReader reader(input, block);
    char header[CPR_HEADER_SIZE];
    std::size_t headerBytes = 0;
    const ReadStatus headerStatus = reader.ReadFileHeader(header, headerBytes);
    if (headerStatus == ReadStatus::Failed)
        return ConversionResult::ReadFailed;

    // The reader's block serves an output that lends no room: reading into
    // room, the reader never uses it.
    OutputRoom room(output, block, sizeof block);
    const auto roomFor = [&room](std::size_t size) { return room.Take(size); };
    const auto keep = [&room](const char*, std::size_t size) { return room.Put(size); };
    // Records laid out as the writer lays them out go in runs, until a record
    // of another length is found after one: a file laid out otherwise gains
    // nothing from them, and each such find reads blocks again.
    const std::size_t runLength = std::min(MAX_BLOCK_RUN, room.Capacity() / CPR_BLOCK_SIZE);
    bool runs = runLength > 1 && reader.ReadsBlockRuns();
    std::uint64_t total = 0;
    for (bool ended = headerStatus == ReadStatus::Ended; !ended;) {
        CprRecord record;
        const ReadStatus recordStatus = reader.ReadRecord(record);
        if (recordStatus == ReadStatus::Failed)
            return ConversionResult::ReadFailed;
        // A record header cut short declares no data that the input still holds.
        if (recordStatus == ReadStatus::Ended)
            break;

        if (runs && record.length == CPR_BLOCK_SIZE) {
            // Under the option a run ends with the block that reaches 128 KiB.
            const std::size_t most =
                limitTo128k
                    ? std::min(runLength,
                               CPR_LIMIT_BLOCKS - static_cast<std::size_t>(total / CPR_BLOCK_SIZE))
                    : runLength;
            char* const place = room.Take(most * CPR_BLOCK_SIZE);
            if (place == nullptr)
                return ConversionResult::WriteFailed;
            std::size_t records = 0;
            std::size_t present = 0;
            const ReadStatus runStatus = reader.ReadBlockRun(place, most, records, present);
            if (runStatus == ReadStatus::Failed)
                return ConversionResult::ReadFailed;
            if (!room.Put(present))
                return ConversionResult::WriteFailed;
            ended = runStatus == ReadStatus::Ended;
            runs = records == most;
            total += records * CPR_BLOCK_SIZE;
            if (limitTo128k && total >= static_cast<std::uint64_t>(CPR_LIMIT_BYTES))
                break;
            continue;
        }

        std::uint64_t present = 0;
        switch (reader.ReadData(record, roomFor, keep, present)) {
        case CprReader::DataStatus::ReadFailed: return ConversionResult::ReadFailed;
        case CprReader::DataStatus::SinkFailed: return ConversionResult::WriteFailed;
        case CprReader::DataStatus::Ended: ended = true; break;
        case CprReader::DataStatus::Complete: break;
        }
        total += record.length;
        if (limitTo128k && total >= static_cast<std::uint64_t>(CPR_LIMIT_BYTES))
            break;
    }
    return ConversionResult::Done;
}

ConversionResult Flushed(ConversionResult result, std::ostream& output)
{
    if (result == ConversionResult::Done && !output.flush())
        return ConversionResult::WriteFailed;
    return result;
}

} // namespace

namespace {

// Opens the files in the order every conversion keeps: the input; the output
// only once the input is known to convert, so that a refusal touches nothing.
template <typename Check, typename Convert>
ConversionResult ConvertFiles(const std::string& inputPath, const std::string& outputPath,
                              Check check, Convert convert)
{
    InputFile inputFile(inputPath);
    if (!inputFile.IsOpen())
        return ConversionResult::InputOpenFailed;
    if (NameSameFile(inputPath, outputPath))
        return ConversionResult::SameFile;
    if (const ConversionResult refused = check(inputFile.Stream());
        refused != ConversionResult::Done)
        return refused;
    OutputFile outputFile(outputPath);
    if (!outputFile.IsOpen())
        return ConversionResult::OutputOpenFailed;
    const ConversionResult result = convert(inputFile.Stream(), outputFile.Stream());
    return result == ConversionResult::Done ? Finish(outputFile) : result;
}

} // namespace

ConversionResult ConvertBinToCpr(const std::string& inputPath, const std::string& outputPath,
                                 bool limitTo128k)
{
    std::int64_t imageLength = 0;
    return ConvertFiles(
        inputPath, outputPath,
        [&](std::istream& input) { return BinImageLength(input, limitTo128k, imageLength); },
        [&](std::istream& input, std::ostream& output) {
            return WriteCprImage(input, imageLength, output);
        });
}

ConversionResult ConvertCprToBin(const std::string& inputPath, const std::string& outputPath,
                                 bool limitTo128k)
{
    return ConvertFiles(inputPath, outputPath, CheckCprToBinInput,
                        [&](std::istream& input, std::ostream& output) {
                            return WriteBinImage(input, output, limitTo128k);
                        });
}

ConversionResult ConvertBinToCpr(std::istream& input, std::ostream& output, bool limitTo128k)
{
    std::int64_t imageLength = 0;
    if (const ConversionResult refused = BinImageLength(input, limitTo128k, imageLength);
        refused != ConversionResult::Done)
        return refused;
    return Flushed(WriteCprImage(input, imageLength, output), output);
}

ConversionResult ConvertCprToBin(std::istream& input, std::ostream& output, bool limitTo128k)
{
    if (!InputReadable(input))
        return ConversionResult::ReadFailed;
    return Flushed(WriteBinImage(input, output, limitTo128k), output);
}

ConversionResult CheckBinToCprInput(std::istream& input, bool limitTo128k)
{
    std::int64_t imageLength = 0;
    return BinImageLength(input, limitTo128k, imageLength);
}

ConversionResult CheckCprToBinInput(std::istream& input)
{
    return InputReadable(input) ? ConversionResult::Done : ConversionResult::ReadFailed;
}

} // namespace banksmith
