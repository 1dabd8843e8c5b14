// The storyline play screens' tube travel: which tube end the character
// starts from, for the entrance (an end above it) and the exit (below).
#include "Flow/Screen_Game_TovikStory.h"

#include "Data/GameSettings.h"
#include "IO/FileManager.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Pipe.h"
#include "Utilities/Logger.h"
#include "World/World.h"
#include "World/WorldTestSupport.h"
#include "Flow/StoryScreenTestSupport.h"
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

// Target of the world's load callback. Counting the calls, rather than setting a flag, lets a load
// that reports twice be told from a proper one.
struct LoadDone {
    void done(void*) { ++count; }
    int count = 0;
};

// Builds the XML of one level object. The path is a list of offsets from the object's cell, with
// negative y going down: "0 0,0 -6" starts at the object and ends six below it. The objects made
// here share their type and file, so name and path are what tells a tube from a plain pipe.
std::string pipe(const std::string& name, int column, int row, const std::string& path) {
    return "<Object name=\"" + name + "\"><GridLocation value=\"" + std::to_string(column) + "," +
           std::to_string(row) +
           "\"/><Properties><Property name=\"Type\" value=\"pipe\"/><Property name=\"Filename\" "
           "value=\"/Tovik/Objects/pipe.hs\"/><Property name=\"PathPoints\" value=\"" +
           path + "\"/><Property name=\"GenerateCollision\" value=\"0\"/></Properties></Object>";
}

// Tries the choice of a tube end on a bare World, without a screen or a character, so a test can
// ask for any position it likes.
class StoryTubeChoiceTest : public StoryTest::StoryLevelTest {
protected:
    void TearDown() override {
        // The world goes first, while what the base class set up still stands. It also has to go
        // before mDone, which its load callback points to and which, declared later, would be
        // destroyed earlier than the world.
        mWorld.reset();
        StoryTest::StoryLevelTest::TearDown();
    }

    // An open cave of 80 x 48 cells holding the objects given.
    bool load(const std::string& objects) {
        mFrames = std::make_unique<TestSupport::FrameStepper>();
        // One string per grid row and one character per cell: rows 0 to 39 are open, rows 40 to 47
        // are solid ground.
        std::vector<std::string> rows(48, std::string(80, '0'));
        for (int r = 40; r < 48; ++r) rows[size_t(r)] = std::string(80, '1');
        const std::string png = WorldTest::writeLevel(rows, "<Objects>" + objects + "</Objects>");
        mWorld = std::make_unique<World>(0.8f, 90);
        mWorld->loadLevel(png, Quendal::makeCallback(&mDone, &LoadDone::done));
        // Read straight after the call, so the load has to report before loadLevel returns. The
        // count is kept for the life of the fixture, so a second load in the same test would make
        // it 2 and be taken for a failure.
        return !mWorld->mLevelLoadFailed && mDone.count == 1;
    }

    // Gives the first object of that name, or null. The cast is unchecked, so ask only for names
    // that were made with pipe(). The world keeps ownership.
    Pipe* named(const std::string& name) {
        for (InteractiveObject* o : mWorld->mObjects) {
            if (name == o->getName()) return static_cast<Pipe*>(o);
        }
        return nullptr;
    }

    std::unique_ptr<World> mWorld;
    LoadDone mDone;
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
    // Both points of its path coincide. That makes it a tube by name which must still be passed
    // over, however near it lies.
    ASSERT_EQ(Screen_Game_TovikStory::tubeLength(flat), 0.0f);
    // Progress 0 is the first point of the path and 1 the last. This tube runs downwards, so a
    // choice with atStart true means its upper end and false its lower one.
    const Vector2 top = nearTube->getWorldPointAt(0.0f);
    const Vector2 bottom = nearTube->getWorldPointAt(1.0f);
    ASSERT_GT(top.Y, bottom.Y);
    const float length = Screen_Game_TovikStory::tubeLength(nearTube);
    // The tube is straight and vertical, so its length is just the difference in height.
    EXPECT_NEAR(length, top.Y - bottom.Y, 1e-3f);

    struct Case {
        const char* what;
        Vector2 from;
        bool entering;
        const char* tube;  // null: none qualifies
        bool atStart;
    };
    // Half a unit under the flat tube at row 20. From here the flat tube and the lower end of
    // "pipe", at row 17, are both nearer than the lower end of tube_near at row 16, so a choice by
    // distance alone would go wrong.
    const Vector2 below = flat->getWorldPointAt(0.0f) - Vector2(0.0f, 0.5f);
    // An end at the character's own height does not qualify in either direction. Entering from the
    // height of the upper end therefore finds nothing, as tube_far reaches no higher, while
    // entering from the height of the lower end skips that near end for the farther upper one.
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
        // Fresh for each case, so that an earlier choice cannot pass for this one, and so that a
        // failed search can be seen to leave the pointer null.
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
        // Compared as strings, since comparing the two character pointers would test addresses.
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
    // The ends at progress 1 lie at columns 30 and 50, both at row 16. Any point on the column
    // midway between them is equally far from both, so only the order of the objects can decide.
    const Vector2 midway = (left->getWorldPointAt(1.0f) + right->getWorldPointAt(1.0f)) * 0.5f;
    Pipe* chosen = nullptr;
    bool atStart = false;
    ASSERT_TRUE(Screen_Game_TovikStory::chooseTubeEnd(mWorld.get(), midway - Vector2(0.0f, 5.0f), true, chosen, atStart));
    EXPECT_EQ(chosen, left);
    // The choice is the end of the left tube's path, which is nearer to a point below than its
    // start six rows higher.
    EXPECT_FALSE(atStart);

    // Both ends of the loop stand level, equally far from a point below its middle.
    const Vector2 loopMiddle = (loop->getWorldPointAt(0.0f) + loop->getWorldPointAt(1.0f)) * 0.5f;
    // The loop dips by six and comes back to its first height. If its ends were not level, the tie
    // checked next would not be a tie.
    ASSERT_NEAR(loop->getWorldPointAt(0.0f).Y, loop->getWorldPointAt(1.0f).Y, 1e-3f);
    // The arguments still hold the left tube and false from the first call, so both expectations
    // below need the function to have written new values.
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

// Makes members of the story screen that are closed to the tests reachable, and overrides nothing,
// so the tests run the screen's own logic.
class HeroScreen : public Screen_Game_TovikStory {
public:
    using Screen_Game_TovikStory::_gameWon;
    bool loaded() const { return mLoadComplete; }
    bool resultsPushed() const { return mResultsPushed; }
    bool headUp() const { return mTovikHeadUp; }
    float outcomeTime() const { return mOutcomeTime; }
    World* world() const { return mWorld; }
};

// Plays levels through a real screen with the character's own rig. Storyline 1000 is the hero's; a
// test about the agents sets 1002 before it opens its level.
class HeroTubeTest : public StoryTest::StoryScreenTest<Screen_Game_TovikStory> {
protected:
    void SetUp() override {
        StoryTest::StoryScreenTest<Screen_Game_TovikStory>::SetUp();
        GameSettings::currentStoryline = 1000;
    }

    // May return null. The tests skip on null only when there is no GL context either; with a
    // context, a null screen is a failure.
    HeroScreen* open(const std::string& level) { return openAs<HeroScreen>(level); }

