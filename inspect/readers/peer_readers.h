// Models of the open-source emulators that load CPR files, each learned from
// the reader's own source or by running it; the README's table says which.
#pragma once

#include <memory>
#include <vector>

#include "inspect/readers/reader_models.h"

namespace banksmith {

// Each in the order of the verdicts: mame, caprice32, libretro-cap32, cpcec,
// arnold, cpccore, 1984, cpcsyntaxerror.
std::vector<std::unique_ptr<ReaderModel>> MakePeerReaderModels();

// One file per reader family.
std::unique_ptr<ReaderModel> MakeMameModel();
std::unique_ptr<ReaderModel> MakeCaprice32Model(bool libretro); // caprice32 or libretro-cap32
std::unique_ptr<ReaderModel> MakeCpcecModel();
std::unique_ptr<ReaderModel> MakeArnoldModel();
std::unique_ptr<ReaderModel> MakeCpcCoreModel();
std::unique_ptr<ReaderModel> Make1984Model();
std::unique_ptr<ReaderModel> MakeCpcSyntaxErrorModel();

} // namespace banksmith
