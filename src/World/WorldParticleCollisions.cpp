// The fluid particles against the level: leaving the level rectangle, feeding
// algae, bouncing off the terrain outline, cooling on ice and heating on coal,
// entering objects that take part in the fluid; and the reactions the solver
// reports between water or steam and black ooze and between two oozes.

#include "World/World.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Interactive/InteractiveObject.h"
#include "Math/Random.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Tovik {

using Quendal::randomSpin;
using Quendal::randomRange;
using Quendal::FluidParticleSet;
using Quendal::Vector2;

namespace {

// How far a particle's newest trail points are searched for a way back out
// of solid terrain.
const int kTrailLookBack = 4;

// Solid interior: a cell with no segment to push a particle out by. Outside
// the level nothing is solid (leaving it is handled on its own).
bool inSolidCell(const World& world, const Vector2& p) {
    if (!world.mBounds.contains(p)) return false;
    const GridCell c = world.mGrid->getCellForPos(p);
    const IndexGrid<World::MaterialInfo>& cells = *world.mMaterialGrid;
    return cells.mData[c.X + c.Y * cells.mWidth].mCollisionStatus == World::CS_SOLID;
}

bool solidCellAt(const IndexGrid<World::MaterialInfo>& cells, int x, int y) {
    if (x < 0 || y < 0 || x >= cells.mWidth || y >= cells.mHeight) return false;
    return cells.mData[x + y * cells.mWidth].mCollisionStatus != World::CS_EMPTY;
}

}  // namespace

bool World::_isLiveParticle(const ParticleDescription& d) const {
    if (mFluids == nullptr || d.fluid < 0 || d.fluid >= TK::NumFluidTypes || d.index < 0) return false;
    const FluidParticleSet& set = *mFluids->mFluids[size_t(d.fluid)].mParticles;
    return d.index < set.mCapacity && set.mAlive[size_t(d.index)] != 0;
}

// Most particles lie inside the level in empty cells, where nothing happens:
// the loop settles those with one cell lookup and hands the rest on.
void World::_resolveParticleCollisions() {
    if (mFluids == nullptr || mGrid == nullptr || mMaterialGrid == nullptr) return;
    const MaterialInfo* cells = mMaterialGrid->mData;
    const int columns = mMaterialGrid->mWidth;
    const Quendal::AABB bounds = mBounds;
    const float cellWidth = mGrid->mCellWidthAbs;
    const float cellHeight = mGrid->mCellHeightAbs;
    for (int f = 0; f < TK::NumFluidTypes; ++f) {
        FluidParticleSet& set = *mFluids->mFluids[size_t(f)].mParticles;
        if (set.mCount <= 0) continue;
        // The highest index is read again every time: removals lower it.
        for (int i = 0; i <= set.mHighestIndex; ++i) {
            if (!set.mAlive[size_t(i)]) continue;
            Vector2 p = set.mPos[size_t(i)];
            bool outside = p.X > bounds.Max.X || p.X < bounds.Min.X || p.Y < bounds.Min.Y || p.Y > bounds.Max.Y;
            // A motion of more than a cell can pass terrain without ending in
            // it, and one that ends outside the level may have left through
            // terrain: those follow their path through the cells. (Up to a
            // cell, a motion ends in a cell next to its start, and the rules
            // below meet any terrain there.)
            const Vector2 from = set.mOldPos[size_t(i)];
            if ((outside || !(std::fabs(p.X - from.X) <= cellWidth && std::fabs(p.Y - from.Y) <= cellHeight)) &&
                _stopAtTerrainOnPath(f, i, from, p)) {
                p = set.mPos[size_t(i)];
                outside = p.X > bounds.Max.X || p.X < bounds.Min.X || p.Y < bounds.Min.Y || p.Y > bounds.Max.Y;
            }
            if (outside) {
                _particleLeftLevel(f, i);
                continue;
            }
            const GridCell c = mGrid->getCellForPos(p);
            const MaterialInfo& m = cells[c.X + c.Y * columns];
            if (m.mMaterial == TK::MT_Algae || m.mCollisionStatus == CS_EDGE || m.mCollisionStatus == CS_SOLID)
                _collideParticleWithTerrain(f, i, c);
        }
    }
}

