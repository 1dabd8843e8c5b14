#pragma once

namespace Tovik {

// Which width the fluid step's pair loops run at. The release build targets
// plain x86-64, whose vectors are 128 bits (four floats, SSE2, always there);
// most processors the game meets also have AVX2's 256-bit vectors, so the
// neighbour search and the spacing test carry a second path, eight pairs at a
// time, compiled for AVX2 function by function and chosen here at run time.
// Both paths give the same bits: they differ only in how many candidates one
// instruction tests and how the accepted ones are packed, never in the order
// of a sum (and the fluid step is built without fused multiply-adds, which
// the compiler would otherwise form in the AVX2 functions and round once
// where the narrow path rounds twice).
//
// This is the one place that asks the processor. Main thread only.
class FluidsVectorWidth {
public:
    // Whether the processor runs the 256-bit paths (AVX2 and POPCNT); asked once.
    static bool hasWideInstructions() {
#if defined(__x86_64__) && defined(__GNUC__)
        static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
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
