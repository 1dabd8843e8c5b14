// Pool operations at full fluid capacity: 400 particles each of steam, water
// and black ooze, settled in a rock box. Measured: a pool search over the
// whole water body (and, for comparison, the same search scanning every slot
// for every member), freezing that body, and exploding the whole ooze body.
// Every operation that changes the level runs on a fresh copy of the settled
// state; the copying is not timed.

#include "World/World.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/Particles/ParticleSet.h"
#include "Math/VectorTools.h"
#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

using namespace Tovik;
using Quendal::FluidParticleSet;
using Quendal::Vector2;

namespace {

const int kColumns = 80;
const int kRows = 60;
const float kCellSize = 0.8f;
// With two wall cells on each side, columns 0, 1, 78 and 79 and rows 0, 1, 58 and 59 are rock,
// which leaves 76 by 56 empty cells.
const int kWall = 2;  // rock cells around the box

// What restore() needs to place one live particle again. Mass is left out because it is looked up
// from the fluid's description, as add() does.
struct Saved {
    int fluid;
    Vector2 pos, oldPos;
    float temperature;
};

// One world whose grids are made here rather than from a terrain image, so
// that the benchmark needs no GL context.
struct Level {
    std::unique_ptr<World> world;
    // Snapshot of the grid taken before settling; restore() copies it back over whatever a freeze
    // or an explosion did to the cells.
    std::vector<World::MaterialInfo> terrain;
    std::vector<Saved> particles;
    Vector2 boxMin, boxMax;

    // Builds the grids first and settles last, since settle() reads the bounds and the box
    // corners. At 80 by 60 cells of 0.8 the world spans 64 by 48 around the origin, from (-32,
    // -24) to (32, 24).
    Level() : world(new World(kCellSize, kColumns)) {
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
        World& w = *world;
        const Vector2 half(kColumns * kCellSize * 0.5f, kRows * kCellSize * 0.5f);
        w.mBounds = Quendal::AABB(-half, half);
        const Vector2 topLeft(-half.X, half.Y);
        // The height is negative because rows count downwards from the top left corner, so row 0
        // is the highest.
        w.mGrid = new Grid(topLeft, kColumns * kCellSize, -kRows * kCellSize, kColumns, kRows);
        w.mMaterialGrid = new IndexGrid<World::MaterialInfo>(kColumns, kRows);
        const int blocks = 1 << TK::VIS_BLOCK_SHIFT_SIZE;
        // The shift rounds down, so one more block covers the cells left over. Were the shift 3,
        // 60 rows would give 7 whole blocks and an eighth for the last 4 rows.
        const int blockColumns = (kColumns >> TK::VIS_BLOCK_SHIFT_SIZE) + 1;
        const int blockRows = (kRows >> TK::VIS_BLOCK_SHIFT_SIZE) + 1;
        w.mVisBlockGrid = new Grid(topLeft, blocks * kCellSize * blockColumns, -(blocks * kCellSize * blockRows),
                                   blockColumns, blockRows);
        w.mVisBlockRedraw = new IndexGrid<int>(blockColumns, blockRows);
        w.mDiggableMaterials.assign(1, TK::MT_Dirt);
        for (int y = 0; y < kRows; ++y) {
            for (int x = 0; x < kColumns; ++x) {
                const bool wall = x < kWall || y < kWall || x >= kColumns - kWall || y >= kRows - kWall;
                World::MaterialInfo& info = w.mMaterialGrid->mData[x + y * kColumns];
                info.mMaterial = uint8_t(wall ? TK::MT_Rock : TK::MT_Empty);
                info.mCollisionStatus = uint8_t(wall ? World::CS_SOLID : World::CS_EMPTY);
                // Each cell starts as its own nearest edge, with its own position as segment
                // start, so both fields refer to a place inside the grid.
                info.mSegmentStart = w.mGrid->getCellPos(GridCell(x, y));
                info.mNearestEdgeCell = x + y * kColumns;
            }
        }
        terrain.assign(w.mMaterialGrid->mData, w.mMaterialGrid->mData + kColumns * kRows);
        // The extra 0.1 keeps clamped particles inside the empty cells rather than on the rock's
        // border: 2 * 0.8 + 0.1 = 1.7 from the world's edge, so x runs from -30.3 to 30.3 and y
        // from -22.3 to 22.3.
        boxMin = -half + Vector2(kWall * kCellSize + 0.1f, kWall * kCellSize + 0.1f);
        boxMax = half - Vector2(kWall * kCellSize + 0.1f, kWall * kCellSize + 0.1f);
        settle();
    }

