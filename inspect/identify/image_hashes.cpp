/*
 * Hashes the image a cartridge file holds, whatever its layout, in one pass. HashCartridge reads
 * the leading header bytes, classifies the file, and routes the image through one of three
 * readers: extended pages read after seeking back to the start, a CPR converted to BIN with the
 * header bytes replayed first, or a BIN copied as it is. Each writes into a HashingBuffer, which
 * feeds an ImageHasher and an optional tap. ImageHasher keeps the whole image's CRC-32 and SHA-1,
 * a CRC-32 and fill byte for every bank, and the digests of the leading bytes at each prefix size
 * it was given.
 */
#include "inspect/identify/image_hashes.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>
#include <streambuf>

#include "core/cpr_stream.h"
#include "core/file_kind.h"
#include "core/file_streams.h"
#include "inspect/identify/known_cartridges.h"
#include "inspect/reading/extended_pages.h"

namespace banksmith {

ImageHasher::ImageHasher() : ImageHasher(KnownCartridgeSizes()) {}

ImageHasher::ImageHasher(std::vector<std::uint64_t> prefixSizes)
    : prefixSizes_(std::move(prefixSizes))
{
    // Sorted, unique and without 0, so prefixes are reached in order and each once, and every
    // piece in Update is at least one byte, which the fill check there relies on.
    std::sort(prefixSizes_.begin(), prefixSizes_.end());
    prefixSizes_.erase(std::unique(prefixSizes_.begin(), prefixSizes_.end()), prefixSizes_.end());
    prefixSizes_.erase(std::remove(prefixSizes_.begin(), prefixSizes_.end(), 0u),
                       prefixSizes_.end());
}

std::uint32_t ImageHasher::Update(const char* data, std::size_t size)
{
    std::uint32_t pieceCrc = 0;
    while (size > 0) {
        const std::size_t bankLeft =
            CPR_BLOCK_SIZE - static_cast<std::size_t>(size_ % CPR_BLOCK_SIZE);
        // Pieces never cross a bank boundary or the end of the next prefix, so each bank CRC and
        // prefix digest covers exactly its bytes.
        std::size_t take = std::min(size, bankLeft);
        // The SHA-1 of a prefix is taken where the prefix ends.
        const std::size_t prefixesDone = prefixes_.size();
        if (prefixesDone < prefixSizes_.size()) {
            const std::uint64_t prefixLeft = prefixSizes_[prefixesDone] - size_;
            if (prefixLeft < take)
                take = static_cast<std::size_t>(prefixLeft);
        }
        sha1_.Update(data, take);
        const auto first = static_cast<unsigned char>(data[0]);
        // bankFill_ is a bank's first byte while every byte so far equals it, and -1 once one
        // differs.
        if (size_ % CPR_BLOCK_SIZE == 0)
            bankFill_ = first;
        // Comparing the piece with itself shifted by one byte gives zero only when all its bytes
        // are equal.
        if (bankFill_ >= 0 && (first != bankFill_ || std::memcmp(data, data + 1, take - 1) != 0))
            bankFill_ = -1;
        // The piece's CRC is computed once and combined into the image's, the bank's and this
        // call's totals; Combine takes the second part's length.
        const std::uint32_t crc = Crc32::Of(data, take);
        crc32_ = Crc32::Combine(crc32_, crc, take);
        bank_ = Crc32::Combine(bank_, crc, take);
        pieceCrc = Crc32::Combine(pieceCrc, crc, take);
        size_ += take;
        // Only the next prefix can end within a piece, since the piece was cut there.
        if (prefixesDone < prefixSizes_.size() && size_ == prefixSizes_[prefixesDone])
            prefixes_.push_back({size_, crc32_, sha1_.Hex()});
        data += take;
        size -= take;
        // The piece closed its bank, so its CRC and fill are stored and the next bank starts from
        // 0.
        if (take == bankLeft) {
            fullBanks_.push_back(bank_);
            fullBankFills_.push_back(bankFill_);
            bank_ = 0;
        }
    }
    // The CRC-32 of all the bytes this call was given.
    return pieceCrc;
}

ImageHashes ImageHasher::Hashes() const
{
    ImageHashes hashes;
    hashes.size = size_;
    hashes.crc32 = crc32_;
    hashes.sha1 = sha1_.Hex();
    hashes.bankCrc32 = fullBanks_;
    // A prefix as long as the image is the image itself.
    for (const PrefixHashes& prefix : prefixes_) {
        if (prefix.size < size_)
            hashes.prefixes.push_back(prefix);
    }
    hashes.bankFill = fullBankFills_;
    // The partial last bank goes into the copies only, so Hashes stays const and can be called
    // again as more bytes arrive.
    if (size_ % CPR_BLOCK_SIZE != 0) {
        hashes.bankCrc32.push_back(bank_);
        hashes.bankFill.push_back(bankFill_);
    }
    return hashes;
}

std::size_t TrailingPaddingStart(const ImageHashes& hashes, std::size_t keep)
{
    std::size_t start = hashes.bankFill.size();
    // Walks back over trailing banks filled wholly with 0x00 or 0xFF, never below `keep`: fills
    // {-1, -1, 0xFF, 0x00} with keep 1 give 2.
    while (start > keep &&
           (hashes.bankFill[start - 1] == 0x00 || hashes.bankFill[start - 1] == 0xFF))
        --start;
    return start;
}

std::string BankRangeText(std::uint64_t first, std::uint64_t last)
{
    // "bank 3" for one bank, "banks 3–7" with an en dash for several.
    return first == last ? "bank " + std::to_string(first)
                         : "banks " + std::to_string(first) + "\u2013" + std::to_string(last);
}

namespace {

// An output that hashes what is written to it instead of keeping it.
class HashingBuffer : public std::streambuf {
public:
    // No put area is set, so every byte written reaches xsputn or overflow; the tap is held by
    // reference and must outlive the buffer.
    HashingBuffer(ImageHasher& hasher, const ByteTap& tap) : hasher_(hasher), tap_(tap) {}

protected:
    std::streamsize xsputn(const char* data, std::streamsize size) override
    {
        Take(data, static_cast<std::size_t>(size));
        return size;
    }

