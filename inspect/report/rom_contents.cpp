#include "inspect/report/rom_contents.h"

#include <algorithm>
#include <cstring>

namespace banksmith {

namespace {

constexpr unsigned kRomBase = 0xC000;
constexpr std::size_t kMostNameLength = 16;

// The first name of the table at `table` in the bank, or "" when the bytes
// there are no name: printable characters, the last with bit 7 set.
std::string NameAt(const unsigned char* bank, std::size_t bankBytes, unsigned table)
{
    if (table < kRomBase + 6 || table - kRomBase >= bankBytes)
        return "";
    std::string name;
    for (std::size_t at = table - kRomBase; at < bankBytes && name.size() < kMostNameLength; ++at) {
        const unsigned char c = bank[at] & 0x7F;
        if (c < 0x20 || c > 0x7E)
            return "";
        name += static_cast<char>(c);
        if (bank[at] & 0x80)
            return name;
    }
    return "";
}

const char* TypeName(int type)
{
    switch (type) {
    case 0x00: return "foreground";
    case 0x01: return "background";
    case 0x02: return "extension";
    default: return "built-in";
    }
}

} // namespace

void RomScanner::Update(const char* data, std::size_t size)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
        // The sequence's first byte occurs nowhere else in it: on a mismatch
        // the match can only start again here, and outside a match only that
        // byte matters, which memchr finds far faster than a loop.
        if (matched_ == 0) {
            const void* first = std::memchr(bytes + i, kAsicUnlock[0], size - i);
            if (first == nullptr)
                break;
            i = static_cast<std::size_t>(static_cast<const unsigned char*>(first) - bytes);
        }
        if (bytes[i] == kAsicUnlock[matched_]) {
            if (++matched_ == sizeof kAsicUnlock) {
                if (contents_.unlockAt.size() < kMostPlacesKept)
                    contents_.unlockAt.push_back(offset_ + i + 1 - sizeof kAsicUnlock);
                ++contents_.unlockCount;
                matched_ = 0;
            }
        } else {
            matched_ = bytes[i] == kAsicUnlock[0] ? 1 : 0;
        }
    }
    offset_ += size;
    while (size > 0) {
        // A whole bank in the piece is read where it lies: only a bank split
        // between pieces is gathered.
        if (bankBytes_ == 0 && size >= sizeof bank_) {
            EndBank(data, sizeof bank_);
            data += sizeof bank_;
            size -= sizeof bank_;
            continue;
        }
        const std::size_t take = std::min(size, sizeof bank_ - bankBytes_);
        std::memcpy(bank_ + bankBytes_, data, take);
        bankBytes_ += take;
        data += take;
        size -= take;
        if (bankBytes_ == sizeof bank_)
            EndBank(bank_, bankBytes_);
    }
}

// A ROM header: a known type, small version numbers and a name table in the
// bank that holds a name.
void RomScanner::EndBank(const char* bankBytes, std::size_t size)
{
    const auto* bank = reinterpret_cast<const unsigned char*>(bankBytes);
    if (size >= 6) {
        RomHeader rom;
        rom.bank = banks_;
        rom.type = bank[0];
        rom.mark = bank[1];
        rom.version = bank[2];
        rom.modification = bank[3];
        const bool knownType = rom.type <= 0x02 || rom.type == 0x80;
        if (knownType && rom.mark <= 9 && rom.version <= 9 && rom.modification <= 9) {
            rom.name = NameAt(bank, size, bank[4] | bank[5] << 8);
            if (!rom.name.empty())
                contents_.roms.push_back(rom);
        }
    }
    ++banks_;
    bankBytes_ = 0;
}

RomContents RomScanner::Contents() const
{
    RomScanner last = *this;
    if (last.bankBytes_ > 0)
        last.EndBank(last.bank_, last.bankBytes_);
    return last.contents_;
}

std::string RomText(const RomHeader& rom)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text = "ROM type &";
    text += kDigits[rom.type >> 4];
    text += kDigits[rom.type & 0xF];
    return text + " (" + TypeName(rom.type) + ") \"" + rom.name + "\" " + std::to_string(rom.mark) +
           "." + std::to_string(rom.version);
}

} // namespace banksmith
