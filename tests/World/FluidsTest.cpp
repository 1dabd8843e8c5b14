// Particle bookkeeping and the neighbour grid of Fluids.

#include "World/Fluids.h"

#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Tovik;
using Quendal::AABB;
using Quendal::FluidParticleSet;
using Quendal::ValueTweaker;
using Quendal::Vector2;

namespace {

class FluidsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ValueTweaker::mTweakables.clear();
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
        std::srand(1);
    }
    void TearDown() override {
        ValueTweaker::mTweakables.clear();
        Quendal::Logger::mMinimalSeverityToLog = 0;
    }

    // A 10 x 10 level: a 4 x 4 grid of 2.5-unit cells, row 0 at the top (y 10).
    std::unique_ptr<Fluids> makeFluids(int capacity = 20) {
        std::unique_ptr<Fluids> f(new Fluids(capacity, AABB(Vector2(0, 0), Vector2(10, 10))));
        f->mGravityDirection = Vector2(0, 0);
        return f;
    }

    // How often d is listed over all cells, and in which cell (the last found).
    static int timesListed(Fluids& f, const ParticleDescription& d, int* cell = nullptr) {
        int n = 0;
        const int cells = f.mParticleGrid.mWidth * f.mParticleGrid.mHeight;
        for (int c = 0; c < cells; ++c) {
            const Fluids::ParticleList& list = f.mParticleGrid.mData[c];
            int here = static_cast<int>(std::count(list.begin(), list.end(), d));
            if (here > 0 && cell != nullptr) *cell = c;
            n += here;
        }
        return n;
    }

    // Every live particle listed once, in the cell its index names; nothing else listed.
    static void expectGridConsistent(Fluids& f) {
        int listedTotal = 0;
        const int cells = f.mParticleGrid.mWidth * f.mParticleGrid.mHeight;
        for (int c = 0; c < cells; ++c) listedTotal += static_cast<int>(f.mParticleGrid.mData[c].size());
        int alive = 0;
        for (int fl = 0; fl < TK::NumFluidTypes; ++fl) {
            FluidParticleSet& set = *f.mFluids[fl].mParticles;
            for (int i = 0; i <= set.mHighestIndex; ++i) {
                if (!set.mAlive[i]) continue;
                ++alive;
                int cell = -2;
                ASSERT_EQ(1, timesListed(f, ParticleDescription(fl, i), &cell)) << "fluid " << fl << " slot " << i;
                EXPECT_EQ(set.mCellIndex[i], cell);
            }
        }
        EXPECT_EQ(alive, listedTotal);
    }
};

TEST_F(FluidsTest, GridHasOneInteractionRadiusPerCellAndListsNeighboursColumnsOuter) {
    std::unique_ptr<Fluids> f = makeFluids();
    EXPECT_EQ(4, f->mGrid->mColumns);
    EXPECT_EQ(4, f->mGrid->mRows);
    EXPECT_FLOAT_EQ(10.0f, f->mGrid->mOrigin.Y);
    EXPECT_FLOAT_EQ(-2.5f, f->mGrid->mCellHeight);

    struct Case {
        int cell;
        std::vector<int> neighbours;
    } cases[] = {
        {0, {0, 4, 1, 5}},                       // corner
        {1, {0, 4, 1, 5, 2, 6}},                 // top edge
        {5, {0, 4, 8, 1, 5, 9, 2, 6, 10}},       // inside
        {15, {10, 14, 11, 15}},                  // far corner
    };
    for (const Case& c : cases) {
        const Fluids::NeighborList& list = f->mNeighborGrid.mData[c.cell];
        ASSERT_EQ(static_cast<int>(c.neighbours.size()), list.count) << "cell " << c.cell;
        for (int k = 0; k < list.count; ++k) EXPECT_EQ(c.neighbours[k], list.cells[k]) << "cell " << c.cell;
    }
}