    // Takes the place of the terrain collisions. Slots up to mHighestIndex may be dead, so each is
    // checked before its position is touched.
    void clampToBox() {
        for (Fluid& fluid : world->mFluids->mFluids) {
            FluidParticleSet& set = *fluid.mParticles;
            for (int i = 0; i <= set.mHighestIndex; ++i) {
                if (!set.mAlive[size_t(i)]) continue;
                Vector2& p = set.mPos[size_t(i)];
                p.X = std::min(std::max(p.X, boxMin.X), boxMax.X);
                p.Y = std::min(std::max(p.Y, boxMin.Y), boxMax.Y);
            }
        }
    }

    // One fixed step in the world's order. The clamp follows each constraint pass because the
    // constraints can push particles out of the box again.
    void step() {
        world->mFluids->update(TK::PhysicsUpdateRate);
        for (int pass = 0; pass < 2; ++pass) {
            world->mFluids->applyParticleConstraints();
            clampToBox();
        }
    }

    // Water and ooze side by side on the floor, steam above them.
    void settle() {
        Quendal::ValueTweaker::mTweakables.clear();
        // A fixed seed gives std::rand the same sequence on each run, so the settled pools can be
        // compared between runs.
        std::srand(1);
        world->mFluids = new Fluids(TK::NUM_PARTICLES, world->mBounds);
        for (int i = 0; i < TK::NUM_PARTICLES; ++i) {
            // Rows of 20: particle 45 has x = 5 and y = 2, which puts water at (7.0, 3.4) from the
            // box's lower left corner. The widest row, steam, ends at 1 + 19 * 2.9 = 56.1, within
            // the box's 60.6.
            const float x = float(i % 20), y = float(i / 20);
            add(TK::FT_Water, boxMin + Vector2(1.0f + x * 1.2f, 1.0f + y * 1.2f));
            add(TK::FT_BlackOoze, boxMin + Vector2(31.0f + x * 1.2f, 1.0f + y * 1.2f));
            add(TK::FT_Steam, boxMin + Vector2(1.0f + x * 2.9f, 30.0f + y * 0.6f));
        }
        for (int i = 0; i < 900; ++i) step();
        particles.clear();
        // Saved fluid by fluid and in slot order, live particles only, so what was lost while
        // settling stays lost in each copy.
        for (int f = 0; f < TK::NumFluidTypes; ++f) {
            FluidParticleSet& set = *world->mFluids->getParticlesForFluid(f);
            for (int i = 0; i <= set.mHighestIndex; ++i) {
                if (set.mAlive[size_t(i)])
                    particles.push_back({f, set.mPos[size_t(i)], set.mOldPos[size_t(i)], set.mTemperature[size_t(i)]});
            }
        }
    }

    void add(int fluid, const Vector2& p) {
        world->mFluids->addParticle(fluid, TK::FluidDescriptions[fluid].mMass, p, 0.0f);
    }

    // The settled state again, the fluid grid kept by one step as it is
    // during play.
    void restore() {
        World& w = *world;
        // The particle sets go with the old Fluids, so a reference to a set or a seed index taken
        // before restore() must not be used after it.
        delete w.mFluids;
        w.mFluids = new Fluids(TK::NUM_PARTICLES, w.mBounds);
        for (const Saved& s : particles)
            w.mFluids->addParticle(s.fluid, TK::FluidDescriptions[s.fluid].mMass, s.pos, s.oldPos, s.temperature);
        step();
        std::copy(terrain.begin(), terrain.end(), w.mMaterialGrid->mData);
        // Ice, dirt and effect particles left by the previous operation are dropped too, or they
        // would carry over into the next measured one.
        w.mIceParticleCells.clear();
        w.mDirtParticleCells.clear();
        delete w.mEffectParticles;
        w.mEffectParticles = new Quendal::ParticleSet(200);
    }

