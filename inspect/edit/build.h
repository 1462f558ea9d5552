// `build`: one cartridge file assembled from BIN files, each placed at a
// bank. The front end opens the files; the plan measures and reads them and
// decides the layout before the output is touched.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "core/cartridge_image.h"
#include "core/cpr_stream.h"

namespace banksmith {

struct BankFile {
    int bank = 0;
    std::string path;
};

// Where the plan gets the files from: the front end opens them by name.
class BuildInputs {
public:
    virtual ~BuildInputs() = default;
    // Opens files[index], seekable; Done, or the failure that stops the build.
    virtual ConversionResult Open(std::size_t index, std::istream*& stream) = 0;
    // Whether files[index] is the file the output will be written to.
    virtual bool IsOutput(std::size_t index) = 0;
};

struct BuildPlan {
    // Of opening or reading files[failedInput]; SameFile: that file is the output.
    ConversionResult outcome = ConversionResult::Done;
    std::size_t failedInput = 0;
    std::string refusal; // why nothing can be written; empty when it can
    CartridgeFormat format = CartridgeFormat::Standard;
    std::vector<char> image; // every bank from 0 to the highest covered
};

// Refuses a bank past the format's last before any file is opened. Then
// opens and measures every file, refuses a file that would reach past the
// last bank and two files on one bank, and reads them all. A file covers as
// many banks as its length needs, at least one; the rest of its last bank,
// and every bank up to the highest covered that no file covers, hold `fill`.
BuildPlan PlanBuild(const std::vector<BankFile>& files, unsigned char fill, CartridgeFormat format,
                    BuildInputs& inputs);

// Writes the planned banks in the plan's format; Done or WriteFailed.
ConversionResult WriteBuild(const BuildPlan& plan, std::ostream& output);

} // namespace banksmith
