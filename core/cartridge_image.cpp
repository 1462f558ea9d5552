#include "core/cartridge_image.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "core/cpr_stream.h"
#include "core/cpr_walker.h"
#include "core/file_streams.h"
#include "core/source_sink.h"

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

// BIN to CPR. Each chunk is made where it is output: its block read in
// behind room for its header, as many chunks at once as the sink lends room
// for, so that a source that reads scattered fills them with one read. With
// the plain sink and source that is one chunk at a time, read as it comes.
ConversionResult WriteCprImage(InputSource& source, std::int64_t imageLength, OutputSink& sink)
{
    const std::int64_t chunkCount = CprChunkCount(imageLength);
    if (sink.ReservesSpace())
        sink.ReserveSpace(static_cast<std::uint64_t>(CprFileLength(imageLength)));
    char* const header = sink.Lend(CPR_HEADER_SIZE);
    if (header == nullptr)
        return ConversionResult::WriteFailed;
    MakeCprHeader(header, chunkCount);
    if (!sink.Keep(CPR_HEADER_SIZE))
        return ConversionResult::WriteFailed;

    const std::size_t runLength =
        std::max<std::size_t>(1, std::min(MAX_BLOCK_RUN, sink.MostLent() / CPR_CHUNK_SIZE));
    ReadSpan spans[MAX_BLOCK_RUN];
    std::int64_t left = imageLength;
    for (std::int64_t index = 0; index < chunkCount;) {
        const std::size_t run =
            static_cast<std::size_t>(std::min<std::int64_t>(runLength, chunkCount - index));
        char* const place = sink.Lend(run * CPR_CHUNK_SIZE);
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
        if (source.ReadSpans(spans, run, got) == ReadStatus::Failed)
            return ConversionResult::ReadFailed;
        for (std::size_t i = 0; i < run; ++i, ++index) {
            const std::size_t data = std::min(got, spans[i].size);
            got -= data;
            MakeCprChunk(place + i * CPR_CHUNK_SIZE, index, data);
        }
        if (!sink.Keep(run * CPR_CHUNK_SIZE))
            return ConversionResult::WriteFailed;
    }
    return ConversionResult::Done;
}

// The data a CPR of `length` bytes holds when it is laid out as the writer
// lays it out, which most are: what CPR to BIN tells its sink to expect.
std::uint64_t ExpectedImageBytes(std::int64_t length, bool limitTo128k)
{
    LimitCount limit;
    std::uint64_t bytes = 0;
    for (std::int64_t left = length - CPR_HEADER_SIZE;
         left > CPR_CHUNK_HEADER_SIZE && !(limitTo128k && limit.Reached());
         left -= CPR_CHUNK_SIZE) {
        bytes += static_cast<std::uint64_t>(
            std::min<std::int64_t>(left - CPR_CHUNK_HEADER_SIZE, CPR_BLOCK_SIZE));
        limit.Count(CPR_BLOCK_SIZE);
    }
    return bytes;
}

// CPR to BIN, the plain way: the data of the record in hand, read in pieces
// of at most a block into the room the sink lends.
ConversionResult CopyRecordData(CprWalker& walker, OutputSink& sink)
{
    while (walker.DataLeft() > 0) {
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(walker.DataLeft(), CPR_BLOCK_SIZE));
        char* const place = sink.Lend(want);
        if (place == nullptr)
            return ConversionResult::WriteFailed;
        std::size_t got = 0;
        const ReadStatus status = walker.ReadData(place, want, got);
        if (status == ReadStatus::Failed)
            return ConversionResult::ReadFailed;
        if (got > 0 && !sink.Keep(got))
            return ConversionResult::WriteFailed;
        if (status == ReadStatus::Ended)
            break;
    }
    return ConversionResult::Done;
}

// The fast way for records laid out as the writer lays them out: runs of
// whole blocks, each read with one scattered read straight into the sink's
// room, where the source reads scattered and the sink lends room for more
// than one block. Once a run ends at a record of another length no more are
// tried: a file laid out otherwise gains nothing from them, and each such
// find reads blocks again.
class BlockRuns {
public:
    BlockRuns(CprWalker& walker, OutputSink& sink)
        : walker_(walker), sink_(sink),
          runLength_(std::min(MAX_BLOCK_RUN, sink.MostLent() / CPR_BLOCK_SIZE)),
          on_(runLength_ > 1 && walker.ReadsBlockRuns())
    {
    }

