#include "inspect/edit/extract.h"

#include <algorithm>
#include <cstdio>
#include <istream>
#include <memory>
#include <ostream>
#include <streambuf>
#include <vector>

#include "core/cpr_stream.h"
#include "core/file_kind.h"
#include "core/source_sink.h"

namespace banksmith {

namespace {

// Counts the bytes written to it and keeps none.
class CountingBuffer : public std::streambuf {
public:
    std::uint64_t Count() const { return count_; }

protected:
    std::streamsize xsputn(const char*, std::streamsize size) override
    {
        count_ += static_cast<std::uint64_t>(size);
        return size;
    }

    int_type overflow(int_type ch) override
    {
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
    explicit BankFilesBuffer(BankOutputs& outputs) : outputs_(outputs) {}

    // Completes the last bank with zero bytes, making one bank when nothing
    // came, and closes it: Done, or the failure that stopped the writing.
    ConversionResult Finish()
    {
        static const char zeros[CPR_BLOCK_SIZE] = {};
        if (result_ == ConversionResult::Done && !bank_)
            NextBank();
        if (result_ == ConversionResult::Done && Put(zeros, CPR_BLOCK_SIZE - filled_))
            result_ = outputs_.Close();
        return result_;
    }

protected:
    std::streamsize xsputn(const char* data, std::streamsize size) override
    {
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
            if ((!bank_ || filled_ == CPR_BLOCK_SIZE) && !NextBank())
                break;
            const std::size_t take = std::min(size, CPR_BLOCK_SIZE - filled_);
            // take is at least 1: size is, and a bank that is full has been left.
            // cppcheck-suppress invalidFunctionArg
            if (!bank_->write(data, static_cast<std::streamsize>(take)))
                result_ = ConversionResult::WriteFailed;
            filled_ += take;
            data += take;
            size -= take;
        }
        return result_ == ConversionResult::Done;
    }

    bool NextBank()
    {
        if (bank_ && (result_ = outputs_.Close()) != ConversionResult::Done)
            return false;
        filled_ = 0;
        result_ = outputs_.Open(++index_, bank_);
        return result_ == ConversionResult::Done;
    }

    BankOutputs& outputs_;
    std::int64_t index_ = -1;
    std::size_t filled_ = 0;       // bytes in the current bank
    std::ostream* bank_ = nullptr; // the current bank's file
    ConversionResult result_ = ConversionResult::Done;
};

// The length of the BIN image that cpr2bin gives, found by converting into a
// counter; the input is set back to where it was.
ConversionResult MeasureBinImage(std::istream& input, bool limitTo128k, std::uint64_t& length)
{
    const std::istream::pos_type start = input.tellg();
    CountingBuffer counter;
    std::ostream sink(&counter);
    const ConversionResult result = ConvertCprToBin(input, sink, limitTo128k);
    length = counter.Count();
    input.clear();
    if (result == ConversionResult::Done && !input.seekg(start))
        return ConversionResult::ReadFailed;
    return result;
}

// An extended file's pages, by their "CX" numbers: the pages model says
// where each page's bytes stand, and they are read from there.
ConversionResult WritePages(std::istream& input, const ExtractPlan& plan, BankOutputs& outputs)
{
    std::vector<char> block(CPR_BLOCK_SIZE);
    for (std::int64_t page = 0; page < plan.banks; ++page) {
        if (ReadExtendedPage(input, plan.pages, page, block.data()) != ConversionResult::Done)
            return ConversionResult::ReadFailed;
        std::ostream* bank = nullptr;
        ConversionResult result = outputs.Open(page, bank);
        if (result == ConversionResult::Done &&
            !bank->write(block.data(), static_cast<std::streamsize>(block.size())))
            result = ConversionResult::WriteFailed;
        if (result == ConversionResult::Done)
            result = outputs.Close();
        if (result != ConversionResult::Done)
            return result;
    }
    return ConversionResult::Done;
}

// A BIN image's bytes, up to `most` of them (-1: all).
ConversionResult CopyBin(std::istream& input, std::ostream& output, std::int64_t most)
{
    char block[CPR_BLOCK_SIZE];
    for (std::int64_t copied = 0; most < 0 || copied < most;) {
        const std::size_t want =
            most < 0
                ? sizeof block
                : static_cast<std::size_t>(std::min<std::int64_t>(sizeof block, most - copied));
        std::size_t got = 0;
        const ReadStatus status = ReadBytes(input, block, want, got);
        if (status == ReadStatus::Failed)
            return ConversionResult::ReadFailed;
        if (!output.write(block, static_cast<std::streamsize>(got)))
            return ConversionResult::WriteFailed;
        copied += static_cast<std::int64_t>(got);
        if (status == ReadStatus::Ended)
            break;
    }
    return ConversionResult::Done;
}

} // namespace

std::string ExtractPlan::FileName(std::int64_t index) const
{
    char number[24];
    std::snprintf(number, sizeof number, "%02lld", static_cast<long long>(index));
    return prefix + number + ".bin";
}

ExtractPlan PlanExtract(std::istream& input, bool limitTo128k, const std::string& prefix)
{
    ExtractPlan plan;
    plan.limitTo128k = limitTo128k;
    plan.prefix = prefix;
    const FileClass file = ClassifyInput(input);
    plan.binImage = file.kind == FileKind::Bin;
    plan.byPageNumbers = !limitTo128k && file.IsExtended();
    if (plan.byPageNumbers) {
        plan.pages = FindExtendedPages(input);
        plan.outcome = plan.pages.outcome;
        if (plan.outcome != ConversionResult::Done)
            return plan;
        if (plan.pages.PastLast())
            plan.refusal = "a \"CX\" chunk numbers a page past 255, the last an extended "
                           "cartridge holds";
        plan.banks = std::max<std::int64_t>(1, plan.pages.count);
        return plan;
    }
    if (plan.binImage) {
        const std::int64_t length = FileLength(input) - static_cast<std::int64_t>(input.tellg());
        if (length < 0) {
            plan.outcome = ConversionResult::ReadFailed;
            return plan;
        }
        plan.banks =
            CprChunkCount(limitTo128k ? std::min<std::int64_t>(length, CPR_LIMIT_BYTES) : length);
        return plan;
    }
    std::uint64_t length = 0;
    plan.outcome = MeasureBinImage(input, limitTo128k, length);
    plan.banks = CprChunkCount(static_cast<std::int64_t>(length));
    return plan;
}

ConversionResult WriteExtract(std::istream& input, const ExtractPlan& plan, BankOutputs& outputs)
{
    if (plan.byPageNumbers)
        return WritePages(input, plan, outputs);
    BankFilesBuffer bankFiles(outputs);
    std::ostream output(&bankFiles);
    const ConversionResult result =
        plan.binImage ? CopyBin(input, output, plan.limitTo128k ? CPR_LIMIT_BYTES : -1)
                      : ConvertCprToBin(input, output, plan.limitTo128k);
    // The core's WriteFailed stands for whatever stopped the bank files.
    if (result == ConversionResult::Done || result == ConversionResult::WriteFailed)
        return bankFiles.Finish();
    return result;
}

} // namespace banksmith
