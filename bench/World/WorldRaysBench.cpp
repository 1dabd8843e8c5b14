// A frame's temperature-ray work in the sandbox at full fluid capacity: the
// fluids fill the lower half of the level; above them three cold rays shoot
// across (one turned twice by mirrors, so its beam has three segments) and a
// matter beam stands over them. Timed per frame: every ray's trace, the
// corruption pass, the crossing and particle searches (every live particle
// against every segment of every ray) and the matter beam's solid. Cold
// beams ending on terrain change nothing, so every frame does the same work.

#include "World/World.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Interactive/Mirror.h"
#include "Interactive/TemperatureRay.h"
#include "Utilities/ValueTweaker.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"
#include "World/WorldBenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace Tovik;
using Quendal::Vector2;

namespace {

const float kFrame = 1.0f / 60.0f;

// The cells the beams run along (with a cell either side, past the beam's
// reach) stay free of fluid, so that no beam fires and every frame does the
// same work.
struct Bands {
    std::vector<int> rows;  // full width
    std::vector<int> rowsRight;  // the open right part only
    std::vector<int> columns;
    bool covers(const GridCell& c) const {
        for (int r : rows) if (std::abs(c.Y - r) <= 1) return true;
        for (int r : rowsRight) if (std::abs(c.Y - r) <= 1 && c.X >= 33) return true;
        for (int k : columns) if (std::abs(c.X - k) <= 1) return true;
        return false;
    }
};

// Every other empty cell takes a particle, steam first, until each fluid is full.
int fillAroundBands(World& world, const Bands& bands) {
    const Grid& grid = *world.mGrid;
    const int order[3] = {TK::FT_Steam, TK::FT_Water, TK::FT_BlackOoze};
    int fluid = 0;
    for (int row = 0; row < grid.mRows && fluid < 3; ++row) {
        for (int column = 0; column < grid.mColumns && fluid < 3; ++column) {
            const GridCell c(column, row);
            if (bands.covers(c) || world.mMaterialGrid->mData[c.X + c.Y * grid.mColumns].mMaterial != TK::MT_Empty)
                continue;
            Quendal::FluidParticleSet& set = *world.mFluids->mFluids[size_t(order[fluid])].mParticles;
            if (set.mCount >= set.mCapacity) {
                ++fluid;
                continue;
            }
            world.mFluids->addParticle(order[fluid], TK::FluidDescriptions[order[fluid]].mMass, grid.getCellPos(c),
                                       0.0f);
        }
    }
    // The basin's own water may lie on a band.
    int count = 0;
    for (int f = 0; f < 3; ++f) {
        Quendal::FluidParticleSet& set = *world.mFluids->mFluids[size_t(f)].mParticles;
        for (int i = 0; i <= set.mHighestIndex; ++i) {
            if (!set.mAlive[size_t(i)]) continue;
            if (bands.covers(grid.getCellForPos(set.mPos[size_t(i)]))) {
                world.mFluids->removeParticle(ParticleDescription(f, i));
                continue;
            }
            ++count;
        }
    }
    return count;
}

TemperatureRay* addRay(World& world, const Vector2& at, float angle, int type) {
    TemperatureRay* ray = new TemperatureRay(at, 0.0f, Vector2(1.0f, 1.0f), world.mFluids);
    ray->mWorld = &world;
    ray->mTemperatureType = type;
    ray->mShapeWidthFactor = type == TemperatureRay::TT_MATTER ? 2.3f : 1.0f;
    ray->mStartOffset = Vector2();
    ray->mRayAngle = angle;
    ray->addShape({Vector2(-1, -1), Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1)});
    world.mObjects.push_back(ray);
    return ray;
}

// A mirror plate at p whose reflecting face points along normal.
void addMirror(World& world, const Vector2& p, const Vector2& normal) {
    Mirror* mirror = new Mirror(p, 0.0f, Vector2(1.0f, 1.0f));
    mirror->mWorld = &world;
    const Vector2 along(normal.Y, -normal.X);
    mirror->addShape({along * -2.0f, along * 2.0f, along * 2.0f - normal, along * -2.0f - normal});
    world.mObjects.push_back(mirror);
}

void BM_WorldRayFrameAtFullCapacity(benchmark::State& state) {
    Quendal::ValueTweaker::mTweakables.clear();
    std::srand(1);
    std::unique_ptr<World> world = BenchSupport::startLevel(state);
    if (!world) return;
    // Sandbox rows 0 to 17 are open (on the right from row 6); dirt lies below.
    Bands bands;
    bands.rows = {1, 4};
    bands.rowsRight = {12, 15};
    bands.columns = {50, 72};
    const int particles = fillAroundBands(*world, bands);
    const Grid& grid = *world->mGrid;
    auto cell = [&](int column, int row) { return grid.getCellPos(GridCell(column, row)); };
    std::vector<TemperatureRay*> rays;
    rays.push_back(addRay(*world, cell(3, 1), 0.0f, TemperatureRay::TT_COLD));
    // Right along row 12, up column 72 at a mirror, left along row 4 at another.
    rays.push_back(addRay(*world, cell(35, 12), 0.0f, TemperatureRay::TT_COLD));
    const Vector2 d = Vector2(0.7071f, 0.7071f);
    addMirror(*world, cell(72, 12) + Vector2(0.0f, 0.0f), Vector2(-d.X, d.Y));
    addMirror(*world, cell(72, 4), Vector2(-d.X, -d.Y));
    rays.push_back(addRay(*world, cell(50, 0), -1.5707964f, TemperatureRay::TT_COLD));
    rays.push_back(addRay(*world, cell(35, 15), 0.0f, TemperatureRay::TT_MATTER));

    size_t segments = 0;
    for (auto _ : state) {
        for (TemperatureRay* ray : rays) ray->preUpdate(kFrame);
        for (TemperatureRay* ray : rays) ray->update(kFrame);
        for (TemperatureRay* ray : rays) ray->postUpdate(kFrame);
        for (TemperatureRay* ray : rays) ray->resolveRayCollisions();
        segments = 0;
        for (TemperatureRay* ray : rays) segments += ray->mPath.size() - 1;
    }
    int fired = 0;
    for (TemperatureRay* ray : rays) fired += ray->mFirePending || !ray->mActive ? 1 : 0;
    state.counters["particles"] = benchmark::Counter(particles);
    state.counters["segments"] = benchmark::Counter(double(segments));
    state.counters["rays_fired"] = benchmark::Counter(fired);
}
BENCHMARK(BM_WorldRayFrameAtFullCapacity)->Unit(benchmark::kMicrosecond);

}  // namespace
