// A Windows executable read as a file: its header, the DLLs it imports and
// its resources. Portable C++: it checks a build of any architecture on any
// machine, without running it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pe {

constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
constexpr std::uint16_t kMagicPe32 = 0x010B;
constexpr std::uint16_t kMagicPe32Plus = 0x020B;
constexpr std::uint16_t kSubsystemGui = 2;
constexpr std::uint16_t kSubsystemConsole = 3;

struct Resource {
    // An ordinal as its decimal number ("24"), a name as its text.
    std::string type;
    std::string name;
    std::uint16_t language = 0;
    std::vector<std::uint8_t> bytes;
};

struct Image {
    std::uint16_t machine = 0;
    std::uint16_t magic = 0;
    std::uint16_t subsystem = 0;
    std::vector<std::string> imports; // DLL names as the file spells them
    std::vector<Resource> resources;  // in the order of the resource tree
};

// Reads the file; false, with the reason in error, when it is not a PE image
// or any of its structures reaches past the end of the file.
bool Load(const std::string& path, Image& image, std::string& error);

// The resource of that type, name and language, or null.
const Resource* Find(const Image& image, unsigned type, unsigned name, std::uint16_t language);

} // namespace pe
