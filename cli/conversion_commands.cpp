#include "cli/conversion_commands.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <system_error>

#include "cli/exit_status.h"
#include "cli/named_streams.h"
#include "core/cartridge_image.h"
#include "core/file_kind.h"
#include "inspect/messages/other_kind_note.h"

namespace banksmith::cli {

namespace {

// A file name as the file system compares it: Windows ignores case.
std::string ComparedName(const std::filesystem::path& path)
{
    std::string name = path.filename().u8string();
#ifdef _WIN32
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
#endif
    return name;
}

// Refuses a batch in which two inputs would be written to one name. An input
// of the batch named as an output is one such pair, since both are named
// after one stem.
int CheckBatchNames(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs)
{
    std::map<std::string, std::size_t> inputForOutput;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const auto [first, added] = inputForOutput.emplace(ComparedName(PathOfName(outputs[i])), i);
        if (!added)
            return Fail(kUsage, Quoted(inputs[first->second]) + " and " + Quoted(inputs[i]) +
                                    " would both be written to " + Quoted(outputs[i]) +
                                    "; nothing was written");
    }
    return kSuccess;
}

// What the conversion says of an input of the other kind than the direction
// reads (OtherKindNote); empty for one of its kind. An input that cannot
// seek, a pipe that cpr2bin reads as it comes, is not looked at.
std::string OtherKindLine(Direction direction, NamedInput& input)
{
    std::istream& stream = input.Stream();
    if (stream.tellg() == std::istream::pos_type(-1))
        return "";
    const std::string note =
        OtherKindNote(direction == Direction::BinToCpr ? ConversionDirection::BinToCpr
                                                       : ConversionDirection::CprToBin,
                      ClassifyInput(stream));
    return note.empty() ? "" : input.Described().what + " " + note;
}

} // namespace

int ConvertOne(Direction direction, const std::string& inputName, const std::string& outputName,
               bool limitTo128k)
{
    const bool toCpr = direction == Direction::BinToCpr;
    NamedInput input(inputName);
    NamedOutput output(outputName);
    // Without the option, BIN to CPR writes the image's length before its first chunk.
    const InputAccess access = toCpr && !limitTo128k ? InputAccess::Seekable : InputAccess::Stream;
    ConversionResult result = input.Open(access, CPR_MAX_IMAGE_BYTES);
    if (result == ConversionResult::Done && NamesSameFile(inputName, outputName))
        result = ConversionResult::SameFile;
    if (result == ConversionResult::Done)
        result = toCpr ? CheckBinToCprInput(input.Stream(), limitTo128k)
                       : CheckCprToBinInput(input.Stream());
    const std::string otherKind =
        result == ConversionResult::Done ? OtherKindLine(direction, input) : "";
    if (result == ConversionResult::Done)
        result = output.Open();
    if (result == ConversionResult::Done)
        result = toCpr ? ConvertBinToCpr(input.Source(), output.Sink(), limitTo128k)
                       : ConvertCprToBin(input.Source(), output.Sink(), limitTo128k);
    if (result == ConversionResult::Done)
        result = output.Close();
    // Said once the bytes asked for are written, which it explains.
    if (result == ConversionResult::Done && !otherKind.empty())
        Fail(kSuccess, otherKind);
    return ReportConversion(result, input.Described(), output.Described());
}

std::string BatchOutputName(Direction direction, const std::string& input,
                            const std::string& folder)
{
    std::filesystem::path name = PathOfName(input).filename();
    name.replace_extension(direction == Direction::BinToCpr ? ".cpr" : ".bin");
    return (PathOfName(folder) / name).u8string();
}

int ConvertBatch(Direction direction, const std::vector<std::string>& inputs,
                 const std::string& folder, bool limitTo128k)
{
    std::error_code error;
    if (!std::filesystem::is_directory(PathOfName(folder), error))
        return Fail(kOutputOpenFailed,
                    WithReason("cannot write into output folder " + Quoted(folder),
                               error ? error.message() : std::strerror(ENOTDIR)) +
                        "; nothing was written");
    std::vector<std::string> outputs;
    outputs.reserve(inputs.size());
    for (const std::string& input : inputs)
        outputs.push_back(BatchOutputName(direction, input, folder));
    if (const int status = CheckBatchNames(inputs, outputs); status != kSuccess)
        return status;

    int worst = kSuccess;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        worst = std::max(worst, ConvertOne(direction, inputs[i], outputs[i], limitTo128k));
    return worst;
}

} // namespace banksmith::cli
