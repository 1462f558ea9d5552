/*
 * Builds one fresh model for each peer emulator, in the order the verdicts list them; the
 * Caprice32 factory is called twice, once without and once with its libretro flag.
 */
#include "inspect/readers/peer_readers.h"

namespace banksmith {

std::vector<std::unique_ptr<ReaderModel>> MakePeerReaderModels()
{
    std::vector<std::unique_ptr<ReaderModel>> models;
    models.push_back(MakeMameModel());
    models.push_back(MakeCaprice32Model(false));
    models.push_back(MakeCaprice32Model(true));
    models.push_back(MakeCpcecModel());
    models.push_back(MakeArnoldModel());
    models.push_back(MakeCpcCoreModel());
    models.push_back(Make1984Model());
    models.push_back(MakeCpcSyntaxErrorModel());
    return models;
}

} // namespace banksmith