    // The hero standing at tube_run's goal: the level played as the third of
    // its pack, so without the entrance.
    HeroScreen* standingHero() {
        // The index counts from zero, so 2 is the third level, which the fail event reports as
        // level 3. The entrance belongs to index 0.
        GameSettings::currentLevelIndex = 2;
        return open("/Tovik/Levels/tube_run.png");
    }
};

}  // namespace

// Follows the whole course of a level: entrance tube, landing at the goal, win, exit tube,
// results. Each stage is started by the end of the one before it, so a stage that fails to end
// shows as a wait that runs into its limit.
TEST_F(HeroTubeTest, AFreshFirstLevelEntersDownTheTubeLandsAtTheGoalAndAWinLeavesThroughTheOtherTube) {
    HeroScreen* screen = open("/Tovik/Levels/tube_run.png");
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->mCharacter, nullptr);
    // The character's actor is registered under the number of the storyline.
    EXPECT_EQ(screen->mCharacter, Quendal::CharacterManager::getInstancePtr()->getSkeletonActorWithID(1000));
    ASSERT_TRUE(screen->mInTube) << "a fresh first level starts with the entrance";
    ASSERT_NE(screen->mTube, nullptr);
    EXPECT_STREQ(screen->mTube->getName(), "tube_in");
    EXPECT_TRUE(screen->mTubeEntering);
    EXPECT_EQ(screen->world()->mHeroDrawLayer, 0) << "behind the terrain while in the tube";
    const float speed = screen->mTubeSpeed;
    // Speed is progress per second, so dividing by the length makes him travel 50 units per second
    // in any tube: one 25 units long gives 2.0 and takes half a second.
    EXPECT_NEAR(speed, 50.0f / Screen_Game_TovikStory::tubeLength(screen->mTube), 1e-5f);

    ASSERT_TRUE(runUntil([&] { return !screen->mInTube; }, 600));
    EXPECT_GE(screen->mTubeProgress, 1.0f);
    // Progress moves in whole steps and may pass 1.0 a little before the end is noticed. The bound
    // leaves room for two steps.
    EXPECT_LT(screen->mTubeProgress, 1.0f + 2.0f * speed * kStep) << "the entrance ends at 1.0";
    EXPECT_EQ(screen->world()->mHeroDrawLayer, 1);
    EXPECT_FALSE(screen->mLandAnimation.empty());
    // The place where he stands: the goal's position plus a fixed offset. The other tests measure
    // against the same sum.
    const Vector2 landed = screen->world()->getPortalPosition() + TK::GRELM_OFFSET;
    EXPECT_NEAR(screen->mCharacter->getPosition().X, landed.X, 1e-3f);
    EXPECT_NEAR(screen->mCharacter->getPosition().Y, landed.Y, 1e-3f);

    // The win: Win at one second, its end sends him down the exit tube,
    // whose end (at 1.5 of its length) pushes the results.
    screen->_gameWon();
    // Stops at whichever comes first. Results pushed too early then fail the next line with its
    // message, instead of being lost in a wait that runs out.
    ASSERT_TRUE(runUntil([&] { return screen->mInTube || screen->resultsPushed(); }, 600));
    ASSERT_FALSE(screen->resultsPushed()) << "the results wait for the exit travel";
    EXPECT_STREQ(screen->mTube->getName(), "tube_out");
    EXPECT_FALSE(screen->mTubeEntering);
    // The timer counts from the win. The Win animation starts only after the door delay, and the
    // tube waits for that animation to end, so the timer must be past the delay by now.
    EXPECT_GT(screen->outcomeTime(), Screen_Game_TovikStory::WIN_DOOR_DELAY);
    // The same rule as for the entrance, with 65 units per second in place of 50.
    EXPECT_NEAR(screen->mTubeSpeed, 65.0f / Screen_Game_TovikStory::tubeLength(screen->mTube), 1e-5f);
    ASSERT_TRUE(runUntil([&] { return screen->resultsPushed(); }, 900));
    // The exit runs on beyond the end of the tube by half its length: with a tube of 10 units he
    // covers 15 before the results come.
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
    // Neither a tube nor a rock can report an end of travel here, so the results have to come
    // without one. The limit turns a screen that waits for it into a failure rather than a hang.
    ASSERT_TRUE(runUntil([&] { return screen->resultsPushed(); }, 900));
    EXPECT_FALSE(screen->mInTube);
}

// ---------------------------------------------------------------------------
// The character's timelines, driven by the events its skeleton reports.

#include "Animation/AnimationManager.h"
#include "Animation/AnimationTypes.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Data/GameMessages.h"
#include "Flow/Screen_Game_AgentsStory.h"
#include "Flow/StoryCharacterControls.h"
#include "Flow/VoiceController.h"
#include "Graphics/GUI/Widget.h"
#include "Interactive/Door.h"
#include "Interactive/Generator.h"
#include "Interactive/TemperatureRay.h"
#include "World/GameState.h"
#include "Sound/Audio/System.h"
#include "Sound/SoundManager.h"
#include "support/FakeShell.h"
#include "support/TempDir.h"

#include <cctype>
#include <fstream>
#include <cstdlib>

using Quendal::SkeletonActor;
using Tovik::Screen_Game_AgentsStory;
using Tovik::StoryCharacterControls;
using Tovik::Door;
using Tovik::VoiceController;

namespace {

// Gives the tests the world. The agents' screen derives from the hero's, so the other members they
// use are reached on it directly.
class AgentsScreen : public Screen_Game_AgentsStory {
public:
    World* world() const { return mWorld; }
};

// An event of the character's skeleton, by armature name, through the
// registry the screen listens on.
void fire(SkeletonActor* actor, Quendal::AnimationEventType event, const std::string& armature, int marker = -1) {
    Quendal::AnimationManager& manager = actor->getSkeleton()->getAnimationManager();
    // The name must be an armature name, not an actor animation's name. On an unknown one the
    // check ends this helper but not the calling test, which goes on without the event.
    Quendal::Animation* animation = manager.getAnimation(armature);
    ASSERT_NE(animation, nullptr) << armature;
    // The listeners run inside this call, so a test can look at the screen's state on the very
    // next line.
    manager._fireCallback(animation, event, marker);
}

// An actor animation such as "TalkFerrikIn" plays an armature that has a name of its own, and the
// skeleton's events carry the latter. This gives the armature now playing, or an empty string when
// the actor's index is outside its list.
std::string armatureOf(SkeletonActor* actor) {
    const int index = actor->getCurrentAnimation();
    const std::vector<std::string>& names = actor->getArmatureNames();
    return index >= 0 && index < int(names.size()) ? names[size_t(index)] : std::string();
}

// The next unforced events of the type are only counted: the counts show
// which type an event was raised with.
void primeHighThreshold(int type) {
    VoiceController* voices = VoiceController::getInstancePtr();
    // Drops the counts of an earlier case, which is why the tables below prime again for each of
    // their cases.
    voices->resetToDefaults();
    // Equal limits leave nothing to chance: the threshold is 50, far more events than a test
    // raises.
    voices->setEventThresholdRange(type, 50, 50);
    // This event itself leaves the count at zero: the tests expect exactly 1 after the single
    // event they cause, and 0 when none was raised. A line it may have started is stopped right
    // after.
    voices->notifyEvent(type, "", true, false, 0.0f);
    voices->stopVoices();
}

// Needs a level with a goal that has a door, as front() of an empty list is undefined. The door
// belongs to the world, so fetch it again after a reload.
Door* firstDoor(World* world) { return world->mGoals.front()->mDoors.front(); }

// The object type is compared first, which is what makes the cast valid. Null when the level has
// no generator.
Tovik::Generator* firstGenerator(World* world) {
    for (InteractiveObject* o : world->mObjects) {
        if (o->mObjectType == InteractiveObject::OT_GENERATOR) return static_cast<Tovik::Generator*>(o);
    }
    return nullptr;
}

}  // namespace

