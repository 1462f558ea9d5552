/*
 * Finds, for each DAT, the entry that a cartridge file matches best, hashing the file and its
 * image in one streaming pass. DatHasher::State keeps running digests of the raw file and of the
 * image, snapshots of the image's digests at every size some DAT entry has, and one Rewrap per CPR
 * chunk count an entry's size could stand for, rebuilding and hashing the CPR that bin2cpr would
 * write as banks arrive. Matches closes the last bank, compares every entry against all of these,
 * and keeps the best-ranked candidate per DAT.
 */
#include "inspect/identify/dat_match.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <set>

#include "core/cartridge_image.h"
#include "core/cpr_stream.h"
#include "inspect/hashing/checksums.h"
#include "inspect/identify/known_cartridges.h"
#include "inspect/report/quoted.h"

namespace banksmith {

namespace {

// What an entry is matched by, of some bytes.
struct Digests {
    std::uint64_t size = 0;
    std::uint32_t crc32 = 0;
    std::string sha1;
    std::string md5;

    // Size and CRC-32 must agree; SHA-1 and MD5 are compared only where the entry gives them.
    bool Match(const DatEntry& entry) const
    {
        return entry.size == size && entry.crc32 == crc32 &&
               (entry.sha1.empty() || entry.sha1 == sha1) &&
               (entry.md5.empty() || entry.md5 == md5);
    }
};

class RunningDigests {
public:
    void Update(const char* data, std::size_t size)
    {
        size_ += size;
        crc32_.Update(data, size);
        sha1_.Update(data, size);
        md5_.Update(data, size);
    }
    std::uint64_t Size() const { return size_; }
    Digests Value() const { return {size_, crc32_.Value(), sha1_.Hex(), md5_.Hex()}; }

private:
    std::uint64_t size_ = 0;
    Crc32 crc32_;
    Sha1 sha1_;
    Md5 md5_;
};

// The CPR that bin2cpr writes of an image's first `chunks` banks, hashed as
// the banks arrive: its header names the count before the banks are seen.
struct Rewrap {
    // The header is hashed first and carries the chunk count, which is why a Rewrap is made for
    // each count before any bank is seen.
    explicit Rewrap(std::int64_t chunks) : chunks(chunks)
    {
        char header[CPR_HEADER_SIZE];
        MakeCprHeader(header, chunks);
        digests.Update(header, sizeof header);
    }
    std::int64_t chunks;
    std::int64_t fed = 0;
    RunningDigests digests;
};

// The chunk count of a CPR file of `size` bytes as bin2cpr writes them, or 0.
std::int64_t ChunksOfCprSize(std::uint64_t size)
{
    // Only a header plus at least one whole chunk qualifies: CPR_HEADER_SIZE + 3 * CPR_CHUNK_SIZE
    // gives 3, while CPR_HEADER_SIZE alone or any partial chunk gives 0.
    if (size < CPR_HEADER_SIZE + CPR_CHUNK_SIZE || (size - CPR_HEADER_SIZE) % CPR_CHUNK_SIZE != 0)
        return 0;
    return static_cast<std::int64_t>((size - CPR_HEADER_SIZE) / CPR_CHUNK_SIZE);
}

} // namespace

struct DatHasher::State {
    const std::vector<DatFile>& dats;
    RunningDigests file;
    RunningDigests image;
    std::vector<std::uint64_t> prefixSizes; // increasing; snapshots of the image at each
    std::vector<Digests> prefixes;
    std::deque<Rewrap> rewraps;       // which never moves them: digests do not move
    char record[CPR_CHUNK_SIZE] = {}; // the bank being gathered, after room for its chunk header
    std::size_t recordBytes = 0;
    std::int64_t banks = 0; // whole ones gathered

    explicit State(const std::vector<DatFile>& dats) : dats(dats)
    {
        // The sets drop duplicate sizes and counts and keep them sorted, which Image relies on to
        // take snapshots in order.
        std::set<std::uint64_t> sizes;
        std::set<std::int64_t> chunkCounts;
        for (const DatFile& dat : dats) {
            for (const DatEntry& entry : dat.entries) {
                sizes.insert(entry.size);
                if (const std::int64_t chunks = ChunksOfCprSize(entry.size); chunks > 0)
                    chunkCounts.insert(chunks);
            }
        }
        prefixSizes.assign(sizes.begin(), sizes.end());
        for (const std::int64_t chunks : chunkCounts)
            rewraps.emplace_back(chunks);
    }

    void Image(const char* data, std::size_t size)
    {
        for (;;) {
            // Takes each snapshot due at the current size, including one at size 0 before any
            // byte; the check runs again after the last piece, so a prefix ending with the data is
            // caught.
            while (prefixes.size() < prefixSizes.size() &&
                   prefixSizes[prefixes.size()] == image.Size())
                prefixes.push_back(image.Value());
            if (size == 0)
                return;
            // Up to the next prefix size, so that each is taken exactly.
            std::size_t piece = size;
            // Example: with prefix sizes 100 and 300 and 250 bytes fed from the start, 100 are
            // hashed and snapshotted, then 150 more; a further 100 bytes split into 50, reaching
            // 300, then 50.
            if (prefixes.size() < prefixSizes.size())
                piece = static_cast<std::size_t>(
                    std::min<std::uint64_t>(piece, prefixSizes[prefixes.size()] - image.Size()));
            image.Update(data, piece);
            Gather(data, piece);
            data += piece;
            size -= piece;
        }
    }

