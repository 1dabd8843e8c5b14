// The once-a-frame work of Fluids: particle trails and the decorative bubbles
// that drift with the fluid around them.

#include "World/Fluids.h"

#include "Math/Random.h"

#include <cmath>
#include <cstdlib>

namespace Tovik {

using Quendal::randomUnit;
using Quendal::FluidParticleSet;
using Quendal::Particle;
using Quendal::Vector2;

namespace {

// What a listed particle counts as for bubbles: its fluid, with black ooze
// split by temperature into 2 (neutral), 3 (cold) and 4 (hot).
inline int bubbleKind(int fluid, float temperature) {
    if (fluid != TK::FT_BlackOoze) return fluid;
    if (temperature < 0.0f) return 3;
    if (temperature > 0.0f) return 4;
    return 2;
}

// Ambient bubbles are considered on one frame in 22.
const int kSpawnCounterLast = 21;

}  // namespace

void Fluids::updatePerFrame(float dt) {
    _updateTrails();
    _applyBubbleForces();
    if (mBubbleSpawnCounter == 0) _spawnAmbientBubbles(dt);
    mBubbleSpawnCounter = (mBubbleSpawnCounter >= kSpawnCounterLast) ? 0 : mBubbleSpawnCounter + 1;
    mBubbles.updateParticles(dt);
}

void Fluids::_updateTrails() {
    for (Fluid& fluid : mFluids) {
        FluidParticleSet& set = *fluid.mParticles;
        if (set.mCount <= 0) continue;
        for (int j = 0; j <= set.mHighestIndex; ++j) {
            FluidParticleSet::Trail& trail = set.mTrail[j];
            for (int k = FluidParticleSet::kTrailLength - 1; k > 0; --k) trail[k] = trail[k - 1];
            trail[0] = set.mPos[j];
        }
    }
}

void Fluids::_applyBubbleForces() {
    for (int i = 0; i <= mBubbles.mHighestIndex; ++i) {
        Particle& bubble = mBubbles.mParticles[i];
        if (!bubble.mAlive) continue;
        // The cell lookup clamps: a bubble carried past the level's edge (a
        // splash keeps the speed of the particle that threw it) would count
        // in the edge cell's fluid and live on over the rock beyond: it goes
        // here, before it is drawn.
        if (!mBounds.contains(bubble.mPos)) {
            mBubbles.removeParticle(i);
            continue;
        }
        GridCell cell = mGrid->getCellForPos(bubble.mPos);
        const ParticleList& list = getParticleListForFluidCell(cell);

        Vector2 v;
        bool present[kNumBubbleGroups] = {};
        for (const ParticleDescription& d : list) {
            const FluidParticleSet& set = *mFluids[d.fluid].mParticles;
            v += set.mVel[d.index];
            present[bubbleKind(d.fluid, set.mTemperature[d.index])] = true;
        }
        const int first = list.empty() ? TK::FT_Water : list.front().fluid;
        const int texture = bubble.mTextureIndex;
        const bool known = texture >= 0 && texture < kNumBubbleTextures && present[mBubbleTextureGroup[texture]];
        // A bubble whose fluid has left its cell fades out quickly.
        if ((list.empty() || !known) && bubble.mLife > 0.1f) {
            bubble.mLife = 0.1f;
            bubble.mFadeOutTime = 0.1f;
        }
        bubble.mForce += Vector2(0.5f * v.X, 0.5f * v.Y);
        if (bubble.mUserFlag) {
            const Fluid& fluid = mFluids[first];
            bubble.mForce += Vector2(std::sin(2.0f * bubble.mLife) * fluid.mBubbleWobbleAmplitude, fluid.mBubbleRise);
        }
    }
}

void Fluids::_spawnAmbientBubbles(float dt) {
    const int columns = mParticleGrid.mWidth;
    const int rows = mParticleGrid.mHeight;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < columns; ++x) {
            const ParticleList& list = mParticleGrid.mData[x + y * columns];
            if (!list.empty()) _spawnAmbientBubbleInCell(GridCell(x, y), list, dt);
        }
    }
}

void Fluids::_spawnAmbientBubbleInCell(const GridCell& cell, const ParticleList& list, float dt) {
    int counts[TK::NumFluidTypes] = {};
    Vector2 v;
    float temperature = 0.0f;
    int n = 0;
    for (const ParticleDescription& d : list) {
        const FluidParticleSet& set = *mFluids[d.fluid].mParticles;
        ++counts[d.fluid];
        v += set.mVel[d.index];
        temperature += set.mTemperature[d.index];
        ++n;
    }
    int dominant = 0;  // ties go to the later fluid
    for (int f = 1; f < TK::NumFluidTypes; ++f)
        if (counts[f] >= counts[dominant]) dominant = f;
    if (counts[dominant] <= 2) return;

    const Fluid& fluid = mFluids[dominant];
    if (!(randomUnit() < fluid.mBubbleChance)) return;

    const float m = static_cast<float>(std::rand() % 3 - 1);
    const Vector2 spawn =
        mGrid->getCellPos(cell) + Vector2(mGrid->mCellWidthAbs * 0.5f * m, mGrid->mCellHeightAbs * 0.5f * m);
    int group = dominant;
    if (dominant == TK::FT_BlackOoze) {
        const float mean = temperature / static_cast<float>(n);
        group = mean < 0.0f ? 3 : (mean > 0.0f ? 4 : 2);
    }
    const std::vector<int>& textures = mBubbleGroups[group];
    const int span = fluid.mBubbleTextureLast - fluid.mBubbleTextureFirst + 1;
    const int pick = span > 0 ? std::rand() % span + fluid.mBubbleTextureFirst : -1;
    const Vector2 oldPos = spawn - (v / static_cast<float>(n)) * dt * 2.0f;
    const float k = fluid.mBubbleSizeMin + (fluid.mBubbleSizeMax - fluid.mBubbleSizeMin) * randomUnit();
    const float life = static_cast<float>(std::rand() % 10001) * 0.00029999998f + 2.0f;
    if (pick < 0 || pick >= static_cast<int>(textures.size())) return;  // a mistuned texture range

    int index = -1;
    if (!mBubbles.addParticle(1.0f, spawn, oldPos, 0.0f, Vector2(k, -k), Vector2(), Vector2(), life, 0.0f,
                              textures[pick], index))
        return;
    Particle& bubble = mBubbles.mParticles[index];
    bubble.mFadeOutTime = 0.5f;
    bubble.mFadeInTime = 0.5f;
    bubble.mUserFlag = fluid.mBubbleWobble;
}

}  // namespace Tovik
