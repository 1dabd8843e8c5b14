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
    // A target answers non-zero when the input broke an invariant it checks;
    // libFuzzer reports only crashes, so that becomes one.
    if (target->run(data, size) != 0) {
        std::fprintf(stderr, "%s: invariant broken\n", TOVIK_FUZZ_TARGET_NAME);
        std::abort();
    }
    return 0;
}
