// Inspection of a CPR image: its header, its chunk records and the things in
// it that CPR readers disagree on. The records are walked by the same reader
// and the same loop rules as ConvertCprToBin, so the BIN sizes reported are
// the ones that cpr2bin gives.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "core/cartridge_image.h"
#include "inspect/identify/dat_match.h"
#include "inspect/identify/image_hashes.h"
#include "inspect/identify/known_cartridges.h"
#include "inspect/readers/reader_models.h"
#include "inspect/reading/cartridge_family.h"
#include "inspect/reading/record_facts.h"
#include "inspect/report/rom_contents.h"

namespace banksmith {

struct CprWarningFacts {
    CprWarning kind;
    std::int64_t count = 0;           // occurrences in the file
    std::string message;              // what it is, with its first occurrence
    std::vector<std::string> readers; // the models that load otherwise because of it
};

// Consecutive banks that repeat consecutive earlier banks byte for byte, at
// one offset: banks `first` to `last` repeat banks `sourceFirst` on.
struct MirrorRun {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
    std::uint64_t sourceFirst = 0;

    std::uint64_t Length() const { return last - first + 1; }
    std::uint64_t SourceLast() const { return sourceFirst + last - first; }
};

struct CprSummary {
    // A BIN image only where InspectCartridge takes the file for one; then
    // the image is the file, the verdicts are the peer readers' against it,
    // and no finding is a warning.
    ImageLayout form = ImageLayout::Cpr;
    std::int64_t fileLength = -1; // -1 when the file cannot be measured
    std::int64_t chunkCount = 0;
    std::int64_t trailingBytes = 0;
    std::uint64_t binBytes = 0;        // what cpr2bin writes
    std::uint64_t binBytesLimited = 0; // what cpr2bin --limit-128k writes
    ImageHashes image;                 // of what cpr2bin writes
    KnownMatch known;                  // the list's entry for the image, if any
    RomContents code;                  // ROM headers and the ASIC unlock sequence
    CartridgeFamily family;
    std::vector<ReaderVerdict> verdicts; // one per model, the reference first
    std::vector<CprWarningFacts> warnings;
    std::vector<CprWarningFacts> notes; // what no modelled reader takes otherwise
    std::vector<MirrorRun> mirrorRuns;  // the mirror note's runs, longest first
    // Where DATs were given: each one's match of the file, as `id` finds
    // them, in the same pass as the rest.
    std::optional<std::vector<DatMatch>> datMatches;
};

// Receives the facts in file order, so that a report can be printed while the
// file streams through: the header, each chunk, then the summary.
class CprReport {
public:
    virtual ~CprReport() = default;
    virtual void Header(const CprHeaderFacts& header) = 0;
    virtual void Chunk(const CprChunkFacts& chunk) = 0;
    virtual void Summary(const CprSummary& summary) = 0;
    // A file read as a BIN image, once read through: no header or chunk
    // comes before it.
    virtual void BinSummary(const CprSummary& summary) = 0;
};

// A report that keeps the summary alone, for a caller that wants the verdicts
// and the findings rather than a printout.
class SummaryReport : public CprReport {
public:
    void Header(const CprHeaderFacts&) override {}
    void Chunk(const CprChunkFacts&) override {}
    void Summary(const CprSummary& summary) override { summary_ = summary; }
    void BinSummary(const CprSummary& summary) override { summary_ = summary; }
    const CprSummary& Kept() const { return summary_; }

private:
    CprSummary summary_;
};

// Short name of a warning for scripts, such as "id-order".
const char* CprWarningKey(CprWarning kind);

// Reads the CPR image at `path` and passes what it finds to `report`. Returns
// Done, InputOpenFailed or ReadFailed; `hasWarnings` tells whether the
// summary holds any warning.
ConversionResult InspectCpr(const std::string& path, CprReport& report, bool& hasWarnings);

// How much info takes: everything, or only the verdicts and the warnings, for
// a caller that wants to know whether the readers load a file alike and not
// what it holds: no hashes, padding, mirrors, known cartridge or ROM headers,
// which leave the summary's fields for them empty.
enum class InspectDepth { Full, Verdicts };

// The same for a stream opened in binary mode, read from its start; one that
// cannot be measured is reported with an unknown file length. With DATs,
// a full inspection matches the file against them as it reads it.
ConversionResult InspectCpr(std::istream& input, CprReport& report, bool& hasWarnings,
                            InspectDepth depth = InspectDepth::Full,
                            const std::vector<DatFile>& dats = {});

// InspectCpr for a file that may be a BIN image (FileKind::Bin, from
// core/file_kind.h; an empty file is read as a CPR of no chunk): a BIN goes to
// the report's BinSummary, with its banks' hashes, known cartridge, ROM
// headers and notes, and what the readers load when given it as a
// cartridge file; it has no warning. Anything else is read as a CPR.
ConversionResult InspectCartridge(std::istream& input, CprReport& report, bool& hasWarnings,
                                  InspectDepth depth = InspectDepth::Full,
                                  const std::vector<DatFile>& dats = {});

} // namespace banksmith