TEST_F(FluidsTest, BoundsNarrowerThanTheRadiusStillGiveOneCell) {
    Fluids f(4, AABB(Vector2(0, 0), Vector2(1, 1)));
    EXPECT_EQ(1, f.mGrid->mColumns);
    EXPECT_EQ(1, f.mGrid->mRows);
    f.addParticle(TK::FT_Water, 1.0f, Vector2(0.5f, 0.5f), 0.0f);
    f.update(TK::PhysicsUpdateRate);
    expectGridConsistent(f);
}

TEST_F(FluidsTest, AddedParticleStartsUnlistedAtTheFluidsSmallSizeAndIsFullAtCapacity) {
    std::unique_ptr<Fluids> f = makeFluids(3);
    FluidParticleSet& water = *f->getParticlesForFluid(TK::FT_Water);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(i, f->addParticle(TK::FT_Water, 1.0f, Vector2(1.0f + i, 9.0f), 2.5f));
    EXPECT_EQ(-1, f->addParticle(TK::FT_Water, 1.0f, Vector2(5, 5), 0.0f));
    EXPECT_EQ(3, water.mCount);
    EXPECT_EQ(Vector2(0.2f, 0.2f), water.mSize[1]);
    EXPECT_FLOAT_EQ(2.5f, water.mTemperature[1]);
    EXPECT_FLOAT_EQ(0.0f, water.mLife[1]);
    EXPECT_EQ(Fluids::kNotListed, water.mCellIndex[1]);
    EXPECT_EQ(-1, f->addParticle(7, 1.0f, Vector2(5, 5), 0.0f));
    EXPECT_EQ(nullptr, f->getParticlesForFluid(-1));
}

TEST_F(FluidsTest, PreviousPositionGivesTheStartingVelocity) {
    std::unique_ptr<Fluids> f = makeFluids();
    int i = f->addParticle(TK::FT_Water, 1.0f, Vector2(5, 5), Vector2(4.9f, 5), 0.0f);
    f->update(TK::PhysicsUpdateRate);
    FluidParticleSet& water = *f->getParticlesForFluid(TK::FT_Water);
    EXPECT_NEAR(5.1f, water.mPos[i].X, 1e-4f);
    EXPECT_NEAR(0.1f / TK::PhysicsUpdateRate, water.mVel[i].X, 1e-2f);
}

// A particle in cell 0 used to be taken for listed (its index already 0) and
// never entered any list; the same happened after a rebuild to every particle
// whose index did not change.
TEST_F(FluidsTest, ParticlesInCellZeroAreListedAndFindTheirPairs) {
    std::unique_ptr<Fluids> f = makeFluids();
    f->addParticle(TK::FT_Water, 1.0f, Vector2(0.5f, 9.5f), 0.0f);
    f->addParticle(TK::FT_Water, 1.0f, Vector2(1.5f, 9.5f), 0.0f);
    f->update(TK::PhysicsUpdateRate);
    EXPECT_EQ(2u, f->mParticleGrid.mData[0].size());
    EXPECT_EQ(1u, f->mPairCount);
    expectGridConsistent(*f);
}

TEST_F(FluidsTest, MovedParticleIsListedOnlyInItsNewCell) {
    std::unique_ptr<Fluids> f = makeFluids();
    int i = f->addParticle(TK::FT_Steam, 0.25f, Vector2(1, 9), 0.0f);
    f->addParticle(TK::FT_Steam, 0.25f, Vector2(6, 4), 0.0f);
    f->update(TK::PhysicsUpdateRate);
    FluidParticleSet& steam = *f->getParticlesForFluid(TK::FT_Steam);
    steam.mPos[i] = Vector2(8.5f, 1.0f);
    steam.mOldPos[i] = steam.mPos[i];
    f->update(TK::PhysicsUpdateRate);
    int cell = -1;
    EXPECT_EQ(1, timesListed(*f, ParticleDescription(TK::FT_Steam, i), &cell));
    EXPECT_EQ(3 + 3 * 4, cell);
    // Positions outside the level clamp to the edge cells.
    steam.mPos[i] = Vector2(-30.0f, 50.0f);
    steam.mOldPos[i] = steam.mPos[i];
    f->update(TK::PhysicsUpdateRate);
    EXPECT_EQ(1, timesListed(*f, ParticleDescription(TK::FT_Steam, i), &cell));
    EXPECT_EQ(0, cell);
    expectGridConsistent(*f);
}