// The path is walked cell by cell (in cell units, where the cells are unit
// squares) over the part of it inside the level. It stops at the first edge
// cell whose segment it crosses from the open side to the solid one, or else
// at the first solid cell it enters from outside terrain. At an edge the
// particle is set on the segment and collides with it as at the end of any
// step (so it bounces off with its motion damped); at a solid cell with no
// segment crossed on the way it stops dead just before the cell. A path
// that never meets terrain inside the level is left alone, so only a
// particle that leaves through open space is lost.
bool World::_stopAtTerrainOnPath(int f, int i, const Vector2& from, const Vector2& to) {
    const Grid& g = *mGrid;
    const float x0 = (from.X - g.mOrigin.X) / g.mCellWidth, y0 = (from.Y - g.mOrigin.Y) / g.mCellHeight;
    const float dx = (to.X - g.mOrigin.X) / g.mCellWidth - x0, dy = (to.Y - g.mOrigin.Y) / g.mCellHeight - y0;
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(dx) || !std::isfinite(dy)) return false;
    // The part of the path inside the grid: t from t0 to t1.
    float t0 = 0.0f, t1 = 1.0f;
    const auto clip = [&](float start, float delta, float size) {
        if (delta == 0.0f) return start >= 0.0f && start <= size;
        float a = (0.0f - start) / delta, b = (size - start) / delta;
        if (a > b) std::swap(a, b);
        t0 = std::max(t0, a);
        t1 = std::min(t1, b);
        return t0 <= t1;
    };
    if (!clip(x0, dx, float(g.mColumns)) || !clip(y0, dy, float(g.mRows))) return false;

    const float infinity = std::numeric_limits<float>::infinity();
    int cx = std::clamp(int(std::floor(x0 + dx * t0)), 0, g.mColumns - 1);
    int cy = std::clamp(int(std::floor(y0 + dy * t0)), 0, g.mRows - 1);
    const int stepX = dx > 0.0f ? 1 : -1, stepY = dy > 0.0f ? 1 : -1;
    const float deltaX = dx != 0.0f ? 1.0f / std::fabs(dx) : infinity;
    const float deltaY = dy != 0.0f ? 1.0f / std::fabs(dy) : infinity;
    float nextX = dx != 0.0f ? (float(cx + (dx > 0.0f ? 1 : 0)) - x0) / dx : infinity;
    float nextY = dy != 0.0f ? (float(cy + (dy > 0.0f ? 1 : 0)) - y0) / dy : infinity;
    const Vector2 motion = to - from;
    const auto at = [&](float t) { return from + motion * t; };
    FluidParticleSet& set = *mFluids->mFluids[size_t(f)].mParticles;
    float enter = t0;
    bool inSolid = false;
    // Each step moves one cell along the path: at most a row and a column's
    // worth of cells.
    for (int visited = 0; visited <= g.mColumns + g.mRows; ++visited) {
        const float exit = std::min(std::min(nextX, nextY), t1);
        const MaterialInfo& m = mMaterialGrid->mData[cx + cy * mMaterialGrid->mWidth];
        if (m.mCollisionStatus == CS_SOLID) {
            if (!inSolid && visited > 0) {
                // Back off a thousandth of a cell, so it lies in the cell before.
                const float length = std::sqrt(dx * dx + dy * dy);
                const Vector2 stop = at(std::max(t0, enter - 0.001f / length));
                set.mPos[size_t(i)] = stop;
                set.mOldPos[size_t(i)] = stop;
                return true;
            }
            inSolid = true;
        } else {
            inSolid = false;
        }
        if (m.mCollisionStatus == CS_EDGE) {
            const Vector2 a = m.mSegmentStart;
            Vector2 u = m.mSegmentEnd - a;
            const float length = u.length();
            if (length > 1e-8f) u = u / length;
            const Vector2 n(-u.Y, u.X);
            const float sideIn = (at(enter) - a).dot(n), sideOut = (at(exit) - a).dot(n);
            if (sideIn >= 0.0f && sideOut < 0.0f) {
                const Vector2 onSegment = at(enter + (exit - enter) * (sideIn / (sideIn - sideOut)));
                set.mPos[size_t(i)] = onSegment;
                set.mOldPos[size_t(i)] = onSegment - motion;
                _collideWithSegment(f, i, m);
                return true;
            }
        }
        if (exit >= t1) return false;
        if (nextX < nextY) {
            cx += stepX;
            enter = nextX;
            nextX += deltaX;
        } else {
            cy += stepY;
            enter = nextY;
            nextY += deltaY;
        }
        if (cx < 0 || cy < 0 || cx >= g.mColumns || cy >= g.mRows) return false;
    }
    return false;
}