// Opens a pack's first level twice, once fresh and once as a retry. Both are the same level at the
// same index, so what differs can come only from how it was entered.
TEST_F(HeroTubeTest, OnlyAPackFirstLevelEnteredFreshFlashesItsDoorAndComesDownTheTube) {
    HeroScreen* screen = open("/Tovik/Levels/tube_run.png");
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    Door* door = firstDoor(screen->world());
    EXPECT_EQ(door->mFlashTotal, TK::NUM_FLASHES_ON_FIRST_LEVEL);
    EXPECT_FALSE(door->mFlashSilent) << "the first level's door flashes with its sound";
    EXPECT_TRUE(screen->mInTube);

    // The retry reloads the level inside the screen: no flashes, no entrance.
    const int loads = screen->mLoadCount;
    screen->replayLevel(true);
    // Three things have to hold: a new load was counted, it has finished, and the fade over the
    // restart is gone.
    ASSERT_TRUE(runUntil(
        [&] { return screen->mLoadCount != loads && screen->mLoadComplete && screen->mRestartFade == nullptr; },
        600));
    // The door is looked up again because the retry loaded the level anew. Zero and below both
    // mean that no flashes are due.
    EXPECT_LT(firstDoor(screen->world())->mFlashTotal, 1);
    EXPECT_FALSE(screen->mInTube);
    ASSERT_NE(screen->mCharacter, nullptr);
    const Vector2 standing = screen->world()->getPortalPosition() + TK::GRELM_OFFSET;
    // Without the entrance he is at the goal as soon as the level is back.
    EXPECT_NEAR(screen->mCharacter->getPosition().Y, standing.Y, 1e-3f);
}

// Four landings, two per story. The landing's end arms the intro in each of them; the next update
// then decides whether it plays, and only the hero landing head up goes without.
TEST_F(HeroTubeTest, AHeadUpLandingHasNoIntroInTheHeroStoryButTheAgentsAlwaysGetOne) {
    struct Case {
        int storyline;
        const char* level;
        bool headUp;
        bool intro;
    } cases[] = {
        {1000, "/Tovik/Levels/tube_run.png", true, false},
        {1000, "/Tovik/Levels/tube_run.png", false, true},
        {1002, "/Tovik/Levels/agents_tube_run.png", true, true},
        {1002, "/Tovik/Levels/agents_tube_run.png", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.storyline) + (c.headUp ? " head up" : " head down"));
        GameSettings::currentStoryline = c.storyline;
        // The cast gives both branches a common type: the two test screens are siblings, and
        // neither pointer converts to the other.
        Screen_Game_TovikStory* screen = c.storyline == 1002
                                             ? static_cast<Screen_Game_TovikStory*>(openAs<AgentsScreen>(c.level))
                                             : openAs<HeroScreen>(c.level);
        if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->mCharacter, nullptr);
        ASSERT_TRUE(runUntil([&] { return !screen->mInTube; }, 600));
        ASSERT_FALSE(screen->mLandAnimation.empty());
        EXPECT_FALSE(screen->mIntroDone);
        // Set by hand after the tube has let him go, so the case decides how he landed and not the
        // animation that happened to be drawn.
        screen->mTovikHeadUp = c.headUp;
        // Reports the landing as finished without playing it through. The name must be the one the
        // screen stored, as that is how it knows its own animations.
        fire(screen->mCharacter, Quendal::AET_FINISHED, screen->mLandAnimation);
        EXPECT_TRUE(screen->mIntroDone) << "the landing's end arms the intro";
        screen->update(kStep, true);
        // The pending flag is cleared when the intro plays. For the hero head up it stays set,
        // although mIntroDone is already true.
        EXPECT_EQ(!screen->mIntroPending, c.intro);
        if (c.intro && c.storyline == 1000) {
            // The hero who came down head first gets up with a second landing, which takes over as
            // the stored landing animation.
            EXPECT_TRUE(screen->mCharacter->isCurrentAnimationMemberOfGroup("TubeLandHeadUp"));
            EXPECT_EQ(screen->mLandAnimation, armatureOf(screen->mCharacter));
        }
    }
}

// Takes a win apart: first the times at which its stages begin, then the markers that open the
// doors, then the two ways the Win animation can send him off.
TEST_F(HeroTubeTest, AWinZoomsAtHalfASecondCelebratesAtOneAndItsMarkersOpenTheDoors) {
    HeroScreen* screen = open("/Tovik/Levels/tube_run.png");
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(runUntil([&] { return !screen->mInTube; }, 600));
    SkeletonActor* hero = screen->mCharacter;
    Tovik::Portal* portal = screen->world()->mGoals.front();

    // A marker outside the Win group opens nothing.
    fire(hero, Quendal::AET_MARKER, armatureOf(hero), 0);
    for (Door* door : portal->mDoors) EXPECT_FALSE(door->mOpened);

    screen->_gameWon();
    // Below zero means not seen yet, so each time is taken once, in the first frame that shows the
    // change.
    float zoomAt = -1.0f;
    float winAt = -1.0f;
    ASSERT_TRUE(runUntil(
        [&] {
            if (zoomAt < 0.0f && screen->mWinZoomDone) zoomAt = screen->outcomeTime();
            if (winAt < 0.0f && hero->isCurrentAnimationMemberOfGroup("Win")) winAt = screen->outcomeTime();
            return winAt >= 0.0f;
        },
        200));
    // The zoom belongs to the first frame past its delay: later than the delay, but by no more
    // than one step and a little rounding. The celebration below is held to the same window.
    EXPECT_GT(zoomAt, Screen_Game_TovikStory::WIN_ZOOM_DELAY);
    EXPECT_LE(zoomAt, Screen_Game_TovikStory::WIN_ZOOM_DELAY + kStep + 1e-4f);
    EXPECT_TRUE(screen->mFocusHeld) << "the win's focus stays on the goal";
    EXPECT_GT(winAt, Screen_Game_TovikStory::WIN_DOOR_DELAY);
    EXPECT_LE(winAt, Screen_Game_TovikStory::WIN_DOOR_DELAY + kStep + 1e-4f);
    EXPECT_TRUE(GameSettings::ignorePauseMenu);

    // Any marker of a Win animation opens every door of the goal.
    fire(hero, Quendal::AET_MARKER, armatureOf(hero), 5);
    for (Door* door : portal->mDoors) EXPECT_TRUE(door->mOpened);

    // The Win member that ended decides how he goes down the exit tube.
    struct Case {
        const char* member;
        bool headUp;
    } cases[] = {{"WinDive", false}, {"WinHop", true}};
    // Both members are played on one screen, so the state that the first leaves behind has to be
    // undone for the second.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // The first pass ends with him in the tube, which would make the second pass's check true
        // before anything happened.
        screen->mInTube = false;
        // Set to the opposite of what is expected, so the check passes only if the end of the
        // animation wrote the flag.
        screen->mTovikHeadUp = !c.headUp;
        hero->playAnimation(c.member, 0.0f, Quendal::APM_ONCE, 1, false);
        ASSERT_EQ(hero->getCurrentAnimationName(), c.member);
        // The event needs the armature's name, which the actor looks up from the name of its
        // animation.
        fire(hero, Quendal::AET_FINISHED, hero->getArmatureNameForAnimation(c.member));
        EXPECT_TRUE(screen->mInTube);
        ASSERT_NE(screen->mTube, nullptr);
        EXPECT_STREQ(screen->mTube->getName(), "tube_out");
        EXPECT_EQ(screen->mTovikHeadUp, c.headUp);
    }
}

