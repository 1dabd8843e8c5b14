// The physics step of Fluids against hand-computed values.

#include "World/FastMath.h"
#include "World/Fluids.h"

#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Tovik;
using Quendal::AABB;
using Quendal::FluidParticleSet;
using Quendal::Vector2;

namespace {

const float kStepDt = TK::PhysicsUpdateRate;

class FluidsStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        Quendal::ValueTweaker::mTweakables.clear();
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
        std::srand(1);
        mFluids.reset(new Fluids(400, AABB(Vector2(0, 0), Vector2(40, 40))));
        mFluids->mGravityDirection = Vector2(0, 0);
    }
    void TearDown() override { Quendal::Logger::mMinimalSeverityToLog = 0; }

    FluidParticleSet& set(int fluid) { return *mFluids->getParticlesForFluid(fluid); }

    // Adds a particle of the fluid's own mass moving at vel (units per second).
    ParticleDescription add(int fluid, const Vector2& pos, float temperature = 0.0f, const Vector2& vel = Vector2()) {
        int i = mFluids->addParticle(fluid, TK::FluidDescriptions[fluid].mMass, pos, pos - vel * kStepDt, temperature);
        set(fluid).mVel[i] = vel;
        return ParticleDescription(fluid, i);
    }

    std::unique_ptr<Fluids> mFluids;
};

TEST(FastSqrtTest, HalvesTheExponentBits) {
    struct Case {
        float d2, r;
    } cases[] = {{1.0f, 1.0f}, {4.0f, 2.0f}, {16.0f, 4.0f}, {0.25f, 0.5f}, {1.5625f, 1.28125f}, {2.0f, 1.5f}};
    for (const Case& c : cases) EXPECT_EQ(c.r, fastSqrt(c.d2)) << c.d2;
    EXPECT_GT(fastSqrt(0.0f), 0.0f);
    EXPECT_LT(fastSqrt(0.0f), 1e-8f);
}

// Two water particles 1 apart: q 0.6, density 0.36, near density 0.216, and a
// pressure of 99.216 split between them.
TEST_F(FluidsStepTest, TwoWaterParticlesPushApartWithTheWorkedPressure) {
    add(TK::FT_Water, Vector2(10, 10));
    add(TK::FT_Water, Vector2(11, 10));
    mFluids->update(kStepDt);

    ASSERT_EQ(1u, mFluids->mPairCount);
    Fluids::NeighborPair pair = mFluids->getPair(0);
    EXPECT_EQ(ParticleDescription(1, 0), pair.a);
    EXPECT_EQ(ParticleDescription(1, 1), pair.b);
    EXPECT_FLOAT_EQ(1.0f, pair.distance);
    EXPECT_FLOAT_EQ(0.6f, pair.q);
    EXPECT_EQ(Vector2(1, 0), pair.direction);
    EXPECT_FLOAT_EQ(3.0f, pair.stiffness);
    EXPECT_FLOAT_EQ(1000.0f, pair.nearStiffness);
    EXPECT_FLOAT_EQ(16.0f, pair.restDensity);

    FluidParticleSet& water = set(TK::FT_Water);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(0.36f, water.mDensity[i], 1e-6f);
        EXPECT_NEAR(0.216f, water.mNearDensity[i], 1e-6f);
    }
    // From rest, one step of force F leaves velocity F x dt / mass.
    EXPECT_NEAR(-49.608f * kStepDt, water.mVel[0].X, 1e-4f);
    EXPECT_NEAR(49.608f * kStepDt, water.mVel[1].X, 1e-4f);
    EXPECT_FLOAT_EQ(0.0f, water.mVel[0].Y);
}

