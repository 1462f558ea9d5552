// Models of the open-source emulators that load CPR files, each learned from
// the reader's own source or by running it; the README's table says which.
#pragma once

#include <memory>
#include <vector>

#include "reader_models.h"

namespace banksmith {

std::vector<std::unique_ptr<ReaderModel>> MakePeerReaderModels();

} // namespace banksmith
