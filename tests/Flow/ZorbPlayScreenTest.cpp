// The villain's play screen on his beam lab, with his own rig: the talk that
// each kind of voice line sets off, the beam a fail line fires, his reaction
// when the generator stops being fed, the pause and retry buttons, and the
// timelines of a loss and a win. Voice lines are announced to the screen as
// the voice controller does; the animation events come from his rig playing
// through the skeleton's registry.
#include "Flow/Screen_Game_ZorbStory.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/StoryCharacterControls.h"
#include "Flow/StoryScreenTestSupport.h"
#include "Flow/VoiceController.h"
#include "Graphics/Sprite.h"
#include "Interactive/EvilObject.h"
#include "Interactive/Portal.h"
#include "World/Grid.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/World.h"
#include "support/FakeShell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Tovik::GameSettings;
using Tovik::Screen_Game_ZorbStory;
using Tovik::VoiceController;

namespace {

// The screen, counting his interruptions by the seconds played before each.
class ZorbScreen : public Screen_Game_ZorbStory {
public:
    void _goInterruptionEvent(bool force) override {
        interruptions.push_back(clock);
        Screen_Game_ZorbStory::_goInterruptionEvent(force);
    }
    std::vector<float> interruptions;
    float clock = 0.0f;
};

class ZorbScreenTest : public StoryTest::StoryScreenTest<ZorbScreen> {
protected:
    void SetUp() override {
        StoryScreenTest::SetUp();
        GameSettings::currentStoryline = 1001;
        GameSettings::currentLevelPackName = "LP_ZORB_ONE";
    }
    void TearDown() override {
        StoryScreenTest::TearDown();
        // Thresholds set by a test stay out of the next one.
        VoiceController::getInstancePtr()->resetToDefaults();
    }

    ZorbScreen* openLab() { return open("/Tovik/Levels/zorb_beam_lab.png"); }

    // The voice controller's announcement of a line about to play; returns
    // the start delay the screen asked for (the line's own delay is 0.25).
    float announce(int type, const std::string& character, const std::string& animation) {
        VoiceController::VoiceWillPlayParameters line;
        line.locationType = type;
        line.character = character;
        line.animation = animation;
        line.delay = 0.25f;
        mScreen->_voiceWillPlayCallback(&line);
        return line.delay;
    }

    // One frame, keeping the screen's clock.
    void frame() {
        mScreen->clock += kStep;
        mScreen->update(kStep, true);
    }

    // His actor animations, each once in the order they began, over frames.
    std::vector<std::string> watch(int frames) {
        std::vector<std::string> seen{current()};
        for (int i = 0; i < frames; ++i) {
            frame();
            if (current() != seen.back()) seen.push_back(current());
        }
        return seen;
    }

    std::string current() const { return mScreen->mCharacter->getCurrentAnimationName(); }

    bool beamVisible() const {
        Tovik::Portal* goal = mScreen->mWorld->mGoals.front();
        return goal->mForegroundSprites[size_t(goal->mBeamSpriteIndex)].sprite->mVisible;
    }
};

// The next unforced events of the type are only counted (the controller has
// no lines here): the count shows an event was raised with that type.
void countOnly(int type) {
    VoiceController* voices = VoiceController::getInstancePtr();
    voices->resetToDefaults();
    voices->setEventThresholdRange(type, 50, 50);
    voices->notifyEvent(type, "", true, false, 0.0f);
    voices->stopVoices();
}

}  // namespace

