// The fluid at full capacity: 400 particles each of steam, water and black
// ooze in a closed box, settled first, then stepped the way the world steps
// it: frame work once per frame, and per fixed step the solver followed by
// two constraint passes, each with the terrain pass (plain walls here).
//
// Two boxes: the full box packs the fluids so tightly that most steps stop at
// the pair cap, so it also measures what the cap does; the wide box holds the
// same three fluids in shallower pools, below the cap. Each runs on the widest vector path the
// processor has and on the 128-bit one.

#include "World/Fluids.h"
#include "World/FluidsVectorWidth.h"

#include "InstructionCounter.h"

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
const Vector2 kFullBoxMax(60, 45);
const Vector2 kWideBoxMax(300, 45);
const int kStepsTimed = 900;

void clampToBox(Fluids& fluids) {
    const Vector2 boxMax = fluids.mBounds.Max;
    for (Fluid& fluid : fluids.mFluids) {
        FluidParticleSet& set = *fluid.mParticles;
        for (int i = 0; i <= set.mHighestIndex; ++i) {
            if (!set.mAlive[i]) continue;
            Vector2& p = set.mPos[i];
            p.X = std::min(std::max(p.X, kBoxMin.X + 0.1f), boxMax.X - 0.1f);
            p.Y = std::min(std::max(p.Y, kBoxMin.Y + 0.1f), boxMax.Y - 0.1f);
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

// The measured steps, apart from the settling ones, so that a run under an
// instruction-counting tool can count these alone (where the machine has no
// hardware counter): valgrind --tool=callgrind --toggle-collect='*timedSteps*'.
__attribute__((noinline)) void timedSteps(Fluids& fluids, float& accumulator, double& pairs) {
    runSteps(fluids, kStepsTimed, accumulator, pairs);
}

std::unique_ptr<Fluids> makeSettledBox(const Vector2& boxMax) {
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    Quendal::ValueTweaker::mTweakables.clear();
    std::srand(1);
    std::unique_ptr<Fluids> fluids(new Fluids(TK::NUM_PARTICLES, AABB(kBoxMin, boxMax)));
    // Water and ooze side by side on the floor, steam above them, in rows as
    // long as the box is wide (20 particles to the full box's width), so the
    // pools keep their spacing and only get shallower in a wider box: spread
    // further apart, the ooze would lie alone and fade away.
    const int perRow = static_cast<int>(20.0f * boxMax.X / kFullBoxMax.X);
    for (int i = 0; i < TK::NUM_PARTICLES; ++i) {
        const float x = static_cast<float>(i % perRow), y = static_cast<float>(i / perRow);
        fluids->addParticle(TK::FT_Water, 1.0f, Vector2(1.0f + x * 1.4f, 1.0f + y * 1.4f), 0.0f);
        fluids->addParticle(TK::FT_BlackOoze, 10.0f, Vector2(boxMax.X * 0.5f + 1.0f + x * 1.4f, 1.0f + y * 1.4f),
                            0.0f);
        fluids->addParticle(TK::FT_Steam, 0.25f, Vector2(1.0f + x * 2.9f, 30.0f + y * 0.7f), 0.0f);
    }
    float accumulator = 0.0f;
    double pairs = 0.0;
    runSteps(*fluids, 1800, accumulator, pairs);
    return fluids;
}

// Arguments: the box's width, and 1 for the widest vector path (0 for the
// 128-bit one).
void BM_FluidsBox(benchmark::State& state) {
    const bool wide = state.range(1) != 0;
    if (wide && !FluidsVectorWidth::hasWideInstructions()) {
        state.SkipWithError("no 256-bit path on this processor");
        return;
    }
    FluidsVectorWidth::allowWide(wide);
    std::unique_ptr<Fluids> fluids = makeSettledBox(Vector2(static_cast<float>(state.range(0)), kFullBoxMax.Y));
    BenchSupport::InstructionCounter counter;
    float accumulator = 0.0f;
    double pairs = 0.0;
    double steps = 0.0;
    double microseconds = 0.0;
    double instructions = 0.0;
    for (auto _ : state) {
        const uint64_t startInstructions = counter.read();
        const auto start = std::chrono::steady_clock::now();
        timedSteps(*fluids, accumulator, pairs);
        microseconds += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        instructions += static_cast<double>(counter.read() - startInstructions);
        steps += kStepsTimed;
    }
    FluidsVectorWidth::allowWide(true);
    int particles = 0;
    for (const Fluid& fluid : fluids->mFluids) particles += fluid.mParticles->mCount;
    state.counters["us_per_step"] = benchmark::Counter(microseconds / steps);
    state.counters["pairs_per_step"] = benchmark::Counter(pairs / steps);
    if (counter.valid())
        state.counters["instructions_per_pair"] = benchmark::Counter(pairs > 0.0 ? instructions / pairs : 0.0);
    else
        state.SetLabel("no instruction counter on this machine");
    // Particle steps per second of the whole run.
    state.counters["particles_per_second"] = benchmark::Counter(steps * particles, benchmark::Counter::kIsRate);
    state.counters["particles"] = benchmark::Counter(particles);
}
BENCHMARK(BM_FluidsBox)
    ->ArgNames({"width", "wide"})
    ->Args({static_cast<int>(kFullBoxMax.X), 1})
    ->Args({static_cast<int>(kFullBoxMax.X), 0})
    ->Args({static_cast<int>(kWideBoxMax.X), 1})
    ->Args({static_cast<int>(kWideBoxMax.X), 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