TEST_F(FluidsTest, TunedRadiusRebuildsTheGridAndRelistsEveryParticle) {
    ValueTweaker::setTweakableValue("H_DISTANCE", "2.5", ValueTweaker::VDT_FLOAT);
    std::unique_ptr<Fluids> f = makeFluids();
    // One pair in cell 0 (its index is 0 under both sizes), one particle that changes cell.
    f->addParticle(TK::FT_Water, 1.0f, Vector2(0.5f, 9.5f), 0.0f);
    f->addParticle(TK::FT_Water, 1.0f, Vector2(1.5f, 9.5f), 0.0f);
    f->addParticle(TK::FT_Water, 1.0f, Vector2(9.0f, 1.0f), 0.0f);
    f->update(TK::PhysicsUpdateRate);
    ASSERT_EQ(1u, f->mPairCount);

    ValueTweaker::setTweakableValue("H_DISTANCE", "3", ValueTweaker::VDT_FLOAT);
    f->update(TK::PhysicsUpdateRate);
    EXPECT_EQ(3, f->mGrid->mColumns);
    EXPECT_EQ(3, f->mGrid->mRows);
    EXPECT_FLOAT_EQ(3.0f, f->mGridH);
    EXPECT_EQ(1u, f->mPairCount);
    expectGridConsistent(*f);
}

