// Files on a RAM-backed folder for the fuzz targets, which drive the
// conversions through real files as every caller does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace banksmith::fuzz {

// A path of this process's own for `name`.
std::string ScratchPath(const char* name);

void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size);
std::string ReadBytes(const std::string& path);

// Stops the run so that libFuzzer records the input that broke a rule.
[[noreturn]] void Fail(const char* rule);

} // namespace banksmith::fuzz
