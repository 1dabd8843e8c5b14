// Fluid pools: finding the body of connected fluid around one particle and
// heating, cooling, freezing, converting, killing or removing it as a whole.

#include "World/World.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Interactive/InteractiveObject.h"
#include "Math/AABB.h"
#include "Math/Random.h"
#include "Math/VectorTools.h"
#include "Sound/SoundManager.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"

#include <algorithm>
#include <cstdlib>

namespace Tovik {

using Quendal::randomRange;
using Quendal::randomChance;
using Quendal::FluidParticleSet;
using Quendal::Vector2;

namespace {

// Flags of a slot during one search.
const uint8_t kInPool = 1;
const uint8_t kStray = 2;    // not listed in the grid cell it lies in
const uint8_t kRefused = 4;  // the search's policy does not let it join
// A last step longer than this (world units) makes a particle a stray.
const float kFastStep = 0.5f;

// Pools smaller than this change without a sound.
const unsigned kPoolSoundMinimum = 10;
const int kBoilSoundGroup = 50;
const int kFreezeSoundGroup = 52;
const int kCondenseSoundGroup = 53;
const int kDirtSoundGroup = 52;

Vector2 poolsUnit(const Vector2& v) {
    const float length = v.length();
    return length > 1e-8f ? v / length : v;
}

bool searchesOnward(World::ConsiderPoolAny, float) { return true; }
bool searchesOnward(World::ConsiderPoolFreezing, float temperature) { return temperature <= -TK::TEMP_THRESHOLD; }
bool searchesOnward(World::ConsiderPoolBoiling, float temperature) { return temperature >= TK::TEMP_THRESHOLD; }

// One row of the effects drawn over a changed pool.
struct PoolEffect {
    int firstTexture;
    int lastTexture;
    float chance;
    World::PoolParticleMovement movement;
    float speed;
    float lifeMin, lifeMax;
    float spinMin, spinMax;
    float sizeMin, sizeMax;
    float endSizeMin, endSizeMax;
};

const PoolEffect kOozeHeated1 = {63, 63, 0.2f, World::PPM_OUTWARD_TURNED_CW, 0.05f, 0.6f, 0.8f, -3.0f, 0.0f,
                                 0.8f, 1.3f, 0.0f, 0.3f};
const PoolEffect kOozeHeated2 = {64, 64, 0.6f, World::PPM_OUTWARD, 0.1f, 0.4f, 0.6f, -3.0f, 0.0f,
                                 1.2f, 1.5f, 0.0f, 0.1f};
const PoolEffect kOozeCooled1 = {61, 61, 0.2f, World::PPM_OUTWARD_TURNED_CW, 0.05f, 0.6f, 0.8f, -3.0f, 0.0f,
                                 0.8f, 1.3f, 0.0f, 0.3f};
const PoolEffect kOozeCooled2 = {62, 62, 0.6f, World::PPM_OUTWARD, 0.1f, 0.4f, 0.6f, -3.0f, 0.0f,
                                 1.2f, 1.5f, 0.0f, 0.1f};
const PoolEffect kBoil = {36, 36, 0.2f, World::PPM_OUTWARD, 0.15f, 0.8f, 1.1f, -3.0f, 3.0f, 0.8f, 1.0f, 0.0f, 0.5f};
const PoolEffect kFrost = {54, 58, 0.3f, World::PPM_RANDOM, 0.02f, 1.2f, 1.4f, -1.0f, 1.0f, 1.0f, 1.3f, 0.0f, 0.4f};
const PoolEffect kCondense = {54, 58, 0.4f, World::PPM_LAST_STEP, 0.1f, 0.4f, 0.6f, -3.0f, 3.0f,
                              1.8f, 2.1f, 0.0f, 0.5f};
// The killed-ooze rows take their textures from the pool's temperature.
const PoolEffect kOozeKilled1 = {0, 0, 0.5f, World::PPM_OUTWARD_TURNED_CW, 0.08f, 0.6f, 0.8f, -3.0f, 0.0f,
                                 1.4f, 1.7f, 0.0f, 0.3f};
const PoolEffect kOozeKilled2 = {1, 1, 0.3f, World::PPM_OUTWARD_TURNED_CW, 0.05f, 0.4f, 0.6f, -3.0f, 0.0f,
                                 0.5f, 0.7f, 0.0f, 0.1f};

void addPoolEffect(World& world, const ParticleDescription& seed, const std::set<unsigned>& pool,
                   const PoolEffect& e, int textureOffset = 0) {
    world._addParticlesOverPool(seed, pool, e.firstTexture + textureOffset, e.lastTexture + textureOffset, e.chance,
                                e.movement, e.speed, e.lifeMin, e.lifeMax, e.spinMin, e.spinMax, e.sizeMin,
                                e.sizeMax, e.endSizeMin, e.endSizeMax);
}

void playPoolSound(const std::set<unsigned>& pool, int group) {
    if (pool.size() >= kPoolSoundMinimum)
        Quendal::SoundManager::getInstancePtr()->playSoundFromGroup(group, 1.0f, 1.0f);
}

}  // namespace

// ---------------------------------------------------------------------------
// The search

template <typename Policy>
void World::_addParticleAndNeighbors(const ParticleDescription& d, float hScale, std::set<unsigned>& pool,
                                     FluidParticleSet* set, Policy policy) {
    if (set == nullptr || !_isLiveParticle(d) || set != mFluids->getParticlesForFluid(d.fluid)) return;
    PoolSearchScratch& s = mPoolSearch;
    if (s.depth == 0) {
        _beginPoolSearch(pool, *set);
        // Temperatures do not change during a search, so the policy's answer
        // is taken once per slot.
        for (int i = 0; i <= set->mHighestIndex && i < set->mCapacity; ++i) {
            if (!searchesOnward(policy, set->mTemperature[size_t(i)])) s.flags[size_t(i)] |= kRefused;
        }
    }
    ++s.depth;
    pool.insert(unsigned(d.index));
    s.flags[size_t(d.index)] |= kInPool;

    const Vector2 a = set->mPos[size_t(d.index)];
    const Vector2 a0 = set->mOldPos[size_t(d.index)];
    const float reach = hScale * TK::FluidDescriptions[d.fluid].mH;
    const float reachSquared = reach * reach;
    const float far = 2.0f * mCellSize;
    const float ownStep = s.steps[size_t(d.index)];
    // Two paths closer than reach have end points closer than reach plus both
    // steps; the bound keeps a margin for rounding so that it never rejects a
    // true neighbour.
    const float reachBound = reach * 1.0001f + 1e-4f + ownStep;

    // The candidates as a set of bits, so that they are visited in slot
    // order without sorting; each open visit keeps its own words.
    const size_t firstWord = size_t(s.depth - 1) * size_t(s.words);
    if (s.candidates.size() < firstWord + size_t(s.words)) s.candidates.resize(firstWord + size_t(s.words));
    _gatherPoolCandidates(a, reachBound + s.maxStep, d.fluid, firstWord);
    const size_t deferredStart = s.deferred.size();

    for (int w = 0; w < s.words; ++w) {
        // Deeper visits use words of their own (and may move the array), so
        // this word is read once.
        uint64_t bits = s.candidates[firstWord + size_t(w)];
        for (; bits != 0; bits &= bits - 1) {
            const int g = w * 64 + __builtin_ctzll(bits);
            if (g == d.index || !set->mAlive[size_t(g)]) continue;
            // Without a beam nothing but joining can happen to a particle, so
            // one that has joined or may not join needs no test.
            if (!s.matterBeams && (s.flags[size_t(g)] & (kInPool | kRefused)) != 0) continue;
            const Vector2 gp = set->mPos[size_t(g)];
            const float bound = reachBound + s.steps[size_t(g)];
            if ((gp - a).lengthSquared() > bound * bound) continue;
            const Vector2 gp0 = set->mOldPos[size_t(g)];
            const float distanceSquared = Quendal::VectorTools::distanceBetweenLineSegmentsSquared(a, a0, gp, gp0);
            if (distanceSquared >= reachSquared) continue;
            if (distanceSquared > far * far) {
                const GridCell middle = mGrid->getCellForPos(gp + (a - gp) * 0.5f);
                if (mMaterialGrid->mData[middle.X + middle.Y * mMaterialGrid->mWidth].mMaterial != TK::MT_Empty)
                    continue;
            }
            if (s.matterBeams && _poolPairSplitByBeam(d, a, g)) continue;
            if ((s.flags[size_t(g)] & (kInPool | kRefused)) == 0)
                _addParticleAndNeighbors(ParticleDescription(d.fluid, g), hScale, pool, set, policy);
        }
    }

    // Particles set aside at a beam join without being searched; one that a
    // later visit found lying on the beam is gone and stays out.
    for (size_t k = deferredStart; k < s.deferred.size(); ++k) {
        const int g = s.deferred[k];
        if ((s.flags[size_t(g)] & kInPool) != 0 || !set->mAlive[size_t(g)]) continue;
        pool.insert(unsigned(g));
        s.flags[size_t(g)] |= kInPool;
    }
    s.deferred.resize(deferredStart);
    --s.depth;
}

template void World::_addParticleAndNeighbors<World::ConsiderPoolAny>(const ParticleDescription&, float,
                                                                      std::set<unsigned>&, FluidParticleSet*,
                                                                      ConsiderPoolAny);
template void World::_addParticleAndNeighbors<World::ConsiderPoolFreezing>(const ParticleDescription&, float,
                                                                           std::set<unsigned>&, FluidParticleSet*,
                                                                           ConsiderPoolFreezing);
template void World::_addParticleAndNeighbors<World::ConsiderPoolBoiling>(const ParticleDescription&, float,
                                                                          std::set<unsigned>&, FluidParticleSet*,
                                                                          ConsiderPoolBoiling);

// Notes which particles the fluid grid lists where they lie: the search finds
// those through the grid, and the rest (strays) by looking at each of them.
// A particle that moved far in its last step is taken as a stray too, so that
// one fast particle does not widen every look into the grid.
void World::_beginPoolSearch(const std::set<unsigned>& pool, const FluidParticleSet& set) {
    PoolSearchScratch& s = mPoolSearch;
    s.flags.assign(size_t(set.mCapacity), 0);
    s.steps.assign(size_t(set.mCapacity), 0.0f);
    s.words = (set.mCapacity + 63) / 64;
    for (unsigned index : pool) {
        if (index < s.flags.size()) s.flags[index] |= kInPool;
    }
    s.strays.clear();
    s.deferred.clear();

    const Grid& grid = *mFluids->mGrid;
    float maxStep = 0.0f;
    for (int i = 0; i <= set.mHighestIndex && i < set.mCapacity; ++i) {
        if (!set.mAlive[size_t(i)]) continue;
        const float step = (set.mPos[size_t(i)] - set.mOldPos[size_t(i)]).length();
        s.steps[size_t(i)] = step;
        const GridCell cell = grid.getCellForPos(set.mPos[size_t(i)]);
        if (set.mCellIndex[size_t(i)] != cell.X + cell.Y * grid.mColumns || !(step <= kFastStep)) {
            s.flags[size_t(i)] |= kStray;
            s.strays.push_back(i);
        } else {
            maxStep = std::max(maxStep, step);
        }
    }
    s.maxStep = maxStep;

    s.matterBeams = false;
    float radius = 0.0f;
    for (size_t i = 0; i < mObjects.size() && !s.matterBeams; ++i)
        s.matterBeams = _matterBeamRadius(mObjects[i], radius);
}

// Sets the bits of every particle of the fluid that may lie within range of
// position: those the grid lists in the cells the range covers, and every
// stray. Without a beam, particles already in the pool or refused by the
// policy are left out at once.
void World::_gatherPoolCandidates(const Vector2& position, float range, int fluid, size_t firstWord) {
    PoolSearchScratch& s = mPoolSearch;
    uint64_t* bits = s.candidates.data() + firstWord;
    std::fill(bits, bits + s.words, uint64_t(0));
    const uint8_t skip = s.matterBeams ? kStray : uint8_t(kStray | kInPool | kRefused);
    GridCell low, high;
    mFluids->getBoundaryFluidCellsForAABB(
        Quendal::AABB(position - Vector2(range, range), position + Vector2(range, range)), low, high);
    for (int y = low.Y; y <= high.Y; ++y) {
        for (int x = low.X; x <= high.X; ++x) {
            GridCell cell(x, y);
            for (const ParticleDescription& h : mFluids->getParticleListForFluidCell(cell)) {
                if (h.fluid == fluid && (s.flags[size_t(h.index)] & skip) == 0)
                    bits[h.index >> 6] |= uint64_t(1) << (h.index & 63);
            }
        }
    }
    const uint8_t skipStray = uint8_t(skip & ~kStray);
    for (int g : s.strays) {
        if ((s.flags[size_t(g)] & skipStray) == 0) bits[g >> 6] |= uint64_t(1) << (g & 63);
    }
}

bool World::_poolPairSplitByBeam(const ParticleDescription& d, const Vector2& a, int g) {
    FluidParticleSet& set = *mFluids->getParticlesForFluid(d.fluid);
    const Vector2 gp = set.mPos[size_t(g)];
    std::vector<TK::MaterialType> passNothing;
    RaycastResults hit;
    float radius = 0.0f;
    if (!raycast(a, gp, 0.0f, Quendal::SharedPtr<Quendal::Callback>(), passNothing, hit, false) ||
        hit.object == nullptr || !_matterBeamRadius(hit.object, radius)) {
        return false;
    }
    // The beam's near surface, as a long line through P along the surface.
    const Vector2 p = hit.point + hit.normal * radius;
    const Vector2 along(-hit.normal.Y, hit.normal.X);
    const Vector2 l = p + along * 1000.0f;
    const Vector2 b = p - along * 1000.0f;
    auto side = [&](const Vector2& q) { return (b.Y - l.Y) * (q.X - l.X) - (b.X - l.X) * (q.Y - l.Y); };
    if (side(a) * side(gp) > 0.0f) {
        mPoolSearch.deferred.push_back(g);
        return true;
    }
    RaycastResults back;
    if (raycast(gp, p, 0.0f, Quendal::SharedPtr<Quendal::Callback>(), passNothing, back, false) &&
        back.distance < 0.0001f) {
        mFluids->removeParticle(ParticleDescription(d.fluid, g));
    }
    return true;
}

// ---------------------------------------------------------------------------
// Operations on a pool

unsigned World::changePoolTemperature(const ParticleDescription& seed, TempChange change, float hScale,
                                      bool limitByTemperature) {
    if (!_isLiveParticle(seed)) return 0;
    FluidParticleSet* set = mFluids->getParticlesForFluid(seed.fluid);
    std::set<unsigned> pool;
    if (!limitByTemperature)
        _addParticleAndNeighbors(seed, hScale, pool, set, ConsiderPoolAny());
    else if (change == TC_HEAT)
        _addParticleAndNeighbors(seed, hScale, pool, set, ConsiderPoolBoiling());
    else
        _addParticleAndNeighbors(seed, hScale, pool, set, ConsiderPoolFreezing());

    switch (change) {
        case TC_HEAT:
            if (seed.fluid == TK::FT_BlackOoze) {
                _setPoolTemperature(seed, pool, TK::TEMP_THRESHOLD);
                addPoolEffect(*this, seed, pool, kOozeHeated1);
                addPoolEffect(*this, seed, pool, kOozeHeated2);
            } else if (seed.fluid == TK::FT_Water) {
                _convertPoolToFluidType(seed, pool, TK::FT_Steam);
                playPoolSound(pool, kBoilSoundGroup);
                addPoolEffect(*this, seed, pool, kBoil);
            }
            break;
        case TC_COOL:
            if (seed.fluid == TK::FT_BlackOoze) {
                _setPoolTemperature(seed, pool, -TK::TEMP_THRESHOLD);
                addPoolEffect(*this, seed, pool, kOozeCooled1);
                addPoolEffect(*this, seed, pool, kOozeCooled2);
            } else if (seed.fluid == TK::FT_Water) {
                _freezePool(seed, pool);
            } else {
                _convertPoolToFluidType(seed, pool, TK::FT_Water);
                playPoolSound(pool, kCondenseSoundGroup);
                addPoolEffect(*this, seed, pool, kCondense);
            }
            break;
        case TC_NEUTRAL:
            // Only ever asked of black ooze; any other fluid is made neutral in
            // its own set, never in the ooze's.
            _setPoolTemperature(seed, pool, 0.0f);
            break;
    }
    return unsigned(pool.size());
}

void World::_setPoolTemperature(const ParticleDescription& seed, const std::set<unsigned>& pool, float temperature) {
    FluidParticleSet& set = *mFluids->getParticlesForFluid(seed.fluid);
    for (unsigned index : pool) set.mTemperature[index] = temperature;
}

// Each particle turns the empty cells around its own into ice and is held by
// its cell, which gives it back when the ice melts.
void World::_freezePool(const ParticleDescription& seed, const std::set<unsigned>& pool) {
    FluidParticleSet& set = *mFluids->getParticlesForFluid(seed.fluid);
    const int columns = mGrid->mColumns;
    const int rows = mGrid->mRows;
    for (unsigned index : pool) {
        const GridCell c = mGrid->getCellForPos(set.mPos[index]);
        for (int x = std::max(0, c.X - 1); x <= std::min(columns - 1, c.X + 1); ++x) {
            for (int y = std::max(0, c.Y - 1); y <= std::min(rows - 1, c.Y + 1); ++y) {
                MaterialInfo& info = mMaterialGrid->mData[x + y * columns];
                if (info.mMaterial != TK::MT_Empty) continue;
                info.mMaterial = TK::MT_Ice;
                _flagCellForRedraw(c);
            }
        }
        mFluids->removeParticle(ParticleDescription(seed.fluid, int(index)));
        mIceParticleCells[c] += 1;
    }
    // The removed slots still hold where the particles were and how large.
    addPoolEffect(*this, seed, pool, kFrost);
    playPoolSound(pool, kFreezeSoundGroup);
    if (mGameState != nullptr) mGameState->_notifyMadeIce();
}

unsigned World::_killFluidPool(const ParticleDescription& seed, float hScale) {
    if (!_isLiveParticle(seed)) return 0;
    FluidParticleSet* set = mFluids->getParticlesForFluid(seed.fluid);
    std::set<unsigned> pool;
    _addParticleAndNeighbors(seed, hScale, pool, set, ConsiderPoolAny());
    if (seed.fluid == TK::FT_BlackOoze) {
        // Smoke, then hot or cold bubbles; a neutral pool only smokes.
        const float temperature = set->mTemperature[size_t(seed.index)];
        const int textures = temperature > 0.0f ? 67 : (temperature < 0.0f ? 65 : 52);
        addPoolEffect(*this, seed, pool, kOozeKilled1, textures);
        addPoolEffect(*this, seed, pool, kOozeKilled2, textures);
    }
    for (unsigned index : pool) mFluids->removeParticle(ParticleDescription(seed.fluid, int(index)));
    return unsigned(pool.size());
}

unsigned World::removePool(const ParticleDescription& seed, float hScale) {
    if (!_isLiveParticle(seed)) return 0;
    std::set<unsigned> pool;
    _addParticleAndNeighbors(seed, hScale, pool, mFluids->getParticlesForFluid(seed.fluid), ConsiderPoolAny());
    for (unsigned index : pool) mFluids->removeParticle(ParticleDescription(seed.fluid, int(index)));
    return unsigned(pool.size());
}

unsigned World::changePoolType(const ParticleDescription& seed, TK::FluidType fluid) {
    if (!_isLiveParticle(seed)) return 0;
    std::set<unsigned> pool;
    _addParticleAndNeighbors(seed, TK::POOL_H_SCALE_GENEROUS, pool, mFluids->getParticlesForFluid(seed.fluid),
                             ConsiderPoolAny());
    if (fluid == TK::FT_BlackOoze) _convertPoolToFluidType(seed, pool, fluid);
    return unsigned(pool.size());
}

void World::_convertPoolToFluidType(const ParticleDescription& seed, std::set<unsigned>& pool, TK::FluidType fluid) {
    FluidParticleSet* set = mFluids != nullptr ? mFluids->getParticlesForFluid(seed.fluid) : nullptr;
    if (set == nullptr) return;
    for (unsigned index : pool) {
        if (index >= unsigned(set->mCapacity)) continue;
        set->mTemperature[index] = 0.0f;
        mFluids->changeParticleToFluidType(fluid, ParticleDescription(seed.fluid, int(index)));
    }
}

unsigned World::changePoolToMaterial(const ParticleDescription& seed, const TK::MaterialType& material,
                                     float hScale) {
    if (!_isLiveParticle(seed)) return 0;
    FluidParticleSet& set = *mFluids->getParticlesForFluid(seed.fluid);
    std::set<unsigned> pool;
    _addParticleAndNeighbors(seed, hScale, pool, &set, ConsiderPoolAny());
    if (material != TK::MT_Dirt) return unsigned(pool.size());

    // Steam is thin: each particle of it spreads over more cells.
    const int k = seed.fluid == TK::FT_Steam ? 2 : 1;
    const int columns = mGrid->mColumns;
    const int rows = mGrid->mRows;
    for (unsigned index : pool) {
        const GridCell c = mGrid->getCellForPos(set.mPos[index]);
        for (int x = std::max(0, c.X - k); x <= std::min(columns - 1, c.X + k); ++x) {
            for (int y = std::max(0, c.Y - k); y <= std::min(rows - 1, c.Y + k); ++y) {
                MaterialInfo& info = mMaterialGrid->mData[x + y * columns];
                if (info.mMaterial != TK::MT_Empty) continue;
                info.mMaterial = TK::MT_Dirt;
                _flagCellForRedraw(c);
            }
        }
        mFluids->removeParticle(ParticleDescription(seed.fluid, int(index)));
        mDirtParticleCells[c] += 1;
    }
    playPoolSound(pool, kDirtSoundGroup);
    return unsigned(pool.size());
}

// ---------------------------------------------------------------------------
// Effects

void World::_addParticlesOverPool(const ParticleDescription& seed, const std::set<unsigned>& pool, int firstTexture,
                                  int lastTexture, float chance, PoolParticleMovement movement, float speed,
                                  float lifeMin, float lifeMax, float spinMin, float spinMax, float sizeMin,
                                  float sizeMax, float endSizeMin, float endSizeMax) {
    FluidParticleSet* set = mFluids != nullptr ? mFluids->getParticlesForFluid(seed.fluid) : nullptr;
    if (set == nullptr || pool.empty()) return;
    const bool fromCentre = movement >= PPM_OUTWARD && movement <= PPM_OUTWARD_TURNED_CCW;
    Vector2 centre;
    if (fromCentre) {
        for (unsigned index : pool) {
            if (index < unsigned(set->mCapacity)) centre += set->mPos[index];
        }
        centre = centre / float(pool.size());
    }
    const int textureSpan = std::max(1, lastTexture - firstTexture + 1);

    for (unsigned index : pool) {
        if (index >= unsigned(set->mCapacity)) continue;
        if (!randomChance(chance)) continue;
        const Vector2 p = set->mPos[index];
        const Vector2 u = poolsUnit(p - centre);
        Vector2 q = p;
        switch (movement) {
            case PPM_RANDOM: {
                const float x = randomRange(-1.0f, 1.0f);
                const float y = randomRange(-1.0f, 1.0f);
                q = p - poolsUnit(Vector2(x, y)) * speed;
                break;
            }
            case PPM_OUTWARD:
                q = p - u * speed;
                break;
            case PPM_INWARD:
                q = p + u * speed;
                break;
            case PPM_OUTWARD_TURNED_CW:
                q = p + Vector2(-0.5f * u.X - 0.866025f * u.Y, 0.866025f * u.X - 0.5f * u.Y) * speed;
                break;
            case PPM_OUTWARD_TURNED_CCW:
                q = p + Vector2(-0.5f * u.X + 0.866025f * u.Y, -0.866025f * u.X - 0.5f * u.Y) * speed;
                break;
            case PPM_LAST_STEP:
                q = set->mOldPos[index];
                break;
            default:
                break;
        }
        const Vector2 fluidSize = set->mSize[index];
        const Vector2 size = fluidSize * randomRange(sizeMin, sizeMax);
        const float life = randomRange(lifeMin, lifeMax);
        const float spin = randomRange(spinMin, spinMax);
        const int texture = firstTexture + std::rand() % textureSpan;
        if (mEffectParticles == nullptr) continue;
        int added = -1;
        if (!mEffectParticles->addParticle(1.0f, p, q, 0.0f, size, Vector2(), Vector2(), life, spin, texture, added))
            continue;
        Quendal::Particle& particle = mEffectParticles->mParticles[size_t(added)];
        particle.mUserFlag = false;
        particle.mEndSize = fluidSize * randomRange(endSizeMin, endSizeMax);
    }
}

}  // namespace Tovik
