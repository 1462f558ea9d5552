#include "inspect/readers/peer_readers.h"

#include <algorithm>

#include "core/chunk_ids.h"
#include "inspect/readers/model_kit.h"

namespace banksmith {

namespace {

// CPCEC: walks to the end of the file and keeps "cb00", "cb01", ... in
// that order, each of exactly 16384 bytes; any other chunk is skipped with
// its RIFF pad byte, and a chunk out of the sequence ends the cartridge
// unless the expected id follows. What is left is 0xFF, then mirrored.
class CpcecModel : public BlockModel {
public:
    const char* Id() const override { return "cpcec"; }

    void Header(const CprHeaderFacts& header) override
    {
        load_.fill = 0xFF;
        load_.addressableBanks = kCartridgeBanks;
        fileLength_ = header.fileLength;
        if (header.bytes >= 4 && header.riffId == "RIFF" && header.hasRiffSize &&
            Signed(header.riffSize) <= 0) {
            Refuse(RiffSizeFact(header, "takes a RIFF size of 1 to 2147483647 only"));
            return;
        }
        at_ = static_cast<std::int64_t>(header.bytes);
        if (const auto refusal = HeaderRefusal(header, false)) {
            // A file that does not begin as another format's would may be
            // a ROM image: its first four bytes decide.
            const std::string first = header.riffId + Le32Text(header.riffSize) + header.formType;
            romImage_ = header.riffId != "RIFF" && !OtherFormat(first);
            if (romImage_) {
                rom_ = first.substr(0, header.bytes);
                romWhy_ = AtHeader(refusal->kind, refusal->fact,
                                   "loads the file as a ROM image, byte for byte from offset 0");
            } else {
                Refuse(*refusal);
            }
            return;
        }
        walk_.pos = CPR_HEADER_SIZE;
        walk_.walking = true;
    }

    void RecordHeader(const char* bytes, std::size_t size) override
    {
        record_ = at_;
        KeepRomBytes(bytes, size);
        Feed(bytes, size);
    }

    void Data(const char* bytes, std::size_t size) override
    {
        KeepRomBytes(bytes, size);
        Feed(bytes, size);
    }

    // What the reader did with a chunk header it took where a record
    // begins, told with the record's facts.
    void Chunk(const CprChunkFacts& chunk) override
    {
        imageBytes_ = chunk.binOffset + chunk.present;
        if (Stopped() || chunk.offset != took_.offset)
            return;
        switch (took_.action) {
        case Action::Stop:
            Depart({chunk.id == std::string(4, '\0') ? CprWarning::ForeignChunk
                                                     : CprWarning::ChunkLength,
                    chunk.index, ChunkWhere(chunk) + " declares " + Bytes(chunk.length),
                    "stops reading at " + ChunkWhere(chunk), BankOf(chunk.binOffset), kAllBanks});
            return;
        case Action::Load: PutBlock(chunk, took_.bank); return;
        case Action::Skip: break;
        }
        // Once a "cb" chunk breaks the sequence, the ones after it are out
        // of it too: the first answers for them.
        const CprWarning reason = SkipReason(chunk, took_.bank);
        if (chunk.present > 0 && !(broken_ && reason == CprWarning::IdOrder))
            Depart(
                PassedOver(chunk, reason,
                           "it is not " + ShownBytes(CprChunkId(took_.bank)) + " of 16384 bytes"));
        broken_ = broken_ || IsBlockId(chunk.id);
        if (chunk.length % 2 != 0 && !outOfStep_)
            outOfStep_ = OddLengthFact(chunk, "skips a pad byte after " + ChunkWhere(chunk) +
                                                  " and reads on one byte late");
    }

