// The fluid step held at the pair cap for a long run. The cap ends the
// neighbour search part-way through the fluid, so some particles go without
// some of their pairs; whichever those are, the step must stay a fluid: every
// position and velocity finite, no particle flung faster than a splash, and
// no particle lost that the scene's rules keep (water and steam are never
// removed, and ooze in a pool is never alone long enough to fade).
//
// The four scenes are the benchmark's (BM_FluidsBox): the three fluids side
// by side in a packed and in a wide box, with the game's 1,200 particles and
// with 4,800 in a box twice as wide and tall, stepped as the world steps them
// with plain walls. Each gets a cap below the pairs its fluid has, so the
// search is cut in nearly every step, at a place that wanders as the fluid
// moves.

#include "World/Fluids.h"

#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

using namespace Tovik;
using Quendal::AABB;
using Quendal::FluidParticleSet;
using Quendal::Vector2;

namespace {

const int kPairCapSteps = 3000;
// Units a second (2.5 units, about three cells, a step): nearly twice the
// fastest particle of the first steps, while the starting rows fall into
// pools, and ten times the fastest of a settled scene. A step that feeds
// energy back passes it within a few hundred steps (the step that left the
// last-laid particles unvisited reached 216 in the packed 4,800 by step 240,
// and then infinity).
const float kFastest = 150.0f;

struct PairCapScene {
    const char* name;
    float width;   // of the box at the game's scale; it is 45 tall
    int scale;     // 2: twice as wide and tall, four times the particles
    unsigned cap;  // below the pairs the settled fluid has in reach
};

// The benchmark's caps for the packed box (its settled fluid has about 5,350
// and 21,000 pairs in reach); the wide box's fluid, about 4,100 and 19,500,
// gets a cap three quarters and three fifths of that.
const PairCapScene kPairCapScenes[] = {
    {"packed box, 1,200 particles", 60, 1, Fluids::kMaxPairs},
    {"wide box, 1,200 particles", 300, 1, 3000},
    {"packed box, 4,800 particles", 60, 2, 4 * Fluids::kMaxPairs},
    {"wide box, 4,800 particles", 300, 2, 4 * 3000},
};

class FluidsPairCapTest : public ::testing::TestWithParam<PairCapScene> {
protected:
    void SetUp() override {
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
        Quendal::ValueTweaker::mTweakables.clear();
        std::srand(1);
    }
    void TearDown() override { Quendal::Logger::mMinimalSeverityToLog = 0; }
};

// The benchmark's layout: water and ooze side by side on the floor, steam
// above, in rows as long as the box is wide.
std::unique_ptr<Fluids> makeScene(const PairCapScene& scene) {
    const float scale = static_cast<float>(scene.scale);
    const Vector2 boxMax(scene.width * scale, 45.0f * scale);
    const int perFluid = TK::NUM_PARTICLES * scene.scale * scene.scale;
    std::unique_ptr<Fluids> fluids(new Fluids(perFluid, AABB(Vector2(0, 0), boxMax), scene.cap));
    const int perRow = static_cast<int>(20.0f * boxMax.X / 60.0f);
    for (int i = 0; i < perFluid; ++i) {
        const float x = static_cast<float>(i % perRow), y = static_cast<float>(i / perRow);
        fluids->addParticle(TK::FT_Water, 1.0f, Vector2(1.0f + x * 1.4f, 1.0f + y * 1.4f), 0.0f);
        fluids->addParticle(TK::FT_BlackOoze, 10.0f, Vector2(boxMax.X * 0.5f + 1.0f + x * 1.4f, 1.0f + y * 1.4f),
                            0.0f);
        fluids->addParticle(TK::FT_Steam, 0.25f, Vector2(1.0f + x * 2.9f, 30.0f * scale + y * 0.7f), 0.0f);
    }
    return fluids;
}

void clampPairCapToBox(Fluids& fluids) {
    const Vector2 boxMax = fluids.mBounds.Max;
    for (Fluid& fluid : fluids.mFluids) {
        FluidParticleSet& set = *fluid.mParticles;
        for (int i = 0; i <= set.mHighestIndex; ++i) {
            Vector2& p = set.mPos[i];
            p.X = std::min(std::max(p.X, 0.1f), boxMax.X - 0.1f);
            p.Y = std::min(std::max(p.Y, 0.1f), boxMax.Y - 0.1f);
        }
    }
}

TEST_P(FluidsPairCapTest, StepStaysAFluidForThousandsOfStepsAtTheCap) {
    const PairCapScene& scene = GetParam();
    std::unique_ptr<Fluids> fluids = makeScene(scene);
    const int perFluid = TK::NUM_PARTICLES * scene.scale * scene.scale;
    int atCap = 0;
    float fastest = 0.0f;
    int fastestStep = 0;
    float accumulator = 0.0f;
    int step = 0;
    // Whole frames, as the world runs them.
    while (step < kPairCapSteps) {
        const float frame = 1.0f / 40.0f;
        fluids->updatePerFrame(frame);
        accumulator += frame * TK::PhysicsUpdateScaleFactor;
        for (; accumulator >= TK::PhysicsUpdateRate && step < kPairCapSteps; ++step) {
            accumulator -= TK::PhysicsUpdateRate;
            fluids->update(TK::PhysicsUpdateRate);
            atCap += fluids->mReachSteps < Fluids::kReachSteps || fluids->mPairCount == scene.cap;
            for (int pass = 0; pass < 2; ++pass) {
                fluids->applyParticleConstraints();
                clampPairCapToBox(*fluids);
            }
            for (const Fluid& fluid : fluids->mFluids) {
                const FluidParticleSet& set = *fluid.mParticles;
                for (int i = 0; i <= set.mHighestIndex; ++i) {
                    if (!set.mAlive[i]) continue;
                    const Vector2 p = set.mPos[i], v = set.mVel[i];
                    ASSERT_TRUE(std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(v.X) && std::isfinite(v.Y))
                        << "step " << step << ", particle " << i;
                    const float speed = v.length();
                    if (speed > fastest) {
                        fastest = speed;
                        fastestStep = step;
                    }
                }
            }
            ASSERT_LT(fastest, kFastest) << "step " << fastestStep;
        }
    }
    // More pairs than the cap in nearly every step (the first ones settle
    // into it).
    EXPECT_GT(atCap, kPairCapSteps * 9 / 10);
    EXPECT_EQ(0, fluids->mStats.nonFiniteTotal);
    EXPECT_EQ(perFluid, fluids->mFluids[TK::FT_Steam].mParticles->mCount);
    EXPECT_EQ(perFluid, fluids->mFluids[TK::FT_Water].mParticles->mCount);
    EXPECT_EQ(perFluid, fluids->mFluids[TK::FT_BlackOoze].mParticles->mCount);
}

INSTANTIATE_TEST_SUITE_P(BenchmarkScenes, FluidsPairCapTest, ::testing::ValuesIn(kPairCapScenes),
                         [](const ::testing::TestParamInfo<PairCapScene>& info) {
                             std::string name = info.param.name;
                             name.erase(std::remove_if(name.begin(), name.end(),
                                                       [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }),
                                        name.end());
                             return name;
                         });

}  // namespace