TEST_F(ZorbScreenTest, EachKindOfLineSetsItsDelayAndPlaysItsTalkChain) {
    ZorbScreen* screen = openLab();
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->mCharacter, nullptr);
    EXPECT_EQ(screen->mCharacter, Quendal::CharacterManager::getInstancePtr()->getSkeletonActorWithID(1001));

    struct Case {
        const char* what;
        int type;
        const char* character;
        const char* animation;
        float delay;
        std::vector<std::string> chain;  // from the line's start to its end
        const char* after;               // what he plays once the line ends
    };
    const int fail = TK::VL_Zorb_LevelFail;
    const Case cases[] = {
        {"hot fail line", fail, "Zorb", "fail_hot", 0.4f, {"TalkIn_fail_hot", "TalkLoop_fail_hot"}, "TalkLoop_fail_hot"},
        {"cold fail line", fail, "Zorb", "fail_cold", 0.6f, {"TalkIn_fail_cold", "TalkLoop_fail_cold"},
         "TalkLoop_fail_cold"},
        {"water fail line", fail, "Zorb", "fail_water", 0.8f, {"TalkIn_fail_water", "TalkLoop_fail_water"},
         "TalkLoop_fail_water"},
        {"the henchman's water line: two talk-in parts", fail, "Zorb", "fail_water_klunder", 1.4f,
         {"TalkIn_fail_water_klunder", "TalkIn_fail_water_klunder_1", "TalkLoop_fail_water_klunder"},
         "TalkLoop_fail_water_klunder"},
        {"Klunder speaks: he turns to him and back", TK::VL_Zorb_IdleBark, "Klunder", "", 1.1f,
         {"TalkIn", "TalkKlunderLoop"}, "TalkOut"},
        {"Velsha speaks", TK::VL_Zorb_LevelIntro, "Velsha", "", 1.1f, {"TalkIn", "TalkVelshaLoop"}, "TalkOut"},
        {"a key of no row is an animation of its own, looping until the line ends", TK::VL_Zorb_IdleBark, "Zorb",
         "TalkZorbLoop", 0.25f, {"TalkZorbLoop"}, "Idle"},
        {"a win line sets no key and no delay, but the speaker's row still talks", TK::VL_Zorb_LevelWin, "Klunder",
         "fail_hot", 0.25f, {"TalkIn", "TalkKlunderLoop"}, "TalkOut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FLOAT_EQ(announce(c.type, c.character, c.animation), c.delay);
        EXPECT_TRUE(screen->mIsTalking);
        std::vector<std::string> seen = watch(150);
        EXPECT_EQ(seen, c.chain);
        screen->_stopTalkAnimation(false);
        EXPECT_FALSE(screen->mIsTalking);
        EXPECT_FALSE(screen->mTalkStarted);
        EXPECT_TRUE(screen->mTalkAnimationKey.empty());
        EXPECT_EQ(current(), c.after);
        // Back to rest before the next line.
        screen->mCharacter->playAnimationFromGroup("Idle", Quendal::APM_ONCE, 1, false);
        watch(60);
    }

    // A line with neither a row nor a key plays nothing, yet he counts as
    // talking until it ends.
    const std::string before = current();
    EXPECT_FLOAT_EQ(announce(TK::VL_Zorb_IdleBark, "Somebody", ""), 0.25f);
    EXPECT_TRUE(screen->mIsTalking);
    EXPECT_EQ(current(), before);
}

TEST_F(ZorbScreenTest, AFailLineFiresTheBeamAtTheFirstMarkerOfItsTalkInAndAnAgentsLineDoesNot) {
    ZorbScreen* screen = openLab();
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->mCharacter, nullptr);
    ASSERT_FALSE(screen->mWorld->mGoals.empty());
    ASSERT_GE(screen->mWorld->mGoals.front()->mBeamSpriteIndex, 0);

    // Klunder's line: a marker-free chain, and no beam.
    announce(TK::VL_Zorb_IdleBark, "Klunder", "");
    EXPECT_FALSE(screen->mTalkFiresBeam);
    watch(90);
    EXPECT_TRUE(beamVisible());
    screen->_stopTalkAnimation(false);

    // The cold fail line: its talk-in's own first marker is not the first
    // marker of his whole list, and it fires all the same.
    screen->_gameLost();
    announce(TK::VL_Zorb_LevelFail, "Zorb", "fail_cold");
    EXPECT_TRUE(screen->mFailTalkPending);
    EXPECT_TRUE(screen->mTalkFiresBeam);
    EXPECT_TRUE(beamVisible());
    ASSERT_TRUE(runUntil([&] { return !beamVisible(); }, 90));
    EXPECT_FALSE(screen->mTalkFiresBeam) << "once per line";
    EXPECT_EQ(current(), "TalkIn_fail_cold") << "the beam strikes within the talk-in";
    if (Tovik::EvilObject* evil = screen->mWorld->mEvilObject) {
        EXPECT_FALSE(evil->mForegroundSprites.front().sprite->mVisible) << "the evil object turns";
    }
}