// A level's water (400 particles in a level-sized box, 64 x 96 units) settled
// at the game's radius, then the radius tuned while it runs, once for each
// value of the tuning range and for the tester's three. Every length of the
// search follows the radius in the step that takes it, and the pool stays a
// pool: no particle outruns a fall through the whole box, sqrt(2 g height).
// (With the cell, the reach and q each on a radius of their own, 0.6 threw
// the water at some 500 units/s, 1.5 at 160 and 20 at the box's own size
// every step.)
TEST_F(FluidsTest, ARadiusTunedAcrossItsRangeKeepsASettledPoolCalm) {
    const Vector2 box(64.0f, 96.0f);
    const auto keepInBox = [&](Fluids& f) {
        FluidParticleSet& water = *f.getParticlesForFluid(TK::FT_Water);
        for (int i = 0; i <= water.mHighestIndex; ++i) {
            water.mPos[i].X = std::min(std::max(water.mPos[i].X, 0.1f), box.X - 0.1f);
            water.mPos[i].Y = std::min(std::max(water.mPos[i].Y, 0.1f), box.Y - 0.1f);
        }
    };
    // One step as the world takes it, walls in the terrain's place; the
    // fastest particle after it.
    const auto step = [&](Fluids& f) {
        f.update(TK::PhysicsUpdateRate);
        for (int pass = 0; pass < 2; ++pass) {
            f.applyParticleConstraints();
            keepInBox(f);
        }
        const FluidParticleSet& water = *f.getParticlesForFluid(TK::FT_Water);
        float fastest = 0.0f;
        for (int i = 0; i <= water.mHighestIndex; ++i) {
            const Vector2 v = (water.mPos[i] - water.mOldPos[i]) * (1.0f / TK::PhysicsUpdateRate);
            if (water.mAlive[i]) fastest = std::max(fastest, std::sqrt(v.X * v.X + v.Y * v.Y));
        }
        return fastest;
    };
    const auto makePool = [&]() {
        std::unique_ptr<Fluids> f(new Fluids(TK::NUM_PARTICLES, AABB(Vector2(0, 0), box)));
        f->mGravityDirection = Vector2(0, -1);
        return f;
    };

    // Settled once; each case starts from a copy of its positions.
    ValueTweaker::setTweakableValue("H_DISTANCE", "2.5", ValueTweaker::VDT_FLOAT);
    std::vector<Vector2> settledPos, settledOldPos;
    {
        std::unique_ptr<Fluids> f = makePool();
        for (int i = 0; i < TK::NUM_PARTICLES; ++i)
            f->addParticle(TK::FT_Water, 1.0f, Vector2(1.0f + (i % 40) * 1.4f, 1.0f + (i / 40) * 1.4f), 0.0f);
        float fastest = 0.0f;
        for (int s = 0; s < 900; ++s) fastest = step(*f);
        ASSERT_LT(fastest, 1.0f) << "the pool never settled";
        const FluidParticleSet& water = *f->getParticlesForFluid(TK::FT_Water);
        settledPos.assign(water.mPos.begin(), water.mPos.begin() + TK::NUM_PARTICLES);
        settledOldPos.assign(water.mOldPos.begin(), water.mOldPos.begin() + TK::NUM_PARTICLES);
    }

    const float bound = std::sqrt(2.0f * -TK::GRAVITY.Y * box.Y);
    const struct {
        const char* radius;
        float taken;  // the radius the water runs with: out of range, the game's stays
    } cases[] = {
        {"0.5", 0.5f}, {"0.6", 0.6f}, {"1", 1.0f}, {"1.5", 1.5f}, {"2", 2.0f}, {"2.5", 2.5f},
        {"2.75", 2.75f}, {"3", 3.0f}, {"20", 2.5f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("H_DISTANCE ") + c.radius);
        ValueTweaker::setTweakableValue("H_DISTANCE", "2.5", ValueTweaker::VDT_FLOAT);
        std::unique_ptr<Fluids> f = makePool();
        for (int i = 0; i < TK::NUM_PARTICLES; ++i)
            f->addParticle(TK::FT_Water, 1.0f, settledPos[i], settledOldPos[i], 0.0f);
        for (int s = 0; s < 60; ++s) step(*f);
        ValueTweaker::setTweakableValue("H_DISTANCE", c.radius, ValueTweaker::VDT_FLOAT);
        float fastest = 0.0f;
        for (int s = 0; s < 600; ++s) fastest = std::max(fastest, step(*f));
        EXPECT_LE(fastest, bound);

        // Everything the radius sets, set by it alone.
        const float h = c.taken;
        EXPECT_EQ(h, f->mH);
        EXPECT_EQ(h, f->mGridH);
        EXPECT_EQ(static_cast<int>(std::floor(box.X / h)), f->mGrid->mColumns);
        EXPECT_EQ(static_cast<int>(std::floor(box.Y / h)), f->mGrid->mRows);
        EXPECT_EQ(h * h, f->mHSquared);
        for (const Fluid& fluid : f->mFluids) {
            EXPECT_EQ(h, fluid.mH);
            EXPECT_EQ(h * h, fluid.mHSquared);
        }
        EXPECT_EQ(h * TK::CONSTRAINT_DISTANCE_FACTOR, f->mConstraintDistance);
        // Every pair of the last step in reach of the tuned radius, its q
        // from it (the fast square root reads a distance up to 6 % long, so
        // a pair at the edge of the reach may weigh a little below 0).
        for (unsigned p = 0; p < f->mPairCount; ++p) {
            const Fluids::NeighborPair pair = f->getPair(p);
            EXPECT_GT(pair.q, -0.07f) << "pair " << p;
            if (!(pair.q > -0.07f)) break;
        }
    }
}

// A squared radius in the tuning file cannot pull the reach away from the
// radius: it is reported and the square of the radius stays.
TEST_F(FluidsTest, ASquaredRadiusOfItsOwnIsReportedAndTheRadiusSquaredStays) {
    ValueTweaker::setTweakableValue("H_DISTANCE", "2", ValueTweaker::VDT_FLOAT);
    ValueTweaker::setTweakableValue("H_DISTANCE_SQR", "4", ValueTweaker::VDT_FLOAT);
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    testing::internal::CaptureStderr();
    std::unique_ptr<Fluids> f = makeFluids();
    f->update(TK::PhysicsUpdateRate);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // a square that agrees says nothing
    EXPECT_EQ(4.0f, f->mHSquared);

    testing::internal::CaptureStderr();
    ValueTweaker::setTweakableValue("H_DISTANCE_SQR", "8", ValueTweaker::VDT_FLOAT);
    f->update(TK::PhysicsUpdateRate);
    f->update(TK::PhysicsUpdateRate);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("H_DISTANCE_SQR"), std::string::npos) << log;
    EXPECT_EQ(log.find("H_DISTANCE_SQR"), log.rfind("H_DISTANCE_SQR")) << "once per reading: " << log;
    EXPECT_EQ(4.0f, f->mHSquared);
    for (const Fluid& fluid : f->mFluids) EXPECT_EQ(4.0f, fluid.mHSquared);
}

