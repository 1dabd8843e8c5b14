/*
 * Lets collisions through to the base handling only for chosen fluids and measures how hard they
 * press. particleHasCollided counts hits into mHitsThisTick, update moves that count into a ring
 * of samples, and shouldOccludeVacuums averages the ring.
 */
#include "Interactive/Grate.h"

#include "World/GameConstants.h"
#include "World/ParticleDescription.h"

#include <algorithm>

using namespace Quendal;

namespace Tovik {

namespace {

const float kTick = 0.033333335f;

}  // namespace

Grate::Grate(const Vector2& position, float angle, const Vector2& scale)
    : InteractiveObject(position, angle, scale, kTypeTable[OT_GRATE].active, kTypeTable[OT_GRATE].interactive),
      mCollideFluids{TK::FT_BlackOoze},
      mHitsThisTick(0),
      mTickTimer(0.1f),
      mSamples{0, 0, 0, 0, 0},
      mSampleIndex(0),
      mSampleCount(0),
      mOccludeThreshold(4.0f) {
    mObjectType = OT_GRATE;
}

Grate::~Grate() {}

void Grate::setProperties(const PropertyList& properties) {
    InteractiveObject::setProperties(properties);
    const Property* p = nullptr;
    if ((p = properties.getValueForKey("CollideFluids")) != nullptr) {
        const std::set<TK::FluidType> fluids = TK::stringToFluidTypes(p->asString());
        // The listed fluids are added to the black ooze from the constructor and do not replace
        // it.
        mCollideFluids.insert(fluids.begin(), fluids.end());
    }
    if ((p = properties.getValueForKey("CollideParticleOccludeCount")) != nullptr) mOccludeThreshold = p->asFloat();
}

void Grate::_initFinished() {}

void Grate::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex, bool& absorbed) {
    // The grate never takes a particle in, whether it stops it or not.
    absorbed = false;
    if (mCollideFluids.count(TK::FluidType(particle.fluid)) == 0) return;
    _handleCollision(fluids, particle, shapeIndex);
    mHitsThisTick += 1;
}

void Grate::update(float dt) {
    InteractiveObject::update(dt);
    mTickTimer -= dt;
    if (mTickTimer > 0.0f) return;
    // The timer restarts instead of carrying the overshoot, so one update stores at most one
    // sample, however long dt is.
    mTickTimer = kTick;
    // The index moves before the write, so the slots fill in the order 1, 2, 3, 4, 0.
    mSampleIndex = mSampleIndex + 1 < kSamples ? mSampleIndex + 1 : 0;
    mSamples[mSampleIndex] = mHitsThisTick;
    mSampleCount = std::min(kSamples, mSampleCount + 1);
    mHitsThisTick = 0;
}

// Before the first tick there is nothing to average, and nothing blocks.
bool Grate::shouldOccludeVacuums() {
    if (mSampleCount == 0) return false;
    int sum = 0;
    // Walks back from the newest sample; adding kSamples keeps the index from going negative.
    for (int i = 0; i < mSampleCount; ++i) sum += mSamples[(mSampleIndex - i + kSamples) % kSamples];
    // Samples 6, 4 and 2 average 4, which just reaches the default threshold.
    return float(sum) / float(mSampleCount) >= mOccludeThreshold;
}

}  // namespace Tovik
