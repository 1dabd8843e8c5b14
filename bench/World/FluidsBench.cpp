// The fluid at full capacity: 400 particles each of steam, water and black
// ooze in a closed box, settled first, then stepped the way the world steps
// it: frame work once per frame, and per fixed step the solver followed by
// two constraint passes, each with the terrain pass (plain walls here).
//
// Two boxes: the full box packs the fluids so tightly that most steps stop at
// the pair cap, so it also measures what the cap does; the wide box holds the
// same three fluids in shallower pools, below the cap. Each runs with the
// game's 1,200 particles and with 4,800 (a box twice as wide and twice as
// tall, and four times the pair cap, so the two scenes match), on the widest
// vector path the processor has and on the 128-bit one.
//
// Each benchmark runs its 900 measured steps once (a fixed single
// iteration), so an instruction-counting tool that collects only inside
// timedSteps counts exactly the steps whose pairs it reports.

#include "World/Fluids.h"
#include "World/FluidsVectorWidth.h"

#include "InstructionCounter.h"

#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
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

// scale: 1 for the game's scene, 2 for four times its particles.
std::unique_ptr<Fluids> makeSettledBox(float width, int scale) {
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    Quendal::ValueTweaker::mTweakables.clear();
    std::srand(1);
    const Vector2 boxMax(width * static_cast<float>(scale), kFullBoxMax.Y * static_cast<float>(scale));
    const int perFluid = TK::NUM_PARTICLES * scale * scale;
    std::unique_ptr<Fluids> fluids(
        new Fluids(perFluid, AABB(kBoxMin, boxMax), Fluids::kMaxPairs * static_cast<unsigned>(scale * scale)));
    // Water and ooze side by side on the floor, steam above them, in rows as
    // long as the box is wide (20 particles to the full box's width), so the
    // pools keep their spacing and only get shallower in a wider box: spread
    // further apart, the ooze would lie alone and fade away.
    const int perRow = static_cast<int>(20.0f * boxMax.X / kFullBoxMax.X);
    for (int i = 0; i < perFluid; ++i) {
        const float x = static_cast<float>(i % perRow), y = static_cast<float>(i / perRow);
        fluids->addParticle(TK::FT_Water, 1.0f, Vector2(1.0f + x * 1.4f, 1.0f + y * 1.4f), 0.0f);
        fluids->addParticle(TK::FT_BlackOoze, 10.0f, Vector2(boxMax.X * 0.5f + 1.0f + x * 1.4f, 1.0f + y * 1.4f),
                            0.0f);
        fluids->addParticle(TK::FT_Steam, 0.25f,
                            Vector2(1.0f + x * 2.9f, 30.0f * static_cast<float>(scale) + y * 0.7f), 0.0f);
    }
    float accumulator = 0.0f;
    double pairs = 0.0;
    runSteps(*fluids, 1800, accumulator, pairs);
    return fluids;
}

// Arguments: the box's width (at the game's scale), 1 for the widest vector
// path (0 for the 128-bit one), and the particles.
void BM_FluidsBox(benchmark::State& state) {
    const bool wide = state.range(1) != 0;
    const int scale = state.range(2) > TK::NUM_PARTICLES * TK::NumFluidTypes ? 2 : 1;
    if (wide && !FluidsVectorWidth::hasWideInstructions()) {
        state.SkipWithError("no 256-bit path on this processor");
        return;
    }
    FluidsVectorWidth::allowWide(wide);
    std::unique_ptr<Fluids> fluids = makeSettledBox(static_cast<float>(state.range(0)), scale);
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
    double nonFinite = static_cast<double>(fluids->mStats.nonFiniteTotal);
    for (const Fluid& fluid : fluids->mFluids) {
        const FluidParticleSet& set = *fluid.mParticles;
        particles += set.mCount;
        for (int i = 0; i <= set.mHighestIndex; ++i) {
            const Vector2 p = set.mPos[i], v = set.mVel[i];
            nonFinite += set.mAlive[i] && !(std::isfinite(p.X) && std::isfinite(p.Y) && std::isfinite(v.X) &&
                                            std::isfinite(v.Y));
        }
    }
    state.counters["us_per_step"] = benchmark::Counter(microseconds / steps);
    state.counters["pairs_per_step"] = benchmark::Counter(pairs / steps);
    // All measured steps' pairs: callgrind's count for timedSteps over this
    // is the instructions per pair.
    state.counters["pairs_timed"] = benchmark::Counter(pairs);
    if (counter.valid())
        state.counters["instructions_per_pair"] = benchmark::Counter(pairs > 0.0 ? instructions / pairs : 0.0);
    else
        state.SetLabel("no instruction counter on this machine");
    // Particle steps per second of the whole run.
    state.counters["particles_per_second"] = benchmark::Counter(steps * particles, benchmark::Counter::kIsRate);
    // Kept of the 1,200 or 4,800 placed (over the settling and measured
    // steps), and those whose position or velocity is not finite: taken out
    // by the step, or still there.
    state.counters["kept"] = benchmark::Counter(particles);
    state.counters["non_finite"] = benchmark::Counter(nonFinite);
}
BENCHMARK(BM_FluidsBox)
    ->ArgNames({"width", "wide", "particles"})
    ->ArgsProduct({{static_cast<int>(kFullBoxMax.X), static_cast<int>(kWideBoxMax.X)},
                   {1, 0},
                   {TK::NUM_PARTICLES * TK::NumFluidTypes, 4 * TK::NUM_PARTICLES * TK::NumFluidTypes}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
