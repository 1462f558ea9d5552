/*
 * Splits a cartridge file into numbered bank files of CPR_BLOCK_SIZE bytes. Before anything is
 * written, it refuses when a bank file would be the input or, without force, already exists. An
 * extended file, unless limited to 128k, is cut by its "CX" page numbers through the pages reader
 * model. Any other file is converted once into a counter to learn the BIN length and so the bank
 * count. The files are then checked, the input rewound, and the file converted again into
 * BankFilesBuffer, which opens each bank as bytes reach it and pads the last one with zeros.
 */
#include "cli/bank_extract.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <streambuf>
#include <system_error>
#include <vector>

#include "cli/exit_status.h"
#include "cli/named_streams.h"
#include "core/cartridge_image.h"
#include "inspect/cartridge_family.h"
#include "inspect/cpr_walk.h"
#include "inspect/readers/reader_models.h"

namespace banksmith::cli {

namespace {

// Counts the bytes written to it and keeps none.
class CountingBuffer : public std::streambuf {
public:
    std::uint64_t Count() const { return count_; }

protected:
    // Without a put area, every write comes here or to overflow, so the count covers all bytes
    // written.
    std::streamsize xsputn(const char*, std::streamsize size) override
    {
        count_ += static_cast<std::uint64_t>(size);
        return size;
    }

    int_type overflow(int_type ch) override
    {
        // An end-of-file marker is not a byte and is not counted.
        if (!traits_type::eq_int_type(ch, traits_type::eof()))
            ++count_;
        return traits_type::not_eof(ch);
    }

private:
    std::uint64_t count_ = 0;
};

// Passes what is written to it on to one bank file after the other, each
// opened when the bytes reach it.
class BankFilesBuffer : public std::streambuf {
public:
    explicit BankFilesBuffer(const ExtractRequest& request) : request_(request) {}

    // Completes the last bank with zero bytes, making one bank when nothing
    // came, and closes it: Done, or the failure that stopped the writing.
    ConversionResult Finish()
    {
        static const char zeros[CPR_BLOCK_SIZE] = {};
        // No bytes came at all: open bank 00 so that it is filled with zeros.
        if (result_ == ConversionResult::Done && !bank_)
            NextBank();
        // When the last bank is exactly full, the padding is empty and Put only confirms success;
        // a failure already stored is returned as it stands.
        if (result_ == ConversionResult::Done && Put(zeros, CPR_BLOCK_SIZE - filled_))
            result_ = bank_->Close();
        return result_;
    }

    Endpoint Described() const { return bank_ ? bank_->Described() : Endpoint{}; }

protected:
    std::streamsize xsputn(const char* data, std::streamsize size) override
    {
        // Returning 0 makes the ostream set badbit, which the core sees as a failed write.
        return Put(data, static_cast<std::size_t>(size)) ? size : 0;
    }

    int_type overflow(int_type ch) override
    {
        if (traits_type::eq_int_type(ch, traits_type::eof()))
            return traits_type::not_eof(ch);
        const char byte = traits_type::to_char_type(ch);
        return Put(&byte, 1) ? ch : traits_type::eof();
    }

private:
    bool Put(const char* data, std::size_t size)
    {
        while (size > 0 && result_ == ConversionResult::Done) {
            // A new bank opens only when bytes are waiting, so output that ends on a block
            // boundary does not leave an empty extra file.
            if ((!bank_ || filled_ == CPR_BLOCK_SIZE) && !NextBank())
                break;
            // Example: with filled_ one byte short of CPR_BLOCK_SIZE and size 3, take is 1 and the
            // bank fills; the next pass opens the next bank for the remaining 2 bytes.
            const std::size_t take = std::min(size, CPR_BLOCK_SIZE - filled_);
            // take is at least 1: size is, and a bank that is full has been left.
            // cppcheck-suppress invalidFunctionArg
            if (!bank_->Stream().write(data, static_cast<std::streamsize>(take)))
                result_ = ConversionResult::WriteFailed;
            filled_ += take;
            data += take;
            size -= take;
        }
        return result_ == ConversionResult::Done;
    }

    bool NextBank()
    {
        // The closing bank's failure is kept in result_, which ends Put's loop and is what Finish
        // returns.
        if (bank_ && (result_ = bank_->Close()) != ConversionResult::Done)
            return false;
        bank_ =
            std::make_unique<NamedOutput>(BankFileName(request_.folder, request_.prefix, ++index_));
        filled_ = 0;
        result_ = bank_->Open(request_.force ? OutputMode::Replace : OutputMode::CreateNew);
        return result_ == ConversionResult::Done;
    }

