// The storyline play screens' tube travel: which tube end the character
// starts from, for the entrance (an end above it) and the exit (below).
#include "Flow/Screen_Game_TovikStory.h"

#include "Data/GameSettings.h"
#include "Flow/StoryScreenTestSupport.h"
#include "IO/FileManager.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Pipe.h"
#include "Utilities/Logger.h"
#include "World/World.h"
#include "World/WorldTestSupport.h"
#include "support/FrameStepper.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Quendal::Vector2;
using Tovik::GameSettings;
using Tovik::InteractiveObject;
using Tovik::Pipe;
using Tovik::Screen_Game_TovikStory;
using Tovik::World;

namespace {

using StoryTest::pipe;

class StoryTubeChoiceTest : public StoryTest::StoryLevelTest {
protected:
    Pipe* named(const std::string& name) { return StoryLevelTest::named<Pipe>(name); }
};

}  // namespace

TEST_F(StoryTubeChoiceTest, TheNearestQualifyingEndOfATubeWins) {
    // "near" runs down from row 10 to row 16; "far" is the same tube 30
    // columns away; "pipe" is nearer than both but not a tube, "tube_flat"
    // has no length.
    ASSERT_TRUE(load(pipe("tube_far", 10, 10, "0 0,0 -6") + pipe("tube_near", 40, 10, "0 0,0 -6") +
                     pipe("pipe", 42, 14, "0 0,0 -3") + pipe("tube_flat", 42, 20, "0 0,0 0")));
    Pipe* nearTube = named("tube_near");
    Pipe* flat = named("tube_flat");
    ASSERT_NE(nearTube, nullptr);
    ASSERT_NE(flat, nullptr);
    ASSERT_EQ(Screen_Game_TovikStory::tubeLength(flat), 0.0f);
    const Vector2 top = nearTube->getWorldPointAt(0.0f);
    const Vector2 bottom = nearTube->getWorldPointAt(1.0f);
    ASSERT_GT(top.Y, bottom.Y);
    const float length = Screen_Game_TovikStory::tubeLength(nearTube);
    EXPECT_NEAR(length, top.Y - bottom.Y, 1e-3f);

    struct Case {
        const char* what;
        Vector2 from;
        bool entering;
        const char* tube;  // null: none qualifies
        bool atStart;
    };
    const Vector2 below = flat->getWorldPointAt(0.0f) - Vector2(0.0f, 0.5f);
    const Case cases[] = {
        {"entering from below: the lower end", below, true, "tube_near", false},
        {"entering level with the lower end: only the upper qualifies", Vector2(bottom.X + 1.0f, bottom.Y), true,
         "tube_near", true},
        {"entering level with the upper end: nothing above", Vector2(top.X, top.Y), true, nullptr, false},
        {"leaving from above: the upper end", Vector2(top.X, top.Y + 2.0f), false, "tube_near", true},
        {"leaving level with the upper end: only the lower qualifies", Vector2(top.X, top.Y), false, "tube_near",
         false},
        {"leaving from below everything", Vector2(below.X, below.Y - 50.0f), false, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Pipe* chosen = nullptr;
        bool atStart = false;
        const bool found = Screen_Game_TovikStory::chooseTubeEnd(mWorld.get(), c.from, c.entering, chosen, atStart);
        if (c.tube == nullptr) {
            EXPECT_FALSE(found);
            EXPECT_EQ(chosen, nullptr);
            continue;
        }
        ASSERT_TRUE(found);
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(std::string(chosen->getName()), c.tube);
        EXPECT_EQ(atStart, c.atStart);
    }
}

TEST_F(StoryTubeChoiceTest, AnEndAtTheSameDistanceAsAnEarlierOneDoesNotReplaceIt) {
    // Two tubes mirrored about the character's column: their upper ends are
    // equally near, and the first in the level's order keeps the choice; the
    // start of a tube is tried before its end.
    ASSERT_TRUE(load(pipe("tube_left", 30, 10, "0 0,0 -6") + pipe("tube_right", 50, 10, "0 0,0 -6") +
                     pipe("tube_loop", 60, 10, "0 0,4 -6,8 0")));
    Pipe* left = named("tube_left");
    Pipe* right = named("tube_right");
    Pipe* loop = named("tube_loop");
    ASSERT_TRUE(left && right && loop);
    const Vector2 midway = (left->getWorldPointAt(1.0f) + right->getWorldPointAt(1.0f)) * 0.5f;
    Pipe* chosen = nullptr;
    bool atStart = false;
    ASSERT_TRUE(Screen_Game_TovikStory::chooseTubeEnd(mWorld.get(), midway - Vector2(0.0f, 5.0f), true, chosen, atStart));
    EXPECT_EQ(chosen, left);
    EXPECT_FALSE(atStart);

    // Both ends of the loop stand level, equally far from a point below its middle.
    const Vector2 loopMiddle = (loop->getWorldPointAt(0.0f) + loop->getWorldPointAt(1.0f)) * 0.5f;
    ASSERT_NEAR(loop->getWorldPointAt(0.0f).Y, loop->getWorldPointAt(1.0f).Y, 1e-3f);
    ASSERT_TRUE(Screen_Game_TovikStory::chooseTubeEnd(mWorld.get(), loopMiddle - Vector2(0.0f, 1.0f), true, chosen,
                                                      atStart));
    EXPECT_EQ(chosen, loop);
    EXPECT_TRUE(atStart);
}

// ---------------------------------------------------------------------------
// The hero on a tube level, played through the screen with his own rig.

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Interactive/Portal.h"
#include "World/GameConstants.h"
#include "World/SkeletonCharacters.h"
#include "support/StubScreenLoader.h"

namespace {

class HeroScreen : public Screen_Game_TovikStory {
public:
    using Screen_Game_TovikStory::_gameWon;
    bool loaded() const { return mLoadComplete; }
    bool resultsPushed() const { return mResultsPushed; }
    bool headUp() const { return mTovikHeadUp; }
    float outcomeTime() const { return mOutcomeTime; }
    World* world() const { return mWorld; }
};

class HeroTubeTest : public StoryTest::StoryScreenTest<HeroScreen> {
protected:
    void SetUp() override {
        StoryScreenTest::SetUp();
        GameSettings::currentStoryline = 1000;
    }
};

}  // namespace

TEST_F(HeroTubeTest, AFreshFirstLevelEntersDownTheTubeLandsAtTheGoalAndAWinLeavesThroughTheOtherTube) {
    HeroScreen* screen = open("/Tovik/Levels/tube_run.png");
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->mCharacter, nullptr);
    EXPECT_EQ(screen->mCharacter, Quendal::CharacterManager::getInstancePtr()->getSkeletonActorWithID(1000));
    ASSERT_TRUE(screen->mInTube) << "a fresh first level starts with the entrance";
    ASSERT_NE(screen->mTube, nullptr);
    EXPECT_STREQ(screen->mTube->getName(), "tube_in");
    EXPECT_TRUE(screen->mTubeEntering);
    EXPECT_EQ(screen->world()->mHeroDrawLayer, 0) << "behind the terrain while in the tube";
    const float speed = screen->mTubeSpeed;
    EXPECT_NEAR(speed, 50.0f / Screen_Game_TovikStory::tubeLength(screen->mTube), 1e-5f);

    ASSERT_TRUE(runUntil([&] { return !screen->mInTube; }, 600));
    EXPECT_GE(screen->mTubeProgress, 1.0f);
    EXPECT_LT(screen->mTubeProgress, 1.0f + 2.0f * speed * kStep) << "the entrance ends at 1.0";
    EXPECT_EQ(screen->world()->mHeroDrawLayer, 1);
    EXPECT_FALSE(screen->mLandAnimation.empty());
    const Vector2 landed = screen->world()->getPortalPosition() + TK::GRELM_OFFSET;
    EXPECT_NEAR(screen->mCharacter->getPosition().X, landed.X, 1e-3f);
    EXPECT_NEAR(screen->mCharacter->getPosition().Y, landed.Y, 1e-3f);

    // The win: Win at one second, its end sends him down the exit tube,
    // whose end (at 1.5 of its length) pushes the results.
    screen->_gameWon();
    ASSERT_TRUE(runUntil([&] { return screen->mInTube || screen->resultsPushed(); }, 600));
    ASSERT_FALSE(screen->resultsPushed()) << "the results wait for the exit travel";
    EXPECT_STREQ(screen->mTube->getName(), "tube_out");
    EXPECT_FALSE(screen->mTubeEntering);
    EXPECT_GT(screen->outcomeTime(), Screen_Game_TovikStory::WIN_DOOR_DELAY);
    EXPECT_NEAR(screen->mTubeSpeed, 65.0f / Screen_Game_TovikStory::tubeLength(screen->mTube), 1e-5f);
    ASSERT_TRUE(runUntil([&] { return screen->resultsPushed(); }, 900));
    EXPECT_GE(screen->mTubeProgress, 1.5f);
    EXPECT_FALSE(screen->mInTube);
}

TEST_F(HeroTubeTest, ALevelWonWithoutAnExitShowsItsResultsRatherThanNever) {
    // dig_to_goal has neither an exit tube nor a rock below its goal.
    GameSettings::currentLevelIndex = 2;
    HeroScreen* screen = open("/Tovik/Levels/dig_to_goal.png");
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->mCharacter, nullptr);
    EXPECT_FALSE(screen->mInTube) << "not the first level: no entrance";
    screen->_gameWon();
    ASSERT_TRUE(runUntil([&] { return screen->resultsPushed(); }, 900));
    EXPECT_FALSE(screen->mInTube);
}
