/*
 * Runs the comic strip screen under the screen manager with drawing off, and checks how it steps
 * through its panels and what follows its end. The fixture registers a loader that builds the
 * strip, while a stub loader stands in for the screens the strip may lead to and records each
 * request. A test opens the strip at a chosen panel, schedules touches or presses the back key,
 * runs frames, and then reads the strip's counters or the recorded level selects.
 */
#include "Flow/Screen_ComicStrip.h"

#include "Data/GameSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/ScreenCoord.h"
#include "ScreenManagement/ComicStrip.h"
#include "Screens/MenuScreenTestSupport.h"

#include <gtest/gtest.h>

using Quendal::ScreenManager;
using Quendal::Vector2;
using Tovik::Screen_ComicStrip;

namespace {

class ComicStripTest : public MenuScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        mFrames.setDrawing(false);
        ScreenManager::addScreenLoader(Quendal::makeCallback(&build), 50);
    }

    void TearDown() override {
        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step();
        Tovik::GameSettings::resetToDefaults();
        Fixture::TearDown();
    }

    static void build(void* data) {
        auto* request = static_cast<Quendal::ScreenLoaderParameters*>(data);
        if (request->name == Tovik::ST_ComicStrip) request->screen = new Screen_ComicStrip();
    }

    // The strip with the panel at index shown (0 the first).
    Screen_ComicStrip* openAt(int index) {
        open(Tovik::ST_ComicStrip, {});
        Screen_ComicStrip* screen = top<Screen_ComicStrip>();
        // Null means the strip is not on top, and the callers assert on it. mNextPanel runs one
        // ahead of the panel shown, so index 2 advances until it reads 3.
        if (screen == nullptr) return nullptr;
        while (screen->mStrip->mNextPanel - 1 < index) screen->mStrip->advancePanel();
        return screen;
    }

    size_t levelSelects() const { return mStandIns.records(Tovik::ST_LevelSelect).size(); }

    TestSupport::StubScreenLoader mStandIns{{517, 520}};
};

TEST_F(ComicStripTest, EightPanelsAreAddedAndTheFirstIsShown) {
    Screen_ComicStrip* screen = openAt(0);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->mStrip->mPanelCount, 8);
    EXPECT_EQ(screen->mStrip->mNextPanel, 1);
    EXPECT_EQ(screen->mStrip->mSizes[0].Y, 2.0f * Quendal::ScreenCoord::sScreenSize.Y);
    EXPECT_EQ(screen->mStrip->mTransitionIds[4], 1);
    EXPECT_EQ(screen->mStrip->mShakeKinds[4], 2);
}

// The third panel has no transition: two fingers landing in one frame move
// on twice, and a finger held down does not move it again.
TEST_F(ComicStripTest, TwoFingersInOneFrameAdvanceTwice) {
    Screen_ComicStrip* screen = openAt(2);
    ASSERT_NE(screen, nullptr);
    // Both touches are set for one coming frame, which moves mNextPanel from 3 to 5. Neither
    // finger is lifted, so the other four frames must add nothing.
    const int next = mFrames.frame() + 1;
    mFrames.touchDown(next, 1, Vector2(100, 200));
    mFrames.touchDown(next, 2, Vector2(200, 300));
    mFrames.run(5);
    EXPECT_EQ(screen->mStrip->mNextPanel, 5);
    EXPECT_FALSE(screen->mEnded);
}

TEST_F(ComicStripTest, ATapOnTheLastPanelEndsTheStripAtOnce) {
    Screen_ComicStrip* screen = openAt(7);
    ASSERT_NE(screen, nullptr);
    mFrames.tap(mFrames.frame() + 1, Vector2(160, 240));
    mFrames.step();
    // The end is marked in the frame of the tap, but the level select may take up to 120 more
    // frames to arrive.
    EXPECT_TRUE(screen->mEnded);
    mFrames.run(120);
    EXPECT_EQ(levelSelects(), 1u);
}

// Untouched, the last panel's move (4 s) and hold end the strip, and the
// level select is asked for once.
TEST_F(ComicStripTest, TheStripEndsByItselfAfterTheLastHold) {
    Screen_ComicStrip* screen = openAt(7);
    ASSERT_NE(screen, nullptr);
    // 200 frames are 3.3 s, short of the 4 s move; the next 180 bring it to 6.3 s.
    mFrames.run(200);
    EXPECT_FALSE(screen->mEnded) << "still moving after 3.3 s";
    mFrames.run(180);
    EXPECT_EQ(levelSelects(), 1u);
}

TEST_F(ComicStripTest, TheBackKeyPopsTheStripWithoutTheLevelSelect) {
    ASSERT_NE(openAt(0), nullptr);
    backKey();
    mFrames.run(3);
    EXPECT_EQ(TestSupport::FrameStepper::stackIds(), std::vector<unsigned>{MenuScreenTest::kOpener});
    EXPECT_EQ(levelSelects(), 0u);
}

}  // namespace
