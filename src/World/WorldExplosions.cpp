// Explosions and raycasts: what a straight segment meets first, and blasts
// that cut the terrain, push the fluid and set off the objects around them.

#include "World/World.h"

#include "Data/GameSettings.h"
#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Interactive/Bomb.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Pipe.h"
#include "Interactive/StarSeed.h"
#include "Interactive/WaterBalloon.h"
#include "Math/Random.h"
#include "Utilities/Logger.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Tovik {

using Quendal::Logger;
using Quendal::randomRange;
using Quendal::FluidParticleSet;
using Quendal::Vector2;

namespace {

const char* const kWorldExplosionsTag = "JDQ";

// Objects are held in the kind lists as pointers of their own classes, which
// this file knows only by name. Every object class derives from
// InteractiveObject alone, so an object has one address whatever class it is
// seen as, and the address identifies it.
bool sameObject(const void* held, const InteractiveObject* object) { return held == static_cast<const void*>(object); }

bool finitePoint(const Vector2& p) { return std::isfinite(p.X) && std::isfinite(p.Y); }

// Cuts the segment p..q to the box lo..hi, moving an end only when it lies
// outside (an end inside is kept bit for bit); false when the segment misses
// the box or the cut is not a finite segment.
bool clipSegment(Vector2& p, Vector2& q, const Vector2& lo, const Vector2& hi) {
    const Vector2 d = q - p;
    const float along[4] = {-d.X, d.X, -d.Y, d.Y};
    const float room[4] = {p.X - lo.X, hi.X - p.X, p.Y - lo.Y, hi.Y - p.Y};
    float t0 = 0.0f;
    float t1 = 1.0f;
    for (int i = 0; i < 4; ++i) {
        if (along[i] == 0.0f) {
            if (room[i] < 0.0f) return false;
            continue;
        }
        const float t = room[i] / along[i];
        if (along[i] < 0.0f) {
            t0 = std::max(t0, t);
        } else {
            t1 = std::min(t1, t);
        }
    }
    if (!(t0 <= t1)) return false;
    const Vector2 start = p;
    if (t0 > 0.0f) p = start + d * t0;
    if (t1 < 1.0f) q = start + d * t1;
    return finitePoint(p) && finitePoint(q);
}

const int kBlastParticles = 5;
// The reason a water balloon hears when a blast pops it.
const int kPopExplosion = 6;
}  // namespace

// ---------------------------------------------------------------------------
// Ray casts

bool World::raycast(const Vector2& from, const Vector2& to, float radius, Quendal::SharedPtr<Quendal::Callback> filter,
                    std::vector<TK::MaterialType>& passMaterials, RaycastResults& results, bool matterShapeTest) {
    results.object = nullptr;
    results.material = TK::MT_Empty;
    results.point = to;
    if (!finitePoint(from) || !finitePoint(to)) {
        Logger::printf(kWorldExplosionsTag, Logger::SEV_ERROR,
                       "World::raycast: refused a ray from (%f, %f) to (%f, %f)\n", double(from.X), double(from.Y),
                       double(to.X), double(to.Y));
        results.distance = 0.0f;
        return false;
    }
    float best = (to - from).length() + 0.01f;
    results.distance = best;
    bool objectHit = false;

    Quendal::AABB box(Vector2(std::min(from.X, to.X), std::min(from.Y, to.Y)),
                      Vector2(std::max(from.X, to.X), std::max(from.Y, to.Y)));
    for (size_t i = 0; i < mObjects.size(); ++i) {
        InteractiveObject* object = mObjects[i];
        if (filter) {
            RaycastFilterParameters parameters = {object, false};
            filter->invoke(&parameters);
            if (parameters.reject) continue;
        }
        if (!object->mBoundingBox.intersects(box)) continue;
        float d = 0.0f;
        Vector2 p, n;
        if (!object->rayIntersect(from, to, d, p, n, true)) continue;
        float beamRadius = 0.0f;
        if (matterShapeTest && _matterBeamRadius(object, beamRadius)) {
            // A matter beam is hit only where the point just past its outline
            // lies in its first shape or outside all of them.
            int shape = -1;
            object->contains(p + n * 0.0001f, shape);
            if (shape != -1 && shape != 0) continue;
        }
        if (d < best) {
            best = d;
            results.object = object;
            results.point = p;
            results.normal = n;
            objectHit = true;
        }
    }

    if (mGrid != nullptr && mMaterialGrid != nullptr) {
        // March the cells from the start up to (not including) the cell of the
        // nearest object crossing or the end.
        // Only the part of the ray over the grid (and a cell around it) is
        // marched, so a far end neither overflows a cell index nor makes the
        // march longer than the grid.
        Vector2 first((from.X - mGrid->mOrigin.X) / mGrid->mCellWidth, (from.Y - mGrid->mOrigin.Y) / mGrid->mCellHeight);
        Vector2 last((results.point.X - mGrid->mOrigin.X) / mGrid->mCellWidth,
                     (results.point.Y - mGrid->mOrigin.Y) / mGrid->mCellHeight);
        if (!clipSegment(first, last, Vector2(-1.0f, -1.0f), Vector2(float(mGrid->mColumns), float(mGrid->mRows)))) {
            if (objectHit) results.distance = best;
            return objectHit;
        }
        const GridCell a(static_cast<int>(first.X), static_cast<int>(first.Y));
        const GridCell b(static_cast<int>(last.X), static_cast<int>(last.Y));
        const int dx = b.X - a.X;
        const int dy = b.Y - a.Y;
        const int steps = std::max(std::abs(dx), std::abs(dy));
        float x = float(a.X);
        float y = float(a.Y);
        const float stepX = steps > 0 ? float(dx) / float(steps) : 0.0f;
        const float stepY = steps > 0 ? float(dy) / float(steps) : 0.0f;
        for (int i = 0; i < steps; ++i, x += stepX, y += stepY) {
            const GridCell cell{static_cast<int>(x), static_cast<int>(y)};
            if (cell.X < 0 || cell.X >= mGrid->mColumns || cell.Y < 0 || cell.Y >= mGrid->mRows) continue;
            const int material = mMaterialGrid->mData[cell.X + cell.Y * mGrid->mColumns].mMaterial;
            if (material == TK::MT_Empty) continue;
            if (std::find(passMaterials.begin(), passMaterials.end(), material) != passMaterials.end()) continue;
            const Vector2 centre = mGrid->getCellPos(cell);
            const float c = (centre - from).length();
            if (!(c < best) || c < radius) continue;
            results.object = nullptr;
            results.material = material;
            results.cell = cell;
            results.point = centre;
            results.distance = c;
            return true;
        }
    }
    if (objectHit) results.distance = best;
    return objectHit;
}

