/*
 * Drives the animation viewer by handing widget ids straight to its event handler, then reads the
 * screen's own state: the current row, the actor, the name label and the skeleton's animation
 * manager. The real loader builds the viewer, while the menu and background screens are stubs that
 * record being opened. Presses add up on one open screen, so the order of the steps in a table
 * matters as much as their values.
 */
#include "Screens/Screen_AnimationTest.h"

#include "Animation/Animation.h"
#include "Animation/AnimationManager.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Screens/ScreenLoader.h"
#include "MenuScreenTestSupport.h"

#include <string>
#include <vector>

using MenuScreenTest::props;
using Quendal::ScreenManager;
using Quendal::Vector2;
using Tovik::Screen_AnimationTest;

namespace {

const unsigned kHeroRow = 2;  // the hero's own skeleton, "tovik-skel"

class AnimationTestScreenTest : public MenuScreenTest::Fixture {
protected:
    // The base fixture comes up first, since the frame stepper it owns is configured right after.
    // Nothing here looks at pixels, so drawing is off.
    void SetUp() override {
        Fixture::SetUp();
        mFrames.setDrawing(false);
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
    }

    Screen_AnimationTest* openScreen() {
        open(Tovik::ST_AnimationTest, props({{"CameraSize", Vector2(64, 96)}, {"CameraPos", Vector2(0, 0)}}));
        return top<Screen_AnimationTest>();
    }

    // The handler gets an empty action result and a null widget, so these tests rest on the id
    // alone.
    static void press(Screen_AnimationTest* s, int id) { s->handleEvent(id, {}, nullptr); }

    // Steps with 8 (back) and 9 (forward) from row 0 until the row is reached.
    static void goToRow(Screen_AnimationTest* s, unsigned row) {
        while (s->mCurrentActor != row) press(s, Screen_AnimationTest::W_NEXT_ACTOR);
    }

    // False stands for a hidden widget and for a missing one alike, so only a true result proves
    // that the widget exists.
    static bool heroStageVisible(Screen_AnimationTest* s, int id) {
        Quendal::Widget* widget = s->mWidgetManager->getWidget(id);
        return widget != nullptr && widget->mVisible;
    }

    // Null when the row has no actor or its actor has no skeleton, so callers assert the result
    // before using it.
    static Quendal::Animation* playing(Screen_AnimationTest* s) {
        if (s->mActor == nullptr || s->mActor->getSkeleton() == nullptr) return nullptr;
        return s->mActor->getSkeleton()->getAnimationManager().getCurrentAnimation();
    }