// Pairs come in layout order (columns left to right, each column's cells top
// to bottom, each cell's list in order), each found from the end laid out
// first: a particle meets its block's columns left to right, each top to
// bottom, whatever the slots.
TEST_F(FluidsStepTest, PairsFollowTheLayoutOrder) {
    mFluids.reset(new Fluids(20, AABB(Vector2(0, 0), Vector2(10, 10))));  // 4 x 4 cells, row 0 on top
    mFluids->mGravityDirection = Vector2(0, 0);
    const Vector2 centre(3.75f, 6.25f);  // the middle of cell (1, 1)
    add(TK::FT_Water, centre);
    // One neighbour 1.5 away towards each of the eight cells around, one more
    // in the particle's own cell, added in a scrambled order.
    const Vector2 offsets[] = {Vector2(1.5f, -1.5f), Vector2(-1.5f, 0),    Vector2(0, 1.5f),
                               Vector2(1.5f, 1.5f),  Vector2(0.5f, 0),     Vector2(-1.5f, -1.5f),
                               Vector2(0, -1.5f),    Vector2(-1.5f, 1.5f), Vector2(1.5f, 0)};
    for (const Vector2& o : offsets) add(TK::FT_Water, centre + o);
    mFluids->update(kStepDt);

    // Columns x - 1, x, x + 1; in each, rows y - 1 (up, +y), y, y + 1.
    const Vector2 expected[] = {Vector2(-1.5f, 1.5f), Vector2(-1.5f, 0), Vector2(-1.5f, -1.5f),
                                Vector2(0, 1.5f),     Vector2(0.5f, 0),  Vector2(0, -1.5f),
                                Vector2(1.5f, 1.5f),  Vector2(1.5f, 0),  Vector2(1.5f, -1.5f)};
    // The neighbours also pair among themselves; the centre's pairs, in pair
    // order, are those with each neighbour once.
    std::vector<int> partners;
    for (unsigned k = 0; k < mFluids->mPairCount; ++k) {
        const Fluids::NeighborPair pair = mFluids->getPair(k);
        if (pair.a == ParticleDescription(TK::FT_Water, 0)) partners.push_back(pair.b.index);
        EXPECT_NE(ParticleDescription(TK::FT_Water, 0), pair.b) << "a pair turned away from its lower end";
    }
    ASSERT_EQ(9u, partners.size());
    for (int k = 0; k < 9; ++k) {
        int slot = 0;
        for (int i = 0; i < 9; ++i)
            if (offsets[i] == expected[k]) slot = i + 1;
        EXPECT_EQ(slot, partners[k]) << k;
    }
}

TEST_F(FluidsStepTest, GravityScalesByFluidAndDirection) {
    struct Case {
        int fluid;
        Vector2 direction;
        Vector2 acceleration;
    } cases[] = {
        {TK::FT_Water, Vector2(0, -1), Vector2(0, -10)},
        {TK::FT_Steam, Vector2(0, -1), Vector2(0, 6.5f)},
        {TK::FT_BlackOoze, Vector2(0, -1), Vector2(0, -10)},
        {TK::FT_Water, Vector2(1, 0), Vector2(10, 0)},
        {TK::FT_Water, Vector2(0, 0), Vector2(0, 0)},
    };
    for (const Case& c : cases) {
        SetUp();
        mFluids->mGravityDirection = c.direction;
        ParticleDescription d = add(c.fluid, Vector2(20, 20));
        mFluids->update(kStepDt);
        EXPECT_NEAR(c.acceleration.X * kStepDt, set(c.fluid).mVel[d.index].X, 1e-4f) << c.fluid;
        EXPECT_NEAR(c.acceleration.Y * kStepDt, set(c.fluid).mVel[d.index].Y, 1e-4f) << c.fluid;
    }
}