// In a bonus level the end timer alone brings the results. The test pins the frame in which that
// happens and that none of the usual win stages ran before it.
TEST_F(HeroTubeTest, ABonusLevelShowsItsResultsAfterTheWinDurationWithoutACelebration) {
    HeroScreen* screen = standingHero();
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    // Set after loading, so an ordinary level can serve; the win reads the flag from the world.
    screen->world()->mBonusLevel = true;
    screen->_gameWon();
    float before = 0.0f;  // the end timer in the frame before the push
    ASSERT_TRUE(runUntil(
        [&] {
            // Written until the results are out, so it keeps the timer of the last frame without
            // them.
            if (!screen->resultsPushed()) before = screen->outcomeTime();
            return screen->resultsPushed();
        },
        400));
    // Together these two lines place the push: in the frame before it the timer had not passed the
    // duration, and one step later it has. A push that came a frame early or late would break one
    // of them.
    EXPECT_LE(before, Screen_Game_TovikStory::WIN_DURATION);
    EXPECT_GT(before + kStep, Screen_Game_TovikStory::WIN_DURATION);
    EXPECT_FALSE(screen->mWinZoomDone);
    EXPECT_FALSE(screen->mDoorDelayDone);
    EXPECT_FALSE(screen->mCharacter->isCurrentAnimationMemberOfGroup("Win"));
    EXPECT_FALSE(screen->mInTube);
}