    // Its cartridge memory is the bytes read, 0xFF up to the next power of
    // two banks, and that span repeated up to 512 KiB. The banks cpr2bin
    // gives past what was read are compared with what it holds there.
    void End(const CprEndFacts&) override
    {
        if (romImage_)
            LoadRomImage();
        if (Stopped())
            return;
        // The last chunk it read may end with the file.
        if (loading_ >= 0) {
            const std::int64_t read = std::clamp<std::int64_t>(at_ - loadFrom_, 0, kBank);
            loadedBytes_ = static_cast<std::uint64_t>(loading_ * kBank + read);
            if (read < kBank && took_.offset < 0 && took_.action == Action::Load)
                Run(loading_, static_cast<std::uint32_t>(read),
                    static_cast<std::uint32_t>(kBank - read), 0xFF);
        }
        const std::int64_t loaded = BankOf(loadedBytes_ + kBank - 1);
        std::int64_t span = 1;
        while (span < loaded)
            span <<= 1;
        const std::int64_t shown = std::min(kCartridgeBanks, BankOf(imageBytes_ + kBank - 1));
        for (std::int64_t bank = loaded; bank < shown; ++bank) {
            const std::optional<BankContents> repeated =
                bank >= span && static_cast<std::size_t>(bank % span) < load_.banks.size()
                    ? load_.banks[static_cast<std::size_t>(bank % span)]
                    : std::nullopt;
            Use(bank);
            load_.banks[static_cast<std::size_t>(bank)] = repeated ? *repeated : BankContents{};
        }
        // Past both, its banks hold no byte of the file: nothing to compare.
        for (std::size_t bank = static_cast<std::size_t>(std::max(loaded, shown));
             bank < load_.banks.size(); ++bank)
            load_.banks[bank].reset();
    }

private:
    enum class Action { Load, Skip, Stop };

