// `build`: one CPR image assembled from BIN files, each placed at a bank.
#pragma once

#include <string>
#include <vector>

namespace banksmith::cli {

constexpr int kLastBank = 31; // 32 banks of 16 KiB, the 512 KiB a cartridge addresses

struct BankFile {
    int bank = 0;
    std::string path;
};

// "BANK=FILE", BANK in decimal; the file name is everything after the first '='.
// Banks past 31 parse; Build refuses them with a message of their own.
bool ParseBankFile(const std::string& text, BankFile& bankFile);

// A byte in decimal (0 to 255) or hexadecimal with 0x (0x00 to 0xFF).
bool ParseByte(const std::string& text, unsigned char& byte);

// Writes the CPR image to `output` and returns an exit status, having printed
// the message for any failure. A file covers as many banks as its length
// needs, at least one; the rest of its last bank, and every bank up to the
// highest covered that no file covers, hold `fill`.
int BuildCartridge(const std::string& output, const std::vector<BankFile>& files,
                   unsigned char fill);

} // namespace banksmith::cli