// One table covers each lose reason with the animation, door flashes, reported type and voice line
// it leads to. The cases share a screen and a world, so the start of the loop puts back whatever
// the last loss changed.
TEST_F(HeroTubeTest, ALossPlaysTheFailOfItsReasonReportsItsTypeAndRaisesTheFailLine) {
    TestSupport::FakeShell shell;
    HeroScreen* screen = standingHero();
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    Tovik::Generator* generator = firstGenerator(screen->world());
    ASSERT_NE(generator, nullptr);
    SkeletonActor* hero = screen->mCharacter;
    VoiceController* voices = VoiceController::getInstancePtr();

    struct Case {
        // Reasons 2 to 5 flash the door 15 times, 1 and 0 do not. Reason 1 takes its type from the
        // generator's fluid, and reasons 2 and 5 from the sign of the temperature.
        int reason;
        float temperature;
        int fluid;             // the generator's one accepted fluid
        const char* animation;  // an actor animation, or the group below
        const char* group;
        int flashes;
        const char* type;
    } cases[] = {
        {4, -1.0f, 1, "FailCold", nullptr, 15, "unknown_failure"},
        {3, 1.0f, 1, nullptr, "FailHot", 15, "unknown_failure"},
        {2, 1.0f, 1, "FailSludge", nullptr, 15, "hot_ooze"},
        {2, -1.0f, 1, "FailSludge", nullptr, 15, "cold_ooze"},
        // The world reports neutral spoiling as 5: the same sludge failure.
        {5, 0.0f, 1, "FailSludge", nullptr, 15, "black_ooze"},
        {1, 0.0f, 1, nullptr, "Fail", 0, "out_of_water"},
        {1, 0.0f, 0, nullptr, "Fail", 0, "out_of_steam"},
        {1, 0.0f, 2, nullptr, "Fail", 0, "unknown_failure"},
        {0, 0.0f, 1, nullptr, "Fail", 0, "unknown_failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("reason ") + std::to_string(c.reason) + " " + c.type);
        screen->mHasLost = false;
        screen->mOutcomeTime = 0.0f;
        // Starts as true so that the check for false after the loss means something.
        screen->mFailAnimationDone = true;
        firstDoor(screen->world())->mFlashTotal = 0;
        // Back to idling, so a fail left playing by the previous case cannot satisfy the checks on
        // the animation.
        hero->playAnimationFromGroup("Idle", Quendal::APM_LOOP, -1, false);
        screen->world()->mGameState->mLoseReason = c.reason;
        // Names the ooze for the sludge failures: above zero is reported as hot, below zero as
        // cold, and zero as black. For reasons 3 and 4 the type stays "unknown_failure" whatever
        // the sign.
        generator->mKillCause = c.temperature;
        // Matters for reason 1 only: fluid 1 makes the loss "out_of_water", fluid 0
        // "out_of_steam", and any other, such as 2, "unknown_failure".
        generator->mAllowedFluids = {TK::FluidType(c.fluid)};
        primeHighThreshold(TK::VL_LevelFail);
        // The shell keeps the messages of earlier cases. Without this count, the last one could
        // belong to the loss before.
        const size_t before = shell.received(Tovik::MID_LogAnalyticsEvent).size();

        screen->_gameLost();

        // Some losses have one fixed animation. The others draw a member of a group, so only the
        // membership can be checked.
        if (c.animation != nullptr) {
            EXPECT_EQ(hero->getCurrentAnimationName(), c.animation);
        } else {
            EXPECT_TRUE(hero->isCurrentAnimationMemberOfGroup(c.group)) << hero->getCurrentAnimationName();
        }
        // The screen stores the armature name, which it later compares with the skeleton's events
        // to learn that the fail is over.
        EXPECT_EQ(screen->mFailAnimation, armatureOf(hero));
        EXPECT_FALSE(screen->mFailAnimationDone);
        EXPECT_EQ(firstDoor(screen->world())->mFlashTotal, c.flashes);
        if (c.flashes > 0) {
            // The flashes of a loss are silent, unlike those that greet the player on a first
            // level.
            EXPECT_TRUE(firstDoor(screen->world())->mFlashSilent);
        }
        const auto events = shell.received(Tovik::MID_LogAnalyticsEvent);
        ASSERT_GT(events.size(), before);
        const Quendal::PropertyList& fail = events.back().properties;
        EXPECT_EQ(fail.getValueForKey("action")->asString(), "fail");
        EXPECT_EQ(fail.getValueForKey("type")->asString(), c.type);
        // Levels are reported counting from one: index 2 becomes 3.
        EXPECT_EQ(fail.getValueForKey("level")->asInt(), 3);
        // The primed threshold keeps a line from being spoken, but the event is counted under its
        // type, which shows that the ordinary fail was raised and not the bonus one.
        EXPECT_EQ(voices->getEventCount(TK::VL_LevelFail), 1);
        EXPECT_EQ(voices->getEventCount(TK::VL_LevelFail_Bonus), 0);
    }
    // The controller is shared by all tests, so the threshold of 50 has to go.
    voices->resetToDefaults();
}

// Where the hero reports why he lost, an agent reports who lost: the type is the agent's name for
// each of the four reasons.
TEST_F(HeroTubeTest, AnAgentsLossPlaysItsFailGroupAndReportsTheAgentByName) {
    TestSupport::FakeShell shell;
    GameSettings::currentStoryline = 1002;
    GameSettings::currentLevelIndex = 2;
    AgentsScreen* screen = openAs<AgentsScreen>("/Tovik/Levels/agents_tube_run.png");
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->mCharacter, nullptr);
    // The agent's name is taken from the skeleton that was loaded, so the test holds for whichever
    // agent the level gives.
    std::string name = screen->mCharacter->getSkeleton()->getName();
    // The cast is needed because tolower is undefined for negative values, and a plain char may be
    // negative.
    for (char& ch : name) ch = char(std::tolower(static_cast<unsigned char>(ch)));
    VoiceController* voices = VoiceController::getInstancePtr();
    struct Case {
        int reason;
        const char* group;
    } cases[] = {{4, "FailCold"}, {2, "FailSludge"}, {3, "FailHot"}, {0, "Fail"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        screen->mHasLost = false;
        screen->mOutcomeTime = 0.0f;
        screen->world()->mGameState->mLoseReason = c.reason;
        primeHighThreshold(TK::VL_Agents_LevelFail);
        screen->_gameLost();
        EXPECT_TRUE(screen->mCharacter->isCurrentAnimationMemberOfGroup(c.group));
        EXPECT_EQ(shell.received(Tovik::MID_LogAnalyticsEvent).back().properties.getValueForKey("type")->asString(),
                  name);
        // The agents have voice types of their own. A count under the hero's type would mean that
        // the base screen's event was raised.
        EXPECT_EQ(voices->getEventCount(TK::VL_Agents_LevelFail), 1);
        EXPECT_EQ(voices->getEventCount(TK::VL_LevelFail), 0);
    }
    voices->resetToDefaults();
}

// Three things must be over before the restart: the lose duration, the fail animation and any
// spoken line. The test lets them end one at a time and asks the screen after each.
TEST_F(HeroTubeTest, ALostLevelRestartsOnlyOnceTheFailHasEndedAndNoLineIsPlaying) {
    HeroScreen* screen = standingHero();
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    screen->world()->mGameState->mLoseReason = 4;
    screen->_gameLost();
    ASSERT_TRUE(screen->mHasLost);
    const std::string fail = screen->mFailAnimation;
    ASSERT_FALSE(fail.empty());

    // Past the lose duration, the fail still playing holds the restart.
    screen->mOutcomeTime = Screen_Game_TovikStory::LOSE_DURATION + 0.5f;
    // Called directly, so no other part of a frame can move the state along.
    screen->_updateLostState(kStep);
    EXPECT_TRUE(screen->mHasLost);

    // A line being spoken holds it too, until it ends: the sound manager on
    // the loopback output speaks a shipped fail line.
    TestSupport::TempDir dir;
    const std::string soundList = dir / "sounds.xml";
    std::ofstream(soundList) << "<SoundList/>";
    // The running sound manager goes before the default output changes, so that the one created
    // below starts on the loopback.
    Quendal::SoundManager::teardown();
    Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_LOOPBACK);
    // Puts the sound back from a destructor, as a failed ASSERT returns from the middle of the
    // test and would skip plain statements at its end.
    struct SoundBack {
        ~SoundBack() {
            VoiceController::getInstancePtr()->resetToDefaults();
            Quendal::SoundManager::teardown();
            Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_AUTODETECT);
        }
    } soundBack;
    ASSERT_TRUE(Quendal::SoundManager::getInstancePtr()->init(soundList, 16000));
    VoiceController* voices = VoiceController::getInstancePtr();
    ASSERT_TRUE(voices->init("VoiceInfo"));
    // Forced, unlike the primed events elsewhere, so a line comes without a threshold having to be
    // reached.
    ASSERT_TRUE(voices->notifyEvent(TK::VL_LevelFail, "", true, true, 0.0f));
    // The screen holds the line back while the hero turns to its speaker.
    for (int i = 0; i < 30 && !voices->voiceIsPlaying(); ++i) voices->update(0.1f);
    ASSERT_TRUE(voices->voiceIsPlaying());
    // The fail ends while the line is still being spoken, which leaves the voice as the one
    // remaining hold.
    fire(screen->mCharacter, Quendal::AET_FINISHED, fail);
    EXPECT_TRUE(screen->mFailAnimationDone);
    screen->_updateLostState(kStep);
    EXPECT_TRUE(screen->mHasLost) << "the line is still playing";
    voices->stopVoices();
    screen->_updateLostState(kStep);
    // The restart clears the loss and sets the timer back to zero, so the same loss cannot start
    // it a second time.
    EXPECT_FALSE(screen->mHasLost);
    EXPECT_EQ(screen->outcomeTime(), 0.0f);
    EXPECT_TRUE(screen->mRestartFade != nullptr) << "the level restarts";
}

// The screen hears of a line before it is played and may lengthen its delay. The table checks that
// delay for each speaker; the second half follows one talk through its three animations.
TEST_F(HeroTubeTest, ALineWaitsWhileTheHeroTurnsToItsSpeakerAndHisTalkRunsInLoopAndOut) {
    HeroScreen* screen = standingHero();
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    SkeletonActor* hero = screen->mCharacter;
    struct Case {
        const char* speaker;
        int type;
        bool paused;
        float delay;  // what the line waits after the callback; it asked 0.3
        bool talks;
    } cases[] = {
        {"Kessick", TK::VL_LevelEvent, false, 0.75f, true},
        {"Ferrik", TK::VL_IdleBark, false, 0.75f, true},
        {"Zorb", TK::VL_LevelIntro, false, 1.2f, true},
        {"Velsha", TK::VL_LevelEvent, false, 0.3f, true},
        // Win lines come at once, and still turn him.
        {"Kessick", TK::VL_LevelWin, false, 0.3f, true},
        {"Zorb", TK::VL_LevelWin_Bonus, false, 0.3f, true},
        {"Kessick", TK::VL_LevelEvent, true, 0.3f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.speaker) + " type " + std::to_string(c.type) + (c.paused ? " paused" : ""));
        // Cleared each time, so that the check below sees what this line did and not the one
        // before.
        screen->mIsTalking = false;
        // Set around the callback alone: while suspended the screen neither turns him nor touches
        // the delay, and the next case starts unpaused.
        screen->mSuspended = c.paused;
        VoiceController::VoiceWillPlayParameters line;
        line.locationType = c.type;
        line.character = c.speaker;
        line.delay = 0.3f;
        // The line is passed by pointer and the answer comes back in it. From the 0.3 asked,
        // Kessick and Ferrik make it 0.75 and Zorb 1.2, while Velsha leaves it as it was.
        screen->_voiceWillPlayCallback(&line);
        screen->mSuspended = false;
        EXPECT_NEAR(line.delay, c.delay, 1e-6f);
        EXPECT_EQ(screen->mIsTalking, c.talks);
    }

    // The chain: in, then the loop at the in's end, then out when the line ends.
    screen->mIsTalking = false;
    VoiceController::VoiceWillPlayParameters line;
    line.locationType = TK::VL_LevelEvent;
    line.character = "Ferrik";
    screen->_voiceWillPlayCallback(&line);
    EXPECT_EQ(hero->getCurrentAnimationName(), "TalkFerrikIn");
    EXPECT_EQ(screen->mTalkInAnimation, armatureOf(hero));
    // The end of the first animation starts the loop. The event has to carry the stored armature
    // name, not "TalkFerrikIn".
    fire(hero, Quendal::AET_FINISHED, screen->mTalkInAnimation);
    EXPECT_EQ(hero->getCurrentAnimationName(), "TalkFerrikLoop");
    // Stands in for the end of the line. The loop does not end by itself, so the screen has to be
    // told.
    screen->_stopTalkAnimation(false);
    EXPECT_EQ(hero->getCurrentAnimationName(), "TalkFerrikOut");
    EXPECT_EQ(screen->mTalkOutAnimation, armatureOf(hero));
    // He counts as free from the start of the out animation, not from its end.
    EXPECT_FALSE(screen->mIsTalking);
}

