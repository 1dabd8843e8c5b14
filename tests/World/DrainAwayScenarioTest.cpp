// The two short levels of the hero story's first pack, played headless: a dig
// through the chamber's floor plug wins dig_to_goal and loses drain_away, whose
// shaft pours the water out of the level once its spout has given its last
// drop; left alone, drain_away's chamber holds its water and nothing is lost.

#include "World/World.h"

#include "Data/GameSettings.h"
#include "Interactive/Spout.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/WorldTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Tovik;
using namespace WorldTest;
using Quendal::Vector2;

namespace {

class DrainAwayScenarioTest : public WorldGLTest {
protected:
    void load(const std::string& level) {
        mWorld.reset(new World(0.8f, 90));
        DoneCounter done;
        mWorld->loadLevel("/Tovik/Levels/" + level + ".png", done.callback());
        ASSERT_EQ(1, done.calls);
        ASSERT_NE(nullptr, mWorld->mGameState);
    }
    void TearDown() override {
        mWorld.reset();
        GameSettings::resetToDefaults();
        WorldGLTest::TearDown();
    }
    // Seconds of play until the level is won or lost, at most a minute.
    int playUntilTheOutcome() {
        int seconds = 0;
        while (!mWorld->mGameState->isGameOver() && !mWorld->mGameState->isGameWon() && seconds < 60) {
            playFrames(*mWorld, 60);
            ++seconds;
        }
        return seconds;
    }
    int waterCount() const { return mWorld->mFluids->getParticlesForFluid(TK::FT_Water)->mCount; }
    Spout* source() { return static_cast<Spout*>(objectNamed(*mWorld, "source")); }

    std::unique_ptr<World> mWorld;
};

TEST_F(DrainAwayScenarioTest, ADigThroughTheFloorPlugWinsOneLevelAndDrainsTheOther) {
    const struct Case {
        const char* level;
        bool won;
    } cases[] = {{.level = "dig_to_goal", .won = true}, {.level = "drain_away", .won = false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        load(c.level);
        playFrames(*mWorld, 120);
        ASSERT_GT(waterCount(), 20) << "the chamber fills";
        // Down through the plug (rows 48 to 53) and the dirt beneath it.
        swipeCells(*mWorld, GridCell(40, 46), GridCell(40, 84));
        const int seconds = playUntilTheOutcome();
        ASSERT_LT(seconds, 60) << "no outcome in a minute";
        EXPECT_EQ(c.won, mWorld->mGameState->isGameWon());
        EXPECT_EQ(!c.won, mWorld->mGameState->isGameOver());
        if (c.won) continue;
        EXPECT_EQ(GameState::LR_NO_FLUID, mWorld->mGameState->mLoseReason);
        EXPECT_TRUE(source()->mParticleQueue.empty()) << "lost only once the spout has given everything";
        EXPECT_EQ(0, waterCount());
        EXPECT_TRUE(mWorld->mWaterLost);
    }
}

TEST_F(DrainAwayScenarioTest, LeftAloneTheChamberKeepsItsWaterAndTheLevelGoesOn) {
    load("drain_away");
    playFrames(*mWorld, 60 * 20);
    EXPECT_TRUE(source()->mParticleQueue.empty()) << "the spout has poured everything";
    EXPECT_GT(waterCount(), 100);
    EXPECT_FALSE(mWorld->mGameState->isGameOver());
    EXPECT_FALSE(mWorld->mGameState->isGameWon());
}

TEST_F(DrainAwayScenarioTest, TheDoorInTheChambersWallLeadsToTheGoal) {
    load("drain_away");
    playFrames(*mWorld, 120);
    // From the dirt door (column 29 to 30, rows 40 to 47) down to the basin.
    swipeCells(*mWorld, GridCell(32, 44), GridCell(18, 63));
    playUntilTheOutcome();
    EXPECT_TRUE(mWorld->mGameState->isGameWon());
    EXPECT_FALSE(mWorld->mGameState->isGameOver());
}

}  // namespace
