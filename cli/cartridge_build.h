// `build`: one CPR image assembled from BIN files, each placed at a bank.
#pragma once

#include <string>
#include <vector>

#include "core/cpr_stream.h"

namespace banksmith::cli {

struct BankFile {
    int bank = 0;
    std::string path;
};

// "BANK=FILE", BANK in decimal; the file name is everything after the first '='.
// Any bank parses; Build refuses those past its format's last.
bool ParseBankFile(const std::string& text, BankFile& bankFile);

// A byte in decimal (0 to 255) or hexadecimal with 0x (0x00 to 0xFF).
bool ParseByte(const std::string& text, unsigned char& byte);

// Writes the cartridge file to `output` in `format` and returns an exit
// status, having printed the message for any failure. A file covers as many
// banks as its length needs, at least one; the rest of its last bank, and
// every bank up to the highest covered that no file covers, hold `fill`.
int BuildCartridge(const std::string& output, const std::vector<BankFile>& files,
                   unsigned char fill, CartridgeFormat format);

} // namespace banksmith::cli
