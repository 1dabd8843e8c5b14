#pragma once

#include "Math/Random.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace TestSupport {

// A seeded rand() for one test, and the engine's draw R(a, b) for stating
// what a seeded run will draw. expect() draws from a fresh start of the seed
// and then seeds again, so the code under test sees the same draws:
//
//   TestSupport::SeededRand rand(7);
//   std::vector<float> want = rand.expect({{0, 1}, {-5, 5}});  // rand() restarted
//   ... code that draws R(0, 1), then R(-5, 5) ...
class SeededRand {
public:
    explicit SeededRand(unsigned seed) : mSeed(seed) { reseed(); }

    void reseed() const { std::srand(mSeed); }

    // The draws R(a, b) of each range in turn from the seed's start; leaves
    // rand() at the seed's start again.
    std::vector<float> expect(const std::vector<std::pair<float, float>>& ranges) const {
        reseed();
        std::vector<float> draws;
        for (const auto& range : ranges) draws.push_back(Quendal::randomRange(range.first, range.second));
        reseed();
        return draws;
    }

    // One draw of R(a, b) now, as the engine would take it.
    static float R(float a, float b) { return Quendal::randomRange(a, b); }

    unsigned seed() const { return mSeed; }

private:
    unsigned mSeed;
};

}  // namespace TestSupport