    Tovik::ScreenLoader mLoader;
    TestSupport::StubScreenLoader mLater{{Tovik::ST_MainMenu, Tovik::ST_MenuBackground, Tovik::ST_SettingsBackground}};
};

// Each case opens a fresh screen at row 0. Stepping back from 0 gives 19 and stepping on from 19
// gives 0, so twenty steps forward end where they began. The parentheses in the twenty-step case
// matter: they make twenty copies of 9, where braces would make the two presses 20 and 9.
TEST_F(AnimationTestScreenTest, ActorStepsGoRoundTheRingOfTwenty) {
    struct Case {
        const char* name;
        std::vector<int> presses;
        unsigned row;
    } cases[] = {
        {"previous from row 0", {8}, 19},
        {"next from row 19", {8, 9}, 0},
        {"next from row 0", {9}, 1},
        {"twenty steps forward", std::vector<int>(20, 9), 0},
        {"two back", {8, 8}, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Screen_AnimationTest* s = openScreen();
        ASSERT_NE(s, nullptr);
        for (int id : c.presses) press(s, id);
        EXPECT_EQ(s->mCurrentActor, c.row);
        ASSERT_NE(s->mActor, nullptr);
        // The old screen has to be gone before the next case opens one, or its row would not start
        // from 0.
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
    }
}

// The steps run on one screen in sequence. The stage survives rows 1 and 2, goes at row 3, and
// stays hidden when the same rows 2 and 1 come round again, which shows that the hiding depends on
// the history and not on the row.
TEST_F(AnimationTestScreenTest, TheHerosStageHidesForGoodOnceAnotherActorWasShown) {
    Screen_AnimationTest* s = openScreen();
    ASSERT_NE(s, nullptr);
    struct Step {
        int press;
        unsigned row;
        bool visible;
    } steps[] = {
        {9, 1, true}, {9, 2, true}, {9, 3, false}, {8, 2, false}, {8, 1, false}, {8, 0, false}, {8, 19, false},
    };
    for (const Step& step : steps) {
        press(s, step.press);
        ASSERT_EQ(s->mCurrentActor, step.row);
        for (int id = 502; id <= 505; ++id) {
            EXPECT_EQ(heroStageVisible(s, id), step.visible) << "row " << step.row << " widget " << id;
        }
        // An actor may come without a skeleton, so the layer is checked just where there is one,
        // while the scale is checked on every step.
        if (s->mActor->getSkeleton() != nullptr) {
            EXPECT_EQ(s->mActor->getSkeleton()->getLayer(), 9);
        }
        EXPECT_EQ(s->mActor->getScale(), Vector2(1.0f, 1.0f));
    }
}

// The cases build on one another. After a reload the first step forward lands on animation 0, not
// 1; the next gives 1, replay keeps 1, a step back gives 0, and one more wraps to the last name.
// At least two names are needed for index 1 to exist.
TEST_F(AnimationTestScreenTest, TheModeToggleGivesOnceOrLoopAndStepsNameTheAnimation) {
    Screen_AnimationTest* s = openScreen();
    ASSERT_NE(s, nullptr);
    goToRow(s, kHeroRow);
    ASSERT_NE(s->mActor->getSkeleton(), nullptr);
    const std::vector<std::string>& names = s->mActor->getArmatureNames();
    ASSERT_GE(names.size(), 2u);
    struct Case {
        bool loop;
        int press;
        const char* name;
        Quendal::AnimationPlaybackMode mode;
        size_t expectedIndex;
    } cases[] = {
        {false, Screen_AnimationTest::W_NEXT_ANIMATION, "first forward after a reload: animation 0", Quendal::APM_ONCE, 0},
        {true, Screen_AnimationTest::W_NEXT_ANIMATION, "then animation 1, looping", Quendal::APM_LOOP, 1},
        {true, Screen_AnimationTest::W_REPLAY, "again: the same one", Quendal::APM_LOOP, 1},
        {false, Screen_AnimationTest::W_PREVIOUS_ANIMATION, "back to 0, once", Quendal::APM_ONCE, 0},
        {false, Screen_AnimationTest::W_PREVIOUS_ANIMATION, "back from 0: the last", Quendal::APM_ONCE, names.size() - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The toggle is set before the press because the mode is expected on the animation that
        // the press starts.
        s->mModeToggle->setOn(c.loop);
        press(s, c.press);
        ASSERT_NE(playing(s), nullptr);
        EXPECT_EQ(playing(s)->getPlaybackMode(), c.mode);
        EXPECT_EQ(s->mActor->getTestCursor(), int(c.expectedIndex));
        if (c.press != Screen_AnimationTest::W_REPLAY) {
            EXPECT_EQ(s->mNameLabel->getText(), names[c.expectedIndex]);
        }
    }
}

TEST_F(AnimationTestScreenTest, PauseTwicePausesAndResumesTheSameAnimation) {
    Screen_AnimationTest* s = openScreen();
    ASSERT_NE(s, nullptr);
    goToRow(s, kHeroRow);
    // Looping keeps the animation from ending by itself, so a stop can be put down to the pause.
    // The pointer compared at the end shows that the second press resumes the same animation and
    // does not start another.
    s->mModeToggle->setOn(true);
    press(s, Screen_AnimationTest::W_NEXT_ANIMATION);
    Quendal::Animation* before = playing(s);
    ASSERT_NE(before, nullptr);
    Quendal::AnimationManager& animations = s->mActor->getSkeleton()->getAnimationManager();
    ASSERT_TRUE(animations.isCurrentAnimationPlaying());
    press(s, Screen_AnimationTest::W_PAUSE);
    EXPECT_FALSE(animations.isCurrentAnimationPlaying());
    mFrames.run(3);
    press(s, Screen_AnimationTest::W_PAUSE);
    EXPECT_TRUE(animations.isCurrentAnimationPlaying());
    EXPECT_EQ(playing(s), before);
}

// The back key and the back button both ask to leave. The second request must be dropped, or the
// main menu would be opened twice.
TEST_F(AnimationTestScreenTest, BackGoesToTheMainMenuOnce) {
    Screen_AnimationTest* s = openScreen();
    ASSERT_NE(s, nullptr);
    s->backKeyPressed();
    press(s, Screen_AnimationTest::W_BACK);
    mFrames.run(3);
    EXPECT_EQ(mLater.records(Tovik::ST_MainMenu).size(), 1u);
}

}  // namespace
