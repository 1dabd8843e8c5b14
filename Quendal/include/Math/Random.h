#pragma once

#include <cstdlib>

namespace Quendal {

// The engine's one random draw: a + (rand() mod 10001) x ((b - a) / 10000).
// Every call takes exactly one rand(), so seeded runs replay draw for draw;
// keep it that way when adding callers.
inline float randomRange(float a, float b) {
    return a + static_cast<float>(std::rand() % 10001) * ((b - a) / 10000.0f);
}

// randomRange(0, 1), bit for bit.
inline float randomUnit() {
    return static_cast<float>(std::rand() % 10001) * 0.0001f;
}

// True with probability p, one draw.
inline bool randomChance(float p) {
    return randomUnit() <= p;
}

// lo to lo + n - 1 whole steps of the given size, either way: two draws, the
// count then the sign. Spins draw whole degrees with step one degree in radians.
inline float randomSpin(int lo, int n, float step) {
    const float spin = static_cast<float>(lo + std::rand() % n) * step;
    return std::rand() % 2 == 0 ? -spin : spin;
}

}  // namespace Quendal