TEST_F(FluidsTest, UnparsedRadiusIsIgnored) {
    for (const char* text : {"0", "not a number", "-2"}) {
        ValueTweaker::mTweakables.clear();
        ValueTweaker::setTweakableValue("H_DISTANCE", text, ValueTweaker::VDT_FLOAT);
        std::unique_ptr<Fluids> f = makeFluids();
        EXPECT_FLOAT_EQ(TK::H_DISTANCE, f->mH) << text;
        EXPECT_EQ(4, f->mGrid->mColumns) << text;
        EXPECT_FLOAT_EQ(TK::H_DISTANCE * TK::CONSTRAINT_DISTANCE_FACTOR, f->mConstraintDistance) << text;

        // And at run time: the step keeps the last good radius.
        f->addParticle(TK::FT_Water, 1.0f, Vector2(5, 5), 0.0f);
        f->addParticle(TK::FT_Water, 1.0f, Vector2(6, 5), 0.0f);
        ValueTweaker::setTweakableValue("H_DISTANCE", "3", ValueTweaker::VDT_FLOAT);
        f->update(TK::PhysicsUpdateRate);
        ValueTweaker::mTweakables["H_DISTANCE"].mText = text;
        ValueTweaker::mTweakables["H_DISTANCE"]._fireMappings();
        f->update(TK::PhysicsUpdateRate);
        EXPECT_EQ(3, f->mGrid->mColumns) << text;
        EXPECT_FLOAT_EQ(3.0f, f->mH) << text;
        EXPECT_EQ(1u, f->mPairCount) << text;
        EXPECT_TRUE(std::isfinite(f->getParticlesForFluid(TK::FT_Water)->mPos[0].X)) << text;
    }
}

// A tuning file is edited while the game runs: a value the solver cannot use
// is logged and the one in use stays, whether the file held it when the
// water was made or it arrives later (a radius of 0.001 asked the grid for
// 245 GB; NaN gravity froze the water without a word).
TEST_F(FluidsTest, TuningValuesOutsideTheirRangesAreLoggedAndIgnored) {
    const struct {
        const char* name;
        ValueTweaker::ValueDataType type;
        const char* good;  // the untuned value
        const char* text;
    } cases[] = {
        {"H_DISTANCE", ValueTweaker::VDT_FLOAT, "2.5", "0.001"},
        {"H_DISTANCE", ValueTweaker::VDT_FLOAT, "2.5", "1e9"},
        {"H_DISTANCE", ValueTweaker::VDT_FLOAT, "2.5", "inf"},
        {"GRAVITY", ValueTweaker::VDT_VECTOR2, "-10 -10", "nan nan"},
        {"GRAVITY", ValueTweaker::VDT_VECTOR2, "-10 -10", "0 -1e30"},
        {"COLLISION_DISTANCE", ValueTweaker::VDT_FLOAT, "2.25", "-1"},
        {"H_DISTANCE_SQR", ValueTweaker::VDT_FLOAT, "6.25", "1e-9"},
        {"PARTICLE_SIZE_DENSITY_MIN", ValueTweaker::VDT_FLOAT, "0", "nan"},
        {"PARTICLE_SIZE_DENSITY_MAX", ValueTweaker::VDT_FLOAT, "1", "-inf"},
    };
    const std::unique_ptr<Fluids> untuned = makeFluids();
    const auto expectUntuned = [&](const Fluids& f) {
        EXPECT_EQ(f.mH, untuned->mH);
        EXPECT_EQ(f.mGravity, untuned->mGravity);
        EXPECT_EQ(f.mCollisionDistance, untuned->mCollisionDistance);
        EXPECT_EQ(f.mHSquared, untuned->mHSquared);
        EXPECT_EQ(f.mSizeDensityMin, untuned->mSizeDensityMin);
        EXPECT_EQ(f.mSizeDensityMax, untuned->mSizeDensityMax);
        EXPECT_EQ(f.mGrid->mColumns * f.mGrid->mRows, untuned->mGrid->mColumns * untuned->mGrid->mRows);
    };
    for (const auto& c : cases) {
        for (const bool atStart : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + " " + c.text + (atStart ? " at start" : " while running"));
            ValueTweaker::mTweakables.clear();
            // A name the water binds must exist when it is made.
            ValueTweaker::setTweakableValue(c.name, atStart ? c.text : c.good, c.type);
            Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
            if (atStart) testing::internal::CaptureStderr();
            std::unique_ptr<Fluids> f = makeFluids();
            f->mGravityDirection = Vector2(0, -1);
            const int drop = f->addParticle(TK::FT_Water, 1.0f, Vector2(5, 8), 0.0f);
            if (!atStart) {
                testing::internal::CaptureStderr();
                ValueTweaker::setTweakableValue(c.name, c.text, c.type);
            }
            for (int i = 0; i < 10; ++i) f->update(TK::PhysicsUpdateRate);
            const std::string log = testing::internal::GetCapturedStderr();
            Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
            expectUntuned(*f);
            EXPECT_NE(log.find(c.name), std::string::npos) << log;
            // The water still moves under gravity.
            const Vector2 at = f->getParticlesForFluid(TK::FT_Water)->mPos[drop];
            EXPECT_TRUE(std::isfinite(at.X) && std::isfinite(at.Y));
            EXPECT_GT(std::fabs(at.Y - 8.0f), 0.1f);
        }
    }
}