// Removes a particle that left the level rectangle, with a splash; true when
// the particle needs nothing more this pass (removed, or beyond the top or
// bottom where it may stay), false when it lies inside the level.
bool World::_particleLeftLevel(int f, int i) {
    FluidParticleSet& set = *mFluids->mFluids[size_t(f)].mParticles;
    const Vector2 p = set.mPos[size_t(i)];
    Vector2 offset;
    if (p.X > mBounds.Max.X || p.X < mBounds.Min.X) {
        if (f == TK::FT_Water) {
            mSplashTimer = 0.0f;
            mWaterLost = true;
        }
        offset = p.X > mBounds.Max.X ? Vector2(-3.5f, 1.5f) : Vector2(3.5f, 1.5f);
    } else if (p.Y < mBounds.Min.Y) {
        if (f == TK::FT_Steam && !mBonusLevel) return true;
        if (f == TK::FT_Water) mWaterLost = true;
        offset = Vector2(0.0f, 3.5f);
    } else if (p.Y > mBounds.Max.Y) {
        const bool leaves = f == TK::FT_Steam || mBonusLevel;
        if (!leaves || !(mRemoveAtTop || p.Y > mTopRemovalHeight)) return true;
        offset = Vector2(0.0f, -3.5f);
    } else {
        return false;
    }

    mFluids->removeParticle(ParticleDescription(f, i));
    const bool splash = rand() % 3 == 0 || mSplashTimer > 1.0f;
    if (splash && mEffectParticles != nullptr) {
        const float jitterX = randomRange(-3.0f, 3.0f);
        const float jitterY = randomRange(-3.0f, 3.0f);
        const Vector2 at = p + offset + Vector2(jitterX, jitterY);
        const float angle = randomRange(150.0f, 190.0f);
        const float life = randomRange(0.4f, 0.6f);
        int index = -1;
        if (mEffectParticles->addParticle(1.0f, at, at, angle, Vector2(5.0f, 5.0f), Vector2(), Vector2(), life, 0.0f,
                                          32, index))
            mEffectParticles->mParticles[size_t(index)].mUserFlag = false;
    }
    return true;
}

// A particle in algae or in a terrain cell: c is its cell.
void World::_collideParticleWithTerrain(int f, int i, const GridCell& c) {
    MaterialInfo& m = mMaterialGrid->mData[c.X + c.Y * mMaterialGrid->mWidth];

    if (m.mMaterial == TK::MT_Algae) {
        _particleInAlgae(f, i, c);
        return;
    }
    if (m.mCollisionStatus != CS_EDGE && m.mCollisionStatus != CS_SOLID) return;

    const FluidParticleSet& set = *mFluids->mFluids[size_t(f)].mParticles;
    const Vector2 enteredAt = set.mPos[size_t(i)];
    const Vector2 cameFrom = set.mOldPos[size_t(i)];
    const MaterialInfo* edge = &m;
    if (m.mCollisionStatus == CS_SOLID) edge = _findEdgeFromTrail(f, i, m);
    if (edge != nullptr) _collideWithSegment(f, i, *edge);
    _keepOutOfSolid(f, i, enteredAt, cameFrom);
    _reactWithTerrain(f, i, c, m);
}

