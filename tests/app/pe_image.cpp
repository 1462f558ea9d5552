/*
 * Parses a Windows executable from bytes held in memory, without running it. File gives
 * little-endian reads that return zero past the end and set a flag that stays set. Reader walks
 * the MZ header, the PE signature, the file and optional headers, and the section table, then
 * follows the import and resource data directories, turning each relative virtual address into a
 * file offset through the sections. The overrun flag is checked once, at the end of Read, so a
 * truncated file gives an error instead of a partial image. Load runs a Reader over the whole
 * file, and Find searches the result.
 */
#include "tests/app/pe_image.h"

#include <fstream>
#include <iterator>

namespace pe {

namespace {

// In resource directory entries, this bit marks a name given as a string or a target that is a
// subdirectory.
constexpr std::uint32_t kHighBit = 0x80000000u;

// Only what Offset needs: where a section sits in memory and in the file, and how many bytes it
// holds on disk.
struct Section {
    std::uint32_t virtualAddress, rawOffset, rawSize;
};

// Little-endian reads that note, rather than fail on, a read past the end.
class File {
public:
    explicit File(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

    // Out of range returns 0 and sets overrun_, which nothing clears.
    std::uint8_t Byte(std::size_t at)
    {
        if (at >= bytes_.size()) {
            overrun_ = true;
            return 0;
        }
        return bytes_[at];
    }
    std::uint16_t Word(std::size_t at)
    {
        // Low byte first, so the bytes 4D 5A read as 0x5A4D.
        return static_cast<std::uint16_t>(Byte(at) | Byte(at + 1) << 8);
    }
    std::uint32_t Dword(std::size_t at)
    {
        return Word(at) | static_cast<std::uint32_t>(Word(at + 2)) << 16;
    }

    std::vector<std::uint8_t> Bytes(std::size_t at, std::size_t count)
    {
        // The check is written as a subtraction so that at + count cannot overflow.
        if (at > bytes_.size() || count > bytes_.size() - at) {
            overrun_ = true;
            return {};
        }
        return std::vector<std::uint8_t>(bytes_.begin() + static_cast<std::ptrdiff_t>(at),
                                         bytes_.begin() + static_cast<std::ptrdiff_t>(at + count));
    }

    std::string CString(std::size_t at)
    {
        std::string text;
        // Stops at the NUL or at the first read past the end, whichever comes first.
        for (char c = static_cast<char>(Byte(at)); c != '\0' && !overrun_;
             c = static_cast<char>(Byte(++at)))
            text += c;
        return text;
    }

    bool Overrun() const { return overrun_; }
    std::size_t Size() const { return bytes_.size(); }

private:
    std::vector<std::uint8_t> bytes_;
    bool overrun_ = false;
};

class Reader {
public:
    explicit Reader(File& file) : file_(file) {}

    bool Read(Image& image, std::string& error);

private:
    // File offset of a relative virtual address; marks the file overrun when
    // no section holds it.
    std::size_t Offset(std::uint32_t rva)
    {
        for (const Section& section : sections_) {
            // The subtraction form avoids overflow. For example, a section at 0x1000 with file
            // offset 0x400 and raw size 0x200 maps rva 0x1010 to 0x410, while 0x1200 falls outside
            // it.
            if (rva >= section.virtualAddress && rva - section.virtualAddress < section.rawSize)
                return section.rawOffset + (rva - section.virtualAddress);
        }
        return file_.Size(); // any read there is past the end
    }

    void ReadImports(std::uint32_t rva, Image& image);
    void ReadResourceLevel(std::size_t directory, int level, Resource path, Image& image);
    std::string EntryName(std::uint32_t field);

