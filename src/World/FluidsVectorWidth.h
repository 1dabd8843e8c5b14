#pragma once

#include <cstdlib>

namespace Tovik {

// Which width the fluid step's pair loops run at. The release build targets
// plain x86-64, whose vectors are 128 bits (four floats, SSE2, always there);
// most processors the game meets also have AVX2's 256-bit vectors, so the
// neighbour search carries a second path, eight candidates at a time,
// compiled for AVX2 function by function and chosen here at run time.
// Both paths give the same bits: they differ only in how many candidates one
// instruction tests and how the accepted ones are packed, never in the order
// of a sum (and the fluid step is built without fused multiply-adds, which
// the compiler would otherwise form in the AVX2 functions and round once
// where the narrow path rounds twice).
//
// This is the one place that asks the processor. Setting the environment
// variable "TOVIK_FLUIDS_NARROW" (to anything) keeps a whole run on the
// 128-bit paths, as on a processor without AVX2, so every test of the program
// can be run on them. Main thread only.
class FluidsVectorWidth {
public:
    // Whether the processor runs the 256-bit paths (AVX2 and POPCNT) and the
    // environment leaves them on; asked once.
    static bool hasWideInstructions() {
#if defined(__x86_64__) && defined(__GNUC__)
        static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
                                std::getenv("TOVIK_FLUIDS_NARROW") == nullptr;
        return has;
#else
        return false;
#endif
    }

    // Whether the next step takes the 256-bit paths.
    static bool wide() { return sAllowWide && hasWideInstructions(); }

    // false makes every later step take the 128-bit paths, so tests and
    // benchmarks can run both on one machine; true goes back to what the
    // processor offers.
    static void allowWide(bool allow) { sAllowWide = allow; }

private:
    static inline bool sAllowWide = true;
};

}  // namespace Tovik
