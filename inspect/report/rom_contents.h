// What the banks of an image hold as code: the ROM headers that the CPC's
// firmware reads (type, mark, version, modification and the address of the
// name table, at the start of a ROM mapped at &C000), and where the Plus ASIC
// unlock sequence stands as data. Taken while the image streams, through one
// bank of memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/cartridge_image.h"

namespace banksmith {

struct RomHeader {
    std::uint64_t bank = 0;
    int type = 0; // 0 foreground, 1 background, 2 extension, 0x80 built-in
    int mark = 0;
    int version = 0;
    int modification = 0;
    std::string name; // the first entry of the name table
};

// The bytes the Plus ASIC waits for at port &BC00 before it unlocks.
constexpr unsigned char kAsicUnlock[] = {0xFF, 0x77, 0xB3, 0x51, 0xA8, 0xD4, 0x62, 0x39,
                                         0x9C, 0x46, 0x2B, 0x15, 0x8A, 0xCD, 0xEE};

struct RomContents {
    std::vector<RomHeader> roms;
    std::vector<std::uint64_t> unlockAt; // image offsets of the first places found
    std::uint64_t unlockCount = 0;
};

class RomScanner {
public:
    void Update(const char* data, std::size_t size);
    RomContents Contents() const;

private:
    // Reads a bank's header; the bank is the next, whether gathered in bank_ or not.
    void EndBank(const char* bank, std::size_t size);

    static constexpr std::size_t kMostPlacesKept = 16;

    char bank_[CPR_BLOCK_SIZE] = {};
    std::size_t bankBytes_ = 0;
    std::uint64_t banks_ = 0;
    std::uint64_t offset_ = 0;
    std::size_t matched_ = 0; // bytes of the sequence matched so far
    RomContents contents_;
};

// "type &80 (built-in) "BASIC" 1.4", as info shows a header.
std::string RomText(const RomHeader& rom);

} // namespace banksmith