TEST_F(ZorbScreenTest, HeReactsTwoSecondsAfterTheLastParticleReachesAGeneratorAndNeverBeforeTheFirst) {
    ZorbScreen* screen = openLab();
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->mCharacter, nullptr);
    Tovik::World* world = screen->mWorld;

    // Without a particle in a generator the timer stays at its end.
    world->setJustAddedParticleToGenerator(false);
    for (int i = 0; i < 240; ++i) {
        world->setJustAddedParticleToGenerator(false);
        frame();
    }
    EXPECT_TRUE(screen->interruptions.empty());

    // A steady stream for a second postpones it; it comes once, two seconds
    // after the last particle, and is reported to the voice lines.
    countOnly(TK::VL_Zorb_Interrupted);
    float last = 0.0f;
    for (int i = 0; i < 60; ++i) {
        world->setJustAddedParticleToGenerator(true);
        last = screen->clock;
        frame();
    }
    EXPECT_TRUE(screen->interruptions.empty());
    for (int i = 0; i < 240; ++i) frame();
    ASSERT_EQ(screen->interruptions.size(), 1u);
    EXPECT_GE(screen->interruptions.front() - last, TK::INTERRUPTION_TIMEOUT - 2.0f * kStep);
    EXPECT_LE(screen->interruptions.front() - last, TK::INTERRUPTION_TIMEOUT + 2.0f * kStep);
    EXPECT_EQ(VoiceController::getInstancePtr()->getEventCount(TK::VL_Zorb_Interrupted), 1);

    // The reaction plays his "Interrupted"; forced, it plays over his idle
    // play too, and never over a win.
    screen->mCharacter->playAnimationFromGroup("IdleTap", Quendal::APM_ONCE, 1, false);
    screen->Screen_Game_ZorbStory::_goInterruptionEvent(false);
    EXPECT_TRUE(screen->mCharacter->isCurrentAnimationMemberOfGroup("IdleTap"));
    screen->Screen_Game_ZorbStory::_goInterruptionEvent(true);
    EXPECT_TRUE(screen->mCharacter->isCurrentAnimationMemberOfGroup("Interrupted"));
    screen->mCharacter->playAnimationFromGroup("Win", Quendal::APM_ONCE, 1, false);
    screen->Screen_Game_ZorbStory::_goInterruptionEvent(true);
    EXPECT_TRUE(screen->mCharacter->isCurrentAnimationMemberOfGroup("Win"));
}

TEST_F(ZorbScreenTest, ThePauseButtonStopsHimUnlessHeTalksAndARetryDropsTheFailTalk) {
    ZorbScreen* screen = openLab();
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->mCharacter, nullptr);
    Quendal::Widget::WidgetActionRet press;
    press.valBool = true;

    // Talking, the pause leaves his talk alone.
    announce(TK::VL_Zorb_IdleBark, "Klunder", "");
    screen->handleEvent(200, press, nullptr);
    EXPECT_EQ(current(), "TalkIn");
    screen->mIsTalking = false;

    screen->mCharacter->playAnimation("TalkZorbLoop", 0.0f, Quendal::APM_LOOP, -1, false);
    Tovik::NotificationSingleton* layer = Tovik::NotificationSingleton::getInstancePtr();
    GameSettings::subtitlesOn = true;
    layer->showSubtitle("...", 5.0f, Quendal::Color(255, 255, 255, 255));
    ASSERT_GE(layer->getSubtitleRemaining(), 5.0f);
    screen->handleEvent(200, press, nullptr);
    EXPECT_TRUE(screen->mCharacter->isCurrentAnimationMemberOfGroup("Idle"));
    EXPECT_LT(layer->getSubtitleRemaining(), 0.5f) << "the subtitle fades out at once";

    // A retry pressed during a fail line clears the talk the restart waits on.
    screen->mTalkStarted = true;
    screen->mFailTalkPending = true;
    screen->handleEvent(211, press, nullptr);
    EXPECT_FALSE(screen->mTalkStarted);
    EXPECT_FALSE(screen->mFailTalkPending);
}

