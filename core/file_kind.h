// What a cartridge file is: the one rule every command and front end asks.
//
// The first 12 bytes and the file's length tell it. A BIN image has neither
// "RIFF" at 0 nor a CPR form type ("AMS!" or "CXME") at 8; a file with one of
// them is a CPR, damaged where the other is wrong (so "RIFF" with "AMS " is a
// damaged CPR, read as one). "CXME" makes an extended file; any other CPR is
// read as an "AMS!" one, standard until its chunk ids show a bank from
// "cb32" to "cb95", which makes it legacy (WithBanks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "core/cpr_stream.h"

namespace banksmith {

// The header's fields as the writers write them: "RIFF", then the form type
// of the layout, "AMS!" or "CXME".
constexpr char kRiffId[] = "RIFF";
const char* FormTypeOf(CartridgeFormat layout);

enum class FileKind {
    Empty,    // no byte at all
    Bin,      // a raw image
    Standard, // "RIFF", "AMS!", the RIFF size the file's length less 8
    Legacy,   // a standard one whose chunk ids name a bank past 31
    Extended, // "RIFF", "CXME", the RIFF size right
    Damaged,  // a CPR with a header field wrong: see CprDamage
};

// The header fields that make a CPR damaged, as bits of FileClass::damage;
// both of the first two make a BIN.
enum CprDamage : unsigned {
    kRiffIdWrong = 1u << 0,   // no "RIFF" at 0
    kFormTypeWrong = 1u << 1, // no CPR form type at 8 ("AMS ", "ams!")
    kRiffSizeWrong = 1u << 2, // missing, or not the file's length less 8
    kHeaderCut = 1u << 3,     // the file ends inside its 12-byte header
};

struct FileClass {
    FileKind kind = FileKind::Empty;
    // The header's fields that are not a CPR's, as CprDamage bits: a BIN's
    // and an empty file's too, so that a report of the header can say them.
    unsigned damage = 0;
    // How a CPR's banks are read: Extended for "CXME", else Standard, which
    // a walk of the chunk ids may make Legacy.
    CartridgeFormat layout = CartridgeFormat::Standard;

    bool IsCpr() const { return kind != FileKind::Empty && kind != FileKind::Bin; }
    bool IsExtended() const { return IsCpr() && layout == CartridgeFormat::Extended; }
};

// The class of the file `input` holds from where it stands, which is set back
// there: the input must be seekable.
FileClass ClassifyInput(std::istream& input);

// The class of a file from its first `size` bytes (all of them when the file
// is shorter than 12) and its length, -1 when it cannot be measured (a
// pipe): the RIFF size is then not judged.
FileClass ClassifyFile(const char* firstBytes, std::size_t size, std::int64_t fileLength);

// The class refined by a walk of the chunk ids: a file read as "AMS!" is
// legacy when the highest bank they name ("cbNN"; -1 for none) is past the
// 32 a GX4000 addresses and within the 96 of a legacy file.
FileClass WithBanks(FileClass file, std::int64_t highestBankId);

// The class in words: "an empty file (0 bytes)", "a BIN image", "a CPR" (a
// header's standard, which only a walk tells from legacy), "a damaged CPR
// (its form type is not ..., its RIFF size is not ...)".
std::string FileClassText(const FileClass& file);

} // namespace banksmith
