// The libFuzzer entry of one target, chosen when this file is compiled
// (TOVIK_FUZZ_TARGET_NAME); libFuzzer brings main.

#include "FuzzTarget.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const Fuzz::Target* target = [] {
        const Fuzz::Target* found = Fuzz::findTarget(TOVIK_FUZZ_TARGET_NAME);
        if (found == nullptr) {
            std::fprintf(stderr, "no fuzz target named %s\n", TOVIK_FUZZ_TARGET_NAME);
            std::abort();
        }
        return found;
    }();
    return target->run(data, size);
}