// The rules above can leave a particle inside solid terrain (a segment whose
// normal faces the solid, a trail point in a cell that has since filled in),
// and from there the trail rule carries it on through dirt and rock. So a
// particle that ends up in a solid cell goes back to its last free position:
// where this step began, else its newest trail point clear of solid cells.
// The part of its motion that ran into the solid is dropped; the rest is
// kept, so it slides along the wall. With nowhere free to go back to, the
// rules above stand.
void World::_keepOutOfSolid(int f, int i, const Vector2& enteredAt, const Vector2& cameFrom) {
    FluidParticleSet& set = *mFluids->mFluids[size_t(f)].mParticles;
    if (!inSolidCell(*this, set.mPos[size_t(i)])) return;
    const FluidParticleSet::Trail& trail = set.mTrail[size_t(i)];
    Vector2 free = cameFrom;
    for (int k = 0; inSolidCell(*this, free); ++k) {
        if (k == kTrailLookBack) {
            _moveToNearestEmptyCell(f, i);
            return;
        }
        free = trail[size_t(k)];
    }
    const GridCell from = mGrid->getCellForPos(free);
    const GridCell to = mGrid->getCellForPos(enteredAt);
    bool blockX = to.X != from.X && solidCellAt(*mMaterialGrid, to.X, from.Y);
    bool blockY = to.Y != from.Y && solidCellAt(*mMaterialGrid, from.X, to.Y);
    // Only the corner cell was solid, or the cell itself filled in: no way on.
    if (!blockX && !blockY) blockX = blockY = true;
    Vector2 v = enteredAt - cameFrom;
    if (blockX) v.X = 0.0f;
    if (blockY) v.Y = 0.0f;
    set.mPos[size_t(i)] = free;
    set.mOldPos[size_t(i)] = free - v;
}

// A particle whose whole recent path filled in round it (a pool freezing
// over it) is set, at rest, in the nearest empty cell; with none near, the
// rules above stand.
void World::_moveToNearestEmptyCell(int f, int i) {
    FluidParticleSet& set = *mFluids->mFluids[size_t(f)].mParticles;
    const GridCell own = mGrid->getCellForPos(set.mPos[size_t(i)]);
    const GridCell empty = _getClosestGridCell(own, TK::GRID_NEAREST_SEARCH_MAX_RADIUS, TK::MT_Empty);
    if (empty == own) return;
    set.mPos[size_t(i)] = mGrid->getCellPos(empty);
    set.mOldPos[size_t(i)] = set.mPos[size_t(i)];
}

// Algae takes in water and ooze; water makes it grow into the nearest empty
// cell. Steam drifts through.
void World::_particleInAlgae(int f, int i, const GridCell& c) {
    _flagCellForRedraw(c);
    if (f == TK::FT_Steam) return;
    FluidParticleSet& set = *mFluids->mFluids[size_t(f)].mParticles;
    const Vector2 p = set.mPos[size_t(i)];
    mFluids->removeParticle(ParticleDescription(f, i));
    if (f != TK::FT_Water) return;

    MaterialInfo& m = mMaterialGrid->mData[c.X + c.Y * mMaterialGrid->mWidth];
    m.mAlgaeFeed += 1;
    if (m.mAlgaeFeed >= TK::ALGAE_GROW_COUNT) {
        const GridCell grown = _getClosestGridCell(c, TK::GRID_NEAREST_SEARCH_MAX_RADIUS, TK::MT_Empty);
        mMaterialGrid->mData[grown.X + grown.Y * mMaterialGrid->mWidth].mMaterial = TK::MT_Algae;
        m.mAlgaeFeed = 0;
        _addAlgaeDot(grown);
        _flagCellForRedraw(grown);
    }
    if (mEffectParticles == nullptr) return;
    const float jitterX = randomRange(-0.1f, 0.1f);
    const float jitterY = randomRange(-0.1f, 0.1f);
    const float angle = float(rand() % 360);
    const float size = randomRange(0.5f, 1.0f);
    const float life = randomRange(0.9f, 1.1f);
    const float spin = randomSpin(30, 30, 0.0174533f);
    int index = -1;
    mEffectParticles->addParticle(1.0f, p, p + Vector2(jitterX, jitterY), angle, Vector2(size, size), Vector2(),
                                  Vector2(), life, spin, 36, index);
}

