// Matching cartridge files against DAT files. An entry matches by size and
// CRC-32, then by SHA-1 and MD5 where it gives them, and a file matches it
// in one of three ways:
// - the file as it is;
// - by its banks: the file differs, but its image (cpr2bin's) is the entry,
//   or the CPR that bin2cpr writes of that image is: a re-wrapped copy;
// - by a prefix: the image's leading bytes are the entry, or the CPR that
//   bin2cpr writes of its leading banks is (an over-dump).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "inspect/identify/dat_file.h"

namespace banksmith {

enum class DatMatchKind { File, Banks, Prefix };

struct DatMatch {
    const DatFile* dat = nullptr;
    const DatEntry* entry = nullptr;
    DatMatchKind kind = DatMatchKind::File;
    bool rewrapped = false;       // Banks, Prefix: through the CPR bin2cpr writes
    std::uint64_t imageBytes = 0; // Prefix: of the image, the leading bytes that match

    bool IsWhole() const { return kind != DatMatchKind::Prefix; }
};

// Hashes a file and its image as they stream, once, for the entries of the
// DATs given, and finds the matches.
class DatHasher {
public:
    explicit DatHasher(const std::vector<DatFile>& dats);
    ~DatHasher();
    DatHasher(const DatHasher&) = delete;
    DatHasher& operator=(const DatHasher&) = delete;

    void FileBytes(const char* data, std::size_t size);  // the file as it is
    void ImageBytes(const char* data, std::size_t size); // its image, as cpr2bin gives it
    // For each DAT in turn, its best match: the file as it is, then by its
    // banks, then the longest prefix; the first entry in the DAT's order.
    std::vector<DatMatch> Matches();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// "Title [rom] in DAT: the file as it is", "…: its banks: the file is a
// re-wrapped copy of 'rom'", "…: in the first 128 KiB; banks 8–31 are not
// part of it".
// `fileIsCpr`: the file matched is a CPR, not a BIN image.
std::string DatMatchText(const DatMatch& match, std::uint64_t imageSize, bool fileIsCpr);

// "the file as it is", "its banks", "a prefix": for JSON, "file", "banks",
// "prefix".
const char* DatMatchKey(DatMatchKind kind);

} // namespace banksmith
