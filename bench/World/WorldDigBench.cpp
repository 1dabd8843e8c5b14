// A played level: the sandbox with steam, water and black ooze at full
// capacity, a finger swiping through the dirt every few frames, and the
// world's per-step fluid work with its terrain collisions. Reports the time
// of one fixed step (fluid step, terrain and object collisions, the touches
// and digs of the frames it belongs to, and the collision clean-up of the
// blocks they changed) and of one dig.

#include "World/World.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Utilities/ValueTweaker.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"
#include "World/WorldStepper.h"

#include "World/WorldBenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

using namespace Tovik;
using Quendal::Vector2;

namespace {

const int kStepsTimed = 900;
const int kFramesPerSwipe = 6;

// Every fluid up to its capacity, one particle per empty cell: steam at the
// top, water below it, black ooze lowest.
void fillToCapacity(World& world) {
    const Grid& grid = *world.mGrid;
    const int order[3] = {TK::FT_Steam, TK::FT_Water, TK::FT_BlackOoze};
    int fluid = 0;
    for (float y = world.mBounds.Max.Y - 0.5f; y > world.mBounds.Min.Y && fluid < 3; y -= 0.8f) {
        for (float x = world.mBounds.Min.X + 0.5f; x < world.mBounds.Max.X && fluid < 3; x += 0.8f) {
            const GridCell c = grid.getCellForPos(Vector2(x, y));
            if (world.mMaterialGrid->mData[c.X + c.Y * grid.mColumns].mMaterial != TK::MT_Empty) continue;
            Quendal::FluidParticleSet& set = *world.mFluids->mFluids[size_t(order[fluid])].mParticles;
            if (set.mCount >= set.mCapacity) {
                ++fluid;
                continue;
            }
            world.mFluids->addParticle(order[fluid], TK::FluidDescriptions[order[fluid]].mMass, Vector2(x, y), 0.0f);
        }
    }
}

// The clean-up and edge masks, then the nearest edges, of the blocks the
// frame's digs flagged: the collision half of the mesh rebuild.
void rebuildFlagged(World& world) {
    std::vector<Quendal::PositionTwoTextureColorVert> unused;
    IndexGrid<int>& flags = *world.mVisBlockRedraw;
    for (int by = 0; by < flags.mHeight; ++by) {
        for (int bx = 0; bx < flags.mWidth; ++bx) {
            if (flags.mData[bx + by * flags.mWidth]) world.calculateCollisionForGrid(unused, unused, GridCell(bx, by));
        }
    }
    for (int by = 0; by < flags.mHeight; ++by) {
        for (int bx = 0; bx < flags.mWidth; ++bx) {
            if (flags.mData[bx + by * flags.mWidth]) world._calculateClosestEdgeCellsForVisBlock(GridCell(bx, by));
        }
    }
}

// A finger stroke through the dirt below the basins: down, three moves,
// up, each stroke a little further along.
void queueSwipe(World& world, int stroke) {
    const float x0 = world.mBounds.Min.X + 4.0f + float((stroke * 7) % 48);
    const float y0 = world.mBounds.Min.Y + 6.0f + float((stroke * 5) % 16);
    Vector2 p(x0, y0);
    world.handleTouchDown(1, p);
    for (int m = 1; m <= 3; ++m) {
        const Vector2 next(x0 + 4.0f * float(m), y0 + 2.0f * std::sin(float(stroke + m)));
        world.handleTouchMoved(1, next, p);
        p = next;
    }
    world.handleTouchUp(1, p);
}

struct RunTimes {
    double stepMicroseconds = 0.0;
    double collisionMicroseconds = 0.0;
    double digMicroseconds = 0.0;
    int digs = 0;
};

double microsecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// Whole frames of 1/40 s, the world's order within each: fluid frame work,
// redraw flags cleared, touches (timed as digs), the fixed steps, the
// collision rebuild of changed blocks.
void runSteps(World& world, int steps, float& accumulator, int& frame, RunTimes* times) {
    const float dt = 1.0f / 40.0f;
    while (steps > 0) {
        const auto start = std::chrono::steady_clock::now();
        world.mFluids->updatePerFrame(dt);
        std::fill(world.mVisBlockRedraw->mData,
                  world.mVisBlockRedraw->mData + world.mVisBlockRedraw->mWidth * world.mVisBlockRedraw->mHeight, 0);
        if (times != nullptr && frame % kFramesPerSwipe == 0) queueSwipe(world, frame / kFramesPerSwipe);
        const int digs = int(world.mTouchQueue.size()) - 1;  // the down and the moves
        const auto digStart = std::chrono::steady_clock::now();
        world._processTouchQueue();
        const double digTime = microsecondsSince(digStart);
        double collisionTime = 0.0;
        accumulator += dt * TK::PhysicsUpdateScaleFactor;
        while (accumulator >= TK::PhysicsUpdateRate && steps > 0) {
            accumulator -= TK::PhysicsUpdateRate;
            world.mFluids->update(TK::PhysicsUpdateRate);
            for (int pass = 0; pass < 2; ++pass) {
                world.mFluids->applyParticleConstraints();
                const auto collisionStart = std::chrono::steady_clock::now();
                world._resolveParticleCollisions();
                collisionTime += microsecondsSince(collisionStart);
            }
            world._resolveObjectCollisions();
            --steps;
        }
        rebuildFlagged(world);
        ++frame;
        if (times != nullptr) {
            times->stepMicroseconds += microsecondsSince(start);
            times->collisionMicroseconds += collisionTime;
            if (digs > 0) {
                times->digMicroseconds += digTime;
                times->digs += digs;
            }
        }
    }
}

void BM_WorldDigAtFullCapacity(benchmark::State& state) {
    Quendal::ValueTweaker::mTweakables.clear();
    std::srand(1);
    std::unique_ptr<World> world = BenchSupport::startLevel(state);
    if (!world) return;
    // As a camera that follows the steam would: it leaves the level only far
    // above the top.
    world->mTopRemovalHeight = 1.0e6f;
    fillToCapacity(*world);
    int filled = 0;
    for (const Fluid& fluid : world->mFluids->mFluids) filled += fluid.mParticles->mCount;

    // Settle untimed, then time whole runs of 900 steps.
    float accumulator = 0.0f;
    int frame = 0;
    runSteps(*world, 600, accumulator, frame, nullptr);
    RunTimes times;
    double steps = 0.0;
    for (auto _ : state) {
        runSteps(*world, kStepsTimed, accumulator, frame, &times);
        steps += kStepsTimed;
    }
    int particles = 0;
    for (const Fluid& fluid : world->mFluids->mFluids) particles += fluid.mParticles->mCount;
    state.counters["us_per_step"] = benchmark::Counter(times.stepMicroseconds / steps);
    state.counters["us_terrain_collisions_per_step"] = benchmark::Counter(times.collisionMicroseconds / steps);
    state.counters["us_per_dig"] = benchmark::Counter(times.digs > 0 ? times.digMicroseconds / times.digs : 0.0);
    state.counters["particles_filled"] = benchmark::Counter(filled);
    // Fewer at the end: packed this tightly the fluids burst at first, and
    // what is thrown high above the level leaves through its sides; lone
    // ooze dissolves.
    state.counters["particles"] = benchmark::Counter(particles);
}
BENCHMARK(BM_WorldDigAtFullCapacity)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same level run as the play screen runs it: whole display frames of
// 1/40 s through the step accumulator, with every step's objects, effects and
// sounds and the frame's mesh rebuild of the blocks the swipes changed.
void BM_WorldFrameAtFullCapacity(benchmark::State& state) {
    Quendal::ValueTweaker::mTweakables.clear();
    std::srand(1);
    std::unique_ptr<World> world = BenchSupport::startLevel(state);
    if (!world) return;
    world->mTopRemovalHeight = 1.0e6f;
    fillToCapacity(*world);

    const float dt = 1.0f / 40.0f;
    WorldStepper stepper;
    int frame = 0;
    for (; frame < 400; ++frame) stepper.runFrame(*world, dt);  // settle untimed
    const int framesTimed = 600;
    double steps = 0.0, frames = 0.0, microseconds = 0.0, worst = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < framesTimed; ++i, ++frame) {
            const auto start = std::chrono::steady_clock::now();
            if (frame % kFramesPerSwipe == 0) queueSwipe(*world, frame / kFramesPerSwipe);
            steps += stepper.runFrame(*world, dt);
            const double took = microsecondsSince(start);
            microseconds += took;
            worst = std::max(worst, took);
        }
        frames += framesTimed;
    }
    state.counters["us_per_frame"] = benchmark::Counter(frames > 0.0 ? microseconds / frames : 0.0);
    state.counters["us_worst_frame"] = benchmark::Counter(worst);
    state.counters["steps_per_frame"] = benchmark::Counter(frames > 0.0 ? steps / frames : 0.0);
}
BENCHMARK(BM_WorldFrameAtFullCapacity)->Unit(benchmark::kMillisecond)->Iterations(3);

