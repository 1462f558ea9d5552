// `extract`: the BIN image that cpr2bin gives, cut into one file per 16 KiB
// bank, so that banks can be patched and put back together with `build`. An
// extended ("CXME") file gives its pages by their "CX" numbers instead.
#pragma once

#include <cstdint>
#include <string>

namespace banksmith::cli {

struct ExtractRequest {
    std::string input; // a CPR image; "-" is standard input
    std::string folder;
    std::string prefix = "bank";
    bool force = false; // replace bank files that exist
    bool limitTo128k = false;
};

// FOLDER/PREFIX00.bin, PREFIX01.bin, ... for bank `index`.
std::string BankFileName(const std::string& folder, const std::string& prefix, std::int64_t index);

// Writes the banks, the last completed with zero bytes, at least one, and
// returns the exit status, having printed the message for any failure. The
// folder is made if missing. Unless `force`, writes nothing when any of the
// bank files exists. The input is read twice: once to count the banks.
int ExtractBanks(const ExtractRequest& request);

} // namespace banksmith::cli
