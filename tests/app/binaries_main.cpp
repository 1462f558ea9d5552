/*
 * Entry point for tests of the built executables. main passes gtest its options and keeps the
 * architecture and the two executable paths; Load reads each PE image once into a cache.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "tests/app/windows_binaries.h"

namespace binaries {

namespace {

Targets targets;

struct Loaded {
    pe::Image image;
    std::string error;
};

const Loaded& Load(const std::string& path)
{
    // A std::map never moves its nodes, so the references handed out stay valid as more paths are
    // loaded.
    static std::map<std::string, Loaded> cache;
    auto found = cache.find(path);
    if (found == cache.end()) {
        Loaded loaded;
        pe::Load(path, loaded.image, loaded.error);
        found = cache.emplace(path, loaded).first;
    }
    return found->second;
}

} // namespace

const Targets& Named()
{
    return targets;
}

const pe::Image& App()
{
    return Load(targets.app).image;
}

const pe::Image& Cli()
{
    return Load(targets.cli).image;
}

const std::string& LoadError(const std::string& path)
{
    return Load(path).error;
}

} // namespace binaries

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s [gtest options] ARCH BANKSMITH_EXE CLI_EXE\n", argv[0]);
        return 2;
    }
    binaries::targets = {argv[1], argv[2], argv[3]};
    return RUN_ALL_TESTS();
}
