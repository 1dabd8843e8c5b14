#include "Graphics/Particles/FluidParticleSet.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Quendal;

namespace {

// A full fluid with every third slot freed and refilled, so the live slots are
// not one contiguous run, as after a level has played a while.
void fillSet(FluidParticleSet& set, int capacity) {
    set.initParticles(capacity);
    for (int i = 0; i < capacity; ++i) {
        int index = -1;
        Vector2 pos(static_cast<float>(i % 20), static_cast<float>(i / 20));
        set.addParticle(1.0f, pos, pos - Vector2(0.01f, 0.02f), Vector2(1.0f, 1.0f), Vector2(), Vector2(), index);
    }
    for (int i = 0; i < capacity; i += 3) set.removeParticle(i);
    for (int i = 0; i < capacity; i += 6) {
        int index = -1;
        set.addParticle(1.0f, Vector2(1.0f, 1.0f), Vector2(2.0f, 2.0f), index);
    }
}

}  // namespace

// The Verlet step the fluid runs every physics step for each of its three
// fluids; reports particles integrated per second.
static void BM_FluidVerletStep(benchmark::State& state) {
    const int capacity = static_cast<int>(state.range(0));
    FluidParticleSet set;
    fillSet(set, capacity);
    const Vector2 gravity(0.0f, -10.0f);
    for (auto _ : state) {
        for (int i = 0; i <= set.mHighestIndex; ++i) set.mForce[i] = gravity;
        set.updateParticles(1.0f / 60.0f);
        benchmark::DoNotOptimize(set.mPos.data());
    }
    state.SetItemsProcessed(state.iterations() * set.mCount);
}
BENCHMARK(BM_FluidVerletStep)->Arg(400)->Arg(1200);

// Writing the teardrops of a full fluid, once per drawn frame.
static void BM_FluidTeardropWriter(benchmark::State& state) {
    FluidParticleSet set;
    fillSet(set, 400);
    std::vector<PositionTextureColorVert> verts(10 * 400);
    const Color a(49, 150, 168, 255), b(131, 209, 221, 255), highlight(255, 255, 255, 255);
    for (auto _ : state) {
        unsigned count = 0;
        set.drawIntoVertBuffer(verts.data(), count, a, b, 0.5f, 3.0f, 1, true, 4, 0.2f, highlight, 0);
        benchmark::DoNotOptimize(verts.data());
    }
    state.SetItemsProcessed(state.iterations() * set.mCount);
}
BENCHMARK(BM_FluidTeardropWriter);