    const ExtractRequest& request_;
    // Starts at -1 so that the first NextBank numbers its file 00, as CheckBankFiles expects.
    std::int64_t index_ = -1;
    std::size_t filled_ = 0; // bytes in the current bank
    std::unique_ptr<NamedOutput> bank_;
    ConversionResult result_ = ConversionResult::Done;
};

// The length of the BIN image that cpr2bin gives, found by converting into a
// counter; the input is set back to where it was.
ConversionResult MeasureBinImage(std::istream& input, bool limitTo128k, std::uint64_t& length)
{
    // The same stream is converted twice, so the input must have been opened seekable.
    const std::istream::pos_type start = input.tellg();
    CountingBuffer counter;
    std::ostream sink(&counter);
    const ConversionResult result = ConvertCprToBin(input, sink, limitTo128k);
    length = counter.Count();
    // The measuring pass leaves end-of-file set; clearing it lets seekg work.
    input.clear();
    if (result == ConversionResult::Done && !input.seekg(start))
        return ConversionResult::ReadFailed;
    return result;
}

// Refuses a bank file that is the input, and, unless forced, one that exists.
int CheckBankFiles(const ExtractRequest& request, const NamedInput& input, std::int64_t banks)
{
    for (std::int64_t index = 0; index < banks; ++index) {
        const std::string name = BankFileName(request.folder, request.prefix, index);
        // The same-file check runs even with force, so the input is never a target.
        if (NamesSameFile(input.Name(), name))
            return ReportConversion(ConversionResult::SameFile, input.Described(),
                                    NamedOutput(name).Described());
        std::error_code error;
        // symlink_status looks at the link itself, so a dangling link counts as existing; a lookup
        // error counts as absent.
        if (!request.force &&
            std::filesystem::exists(std::filesystem::symlink_status(PathOfName(name), error)))
            return Fail(kOutputOpenFailed, "bank file " + Quoted(name) +
                                               " exists; nothing was written (--force replaces "
                                               "bank files)");
    }
    return kSuccess;
}

// Checks the bank files, then makes their folder if missing.
int PrepareBankFiles(const ExtractRequest& request, const NamedInput& input, std::int64_t banks)
{
    if (const int status = CheckBankFiles(request, input, banks); status != kSuccess)
        return status;
    std::error_code error;
    // An existing folder is not an error for create_directories.
    std::filesystem::create_directories(PathOfName(request.folder), error);
    if (error)
        return Fail(
            kOutputOpenFailed,
            WithReason("cannot make output folder " + Quoted(request.folder), error.message()));
    return kSuccess;
}

// An extended file's pages, by their "CX" numbers: the pages model says
// where each page's bytes stand, and they are read from there.
int ExtractPages(const ExtractRequest& request, NamedInput& input)
{
    std::unique_ptr<ReaderModel> pages = MakeReaderModel("pages");
    ConversionResult result = WalkCpr(input.Stream(), *pages);
    if (result != ConversionResult::Done)
        return ReportConversion(result, input.Described(), Endpoint{});
    const ReaderLoad& load = pages->Load();
    // Pages the model counted past the ones it tracks refuse the whole extraction before any file
    // is made.
    if (load.banksPastTracked > 0)
        return Fail(kLayoutRefused, "cannot extract " + input.Described().what +
                                        ": a \"CX\" chunk numbers a page past 255, the last an "
                                        "extended cartridge holds");
    const std::int64_t count =
        std::max<std::int64_t>(1, static_cast<std::int64_t>(load.banks.size()));
    if (const int status = PrepareBankFiles(request, input, count); status != kSuccess)
        return status;
    std::vector<char> block(CPR_BLOCK_SIZE);
    const BankContents none;
    for (std::int64_t page = 0; page < count; ++page) {
        // Page numbers missing from the file are read with empty contents.
        const auto& contents =
            page < static_cast<std::int64_t>(load.banks.size()) ? load.banks[page] : std::nullopt;
        if (ReadBank(input.Stream(), contents ? *contents : none, 0, block.data()) !=
            ConversionResult::Done)
            return ReportConversion(ConversionResult::ReadFailed, input.Described(), Endpoint{});
        NamedOutput bank(BankFileName(request.folder, request.prefix, page));
        result = bank.Open(request.force ? OutputMode::Replace : OutputMode::CreateNew);
        if (result == ConversionResult::Done &&
            !bank.Stream().write(block.data(), static_cast<std::streamsize>(block.size())))
            result = ConversionResult::WriteFailed;
        if (result == ConversionResult::Done)
            result = bank.Close();
        if (result != ConversionResult::Done)
            return ReportConversion(result, input.Described(), bank.Described());
    }
    return kSuccess;
}

} // namespace

std::string BankFileName(const std::string& folder, const std::string& prefix, std::int64_t index)
{
    char number[24];
    // At least two digits: index 3 gives "03" and index 123 gives "123"; folder "out" and prefix
    // "bank" give out/bank03.bin with the platform's separator.
    std::snprintf(number, sizeof number, "%02lld", static_cast<long long>(index));
    return (PathOfName(folder) / PathOfName(prefix + number + ".bin")).u8string();
}

int ExtractBanks(const ExtractRequest& request)
{
    NamedInput input(request.input);
    ConversionResult result = input.Open(InputAccess::Seekable);
    // Only an unlimited request looks for the extended layout; a limited one always goes through
    // the BIN conversion.
    if (result == ConversionResult::Done && !request.limitTo128k && IsExtendedFile(input.Stream()))
        return ExtractPages(request, input);
    std::uint64_t length = 0;
    if (result == ConversionResult::Done)
        result = MeasureBinImage(input.Stream(), request.limitTo128k, length);
    if (result != ConversionResult::Done)
        return ReportConversion(result, input.Described(), Endpoint{});
    const std::int64_t banks = CprChunkCount(static_cast<std::int64_t>(length));
    // The bank files are checked before the second conversion, so a refusal leaves every file as
    // it was.
    if (const int status = PrepareBankFiles(request, input, banks); status != kSuccess)
        return status;

    BankFilesBuffer bankFiles(request);
    std::ostream output(&bankFiles);
    result = ConvertCprToBin(input.Stream(), output, request.limitTo128k);
    // The core's WriteFailed stands for whatever stopped the bank files.
    if (result == ConversionResult::Done || result == ConversionResult::WriteFailed)
        result = bankFiles.Finish();
    return ReportConversion(result, input.Described(), bankFiles.Described());
}

} // namespace banksmith::cli