// ---------------------------------------------------------------------------
// Explosions

void World::goExplosion(const Vector2& position, float radius, float power, bool explodePipes, bool destroySpouts) {
    _goExplosion(position, radius, power, nullptr, explodePipes, destroySpouts);
}

void World::_goExplosion(const Vector2& position, float radius, float power, Bomb* bomb, bool explodePipes,
                         bool destroySpouts) {
    GameSettings::didExplode = true;
    if (mExplosionCallback) {
        ExplosionCallbackParameters parameters = {true};
        mExplosionCallback->invoke(&parameters);
    }
    if (bomb != nullptr) {
        auto entry = std::find(mBombs.begin(), mBombs.end(), bomb);
        if (entry != mBombs.end()) mBombs.erase(entry);
    }
    _addBlastParticles(position);

    if (mGrid != nullptr && mMaterialGrid != nullptr) {
        std::vector<int> materials = mDiggableMaterials;
        materials.push_back(TK::MT_Rock);
        materials.push_back(TK::MT_Coal);
        materials.push_back(TK::MT_Ice);
        _clearMaterialInCapsule(position, position, radius, materials, false, true);
    }
    _applyBombForce(position, radius, power);
    if (mGameState != nullptr) mGameState->_notifyExplosion(position, _objectOf(bomb));
    mRockTargetDirty = true;
    _explodeObjects(position, radius, bomb, explodePipes, destroySpouts);
}

void World::_addBlastParticles(const Vector2& position) {
    for (int i = 0; i < kBlastParticles; ++i) {
        const float jx = randomRange(-1.0f, 1.0f);
        const float jy = randomRange(-1.0f, 1.0f);
        const float s = randomRange(2.0f, 6.0f);
        const float e = randomRange(18.0f, 20.0f);
        if (mEffectParticles == nullptr) continue;
        const float angle = float(std::rand() % 360);
        const int texture = 33 + std::rand() % 2;
        const Vector2 p = position + Vector2(jx, jy);
        int added = -1;
        if (!mEffectParticles->addParticle(0.1f, p, p, angle, Vector2(s, s), Vector2(), Vector2(), 0.5f, 0.0f,
                                           texture, added)) {
            continue;
        }
        Quendal::Particle& blast = mEffectParticles->mParticles[size_t(added)];
        blast.mUserFlag = false;
        blast.mEndSize = Vector2(e, e);
        blast.mFadeOutTime = randomRange(0.15f, 0.5f);
    }
}

