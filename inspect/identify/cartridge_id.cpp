/*
 * Identifies a cartridge file by hashing it once and looking the hashes up among the known
 * cartridges and, where DATs are given, in the DATs, then prints the result as a text line or a
 * JSON object. With DATs, the input's own buffer is wrapped so that the raw file bytes reach the
 * DatHasher as they are read, while HashCartridge's image tap hands it the converted image bytes,
 * so both come from the same single pass. Known and DAT matches are looked up only when reading
 * ended with Done.
 */
#include "inspect/identify/cartridge_id.h"

#include <algorithm>
#include <cstring>
#include <ostream>
#include <streambuf>

#include "inspect/report/info_output.h"
#include "inspect/report/json_writer.h"

namespace banksmith {

namespace {

void WriteText(std::ostream& out, const std::string& file, const CartridgeId& id)
{
    out << file << ": " << KnownName(id) << '\n';
}

void WriteJson(std::ostream& out, const std::string& file, const CartridgeId& id)
{
    JsonWriter json(out);
    json.BeginObject()
        .Member("file", file)
        .Member("format", id.layout == ImageLayout::Cpr ? "cpr" : "bin")
        .Member("size", id.hashes.size)
        .Member("crc32", Crc32Hex(id.hashes.crc32))
        .Member("sha1", id.hashes.sha1);
    WriteKnown(json.Key("known"), id.known);
    // The "dat" member appears only when DATs were given, so an empty list there means none
    // matched rather than none being searched.
    if (id.datsGiven)
        WriteDatMatches(json.Key("dat"), id.datMatches, id.hashes.size,
                        id.layout == ImageLayout::Cpr);
    json.EndObject();
    out << '\n';
}

// Reads through another stream's buffer, showing each piece read to a tap:
// the file's bytes as they are, while the reader sees them as it would.
class TapReadBuffer : public std::streambuf {
public:
    TapReadBuffer(std::streambuf& source, ByteTap tap) : source_(source), tap_(std::move(tap)) {}

protected:
    // Refills with up to one CPR block from the source and hands exactly the bytes got to the tap
    // before the reader sees them, so the tap sees every byte once, in file order; a read of zero
    // or less ends the stream.
    int_type underflow() override
    {
        const std::streamsize got = source_.sgetn(buffer_, sizeof buffer_);
        if (got <= 0)
            return traits_type::eof();
        tap_(buffer_, static_cast<std::size_t>(got));
        setg(buffer_, buffer_, buffer_ + got);
        return traits_type::to_int_type(buffer_[0]);
    }

private:
    std::streambuf& source_;
    ByteTap tap_;
    char buffer_[CPR_BLOCK_SIZE] = {};
};

} // namespace

bool CartridgeId::IsKnown() const
{
    // A prefix match, known or from a DAT, does not count; a whole match in the known list or in
    // any DAT does.
    return known.IsWhole() || std::any_of(datMatches.begin(), datMatches.end(),
                                          [](const DatMatch& match) { return match.IsWhole(); });
}

std::string KnownName(const CartridgeId& id)
{
    std::string name;
    // A partial known match reuses KnownLine's wording with its leading "known as: " cut off.
    if (id.known.IsWhole())
        name = std::string(id.known.entry->title) + " [" + id.known.entry->name + "]";
    else if (id.known.entry != nullptr)
        name = KnownLine(id.known, id.hashes.size).substr(std::strlen("known as: "));
    for (const DatMatch& match : id.datMatches)
        name += (name.empty() ? "" : "; ") +
                DatMatchText(match, id.hashes.size, id.layout == ImageLayout::Cpr);
    return name.empty() ? "unknown" : name;
}

CartridgeId IdentifyCartridge(std::istream& input, const std::vector<DatFile>& dats)
{
    CartridgeId id;
    if (dats.empty()) {
        id.outcome = HashCartridge(input, id.layout, id.hashes);
    } else {
        id.datsGiven = true;
        DatHasher hasher(dats);
        // The tap and the stream wrapping it are locals that outlive the HashCartridge call, their
        // only reader.
        TapReadBuffer tapped(*input.rdbuf(), [&hasher](const char* data, std::size_t size) {
            hasher.FileBytes(data, size);
        });
        std::istream file(&tapped);
        id.outcome = HashCartridge(
            file, id.layout, id.hashes,
            [&hasher](const char* data, std::size_t size) { hasher.ImageBytes(data, size); });
        // DAT matches are taken only after a complete read, as the digests of a read cut short
        // describe only part of the file.
        if (id.outcome == ConversionResult::Done)
            id.datMatches = hasher.Matches();
    }
    if (id.outcome == ConversionResult::Done)
        id.known = FindKnownMatch(id.hashes);
    return id;
}

void WriteIdLine(std::ostream& out, const std::string& file, const CartridgeId& id, bool json)
{
    if (json)
        WriteJson(out, file, id);
    else
        WriteText(out, file, id);
}

} // namespace banksmith