TEST_F(FluidsTest, RemovingTwiceChangesNothingTheSecondTime) {
    std::unique_ptr<Fluids> f = makeFluids();
    int a = f->addParticle(TK::FT_Water, 1.0f, Vector2(3, 3), 0.0f);
    f->addParticle(TK::FT_Water, 1.0f, Vector2(3.5f, 3), 0.0f);
    f->update(TK::PhysicsUpdateRate);
    FluidParticleSet& water = *f->getParticlesForFluid(TK::FT_Water);
    ParticleDescription d(TK::FT_Water, a);
    f->removeParticle(d);
    EXPECT_EQ(1, water.mCount);
    EXPECT_EQ(0, timesListed(*f, d));
    f->removeParticle(d);
    EXPECT_EQ(1, water.mCount);
    expectGridConsistent(*f);
    // The freed slot goes to the next particle, which the old handle then names.
    EXPECT_EQ(a, f->addParticle(TK::FT_Water, 1.0f, Vector2(8, 8), 0.0f));
    f->removeParticle(d);
    EXPECT_EQ(1, water.mCount);
    f->removeParticle(ParticleDescription(TK::FT_Water, 5000));
    f->update(TK::PhysicsUpdateRate);
    expectGridConsistent(*f);
}

TEST_F(FluidsTest, ConvertedParticleKeepsItsStateAndTakesOverTheListEntry) {
    std::unique_ptr<Fluids> f = makeFluids();
    int i = f->addParticle(TK::FT_Water, 1.0f, Vector2(3, 3), Vector2(2.9f, 3), -4.0f);
    f->addParticle(TK::FT_Water, 1.0f, Vector2(3.5f, 3), 0.0f);
    f->update(TK::PhysicsUpdateRate);
    FluidParticleSet& water = *f->getParticlesForFluid(TK::FT_Water);
    FluidParticleSet& ooze = *f->getParticlesForFluid(TK::FT_BlackOoze);
    const Vector2 pos = water.mPos[i], oldPos = water.mOldPos[i], vel = water.mVel[i];
    const float density = water.mDensity[i];
    const int cell = water.mCellIndex[i];

    f->changeParticleToFluidType(TK::FT_BlackOoze, ParticleDescription(TK::FT_Water, i));
    EXPECT_EQ(1, water.mCount);
    ASSERT_EQ(1, ooze.mCount);
    EXPECT_EQ(pos, ooze.mPos[0]);
    EXPECT_EQ(oldPos, ooze.mOldPos[0]);
    EXPECT_EQ(vel, ooze.mVel[0]);
    EXPECT_FLOAT_EQ(10.0f, ooze.mMass[0]);
    EXPECT_FLOAT_EQ(-4.0f, ooze.mTemperature[0]);
    EXPECT_FLOAT_EQ(density, ooze.mDensity[0]);
    EXPECT_FLOAT_EQ(-1.0f, ooze.mLife[0]);
    EXPECT_EQ(cell, ooze.mCellIndex[0]);
    // The new handle is appended to the same cell; the old one is gone.
    EXPECT_EQ(ParticleDescription(TK::FT_BlackOoze, 0), f->mParticleGrid.mData[cell].back());
    expectGridConsistent(*f);

    // A dead handle converts nothing.
    f->changeParticleToFluidType(TK::FT_Steam, ParticleDescription(TK::FT_Water, i));
    EXPECT_EQ(0, f->getParticlesForFluid(TK::FT_Steam)->mCount);
}