    int_type overflow(int_type ch) override
    {
        // A flush of eof is accepted without hashing anything.
        if (traits_type::eq_int_type(ch, traits_type::eof()))
            return traits_type::not_eof(ch);
        const char byte = traits_type::to_char_type(ch);
        Take(&byte, 1);
        return ch;
    }

private:
    void Take(const char* data, std::size_t size)
    {
        hasher_.Update(data, size);
        if (tap_)
            tap_(data, size);
    }

    ImageHasher& hasher_;
    const ByteTap& tap_;
};

// Gives back the bytes already taken from a stream to tell its layout, then
// the rest of the stream, so that an input that cannot seek back (a pipe)
// converts all the same. A failure of the rest reaches the reader as the
// stream's own would.
class ReplayBuffer : public std::streambuf {
public:
    // `size` must not exceed CPR_HEADER_SIZE; the taken bytes are served first from the buffer's
    // own copy.
    ReplayBuffer(const char* taken, std::size_t size, std::streambuf& rest) : rest_(rest)
    {
        std::memcpy(taken_, taken, size);
        setg(taken_, taken_, taken_ + size);
    }

protected:
    int_type underflow() override
    {
        // After the replay, bytes come from the rest one at a time, each kept in taken_[0].
        const int_type ch = rest_.sbumpc();
        if (traits_type::eq_int_type(ch, traits_type::eof()))
            return ch;
        taken_[0] = traits_type::to_char_type(ch);
        setg(taken_, taken_, taken_ + 1);
        return ch;
    }

