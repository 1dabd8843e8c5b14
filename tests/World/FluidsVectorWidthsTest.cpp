// The fluid step on its 256-bit and its 128-bit paths: both must give the
// same bits, step after step, since a replay, a recorded proof of a level and
// two players' machines all rely on one result. Three scenes: three fluids
// mixed with contacts reported, a pile far over the pair cap, and wide
// shallow pools.

#include "World/Fluids.h"
#include "World/FluidsVectorWidth.h"

#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/ValueTweaker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace Tovik;
using Quendal::AABB;
using Quendal::FluidParticleSet;
using Quendal::Vector2;

namespace {

// One time step serves both the start velocities and the updates, so the earlier position given to
// a new particle lies exactly one step back.
const float kWidthsDt = TK::PhysicsUpdateRate;
const int kWidthsSteps = 2000;

// Start conditions for one run. The three arrays are indexed by fluid type, so each row must keep
// the order steam, water, ooze. The start area is the rectangle from low to high, and speed bounds
// each velocity component in both directions.
struct WidthsScene {
    const char* name;
    Vector2 box;
    int capacity;
    // Per fluid (steam, water, ooze): how many, and the area they start in.
    int count[TK::NumFluidTypes];
    Vector2 low[TK::NumFluidTypes];
    Vector2 high[TK::NumFluidTypes];
    float speed;
};

// The middle scene puts 750 particles into overlapping squares 4 to 6 units wide, which is what
// drives the pair count up. The last one spreads 500 particles over a box 150 units wide, with
// water and ooze meeting near x = 74.
const WidthsScene kWidthsScenes[] = {
    {"mixed", Vector2(40, 30), 400, {80, 240, 160},
     {Vector2(5, 15), Vector2(1, 1), Vector2(20, 1)}, {Vector2(35, 29), Vector2(20, 14), Vector2(39, 12)}, 3.0f},
    {"over the cap", Vector2(20, 20), 400, {100, 400, 250},
     {Vector2(6, 6), Vector2(5, 5), Vector2(6, 6)}, {Vector2(10, 10), Vector2(11, 11), Vector2(12, 12)}, 0.5f},
    {"wide pools", Vector2(150, 20), 400, {100, 200, 200},
     {Vector2(1, 10), Vector2(1, 1), Vector2(75, 1)}, {Vector2(149, 19), Vector2(74, 4), Vector2(149, 4)}, 1.0f},
};

// Counts the contacts reported and folds them into the run's hash.
struct ContactSink {
    // Points at a local of run(), so the sink is usable only while that run lasts.
    uint64_t* hash;
    // The callback hands over an untyped pointer, which must be a vector of collision records.
    // Folding depends on order, so both widths must report the same contacts in the same sequence,
    // not just the same set.
    void take(void* data) {
        const auto* records = static_cast<std::vector<Fluids::FluidCollisionRecord>*>(data);
        for (const Fluids::FluidCollisionRecord& r : *records) {
            *hash = (*hash ^ static_cast<uint64_t>(r.a.fluid * 100000 + r.a.index)) * 1099511628211ull;
            *hash = (*hash ^ static_cast<uint64_t>(r.b.fluid * 100000 + r.b.index)) * 1099511628211ull;
        }
    }
};

void mix(uint64_t& hash, const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
}

// A value in [lo, hi) from the C generator, so the scenes are the same everywhere.
float uniform(float lo, float hi) {
    // The remainder runs from 0 to 9999, so the fraction goes from 0 to 0.9999 in steps of 0.0001.
    // With lo 5, hi 35 and remainder 5000 the result is 20.
    return lo + (hi - lo) * static_cast<float>(std::rand() % 10000) / 1e4f;
}

// The hash of every particle after each step of the scene.
std::vector<uint64_t> run(const WidthsScene& scene) {
    // Tweakables and the random generator are shared by the whole process. Resetting both here
    // lets the second run of a scene start exactly like the first; without it the hashes could
    // differ for reasons unrelated to the vector width.
    Quendal::ValueTweaker::mTweakables.clear();
    std::srand(7);
    Fluids fluids(scene.capacity, AABB(Vector2(0, 0), scene.box));
    for (int f = 0; f < TK::NumFluidTypes; ++f) {
        for (int i = 0; i < scene.count[f]; ++i) {
            const Vector2 pos(uniform(scene.low[f].X, scene.high[f].X), uniform(scene.low[f].Y, scene.high[f].Y));
            const Vector2 vel(uniform(-scene.speed, scene.speed), uniform(-scene.speed, scene.speed));
            // Ooze cycles through -1, 0 and 1 by index, so cold, neutral and hot particles lie
            // mixed; the other fluids start at 0.
            const float temperature = (f == TK::FT_BlackOoze) ? static_cast<float>(i % 3 - 1) : 0.0f;
            // The velocity goes in as an earlier position: pos minus one step of movement.
            fluids.addParticle(f, TK::FluidDescriptions[f].mMass, pos, pos - vel * kWidthsDt, temperature);
        }
    }
    // Carried through the whole run and not reset per step, so one differing contact changes the
    // hash of that step and of those after it.
    uint64_t contacts = 1469598103934665603ull;
    ContactSink sink{&contacts};
    Fluids::CollisionBehavior* waterOoze = new Fluids::CollisionBehavior();
    waterOoze->mCallback = Quendal::makeCallback(&sink, &ContactSink::take);
    fluids.addCollisionBehavior(TK::FT_Water, TK::FT_BlackOoze, waterOoze);
    Fluids::CollisionBehavior* steamOoze = new Fluids::CollisionBehavior();
    steamOoze->mCallback = Quendal::makeCallback(&sink, &ContactSink::take);
    fluids.addCollisionBehavior(TK::FT_Steam, TK::FT_BlackOoze, steamOoze);

    std::vector<uint64_t> hashes;
    hashes.reserve(kWidthsSteps);
    for (int s = 0; s < kWidthsSteps; ++s) {
        fluids.updatePerFrame(kWidthsDt);
        fluids.update(kWidthsDt);
        // Each pass clamps right after the constraints, which may have pushed particles past a
        // wall, so the second pass starts from positions inside the box.
        for (int pass = 0; pass < 2; ++pass) {
            fluids.applyParticleConstraints();
            for (Fluid& fluid : fluids.mFluids) {
                FluidParticleSet& set = *fluid.mParticles;
                for (int i = 0; i <= set.mHighestIndex; ++i) {
                    // Keeps positions 0.1 inside the walls: in the 40 wide box, x = 40.3 becomes
                    // 39.9. The old position is left alone, so the clamp also alters the movement
                    // it implies.
                    set.mPos[i].X = std::min(std::max(set.mPos[i].X, 0.1f), scene.box.X - 0.1f);
                    set.mPos[i].Y = std::min(std::max(set.mPos[i].Y, 0.1f), scene.box.Y - 0.1f);
                }
            }
        }
        uint64_t hash = contacts;
        mix(hash, &fluids.mPairCount, sizeof(fluids.mPairCount));
        for (const Fluid& fluid : fluids.mFluids) {
            const FluidParticleSet& set = *fluid.mParticles;
            // Covers the slots up to the highest used index, dead ones included, so leftover
            // values in dead slots must match as well.
            const size_t n = static_cast<size_t>(set.mHighestIndex + 1);
            mix(hash, set.mAlive.data(), n * sizeof(set.mAlive[0]));
            mix(hash, set.mPos.data(), n * sizeof(Vector2));
            mix(hash, set.mOldPos.data(), n * sizeof(Vector2));
            mix(hash, set.mDensity.data(), n * sizeof(float));
            mix(hash, set.mNearDensity.data(), n * sizeof(float));
            mix(hash, set.mSize.data(), n * sizeof(Vector2));
        }
        const int bubbles = fluids.mBubbles.mCount;
        mix(hash, &bubbles, sizeof(bubbles));
        hashes.push_back(hash);
    }
    return hashes;
}

class FluidsVectorWidthsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, but TearDown still runs and restores
        // the switch and the log level.
        if (!FluidsVectorWidth::hasWideInstructions()) GTEST_SKIP() << "no 256-bit path on this processor";
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
    }
    void TearDown() override {
        FluidsVectorWidth::allowWide(true);
        Quendal::Logger::mMinimalSeverityToLog = 0;
    }
};

TEST_F(FluidsVectorWidthsTest, BothWidthsGiveTheSameBitsEveryStep) {
    for (const WidthsScene& scene : kWidthsScenes) {
        SCOPED_TRACE(scene.name);
        // The switch is set before run() builds its Fluids, so a whole run stays on one path.
        FluidsVectorWidth::allowWide(false);
        const std::vector<uint64_t> narrow = run(scene);
        FluidsVectorWidth::allowWide(true);
        const std::vector<uint64_t> wide = run(scene);
        // Must stop the test on failure: the mismatch below takes no end for the second range and
        // would read past a shorter one.
        ASSERT_EQ(narrow.size(), wide.size());
        const auto differ = std::mismatch(narrow.begin(), narrow.end(), wide.begin());
        // The offset counts from 0 and steps from 1, so a difference in the first hash is reported
        // as step 1.
        EXPECT_TRUE(differ.first == narrow.end()) << "first different after step " << (differ.first - narrow.begin()) + 1;
    }
}

}  // namespace
