// A column of fluid released in a closed box, run the way the world runs the
// fluid (frame work, then fixed steps each followed by two constraint and wall
// passes), until it has settled.

#include "World/Fluids.h"

#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

using namespace Tovik;
using Quendal::AABB;
using Quendal::FluidParticleSet;
using Quendal::Vector2;

namespace {

const Vector2 kBoxMin(0, 0);
const Vector2 kBoxMax(40, 30);
const float kWallGap = 0.1f;

// The terrain pass of the world stands in as plain walls: a particle past one
// is put back on it, which also stops its motion into the wall.
void clampToBox(Fluids& fluids) {
    for (Fluid& fluid : fluids.mFluids) {
        FluidParticleSet& set = *fluid.mParticles;
        for (int i = 0; i <= set.mHighestIndex; ++i) {
            if (!set.mAlive[i]) continue;
            Vector2& p = set.mPos[i];
            p.X = std::min(std::max(p.X, kBoxMin.X + kWallGap), kBoxMax.X - kWallGap);
            p.Y = std::min(std::max(p.Y, kBoxMin.Y + kWallGap), kBoxMax.Y - kWallGap);
        }
    }
}

void fillBlock(Fluids& fluids, int fluid, int count, const Vector2& corner, int columns, float spacing) {
    for (int i = 0; i < count; ++i) {
        Vector2 p = corner + Vector2((i % columns) * spacing, (i / columns) * spacing);
        ASSERT_GE(fluids.addParticle(fluid, TK::FluidDescriptions[fluid].mMass, p, 0.0f), 0);
    }
}

TEST(FluidDamBreakTest, ColumnCollapsesAndSettlesWithEveryParticleInTheBoxListedOnce) {
    Quendal::ValueTweaker::mTweakables.clear();
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
    std::srand(7);
    std::unique_ptr<Fluids> fluids(new Fluids(TK::NUM_PARTICLES, AABB(kBoxMin, kBoxMax)));
    fillBlock(*fluids, TK::FT_Water, 300, Vector2(1.0f, 1.0f), 15, 1.2f);
    fillBlock(*fluids, TK::FT_BlackOoze, 60, Vector2(2.0f, 25.0f), 12, 1.2f);
    fillBlock(*fluids, TK::FT_Steam, 40, Vector2(30.0f, 1.0f), 8, 1.5f);
    const int counts[] = {40, 300, 60};

    // 30 seconds at 40 frames a second.
    const float frame = 1.0f / 40.0f;
    float accumulator = 0.0f;
    for (int f = 0; f < 1200; ++f) {
        fluids->updatePerFrame(frame);
        accumulator += frame * TK::PhysicsUpdateScaleFactor;
        while (accumulator >= TK::PhysicsUpdateRate) {
            accumulator -= TK::PhysicsUpdateRate;
            fluids->update(TK::PhysicsUpdateRate);
            for (int pass = 0; pass < 2; ++pass) {
                fluids->applyParticleConstraints();
                clampToBox(*fluids);
            }
        }
    }

    float fastest = 0.0f, total = 0.0f;
    for (int fl = 0; fl < TK::NumFluidTypes; ++fl) {
        FluidParticleSet& set = *fluids->mFluids[fl].mParticles;
        EXPECT_EQ(counts[fl], set.mCount) << "fluid " << fl;
        for (int i = 0; i <= set.mHighestIndex; ++i) {
            if (!set.mAlive[i]) continue;
            const Vector2 p = set.mPos[i];
            EXPECT_TRUE(p.X > kBoxMin.X && p.X < kBoxMax.X && p.Y > kBoxMin.Y && p.Y < kBoxMax.Y)
                << "fluid " << fl << " slot " << i << " at " << p.X << ", " << p.Y;
            // The speed the next step starts with, walls and constraints included.
            const float speed = std::sqrt((p - set.mOldPos[i]).lengthSquared()) / TK::PhysicsUpdateRate;
            fastest = std::max(fastest, speed);
            total += speed;
        }
    }
    EXPECT_LT(fastest, 1.0f);
    EXPECT_LT(total / 400.0f, 0.2f);

    // After one more step's grid upkeep, every particle is listed once, in the
    // cell of the position the grid saw (its old position after the step).
    fluids->update(TK::PhysicsUpdateRate);
    int listed = 0;
    const int cells = fluids->mParticleGrid.mWidth * fluids->mParticleGrid.mHeight;
    for (int c = 0; c < cells; ++c) listed += static_cast<int>(fluids->mParticleGrid.mData[c].size());
    EXPECT_EQ(400, listed);
    for (int fl = 0; fl < TK::NumFluidTypes; ++fl) {
        FluidParticleSet& set = *fluids->mFluids[fl].mParticles;
        for (int i = 0; i <= set.mHighestIndex; ++i) {
            if (!set.mAlive[i]) continue;
            GridCell cell = fluids->mGrid->getCellForPos(set.mOldPos[i]);
            const Fluids::ParticleList& list = fluids->getParticleListForFluidCell(cell);
            EXPECT_EQ(1, std::count(list.begin(), list.end(), ParticleDescription(fl, i)))
                << "fluid " << fl << " slot " << i;
        }
    }
    Quendal::Logger::mMinimalSeverityToLog = 0;
}

}  // namespace