    std::streamsize xsgetn(char* to, std::streamsize size) override
    {
        // Example: with 10 bytes still held and 100 asked for, 10 are copied and 90 read straight
        // from the rest.
        const std::streamsize held = std::min<std::streamsize>(size, egptr() - gptr());
        std::memcpy(to, gptr(), static_cast<std::size_t>(held));
        gbump(static_cast<int>(held));
        return held < size ? held + rest_.sgetn(to + held, size - held) : held;
    }

private:
    char taken_[CPR_HEADER_SIZE];
    std::streambuf& rest_;
};

ConversionResult HashBin(std::istream& input, const char* header, std::size_t headerBytes,
                         HashingBuffer& sink)
{
    // Classification already consumed the header bytes, so they are hashed first.
    sink.sputn(header, static_cast<std::streamsize>(headerBytes));
    char block[CPR_BLOCK_SIZE];
    for (;;) {
        std::size_t got = 0;
        const ReadStatus status = ReadBytes(input, block, sizeof block, got);
        if (status == ReadStatus::Failed)
            return ConversionResult::ReadFailed;
        // The bytes of the read that ended the input are hashed before Done is returned.
        sink.sputn(block, static_cast<std::streamsize>(got));
        if (status == ReadStatus::Ended)
            return ConversionResult::Done;
    }
}

ConversionResult HashCpr(std::istream& input, const char* header, std::size_t headerBytes,
                         HashingBuffer& sink)
{
    ReplayBuffer replay(header, headerBytes, *input.rdbuf());
    std::istream replayed(&replay);
    std::ostream image(&sink);
    return ConvertCprToBin(replayed, image, false);
}

ConversionResult HashPages(std::istream& input, std::istream::pos_type start, HashingBuffer& sink)
{
    // Reading the header may have hit the end of a short file; clearing the flags lets the seek
    // back work, which needs an input that can seek.
    input.clear();
    if (!input.seekg(start))
        return ConversionResult::ReadFailed;
    const ExtendedPages pages = FindExtendedPages(input);
    if (pages.outcome != ConversionResult::Done)
        return pages.outcome;
    char block[CPR_BLOCK_SIZE];
    for (std::int64_t page = 0; page < pages.count; ++page) {
        if (ReadExtendedPage(input, pages, page, block) != ConversionResult::Done)
            return ConversionResult::ReadFailed;
        sink.sputn(block, sizeof block);
    }
    return ConversionResult::Done;
}

} // namespace

ConversionResult HashCartridge(std::istream& input, ImageLayout& layout, ImageHashes& hashes,
                               const ByteTap& imageTap)
{
    char header[CPR_HEADER_SIZE];
    std::size_t headerBytes = 0;
    // Taken before the header is read, for the extended-pages reader, which starts again from
    // here.
    const std::istream::pos_type start = input.tellg();
    if (ReadBytes(input, header, sizeof header, headerBytes) == ReadStatus::Failed)
        return ConversionResult::ReadFailed;
    const FileClass file = ClassifyFile(header, headerBytes, -1);
    layout = file.IsCpr() ? ImageLayout::Cpr : ImageLayout::Bin;
    ImageHasher hasher;
    HashingBuffer sink(hasher, imageTap);
    const ConversionResult result = file.IsExtended() ? HashPages(input, start, sink)
                                    : layout == ImageLayout::Cpr
                                        ? HashCpr(input, header, headerBytes, sink)
                                        : HashBin(input, header, headerBytes, sink);
    // On any failure `hashes` is left as it was, though `layout` is already set.
    if (result == ConversionResult::Done)
        hashes = hasher.Hashes();
    return result;
}

ConversionResult HashCartridge(const std::string& path, ImageLayout& layout, ImageHashes& hashes)
{
    InputFile inputFile(path);
    if (!inputFile.IsOpen())
        return ConversionResult::InputOpenFailed;
    return HashCartridge(inputFile.Stream(), layout, hashes);
}

} // namespace banksmith