// A particle inside solid terrain goes back along its trail: to the newest
// trail point in an empty cell (and stops there: null), or against the
// segment of the first trail point in an edge cell. Without either, the
// nearest edge of the fourth point's cell, or the particle's own cell with the
// particle set back on that point and still moving the way it came.
const World::MaterialInfo* World::_findEdgeFromTrail(int f, int i, const MaterialInfo& own) {
    FluidParticleSet& set = *mFluids->mFluids[size_t(f)].mParticles;
    const FluidParticleSet::Trail& trail = set.mTrail[size_t(i)];
    const int columns = mMaterialGrid->mWidth;
    for (int k = 0; k < kTrailLookBack; ++k) {
        const GridCell tc = mGrid->getCellForPos(trail[size_t(k)]);
        const MaterialInfo& info = mMaterialGrid->mData[tc.X + tc.Y * columns];
        if (info.mCollisionStatus == CS_EMPTY) {
            set.mPos[size_t(i)] = trail[size_t(k)];
            set.mOldPos[size_t(i)] = trail[size_t(k)];
            return nullptr;
        }
        if (info.mCollisionStatus == CS_EDGE) return &info;
    }
    const Vector2 t = trail[size_t(kTrailLookBack - 1)];
    const GridCell tc = mGrid->getCellForPos(t);
    const int nearest = mMaterialGrid->mData[tc.X + tc.Y * columns].mNearestEdgeCell;
    if (nearest >= 0 && nearest < columns * mMaterialGrid->mHeight) return &mMaterialGrid->mData[nearest];
    const Vector2 p = set.mPos[size_t(i)];
    set.mPos[size_t(i)] = t;
    set.mOldPos[size_t(i)] = t + (t - p);
    return &own;
}

// Out to 0.1 in front of the segment's line; the motion into the edge is
// reflected and damped to a fifth, the motion along it kept.
void World::_collideWithSegment(int f, int i, const MaterialInfo& edge) {
    FluidParticleSet& set = *mFluids->mFluids[size_t(f)].mParticles;
    const Vector2 a = edge.mSegmentStart;
    Vector2 u = edge.mSegmentEnd - a;
    const float length = u.length();
    if (length > 1e-8f) u = u / length;
    const Vector2 n(-u.Y, u.X);
    const Vector2 p = set.mPos[size_t(i)];
    if (!((p - a).dot(n) < TK::PARTICLE_COLLISION_RADIUS)) return;

    Vector2 v = p - set.mOldPos[size_t(i)];
    const Vector2 pushed = a + u * (p - a).dot(u) + n * 0.1f;
    const float into = v.dot(n);
    if (into <= 0.0f) {
        const Vector2 reflected = v - n * (2.0f * into);
        v = u * reflected.dot(u) + n * (0.2f * reflected.dot(n));
    }
    set.mPos[size_t(i)] = pushed;
    set.mOldPos[size_t(i)] = pushed - v;
}

