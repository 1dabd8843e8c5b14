// The first goal level played headless and seeded: dark and alive until a
// swipe opens the plug; then the intake halves the water between the drain
// and nothing, passes all of it to the generator, the door lights, the goal
// completes and the level is won. Fed hot steam instead, the generator
// breaks and the level is lost by heat.

#include "World/World.h"

#include "Data/GameSettings.h"
#include "Graphics/Sprite.h"
#include "Interactive/Door.h"
#include "Interactive/Generator.h"
#include "Interactive/Portal.h"
#include "Interactive/Spout.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/WorldTestSupport.h"

#include "Utilities/DatabaseManager.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

using namespace Tovik;
using namespace WorldTest;
using Quendal::Vector2;

namespace {


// Counts what one spout is offered and takes.
struct Intake {
    int offered = 0;
    void offer(void*) { ++offered; }
};

class FirstGoalScenarioTest : public WorldGLTest {
protected:
    void SetUp() override {
        WorldGLTest::SetUp();
        load("first_goal");
    }
    void load(const std::string& level) {
        mWorld.reset(new World(0.8f, 90));
        DoneCounter done;
        mWorld->loadLevel("/Tovik/Levels/" + level + ".png", done.callback());
        ASSERT_EQ(1, done.calls);
        mGoal = static_cast<Portal*>(named("goal"));
        mGenerator = static_cast<Generator*>(named("gen"));
        mIntake = static_cast<Spout*>(named("intake"));
        mDrain = static_cast<Spout*>(named("drain"));
        ASSERT_NE(nullptr, mGoal);
        ASSERT_EQ(1u, mGoal->mDoors.size());
        mDoor = mGoal->mDoors[0];
        mDrain->mAcceptFilter = Quendal::makeCallback(&mDrainCount, &Intake::offer);
    }
    void TearDown() override {
        mWorld.reset();
        Quendal::DatabaseManager::closeDatabase(Quendal::MAIN_DATABASE_ID);
        GameSettings::resetToDefaults();
        WorldGLTest::TearDown();
    }
    InteractiveObject* named(const std::string& name) { return objectNamed(*mWorld, name); }
    void frames(int n) { playFrames(*mWorld, n); }
    // A finger down through the plug, from the chamber into the shaft.
    void digThePlug() { swipeCells(*mWorld, GridCell(15, 12), GridCell(15, 19)); }

    std::unique_ptr<World> mWorld;
    Portal* mGoal = nullptr;
    Door* mDoor = nullptr;
    Generator* mGenerator = nullptr;
    Spout* mIntake = nullptr;
    Spout* mDrain = nullptr;
    Intake mDrainCount;
};

TEST_F(FirstGoalScenarioTest, DiggingThePlugLightsTheDoorAndWinsTheLevel) {
    EXPECT_EQ(std::string("/Tovik/Objects/door.hs"), mDoor->mObjectFile);
    EXPECT_EQ((std::set<TK::FluidType>{TK::FT_Water}), mWorld->mGameState->mAcceptableFluids);
    frames(240);
    EXPECT_GT(mWorld->mFluids->getParticlesForFluid(TK::FT_Water)->mCount, 20) << "the chamber fills";
    EXPECT_EQ(0, mDoor->mLitCount);
    EXPECT_FALSE(mWorld->mGameState->isGameOver());
    EXPECT_FALSE(mWorld->mGameState->isGameWon());

    digThePlug();
    int seconds = 0;
    while (!mWorld->mGameState->isGameWon() && seconds < 60) {
        frames(60);
        ++seconds;
        ASSERT_FALSE(mWorld->mGameState->isGameOver()) << "after " << seconds << " s";
    }
    ASSERT_TRUE(mWorld->mGameState->isGameWon()) << "not won in a minute";
    EXPECT_EQ(20, mDoor->mLitCount);
    EXPECT_TRUE(mDoor->mActive);
    EXPECT_TRUE(mGoal->mComplete);
    const int passed = mDoor->mInputs[0].collected;
    EXPECT_GE(passed, 20);
    EXPECT_EQ(0, mGenerator->mParticleCount) << "the door took every count";
    // The drain is offered the particles whose roll falls in its half.
    EXPECT_GT(mDrainCount.offered, passed * 3 / 10);
    EXPECT_LT(mDrainCount.offered, passed * 7 / 10);
}

TEST_F(FirstGoalScenarioTest, HotSteamKillsTheGeneratorAndLosesByHeat) {
    frames(60);
    const Vector2 mouth = mIntake->getWorldPosition();
    for (int i = 0; i < 5; ++i) mWorld->mFluids->addParticle(TK::FT_Steam, 1.0f, mouth, TK::TEMP_THRESHOLD);
    frames(2);
    EXPECT_TRUE(mGenerator->mKilled);
    EXPECT_FLOAT_EQ(1.0f, mGenerator->mKillCause);
    EXPECT_TRUE(mWorld->mGameState->isGameOver());
    EXPECT_EQ(GameState::LR_GENERATOR_HOT, mWorld->mGameState->mLoseReason);
    EXPECT_FALSE(mWorld->mGameState->isGameWon());
}

// The villain story's twin: the catalogue puts it in storyline 1001, so its
// door is the villain's, which closes over the fluid once it is full.
TEST_F(FirstGoalScenarioTest, VillainTwinClosesItsDoorWhenFull) {
    const std::string path = uniquePath("catalogue", ".db");
    sqlite3* database = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &database));
    const char* sql =
        "CREATE TABLE LevelPackInfo (ID INTEGER, Storyline INTEGER, PackName TEXT);"
        "CREATE TABLE LevelInfo (ID INTEGER, Name TEXT, Filename TEXT, PackName TEXT);"
        "CREATE TABLE EvilObjectInfo (ID INTEGER, Basename TEXT, ObjectName TEXT, GroupName TEXT, Unlocked INTEGER);"
        "INSERT INTO LevelPackInfo VALUES (7, 1001, 'LP_ZORB_FIRST');"
        "INSERT INTO LevelInfo VALUES (70, 'L_FIRST_GOAL_ZORB', '/Tovik/Levels/first_goal_zorb', 'LP_ZORB_FIRST');";
    ASSERT_EQ(SQLITE_OK, sqlite3_exec(database, sql, nullptr, nullptr, nullptr));
    sqlite3_close(database);
    ASSERT_TRUE(Quendal::DatabaseManager::openDatabase(path, Quendal::MAIN_DATABASE_ID));
    load("first_goal_zorb");
    EXPECT_EQ(TK::SL_Zorb, GameSettings::currentStoryline);
    EXPECT_EQ(std::string("/Tovik/Objects/door_zorb.hs"), mDoor->mObjectFile);
    EXPECT_TRUE(mDoor->stripMode());
    ASSERT_NE(nullptr, mDoor->getDoorSprite());
    EXPECT_EQ(mDoor->getDoorSprite(), mWorld->getPortalDoorSprite());

    frames(120);
    digThePlug();
    for (int seconds = 0; seconds < 60 && !mWorld->mGameState->isGameWon(); ++seconds) frames(60);
    ASSERT_TRUE(mWorld->mGameState->isGameWon());
    EXPECT_TRUE(mWorld->getJustAddedParticleToGenerator());
    EXPECT_TRUE(mDoor->mClosed);
    EXPECT_EQ("CLOSED", mDoor->getDoorSprite()->getCurrentAnimation()->getName());
}

}  // namespace
