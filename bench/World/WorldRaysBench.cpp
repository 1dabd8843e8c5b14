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
#include "common/HeadlessGL.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace Tovik;
using Quendal::Vector2;

namespace {

const float kFrame = 1.0f / 60.0f;

// Fills the empty cells of the lower half, a particle per cell, steam first.
int fillLowerHalf(World& world) {
    const Grid& grid = *world.mGrid;
    const int order[3] = {TK::FT_Steam, TK::FT_Water, TK::FT_BlackOoze};
    int fluid = 0, added = 0;
    const float middle = (world.mBounds.Min.Y + world.mBounds.Max.Y) * 0.5f;
    for (float y = world.mBounds.Min.Y + 0.5f; y < middle && fluid < 3; y += 0.8f) {
        for (float x = world.mBounds.Min.X + 0.5f; x < world.mBounds.Max.X && fluid < 3; x += 0.8f) {
            const GridCell c = grid.getCellForPos(Vector2(x, y));
            if (world.mMaterialGrid->mData[c.X + c.Y * grid.mColumns].mMaterial != TK::MT_Empty) continue;
            Quendal::FluidParticleSet& set = *world.mFluids->mFluids[size_t(order[fluid])].mParticles;
            if (set.mCount >= set.mCapacity) {
                ++fluid;
                continue;
            }
            if (world.mFluids->addParticle(order[fluid], TK::FluidDescriptions[order[fluid]].mMass, Vector2(x, y),
                                           -1.0f) >= 0)
                ++added;
        }
    }
    return added;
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
    if (!Headless::makeHeadlessContext()) {
        state.SkipWithError("no GL context");
        return;
    }
    Quendal::ValueTweaker::mTweakables.clear();
    std::srand(1);
    std::unique_ptr<World> world = BenchSupport::loadSandbox();
    if (!world) {
        state.SkipWithError("the sandbox level did not load");
        return;
    }
    const int particles = fillLowerHalf(*world);
    const Quendal::AABB b = world->mBounds;
    const float height = b.Max.Y - b.Min.Y, width = b.Max.X - b.Min.X;
    const float y0 = b.Min.Y + height * 0.6f, y1 = b.Min.Y + height * 0.75f, y2 = b.Min.Y + height * 0.9f;
    std::vector<TemperatureRay*> rays;
    rays.push_back(addRay(*world, Vector2(b.Min.X + 3.0f, y0), 0.0f, TemperatureRay::TT_COLD));
    // Right, up at a mirror, left at another.
    rays.push_back(addRay(*world, Vector2(b.Min.X + 3.0f, y1), 0.0f, TemperatureRay::TT_COLD));
    const Vector2 d = Vector2(0.7071f, 0.7071f);
    addMirror(*world, Vector2(b.Min.X + width * 0.7f, y1), Vector2(-d.X, d.Y));
    addMirror(*world, Vector2(b.Min.X + width * 0.7f, y2), Vector2(-d.X, -d.Y));
    rays.push_back(addRay(*world, Vector2(b.Min.X + width * 0.3f, b.Max.Y - 2.0f), -1.5707964f,
                          TemperatureRay::TT_COLD));
    rays.push_back(addRay(*world, Vector2(b.Min.X + 3.0f, b.Min.Y + height * 0.55f), 0.0f,
                          TemperatureRay::TT_MATTER));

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
