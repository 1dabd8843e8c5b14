// The once-a-frame work of Fluids: trails and bubbles.

#include "World/Fluids.h"

#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

using namespace Tovik;
using Quendal::AABB;
using Quendal::Particle;
using Quendal::Vector2;

namespace {

const float kFrame = 1.0f / 60.0f;

class FluidsBubblesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Quendal::ValueTweaker::mTweakables.clear();
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
        // 4 x 4 cells of 2.5; cell (1, 1) has its centre at (3.75, 6.25).
        mFluids.reset(new Fluids(20, AABB(Vector2(0, 0), Vector2(10, 10))));
        mFluids->mGravityDirection = Vector2(0, 0);
    }
    void TearDown() override { Quendal::Logger::mMinimalSeverityToLog = 0; }

    // Four resting water particles in cell (1, 1), listed by one step.
    void crowdCell() {
        for (int i = 0; i < 4; ++i) mFluids->addParticle(TK::FT_Water, 1.0f, Vector2(3.0f + 0.5f * i, 6.25f), 0.0f);
        mFluids->update(TK::PhysicsUpdateRate);
    }

    std::unique_ptr<Fluids> mFluids;
};

TEST_F(FluidsBubblesTest, TextureGroupsFollowTheLoadOrder) {
    const std::vector<int> expected[] = {{3, 4, 5, 6}, {0, 1, 2}, {7, 8, 9, 10, 11}, {12, 13, 14, 15, 16},
                                         {17, 18, 19, 20, 21}};
    for (int g = 0; g < Fluids::kNumBubbleGroups; ++g) EXPECT_EQ(expected[g], mFluids->mBubbleGroups[g]) << g;
    EXPECT_EQ(4, mFluids->mBubbleTextureGroup[21]);
    EXPECT_EQ(100, mFluids->mBubbles.mCapacity);
    EXPECT_FLOAT_EQ(0.05f, mFluids->mBubbles.mIntegrator.mDamping);
}

TEST_F(FluidsBubblesTest, TrailsShiftOncePerFrame) {
    int i = mFluids->addParticle(TK::FT_Water, 1.0f, Vector2(5, 5), 0.0f);
    Quendal::FluidParticleSet& water = *mFluids->getParticlesForFluid(TK::FT_Water);
    water.mPos[i] = Vector2(6, 5);
    mFluids->updatePerFrame(kFrame);
    EXPECT_EQ(Vector2(6, 5), water.mTrail[i][0]);
    EXPECT_EQ(Vector2(5, 5), water.mTrail[i][1]);
    EXPECT_EQ(Vector2(5, 5), water.mTrail[i][7]);
}

// A crowded cell may spawn an ambient bubble on the first frame of every 22;
// with a seed whose first draw takes water's 4 % chance, it does, and the
// next draws give its place, texture, size and life in that order.
TEST_F(FluidsBubblesTest, CrowdedCellSpawnsAnAmbientBubbleOnSpawnFramesOnly) {
    crowdCell();
    unsigned seed = 1;
    for (;; ++seed) {
        std::srand(seed);
        if ((std::rand() % 10001) * 0.0001f < 0.04f) break;
    }
    std::srand(seed);
    std::rand();
    const float m = static_cast<float>(std::rand() % 3 - 1);
    const int texture = std::rand() % 2 + 1;
    const float k = 0.6f + (2.0f - 0.6f) * ((std::rand() % 10001) * 0.0001f);
    const float life = (std::rand() % 10001) * 0.00029999998f + 2.0f;

    std::srand(seed);
    mFluids->updatePerFrame(kFrame);
    ASSERT_EQ(1, mFluids->mBubbles.mCount);
    const Particle& bubble = mFluids->mBubbles.mParticles[0];
    EXPECT_EQ(texture, bubble.mTextureIndex);
    EXPECT_EQ(Vector2(k, -k), bubble.mSize);
    EXPECT_NEAR(life - kFrame, bubble.mLife, 1e-5f);  // the frame's update already aged it
    EXPECT_FLOAT_EQ(0.5f, bubble.mFadeInTime);
    EXPECT_FLOAT_EQ(0.5f, bubble.mFadeOutTime);
    EXPECT_TRUE(bubble.mUserFlag);
    EXPECT_NEAR(3.75f + 1.25f * m, bubble.mOldPos.X, 1e-4f);

    // The next 21 frames consider no ambient bubbles, whatever the draws;
    // the 22nd does again.
    for (int f = 1; f < 22; ++f) {
        std::srand(seed);
        mFluids->updatePerFrame(kFrame);
        EXPECT_LE(mFluids->mBubbles.mCount, 1) << f;
    }
    EXPECT_EQ(0, mFluids->mBubbleSpawnCounter);
    const int before = mFluids->mBubbles.mCount;
    std::srand(seed);
    mFluids->updatePerFrame(kFrame);
    EXPECT_EQ(before + 1, mFluids->mBubbles.mCount);
}