TEST_F(FluidsTest, ConvertingIntoAFullFluidLosesTheParticle) {
    std::unique_ptr<Fluids> f = makeFluids(1);
    f->addParticle(TK::FT_Steam, 0.25f, Vector2(2, 2), 0.0f);
    f->addParticle(TK::FT_Water, 1.0f, Vector2(5, 5), 0.0f);
    f->update(TK::PhysicsUpdateRate);
    f->changeParticleToFluidType(TK::FT_Steam, ParticleDescription(TK::FT_Water, 0));
    EXPECT_EQ(0, f->getParticlesForFluid(TK::FT_Water)->mCount);
    EXPECT_EQ(1, f->getParticlesForFluid(TK::FT_Steam)->mCount);
    expectGridConsistent(*f);
}

TEST_F(FluidsTest, BoundaryCellsOfABoxAreOrderedAndClamped) {
    std::unique_ptr<Fluids> f = makeFluids();
    GridCell low, high;
    f->getBoundaryFluidCellsForAABB(AABB(Vector2(1, 1), Vector2(6, 8)), low, high);
    EXPECT_EQ(GridCell(0, 0), low);   // y 8 is row 0 (the top), y 1 row 3
    EXPECT_EQ(GridCell(2, 3), high);
    f->getBoundaryFluidCellsForAABB(AABB(Vector2(-5, -5), Vector2(50, 50)), low, high);
    EXPECT_EQ(GridCell(0, 0), low);
    EXPECT_EQ(GridCell(3, 3), high);
}

TEST_F(FluidsTest, BehaviourServesBothOrdersOfItsFluidPair) {
    std::unique_ptr<Fluids> f = makeFluids();
    Fluids::CollisionBehavior* b = new Fluids::CollisionBehavior();
    f->addCollisionBehavior(1, 2, b);
    EXPECT_EQ(b, f->mBehaviorTable[1 * 3 + 2]);
    EXPECT_EQ(b, f->mBehaviorTable[2 * 3 + 1]);
    EXPECT_EQ(nullptr, f->mBehaviorTable[1 * 3 + 1]);
    // Registering the same object again must not make the destructor free it twice.
    f->addCollisionBehavior(2, 2, b);
    EXPECT_EQ(1u, f->mCollisionBehaviors.size());
    Fluids::CollisionBehavior* c = new Fluids::CollisionBehavior();
    f->addCollisionBehavior(2, 1, c);
    EXPECT_EQ(c, f->mBehaviorTable[1 * 3 + 2]);
    EXPECT_EQ(2u, f->mCollisionBehaviors.size());
}

