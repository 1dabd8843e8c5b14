#include "GoalObjectsTestSupport.h"

#include "Graphics/Particles/FluidParticleSet.h"
#include "Interactive/StarSeed.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/ParticleDescription.h"
#include "World/World.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Tovik;
using namespace GoalTest;
using Quendal::Vector2;

namespace {

const float kStep = 1.0f / 60.0f;

// A seed with the gnome pair at background sprites 2 and 3, a square shape of
// side 2, and its reports recorded: kind per state report, "full"/"dead" per
// goal report.
class StarSeedTest : public ::testing::Test {
protected:
    void SetUp() override { mFluids.reset(new Fluids(8, Quendal::AABB(Vector2(-20, -20), Vector2(20, 20)))); }
    StarSeed& make(const Quendal::PropertyList& properties) {
        mKinds.clear();
        mGoals.clear();
        mRadii.clear();
        mSeed.reset(new StarSeed(Vector2(0, 0), 0.0f, Vector2(1, 1)));
        mSeed->addShape({Vector2(-1, -1), Vector2(-1, 1), Vector2(1, 1), Vector2(1, -1)});
        for (int i = 0; i < 4; ++i) addBackground(*mSeed, {"IDLE", "EMPTY", "FULL"});
        mSeed->mStateListener = Quendal::makeCallback(this, &StarSeedTest::state);
        mSeed->mGoalListener = Quendal::makeCallback(this, &StarSeedTest::goal);
        Quendal::PropertyList all = props({{"GnomeType", "water"}});
        for (const auto& entry : properties) all.setValueForKey(entry.first, entry.second);
        mSeed->setProperties(all);
        mSeed->_initFinished();
        return *mSeed;
    }
    void state(void* parameters) {
        const World::StarSeedStateChange& record = *static_cast<World::StarSeedStateChange*>(parameters);
        mKinds.push_back(record.state);
        mRadii.push_back(record.radius);
    }
    void goal(void* parameters) {
        const GameState::StarSeedGoalChange& record = *static_cast<GameState::StarSeedGoalChange*>(parameters);
        mGoals.push_back(record.success ? "full" : (record.failure ? "dead" : "?"));
    }
    // A particle of fluid at the seed's centre; true when consumed, and
    // moved set when it was pushed.
    bool touch(int fluid, float temperature = 0.0f, bool* moved = nullptr) {
        const Vector2 at(0.5f, 0.0f);
        const int index = mFluids->addParticle(fluid, 1.0f, at, at + Vector2(0.1f, 0.0f), temperature);
        bool consumed = false;
        mSeed->particleHasCollided(mFluids.get(), ParticleDescription(fluid, index), 0, consumed);
        if (moved != nullptr) *moved = mFluids->getParticlesForFluid(fluid)->mPos[size_t(index)] != at;
        mFluids->removeParticle(ParticleDescription(fluid, index));
        return consumed;
    }
    void wait(float seconds) {
        for (float t = 0.0f; t < seconds - 1e-4f; t += kStep) mSeed->update(kStep);
    }