// The cases build on one another, since the screen remembers the last speaker between them: their
// order is part of the test.
TEST_F(HeroTubeTest, AnAgentTurnsOnlyToANewSpeaker) {
    GameSettings::currentStoryline = 1002;
    GameSettings::currentLevelIndex = 2;
    AgentsScreen* screen = openAs<AgentsScreen>("/Tovik/Levels/agents_tube_run.png");
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->mCharacter, nullptr);
    struct Case {
        const char* speaker;
        int type;
        float delay;
        bool talks;
    } cases[] = {
        {"Kessick", TK::VL_Agents_LevelEvent, 0.75f, true},
        {"Kessick", TK::VL_Agents_LevelEvent, 0.75f, false},
        {"Zorb", TK::VL_Agents_LevelWin, 0.3f, true},
        {"Zorb", TK::VL_Agents_LevelWin_Bonus, 0.3f, false},
        {"Kessick", TK::VL_LevelWin, 0.75f, true},  // the hero's win type is not the agents'
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.speaker) + " type " + std::to_string(c.type));
        // Only the talking flag is cleared. mLastTalker is left alone, as it is what the next case
        // depends on.
        screen->mIsTalking = false;
        VoiceController::VoiceWillPlayParameters line;
        line.locationType = c.type;
        line.character = c.speaker;
        line.delay = 0.3f;
        screen->_voiceWillPlayCallback(&line);
        EXPECT_NEAR(line.delay, c.delay, 1e-6f);
        EXPECT_EQ(screen->mIsTalking, c.talks);
        EXPECT_EQ(screen->mLastTalker, c.speaker);
    }
}

TEST_F(HeroTubeTest, TheCharacterButtonFollowsTheHeroAndAPressPlaysATapOnlyWhenHeIsFree) {
    HeroScreen* screen = standingHero();
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    SkeletonActor* hero = screen->mCharacter;
    // The button gets its place and size during an update, so one frame has to pass before it is
    // measured.
    screen->update(kStep, true);
    Quendal::Widget* button = screen->_widget(240);
    ASSERT_NE(button, nullptr);
    const Vector2 at = screen->_worldToScreen(hero->getPosition());
    EXPECT_NEAR(button->getLocalPosition().X, at.X, 1e-3f);
    EXPECT_NEAR(button->getLocalPosition().Y, at.Y, 1e-3f);
    const float cell = screen->world()->mGrid->mCellWidthAbs;
    // The button covers 20 by 20 grid cells around him. Going through the conversion keeps the
    // check true at whatever zoom the camera has.
    const Vector2 size = screen->_worldSizeToScreenSize(Vector2(20.0f * cell, 20.0f * cell));
    EXPECT_NEAR(button->mBaseSize.X, size.X, 1e-3f);
    EXPECT_NEAR(button->mBaseSize.Y, size.Y, 1e-3f);

    struct Case {
        const char* what;
        bool won, lost, talking, tapPlaying;
        float title, focus;
        bool taps;
    } cases[] = {
        {"free", false, false, false, false, 0.0f, -1.0f, true},
        {"won", true, false, false, false, 0.0f, -1.0f, false},
        {"lost", false, true, false, false, 0.0f, -1.0f, false},
        {"talking", false, false, true, false, 0.0f, -1.0f, false},
        {"a tap already playing", false, false, false, true, 0.0f, -1.0f, false},
        {"the title showing", false, false, false, false, 1.0f, -1.0f, false},
        {"the camera on him", false, false, false, false, 0.0f, 1.0f, false},
    };
    Quendal::Widget::WidgetActionRet press;
    press.valBool = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An idle animation first, so that a tap seen afterwards must come from this press.
        hero->playAnimationFromGroup("Idle", Quendal::APM_LOOP, -1, false);
        screen->mHasWon = c.won;
        screen->mHasLost = c.lost;
        screen->mIsTalking = c.talking;
        screen->mIdleTapPlaying = c.tapPlaying;
        screen->mTitleTimer = c.title;
        screen->mFocusTimer = c.focus;
        screen->handleEvent(240, press, button);
        EXPECT_EQ(hero->isCurrentAnimationMemberOfGroup("IdleTap"), c.taps);
        // The flag goes up with a new tap and stays up where one was already playing.
        EXPECT_EQ(screen->mIdleTapPlaying, c.taps || c.tapPlaying);
    }
    // Any animation's end frees him for the next tap.
    fire(hero, Quendal::AET_FINISHED, armatureOf(hero));
    EXPECT_FALSE(screen->mIdleTapPlaying);
}