    // A water particle in the middle of the body.
    ParticleDescription waterSeed() {
        // The middle is that of the slot range: a highest index of 399 gives slot 199.
        FluidParticleSet& set = *world->mFluids->getParticlesForFluid(TK::FT_Water);
        return ParticleDescription(TK::FT_Water, set.mHighestIndex / 2);
    }
};

// Built on the first call and then shared, so the 900 settling steps run once for all the
// benchmarks. Each of them has to call restore() before measuring, as another may have changed the
// level.
Level& level() {
    static Level shared;
    return shared;
}

// The search as the plain definition states it, every slot for every member.
void plainSearch(World& w, int fluid, int d, float hScale, std::set<unsigned>& pool) {
    // Entered before the scan, so the set also marks visited particles and the recursion ends even
    // where neighbors reach each other. The depth can grow to the size of the pool.
    pool.insert(unsigned(d));
    FluidParticleSet& set = *w.mFluids->getParticlesForFluid(fluid);
    const Vector2 a = set.mPos[size_t(d)], a0 = set.mOldPos[size_t(d)];
    const float reach = hScale * TK::FluidDescriptions[fluid].mH;
    // Neighbors more than two cells apart (1.6, compared squared as 2.56) count only if the cell
    // halfway between their present positions has material 0, so a pool does not join through a
    // wall.
    const float far = 2.0f * w.mCellSize;
    for (int g = 0; g <= set.mHighestIndex; ++g) {
        if (g == d || !set.mAlive[size_t(g)]) continue;
        const float s = Quendal::VectorTools::distanceBetweenLineSegmentsSquared(a, a0, set.mPos[size_t(g)],
                                                                                set.mOldPos[size_t(g)]);
        if (s >= reach * reach) continue;
        if (s > far * far) {
            const GridCell m = w.mGrid->getCellForPos(set.mPos[size_t(g)] + (a - set.mPos[size_t(g)]) * 0.5f);
            if (w.mMaterialGrid->mData[m.X + m.Y * kColumns].mMaterial != 0) continue;
        }
        // Membership is tested last, so known members still cost a distance test: a body of 400
        // takes 400 * 399 = 159,600 of them.
        if (pool.count(unsigned(g)) == 0) plainSearch(w, fluid, g, hScale, pool);
    }
}

void BM_PoolSearch(benchmark::State& state) {
    Level& l = level();
    // Once is enough here, since the search writes only to the pool set.
    l.restore();
    World& w = *l.world;
    const ParticleDescription seed = l.waterSeed();
    size_t size = 0;
    for (auto _ : state) {
        // A new set for each iteration, as particles already in it would count as visited. Its
        // allocations and release are part of the time.
        std::set<unsigned> pool;
        w._addParticleAndNeighbors(seed, TK::POOL_H_SCALE_STANDARD, pool,
                                   w.mFluids->getParticlesForFluid(TK::FT_Water), World::ConsiderPoolAny());
        size = pool.size();
        benchmark::DoNotOptimize(size);
    }
    state.counters["pool"] = double(size);
}

void BM_PoolSearchScanningEverySlot(benchmark::State& state) {
    Level& l = level();
    l.restore();
    World& w = *l.world;
    const ParticleDescription seed = l.waterSeed();
    size_t size = 0;
    for (auto _ : state) {
        std::set<unsigned> pool;
        // Same seed slot and reach scale as BM_PoolSearch, so the two pool counters can be
        // compared along with the times.
        plainSearch(w, TK::FT_Water, seed.index, TK::POOL_H_SCALE_STANDARD, pool);
        size = pool.size();
        benchmark::DoNotOptimize(size);
    }
    state.counters["pool"] = double(size);
}

void BM_FreezeWaterBody(benchmark::State& state) {
    Level& l = level();
    unsigned size = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Freezing uses up the water, so each iteration needs its own copy, and the seed is picked
        // only once that copy exists.
        l.restore();
        const ParticleDescription seed = l.waterSeed();
        state.ResumeTiming();
        size = l.world->changePoolTemperature(seed, World::TC_COOL, TK::POOL_H_SCALE_STANDARD, false);
        benchmark::DoNotOptimize(size);
    }
    state.counters["pool"] = double(size);
}

void BM_ExplodeOozeBody(benchmark::State& state) {
    Level& l = level();
    unsigned size = 0;
    for (auto _ : state) {
        state.PauseTiming();
        l.restore();
        FluidParticleSet& ooze = *l.world->mFluids->getParticlesForFluid(TK::FT_BlackOoze);
        // Chosen as waterSeed() does, from the middle of the ooze's slots, after restore() has
        // replaced the set.
        const ParticleDescription seed(TK::FT_BlackOoze, ooze.mHighestIndex / 2);
        state.ResumeTiming();
        size = l.world->explodePool(seed, 2.0f);
        benchmark::DoNotOptimize(size);
    }
    state.counters["pool"] = double(size);
}

}  // namespace

// The library may call a benchmark several times to find its iteration count; each call restores
// the level, but none settles it again.
BENCHMARK(BM_PoolSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PoolSearchScanningEverySlot)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FreezeWaterBody)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ExplodeOozeBody)->Unit(benchmark::kMicrosecond);
