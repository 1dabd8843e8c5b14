// The sample level with every kind of object ("objects_machines": a matter
// beam turned by a mirror, a raft and a cold ball, a balloon, a fan and a balloon
// vacuum blowing and sucking) at full water capacity. Times a played frame
// of 1/40 s: the world's frame update with its fixed steps, object passes
// and terrain rebuilds. The target is under 1 ms a frame on average.

#include "World/World.h"
#include "World/WorldBenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

const float kFrame = 1.0f / 40.0f;
const int kFramesTimed = 400;

void playFrame(Tovik::World& world) {
    world.preUpdate(kFrame);
    world.update(kFrame);
    world.postUpdate(kFrame);
}

void BM_SampleLevelFrameAtFullCapacity(benchmark::State& state) {
    std::srand(1);
    std::unique_ptr<Tovik::World> world = BenchSupport::startLevel(state, "/Tovik/Levels/objects_machines.png");
    if (!world) return;
    BenchSupport::fillWithWater(*world);
    for (int i = 0; i < 80; ++i) playFrame(*world);  // settle untimed
    double milliseconds = 0.0, frames = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kFramesTimed; ++i) playFrame(*world);
        milliseconds += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        frames += kFramesTimed;
    }
    int live = 0;
    for (int fluid = 0; fluid < TK::NumFluidTypes; ++fluid) live += world->mFluids->getParticlesForFluid(fluid)->mCount;
    state.counters["ms_per_frame"] = benchmark::Counter(frames > 0.0 ? milliseconds / frames : 0.0);
    state.counters["live_particles"] = benchmark::Counter(live);
    state.counters["objects"] = benchmark::Counter(double(world->mObjects.size()));
}

BENCHMARK(BM_SampleLevelFrameAtFullCapacity)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