TEST_F(ZorbScreenTest, ALossRestartsOnlyOnceTheFailLineHasEnded) {
    ZorbScreen* screen = openLab();
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->mCharacter, nullptr);

    TestSupport::FakeShell shell;
    countOnly(TK::VL_Zorb_LevelFail);
    screen->mWorld->mGameState->mLoseReason = 3;
    screen->_gameLost();
    ASSERT_TRUE(screen->mHasLost);
    EXPECT_TRUE(screen->mFocusHeld) << "the camera goes to him and stays";
    EXPECT_EQ(VoiceController::getInstancePtr()->getEventCount(TK::VL_Zorb_LevelFail), 1);
    const auto reports = shell.received(Tovik::MID_LogAnalyticsEvent);
    ASSERT_EQ(reports.size(), 1u);
    const Quendal::PropertyList& report = reports.front().properties;
    EXPECT_EQ(report.getValueForKey("action")->asString(), "fail");
    EXPECT_EQ(report.getValueForKey("type")->asString(), "hot_ooze");
    EXPECT_EQ(report.getValueForKey("context")->asString(), "LP_ZORB_ONE");
    EXPECT_EQ(report.getValueForKey("level")->asInt(), GameSettings::currentLevelIndex + 1);
    announce(TK::VL_Zorb_LevelFail, "Zorb", "fail_hot");
    ASSERT_TRUE(screen->mTalkStarted);
    watch(180);
    EXPECT_TRUE(screen->mHasLost) << "the restart waits for the line";
    EXPECT_TRUE(screen->mRestartFade == nullptr);

    // The line ends: there is no minimum lose time, the next frame restarts.
    screen->_stopTalkAnimation(false);
    EXPECT_TRUE(screen->mFailAnimationDone);
    frame();
    EXPECT_FALSE(screen->mHasLost);
    EXPECT_TRUE(screen->mRestartFade != nullptr);
}

TEST_F(ZorbScreenTest, TheLossIsReportedByItsReason) {
    struct Case {
        int reason;
        bool blackOoze;
        const char* type;
    };
    const Case cases[] = {
        {1, true, "out_of_blackooze"}, {1, false, "unknown_failure"}, {2, false, "unknown_failure"},
        {3, false, "hot_ooze"},        {4, false, "cold_ooze"},       {5, true, "water"},
        {0, false, "unknown_failure"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(Screen_Game_ZorbStory::failureType(c.reason, c.blackOoze), c.type);
    }
}

TEST_F(ZorbScreenTest, TheResultsComeTwoAndThreeQuarterSecondsAfterAWinInEveryLevel) {
    for (bool bonus : {false, true}) {
        SCOPED_TRACE(bonus ? "bonus level" : "story level");
        ZorbScreen* screen = openLab();
        if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
        ASSERT_NE(screen, nullptr);
        screen->mWorld->mBonusLevel = bonus;
        screen->_gameWon();
        // The push zeroes the end timer: the frame's time is the last one
        // seen before it plus a step.
        float zoomedAt = -1.0f;
        float before = 0.0f;
        ASSERT_TRUE(runUntil(
            [&] {
                if (zoomedAt < 0.0f && screen->mWinZoomDone) zoomedAt = screen->mOutcomeTime;
                if (screen->didPushLevelResultsScreen()) return true;
                before = screen->mOutcomeTime;
                return false;
            },
            400));
        EXPECT_LE(before, Screen_Game_ZorbStory::WIN_DURATION);
        EXPECT_GT(before + kStep * 1.001f, Screen_Game_ZorbStory::WIN_DURATION);
        EXPECT_TRUE(GameSettings::ignorePauseMenu);
        if (bonus) {
            EXPECT_LT(zoomedAt, 0.0f) << "no zoom in a bonus level";
        } else {
            EXPECT_GT(zoomedAt, 3.0f * Screen_Game_ZorbStory::WIN_ZOOM_DELAY);
            EXPECT_LT(zoomedAt, 3.0f * Screen_Game_ZorbStory::WIN_ZOOM_DELAY + 2.0f * kStep);
        }
        // A win line over the won level sets nothing going.
        EXPECT_FLOAT_EQ(announce(TK::VL_Zorb_LevelWin, "Zorb", "fail_hot"), 0.25f);
        EXPECT_TRUE(screen->mTalkAnimationKey.empty());
        mScreen.reset();
        Quendal::CharacterManager::getInstancePtr()->flush();
    }
}

TEST_F(ZorbScreenTest, AScreenOutlivingTheCharacterManagersFlushLeavesTheGoneActorAlone) {
    ZorbScreen* screen = openLab();
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->mCharacter, nullptr);
    // The hub flushes the manager before the play screen is deleted; the
    // destructor must not reach into the deleted rig (the sanitizer tells).
    Quendal::CharacterManager::getInstancePtr()->flush();
    mScreen.reset();
    SUCCEED();
}

