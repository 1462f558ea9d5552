/*
 * Scratch files for the conversion tests: TempDir makes a randomly named folder under the system
 * temporary directory and deletes it when destroyed, and its Path gives UTF-8 names inside it for
 * WriteFile, ReadFile and Exists. Pattern and Le32 build byte contents, and PipeLikeBuffer serves
 * a string to a stream without seeking.
 */
#include "tests/core/test_files.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace banksmith {

void PrintTo(ConversionResult result, std::ostream* os)
{
    *os << ConversionResultName(result);
}

} // namespace banksmith

namespace banksmith::test {

TempDir::TempDir()
{
    // Two random numbers make the name, so tests running at once rarely share a folder;
    // create_directories throws if it cannot be made.
    std::random_device random;
    dir_ = std::filesystem::temp_directory_path() /
           ("banksmith-test-" + std::to_string(random()) + std::to_string(random()));
    std::filesystem::create_directories(dir_);
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

std::string TempDir::Path(const std::string& name) const
{
    return (dir_ / std::filesystem::u8path(name)).u8string();
}

std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 31 + (i >> 14) * 7 + 1) & 0xFF);
    return bytes;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file that failed to open also fails here, so both cases throw.
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path)
{
    return std::filesystem::exists(std::filesystem::u8path(path));
}

std::string Le32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

PipeLikeBuffer::PipeLikeBuffer(std::string bytes) : bytes_(std::move(bytes))
{
    setg(&bytes_[0], &bytes_[0], &bytes_[0] + bytes_.size());
}

ConversionResult FolderAsInputResult()
{
#ifdef _WIN32
    return ConversionResult::InputOpenFailed;
#else
    return ConversionResult::ReadFailed;
#endif
}

} // namespace banksmith::test
