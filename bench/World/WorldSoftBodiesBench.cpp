// The sandbox at full water capacity with four rafts and a balloon afloat.
// Times what the soft bodies add to a fixed step: the object pass (fluid
// particles inside objects, then the floaters against the terrain, the other
// objects and each other) and the soft bodies' own updates.

#include "Interactive/InteractiveObject.h"
#include "World/World.h"
#include "World/WorldBenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Tovik::InteractiveObject;
using Tovik::World;

const int kStepsTimed = 900;

// Receives the load callback that init requires; done ignores its argument and just counts the
// call.
struct Loaded {
    int calls = 0;
    void done(void*) { ++calls; }
};

// Builds a body of the given type at scale 0.8 and registers it in the world. mWorld is set before
// init, so loading can already reach the world. The returned pointer refers to the same object
// that mObjects holds, so the caller must not delete it.
InteractiveObject* addBody(World& world, const char* type, const char* file, const Quendal::Vector2& p,
                           const Quendal::PropertyList& properties) {
    InteractiveObject* body =
        InteractiveObject::createObjectForType(type, p, 0.0f, Quendal::Vector2(0.8f, 0.8f), world.mFluids);
    body->mWorld = &world;
    // This lives on the stack, so the callback made from it is valid only until addBody returns.
    Loaded loaded;
    body->init(file, properties, Quendal::makeCallback(&loaded, &Loaded::done));
    world.mObjects.push_back(body);
    return body;
}

// Advances one fixed step and returns the microseconds spent on objects. The fluid step runs
// before the clock starts, so its cost stays out of the result. Only the bodies passed in are
// updated here, not everything in mObjects.
double step(World& world, const std::vector<InteractiveObject*>& bodies) {
    const float dt = TK::PhysicsUpdateRate;
    BenchSupport::stepFluid(world);
    const auto start = std::chrono::steady_clock::now();
    world._resolveObjectCollisions();
    for (InteractiveObject* body : bodies) body->update(dt);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
}

void BM_SoftBodiesAtFullCapacity(benchmark::State& state) {
    std::srand(1);
    // A static shared by the whole process, so it is set before the level loads and put back at
    // the end.
    Quendal::ScreenCoord::sResConvert = Quendal::Vector2(1.0f, 1.0f);
    std::unique_ptr<World> world = BenchSupport::startLevel(state);
    if (!world) return;
    BenchSupport::fillWithWater(*world);
    const Quendal::Vector2 centre = (world->mBounds.Min + world->mBounds.Max) * 0.5f;
    std::vector<InteractiveObject*> bodies;
    // The x offsets from the centre are -12, -4, 4 and 12, so the rafts stand 8 apart and
    // symmetric about it.
    for (int i = 0; i < 4; ++i) {
        bodies.push_back(addBody(*world, "floater", "/Tovik/Objects/floater.hs",
                                 centre + Quendal::Vector2(-12.0f + 8.0f * float(i), 0.0f), Quendal::PropertyList()));
    }
    Quendal::PropertyList full;
    full.setValueForKey("InitialParticles", Quendal::Property(std::string("water 30")));
    // At x offset 0 the balloon lies midway between the second and third rafts, 6 away from their
    // line in y.
    bodies.push_back(addBody(*world, "waterballoon", "/Tovik/Objects/waterballoon.hs",
                             centre + Quendal::Vector2(0.0f, 6.0f), full));
    for (int i = 0; i < 120; ++i) step(*world, bodies);  // settle untimed
    double microseconds = 0.0, steps = 0.0;
    for (auto _ : state) {
        for (int i = 0; i < kStepsTimed; ++i) microseconds += step(*world, bodies);
        steps += kStepsTimed;
    }
    int alive = 0;
    // Must be read before world.reset(), since bodies holds plain pointers to the world's objects.
    for (InteractiveObject* body : bodies) alive += body->mDead ? 0 : 1;
    state.counters["us_soft_bodies_per_step"] = benchmark::Counter(steps > 0.0 ? microseconds / steps : 0.0);
    state.counters["bodies_alive"] = benchmark::Counter(alive);
    // The world is destroyed first, so its teardown still runs with the scale it was loaded under.
    world.reset();
    Quendal::ScreenCoord::sResConvert = Quendal::Vector2();
}

}  // namespace

// One iteration already covers 900 steps; fixing the count stops the library from repeating the
// loop on a world that each step has changed.
BENCHMARK(BM_SoftBodiesAtFullCapacity)->Unit(benchmark::kMillisecond)->Iterations(1);