// One finger move of 10 units through fresh dirt with the finger radius:
// the capsule's cells, the debris, the redraw flags and the cut.
void BM_FingerDigThroughFreshDirt(benchmark::State& state) {
    std::srand(1);
    std::unique_ptr<World> world = BenchSupport::startLevel(state);
    if (!world) return;
    IndexGrid<World::MaterialInfo>& grid = *world->mMaterialGrid;
    const std::vector<World::MaterialInfo> fresh(grid.mData, grid.mData + grid.mWidth * grid.mHeight);
    const std::map<GridCell, int> freshHeld = world->mDirtParticleCells;
    // Through the dirt below the water basin, clear of the rock boulders.
    const Vector2 a = world->mGrid->getCellPos(GridCell(4, 21));
    const Vector2 b = world->mGrid->getCellPos(GridCell(16, 22));
    int cleared = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::copy(fresh.begin(), fresh.end(), grid.mData);
        world->mDirtParticleCells = freshHeld;
        state.ResumeTiming();
        world->handleTouchMoved(1, b, a);
        world->mTouchOwners[1] = World::TouchOwner();
        world->_processTouchQueue();
        state.PauseTiming();
        world->mTouchOwners.clear();
        cleared = 0;
        for (size_t i = 0; i < fresh.size(); ++i) cleared += fresh[i].mMaterial != grid.mData[i].mMaterial;
        state.ResumeTiming();
    }
    state.counters["cells_per_dig"] = benchmark::Counter(cleared);
}
BENCHMARK(BM_FingerDigThroughFreshDirt)->Unit(benchmark::kMicrosecond);

}  // namespace