    static std::string Le32Text(std::uint32_t value)
    {
        std::string text(4, '\0');
        for (int i = 0; i < 4; ++i)
            text[static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
        return text;
    }

    // What it takes for another format: a first byte that is an upper case
    // letter, or a Spectrum tape header.
    static bool OtherFormat(const std::string& first)
    {
        const auto byte = [&first](std::size_t i) {
            return i < first.size() ? static_cast<unsigned char>(first[i]) : 0xFF;
        };
        return (byte(0) >= 'A' && byte(0) <= 'Z') ||
               (byte(0) == 0x13 && byte(1) == 0 && byte(2) == 0 && byte(3) <= 3);
    }

    // The first 128 bytes, an AMSDOS header if any, and the four where its
    // test for a Spectrum tape loader looks. In any file it loads these lie
    // apart, the tape's at 0x601 or more.
    void KeepRomBytes(const char* bytes, std::size_t size)
    {
        if (!romImage_)
            return;
        const std::int64_t tape = fileLength_ - kBank + 0x601;
        KeepRomRange(bytes, size, 0, kAmsdosHeader);
        KeepRomRange(bytes, size, tape, tape + 4);
    }

    // The bytes of the file from `from` to `to` that `bytes`, at offset at_, holds.
    void KeepRomRange(const char* bytes, std::size_t size, std::int64_t from, std::int64_t to)
    {
        const std::int64_t first = std::max(from, at_);
        const std::int64_t last = std::min(to, at_ + static_cast<std::int64_t>(size));
        if (first < last)
            rom_.append(bytes + (first - at_), static_cast<std::size_t>(last - first));
    }

    // Its loader of ROM images: a length of 16 KiB to 512 KiB in whole
    // banks (and 128 bytes more for an AMSDOS header), not a Spectrum tape.
    void LoadRomImage()
    {
        const std::int64_t length = at_;
        const std::string tape =
            rom_.size() >= kAmsdosHeader + 4 ? rom_.substr(rom_.size() - 4) : std::string();
        if (length < kBank || length > kCartridgeBytes || (length & 0x3F7F) != 0 ||
            fileLength_ != length) {
            Refuse(AtHeader(romWhy_.kind, romWhy_.fact,
                            "takes the file for a ROM image, whose length is not whole banks of "
                            "16 KiB to 512 KiB"));
            return;
        }
        if (tape == "\xD3\xFE\x37\xC9") {
            Refuse(AtHeader(romWhy_.kind, romWhy_.fact, "takes the file for a Spectrum tape"));
            return;
        }
        unsigned sum = 0;
        for (std::size_t i = 0; i < 67; ++i)
            sum += static_cast<unsigned char>(rom_[i]);
        const bool amsdos = static_cast<unsigned char>(rom_[67]) == (sum & 0xFF) &&
                            static_cast<unsigned char>(rom_[68]) == ((sum >> 8) & 0xFF) &&
                            rom_[18] == 2;
        const std::int64_t from = amsdos ? kAmsdosHeader : 0;
        const std::int64_t bytes = length - from;
        for (std::int64_t done = 0; done < bytes; done += kBank) {
            PlaceFile(BankOf(static_cast<std::uint64_t>(done)), 0, from + done,
                      static_cast<std::uint32_t>(std::min<std::int64_t>(kBank, bytes - done)));
            Use(BankOf(static_cast<std::uint64_t>(done)));
        }
        loadedBytes_ = static_cast<std::uint64_t>(bytes);
        Depart(romWhy_);
    }

    // The file's bytes from offset at_, in order: it reads them forward
    // with fread and fseek, each chunk header where its walk takes it.
    void Feed(const char* bytes, std::size_t size)
    {
        const std::int64_t start = at_;
        at_ += static_cast<std::int64_t>(size);
        walk_.Feed(
            bytes, start, at_, [this] { return !Stopped(); }, [this] { TakeHeader(); });
    }

    void TakeHeader()
    {
        walk_.got = 0;
        const std::string id(walk_.header, 4);
        const std::uint32_t length = walk_.Length();
        const bool inStep = walk_.pos == record_;
        took_ = {inStep ? walk_.pos : -1, Action::Skip, bank_};
        // Out of step with the records, what it reads shows from here on.
        if (!inStep && outOfStep_ && !toldStep_) {
            toldStep_ = true;
            Departure late = *outOfStep_;
            late.firstBank = std::min(late.firstBank, bank_);
            Depart(late);
        }
        const std::int64_t dataAt = walk_.pos + CPR_CHUNK_HEADER_SIZE;
        // An id of four zero bytes, or a length it reads as negative, ends its loop.
        if (id == std::string(4, '\0') || Signed(length) < 0) {
            took_.action = Action::Stop;
            walk_.walking = false;
            return;
        }
        if (id == CprChunkId(bank_) && length == kBank && bank_ < kCartridgeBanks) {
            took_.action = Action::Load;
            // A chunk read where the records have none is placed here; one
            // the records hold, with its facts.
            if (!inStep) {
                PlaceFile(bank_, 0, dataAt, kBank);
                Use(bank_);
            }
            loading_ = bank_++;
            loadFrom_ = dataAt;
            walk_.pos = dataAt + kBank;
            return;
        }
        if (length == 0x7FFFFFFF) {
            // The pad byte added in an int wraps the length to -2147483648:
            // that seek, back past the start of the file, fails, and the
            // next header is read from the chunk's data.
            Depart({CprWarning::ChunkLength, -1,
                    "the chunk header at offset " + std::to_string(walk_.pos) + " declares " +
                        Bytes(length),
                    "adds the pad byte to a length of 2147483647 in an int, which wraps: it "
                    "reads the chunk's data as chunk headers",
                    bank_, kAllBanks});
            walk_.pos = dataAt;
            return;
        }
        walk_.pos = dataAt + length + (length & 1);
    }

    CprWarning SkipReason(const CprChunkFacts& chunk, std::int64_t bank) const
    {
        if (!IsBlockId(chunk.id))
            return CprWarning::ForeignChunk;
        if (chunk.length != kBank)
            return CprWarning::ChunkLength;
        return bank >= kCartridgeBanks ? CprWarning::TooManyChunks : CprWarning::IdOrder;
    }

    struct Took {
        std::int64_t offset = -1; // of the record whose header it took
        Action action = Action::Skip;
        std::int64_t bank = 0;
    };

    static constexpr std::int64_t kAmsdosHeader = 128;

    bool romImage_ = false; // not a CPR: perhaps a ROM image
    std::string rom_;       // the bytes of it that its tests look at
    Departure romWhy_;
    std::int64_t fileLength_ = -1;
    std::int64_t at_ = 0;      // where the walk's next byte lies
    std::int64_t record_ = -1; // where the latest record begins
    HeaderWalk walk_;          // its own walk over the chunk headers
    Took took_;
    std::int64_t loading_ = -1; // the bank of the last chunk it read
    std::int64_t loadFrom_ = 0;
    std::int64_t bank_ = 0;
    std::uint64_t loadedBytes_ = 0; // read into its cartridge memory
    std::uint64_t imageBytes_ = 0;  // cpr2bin's image so far
    bool broken_ = false;
    std::optional<Departure> outOfStep_; // the first odd length it skips with a pad byte
    bool toldStep_ = false;
};

} // namespace

std::unique_ptr<ReaderModel> MakeCpcecModel()
{
    return std::make_unique<CpcecModel>();
}

} // namespace banksmith