// An explosion makes him flinch each time, a lost star seed only on a coin toss. The test predicts
// the toss by drawing the same random number that the screen is about to draw.
TEST_F(HeroTubeTest, TheHeroFlinchesAtAnExplosionAndSometimesAtALostStarSeedButNotWhileTalking) {
    HeroScreen* screen = standingHero();
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    SkeletonActor* hero = screen->mCharacter;
    struct Case {
        const char* what;
        bool explosion;
        bool starseed;
        const char* playing;  // the actor animation before the frame
        bool won;
        bool bonus;
        const char* group;  // the group he reacts with, null: no reaction
    } cases[] = {
        {"explosion", true, false, "Idle", false, false, "Explosion"},
        {"explosion while talking", true, false, "TalkKessickLoop", false, false, nullptr},
        {"explosion while still reacting to one", true, false, "ExplosionOccurred", false, false, nullptr},
        {"explosion after the win", true, false, "Idle", true, false, nullptr},
        {"explosion in a bonus level", true, false, "Idle", false, true, nullptr},
        {"star seed", false, true, "Idle", false, false, "GnomeKilled"},
        {"star seed while talking", false, true, "TalkZorbIn", false, false, nullptr},
        {"nothing happened", false, false, "Idle", false, false, nullptr},
    };
    // Several seeds, as one alone would test the star seed case with a single outcome of the toss.
    for (unsigned seed = 1; seed <= 4; ++seed) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " seed " + std::to_string(seed));
            hero->playAnimation(c.playing, 0.0f, Quendal::APM_LOOP, -1, false);
            ASSERT_EQ(hero->getCurrentAnimationName(), c.playing);
            screen->mHasWon = c.won;
            screen->world()->mBonusLevel = c.bonus;
            // Both flags are static and are written for each case, so nothing carries over from
            // the one before.
            GameSettings::didExplode = c.explosion;
            Tovik::Screen_Game::mStarseedDead = c.starseed;
            // Seeding twice with the same value makes the screen's first draw repeat the one taken
            // here. An extra call to rand in the screen ahead of the toss would break the
            // prediction.
            std::srand(seed);
            const bool coin = std::rand() % 2 == 1;
            std::srand(seed);
            // A step of zero lets him react without any time passing in his animation.
            screen->_updateCharacter(0.0f);
            // The toss counts only for the star seed: with an explosion he reacts whichever way it
            // falls.
            const bool reacts = c.group != nullptr && (!c.starseed || coin);
            if (reacts) {
                EXPECT_TRUE(hero->isCurrentAnimationMemberOfGroup(c.group)) << hero->getCurrentAnimationName();
            } else {
                EXPECT_EQ(hero->getCurrentAnimationName(), c.playing);
            }
        }
    }
    // Static flags outlive the screen and would make the character of a later test flinch.
    GameSettings::didExplode = false;
    Tovik::Screen_Game::mStarseedDead = false;
    screen->mHasWon = false;
    screen->world()->mBonusLevel = false;
}

// What he is doing decides whether a remark may come. Plain idling lets it through, a variation or
// a tap holds back an unforced one, and a Win holds back even a forced one.
TEST_F(HeroTubeTest, IdleRemarksWaitForTheWinTapsAndIdleVariations) {
    HeroScreen* screen = standingHero();
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    SkeletonActor* hero = screen->mCharacter;
    struct Case {
        const char* group;
        bool force;
        bool allowed;
    } cases[] = {
        {"Idle", false, true},          {"Win", false, false},          {"Win", true, false},
        {"IdleVariation", false, false}, {"IdleVariation", true, true}, {"IdleTap", false, false},
        {"IdleTap", true, true},
    };
    const int idle = Tovik::Screen_Game::_idleVoiceType(1000, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.group) + (c.force ? " forced" : ""));
        hero->playAnimationFromGroup(c.group, Quendal::APM_LOOP, -1, false);
        ASSERT_TRUE(hero->isCurrentAnimationMemberOfGroup(c.group));
        EXPECT_EQ(StoryCharacterControls::idleEventAllowed(hero, c.force), c.allowed);
        // Only unforced remarks are sent through the screen, because the priming holds back
        // unforced events alone.
        if (!c.force) {
            primeHighThreshold(idle);
            screen->_goIdleEvent(false);
            EXPECT_EQ(VoiceController::getInstancePtr()->getEventCount(idle), c.allowed ? 1 : 0);
        }
    }
    EXPECT_FALSE(StoryCharacterControls::idleEventAllowed(nullptr, true)) << "no character, no remark";
    VoiceController::getInstancePtr()->resetToDefaults();
}

TEST_F(HeroTubeTest, TheCameraFocusHoldsLongerInATallLevelAndBlocksTapsUntilItIsBack) {
    // The first argument is the height of the level, the second that of the camera's home view.
    // Against a view of 15, a level of 20 still gets the short hold and one of 20.5 already the
    // long one.
    EXPECT_EQ(StoryCharacterControls::focusHold(20.0f, 15.0f), 1.5f);
    EXPECT_EQ(StoryCharacterControls::focusHold(20.5f, 15.0f), 3.0f);
    EXPECT_EQ(StoryCharacterControls::focusHold(10.0f, 15.0f), 1.5f);

    HeroScreen* screen = standingHero();
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    const Quendal::AABB& bounds = screen->world()->mBounds;
    // Worked out from the level's own bounds, so the expectation follows the level and not a fixed
    // number.
    const float hold = StoryCharacterControls::focusHold(bounds.Max.Y - bounds.Min.Y, screen->mCameraHomeSize.Y);
    screen->mFocusTimer = -1.0f;
    screen->_focusOnCharacter(false);
    // The timer covers the hold and 2.25 seconds more: a hold of 1.5 gives 3.75. As long as it is
    // above zero, a press on the character plays no tap.
    EXPECT_NEAR(screen->mFocusTimer, hold + 2.25f, 1e-5f);
    EXPECT_FALSE(screen->mFocusHeld);

    screen->mFocusTimer = -1.0f;
    screen->world()->mBonusLevel = true;
    screen->_focusOnCharacter(false);
    EXPECT_EQ(screen->mFocusTimer, -1.0f) << "no focus in a bonus level";
    screen->world()->mBonusLevel = false;

    // A held focus sets the flag and leaves the timer at -1, so no countdown ends it. The win uses
    // this to stay on the goal.
    screen->_focusOnCharacter(true);
    EXPECT_TRUE(screen->mFocusHeld);
    EXPECT_EQ(screen->mFocusTimer, -1.0f);
}

// The touch is answered once per load and only at level index 0. Each case opens the level anew,
// since the screen remembers that it has answered.
TEST_F(HeroTubeTest, TheAgentsFirstLevelAnswersTheFirstTouchOfARayOnce) {
    // The first level of the first pack with a goal and a ray.
    std::vector<std::string> rows(48, std::string(80, '0'));
    for (int r = 40; r < 48; ++r) rows[size_t(r)] = std::string(80, '1');
    const std::string level = WorldTest::writeLevel(
        rows,
        "<Objects><Object name=\"goal\"><GridLocation value=\"40,30\"/><Properties><Property name=\"Type\" "
        "value=\"portal\"/><Property name=\"Filename\" value=\"/Tovik/Objects/portal.hs\"/></Properties></Object>"
        "<Object name=\"ray\"><GridLocation value=\"10,30\"/><Properties><Property name=\"Type\" "
        "value=\"temperatureray\"/><Property name=\"Filename\" value=\"/Tovik/Objects/temperature_ray.hs\"/>"
        "<Property name=\"TemperatureType\" value=\"turf\"/></Properties></Object></Objects>");
    struct Case {
        const char* lastTalker;
        int levelIndex;
        bool answers;
        bool talkStops;
    } cases[] = {
        {"Kessick", 0, true, true},
        {"Zorb", 0, true, false},  // his talk is left to end itself
        {"Kessick", 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lastTalker) + " level " + std::to_string(c.levelIndex));
        // A level outside the catalogue leaves the storyline at its default when it loads.
        GameSettings::currentStoryline = 1002;
        GameSettings::currentLevelIndex = c.levelIndex;
        AgentsScreen* screen = openAs<AgentsScreen>(level);
        if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
        ASSERT_NE(screen, nullptr);
        ASSERT_NE(screen->mCharacter, nullptr);
        Tovik::TemperatureRay* ray = nullptr;
        for (InteractiveObject* o : screen->world()->mObjects) {
            if (o->mObjectType == InteractiveObject::OT_TEMPERATURE_RAY) ray = static_cast<Tovik::TemperatureRay*>(o);
        }
        ASSERT_NE(ray, nullptr);
        // The last speaker decides what becomes of the talk in progress: Kessick's is stopped by
        // the touch, Zorb's goes on.
        screen->mLastTalker = c.lastTalker;
        screen->mIsTalking = true;
        screen->mTalkOutAnimation = "TalkKessickOut";
        screen->mFirstPlayResponseDone = false;
        Quendal::Widget::WidgetActionRet none;

        // The ray does not report its touch to the screen. The screen looks at the ray when it
        // handles an event, so an event without a widget is enough to make it look.
        screen->handleEvent(999, none, nullptr);
        EXPECT_FALSE(screen->mTurfTouchHandled) << "nothing before the touch";
        ray->handleTouchDown(ray->getWorldPosition());
        EXPECT_TRUE(ray->hasBeenTouched());
        screen->handleEvent(999, none, nullptr);
        EXPECT_EQ(screen->mTurfTouchHandled, c.answers);
        EXPECT_EQ(screen->mFirstPlayResponseDone, c.answers);
        EXPECT_EQ(screen->mIsTalking, !c.talkStops);

        // Once per load.
        screen->mFirstPlayResponseDone = false;
        screen->handleEvent(999, none, nullptr);
        EXPECT_FALSE(screen->mFirstPlayResponseDone);
    }
}