    File& file_;
    std::vector<Section> sections_;
    std::size_t resourceBase_ = 0;
};

bool Reader::Read(Image& image, std::string& error)
{
    if (file_.Word(0) != 0x5A4D) {
        error = "no MZ header";
        return false;
    }
    // The PE header's offset is the 32-bit value at 0x3C.
    const std::size_t header = file_.Dword(0x3C);
    if (file_.Dword(header) != 0x00004550) {
        error = "no PE signature";
        return false;
    }
    // After the four-byte signature come the machine at +4, the section count at +6 and the
    // optional header's size at +20. The optional header itself starts at +24.
    image.machine = file_.Word(header + 4);
    const std::uint16_t sectionCount = file_.Word(header + 6);
    const std::uint16_t optionalSize = file_.Word(header + 20);
    const std::size_t optional = header + 24;
    image.magic = file_.Word(optional);
    if (image.magic != kMagicPe32 && image.magic != kMagicPe32Plus) {
        error = "unknown optional header";
        return false;
    }
    // The subsystem sits at offset 68 in both formats. The data directories start at 96 in PE32
    // and at 112 in PE32+, and their count is the dword just before them.
    image.subsystem = file_.Word(optional + 68);
    const std::size_t directories = optional + (image.magic == kMagicPe32 ? 96 : 112);
    const std::uint32_t directoryCount = file_.Dword(directories - 4);

    // The section table follows the optional header at its declared size. Entries are 40 bytes,
    // holding the virtual address at 12, the raw size at 16 and the raw offset at 20.
    const std::size_t sectionTable = optional + optionalSize;
    for (std::uint16_t i = 0; i < sectionCount; ++i) {
        const std::size_t at = sectionTable + i * 40u;
        sections_.push_back({file_.Dword(at + 12), file_.Dword(at + 20), file_.Dword(at + 16)});
    }
    // Directories are 8 bytes each: entry 1 is imports and entry 2 resources. A zero RVA means
    // there are none.
    if (directoryCount > 1 && file_.Dword(directories + 8) != 0)
        ReadImports(file_.Dword(directories + 8), image);
    if (directoryCount > 2 && file_.Dword(directories + 16) != 0) {
        // resourceBase_ is a file offset. Every offset inside the resource tree is relative to it.
        resourceBase_ = Offset(file_.Dword(directories + 16));
        ReadResourceLevel(resourceBase_, 0, Resource{}, image);
    }
    // One check covers every read above, because a single overrun anywhere sets the flag for good.
    if (file_.Overrun()) {
        error = "a structure reaches past the end of the file";
        return false;
    }
    return true;
}

void Reader::ReadImports(std::uint32_t rva, Image& image)
{
    // Import descriptors of 20 bytes, the last one all zero; the name is the
    // fourth field.
    for (std::size_t at = Offset(rva); !file_.Overrun(); at += 20) {
        const std::uint32_t name = file_.Dword(at + 12);
        if (name == 0)
            break;
        // The name field is an RVA, so it too goes through Offset.
        image.imports.push_back(file_.CString(Offset(name)));
    }
}

std::string Reader::EntryName(std::uint32_t field)
{
    // Without the high bit, the low 16 bits are an ordinal, stored as decimal text, for example 24
    // becomes "24".
    if (!(field & kHighBit))
        return std::to_string(field & 0xFFFF);
    // A counted UTF-16 string, kept to ASCII.
    const std::size_t at = resourceBase_ + (field & ~kHighBit);
    std::string name;
    const std::uint16_t length = file_.Word(at);
    for (std::uint16_t i = 0; i < length && !file_.Overrun(); ++i) {
        const std::uint16_t c = file_.Word(at + 2 + i * 2u);
        // Any character at 0x80 or above becomes '?'.
        name += c < 0x80 ? static_cast<char>(c) : '?';
    }
    return name;
}

// Levels of the tree: 0 type, 1 name, 2 language, then the data entry.
void Reader::ReadResourceLevel(std::size_t directory, int level, Resource path, Image& image)
{
    // The named entry count is at 12 and the id count at 14. The 8-byte entries follow from 16.
    const unsigned entries = file_.Word(directory + 12) + file_.Word(directory + 14);
    for (unsigned i = 0; i < entries && !file_.Overrun(); ++i) {
        const std::size_t entry = directory + 16 + i * 8u;
        const std::uint32_t name = file_.Dword(entry);
        const std::uint32_t target = file_.Dword(entry + 4);
        Resource next = path;
        if (level == 0)
            next.type = EntryName(name);
        else if (level == 1)
            next.name = EntryName(name);
        else
            next.language = static_cast<std::uint16_t>(name & 0xFFFF);

        const bool isDirectory = (target & kHighBit) != 0;
        // An entry of the wrong kind for its level, such as a subdirectory at level 2, is skipped.
        if (level < 2 && isDirectory) {
            ReadResourceLevel(resourceBase_ + (target & ~kHighBit), level + 1, next, image);
        } else if (level == 2 && !isDirectory) {
            const std::size_t data = resourceBase_ + target;
            // A data entry holds the data's RVA, then its size.
            next.bytes = file_.Bytes(Offset(file_.Dword(data)), file_.Dword(data + 4));
            image.resources.push_back(next);
        }
    }
}

} // namespace

bool Load(const std::string& path, Image& image, std::string& error)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        error = "cannot open " + path;
        return false;
    }
    File file(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(stream), {}));
    // Resetting the image keeps a reused one from keeping an earlier file's imports and resources.
    image = Image{};
    return Reader(file).Read(image, error);
}

const Resource* Find(const Image& image, unsigned type, unsigned name, std::uint16_t language)
{
    for (const Resource& resource : image.resources) {
        // The comparison is against decimal text, so a resource named by a string never matches.
        if (resource.type == std::to_string(type) && resource.name == std::to_string(name) &&
            resource.language == language)
            return &resource;
    }
    return nullptr;
}

} // namespace pe
