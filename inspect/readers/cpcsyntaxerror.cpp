#include "inspect/readers/peer_readers.h"

#include <algorithm>
#include <vector>

#include "core/chunk_ids.h"
#include "inspect/readers/model_kit.h"

namespace banksmith {

namespace {

// CPCSyntaxError: holds the whole file and walks its records as cpr2bin
// does, to the end of the file whatever the RIFF size, with no pad byte;
// refuses a chunk that runs past the end of the file. "cbNN" in either case
// up to "cb31" goes to bank NN, a later one afresh over an earlier: its data
// up to a bank, then 0x00. A bank no chunk names reads as a loaded one: the
// loaded banks in bank order, the k-th where k is the bank's number modulo
// how many there are. A file that does not begin "RIFF" and "AMS!" is taken
// for a raw image of whole banks, 16 KiB to 512 KiB; a RIFF of form "CRO "
// is read as a CRO, its own format of ROM groups.
class CpcSyntaxErrorModel : public BlockModel {
public:
    const char* Id() const override { return "cpcsyntaxerror"; }

    void Header(const CprHeaderFacts& header) override
    {
        load_.addressableBanks = kCartridgeBanks;
        at_ = static_cast<std::int64_t>(header.bytes);
        cro_ =
            header.bytes == CPR_HEADER_SIZE && header.riffId == "RIFF" && header.formType == "CRO ";
        if (cro_)
            return;
        if (const auto refusal = HeaderRefusal(header, false)) {
            rawImage_ = true;
            rawWhy_ = *refusal;
        }
    }

    void RecordHeader(const char*, std::size_t size) override
    {
        at_ += static_cast<std::int64_t>(size);
    }

    void Data(const char*, std::size_t size) override { at_ += static_cast<std::int64_t>(size); }

    void Chunk(const CprChunkFacts& chunk) override
    {
        imageBytes_ = chunk.binOffset + chunk.present;
        sawChunk_ = true;
        croGroup_ = croGroup_ || (cro_ && chunk.id == "GRRO");
        if (rawImage_ || cro_ || Stopped())
            return;
        if (chunk.present < chunk.length) {
            Refuse(CutShortFact(chunk, ChunkWhere(chunk) + " runs past the end of the file"));
            return;
        }
        const bool blockId = IsAnyCaseBlockId(chunk.id);
        if (!blockId || BlockIdNumber(chunk.id) >= kCartridgeBanks) {
            if (chunk.present > 0)
                Depart(PassedOver(chunk,
                                  blockId ? CprWarning::TooManyChunks : CprWarning::ForeignChunk,
                                  "its id is not \"cb00\" to \"cb31\" in either case"));
            return;
        }
        const std::int64_t bank = BlockIdNumber(chunk.id);
        Restart(bank);
        if (const auto misplaced = OutOfOrder(chunk, bank))
            Depart(*misplaced);
        PutBlock(chunk, bank);
    }

    void End(const CprEndFacts&) override
    {
        if (rawImage_)
            LoadRawImage();
        if (cro_)
            ReadCro();
        if (Stopped())
            return;
        std::vector<std::int64_t> loaded;
        for (std::int64_t bank = 0; bank < kCartridgeBanks; ++bank)
            if (Holds(bank))
                loaded.push_back(bank);
        if (loaded.empty()) {
            Refuse(AtHeader(sawChunk_ ? CprWarning::ForeignChunk : CprWarning::NoChunks,
                            "the file has no chunk \"cb00\" to \"cb31\" in either case",
                            "the file has no chunk \"cb00\" to \"cb31\" in either case"));
            return;
        }
        // Only the banks cpr2bin gives are compared where none was loaded.
        const std::int64_t shown = std::min(kCartridgeBanks, BankOf(imageBytes_ + kBank - 1));
        for (std::int64_t bank = 0; bank < shown; ++bank) {
            if (Holds(bank))
                continue;
            const BankContents repeated =
                *load_.banks[static_cast<std::size_t>(loaded[bank % loaded.size()])];
            Use(bank);
            load_.banks[static_cast<std::size_t>(bank)] = repeated;
        }
    }

private:
    // A CRO's groups of ROMs are laid out by rules of their own, which no
    // cartridge file here follows: without a group it refuses the file.
    void ReadCro()
    {
        const Departure cro = AtHeader(CprWarning::FormType, "the form type is \"CRO \"",
                                       croGroup_ ? "reads the file as a CRO, whose groups of "
                                                   "ROMs it lays out by rules of their own"
                                                 : "reads the file as a CRO and finds no group "
                                                   "of ROMs (\"GRRO\") in it");
        if (croGroup_)
            LoseStep(0, cro);
        else
            Refuse(cro);
    }

    void LoadRawImage()
    {
        if (at_ == 0 || at_ > kCartridgeBytes || at_ % kBank != 0) {
            Refuse(AtHeader(rawWhy_.kind, rawWhy_.fact,
                            "takes the file for a raw cartridge image, whose length is not "
                            "whole banks of 16 KiB up to 512 KiB"));
            return;
        }
        for (std::int64_t bank = 0; bank * kBank < at_; ++bank) {
            PlaceFile(bank, 0, bank * kBank, kBank);
            Use(bank);
        }
        Depart(AtHeader(rawWhy_.kind, rawWhy_.fact,
                        "loads the file as a raw cartridge image, byte for byte from offset 0"));
    }

    std::int64_t at_ = 0; // the file's bytes so far
    std::uint64_t imageBytes_ = 0;
    bool sawChunk_ = false;
    bool rawImage_ = false;
    Departure rawWhy_;
    bool cro_ = false;      // a RIFF of form "CRO ", which it reads as such
    bool croGroup_ = false; // a record "GRRO" among cpr2bin's
};

} // namespace

std::unique_ptr<ReaderModel> MakeCpcSyntaxErrorModel()
{
    return std::make_unique<CpcSyntaxErrorModel>();
}

} // namespace banksmith
