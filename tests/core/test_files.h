// Small files made on the spot for the conversion tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <streambuf>
#include <string>

#include "core/cartridge_image.h"

namespace banksmith {
// Names the outcome in failure messages.
void PrintTo(ConversionResult result, std::ostream* os);
} // namespace banksmith

namespace banksmith::test {

// A fresh folder of its own for each test, removed afterwards.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The path of `name` inside the folder, as a narrow string for the core.
    // Names are UTF-8 here, on Windows too.
    std::string Path(const std::string& name) const;

private:
    std::filesystem::path dir_;
};

// Bytes that differ from block to block, so that a block written in the wrong
// place or twice shows.
std::string Pattern(std::size_t size);

// Paths in UTF-8, which reach any name on Windows too.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);

// A little-endian 32-bit field as four bytes, written out by hand.
std::string Le32(std::uint32_t value);

// Serves bytes like a pipe: no seeking, so no length to measure.
class PipeLikeBuffer : public std::streambuf {
public:
    explicit PipeLikeBuffer(std::string bytes);

private:
    std::string bytes_;
};

// What opening a folder as an input file gives: a folder opens as a file on
// Linux and fails on its first read; Windows refuses to open it at all.
ConversionResult FolderAsInputResult();

} // namespace banksmith::test