// The push is as strong everywhere within the radius; the solver applies it
// in its next step.
void World::_applyBombForce(const Vector2& position, float radius, float power) {
    if (mFluids == nullptr) return;
    const float radiusSquared = radius * radius;
    for (int f = 0; f < TK::NumFluidTypes; ++f) {
        FluidParticleSet& set = *mFluids->getParticlesForFluid(f);
        for (int i = 0; i <= set.mHighestIndex && i < set.mCapacity; ++i) {
            if (!set.mAlive[size_t(i)]) continue;
            const Vector2 d = set.mPos[size_t(i)] - position;
            const float distanceSquared = d.lengthSquared();
            if (!(distanceSquared < radiusSquared)) continue;
            const float length = std::sqrt(distanceSquared);
            set.mForce[size_t(i)] += (length > 1e-8f ? d / length : d) * power;
        }
    }
}

void World::_explodeObjects(const Vector2& position, float radius, const Bomb* bomb, bool explodePipes,
                            bool destroySpouts) {
    for (size_t i = 0; i < mObjects.size(); ++i) {
        InteractiveObject* object = mObjects[i];
        if (bomb != nullptr && sameObject(bomb, object)) continue;
        const float d = (object->getWorldPosition() - position).length();
        switch (object->mObjectType) {
            case InteractiveObject::OT_BOMB: {
                Bomb* other = static_cast<Bomb*>(object);
                if (d < radius + other->mBlastRadius) other->setToExplode(true);
                break;
            }
            case InteractiveObject::OT_STAR_SEED:
                if (d < radius + float(TK::GNOME_CUT_RADIUS) * mCellSize && !object->mDead)
                    static_cast<StarSeed*>(object)->killMe();
                break;
            case InteractiveObject::OT_ICY_HOT:
                if (d < radius && !object->mDead) {
                    object->mDead = true;
                    for (auto it = mIcyHots.begin(); it != mIcyHots.end(); ++it) {
                        if (sameObject(*it, object)) {
                            mIcyHots.erase(it);
                            break;
                        }
                    }
                }
                break;
            case InteractiveObject::OT_PIPE:
                if (explodePipes) _explodePipeEnds(*static_cast<Pipe*>(object), position, radius);
                break;
            case InteractiveObject::OT_SPOUT:
                if (destroySpouts && d <= radius) object->mDead = true;
                break;
            case InteractiveObject::OT_WATER_BALLOON:
                if (d < radius && !object->mDead) static_cast<WaterBalloon*>(object)->doPop(kPopExplosion);
                break;
            default:
                break;
        }
    }
}

// Each end within the radius (first the start, then the end) sets the chain
// off; a pipe already exploding keeps the chain it runs. A track laid along
// a motor path keeps no path of its own, so it has no ends to reach.
void World::_explodePipeEnds(Pipe& pipe, const Vector2& position, float radius) {
    if (pipe.mDead || pipe.mPath.empty()) return;
    const float ends[2] = {0.0f, 1.0f};
    for (float t : ends) {
        const Vector2 end = pipe.transformPoint(pipe._interpPosition(t));
        if ((end - position).length() <= radius) pipe.explode(end);
    }
}

unsigned World::explodePool(const ParticleDescription& seed, float hScale) {
    if (!_isLiveParticle(seed)) return 0;
    std::set<unsigned> pool;
    _addParticleAndNeighbors(seed, hScale, pool, mFluids->getParticlesForFluid(seed.fluid), ConsiderPoolAny());
    FluidParticleSet& set = *mFluids->getParticlesForFluid(seed.fluid);
    Vector2 sum;
    for (unsigned index : pool) {
        sum += set.mPos[index];
        mFluids->removeParticle(ParticleDescription(seed.fluid, int(index)));
    }
    const Vector2 centre = sum * (1.0f / float(pool.size()));
    float t = (float(pool.size()) - float(TK::MIX_EXPLOSION_PARTICLES_MIN)) /
              float(TK::MIX_EXPLOSION_PARTICLES_MAX - TK::MIX_EXPLOSION_PARTICLES_MIN);
    t = t > 0.0f ? std::min(1.0f, t) : 0.0f;
    _goExplosion(centre,
                 TK::MIX_EXPLOSION_RADIUS_MIN + t * (TK::MIX_EXPLOSION_RADIUS_MAX - TK::MIX_EXPLOSION_RADIUS_MIN),
                 TK::MIX_EXPLOSION_POWER_MIN + t * (TK::MIX_EXPLOSION_POWER_MAX - TK::MIX_EXPLOSION_POWER_MIN),
                 nullptr, false, false);
    return unsigned(pool.size());
}

}  // namespace Tovik
