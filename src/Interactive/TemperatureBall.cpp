/*
 * Spends a cold or hot ball on one contact. The collision methods only note the contact, a later
 * one overwriting an earlier one, and set mHitPending. The update runs the floater's own step
 * first and then calls _actOnHit, which asks the World to cool or heat and marks the ball dead.
 * mParticleHit tells whether the noted particle or the noted cell is the valid one.
 */
#include "Interactive/TemperatureBall.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Utilities/Logger.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/World.h"

#include <algorithm>
#include <cctype>

using namespace Quendal;

namespace Tovik {

namespace {

const char* const kTemperatureBallTag = "SVK";

}  // namespace

TemperatureBall::TemperatureBall(const Vector2& position, float angle, const Vector2& scale)
    : Floater(position, angle, scale),
      mCold(1),
      mHitPending(false),
      mParticleHit(false),
      mHitMaterial(0) {
    mObjectType = OT_TEMPERATURE_BALL;
}

void TemperatureBall::setProperties(const PropertyList& properties) {
    Floater::setProperties(properties);
    const Property* p = nullptr;
    if ((p = properties.getValueForKey("TemperatureType")) != nullptr) {
        std::string value = p->asString();
        std::transform(value.begin(), value.end(), value.begin(),
                       [](unsigned char c) { return char(std::tolower(c)); });
        // Case is ignored, and any value other than cold makes the ball hot.
        mCold = value == "cold" ? 1 : 0;
    }
    if ((p = properties.getValueForKey("LocalScale")) != nullptr) {
        setLocalScale(p->asVector2());
        _updateGlobalShape(true);
    }
}

void TemperatureBall::_initFinished() { Floater::_initFinished(); }

// Water counts for both kinds of ball, steam only for a cold one, so a hot ball is not spent by
// steam. The floater handles the contact in either case and may still change absorbed.
void TemperatureBall::particleHasCollided(Fluids* fluids, const ParticleDescription& particle, int shapeIndex,
                                          bool& absorbed) {
    absorbed = false;
    if (mDead) return;
    if (particle.fluid == TK::FT_Water || (particle.fluid == TK::FT_Steam && isCold())) {
        mHitPending = true;
        mParticleHit = true;
        mHitParticle = particle;
    }
    Floater::particleHasCollided(fluids, particle, shapeIndex, absorbed);
}

void TemperatureBall::hasCollidedWithMaterial(GridCell cell, TK::MaterialType material) {
    if (material != TK::MT_Ice || isCold()) return;
    mHitPending = true;
    // From here the cell is the valid note, even if a particle was noted earlier in the same step.
    mParticleHit = false;
    mHitCell = cell;
    mHitMaterial = material;
}

void TemperatureBall::update(float dt) {
    Floater::update(dt);
    if (!mHitPending) return;
    // Cleared before acting, so a hit that gets dropped is not tried again in the next step.
    mHitPending = false;
    _actOnHit();
}

// The recorded particle may have left the fluid (drained, converted) since
// the contact: its slot may be empty or hold another particle, so the hit is
// dropped and the ball waits for the next one.
void TemperatureBall::_actOnHit() {
    if (mWorld == nullptr) return;
    if (!mParticleHit) {
        mWorld->changeMaterialPoolTemperature(mHitCell, World::TC_HEAT);
        mDead = true;
        return;
    }
    FluidParticleSet* set = mWorld->mFluids != nullptr ? mWorld->mFluids->getParticlesForFluid(mHitParticle.fluid)
                                                        : nullptr;
    // The range tests must come before mAlive is indexed.
    if (set == nullptr || mHitParticle.index < 0 || mHitParticle.index >= set->mCapacity ||
        !set->mAlive[size_t(mHitParticle.index)]) {
        Logger::printf(kTemperatureBallTag, Logger::SEV_DEBUG,
                       "TemperatureBall: recorded particle gone; hit dropped\n");
        return;
    }
    const bool steam = mHitParticle.fluid == TK::FT_Steam;
    const float h = steam ? TK::POOL_H_SCALE_GENEROUS : TK::POOL_H_SCALE_STANDARD;
    mWorld->changePoolTemperature(mHitParticle, isCold() ? World::TC_COOL : World::TC_HEAT, h, false);
    // A dropped hit has returned above, so it leaves the ball alive.
    mDead = true;
}

}  // namespace Tovik
