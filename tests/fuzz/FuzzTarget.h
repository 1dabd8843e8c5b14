#pragma once

// One fuzz target per content parser. Each target lives in targets/<name>.cpp
// and registers itself under that file's stem; the same objects are linked
// into one libFuzzer binary per target (FuzzerMain.cpp, clang only) and into
// the replay binary the normal test build runs over the seed corpora and the
// kept reproducers (ReplayMain.cpp).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Fuzz {

typedef int (*RunFunction)(const uint8_t* data, size_t size);

struct Target {
    const char* name;
    RunFunction run;
};

// Called from static initialisers, so the table is a function-local static.
int registerTarget(const Target& target);
const Target* findTarget(const std::string& name);
const std::vector<Target>& allTargets();

}  // namespace Fuzz

#define TOVIK_FUZZ_TARGET(name)                                                              \
    static int fuzz_##name(const uint8_t* data, size_t size);                                \
    [[maybe_unused]] static const int registered_##name = Fuzz::registerTarget({#name, fuzz_##name}); \
    static int fuzz_##name(const uint8_t* data, size_t size)