    std::unique_ptr<Fluids> mFluids;
    std::unique_ptr<StarSeed> mSeed;
    std::vector<int> mKinds;
    std::vector<float> mRadii;
    std::vector<std::string> mGoals;
};

// Five water particles 0.15 s apart fill the seed; one arriving sooner passes
// through untouched. Once full it has no shape left to meet.
TEST_F(StarSeedTest, FiveWaterParticlesApartFillItAndSoonerOnesPass) {
    StarSeed& seed = make(props({}));
    for (int i = 0; i < 5; ++i) {
        wait(0.1667f);
        bool moved = true;
        EXPECT_TRUE(touch(TK::FT_Water)) << i;
        EXPECT_FALSE(touch(TK::FT_Water, 0.0f, &moved)) << "too soon after " << i;
        EXPECT_FALSE(moved) << "no contact response";
    }
    EXPECT_EQ(mKinds, (std::vector<int>{0, 0, 0, 0, StarSeed::SS_FULL}));
    EXPECT_EQ(mGoals, std::vector<std::string>{"full"});
    EXPECT_EQ(seed.mState, StarSeed::SS_FULL);
    EXPECT_EQ(currentAnimation(seed.mBackgroundSprites[2]), "FULL");
    EXPECT_TRUE(seed.mWorldShapes.empty()) << "a full seed no longer collides";
    wait(0.1f);
    EXPECT_FALSE(touch(TK::FT_Water));
    EXPECT_FALSE(seed.mDead);
    wait(0.2f);
    EXPECT_TRUE(seed.mDead) << "gone 0.25 s after filling";
}

// Steam is the default ignored fluid; black ooze, or water out of the seed's
// temperature range, kills it.
TEST_F(StarSeedTest, WrongFluidsAndTemperaturesKillIt) {
    struct Case {
        const char* name;
        const char* rule;  // "FluidTemperature"
        int fluid;
        float temperature;
        bool dies;
    };
    const Case cases[] = {
        {.name = "steam", .rule = "any", .fluid = TK::FT_Steam, .temperature = 0.0f, .dies = false},
        {.name = "black ooze", .rule = "any", .fluid = TK::FT_BlackOoze, .temperature = 0.0f, .dies = true},
        {.name = "cool water for a hot seed", .rule = "hot", .fluid = TK::FT_Water, .temperature = 0.0f, .dies = true},
        {.name = "hot water for a hot seed", .rule = "hot", .fluid = TK::FT_Water, .temperature = 4.0f, .dies = false},
        {.name = "cold water, normal", .rule = "normal", .fluid = TK::FT_Water, .temperature = -4.0f, .dies = true},
        {.name = "cold water, cold", .rule = "cold", .fluid = TK::FT_Water, .temperature = -4.0f, .dies = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StarSeed& seed = make(props({{"FluidTemperature", c.rule}}));
        wait(0.2f);
        EXPECT_EQ(touch(c.fluid, c.temperature), c.fluid != TK::FT_Steam);
        EXPECT_EQ(seed.mState == StarSeed::SS_DEAD, c.dies);
        EXPECT_EQ(mGoals, c.dies ? std::vector<std::string>{"dead"} : std::vector<std::string>{});
    }
}

// A sponge soaks five particles within one absorb period, digests one per
// period and is full after five more; one wrong particle taints it, and it
// dies at its next digestion.
TEST_F(StarSeedTest, SpongeSoaksDigestsAndDiesOfItsTaint) {
    StarSeed& seed = make(props({{"IsSponge", "1"}}));
    for (int i = 0; i < 6; ++i) EXPECT_EQ(touch(TK::FT_Water), i < 5) << i;
    EXPECT_EQ(seed.mSpongeCount, 5);
    for (int period = 1; period <= 5; ++period) {
        wait(0.1667f);
        EXPECT_EQ(seed.mAbsorbedCount + seed.mSpongeCount, period < 5 ? 5 : 0) << period;
    }
    EXPECT_EQ(seed.mState, StarSeed::SS_FULL);
    EXPECT_EQ(mKinds, (std::vector<int>{0, 0, 0, 0, StarSeed::SS_FULL}));
    EXPECT_FALSE(seed.mWorldShapes.empty()) << "digestion leaves the shapes";

    StarSeed& tainted = make(props({{"IsSponge", "1"}}));
    EXPECT_TRUE(touch(TK::FT_BlackOoze));
    EXPECT_FALSE(touch(TK::FT_BlackOoze)) << "only one wrong particle is soaked";
    EXPECT_EQ(tainted.mState, StarSeed::SS_WAITING);
    wait(0.1667f);
    EXPECT_EQ(tainted.mState, StarSeed::SS_DEAD);
    EXPECT_EQ(mGoals, std::vector<std::string>{"dead"});
}

TEST_F(StarSeedTest, KillMeReportsOnce) {
    StarSeed& seed = make(props({}));
    seed.killMe();
    seed.killMe();
    EXPECT_TRUE(seed.mDead);
    EXPECT_EQ(mKinds, std::vector<int>{StarSeed::SS_DEAD});
    EXPECT_EQ(mGoals, std::vector<std::string>{"dead"});
}

// A teleport seed on its own waypoint: over the last 0.3 s before each jump
// the hole it needs grows to its cut radius in steps of at least 0.25, then
// the jump is reported with the full radius.
TEST_F(StarSeedTest, TeleportReportsGrowingHolesBeforeItsJump) {
    StarSeed& seed = make(props({{"StarType", "teleport"}, {"TeleportWaitTime", "1"}, {"CutRadius", "2"}}));
    wait(0.69f);
    EXPECT_TRUE(mKinds.empty()) << "nothing before the last 0.3 s";
    wait(0.33f);
    ASSERT_GE(mKinds.size(), 3u);
    EXPECT_EQ(mKinds.back(), StarSeed::SS_TELEPORT);
    EXPECT_FLOAT_EQ(mRadii.back(), 2.0f);
    for (size_t i = 0; i + 1 < mKinds.size(); ++i) {
        EXPECT_EQ(mKinds[i], StarSeed::SS_WAITING);
        EXPECT_GE(mRadii[i] - (i > 0 ? mRadii[i - 1] : 0.0f), 0.25f) << i;
        EXPECT_LE(mRadii[i], 2.0f);
    }
    EXPECT_NEAR(seed.mTeleportTimer, 1.0f, 0.05f) << "the next wait has begun";
}

// Counts and sprite indices from the level or object file that would break
// the seed are refused with a logged error.
TEST_F(StarSeedTest, BadCountsAndMissingSpritesAreRefused) {
    StarSeed& seed = make(props({{"NumParticlesToHatch", "0"}, {"VortexSpriteIndex", "9"}}));
    EXPECT_EQ(seed.mNumParticlesToHatch, TK::NUMBER_WATER_PARTICLES_FOR_SEED_HATCH);
    EXPECT_EQ(seed.mVortexSprite, -1);
    StarSeed& sludge = make(props({{"GnomeType", "sludge"}}));
    EXPECT_EQ(sludge.mGnomeSprites[0], -1) << "sprites 4 and 5 do not exist: no fill";
    EXPECT_EQ(sludge.mGnomeType, StarSeed::GNOME_SLUDGE);
}

}  // namespace
