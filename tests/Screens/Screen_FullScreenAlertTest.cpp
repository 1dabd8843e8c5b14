/*
 * Drives the full screen alert on top of two opener screens and checks its text, its delayed exit
 * and what is left of it when its layout cannot be read. The alert comes from the screen loader
 * added in SetUp, and openAlert pushes the openers first, so each test starts from the same stack
 * of three. Frames are then run in fixed steps with back keys or taps between them, and the ids
 * left on the stack show when the alert went and that it took nothing else with it.
 */
#include "Screens/Screen_FullScreenAlert.h"

#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Screens/MenuScreenTestSupport.h"
#include "Screens/ScreenLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Quendal::ScreenManager;
using MenuScreenTest::kOpener;
using MenuScreenTest::props;
using TestSupport::FrameStepper;
using Tovik::Screen_FullScreenAlert;
using Tovik::ST_FullScreenAlert;

namespace {

// An eighth of a second is exact in binary, so four steps add up to exactly 0.5 and no rounding
// can move the frame in which the alert leaves.
const float kAlertStep = 0.125f;

class FullScreenAlertTest : public MenuScreenTest::Fixture {
protected:
    void SetUp() override {
        Fixture::SetUp();
        ScreenManager::addScreenLoader(Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
    }

    // Two screens under the alert, so a second pop would show.
    Screen_FullScreenAlert* openAlert(const Quendal::PropertyList& properties) {
        push(kOpener);
        open(ST_FullScreenAlert, properties, kAlertStep);
        return top<Screen_FullScreenAlert>();
    }

    static Quendal::Widget_Label* text(Screen_FullScreenAlert* alert) {
        // The cast is unchecked: widget 100 has to be a label, and the layout has to be loaded,
        // before a caller uses the result.
        return static_cast<Quendal::Widget_Label*>(alert->mWidgetManager->getWidget(100));
    }

    Tovik::ScreenLoader mLoader;
};

TEST_F(FullScreenAlertTest, ShowsTheGivenTextOrKeepsTheLayoutsOwn) {
    Screen_FullScreenAlert* alert = openAlert(props({{"Text", "Opens on 1 May, 50% off"}}));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(text(alert)->getText(), "Opens on 1 May, 50% off");

    // The first alert and its openers go before the second opening, because openAlert pushes two
    // openers of its own.
    ScreenManager::popAllScreens();
    ScreenManager::commitScreenChanges();
    alert = openAlert({});
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(text(alert)->getText(), "Not open yet");
}

TEST_F(FullScreenAlertTest, LeavesOnceHalfASecondAfterTheFirstBackKeyOrCloseTap) {
    struct Case {
        const char* name;
        bool tapClose;
    };
    for (const Case& c : {Case{"back key", false}, Case{"close button", true}}) {
        SCOPED_TRACE(c.name);
        Screen_FullScreenAlert* alert = openAlert({});
        ASSERT_NE(alert, nullptr);
        mFrames.run(4, kAlertStep);  // fully in
        const std::vector<unsigned> under = {kOpener, kOpener};
        if (c.tapClose) {
            mFrames.tap(mFrames.frame() + 1, alert->mWidgetManager->getWidget(200)->getWorldPosition());
            mFrames.run(2, kAlertStep);  // the press lands in the second frame
        } else {
            MenuScreenTest::Fixture::backKey();
            mFrames.step(kAlertStep);
        }
        mFrames.step(kAlertStep);
        MenuScreenTest::Fixture::backKey();  // a second one halfway: no new start
        // With the step at the trigger and the one before the second key, these two make 4 x 0.125
        // = 0.5 s. The pop shows one step later; a wait started anew by the second key would have
        // had only three steps by then.
        mFrames.run(2, kAlertStep);
        EXPECT_EQ(FrameStepper::stackIds().back(), unsigned(ST_FullScreenAlert)) << "still leaving";
        mFrames.step(kAlertStep);  // the pop flushes
        EXPECT_EQ(FrameStepper::stackIds(), under) << "popped once";
        // Another full second gives a second pop time to show, as it would take one of the
        // openers.
        mFrames.run(8, kAlertStep);
        EXPECT_EQ(FrameStepper::stackIds(), under);
        EXPECT_TRUE(mShell.received().empty()) << "the alert never sends a message";

        ScreenManager::popAllScreens();
        ScreenManager::commitScreenChanges();
        mFrames.step(kAlertStep);
    }
}

TEST_F(FullScreenAlertTest, WithoutItsLayoutTheBackKeyStillClosesIt) {
    // The cut-off markup has to be in place before the alert is opened, since the layout is read
    // then. The given text then has no label to go to.
    mFiles.mFiles[Screen_FullScreenAlert::kLayout] = "<Widgets><Widget";
    Screen_FullScreenAlert* alert = openAlert(props({{"Text", "Soon"}}));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->mTextLabel, nullptr);
    mFrames.run(4, kAlertStep);
    EXPECT_EQ(FrameStepper::stackIds().back(), unsigned(ST_FullScreenAlert));
    MenuScreenTest::Fixture::backKey();
    // Four steps for the half second and a fifth in which the pop takes effect.
    mFrames.run(5, kAlertStep);
    EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{kOpener, kOpener}));
}

}  // namespace
