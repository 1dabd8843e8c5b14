#include "Math/Random.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Quendal;

// Seeded runs and recorded results depend on each helper taking exactly one
// rand() per call and on the unit draw matching the ranged one bit for bit.
TEST(RandomTest, EachDrawTakesOneRandAndMatchesTheFormula) {
    for (unsigned seed : {1u, 7u, 12345u}) {
        std::srand(seed);
        const int first = std::rand();
        const int second = std::rand();
        const int third = std::rand();
        const int fourth = std::rand();
        std::srand(seed);
        EXPECT_EQ(randomRange(2.0f, 5.0f), 2.0f + float(first % 10001) * (3.0f / 10000.0f));
        EXPECT_EQ(randomUnit(), float(second % 10001) * 0.0001f);
        EXPECT_EQ(randomChance(0.5f), float(third % 10001) * 0.0001f <= 0.5f);
        EXPECT_EQ(std::rand(), fourth);
    }
    for (int i = 0; i < 10001; ++i) {
        std::srand(static_cast<unsigned>(i));
        const float ranged = randomRange(0.0f, 1.0f);
        std::srand(static_cast<unsigned>(i));
        ASSERT_EQ(ranged, randomUnit());
    }
}