    void Gather(const char* data, std::size_t size)
    {
        while (size > 0) {
            // Bytes land after the room kept for the chunk header; each time a whole CPR block has
            // gathered it becomes a chunk.
            const std::size_t piece = std::min(size, CPR_BLOCK_SIZE - recordBytes);
            std::memcpy(record + CPR_CHUNK_HEADER_SIZE + recordBytes, data, piece);
            recordBytes += piece;
            data += piece;
            size -= piece;
            if (recordBytes == CPR_BLOCK_SIZE)
                Chunk();
        }
    }

    // Hands the gathered bank, as bin2cpr writes its chunk, to the rewraps
    // that still take banks.
    void Chunk()
    {
        // MakeCprChunk is given the bank's index and its byte count; each rewrap still taking
        // banks then hashes the chunk at its full CPR_CHUNK_SIZE.
        MakeCprChunk(record, banks, recordBytes);
        for (Rewrap& rewrap : rewraps) {
            // A rewrap stops once it has its count, so one for 8 chunks hashes only banks 0 to 7.
            if (rewrap.fed < rewrap.chunks) {
                rewrap.digests.Update(record, CPR_CHUNK_SIZE);
                ++rewrap.fed;
            }
        }
        ++banks;
        recordBytes = 0;
    }
};

DatHasher::DatHasher(const std::vector<DatFile>& dats) : state_(new State(dats)) {}

DatHasher::~DatHasher() = default;

void DatHasher::FileBytes(const char* data, std::size_t size)
{
    state_->file.Update(data, size);
}

void DatHasher::ImageBytes(const char* data, std::size_t size)
{
    state_->Image(data, size);
}

std::vector<DatMatch> DatHasher::Matches()
{
    // Matches closes the last bank in the state itself; a second call adds no chunk, since
    // recordBytes is then 0 and banks nonzero.
    State& s = *state_;
    // The last, short bank; an empty image is one chunk of zeros.
    if (s.recordBytes > 0 || s.banks == 0)
        s.Chunk();
    const std::int64_t imageChunks = CprChunkCount(static_cast<std::int64_t>(s.image.Size()));
    const Digests file = s.file.Value();
    const Digests image = s.image.Value();

    std::vector<DatMatch> matches;
    for (const DatFile& dat : s.dats) {
        DatMatch best;
        auto consider = [&](const DatEntry& entry, DatMatchKind kind, bool rewrapped,
                            std::uint64_t imageBytes) {
            // A candidate wins if it is the first, of a better kind in the enum's order File,
            // Banks, Prefix, or a longer prefix of the same kind; ties keep the earlier entry, so
            // the DAT's order decides.
            const bool better =
                best.entry == nullptr || kind < best.kind ||
                (kind == best.kind && kind == DatMatchKind::Prefix && imageBytes > best.imageBytes);
            if (better)
                best = {&dat, &entry, kind, rewrapped, imageBytes};
        };
        for (const DatEntry& entry : dat.entries) {
            if (file.Match(entry))
                consider(entry, DatMatchKind::File, false, 0);
            if (image.Match(entry))
                consider(entry, DatMatchKind::Banks, false, 0);
            for (const Digests& prefix : s.prefixes) {
                // A snapshot as long as the image is the image itself, already tried as a Banks
                // match.
                if (prefix.size < image.size && prefix.Match(entry))
                    consider(entry, DatMatchKind::Prefix, false, prefix.size);
            }
            for (const Rewrap& rewrap : s.rewraps) {
                // A rewrap that got fewer banks than its count describes a CPR longer than this
                // image and cannot match.
                if (rewrap.fed < rewrap.chunks || !rewrap.digests.Value().Match(entry))
                    continue;
                // The image's own chunk count means all its banks; fewer means a prefix of chunks
                // * CPR_BLOCK_SIZE image bytes, so a rewrap of 8 chunks stands for the first 8
                // banks.
                if (rewrap.chunks == imageChunks)
                    consider(entry, DatMatchKind::Banks, true, 0);
                else
                    consider(entry, DatMatchKind::Prefix, true,
                             static_cast<std::uint64_t>(rewrap.chunks) * CPR_BLOCK_SIZE);
            }
        }
        if (best.entry != nullptr)
            matches.push_back(best);
    }
    return matches;
}

const char* DatMatchKey(DatMatchKind kind)
{
    switch (kind) {
    case DatMatchKind::File: return "file";
    case DatMatchKind::Banks: return "banks";
    case DatMatchKind::Prefix: return "prefix";
    }
    // Reached only for a value outside the enum.
    return "file";
}

std::string DatMatchText(const DatMatch& match, std::uint64_t imageSize, bool fileIsCpr)
{
    const DatEntry& entry = *match.entry;
    std::string text = entry.title + " [" + entry.rom + "] in " + match.dat->file + ": ";
    switch (match.kind) {
    case DatMatchKind::File: return text + "the file as it is";
    case DatMatchKind::Banks:
        // A re-wrapped match of a BIN file means the entry is a CPR whose image the file is; a
        // direct image match of a CPR file means the entry is the image inside it; the remaining
        // cases read as a re-wrapped copy.
        if (match.rewrapped && !fileIsCpr)
            return text + "its banks: the file is the image of " + Quoted(entry.rom);
        if (!match.rewrapped && fileIsCpr)
            return text + "its banks: the file is a CPR of " + Quoted(entry.rom);
        return text + "its banks: the file is a re-wrapped copy of " + Quoted(entry.rom);
    case DatMatchKind::Prefix:
        return text + (match.rewrapped ? "its banks, re-wrapped, " : "") +
               PrefixText(match.imageBytes, imageSize);
    }
    return text;
}

} // namespace banksmith
