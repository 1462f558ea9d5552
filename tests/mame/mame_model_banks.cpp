// Prints what the mame model makes of a CPR file ("loads", "refuses",
// "crashes" or "may-crash") and, when it loads, writes the banks it fills, bank 0 up to the
// highest, to OUTPUT: what MAME's cartridge memory must begin with.
#include <cstdio>
#include <fstream>
#include <memory>

#include "core/file_streams.h"
#include "inspect/readers/reader_models.h"

using namespace banksmith;

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mame_model_banks CPR OUTPUT\n");
        return 2;
    }
    InputFile input(argv[1]);
    std::unique_ptr<ReaderModel> mame = MakeReaderModel("mame");
    if (!input.IsOpen() || WalkCpr(input.Stream(), *mame) != ConversionResult::Done)
        return 3;
    const ReaderLoad& load = mame->Load();
    if (load.result != ReaderResult::Loads) {
        std::puts(VerdictKey(Judge("mame", load, load).result));
        return 0;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    const BankContents empty;
    char block[CPR_BLOCK_SIZE];
    for (const auto& bank : load.banks) {
        if (ReadBank(input.Stream(), bank ? *bank : empty, load.fill, block) !=
            ConversionResult::Done)
            return 3;
        out.write(block, sizeof block);
    }
    std::puts("loads");
    return out.flush() ? 0 : 1;
}
