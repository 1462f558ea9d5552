/*
 * Classifies a cartridge file from its first 12 bytes and its length. Each wrong header field sets
 * a damage bit, and the bits then choose the kind. ClassifyInput reads those bytes from a seekable
 * stream and puts its position back. WithBanks refines the layout after a walk of the chunk ids.
 */
#include "core/file_kind.h"

#include <cstring>
#include <istream>

#include "core/cartridge_image.h"
#include "core/source_sink.h"

namespace banksmith {

namespace {

constexpr char kAmsForm[] = "AMS!";
constexpr char kExtendedForm[] = "CXME";

bool Has(const char* bytes, std::size_t size, std::size_t at, const char* field)
{
    return size >= at + 4 && std::memcmp(bytes + at, field, 4) == 0;
}

std::uint32_t RiffSize(const char* bytes)
{
    const auto* b = reinterpret_cast<const unsigned char*>(bytes) + 4;
    // b[3] is made unsigned before its 24-bit shift, which could otherwise leave int's range;
    // callers check that 8 bytes exist.
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

} // namespace

const char* FormTypeOf(CartridgeFormat layout)
{
    return layout == CartridgeFormat::Extended ? kExtendedForm : kAmsForm;
}

FileClass ClassifyFile(const char* firstBytes, std::size_t size, std::int64_t fileLength)
{
    FileClass file;
    // Testing "CXME" first keeps an extended file from being flagged with a wrong form type.
    const bool extended = Has(firstBytes, size, 8, kExtendedForm);
    if (!Has(firstBytes, size, 0, kRiffId))
        file.damage |= kRiffIdWrong;
    if (!extended && !Has(firstBytes, size, 8, kAmsForm))
        file.damage |= kFormTypeWrong;
    // The RIFF size is judged only when the length is known: a 131148-byte file needs 131140.
    if (size < 8 ||
        (fileLength >= 0 && static_cast<std::int64_t>(RiffSize(firstBytes)) != fileLength - 8))
        file.damage |= kRiffSizeWrong;
    if (size < CPR_HEADER_SIZE)
        file.damage |= kHeaderCut;
    file.layout = extended ? CartridgeFormat::Extended : CartridgeFormat::Standard;
    // An empty file is Empty despite its damage bits, and a wrong RIFF id together with a wrong
    // form type makes a BIN whatever else is set.
    if (size == 0)
        file.kind = FileKind::Empty;
    else if ((file.damage & kRiffIdWrong) && (file.damage & kFormTypeWrong))
        file.kind = FileKind::Bin;
    else if (file.damage != 0)
        file.kind = FileKind::Damaged;
    else
        file.kind = extended ? FileKind::Extended : FileKind::Standard;
    return file;
}

FileClass ClassifyInput(std::istream& input)
{
    char header[CPR_HEADER_SIZE] = {};
    const std::istream::pos_type start = input.tellg();
    const std::int64_t length = FileLength(input);
    std::size_t got = 0;
    ReadBytes(input, header, sizeof header, got);
    input.clear();
    input.seekg(start);
    // The length counts only what remains after the start position; without a position, the size
    // is not judged.
    const std::int64_t left =
        length < 0 || start == std::istream::pos_type(-1) ? -1 : length - std::int64_t(start);
    return ClassifyFile(header, got, left);
}

FileClass WithBanks(FileClass file, std::int64_t highestBankId)
{
    if (!file.IsCpr() || file.layout == CartridgeFormat::Extended)
        return file;
    // Bank 40 makes the file legacy, while -1 or 100 leaves it standard; a damaged file keeps its
    // kind but takes the legacy layout.
    if (highestBankId >= kStandardBanks && highestBankId < kLegacyBanks)
        file.layout = CartridgeFormat::Legacy;
    if (file.kind == FileKind::Standard && file.layout == CartridgeFormat::Legacy)
        file.kind = FileKind::Legacy;
    return file;
}

std::string FileClassText(const FileClass& file)
{
    switch (file.kind) {
    case FileKind::Empty: return "an empty file (0 bytes)";
    case FileKind::Bin: return "a BIN image";
    case FileKind::Standard: return "a CPR";
    case FileKind::Legacy: return "a legacy CPR (banks past 31)";
    case FileKind::Extended: return "an extended (\"CXME\") CPR";
    case FileKind::Damaged: break;
    }
    // A cut header is named alone, since it always fails the form-type test too.
    if (file.damage & kHeaderCut)
        return "a damaged CPR (it ends inside its 12-byte header)";
    std::string fields;
    const auto add = [&](unsigned bit, const char* text) {
        if (file.damage & bit)
            fields += (fields.empty() ? "" : ", ") + std::string(text);
    };
    add(kRiffIdWrong, "it does not begin with \"RIFF\"");
    add(kFormTypeWrong, "its form type is not \"AMS!\" or \"CXME\"");
    add(kRiffSizeWrong, "its RIFF size is not its length less 8");
    return "a damaged CPR (" + fields + ")";
}

} // namespace banksmith
