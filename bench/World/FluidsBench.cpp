// The fluid at full capacity: 400 particles each of steam, water and black
// ooze in a closed box, settled first, then stepped the way the world steps
// it: frame work once per frame, and per fixed step the solver followed by
// two constraint passes, each with the terrain pass (plain walls here).

#include "World/Fluids.h"

#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>

using namespace Tovik;
using Quendal::AABB;
using Quendal::FluidParticleSet;
using Quendal::Vector2;

namespace {

const Vector2 kBoxMin(0, 0);
const Vector2 kBoxMax(60, 45);
const int kStepsTimed = 900;

void clampToBox(Fluids& fluids) {
    for (Fluid& fluid : fluids.mFluids) {
        FluidParticleSet& set = *fluid.mParticles;
        for (int i = 0; i <= set.mHighestIndex; ++i) {
            if (!set.mAlive[i]) continue;
            Vector2& p = set.mPos[i];
            p.X = std::min(std::max(p.X, kBoxMin.X + 0.1f), kBoxMax.X - 0.1f);
            p.Y = std::min(std::max(p.Y, kBoxMin.Y + 0.1f), kBoxMax.Y - 0.1f);
        }
    }
}

// Runs whole frames of the world's fluid work until `steps` fixed steps are
// done; the number of pairs the steps found is added to pairs.
void runSteps(Fluids& fluids, int steps, float& accumulator, double& pairs) {
    const float frame = 1.0f / 40.0f;
    while (steps > 0) {
        fluids.updatePerFrame(frame);
        accumulator += frame * TK::PhysicsUpdateScaleFactor;
        while (accumulator >= TK::PhysicsUpdateRate && steps > 0) {
            accumulator -= TK::PhysicsUpdateRate;
            fluids.update(TK::PhysicsUpdateRate);
            pairs += fluids.mPairCount;
            for (int pass = 0; pass < 2; ++pass) {
                fluids.applyParticleConstraints();
                clampToBox(fluids);
            }
            --steps;
        }
    }
}

std::unique_ptr<Fluids> makeSettledBox() {
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    Quendal::ValueTweaker::mTweakables.clear();
    std::srand(1);
    std::unique_ptr<Fluids> fluids(new Fluids(TK::NUM_PARTICLES, AABB(kBoxMin, kBoxMax)));
    // Water and ooze side by side on the floor, steam above them.
    for (int i = 0; i < TK::NUM_PARTICLES; ++i) {
        const float x = static_cast<float>(i % 20), y = static_cast<float>(i / 20);
        fluids->addParticle(TK::FT_Water, 1.0f, Vector2(1.0f + x * 1.4f, 1.0f + y * 1.4f), 0.0f);
        fluids->addParticle(TK::FT_BlackOoze, 10.0f, Vector2(31.0f + x * 1.4f, 1.0f + y * 1.4f), 0.0f);
        fluids->addParticle(TK::FT_Steam, 0.25f, Vector2(1.0f + x * 2.9f, 30.0f + y * 0.7f), 0.0f);
    }
    float accumulator = 0.0f;
    double pairs = 0.0;
    runSteps(*fluids, 1800, accumulator, pairs);
    return fluids;
}

void BM_FluidsFullBox(benchmark::State& state) {
    std::unique_ptr<Fluids> fluids = makeSettledBox();
    float accumulator = 0.0f;
    double pairs = 0.0;
    double steps = 0.0;
    double microseconds = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        runSteps(*fluids, kStepsTimed, accumulator, pairs);
        microseconds += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        steps += kStepsTimed;
    }
    int particles = 0;
    for (const Fluid& fluid : fluids->mFluids) particles += fluid.mParticles->mCount;
    state.counters["us_per_step"] = benchmark::Counter(microseconds / steps);
    state.counters["pairs_per_step"] = benchmark::Counter(pairs / steps);
    // Particle steps per second of the whole run.
    state.counters["particles_per_second"] = benchmark::Counter(steps * particles, benchmark::Counter::kIsRate);
    state.counters["particles"] = benchmark::Counter(particles);
}
BENCHMARK(BM_FluidsFullBox)->Unit(benchmark::kMillisecond);

}  // namespace