TEST_F(FluidsTest, ContactListScalesMotionForCountStepsThenDrops) {
    std::unique_ptr<Fluids> f = makeFluids();
    int i = f->addParticle(TK::FT_Water, 1.0f, Vector2(5, 5), Vector2(4.8f, 5), 0.0f);
    FluidParticleSet& water = *f->getParticlesForFluid(TK::FT_Water);
    water.mIntegrator.mDamping = 0.0f;
    f->addContact(ParticleDescription(TK::FT_Water, i), 0.5f, 2);
    const float expected[] = {0.1f, 0.05f, 0.05f};
    for (float step : expected) {
        const float x = water.mPos[i].X;
        f->update(TK::PhysicsUpdateRate);
        EXPECT_NEAR(step, water.mPos[i].X - x, 1e-5f);
    }
    EXPECT_TRUE(f->mContactList.empty());
}

}  // namespace

// A particle whose position or velocity is not finite (whatever put it there)
// leaves the step before the grid upkeep: clamped to a cell it would land in
// the grid's last cell with every other such particle, and the search would
// pair them all every step. One log line per step says how many went.
TEST_F(FluidsTest, NonFiniteParticlesAreTakenOutWithOneLogLinePerStep) {
    const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
    struct Bad {
        const char* what;
        int fluid;
        Vector2 pos;
        Vector2 vel;
    };
    const Bad bad[] = {
        {"position x NaN", TK::FT_Water, Vector2(nan, 5), Vector2()},
        {"position y infinite", TK::FT_Steam, Vector2(5, inf), Vector2()},
        {"position x minus infinity", TK::FT_BlackOoze, Vector2(-inf, 5), Vector2()},
        {"velocity y NaN", TK::FT_Water, Vector2(5, 5), Vector2(0, nan)},
        {"velocity x infinite", TK::FT_BlackOoze, Vector2(6, 6), Vector2(inf, 0)},
    };
    // Good particles first, so that the upkeep's groups of four slots meet
    // bad ones and so does its tail (water's slot 8 of 9).
    std::unique_ptr<Fluids> f = makeFluids(9);
    std::vector<ParticleDescription> good, taken;
    for (int k = 0; k < 6; ++k)
        for (int fl = 0; fl < TK::NumFluidTypes; ++fl)
            good.push_back(ParticleDescription(fl, f->addParticle(fl, 1.0f, Vector2(1.0f + k, 9.0f - k), 0.0f)));
    good.push_back(ParticleDescription(TK::FT_Water, f->addParticle(TK::FT_Water, 1.0f, Vector2(8, 8), 0.0f)));
    for (const Bad& b : bad) {
        const int index = f->addParticle(b.fluid, 1.0f, Vector2(5, 5), 0.0f);
        ASSERT_GE(index, 0);
        taken.push_back(ParticleDescription(b.fluid, index));
    }
    f->update(TK::PhysicsUpdateRate);  // every particle listed in a cell first
    for (size_t k = 0; k < taken.size(); ++k) {
        FluidParticleSet& set = *f->getParticlesForFluid(taken[k].fluid);
        set.mPos[taken[k].index] = bad[k].pos;
        set.mVel[taken[k].index] = bad[k].vel;
    }
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    testing::internal::CaptureStderr();
    f->update(TK::PhysicsUpdateRate);
    f->update(TK::PhysicsUpdateRate);
    const std::string log = testing::internal::GetCapturedStderr();

    for (size_t k = 0; k < taken.size(); ++k) {
        SCOPED_TRACE(bad[k].what);
        EXPECT_FALSE(f->getParticlesForFluid(taken[k].fluid)->mAlive[taken[k].index]);
        EXPECT_EQ(0, timesListed(*f, taken[k]));
    }
    for (const ParticleDescription& d : good) EXPECT_TRUE(f->getParticlesForFluid(d.fluid)->mAlive[d.index]);
    expectGridConsistent(*f);
    EXPECT_EQ(0, f->mStats.nonFinite) << "the second step found none";
    EXPECT_EQ(static_cast<long long>(std::size(bad)), f->mStats.nonFiniteTotal);
    const std::string line = "Fluids: 5 particles whose position or velocity is not finite taken out of the step\n";
    EXPECT_NE(std::string::npos, log.find(line)) << log;
    EXPECT_EQ(log.find("not finite"), log.rfind("not finite")) << "one line, for the step that found them: " << log;
}