TEST_F(ZorbScreenTest, TheButtonOverHimFollowsTheCameraAndATapPlaysOnlyWhenHeIsFree) {
    ZorbScreen* screen = openLab();
    if (screen == nullptr && !mFrames->hasGL()) GTEST_SKIP() << "no GL context";
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(screen->mCharacter, nullptr);
    Quendal::Widget* button = screen->_widget(240);
    ASSERT_NE(button, nullptr);

    // Centred two units to his right, ten by twenty grid cells.
    screen->_updateCharacterButtonPlacement();
    const Quendal::Vector2 centre = screen->_worldToScreen(screen->mCharacter->getPosition() + Quendal::Vector2(2, 0));
    ASSERT_NE(screen->mWorld->mGrid, nullptr);
    const Quendal::Vector2 cell(screen->mWorld->mGrid->mCellWidthAbs, screen->mWorld->mGrid->mCellHeightAbs);
    const Quendal::Vector2 size = screen->_worldSizeToScreenSize(TK::ZORB_PORTAL_TOUCH_SIZE_IN_GRID_CELLS * cell);
    EXPECT_NEAR(button->getWorldPosition().X, centre.X, 0.01f);
    EXPECT_NEAR(button->getWorldPosition().Y, centre.Y, 0.01f);
    EXPECT_NEAR(button->getSize().X, size.X, 0.01f);
    EXPECT_NEAR(button->getSize().Y, size.Y, 0.01f);

    Quendal::Widget::WidgetActionRet press;
    press.valBool = true;
    struct Case {
        const char* what;
        void (*busy)(ZorbScreen&);
        bool plays;
    };
    const Case cases[] = {
        {"free", [](ZorbScreen&) {}, true},
        {"talking", [](ZorbScreen& s) { s.mIsTalking = true; }, false},
        {"the title showing", [](ZorbScreen& s) { s.mTitleTimer = 1.0f; }, false},
        {"the camera looking at him", [](ZorbScreen& s) { s.mFocusTimer = 1.0f; }, false},
        {"a tap already playing", [](ZorbScreen& s) { s.mIdleTapPlaying = true; }, false},
        {"won", [](ZorbScreen& s) { s.mHasWon = true; }, false},
        {"lost", [](ZorbScreen& s) { s.mHasLost = true; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        screen->mIsTalking = screen->mHasWon = screen->mHasLost = screen->mIdleTapPlaying = false;
        screen->mTitleTimer = 0.0f;
        screen->mFocusTimer = -1.0f;
        screen->mCharacter->playAnimationFromGroup("Idle", Quendal::APM_ONCE, 1, false);
        c.busy(*screen);
        screen->handleEvent(240, press, button);
        EXPECT_EQ(screen->mCharacter->isCurrentAnimationMemberOfGroup("IdleTap"), c.plays);
        EXPECT_EQ(screen->mIdleTapPlaying, c.plays || std::string(c.what) == "a tap already playing");
    }
    screen->mIsTalking = screen->mHasWon = screen->mHasLost = false;

    // His idle remarks: never over a win, and unless forced not over his own idle play.
    struct Remark {
        const char* group;
        bool force;
        bool allowed;
    };
    const Remark remarks[] = {
        {"Idle", false, true},        {"IdleVariation", false, false}, {"IdleTap", false, false},
        {"IdleVariation", true, true}, {"IdleTap", true, true},        {"Win", true, false},
    };
    for (const Remark& r : remarks) {
        SCOPED_TRACE(std::string(r.group) + (r.force ? " forced" : ""));
        screen->mCharacter->playAnimationFromGroup(r.group, Quendal::APM_ONCE, 1, false);
        EXPECT_EQ(Tovik::StoryCharacterControls::idleEventAllowed(screen->mCharacter, r.force), r.allowed);
    }
    EXPECT_FALSE(Tovik::StoryCharacterControls::idleEventAllowed(nullptr, true)) << "no character, no remark";
}