    bool Serve(const CprRecord& record) const { return on_ && record.length == CPR_BLOCK_SIZE; }

    // The record in hand and the whole-block records after it.
    ConversionResult Copy()
    {
        const std::size_t most = walker_.BlocksInRun(runLength_);
        char* const place = sink_.Lend(most * CPR_BLOCK_SIZE);
        if (place == nullptr)
            return ConversionResult::WriteFailed;
        std::size_t records = 0;
        std::size_t present = 0;
        if (walker_.ReadBlockRun(place, most, records, present) == ReadStatus::Failed)
            return ConversionResult::ReadFailed;
        if (!sink_.Keep(present))
            return ConversionResult::WriteFailed;
        on_ = records == most;
        return ConversionResult::Done;
    }

private:
    CprWalker& walker_;
    OutputSink& sink_;
    std::size_t runLength_;
    bool on_;
};

ConversionResult WriteBinImage(InputSource& source, OutputSink& sink, bool limitTo128k)
{
    if (sink.ReservesSpace()) {
        if (const std::int64_t length = LengthLeft(source.Stream()); length > CPR_HEADER_SIZE)
            sink.ReserveSpace(ExpectedImageBytes(length, limitTo128k));
    }
    CprWalker walker(source, limitTo128k);
    char header[CPR_HEADER_SIZE];
    std::size_t headerBytes = 0;
    if (walker.ReadFileHeader(header, headerBytes) == ReadStatus::Failed)
        return ConversionResult::ReadFailed;
    BlockRuns runs(walker, sink);
    for (;;) {
        CprRecord record;
        const ReadStatus status = walker.NextRecord(record);
        if (status == ReadStatus::Failed)
            return ConversionResult::ReadFailed;
        if (status == ReadStatus::Ended)
            return ConversionResult::Done;
        const ConversionResult copied =
            runs.Serve(record) ? runs.Copy() : CopyRecordData(walker, sink);
        if (copied != ConversionResult::Done)
            return copied;
    }
}

ConversionResult Flushed(ConversionResult result, OutputSink& sink)
{
    if (result == ConversionResult::Done && !sink.Flush())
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
    InputSource source(inputFile.Stream());
    const ConversionResult result = convert(source, outputFile.Sink());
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
        [&](InputSource& source, OutputSink& sink) {
            return WriteCprImage(source, imageLength, sink);
        });
}

ConversionResult ConvertCprToBin(const std::string& inputPath, const std::string& outputPath,
                                 bool limitTo128k)
{
    return ConvertFiles(inputPath, outputPath, CheckCprToBinInput,
                        [&](InputSource& source, OutputSink& sink) {
                            return WriteBinImage(source, sink, limitTo128k);
                        });
}

ConversionResult ConvertBinToCpr(InputSource& source, OutputSink& sink, bool limitTo128k)
{
    std::int64_t imageLength = 0;
    if (const ConversionResult refused = BinImageLength(source.Stream(), limitTo128k, imageLength);
        refused != ConversionResult::Done)
        return refused;
    return Flushed(WriteCprImage(source, imageLength, sink), sink);
}

ConversionResult ConvertCprToBin(InputSource& source, OutputSink& sink, bool limitTo128k)
{
    if (!InputReadable(source.Stream()))
        return ConversionResult::ReadFailed;
    return Flushed(WriteBinImage(source, sink, limitTo128k), sink);
}

ConversionResult ConvertBinToCpr(std::istream& input, std::ostream& output, bool limitTo128k)
{
    InputSource source(input);
    StreamSink sink(output);
    return ConvertBinToCpr(source, sink, limitTo128k);
}

ConversionResult ConvertCprToBin(std::istream& input, std::ostream& output, bool limitTo128k)
{
    InputSource source(input);
    StreamSink sink(output);
    return ConvertCprToBin(source, sink, limitTo128k);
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
