// What a traced beam does: crossings with other beams, the nearest particle
// on it, and the terrain cell or star seed it ended on.

#include "Interactive/TemperatureRay.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Math/VectorTools.h"
#include "Sound/SoundManager.h"
#include "World/FastMath.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/World.h"

#include <cmath>

using namespace Quendal;

namespace Tovik {

namespace {

// A crossing this close to a corruption point already inserted on the
// segment is that point found again (the shortened segment recomputes it
// with rounding), not a new corruption.
const float kSameCorruption = 1e-4f;

bool isHotOrCold(int type) { return type == TemperatureRay::TT_HOT || type == TemperatureRay::TT_COLD; }

// Whether segments of these types react where they cross, for rays of
// these types.
bool reactingPair(int rayType, int otherType, int segment, int otherSegment) {
    // The ray types select the pair and the segment types must then agree, so the sludge part of a
    // corrupted ray does not react. A hot ray with types hot, sludge, sludge reacts with a cold
    // segment on its segment 0 but not on its segment 1.
    if (isHotOrCold(rayType) && isHotOrCold(otherType) && rayType != otherType)
        return isHotOrCold(segment) && isHotOrCold(otherSegment) && segment != otherSegment;
    const bool turfPair = (rayType == TemperatureRay::TT_TURF && isHotOrCold(otherType)) ||
                          (otherType == TemperatureRay::TT_TURF && isHotOrCold(rayType));
    if (!turfPair) return false;
    return (segment == TemperatureRay::TT_TURF && isHotOrCold(otherSegment)) ||
           (otherSegment == TemperatureRay::TT_TURF && isHotOrCold(segment));
}

// Returns null for the asking ray itself, for other kinds of object, and for rays that are off or
// have no path. The type tag is tested before the cast, which does no check of its own.
TemperatureRay* liveRay(InteractiveObject* object, const TemperatureRay* self) {
    if (object == self || object->mObjectType != InteractiveObject::OT_TEMPERATURE_RAY) return nullptr;
    TemperatureRay* ray = static_cast<TemperatureRay*>(object);
    return ray->mActive && !ray->mPath.empty() ? ray : nullptr;
}

}  // namespace

// Ends the path at the point on the given segment: with four points and segment 1, point 2 is
// replaced and point 3 dropped. Points and types are cut to the same length. A segment that an
// earlier cut already removed is ignored, so a stored index may be stale.
void TemperatureRay::clipRay(unsigned segment, const Vector2& point) {
    if (mPath.size() <= size_t(segment) + 1) return;
    mPath[segment + 1] = point;
    mPath.resize(size_t(segment) + 2);
    mPathTypes.resize(size_t(segment) + 2);
}

void TemperatureRay::rayIntersectCheck() {
    // Cleared before the early returns, so a ray that cannot be corrupted never asks the World for
    // another pass.
    mCorruptionFound = false;
    if (mTemperatureType == TT_MATTER || mTemperatureType < 0 || mTemperatureType >= TT_COUNT || !mActive) return;
    if (mTemperatureType == TT_SLUDGE || mWorld == nullptr) return;
    size_t segment = 0;
    Vector2 point;
    if (_findCorruption(segment, point)) _insertCorruption(segment, point);
}

// Finds the earliest place on this path where another ray's sludge crosses it. Earliest means the
// lowest segment, then the smallest squared distance from that segment's start, so the order of
// mObjects matters only for exact ties.
bool TemperatureRay::_findCorruption(size_t& segment, Vector2& point) {
    bool found = false;
    float nearest = 0.0f;
    for (InteractiveObject* object : mWorld->mObjects) {
        TemperatureRay* other = liveRay(object, this);
        if (other == nullptr || (other->mTemperatureType != TT_SLUDGE && !other->mCorrupted)) continue;
        // Once a crossing is known, segments after it cannot win and are not searched.
        for (size_t i = 0; i + 1 < mPath.size() && (!found || i <= segment); ++i) {
            if (mPathTypes[i] == TT_SLUDGE) continue;
            const Vector2& a = mPath[i];
            const Vector2& b = mPath[i + 1];
            for (size_t j = 0; j + 1 < other->mPath.size(); ++j) {
                // A corrupted ray passes sludge on from its corrupted part alone; its stretch
                // before the corruption point is harmless here.
                if (other->mPathTypes[j] != TT_SLUDGE) continue;
                Vector2 x;
                float ta = 0.0f, tb = 0.0f;
                if (!VectorTools::lineIntersect(a, b, other->mPath[j], other->mPath[j + 1], x, ta, tb)) continue;
                const float d2 = (x - a).lengthSquared();
                // This segment may already end at a corruption point, which lies on the other
                // ray's sludge and would be found again. A crossing counts as new if it is nearer
                // than that end by more than the tolerance; otherwise passes would keep reporting
                // insertions and the repetition would not settle.
                if (mPathTypes[i + 1] == TT_SLUDGE &&
                    (!((b - a).lengthSquared() > d2) || (x - b).length() <= kSameCorruption))
                    continue;
                if (found && (i > segment || (i == segment && !(d2 < nearest)))) continue;
                found = true;
                segment = i;
                point = x;
                nearest = d2;
            }
        }
    }
    return found;
}

// Splits the segment at the point and turns all that follows to sludge. Points A, B, C of type hot
// become A, X, B, C with types hot, sludge, sludge, sludge. If Y is then found between A and X, X
// is removed and the path is A, Y, B, C.
void TemperatureRay::_insertCorruption(size_t segment, const Vector2& point) {
    mCorrupted = true;
    mPath.insert(mPath.begin() + std::ptrdiff_t(segment + 1), point);
    mPathTypes.insert(mPathTypes.begin() + std::ptrdiff_t(segment + 1), int(TT_SLUDGE));
    // A corruption point further on is now inside the sludge part.
    bool removed = false;
    for (size_t k = segment + 2; k < mPath.size();) {
        // The first sludge point after the new one is the old corruption point. Later ones are
        // corners or the end of the beam and must stay, hence the removed flag and the test that k
        // is not last. After an erase the next point sits at k, so k is not advanced.
        if (!removed && mPathTypes[k] == TT_SLUDGE && k + 1 < mPath.size()) {
            mPath.erase(mPath.begin() + std::ptrdiff_t(k));
            mPathTypes.erase(mPathTypes.begin() + std::ptrdiff_t(k));
            removed = true;
            continue;
        }
        mPathTypes[k] = TT_SLUDGE;
        ++k;
    }
    mCorruptionFound = true;
    // The flag is cleared in postUpdate when the active beam is uncorrupted, so a beam that stays
    // corrupted does not replay the sound each frame.
    if (!mSludgeSoundPlayed) {
        SoundManager::getInstancePtr()->playSoundFromGroup(kCorruptedSoundGroup, 1.0f, 1.0f);
        mSludgeSoundPlayed = true;
    }
}

// Crossings are searched first because _takeParticle compares its distances with the pending
// crossing and may cancel it. A frame applies either a particle effect or the terrain and star
// effects, not both. The last four calls also run for an inactive ray, which lets its fade proceed
// and its solid be removed.
void TemperatureRay::postUpdate(float dt) {
    if (mActive) {
        if (mTemperatureType != TT_MATTER) _searchCrossings();
        if (!mCorrupted) mSludgeSoundPlayed = false;
        ParticleDescription taken;
        int segmentType = 0;
        if (!mFirePending && mTemperatureType != TT_MATTER && _takeParticle(taken, segmentType)) {
            _particleEffect(taken, segmentType);
        } else {
            _terrainAndStarEffects();
        }
    }
    _updateAnimations();
    _updateTexture(dt);
    InteractiveObject::update(dt);
    _rebuildMatterShapes();
}

// Keeps the nearest reacting crossing in mCrossing for resolveRayCollisions, but cuts the beam at
// matter beams at once. Distances are straight lines from mCursorStart, not lengths along the
// path.
void TemperatureRay::_searchCrossings() {
    if (mWorld == nullptr) return;
    for (InteractiveObject* object : mWorld->mObjects) {
        TemperatureRay* other = liveRay(object, this);
        if (other == nullptr) continue;
        const bool matter = other->mTemperatureType == TT_MATTER;
        for (size_t i = 0; i + 1 < mPath.size(); ++i) {
            for (size_t j = 0; j + 1 < other->mPath.size(); ++j) {
                if (!matter && !reactingPair(mTemperatureType, other->mTemperatureType, mPathTypes[i],
                                             other->mPathTypes[j]))
                    continue;
                Vector2 x;
                float ta = 0.0f, tb = 0.0f;
                if (!VectorTools::lineIntersect(mPath[i], mPath[i + 1], other->mPath[j], other->mPath[j + 1], x, ta,
                                                tb))
                    continue;
                if (matter) {
                    // The beam stops where it meets a matter beam.
                    clipRay(unsigned(i), x);
                    continue;
                }
                const float d = fastSqrt((x - mCursorStart).lengthSquared());
                if (mCrossing.pending && !(d < mCrossing.distance)) continue;
                // Both segment indices are kept because the settling step has to cut this path and
                // the partner's at the same point.
                mCrossing = {true, x, d, int(i), int(j), other};
            }
        }
    }
}

bool TemperatureRay::_takeParticle(ParticleDescription& taken, int& segmentType) {
    if (mFluids == nullptr) return false;
    // The frames are built once, so the changes to the path's end made during the search do not
    // affect which particles are reached.
    _buildSegmentFrames();
    bool found = false;
    float best = 0.0f;
    for (int fluid = 0; fluid < 3; ++fluid) {
        // An uncorrupted hot beam passes through steam.
        if (fluid == TK::FT_Steam && mTemperatureType == TT_HOT && !mCorrupted) continue;
        const FluidParticleSet* set = mFluids->getParticlesForFluid(fluid);
        if (set == nullptr) continue;
        for (int i = 0; i <= set->mHighestIndex && i < set->mCapacity; ++i) {
            if (!set->mAlive[size_t(i)]) continue;
            const Vector2& p = set->mPos[size_t(i)];
            const int s = _segmentReaching(p);
            if (s < 0) continue;
            // The distance does not depend on the segment: the first that
            // reaches the particle decides for all.
            const float d = fastSqrt((p - mCursorStart).lengthSquared());
            // The particle must be nearer than both the pending crossing and the best particle so
            // far; a tie keeps what was found first.
            if ((mCrossing.pending && !(d < mCrossing.distance)) || (found && !(d < best))) continue;
            found = true;
            best = d;
            // A particle in front of the crossing cancels it. The partner then finds no matching
            // crossing in resolveRayCollisions, so neither beam fires because of it.
            mCrossing = Crossing();
            // The end stops one radius short of the particle's distance, but not behind the start:
            // with radius 0.5, a distance of 5 gives 4.5 and one of 0.3 gives 0.
            mPath.back() = mCursorStart + mCursorDirection * std::max(0.0f, d - mRadius);
            taken = ParticleDescription(fluid, i);
            segmentType = mPathTypes[size_t(s)];
        }
    }
    return found;
}

// The order of the rules matters: ooze that already carries the beam's
// temperature stops it unchanged, and sludge leaves neutral ooze alone.
void TemperatureRay::_particleEffect(const ParticleDescription& particle, int s) {
    const FluidParticleSet& set = *mFluids->getParticlesForFluid(particle.fluid);
    const float t = set.mTemperature[size_t(particle.index)];
    const int type = mTemperatureType;
    World& world = *mWorld;
    const float hScale = TK::POOL_H_SCALE_GENEROUS;
    if (particle.fluid == TK::FT_BlackOoze) {
        // Both the ray and the segment must have the temperature, so the sludge part of a hot ray
        // does not count as hot.
        const bool hot = s == TT_HOT && type == TT_HOT;
        const bool cold = s == TT_COLD && type == TT_COLD;
        if ((hot && t > 0.0f) || (cold && t < 0.0f)) {
            const Vector2 previous = mPath.size() >= 2 ? mPath[mPath.size() - 2] : mCursorStart;
            // Replaces the end set by _takeParticle, which was a radius short, with the particle's
            // full distance from the previous point. Nothing fires, so the beam stays on against
            // this ooze.
            mPath.back() = previous + mCursorDirection * (set.mPos[size_t(particle.index)] - previous).length();
            return;
        }
        // Opposite temperatures blow the pool up. Ooze at exactly 0 matches neither test and goes
        // on to be heated or cooled below.
        if ((hot && t < 0.0f) || (cold && t > 0.0f)) {
            world.explodePool(particle, hScale);
            mFirePending = true;
            return;
        }
        if (s == TT_TURF && type == TT_TURF) {
            // Option 2 turns the pool to dirt at any temperature. Option 1 replaces heated or
            // cooled ooze with an area of dirt and leaves neutral ooze alone. Other values do
            // nothing, and the ray then does not fire.
            if (mTurfSludgeInteractionOption == 2) {
                world.changePoolToMaterial(particle, TK::MT_Dirt, 1.0f);
                mFirePending = true;
            } else if (mTurfSludgeInteractionOption == 1 && t != 0.0f) {
                // Copied before the pool is removed, since set refers to the live particle data.
                const Vector2 where = set.mPos[size_t(particle.index)];
                world.removePool(particle, hScale);
                world.createAreaOfMaterialAtPosition(where, TK::MT_Dirt, mDirtsplosionRadius);
                mFirePending = true;
            }
            return;
        }
        if ((type == TT_SLUDGE || s == TT_SLUDGE) && t == 0.0f) return;
    }
    // Tested before the ray's own type, so a hot, cold or turf ray acts as sludge beyond its
    // corruption point. Ooze that still has a temperature comes here too and is made neutral.
    if (type == TT_SLUDGE || s == TT_SLUDGE) {
        world.changePoolType(particle, TK::FT_BlackOoze);
        world.changePoolTemperature(particle, World::TC_NEUTRAL, hScale, false);
    } else if (type == TT_TURF) {
        world.changePoolToMaterial(particle, TK::MT_Dirt, 1.0f);
    } else if (type == TT_COLD || type == TT_HOT) {
        world.changePoolTemperature(particle, type == TT_COLD ? World::TC_COOL : World::TC_HEAT, hScale, false);
    } else {
        return;
    }
    mFirePending = true;
}

void TemperatureRay::_terrainAndStarEffects() {
    // A ray that has fired, or that waits for a crossing to be settled, does not act on what lies
    // at its end.
    if (mFirePending || mCrossing.pending || mWorld == nullptr) return;
    // Killing the star does not set mFirePending, so terrain can still be handled in the same
    // call.
    if (mStarHit != nullptr && !mStarHit->mDead && sTargets != nullptr) sTargets->killMe(mStarHit);
    if (!mTerrainHit) return;
    World& world = *mWorld;
    // Sludge runs from the corruption point to the end, so a corrupted ray of any type meets the
    // terrain as sludge.
    const bool sludgy = mTemperatureType == TT_SLUDGE || mCorrupted;
    if (mTerrainMaterial == TK::MT_Dirt) {
        if (mTemperatureType == TT_TURF && !mCorrupted) {
            world.changeMaterialToPoolType(mTerrainCell, TK::MT_Dirt, TK::FT_Water);
            mFirePending = true;
        }
    } else if (mTerrainMaterial == TK::MT_Ice) {
        if (sludgy) {
            // The new ooze is made at temperature 0: already neutral.
            world.changeMaterialToPoolType(mTerrainCell, TK::MT_Ice, TK::FT_BlackOoze);
            mFirePending = true;
        } else if (mTemperatureType == TT_TURF) {
            world.changeMaterialToDifferentMaterialType(mTerrainCell, TK::MT_Ice, TK::MT_Dirt);
            mFirePending = true;
        } else if (mTemperatureType == TT_MATTER) {
            // Breaking ice does not fire the ray, so a matter beam stays on and can take another
            // cell in a later frame.
            world.removeIceCell(mTerrainCell);
            SoundManager::getInstancePtr()->playSoundFromGroup(kIceBreakSoundGroup, 1.0f, 1.0f);
        } else if (mTemperatureType == TT_HOT) {
            world.changeMaterialPoolTemperature(mTerrainCell, World::TC_HEAT);
            mFirePending = true;
        }
    }
}

// Both rays must have finished postUpdate, and each must hold the other as its nearest crossing.
// If A's nearest is B but B's nearest is C, A and B do not react.
void TemperatureRay::resolveRayCollisions() {
    TemperatureRay* partner = mCrossing.partner;
    if (mCrossing.pending && partner != nullptr && partner->mCrossing.pending && partner->mCrossing.partner == this) {
        const Vector2 x = mCrossing.point;
        // Clearing the partner's flag keeps the reaction from happening a second time when the
        // partner's own call comes.
        partner->mCrossing.pending = false;
        clipRay(unsigned(mCrossing.segment), x);
        partner->clipRay(unsigned(mCrossing.otherSegment), x);
        mFirePending = true;
        partner->mFirePending = true;
        if (mTemperatureType == TT_TURF || partner->mTemperatureType == TT_TURF) {
            mWorld->createAreaOfMaterialAtPosition(x, TK::MT_Dirt, mDirtsplosionRadius);
        } else {
            mWorld->goExplosion(x, TK::MIX_EXPLOSION_RADIUS_MAX, TK::MIX_EXPLOSION_POWER_MAX, false, false);
        }
    }
    // Reset whether or not the crossing was mutual, so nothing is carried into the next frame's
    // search.
    mCrossing = Crossing();
}

}  // namespace Tovik