// Slow water and steam cool on ice and heat on coal; hot ooze melts the ice
// it touches and dies with it.
void World::_reactWithTerrain(int f, int i, const GridCell& c, const MaterialInfo& m) {
    FluidParticleSet& set = *mFluids->mFluids[size_t(f)].mParticles;
    const bool ice = m.mMaterial == TK::MT_Ice || (m.mCollisionStatus == CS_EDGE && m.mSegmentMaterial == TK::MT_Ice);
    const bool coal =
        m.mMaterial == TK::MT_Coal || (m.mCollisionStatus == CS_EDGE && m.mSegmentMaterial == TK::MT_Coal);
    const ParticleDescription particle(f, i);
    float& temperature = set.mTemperature[size_t(i)];

    if (f == TK::FT_BlackOoze) {
        if (!ice || !(temperature > 0.0f)) return;
        const GridCell iceCell = m.mCollisionStatus == CS_EDGE ? _getClosestGridCell(c, 3, TK::MT_Ice) : c;
        changeMaterialPoolTemperature(iceCell, TC_HEAT);
        if (TK::OOZE_TURN_INERT_AFTER_REACTION)
            changePoolTemperature(particle, TC_NEUTRAL, TK::POOL_H_SCALE_GENEROUS, false);
        else
            _killFluidPool(particle, TK::POOL_H_SCALE_GENEROUS);
        return;
    }

    const float speed = set.mVel[size_t(i)].length();
    if (ice && speed < TK::VEL_THRESHOLD_COOLING) {
        temperature -= TK::TEMP_INCREMENT;
        if (mGameState != nullptr) mGameState->_notifySteamTouchedIce();
        if (f == TK::FT_Steam || temperature <= -TK::TEMP_THRESHOLD) {
            temperature = 0.0f;
            changePoolTemperature(particle, TC_COOL, TK::POOL_H_SCALE_STANDARD, true);
        }
    } else if (coal && speed < TK::VEL_THRESHOLD_HEATING) {
        changePoolTemperature(particle, TC_HEAT, TK::POOL_H_SCALE_STANDARD, true);
    }
}

// Particles inside objects that take part in the fluid; each is looked at
// only through the fluid cells the object's box covers. Removals wait until
// every object has seen its particles. Then the floaters.
void World::_resolveObjectCollisions() {
    if (mFluids == nullptr) return;
    mObjectCollisionRemovals.clear();
    for (size_t o = 0; o < mObjects.size(); ++o) {
        InteractiveObject* object = mObjects[o];
        if (!object->mFluidsCollide) continue;
        GridCell low;
        GridCell high;
        mFluids->getBoundaryFluidCellsForAABB(object->mBoundingBox, low, high);
        for (int y = low.Y; y <= high.Y; ++y) {
            for (int x = low.X; x <= high.X; ++x) {
                GridCell cell(x, y);
                const Fluids::ParticleList& list = mFluids->getParticleListForFluidCell(cell);
                for (size_t k = 0; k < list.size(); ++k) {
                    const ParticleDescription d = list[k];
                    if (!_isLiveParticle(d)) continue;
                    const Vector2 pos = mFluids->mFluids[size_t(d.fluid)].mParticles->mPos[size_t(d.index)];
                    int shape = -1;
                    if (!object->mBoundingBox.contains(pos) || !object->contains(pos, shape)) continue;
                    bool remove = false;
                    object->particleHasCollided(mFluids, d, shape, remove);
                    if (remove) mObjectCollisionRemovals.push_back(d);
                }
            }
        }
    }
    for (size_t k = mObjectCollisionRemovals.size(); k-- > 0;) mFluids->removeParticle(mObjectCollisionRemovals[k]);
    mObjectCollisionRemovals.clear();
    _resolveFloaterCollisions();
}

// Steam and water share one handler against black ooze. The fluids own the
// behaviours from here on.
void World::_setupFluidCollisions() {
    if (mFluids == nullptr) return;
    const struct {
        int a, b;
        void (World::*handler)(void*);
    } pairs[] = {
        {TK::FT_Water, TK::FT_BlackOoze, &World::_fluidCollisionCallback_WaterVsBlackOoze},
        {TK::FT_Steam, TK::FT_BlackOoze, &World::_fluidCollisionCallback_WaterVsBlackOoze},
        {TK::FT_BlackOoze, TK::FT_BlackOoze, &World::_fluidCollisionCallback_BlackOozeVsBlackOoze},
    };
    for (const auto& pair : pairs) {
        Fluids::CollisionBehavior* behavior = new Fluids::CollisionBehavior();
        behavior->mCallback = Quendal::makeCallback(this, pair.handler);
        mFluids->addCollisionBehavior(pair.a, pair.b, behavior);
    }
}

