// What the reader models share: banks told by their numbers, a chunk that
// fills one bank, and the departures every reader states the same way.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/cartridge_image.h"
#include "inspect/readers/reader_models.h"

namespace banksmith {

constexpr std::uint32_t kBank = CPR_BLOCK_SIZE;
constexpr std::int64_t kCartridgeBanks = 32; // 512 KiB, what a cartridge addresses

inline std::int64_t BankOf(std::uint64_t binOffset)
{
    return static_cast<std::int64_t>(binOffset / kBank);
}

// "1 byte", "100 bytes".
std::string Bytes(std::uint64_t count);

// "0xFF", or "unknown bytes" for memory the reader never set.
std::string ByteText(ByteValue value);

std::int64_t DataOffset(const CprChunkFacts& chunk);

// Models of readers that file a chunk's data in one bank.
class BlockModel : public ReaderModel {
protected:
    // Puts up to `keep` bytes of the chunk's data from the start of `bank`;
    // the rest of the bank holds the fill byte. Tells where that differs from
    // cpr2bin, which joins short and long chunks to their neighbours.
    void PutBlock(const CprChunkFacts& chunk, std::int64_t bank, std::uint32_t keep = kBank);

    // The reader passes over the chunk and its data.
    Departure PassedOver(const CprChunkFacts& chunk, CprWarning kind, const std::string& why) const;

    // The chunk's data goes to `bank` where cpr2bin has other data.
    std::optional<Departure> OutOfOrder(const CprChunkFacts& chunk, std::int64_t bank) const;

    // Drops what `bank` holds, for a reader that starts a bank afresh on a
    // later chunk of the same number.
    void Restart(std::int64_t bank);

    bool Holds(std::int64_t bank) const;
};

// What the peer readers' models share: their common checks, and the facts
// their departures state alike.
constexpr std::int64_t kCartridgeBytes = kCartridgeBanks * kBank;

// A length as a reader that keeps it in a signed 32-bit int sees it.
std::int32_t Signed(std::uint32_t value);

// The form type is "AMS!", in any letter case where `anyCase`.
bool FormIs(const std::string& form, bool anyCase);

// For a reader that reads the file forward: gathers into `header`, which
// holds `got` of its 8 bytes, what the file's bytes `start` to `end`, at
// `bytes`, hold of the chunk header at offset `at`. Returns how many it holds.
int GatherChunkHeader(const char* bytes, std::int64_t start, std::int64_t end, std::int64_t at,
                      char* header, int got);

// A reader's own walk over the chunk headers, for a model fed the file's
// bytes forward: the header at `pos` is gathered from the bytes as they pass
// and handed whole to the model, which moves `pos` on (and sets `got` to 0)
// or ends the walk.
struct HeaderWalk {
    bool walking = false;
    std::int64_t pos = 0; // where the reader takes its next header
    char header[CPR_CHUNK_HEADER_SIZE] = {};
    int got = 0; // bytes of it gathered

    // The file's bytes `start` to `end`, at `bytes`: calls take() for each
    // whole header they complete while keepOn() holds.
    template <typename KeepOn, typename Take>
    void Feed(const char* bytes, std::int64_t start, std::int64_t end, KeepOn keepOn, Take take)
    {
        while (walking && keepOn() && pos + got < end) {
            got = GatherChunkHeader(bytes, start, end, pos, header, got);
            if (got == CPR_CHUNK_HEADER_SIZE)
                take();
        }
    }

    // The length field of the header, as the reader reads it: little-endian.
    std::uint32_t Length() const;
};

// "cb" in either letter case and two decimal digits.
bool IsAnyCaseBlockId(const std::string& id);

// A departure at the file header, shown in every bank.
Departure AtHeader(CprWarning kind, std::string fact, std::string effect);

// The checks nearly every reader makes first: a whole header, "RIFF", "AMS!".
std::optional<Departure> HeaderRefusal(const CprHeaderFacts& header, bool anyCaseForm);

Departure RiffSizeFact(const CprHeaderFacts& header, std::string effect);
Departure CutShortFact(const CprChunkFacts& chunk, std::string effect);
Departure OddLengthFact(const CprChunkFacts& chunk, std::string effect);

} // namespace banksmith
