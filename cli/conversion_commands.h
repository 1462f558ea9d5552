// bin2cpr and cpr2bin: one conversion, or a batch of them into a folder.
#pragma once

#include <string>
#include <vector>

namespace banksmith::cli {

enum class Direction { BinToCpr, CprToBin };

// Converts `input` to `output`, "-" naming the standard streams, and returns
// the exit status, having printed the message for any failure. An input of
// unknown length that BIN to CPR must measure is copied to a temporary file.
int ConvertOne(Direction direction, const std::string& input, const std::string& output,
               bool limitTo128k);

// The file a batch writes for `input` in `folder`: the input's file name with
// its last extension, in any case, replaced by the output's (.cpr or .bin),
// or with the output's added when it has none.
std::string BatchOutputName(Direction direction, const std::string& input,
                            const std::string& folder);

// Converts each input to its BatchOutputName, going on past failures, and
// returns the highest exit status among them (0 when all convert). Writes
// nothing when `folder` is not a folder (4), or when two inputs would be
// written to one name (2).
int ConvertBatch(Direction direction, const std::vector<std::string>& inputs,
                 const std::string& folder, bool limitTo128k);

} // namespace banksmith::cli
