/*
 * Assembles one cartridge image from files placed at banks. Each file is opened seekable and
 * measured into a Placement that records the span of banks it needs, and CheckLayout refuses spans
 * past the format's last bank or spans that overlap. Only once the layout passes, and no input
 * names the output, are the files read into a buffer filled with the fill byte and sized up to the
 * highest bank covered. WriteImage then writes the format's header and one page for each
 * CPR_BLOCK_SIZE chunk of that buffer.
 */
#include "cli/cartridge_build.h"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "cli/exit_status.h"
#include "cli/named_streams.h"
#include "core/cartridge_image.h"
#include "core/cpr_stream.h"

namespace banksmith::cli {

namespace {

// One input's span of banks: `length` is -1 until the file is measured, and `lastBank` is the last
// bank it reaches. `file` points into the caller's vector of BankFile, so that vector must outlive
// the placement.
struct Placement {
    const BankFile* file;
    std::int64_t length = 0;
    std::int64_t lastBank = 0;
};

std::string BankRange(const Placement& p)
{
    // Gives "bank 3" for a one-bank span and "banks 3 to 5" otherwise, for the refusal messages.
    return p.file->bank == p.lastBank
               ? "bank " + std::to_string(p.lastBank)
               : "banks " + std::to_string(p.file->bank) + " to " + std::to_string(p.lastBank);
}

bool ParseNumber(const std::string& digits, int base, int& value)
{
    // Takes one to four digits only, so the value stays at most 9999, or 0xFFFF in base 16, and
    // cannot overflow an int. A sign, spaces or a prefix are refused.
    if (digits.empty() || digits.size() > 4)
        return false;
    value = 0;
    for (char c : digits) {
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return false;
        // For example, "1F" in base 16 gives 1, then 1*16+15 = 31.
        value = value * base + digit;
    }
    return true;
}

// Refuses banks past the last and two files on one bank.
int CheckLayout(std::vector<Placement>& placements, int lastBank)
{
    // Reports the first file, in argument order, whose span ends past `lastBank`.
    for (const Placement& p : placements) {
        if (p.lastBank > lastBank)
            return Fail(kLayoutRefused, Quoted(p.file->path) + " (" + std::to_string(p.length) +
                                            " bytes) at bank " + std::to_string(p.file->bank) +
                                            " would need " + BankRange(p) + "; the last bank is " +
                                            std::to_string(lastBank));
    }
    // Sorts a copy so that `placements` keeps argument order, which BuildCartridge needs because
    // placements[i] pairs with inputs[i].
    std::vector<Placement> byBank = placements;
    std::sort(byBank.begin(), byBank.end(),
              [](const Placement& a, const Placement& b) { return a.file->bank < b.file->bank; });
    for (std::size_t i = 1; i < byBank.size(); ++i) {
        const Placement& before = byBank[i - 1];
        const Placement& after = byBank[i];
        // With the spans sorted by first bank, checking neighbours is enough: if spans i and j
        // overlap, so do i and i+1. Two files at one bank are caught here because lastBank is
        // never below bank.
        if (after.file->bank <= before.lastBank)
            return Fail(kLayoutRefused, "banks overlap: " + Quoted(before.file->path) + " takes " +
                                            BankRange(before) + ", " + Quoted(after.file->path) +
                                            " takes " + BankRange(after));
    }
    return kSuccess;
}

int WriteImage(const std::string& outputName, std::vector<char>& image, CartridgeFormat format)
{
    NamedOutput output(outputName);
    ConversionResult result = output.Open();
    if (result == ConversionResult::Done) {
        // BuildCartridge always sizes the image as a whole number of blocks, so the chunks cover
        // every byte.
        const std::int64_t chunkCount = static_cast<std::int64_t>(image.size() / CPR_BLOCK_SIZE);
        std::ostream& out = output.Stream();
        bool written = WriteCartridgeHeader(out, format, chunkCount);
        // The loop stops at the first failed write, and Close turns that into the result.
        for (std::int64_t index = 0; written && index < chunkCount; ++index)
            written = WriteCartridgePage(out, format, index, image.data() + index * CPR_BLOCK_SIZE,
                                         CPR_BLOCK_SIZE);
        result = output.Close(); // WriteFailed after any failed write
    }
    // Only the output is involved, so the input endpoint is left empty.
    return ReportConversion(result, Endpoint{}, output.Described());
}

} // namespace

bool ParseBankFile(const std::string& text, BankFile& bankFile)
{
    const std::size_t equals = text.find('=');
    // A missing '=' or an empty file name is refused. An empty bank fails in ParseNumber, and
    // `path` is set even when the bank does not parse.
    if (equals == std::string::npos || equals + 1 == text.size())
        return false;
    bankFile.path = text.substr(equals + 1);
    return ParseNumber(text.substr(0, equals), 10, bankFile.bank);
}

bool ParseByte(const std::string& text, unsigned char& byte)
{
    int value = 0;
    // "0x" counts as a prefix only when at least one digit follows; "0x" alone falls to decimal
    // and fails on the 'x'.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    // "0x100" and "256" both parse to 256 and are refused here, while "0xff" gives 255.
    if (!(hex ? ParseNumber(text.substr(2), 16, value) : ParseNumber(text, 10, value)) ||
        value > 0xFF)
        return false;
    byte = static_cast<unsigned char>(value);
    return true;
}

int BuildCartridge(const std::string& output, const std::vector<BankFile>& files,
                   unsigned char fill, CartridgeFormat format)
{
    // Refuses any bank past the format's last before a file is opened, adding a hint about the
    // larger formats only for Standard.
    const int lastBank = MostPages(format) - 1;
    for (const BankFile& file : files) {
        if (file.bank > lastBank)
            return Fail(kLayoutRefused,
                        "bank " + std::to_string(file.bank) + " for " + Quoted(file.path) +
                            " is past the last bank, " + std::to_string(lastBank) +
                            (format == CartridgeFormat::Standard
                                 ? " (--format legacy goes to 95, --format extended to 255)"
                                 : ""));
    }

    // Every input is opened and measured before the layout is judged, and
    // read whole before the output is touched. A pipe is measured by its copy.
    std::vector<std::unique_ptr<NamedInput>> inputs;
    std::vector<Placement> placements;
    for (const BankFile& file : files) {
        // Each input is held through a unique_ptr so that later pushes do not move it; all of them
        // stay open until their bytes are read.
        inputs.push_back(std::make_unique<NamedInput>(file.path));
        NamedInput& input = *inputs.back();
        ConversionResult result = input.Open(InputAccess::Seekable);
        Placement p{&file, -1, 0};
        if (result == ConversionResult::Done) {
            p.length = FileLength(input.Stream());
            if (p.length < 0 || !InputReadable(input.Stream()))
                result = ConversionResult::ReadFailed;
        }
        if (result != ConversionResult::Done)
            return ReportConversion(result, input.Described(), Endpoint{});
        // A ceiling division, with an empty file still taking one bank. For example, a file of
        // CPR_BLOCK_SIZE+1 bytes at bank 5 needs 2 banks, so lastBank is 6.
        const std::int64_t banks =
            p.length == 0 ? 1 : (p.length + CPR_BLOCK_SIZE - 1) / CPR_BLOCK_SIZE;
        p.lastBank = file.bank + banks - 1;
        placements.push_back(p);
    }
    if (const int status = CheckLayout(placements, lastBank); status != kSuccess)
        return status;
    for (const std::unique_ptr<NamedInput>& input : inputs) {
        // Checked after the layout passes and before any byte is read, so an output naming one of
        // the inputs is never opened.
        if (NamesSameFile(output, input->Name()))
            return ReportConversion(ConversionResult::SameFile, input->Described(),
                                    NamedOutput(output).Described());
    }

    // With no files, highestBank stays 0 and the image is a single bank of the fill byte.
    std::int64_t highestBank = 0;
    for (const Placement& p : placements)
        highestBank = std::max(highestBank, p.lastBank);
    std::vector<char> image(static_cast<std::size_t>(highestBank + 1) * CPR_BLOCK_SIZE,
                            static_cast<char>(fill));
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        std::size_t got = 0;
        // A file that has shrunk since it was measured leaves the fill byte.
        if (ReadBytes(inputs[i]->Stream(),
                      image.data() + std::size_t(p.file->bank) * CPR_BLOCK_SIZE,
                      static_cast<std::size_t>(p.length), got) == ReadStatus::Failed)
            return ReportConversion(ConversionResult::ReadFailed, inputs[i]->Described(),
                                    Endpoint{});
    }
    return WriteImage(output, image, format);
}

} // namespace banksmith::cli