// With no tube in the level, rocks named for the top and the bottom take over, and the last one
// that qualifies wins, where tubes are chosen by distance. Each stage moves on when the animation
// of the one before it is reported as finished.
TEST_F(HeroTubeTest, WithoutTubesHeComesOutOfTheLastTopRockAndLeavesThroughTheLastBottomRockBelowHim) {
    std::vector<std::string> rows(48, std::string(80, '0'));
    for (int r = 44; r < 48; ++r) rows[size_t(r)] = std::string(80, '1');
    // The rocks differ in name and place alone, so the name has to be what gives them their part.
    auto rock = [](const std::string& name, int column, int row) {
        return "<Object name=\"" + name + "\"><GridLocation value=\"" + std::to_string(column) + "," +
               std::to_string(row) +
               "\"/><Properties><Property name=\"Filename\" value=\"/Tovik/Objects/block.hs\"/></Properties></Object>";
    };
    // Rows grow downwards: the goal stands at row 24. The last bottom rock is
    // above him and so never qualifies for the exit.
    const std::string level = WorldTest::writeLevel(
        rows, "<Objects><Object name=\"goal\"><GridLocation value=\"40,24\"/><Properties><Property name=\"Type\" "
              "value=\"portal\"/><Property name=\"Filename\" value=\"/Tovik/Objects/portal.hs\"/></Properties>"
              "</Object>" +
                  rock("tube_top_a", 30, 4) + rock("tube_top_b", 50, 4) + rock("tube_bottom_a", 30, 38) +
                  rock("tube_bottom_b", 50, 38) + rock("tube_bottom_high", 60, 6) + "</Objects>");
    HeroScreen* screen = open(level);
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    SkeletonActor* hero = screen->mCharacter;
    ASSERT_NE(hero, nullptr);
    // A wrong name is recorded as a failure and gives the origin, so the test goes on and shows
    // its other results too.
    auto positionOf = [&](const char* name) {
        for (InteractiveObject* o : screen->world()->mObjects) {
            if (name == std::string(o->getName())) return o->getWorldPosition();
        }
        ADD_FAILURE() << name;
        return Vector2();
    };
    auto expectAt = [&](const Vector2& p) {
        EXPECT_NEAR(hero->getPosition().X, p.X, 1e-3f);
        EXPECT_NEAR(hero->getPosition().Y, p.Y, 1e-3f);
    };

    // The entrance: out of the last top rock.
    EXPECT_FALSE(screen->mInTube);
    EXPECT_TRUE(screen->mAtRock);
    // Both top rocks are at row 4, so height cannot decide between them: tube_top_b comes later in
    // the level.
    expectAt(positionOf("tube_top_b") + TK::TUBE_ENTER_OFFSET);
    EXPECT_EQ(hero->getCurrentAnimationName(), "TubeEnterRock");
    EXPECT_EQ(screen->mOutOfRockAnimation, armatureOf(hero));
    fire(hero, Quendal::AET_FINISHED, screen->mOutOfRockAnimation);
    // The end of the climb out of the rock puts him at the goal at once and starts the landing.
    expectAt(screen->world()->getPortalPosition() + TK::GRELM_OFFSET);
    EXPECT_EQ(screen->mLandAnimation, armatureOf(hero));

    // The exit: into the last bottom rock below him, then the results.
    screen->_gameWon();
    ASSERT_TRUE(runUntil([&] { return hero->isCurrentAnimationMemberOfGroup("Win"); }, 200));
    // The test does not wait for the Win to play out; its reported end is what sends him to the
    // rock.
    fire(hero, Quendal::AET_FINISHED, armatureOf(hero));
    EXPECT_TRUE(screen->mAtRock);
    // Of the bottom rocks only those below row 24 qualify. tube_bottom_high is the last in the
    // level but lies at row 6, so the choice falls back to tube_bottom_b.
    expectAt(positionOf("tube_bottom_b") + TK::TUBE_EXIT_OFFSET);
    // The Win member that was drawn may set him either way up, so the expected name follows the
    // flag.
    EXPECT_EQ(hero->getCurrentAnimationName(), screen->mTovikHeadUp ? "TubeExitRockHeadUp" : "TubeExitRockHeadDown");
    EXPECT_EQ(screen->mIntoRockAnimation, armatureOf(hero));
    // The results wait until he has gone into the rock, and come with the end of that animation.
    EXPECT_FALSE(screen->resultsPushed());
    fire(hero, Quendal::AET_FINISHED, screen->mIntoRockAnimation);
    EXPECT_TRUE(screen->resultsPushed());
    EXPECT_FALSE(screen->mAtRock);
}

// An agent's lines may be written for that agent alone: the intro and idle
// remarks also ask for the agent's own name, and only in the agents' story.
TEST_F(HeroTubeTest, TheAgentsLinesAlsoAskForTheAgentsOwnName) {
    GameSettings::currentStoryline = 1002;
    AgentsScreen* agents = openAs<AgentsScreen>("/Tovik/Levels/agents_tube_run.png");
    if (agents == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(agents, nullptr);
    ASSERT_NE(agents->mCharacter, nullptr);
    std::string name = agents->mCharacter->getSkeleton()->getName();
    ASSERT_FALSE(name.empty());
    // The locations use the name in lower case, whatever its spelling in the skeleton.
    for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
    bool force = false;
    const std::vector<std::string> locations = agents->_introVoiceLocations(force);
    ASSERT_FALSE(locations.empty());
    // The agent's own name comes last in the list, after the locations asked for in any case.
    EXPECT_EQ(locations.back(), name);

    // Switched before the second screen opens, so that it loads with the hero's story.
    GameSettings::currentStoryline = 1000;
    HeroScreen* hero = openAs<HeroScreen>("/Tovik/Levels/tube_run.png");
    ASSERT_NE(hero, nullptr);
    ASSERT_NE(hero->mCharacter, nullptr);
    EXPECT_EQ(hero->_characterLocation(), "");
}
