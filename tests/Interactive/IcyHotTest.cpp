/*
 * Places an IcyHot object in a loaded world and checks how it turns caught steam into falling
 * water. Steam goes in through particleHasCollided, waits in the object's queue and leaves as
 * water from a mouth while update runs. The tests watch the fluid counts, the queue and the ring
 * of recent particles from outside. The fixture loads the world first, because the object is built
 * on that world's fluids. The last test covers only the glow and body sprites, which it reads by
 * index.
 */
#include "World/WorldTestSupport.h"

#include "GoalObjectsTestSupport.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Interactive/IcyHot.h"
#include "World/Fluids.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace Tovik;
using namespace WorldTest;
using GoalTest::addBackground;
using GoalTest::currentAnimation;
using GoalTest::props;
using Quendal::FluidParticleSet;
using Quendal::Vector2;

namespace {

const float kIcyHotStep = 1.0f / 60.0f;

// Collects reports of state 1 and drops the others, so the number of positions is the number of
// catches reported.
struct Caught {
    std::vector<Vector2> positions;
    void record(void* parameters) {
        const World::IcyHotStateChange& r = *static_cast<World::IcyHotStateChange*>(parameters);
        if (r.state == 1) positions.push_back(r.position);
    }
};

class IcyHotTest : public WorldGLTest {
protected:
    // The load has to finish inside loadLevel: the check on the local counter follows at once, and
    // the tests use the fluids straight away.
    void SetUp() override {
        WorldGLTest::SetUp();
        mWorld.reset(new World(0.8f, 90));
        DoneCounter done;
        mWorld->loadLevel(writeLevel(std::vector<std::string>(20, std::string(40, '0'))), done.callback());
        ASSERT_EQ(done.calls, 1);
    }

    // The order of the two backgrounds matters: index 0 is the glow and index 1 the body, and the
    // animation test reads them that way. World, sprites, shape and properties are all in place
    // before _initFinished runs.
    std::unique_ptr<IcyHot> icyHot(const Quendal::PropertyList& properties) {
        std::unique_ptr<IcyHot> object(new IcyHot(Vector2(10.0f, 50.0f), 0.0f, Vector2(1, 1), mWorld->mFluids));
        object->mWorld = mWorld.get();
        addBackground(*object);                                     // the glow
        addBackground(*object, {"IDLE", "ICICLE_IDLE", "ICICLE_SHINE"});  // the body
        object->addShape({Vector2(-1, -1), Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1)});
        object->setProperties(properties);
        object->_initFinished();
        return object;
    }

    // The index in the result is negative when the fluid has no free slot; FullFluidKeepsTheQueue
    // uses that to know when to stop filling.
    ParticleDescription add(int fluid, const Vector2& p) {
        return ParticleDescription(fluid,
                                   mWorld->mFluids->addParticle(fluid, TK::FluidDescriptions[fluid].mMass, p, 0.0f));
    }
    int count(int fluid) { return mWorld->mFluids->getParticlesForFluid(fluid)->mCount; }

    // Adding 0.5 rounds to the nearest whole step: 4.5 s gives int(270.5) = 270 updates.
    void run(IcyHot& object, float seconds) {
        for (int i = 0; i < int(seconds * 60.0f + 0.5f); ++i) object.update(kIcyHotStep);
    }

    std::unique_ptr<World> mWorld;
};

}  // namespace

TEST_F(IcyHotTest, CaughtSteamFallsAsWaterAtItsRate) {
    std::unique_ptr<IcyHot> object = icyHot(props({{"ParticlesPerSecond", "1"}, {"SpawnOffset0", "0 -2"}, {"OffsetVariation", "0.5"}}));
    Caught caught;
    object->mStateCallback = Quendal::makeCallback(&caught, &Caught::record);
    for (int i = 0; i < 10; ++i) {
        // Starts false here and true for the ooze below, so each expected result must have been
        // written by the call.
        bool absorbed = false;
        object->particleHasCollided(mWorld->mFluids, add(TK::FT_Steam, Vector2(10.0f, 50.5f)), 0, absorbed);
        EXPECT_TRUE(absorbed);
    }
    EXPECT_EQ(object->mQueueCount, 10);
    EXPECT_EQ(caught.positions.size(), 10u);
    // Other fluids bounce off and are kept.
    bool absorbed = true;
    object->particleHasCollided(mWorld->mFluids, add(TK::FT_BlackOoze, Vector2(10.0f, 50.5f)), 0, absorbed);
    EXPECT_FALSE(absorbed);
    EXPECT_EQ(object->mQueueCount, 10);

    // At one particle a second, 4.5 s releases four and 10.5 s in all would allow ten, which
    // empties the queue. The odd half second keeps both counts away from the moment of a release.
    run(*object, 4.5f);
    EXPECT_EQ(count(TK::FT_Water), 4);
    run(*object, 6.0f);
    EXPECT_EQ(count(TK::FT_Water), 10);
    EXPECT_EQ(object->mQueueCount, 0);
    // Released at the mouth, moving down; the four released before the last
    // were pushed out of its way.
    const FluidParticleSet& water = *mWorld->mFluids->getParticlesForFluid(TK::FT_Water);
    for (int i = 5; i < 9; ++i) {
        const float gap = (water.mPos[size_t(i)] - water.mPos[9]).length();
        EXPECT_GE(gap, TK::FluidDescriptions[TK::FT_Water].mH * 0.9f) << i;
    }
    // The mouth is 2 below the object's centre at 50, hence 48; the variation of 0.5 must not show
    // in the height.
    EXPECT_NEAR(water.mPos[9].Y, 48.0f, 1e-4f);
    EXPECT_LT(water.mPos[9].Y - water.mOldPos[9].Y, 0.0f);
}

