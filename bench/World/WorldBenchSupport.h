#pragma once

// The level the world benchmarks play: the sandbox, loaded as the play screen
// loads it (buffers, render targets and first meshes made by the load).

#include "common/GameContent.h"
#include "common/HeadlessGL.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Graphics/ScreenCoord.h"
#include "IO/FileManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"
#include "World/World.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace BenchSupport {

struct LoadDone {
    int calls = 0;
    void done(void*) { ++calls; }
};

// Null when the level did not load. Needs a current GL context.
inline std::unique_ptr<Tovik::World> loadLevel(const std::string& image) {
    GameContent::addContentFolder();
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    // The level's render targets are sized from the screen.
    Quendal::ScreenCoord::sScreenSize = Quendal::Vector2(320.0f, 480.0f);
    std::unique_ptr<Tovik::World> world(new Tovik::World(0.8f, 90));
    LoadDone done;
    world->loadLevel(image, Quendal::makeCallback(&done, &LoadDone::done));
    if (done.calls != 1 || world->mFluids == nullptr) return nullptr;
    return world;
}

// Water in every empty cell from the top of the level down, a cell apart,
// until the water is full.
inline void fillWithWater(Tovik::World& world) {
    Quendal::FluidParticleSet& set = *world.mFluids->getParticlesForFluid(TK::FT_Water);
    const Tovik::Grid& grid = *world.mGrid;
    for (float y = world.mBounds.Max.Y - 0.5f; y > world.mBounds.Min.Y && set.mCount < set.mCapacity; y -= 0.8f) {
        for (float x = world.mBounds.Min.X + 0.5f; x < world.mBounds.Max.X && set.mCount < set.mCapacity; x += 0.8f) {
            const Tovik::GridCell c = grid.getCellForPos(Quendal::Vector2(x, y));
            if (world.mMaterialGrid->mData[c.X + c.Y * grid.mColumns].mMaterial != TK::MT_Empty) continue;
            world.mFluids->addParticle(TK::FT_Water, TK::FluidDescriptions[TK::FT_Water].mMass,
                                       Quendal::Vector2(x, y), 0.0f);
        }
    }
}

// The part of World::update before its object pass: the fluid step and two
// rounds of constraints and terrain collisions.
inline void stepFluid(Tovik::World& world) {
    world.mFluids->update(TK::PhysicsUpdateRate);
    for (int pass = 0; pass < 2; ++pass) {
        world.mFluids->applyParticleConstraints();
        world._resolveParticleCollisions();
    }
}

inline std::unique_ptr<Tovik::World> loadSandbox() {
    return loadLevel("/Tovik/Levels/sandbox.png");
}

// The level on the shared offscreen context, or null with the benchmark
// marked skipped (no context, or the level did not load).
inline std::unique_ptr<Tovik::World> startLevel(benchmark::State& state,
                                                const std::string& image = "/Tovik/Levels/sandbox.png") {
    if (!Headless::makeHeadlessContext()) {
        state.SkipWithError("no GL context");
        return nullptr;
    }
    std::unique_ptr<Tovik::World> world = loadLevel(image);
    if (!world) state.SkipWithError("the level did not load");
    return world;
}

}  // namespace BenchSupport