TEST_F(FluidsBubblesTest, BubbleOutsideItsFluidFadesWithinATenthOfASecond) {
    crowdCell();
    int inWater = -1, alone = -1, steamInWater = -1;
    mFluids->mBubbles.addParticle(1.0f, Vector2(3.75f, 6.25f), Vector2(3.75f, 6.25f), 0, Vector2(1, -1), Vector2(),
                                  Vector2(), 2.0f, 0.0f, 1, inWater);
    mFluids->mBubbles.addParticle(1.0f, Vector2(8.75f, 1.25f), Vector2(8.75f, 1.25f), 0, Vector2(1, -1), Vector2(),
                                  Vector2(), 2.0f, 0.0f, 1, alone);
    mFluids->mBubbles.addParticle(1.0f, Vector2(3.75f, 6.25f), Vector2(3.75f, 6.25f), 0, Vector2(1, -1), Vector2(),
                                  Vector2(), 2.0f, 0.0f, 4, steamInWater);
    mFluids->mBubbleSpawnCounter = 1;
    mFluids->updatePerFrame(kFrame);
    const Particle* b = mFluids->mBubbles.mParticles.data();
    EXPECT_NEAR(2.0f - kFrame, b[inWater].mLife, 1e-5f);
    EXPECT_NEAR(0.1f - kFrame, b[alone].mLife, 1e-5f);
    EXPECT_FLOAT_EQ(0.1f, b[alone].mFadeOutTime);
    EXPECT_NEAR(0.1f - kFrame, b[steamInWater].mLife, 1e-5f);
    // A wobbling bubble in water rises with water's lift.
    EXPECT_GT(b[inWater].mPos.Y, 6.25f);
}

// The level's rectangle is where its fluid can be: a bubble carried past it
// (a splash thrown by a particle at the level's edge) would be drawn over the
// rock beyond, kept alive by the fluid of the edge cell it is counted in.
TEST_F(FluidsBubblesTest, ABubbleCarriedOutOfTheLevelIsGoneBeforeItIsDrawn) {
    for (int i = 0; i < 4; ++i) mFluids->addParticle(TK::FT_Water, 1.0f, Vector2(0.5f + 0.5f * i, 6.25f), 0.0f);
    mFluids->update(TK::PhysicsUpdateRate);
    int inside = -1, outside = -1;
    mFluids->mBubbles.addParticle(1.0f, Vector2(1.25f, 6.25f), Vector2(1.25f, 6.25f), 0, Vector2(1, -1), Vector2(),
                                  Vector2(), 2.0f, 0.0f, 1, inside);
    mFluids->mBubbles.addParticle(1.0f, Vector2(-1.5f, 6.25f), Vector2(-1.4f, 6.25f), 0, Vector2(1, -1), Vector2(),
                                  Vector2(), 2.0f, 0.0f, 1, outside);
    mFluids->mBubbleSpawnCounter = 1;
    mFluids->updatePerFrame(kFrame);
    const Particle* b = mFluids->mBubbles.mParticles.data();
    EXPECT_TRUE(b[inside].mAlive);
    EXPECT_NEAR(2.0f - kFrame, b[inside].mLife, 1e-5f);
    EXPECT_FALSE(b[outside].mAlive);
}

}  // namespace