TEST_F(IcyHotTest, MouthsTakeTheirShareOfDraws) {
    struct Case {
        const char* what;
        float first, second;
        int firstHigh, secondLow, secondHigh;
    };
    const Case cases[] = {
        {"halves", 0.5f, 0.5f, 49, 50, 99},
        {"less than all draws", 0.3f, 0.3f, 29, 30, 59},
    };
    for (const Case& c : cases) {
        std::unique_ptr<IcyHot> object = icyHot(props({{"SpawnOffset0", "-3 0"},
                                                        {"SpawnOffsetProbability0", std::to_string(c.first)},
                                                        {"SpawnOffset1", "3 0"},
                                                        {"SpawnOffsetProbability1", std::to_string(c.second)}}));
        ASSERT_EQ(object->mMouths.size(), 2u) << c.what;
        EXPECT_EQ(object->mMouths[0].low, 0) << c.what;
        EXPECT_EQ(object->mMouths[0].high, c.firstHigh) << c.what;
        EXPECT_EQ(object->mMouths[1].low, c.secondLow) << c.what;
        EXPECT_EQ(object->mMouths[1].high, c.secondHigh) << c.what;
    }
    // A draw no mouth takes reuses the frame's previous mouth, or the origin.
    std::unique_ptr<IcyHot> object =
        icyHot(props({{"SpawnOffset0", "-3 0"}, {"SpawnOffsetProbability0", "0.3"}, {"ParticlesPerSecond", "60"}}));
    // Queue and count are set together because the test bypasses particleHasCollided, which would
    // otherwise fill them.
    object->mQueue.assign(1, TK::FT_Water);
    object->mQueueCount = 1;
    unsigned seed = 1;
    // The sequence behind a seed differs between C libraries, so a fitting seed is searched for
    // instead of being written down.
    for (;; ++seed) {  // a seed whose first draw no mouth takes
        std::srand(seed);
        if (std::rand() % 100 >= 30) break;
    }
    // The search has used up the first draw; seeding again makes update see that same draw.
    std::srand(seed);
    object->update(kIcyHotStep);
    ASSERT_EQ(count(TK::FT_Water), 1);
    // No earlier mouth exists in this frame, so the particle starts at the object's own X of 10,
    // not at 10 - 3 = 7.
    EXPECT_NEAR(mWorld->mFluids->getParticlesForFluid(TK::FT_Water)->mPos[0].X, 10.0f, 1e-4f);
}

// A fluid with no free slot keeps the steam queued; nothing bad enters the
// ring of recent particles.
TEST_F(IcyHotTest, FullFluidKeepsTheQueue) {
    std::unique_ptr<IcyHot> object = icyHot(props({{"ParticlesPerSecond", "5"}}));
    std::vector<ParticleDescription> filled;
    // Fills the water to its last slot in rows of 40 from height 100, far above the object at 50;
    // particle 45 lands at (5, 101).
    for (int i = 0;; ++i) {
        const ParticleDescription d = add(TK::FT_Water, Vector2(float(i % 40), 100.0f + float(i / 40)));
        if (d.index < 0) break;
        filled.push_back(d);
    }
    object->mQueue.assign(3, TK::FT_Water);
    object->mQueueCount = 3;
    // Five releases fall due in this second, yet all must fail without taking anything off the
    // queue.
    run(*object, 1.0f);
    EXPECT_EQ(object->mQueueCount, 3);
    EXPECT_EQ(object->mRecentCount, 0);
    // One freed slot lets exactly one particle through, and it reuses that slot, so its
    // description equals the removed one.
    mWorld->mFluids->removeParticle(filled.back());
    run(*object, 1.0f);
    EXPECT_EQ(object->mQueueCount, 2);
    ASSERT_EQ(object->mRecentCount, 1);
    EXPECT_EQ(object->mRecent[0], filled.back());
}

TEST_F(IcyHotTest, GlowAndIcicleAnimations) {
    struct Case {
        const char* what;
        Quendal::PropertyList properties;
        bool icicleAnimations;
        bool glowPulses;
    };
    const Case cases[] = {
        {"cold icicle", props({{"ObjectType", "icicle"}}), true, true},
        {"hot icicle", props({{"ObjectType", "Icicle"}, {"TemperatureType", "hot"}}), false, true},
        {"cold fixture, no glow", props({{"ShowGlow", "0"}}), false, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<IcyHot> object = icyHot(c.properties);
        EXPECT_EQ(currentAnimation(object->mBackgroundSprites[1]) == "ICICLE_IDLE", c.icicleAnimations) << c.what;
        run(*object, 10.0f);
        EXPECT_EQ(currentAnimation(object->mBackgroundSprites[1]) == "ICICLE_SHINE", c.icicleAnimations) << c.what;
        const Quendal::Color glow = object->mBackgroundSprites[0].sprite->mColor;
        // A pulsing glow scales colour and alpha together between 128 and 192; without the pulse
        // the sprite keeps its full 255.
        if (c.glowPulses) {
            EXPECT_GE(glow.r, 128) << c.what;
            EXPECT_LE(glow.r, 192) << c.what;
            EXPECT_EQ(glow.a, glow.r) << c.what;
        } else {
            EXPECT_EQ(glow.r, 255) << c.what;
            EXPECT_EQ(glow.a, 255) << c.what;
        }
    }
}
