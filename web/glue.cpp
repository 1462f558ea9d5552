// The core's conversions and `info` for JavaScript, over bytes in the
// module's memory. JavaScript copies the input in, calls one function here and
// copies the output out; nothing of the format is decided here.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <cstdlib>
#include <istream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

#include "cartridge_image.h"
#include "conversion_messages.h"
#include "cpr_info.h"
#include "cpr_report.h"

using banksmith::ConversionResult;

namespace {

// Reads the bytes in place. It seeks, so that the core measures it as it
// measures a file.
class MemoryInput : public std::streambuf {
public:
    MemoryInput(const char* data, std::size_t size)
    {
        char* begin = const_cast<char*>(data);
        setg(begin, begin, begin + size);
    }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir from,
                     std::ios_base::openmode which) override
    {
        const off_type size = egptr() - eback();
        const off_type base = from == std::ios_base::beg   ? 0
                              : from == std::ios_base::cur ? gptr() - eback()
                                                           : size;
        const off_type to = base + offset;
        if (!(which & std::ios_base::in) || to < 0 || to > size)
            return pos_type(off_type(-1));
        setg(eback(), eback() + to, egptr());
        return pos_type(to);
    }

    pos_type seekpos(pos_type position, std::ios_base::openmode which) override
    {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }
};

// Writes into a buffer of fixed size; writing past its end fails as a full
// disk does.
class MemoryOutput : public std::streambuf {
public:
    MemoryOutput(char* data, std::size_t capacity) { setp(data, data + capacity); }
    std::size_t Size() const { return static_cast<std::size_t>(pptr() - pbase()); }
};

// The most bytes a conversion can write: BIN to CPR writes whole chunks for
// the image (eight under the option); CPR to BIN writes chunk data from the
// input and never adds a byte.
std::int64_t OutputBound(bool toCpr, std::size_t inputSize, bool limitTo128k)
{
    if (!toCpr)
        return static_cast<std::int64_t>(inputSize);
    const std::int64_t image = limitTo128k ? banksmith::CPR_LIMIT_BYTES : inputSize;
    return banksmith::CPR_HEADER_SIZE + banksmith::CPR_CHUNK_SIZE * banksmith::CprChunkCount(image);
}

char* CopyOf(const std::string& text)
{
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) {
        text.copy(copy, text.size());
        copy[text.size()] = '\0';
    }
    return copy;
}

} // namespace

extern "C" {

// Converts `size` bytes at `input`. The output, in a buffer of malloc's that
// the caller frees, is left in *output and *outputSize, also when the
// conversion stops early. An output buffer that cannot be had is an output
// that cannot be written.
EMSCRIPTEN_KEEPALIVE int banksmith_convert(int toCpr, const char* input, std::size_t size,
                                           int limitTo128k, char** output, std::size_t* outputSize)
{
    *output = nullptr;
    *outputSize = 0;
    const std::int64_t bound = OutputBound(toCpr != 0, size, limitTo128k != 0);
    if (bound > static_cast<std::int64_t>(SIZE_MAX - 1))
        return static_cast<int>(ConversionResult::WriteFailed);
    // One byte more, so that an empty output still has a buffer to free.
    *output = static_cast<char*>(std::malloc(static_cast<std::size_t>(bound) + 1));
    if (*output == nullptr)
        return static_cast<int>(ConversionResult::WriteFailed);

    MemoryInput inputBuffer(input, size);
    MemoryOutput outputBuffer(*output, static_cast<std::size_t>(bound));
    std::istream in(&inputBuffer);
    std::ostream out(&outputBuffer);
    const ConversionResult result = toCpr ? banksmith::ConvertBinToCpr(in, out, limitTo128k != 0)
                                          : banksmith::ConvertCprToBin(in, out, limitTo128k != 0);
    *outputSize = outputBuffer.Size();
    return static_cast<int>(result);
}

// The object that `info --json` prints for the CPR image in `size` bytes at
// `input`, with no file name, as a string of malloc's that the caller frees;
// null when the bytes could not be read through or memory runs out.
EMSCRIPTEN_KEEPALIVE char* banksmith_info(const char* input, std::size_t size)
{
    MemoryInput inputBuffer(input, size);
    std::istream in(&inputBuffer);
    std::ostringstream json;
    bool hasWarnings = false;
    const ConversionResult result =
        banksmith::InspectCpr(in, *banksmith::MakeJsonReport(json, std::nullopt), hasWarnings);
    return result == ConversionResult::Done ? CopyOf(json.str()) : nullptr;
}

// The outcome's name, as the core's enumeration spells it.
EMSCRIPTEN_KEEPALIVE const char* banksmith_outcome_name(int outcome)
{
    return banksmith::ConversionResultName(static_cast<ConversionResult>(outcome));
}

// The dialog program's warning for the outcome, or null for Done.
EMSCRIPTEN_KEEPALIVE const char* banksmith_outcome_message(int outcome, int toCpr)
{
    return ConversionMessage(static_cast<ConversionResult>(outcome),
                             toCpr ? ConversionDirection::BinToCpr : ConversionDirection::CprToBin);
}

} // extern "C"
