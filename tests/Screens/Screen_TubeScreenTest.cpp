/*
 * Exercises how a tube screen builds itself from a few pattern widgets and how its door leads on
 * to the next screen. The layout has to be added before _finalizeWidgets(), which clones the
 * segment pair down the screen and puts sprites in place of the door widgets. After that
 * _openDoor() starts the door, update() moves it forward, and the end of its OPEN animation
 * reaches _nextScreen(), which is a plain counter here. The fixture pins the screen size and the
 * storyline, since both are static state that the expected numbers depend on.
 */
#include "Screens/Screen_TubeScreen.h"

#include "Data/GameSettings.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "support/FrameStepper.h"
#include "support/ShippedContent.h"
#include "support/TestClock.h"
#include "support/TestDatabase.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using Quendal::Vector2;
using Quendal::Widget;
using Quendal::Widget_Label;

namespace {

// A tube with the layout built by hand, which counts the calls of _nextScreen.
class TestTube : public Tovik::Screen_TubeScreen {
public:
    TestTube() : Screen_TubeScreen(Tovik::ST_WorldSelect) {}
    void draw(int layer) override { Screen_TubeScreen::draw(layer, false); }
    // Counting in place of navigating lets a test tell "not yet" (0), "once" (1) and "too often"
    // (2 or more) apart without a screen stack.
    void _nextScreen() override { ++nextScreens; }
    void handleEvent(int, const Widget::WidgetActionRet&, Widget*) override {}

    Widget* add(Widget* widget) {
        mWidgetMgr->addWidget(widget, 0);
        return widget;
    }
    // Segment 10 at y 60 and 11 at 60 + stepY; the door pair; content 33
    // reaching contentBottom.
    void layout(float stepY, float contentBottom, bool withDoor = true) {
        // The gap between 10 and 11 is the step at which the clones repeat, so stepY alone decides
        // how many fit. A stepY of zero or less gives no usable step.
        add(new Widget_Label(10, Vector2(160, 60), Vector2(280, 120)));
        add(new Widget_Label(11, Vector2(160, 60 + stepY), Vector2(280, 120)));
        if (withDoor) {
            // The door's centre lies 10 below the frame's (440 against 430). That difference is
            // what doorOffset() has to report, and it must survive when the pair is moved.
            add(new Widget_Label(30, Vector2(160, 440), Vector2(120, 90)));
            add(new Widget_Label(31, Vector2(160, 430), Vector2(150, 100)));
        }
        // Positions are centres, so a label 100 high has to sit 50 above the wanted bottom edge:
        // for 480 the centre is 430 and the label spans 380 to 480.
        add(new Widget_Label(33, Vector2(160, contentBottom - 50), Vector2(100, 100)));
    }
    Quendal::WidgetManager* widgets() { return mWidgetMgr; }
    Vector2 doorOffset() const { return mDoorOffset; }

    int nextScreens = 0;
};

// Static settings outlive a test, so the storyline is set before and put back after. The screen
// size of 320 by 480 is what the "one screen" cases and the emitter's x of 160 are worked out
// from.
class TubeScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestSupport::addShippedContent(0);
        Quendal::ScreenCoord::sScreenSize = Vector2(320, 480);
        Tovik::GameSettings::currentStoryline = 1000;
    }
    void TearDown() override { Tovik::GameSettings::currentStoryline = 1000; }
};

