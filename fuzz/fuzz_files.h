// Files on a RAM-backed folder for the fuzz targets, which drive the
// conversions through real files as every caller does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>

#include "core/cartridge_image.h"
#include "core/source_sink.h"

namespace banksmith::fuzz {

// A path of this process's own for `name`.
std::string ScratchPath(const char* name);

void WriteBytes(const std::string& path, const std::uint8_t* data, std::size_t size);
std::string ReadBytes(const std::string& path);

using SourceSinkConversion = ConversionResult (*)(InputSource&, OutputSink&, bool);

// `convert` as the command line runs it on files: over its descriptor source
// and sink, here of the buffer sizes given, the output's at least
// CPR_CHUNK_SIZE.
ConversionResult ConvertOnDescriptors(SourceSinkConversion convert, const std::string& input,
                                      const std::string& output, bool limitTo128k,
                                      std::size_t inputBuffer, std::size_t outputBuffer);

// Stops the run so that libFuzzer records the input that broke a rule.
[[noreturn]] void Fail(const char* rule);

} // namespace banksmith::fuzz
