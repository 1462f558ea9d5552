/*
 * Identifies a cartridge file by hashing it and looking the hashes up among known cartridges, then
 * reports a one-line name or a JSON object. IdentifyCartridge fills the CartridgeId that KnownName
 * and WriteIdLine read.
 */
#include "inspect/cartridge_id.h"

#include <cstring>
#include <ostream>

#include "inspect/cpr_report.h"
#include "inspect/json_writer.h"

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
    json.EndObject();
    out << '\n';
}

} // namespace

std::string KnownName(const CartridgeId& id)
{
    if (id.known.entry == nullptr)
        return "unknown";
    if (id.known.IsWhole())
        return std::string(id.known.entry->title) + " [" + id.known.entry->name + "]";
    // A partial match reuses KnownLine's text and strips its "known as: " label, so the name
    // stands alone.
    return KnownLine(id.known, id.hashes.size).substr(std::strlen("known as: "));
}

CartridgeId IdentifyCartridge(std::istream& input)
{
    CartridgeId id;
    id.outcome = HashCartridge(input, id.layout, id.hashes);
    // The lookup runs only on a fully hashed file; otherwise `known` stays empty and KnownName
    // says "unknown".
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