TEST_F(FluidsStepTest, PairRulesBetweenFluidsAndTemperatures) {
    struct Case {
        int fluidA;
        int fluidB;
        float temperatureB;
        unsigned pairs;
    } cases[] = {
        {TK::FT_Steam, TK::FT_Steam, 0, 1},      {TK::FT_Water, TK::FT_Water, 0, 1},
        {TK::FT_BlackOoze, TK::FT_BlackOoze, 0, 1}, {TK::FT_Water, TK::FT_BlackOoze, 4, 1},
        {TK::FT_Steam, TK::FT_Water, 0, 0},      {TK::FT_Steam, TK::FT_BlackOoze, 4, 0},
        {TK::FT_Steam, TK::FT_BlackOoze, 0, 0},  {TK::FT_Steam, TK::FT_BlackOoze, -4, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        // Added higher fluid first: the pair still starts at the lower fluid.
        add(c.fluidB, Vector2(20, 20), c.temperatureB);
        add(c.fluidA, Vector2(21, 20));
        mFluids->update(kStepDt);
        ASSERT_EQ(c.pairs, mFluids->mPairCount) << c.fluidA << " " << c.fluidB << " " << c.temperatureB;
        if (c.pairs == 1) {
            EXPECT_EQ(c.fluidA, mFluids->getPair(0).a.fluid);
        }
    }
    // Out of reach: 2.5 apart is not a pair.
    SetUp();
    add(TK::FT_Water, Vector2(20, 20));
    add(TK::FT_Water, Vector2(22.5f, 20));
    mFluids->update(kStepDt);
    EXPECT_EQ(0u, mFluids->mPairCount);
}

TEST_F(FluidsStepTest, ViscosityPullsParticlesMovingTogetherTowardsTheirMeanVelocity) {
    // Side by side along x, so pressure acts on x and viscosity shows on y.
    add(TK::FT_Water, Vector2(10, 10), 0, Vector2(0, 1));
    add(TK::FT_Water, Vector2(11, 10), 0, Vector2(0, 3));
    mFluids->update(kStepDt);
    // (0.5 / dt) x (mean - v) x q x viscosity x mass = 30 x 1 x 0.6 x 0.2 = 3.6
    const float damping = 1.0f - set(TK::FT_Water).mIntegrator.mDamping;
    EXPECT_NEAR(1.0f * damping + 3.6f * kStepDt, set(TK::FT_Water).mVel[0].Y, 1e-3f);
    EXPECT_NEAR(3.0f * damping - 3.6f * kStepDt, set(TK::FT_Water).mVel[1].Y, 1e-3f);

    SetUp();
    add(TK::FT_Water, Vector2(10, 10), 0, Vector2(0, 1));
    add(TK::FT_Water, Vector2(11, 10), 0, Vector2(0, -1));
    mFluids->update(kStepDt);
    EXPECT_NEAR(1.0f * damping, set(TK::FT_Water).mVel[0].Y, 1e-3f);
    EXPECT_NEAR(-1.0f * damping, set(TK::FT_Water).mVel[1].Y, 1e-3f);
}

// Steps until the orphan timer, accumulated in float as the step does, first
// reaches the limit from the given start.
int stepsUntil(float life, float limit) {
    int steps = 0;
    do {
        life += kStepDt;
        ++steps;
    } while (!(life >= limit));
    return steps;
}

TEST_F(FluidsStepTest, LoneBlackOozeDisappearsAfterThreeSecondsWaterNever) {
    ParticleDescription ooze = add(TK::FT_BlackOoze, Vector2(10, 10));
    ParticleDescription water = add(TK::FT_Water, Vector2(30, 30));
    const int steps = stepsUntil(0.0f, 3.0f);
    for (int s = 1; s < steps; ++s) mFluids->update(kStepDt);
    EXPECT_TRUE(set(TK::FT_BlackOoze).mAlive[ooze.index]);
    mFluids->update(kStepDt);
    EXPECT_FALSE(set(TK::FT_BlackOoze).mAlive[ooze.index]);
    for (int s = 0; s < 300; ++s) mFluids->update(kStepDt);
    EXPECT_TRUE(set(TK::FT_Water).mAlive[water.index]);
}

TEST_F(FluidsStepTest, MovingOrCrowdedOozeKeepsItsTimerAtZero) {
    ParticleDescription moving = add(TK::FT_BlackOoze, Vector2(10, 10), 0, Vector2(1, 0));
    add(TK::FT_BlackOoze, Vector2(30, 30));
    add(TK::FT_BlackOoze, Vector2(30.5f, 30));
    mFluids->update(kStepDt);
    EXPECT_FLOAT_EQ(0.0f, set(TK::FT_BlackOoze).mLife[moving.index]);  // squared speed 1 > 0.8
    EXPECT_FLOAT_EQ(0.0f, set(TK::FT_BlackOoze).mLife[1]);             // density above 0.5
}

TEST_F(FluidsStepTest, OozeConvertedFromWaterStartsItsTimerASecondBehind) {
    ParticleDescription water = add(TK::FT_Water, Vector2(10, 10));
    mFluids->update(kStepDt);
    mFluids->changeParticleToFluidType(TK::FT_BlackOoze, water);
    const int steps = stepsUntil(-1.0f, 3.0f);
    for (int s = 1; s < steps; ++s) mFluids->update(kStepDt);
    EXPECT_EQ(1, set(TK::FT_BlackOoze).mCount);
    mFluids->update(kStepDt);
    EXPECT_EQ(0, set(TK::FT_BlackOoze).mCount);
}

// More pairs in reach than the cap: the reach narrows, for every particle
// alike, to the widest sixty-fourth of its squared radius whose pairs fit, so
// every particle is still visited and gets gravity (a far ooze particle
// falls). Only particles piled so close that even the narrowest reach holds
// more pairs end the search at the cap, and those it did not reach get no
// gravity.
TEST_F(FluidsStepTest, PairCapNarrowsTheReachAndEndsTheSearchOnlyWhenTheNarrowestOverflows) {
    struct Case {
        const char* what;
        float spacing;  // of a 20 x 20 square of water
        bool fits;      // some narrowed reach holds no more pairs than the cap
    };
    const Case cases[] = {{"packed at 0.5", 0.5f, true}, {"piled on one point", 0.0001f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        mFluids->mGravityDirection = Vector2(0, -1);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x) add(TK::FT_Water, Vector2(5.0f + x * c.spacing, 5.0f + y * c.spacing));
        const ParticleDescription ooze = add(TK::FT_BlackOoze, Vector2(35, 35));
        const std::vector<Vector2> searched(set(TK::FT_Water).mPos.begin(), set(TK::FT_Water).mPos.begin() + 400);
        mFluids->update(kStepDt);
        const FluidParticleSet& water = set(TK::FT_Water);
        if (c.fits) {
            EXPECT_LT(mFluids->mReachSteps, Fluids::kReachSteps);
            EXPECT_LE(mFluids->mPairCount, Fluids::kMaxPairs);
            // Every pair within the narrowed reach, and the next wider
            // sixty-fourth would have held more than the cap.
            const float reach = TK::H_DISTANCE_SQR * (float(mFluids->mReachSteps) / Fluids::kReachSteps);
            const float wider = TK::H_DISTANCE_SQR * (float(mFluids->mReachSteps + 1) / Fluids::kReachSteps);
            unsigned inWider = 0;
            for (int i = 0; i < 400; ++i)
                for (int j = i + 1; j < 400; ++j) inWider += (searched[i] - searched[j]).lengthSquared() < wider;
            EXPECT_GT(inWider, Fluids::kMaxPairs);
            for (unsigned p = 0; p < mFluids->mPairCount; ++p) {
                const float d = mFluids->getPair(p).distance;
                ASSERT_LT(d, std::sqrt(reach) * 1.1f) << "pair " << p;
            }
            EXPECT_GT(water.mDensity[399], 0.0f) << "the last laid particle is visited";
            EXPECT_LT(set(TK::FT_BlackOoze).mVel[ooze.index].Y, 0.0f) << "every particle gets gravity";
        } else {
            EXPECT_EQ(1, mFluids->mReachSteps);
            EXPECT_EQ(Fluids::kMaxPairs, mFluids->mPairCount);
            EXPECT_EQ(Vector2(0, 0), set(TK::FT_BlackOoze).mVel[ooze.index]) << "the search ended before it";
        }
    }

    // Without the crowd the same ooze falls.
    SetUp();
    mFluids->mGravityDirection = Vector2(0, -1);
    const ParticleDescription ooze = add(TK::FT_BlackOoze, Vector2(35, 35));
    mFluids->update(kStepDt);
    EXPECT_LT(set(TK::FT_BlackOoze).mVel[ooze.index].Y, 0.0f);
}

// Collects the records a behaviour hands over.
struct RecordSink {
    void received(void* data) {
        const std::vector<Fluids::FluidCollisionRecord>& records =
            *static_cast<std::vector<Fluids::FluidCollisionRecord>*>(data);
        calls.push_back(records);
    }
    std::vector<std::vector<Fluids::FluidCollisionRecord>> calls;
};

TEST_F(FluidsStepTest, EachParticleReportsOnlyItsFirstContact) {
    RecordSink waterSink, mixedSink;
    Fluids::CollisionBehavior* waterWater = new Fluids::CollisionBehavior();
    waterWater->mCallback = Quendal::makeCallback(&waterSink, &RecordSink::received);
    Fluids::CollisionBehavior* waterOoze = new Fluids::CollisionBehavior();
    waterOoze->mCallback = Quendal::makeCallback(&mixedSink, &RecordSink::received);
    Fluids::CollisionBehavior* silent = new Fluids::CollisionBehavior();
    mFluids->addCollisionBehavior(1, 1, waterWater);
    mFluids->addCollisionBehavior(1, 2, waterOoze);
    mFluids->addCollisionBehavior(0, 0, silent);

    // All in one cell, listed water 0, water 1, ooze 0; every distance below 2.25.
    ParticleDescription w0 = add(TK::FT_Water, Vector2(0.2f, 39.0f));
    ParticleDescription w1 = add(TK::FT_Water, Vector2(1.2f, 39.0f));
    ParticleDescription o0 = add(TK::FT_BlackOoze, Vector2(2.2f, 39.0f));
    add(TK::FT_Steam, Vector2(20, 20));
    add(TK::FT_Steam, Vector2(21, 20));
    mFluids->update(kStepDt);

    ASSERT_EQ(1u, waterSink.calls.size());
    ASSERT_EQ(1u, waterSink.calls[0].size());
    EXPECT_EQ(w0, waterSink.calls[0][0].a);
    EXPECT_EQ(w1, waterSink.calls[0][0].b);
    EXPECT_NEAR(0.7f, waterSink.calls[0][0].position.X, 1e-5f);
    // w0 met the ooze too, but had already reported; w1 reports it.
    ASSERT_EQ(1u, mixedSink.calls.size());
    ASSERT_EQ(1u, mixedSink.calls[0].size());
    EXPECT_EQ(w1, mixedSink.calls[0][0].a);
    EXPECT_EQ(o0, mixedSink.calls[0][0].b);
    for (Fluids::CollisionBehavior* b : mFluids->mCollisionBehaviors) EXPECT_TRUE(b->mRecords.empty());

    // Apart: no further reports.
    for (int i = 0; i < 2; ++i) set(TK::FT_Water).mPos[i] = set(TK::FT_Water).mOldPos[i] = Vector2(10.0f + 10 * i, 5);
    mFluids->update(kStepDt);
    EXPECT_EQ(1u, waterSink.calls.size());
}

TEST_F(FluidsStepTest, FastHeadOnWaterThrowsASplashBubble) {
    // A seed whose first draw takes the 10 % chance; the rest follow in order.
    unsigned seed = 1;
    for (;; ++seed) {
        std::srand(seed);
        if ((std::rand() % 10001) * 0.0001f <= 0.1f) break;
    }
    std::srand(seed);
    std::rand();
    const int texture = std::rand() % 3;
    const float k = (std::rand() % 10001) * 0.0001f + 1.0f;
    const float life = (std::rand() % 10001) * 0.00011f + 0.4f;

    add(TK::FT_Water, Vector2(10, 10), 0, Vector2(8, 0));
    ParticleDescription fast = add(TK::FT_Water, Vector2(11, 10), 0, Vector2(-9, 0));
    const Vector2 pos = set(TK::FT_Water).mPos[fast.index];
    std::srand(seed);
    mFluids->update(kStepDt);

    ASSERT_EQ(1, mFluids->mBubbles.mCount);
    const Quendal::Particle& bubble = mFluids->mBubbles.mParticles[0];
    EXPECT_EQ(pos, bubble.mPos);  // from the faster particle
    EXPECT_EQ(Vector2(k, -k), bubble.mSize);
    EXPECT_FLOAT_EQ(life, bubble.mLife);
    EXPECT_EQ(texture, bubble.mTextureIndex);  // water bubbles are textures 0 to 2
    EXPECT_EQ(Vector2(0, 0), bubble.mEndSize);

    // Moving apart as fast throws nothing.
    SetUp();
    add(TK::FT_Water, Vector2(10, 10), 0, Vector2(-8, 0));
    add(TK::FT_Water, Vector2(11, 10), 0, Vector2(9, 0));
    mFluids->update(kStepDt);
    EXPECT_EQ(0, mFluids->mBubbles.mCount);
}

TEST_F(FluidsStepTest, SizeMovesAFifthOfTheWayToItsDensityTarget) {
    ParticleDescription lone = add(TK::FT_Water, Vector2(10, 10));
    set(TK::FT_Water).mSize[lone.index] = Vector2(4, 4);
    mFluids->update(kStepDt);
    EXPECT_NEAR(4.0f + (0.2f - 4.0f) * 0.2f, set(TK::FT_Water).mSize[lone.index].X, 1e-5f);
}

TEST_F(FluidsStepTest, SpacingConstraintSplitsTheCorrectionByMass) {
    ParticleDescription w = add(TK::FT_Water, Vector2(10, 10));
    ParticleDescription o = add(TK::FT_BlackOoze, Vector2(11, 10));
    mFluids->update(kStepDt);
    ASSERT_EQ(1u, mFluids->mPairCount);
    set(TK::FT_Water).mPos[w.index] = Vector2(10, 10);
    set(TK::FT_BlackOoze).mPos[o.index] = Vector2(11, 10);
    mFluids->applyParticleConstraints();
    // c = (1.25 - 1) x 0.3; the light water takes 10/11 of it.
    const float c = 0.25f * 0.3f;
    EXPECT_NEAR(10.0f - c * 10.0f / 11.0f, set(TK::FT_Water).mPos[w.index].X, 1e-5f);
    EXPECT_NEAR(11.0f + c / 11.0f, set(TK::FT_BlackOoze).mPos[o.index].X, 1e-5f);

    // Pairs at or beyond the spacing are left alone.
    set(TK::FT_BlackOoze).mPos[o.index] = Vector2(11.5f, 10);
    mFluids->applyParticleConstraints();
    EXPECT_FLOAT_EQ(11.5f, set(TK::FT_BlackOoze).mPos[o.index].X);
}

}  // namespace