// Cold ooze cools, hot ooze heats the pool of water or steam it touches; when
// that pool changed, the ooze pool dies. Neutral ooze does nothing.
void World::_fluidCollisionCallback_WaterVsBlackOoze(void* records) {
    if (records == nullptr || mFluids == nullptr) return;
    const std::vector<Fluids::FluidCollisionRecord>& list =
        *static_cast<std::vector<Fluids::FluidCollisionRecord>*>(records);
    for (const Fluids::FluidCollisionRecord& record : list) {
        if (!_isLiveParticle(record.a) || !_isLiveParticle(record.b)) continue;
        const float tb = mFluids->mFluids[size_t(record.b.fluid)].mParticles->mTemperature[size_t(record.b.index)];
        if (tb == 0.0f) continue;
        const unsigned changed =
            changePoolTemperature(record.a, tb < 0.0f ? TC_COOL : TC_HEAT, TK::POOL_H_SCALE_GENEROUS, false);
        if (changed < 1 || !_isLiveParticle(record.b)) continue;
        if (TK::OOZE_TURN_INERT_AFTER_REACTION)
            changePoolTemperature(record.b, TC_NEUTRAL, TK::POOL_H_SCALE_STANDARD, false);
        else
            _killFluidPool(record.b, TK::POOL_H_SCALE_GENEROUS);
    }
}

// A neutral ooze pool takes the temperature of the pool it touches; hot and
// cold ooze destroy each other in an explosion that grows with both pools.
// A record whose particles an earlier record already killed is skipped: its
// pools are gone, and searching from a dead particle would explode them
// again.
void World::_fluidCollisionCallback_BlackOozeVsBlackOoze(void* records) {
    if (records == nullptr || mFluids == nullptr) return;
    const std::vector<Fluids::FluidCollisionRecord>& list =
        *static_cast<std::vector<Fluids::FluidCollisionRecord>*>(records);
    const FluidParticleSet& ooze = *mFluids->mFluids[TK::FT_BlackOoze].mParticles;
    for (const Fluids::FluidCollisionRecord& record : list) {
        if (!_isLiveParticle(record.a) || !_isLiveParticle(record.b)) continue;
        const float ta = ooze.mTemperature[size_t(record.a.index)];
        const float tb = ooze.mTemperature[size_t(record.b.index)];
        if (ta == 0.0f && tb != 0.0f) {
            changePoolTemperature(record.a, tb < 0.0f ? TC_COOL : TC_HEAT, TK::POOL_H_SCALE_GENEROUS, false);
        } else if (tb == 0.0f && ta != 0.0f) {
            changePoolTemperature(record.b, ta < 0.0f ? TC_COOL : TC_HEAT, TK::POOL_H_SCALE_GENEROUS, false);
        } else if ((ta < 0.0f && tb > 0.0f) || (ta > 0.0f && tb < 0.0f)) {
            const unsigned na = _killFluidPool(record.a, TK::POOL_H_SCALE_GENEROUS);
            // Both pools may have been one body: then b died with a.
            const unsigned nb = _isLiveParticle(record.b) ? _killFluidPool(record.b, TK::POOL_H_SCALE_GENEROUS) : 0;
            float radius = 0.0f;
            float power = 0.0f;
            _mixExplosionStrength(na + nb, radius, power);
            _goExplosion(record.position, radius, power, nullptr, false, false);
        }
    }
}

void World::_mixExplosionStrength(unsigned particles, float& radius, float& power) {
    const float span = float(TK::MIX_EXPLOSION_PARTICLES_MAX - TK::MIX_EXPLOSION_PARTICLES_MIN);
    const float t = std::min(std::max((float(particles) - float(TK::MIX_EXPLOSION_PARTICLES_MIN)) / span, 0.0f), 1.0f);
    radius = TK::MIX_EXPLOSION_RADIUS_MIN + (TK::MIX_EXPLOSION_RADIUS_MAX - TK::MIX_EXPLOSION_RADIUS_MIN) * t;
    power = TK::MIX_EXPLOSION_POWER_MIN + (TK::MIX_EXPLOSION_POWER_MAX - TK::MIX_EXPLOSION_POWER_MIN) * t;
}

}  // namespace Tovik