TEST_F(TubeScreenTest, ClonesTheSegmentToCoverTheContentAndTurnsTheUpperHalf) {
    struct Case {
        const char* name;
        float stepY;
        float contentBottom;
        int clones;
        int turned;
    };
    // The clone count is the content's bottom divided by the step, up to twelve: 480 / 120 = 4,
    // 720 / 120 = 6 and 480 / 96 = 5, while 1920 / 120 = 16 is cut to 12. The turned count is half
    // of that, rounded down, so five clones give two.
    const Case cases[] = {
        {.name = "one screen, quarter-screen step", .stepY = 120, .contentBottom = 480, .clones = 4, .turned = 2},
        {.name = "taller than twelve steps", .stepY = 120, .contentBottom = 480 * 4, .clones = 12, .turned = 6},
        {.name = "odd count of five", .stepY = 96, .contentBottom = 480, .clones = 5, .turned = 2},
        {.name = "content below the screen counts", .stepY = 120, .contentBottom = 720, .clones = 6, .turned = 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTube tube;
        tube.layout(c.stepY, c.contentBottom);
        tube._finalizeWidgets(nullptr);
        // Running on to kMaxSegments also finds surplus clones: where four are expected, ids 12 to
        // 15 must exist and the ids from 16 on must not.
        for (int i = 0; i < Tovik::Screen_TubeScreen::kMaxSegments; ++i) {
            Widget* clone = tube.widgets()->getWidget(12 + i);
            if (i >= c.clones) {
                EXPECT_EQ(clone, nullptr) << "id " << 12 + i;
                continue;
            }
            ASSERT_NE(clone, nullptr) << "id " << 12 + i;
            // Clone 0 takes the place of segment 10 and clone 1 that of segment 11, so hiding the
            // two patterns leaves no gap at the top.
            EXPECT_FLOAT_EQ(clone->getLocalPosition().Y, 60 + c.stepY * float(i));
            // Half a turn is given to the clones in the upper half. With five clones, numbers 0
            // and 1 are turned and 2 to 4 stay upright.
            EXPECT_FLOAT_EQ(clone->getLocalAngle(), i < c.turned ? float(M_PI) : 0.0f) << "id " << 12 + i;
        }
        for (int id : {10, 11, 30, 31}) EXPECT_FALSE(tube.widgets()->getWidget(id)->mVisible) << id;
    }
}

TEST_F(TubeScreenTest, TheFrameSitsAQuarterOfItsHeightBelowTheContent) {
    TestTube tube;
    tube.layout(120, 900);
    tube._finalizeWidgets(nullptr);
    // The frame is 100 high, so a quarter is 25 and content ending at 900 puts its centre at 925.
    // The door keeps its offset of 10 and lands at 935.
    EXPECT_EQ(tube.widgets()->getWidget(31)->getLocalPosition(), Vector2(160, 925));
    EXPECT_EQ(tube.doorOffset(), Vector2(0, 10));
    EXPECT_EQ(tube.widgets()->getWidget(30)->getLocalPosition(), Vector2(160, 935));
    ASSERT_NE(tube.doorSprite(), nullptr);
    ASSERT_NE(tube.doorFrameSprite(), nullptr);
    EXPECT_TRUE(tube.doorSprite()->mVisible);
}

TEST_F(TubeScreenTest, BrokenLayoutsBuildNoSegmentsAndNeverCrash) {
    struct Case {
        const char* name;
        float stepY;
        bool withDoor;
    };
    const Case cases[] = {
        {.name = "11 level with 10", .stepY = 0, .withDoor = true},
        {.name = "11 above 10", .stepY = -120, .withDoor = true},
        {.name = "no door widgets", .stepY = 120, .withDoor = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTube tube;
        tube.layout(c.stepY, 480, c.withDoor);
        // The capture surrounds just the finalising step, so the message looked for comes from
        // there. Reading the text ends the capture, which has to happen before the next round
        // starts another.
        testing::internal::CaptureStderr();
        tube._finalizeWidgets(nullptr);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find("Screen_TubeScreen"), std::string::npos) << log;
        // The case without a door has a sound step of 120, so the absence of clones is asserted
        // for the two bad steps alone.
        if (c.stepY <= 0) {
            EXPECT_EQ(tube.widgets()->getWidget(12), nullptr);
        }
        EXPECT_EQ(tube.doorSprite() != nullptr, c.withDoor);
        // Updating and opening must work on a half-built tube. With a door the count stays 0,
        // because the animation has yet to play; without one nothing would ever report an end, so
        // the screen moves on directly.
        tube.update(0.1f, true);
        tube._openDoor();
        EXPECT_EQ(tube.nextScreens, c.withDoor ? 0 : 1) << "a tube without a door goes on at once";
    }
}

TEST_F(TubeScreenTest, OnlyTheEndOfOpenCallsNextScreen) {
    struct Case {
        const char* name;
        const char* animation;
        int event;
        int calls;
    };
    const Case cases[] = {
        {.name = "end of OPEN", .animation = "OPEN", .event = Quendal::SpriteAnimation::EVENT_STOPPED, .calls = 1},
        {.name = "marker of OPEN", .animation = "OPEN", .event = Quendal::SpriteAnimation::EVENT_MARKER, .calls = 0},
        {.name = "loop of OPEN", .animation = "OPEN", .event = Quendal::SpriteAnimation::EVENT_LOOPED, .calls = 0},
        {.name = "end of another", .animation = "IDLE", .event = Quendal::SpriteAnimation::EVENT_STOPPED, .calls = 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTube tube;
        Quendal::SpriteCallbackParameters params;
        // The callback is called directly with a bare animation that has no texture, so the name
        // and the event kind are the two things that vary. Both must match: OPEN has to have
        // stopped.
        params.animation = Quendal::SharedPtr<Quendal::SpriteAnimation>(new Quendal::SpriteAnimation(
            c.animation, Quendal::SharedPtr<Quendal::Texture>(), Vector2(), Vector2(), Vector2(10, 10)));
        params.event = c.event;
        tube._spriteAnimationEventCallback(&params);
        EXPECT_EQ(tube.nextScreens, c.calls);
    }
}

// The shipped door: "OPEN" plays to its end and leads on once, also in the
// villain's story, where the door is not drawn.
TEST_F(TubeScreenTest, TheShippedDoorOpensAndLeadsOnOnceInEveryStory) {
    for (int storyline : {1000, 1001}) {
        SCOPED_TRACE(storyline);
        Tovik::GameSettings::currentStoryline = storyline;
        TestTube tube;
        tube.layout(120, 480);
        tube._finalizeWidgets(nullptr);
        ASSERT_FALSE(tube.doorSprite()->getAnimation("OPEN").isNull()) << "ui_door.sprite has OPEN";
        EXPECT_EQ(tube.doorSprite()->mVisible, storyline != 1001);
        EXPECT_EQ(tube.doorFrameSprite()->mVisible, storyline != 1001);
        tube._openDoor();
        EXPECT_TRUE(tube.isOpeningDoor());
        EXPECT_EQ(tube.nextScreens, 0);
        // At 60 frames a second the loop allows ten seconds and leaves at the first call, so a
        // door that never ends fails the next check instead of hanging. The further 120 frames
        // show that two more seconds add no second call.
        for (int frame = 0; frame < 600 && tube.nextScreens == 0; ++frame) tube.update(1.0f / 60.0f, true);
        EXPECT_EQ(tube.nextScreens, 1);
        for (int frame = 0; frame < 120; ++frame) tube.update(1.0f / 60.0f, true);
        EXPECT_EQ(tube.nextScreens, 1);
    }
}

// On the spring festival the tube rains confetti from the top middle of the screen.
TEST_F(TubeScreenTest, TheFestivalBringsConfetti) {
    TestSupport::TestDatabase database;
    ASSERT_TRUE(database.open(
        "INSERT INTO TimebasedEventInfo (ID, EventName, StartDate, EndDate) VALUES "
        "(2, 'FeskelDay', '2027-03-14 00:00:00', '2027-03-15 23:59:59');"));
    // One moment lies the day before the event's start and the other inside it. The clock is set
    // before enter(), as that is where the emitter is made or left out.
    for (const char* now : {"2027-03-13 12:00:00", "2027-03-14 12:00:00"}) {
        SCOPED_TRACE(now);
        TestSupport::TestClock clock(TestSupport::TestClock::at(now));
        TestTube tube;
        tube.enter();
        const bool festival = std::string(now) == "2027-03-14 12:00:00";
        ASSERT_EQ(tube.holidayEmitter() != nullptr, festival);
        if (!festival) continue;
        // Half the screen width of 320 gives x 160, and y 0 is the top edge.
        EXPECT_EQ(tube.holidayEmitter()->getLocalPosition(), Vector2(160, 0));
        ASSERT_EQ(tube.holidayEmitter()->mZones.size(), 1u);
        EXPECT_EQ(tube.holidayEmitter()->mZones[0].rect, Vector2(160, 1));
        EXPECT_EQ(tube.holidayEmitter()->mTextures.size(), 4u) << "the confetti file loaded";
        for (int frame = 0; frame < 120; ++frame) tube.update(1.0f / 60.0f, true);
        EXPECT_GT(tube.holidayEmitter()->mParticles.mCount, 0);
    }
}

TEST_F(TubeScreenTest, LayerZeroDrawsNothing) {
    TestSupport::FrameStepper frames;  // puts the GL state cache in step with the shared context
    if (!frames.hasGL()) GTEST_SKIP() << "no GL context";
    TestTube tube;
    tube.layout(120, 480);
    // A red box over the whole screen makes the centre pixel decisive: black means that the layer
    // drew nothing over the clear colour, red that the widgets were drawn.
    auto* box = static_cast<Widget_Label*>(tube.add(new Widget_Label(40, Vector2(160, 240), Vector2(320, 480))));
    box->mBGBlendColor = Quendal::Color(255, 0, 0, 255);
    tube._finalizeWidgets(nullptr);
    for (int layer : {0, 1}) {
        SCOPED_TRACE(layer);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        tube.draw(layer);
        glFinish();
        EXPECT_EQ(frames.pixelAt(Vector2(160, 240)),
                  layer == 0 ? TestSupport::rgba(0, 0, 0, 255) : TestSupport::rgba(255, 0, 0, 255));
    }
}

}  // namespace
