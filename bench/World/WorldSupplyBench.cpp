// The supply level at full fluid capacity: an open spout pouring, a
// connector's vacuum pulling and passing particles on, two spouts and a
// drain. Times the step's object collisions and object pass, the part the
// supply objects add to every step.

#include "Graphics/Particles/FluidParticleSet.h"
#include "Interactive/InteractiveObject.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/World.h"
#include "World/WorldBenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using Tovik::World;

const int kStepsTimed = 900;

double microsecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

// One step as World::update runs it, the objects' share timed.
double step(World& world) {
    const float dt = TK::PhysicsUpdateRate;
    BenchSupport::stepFluid(world);
    const auto start = std::chrono::steady_clock::now();
    world._resolveObjectCollisions();
    for (Tovik::InteractiveObject* object : world.mObjects) object->update(dt);
    return microsecondsSince(start);
}

void BM_SupplyObjectsAtFullCapacity(benchmark::State& state) {
    std::srand(1);
    std::unique_ptr<World> world = BenchSupport::startLevel(state, "/Tovik/Levels/supply_chain.png");
    if (!world) return;
    BenchSupport::fillWithWater(*world);
    int vacuums = 0;
    for (Tovik::InteractiveObject* object : world->mObjects) vacuums += object->mVacuumOn ? 1 : 0;
    for (int i = 0; i < 120; ++i) step(*world);  // settle untimed
    double microseconds = 0.0, steps = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < kStepsTimed; ++i) microseconds += step(*world);
        steps += kStepsTimed;
    }
    state.counters["us_objects_per_step"] = benchmark::Counter(steps > 0.0 ? microseconds / steps : 0.0);
    state.counters["vacuums_on"] = benchmark::Counter(vacuums);
    state.counters["particles"] = benchmark::Counter(world->mFluids->getParticlesForFluid(TK::FT_Water)->mCount);
}
BENCHMARK(BM_SupplyObjectsAtFullCapacity)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
