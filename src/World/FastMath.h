#pragma once

#include <cstdint>
#include <cstring>

namespace Tovik {

// Square root of a squared distance by halving the float's exponent bits:
// ((bits - bits(1.0)) >> 1) + bits(1.0). Exact for powers of 4, otherwise a few
// percent high between them (1.5625 gives 1.28125, 2 gives 1.5). The fluid's
// pair distances, pressures and spacing constraints are tuned with this
// approximation, so it must not be replaced by a true square root: that would
// change how tightly every fluid packs. The shift is arithmetic (C++20), which
// maps 0 to a tiny positive value rather than 0.
inline float fastSqrt(float d2) {
    int32_t bits;
    std::memcpy(&bits, &d2, sizeof(bits));
    bits = ((bits - 0x3F800000) >> 1) + 0x3F800000;
    float r;
    std::memcpy(&r, &bits, sizeof(r));
    return r;
}

// 1 / sqrt(x) from the bit pattern 0x5F3759DF - (bits >> 1), refined by one
// Newton step y (1.5 - 0.5 x y^2): within 0.2 % for positive normal x. Used
// to normalise directions whose lengths only steer a push, never compared.
inline float fastInvSqrt(float x) {
    int32_t bits;
    std::memcpy(&bits, &x, sizeof(bits));
    bits = 0x5F3759DF - (bits >> 1);
    float y;
    std::memcpy(&y, &bits, sizeof(y));
    return y * (1.5f - 0.5f * x * y * y);
}

}  // namespace Tovik
