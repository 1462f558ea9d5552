#include "identify.h"

#include <algorithm>
#include <iostream>

#include "cpr_report.h"
#include "exit_status.h"
#include "image_hashes.h"
#include "known_cartridges.h"

namespace banksmith::cli {

namespace {

void PrintText(const std::string& file, const KnownCartridge* known)
{
    std::cout << file << ": "
              << (known ? std::string(known->title) + " [" + known->name + "]" : "unknown")
              << '\n';
}

void PrintJson(const std::string& file, ImageLayout layout, const ImageHashes& hashes,
               const KnownCartridge* known)
{
    std::cout << "{\"file\": " << JsonString(file)
              << ", \"format\": " << (layout == ImageLayout::Cpr ? "\"cpr\"" : "\"bin\"")
              << ", \"size\": " << hashes.size << ", \"crc32\": \"" << Crc32Hex(hashes.crc32)
              << "\", \"sha1\": \"" << hashes.sha1 << "\", \"known\": " << KnownJson(known)
              << "}\n";
}

} // namespace

int IdentifyCartridges(const std::vector<std::string>& files, bool json)
{
    int status = kSuccess;
    for (const std::string& file : files) {
        ImageLayout layout = ImageLayout::Bin;
        ImageHashes hashes;
        const ConversionResult result = HashCartridge(file, layout, hashes);
        if (result != ConversionResult::Done) {
            std::cout.flush();
            status = std::max(status, ReportConversion(result, file, std::string()));
            continue;
        }
        const KnownCartridge* known = FindKnownCartridge(hashes.size, hashes.crc32, hashes.sha1);
        if (json)
            PrintJson(file, layout, hashes, known);
        else
            PrintText(file, known);
        if (!known)
            status = std::max(status, static_cast<int>(kWarnings));
    }
    std::cout.flush();
    return status;
}

} // namespace banksmith::cli
