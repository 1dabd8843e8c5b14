/*
 * Checks three things about a screen: which click sounds its widgets make, how it starts out, and
 * whether a dated event is running. The click tests load tones or the shipped sounds as groups 140
 * and 141, then recognise a click by measuring the pitch of rendered loopback audio. Focus events
 * are passed straight to a screen in one test and come from scheduled touches over stacked stub
 * screens in another. The event tests pair rows in a test database with a set clock, so each
 * answer depends only on the name and the second asked about.
 */
#include "Flow/ZQScreen.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/Texture.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManagerFixture.h"
#include "support/FrameStepper.h"
#include "support/ShippedContent.h"
#include "support/StubScreenLoader.h"
#include "support/TestClock.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Quendal::FocusEvent;
using Quendal::ScreenManager;
using Quendal::Vector2;
using Quendal::Widget;
using TestSupport::FrameStepper;
using TestSupport::StubScreenLoader;
using TestSupport::TestClock;

namespace {

// The two clicks are told apart by pitch: group 140 is a low tone, 141 a high one.
const double kDownHz = 400.0;
const double kUpHz = 1600.0;

class ZQScreenClickTest : public SoundTestSupport::SoundManagerTest {
protected:
    // The tone files have to exist before the sound list that names them is loaded, and the base
    // set-up has to run before either step.
    void SetUp() override {
        SoundManagerTest::SetUp();
        SoundTestSupport::ToneShape down;
        down.frequency = float(kDownHz);
        down.seconds = 0.1f;
        SoundTestSupport::ToneShape up = down;
        up.frequency = float(kUpHz);
        ASSERT_TRUE(SoundTestSupport::writeToneFile(mDir / "down.wav", down));
        ASSERT_TRUE(SoundTestSupport::writeToneFile(mDir / "up.wav", up));
        ASSERT_TRUE(initWith(R"(<SoundList>
            <Group id="140"><Sound filename="@/down.wav"/></Group>
            <Group id="141"><Sound filename="@/up.wav"/></Group>
        </SoundList>)"));
        // The widgets and touches at (160, 240) sit at the middle of this screen.
        Quendal::ScreenCoord::sScreenSize = Vector2(320, 480);
    }

    // What the loopback output plays next: 0 for silence, else the tone's pitch.
    double heard() {
        // Rendering 0.12 s runs past the end of a 0.1 s test tone, so one call uses up a whole
        // click and the next call hears only what was started since.
        const std::vector<float> out = render(0.12);
        if (SoundTestSupport::rms(out, 0) < 0.01) return 0.0;
        return SoundTestSupport::toneFrequency(out, 0, kMixRate);
    }
};

enum WidgetKind { BUTTON, REACT_ON_DOWN_BUTTON, DISABLED_BUTTON, TOGGLE, LABEL };

// Builds a widget with id 1 at the spot the touches aim for. The tests hand it to a screen's
// widget manager and do not delete it themselves.
Widget* makeWidget(WidgetKind kind) {
    const Vector2 at(160, 240), size(100, 40);
    switch (kind) {
        case BUTTON: return new Quendal::Widget_PushButton(1, at, size);
        case REACT_ON_DOWN_BUTTON:
            // The empty texture is passed only to reach the last argument, which makes the button
            // react on down.
            return new Quendal::Widget_PushButton(1, at, size, Quendal::SharedPtr<Quendal::Texture>(), true);
        case DISABLED_BUTTON: {
            auto* button = new Quendal::Widget_PushButton(1, at, size);
            button->setEnabled(false);
            return button;
        }
        case TOGGLE: return new Widget(1, Quendal::WT_TOGGLE, at, size, Quendal::WO_PORTRAIT, 1);
        case LABEL: return new Quendal::Widget_Label(1, at, size);
    }
    return nullptr;
}

TEST_F(ZQScreenClickTest, OnlyAnEnabledPlainPushButtonClicksDownOnZeroAndUpOnTwoAndFive) {
    struct Case {
        const char* name;
        WidgetKind kind;
        // Indexed by the focus event's number; an entry is the expected pitch in Hz, with 0 for
        // silence.
        double heardForEvent[7];  // focus events 0..6
    };
    const Case cases[] = {
        {.name = "push button", .kind = BUTTON, .heardForEvent = {kDownHz, 0, kUpHz, 0, 0, kUpHz, 0}},
        {.name = "reactOnDown button", .kind = REACT_ON_DOWN_BUTTON, .heardForEvent = {0, 0, 0, 0, 0, 0, 0}},
        {.name = "disabled button", .kind = DISABLED_BUTTON, .heardForEvent = {0, 0, 0, 0, 0, 0, 0}},
        {.name = "toggle", .kind = TOGGLE, .heardForEvent = {0, 0, 0, 0, 0, 0, 0}},
        {.name = "label", .kind = LABEL, .heardForEvent = {0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // A fresh screen for each kind keeps focus state left by one widget from reaching the next
        // case.
        StubScreenLoader::Screen screen(519, std::make_shared<StubScreenLoader::Record>());
        Widget* widget = makeWidget(c.kind);
        screen.widgets()->addWidget(widget, 0);
        for (int event = 0; event <= 6; ++event) {
            SCOPED_TRACE(std::string(c.name) + ", focus event " + std::to_string(event));
            screen.handleFocus(widget, static_cast<FocusEvent>(event));
            const double pitch = heard();
            // Silence compares exactly because heard() returns a literal 0.0 below its loudness
            // threshold. A tone gets 5 percent either way: 380 to 420 Hz for the press and 1520 to
            // 1680 Hz for the release, so one can't pass for the other.
            if (c.heardForEvent[event] == 0) {
                EXPECT_EQ(pitch, 0.0);
            } else {
                EXPECT_NEAR(pitch, c.heardForEvent[event], c.heardForEvent[event] * 0.05);
            }
        }
    }
}

// A finger held on a lower screen's button when another screen comes over:
// the lower screen forgets the finger, so lifting it fires nothing and plays
// no release click; and every screen goes without leaving anything behind.
TEST_F(ZQScreenClickTest, AFingerHeldWhenAScreenIsPushedIsClearedAndSilentOnLift) {
    FrameStepper frames;
    frames.setDrawing(false);
    StubScreenLoader standIns({519, 506});
    ScreenManager::pushScreen(519);
    ScreenManager::commitScreenChanges();
    frames.run(1);
    ASSERT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{519}));
    StubScreenLoader::stacked(519)->widgets()->addWidget(makeWidget(BUTTON), 0);

    // The first argument is the frame the touch falls in and the second is the finger. Frame 1 has
    // already run, so the press lands in the first of the next two.
    frames.touchDown(2, 1, Vector2(160, 240));
    frames.run(2);  // frames 2 and 3
    // Listening here also drains the press click, so the silence expected after the lift can't be
    // disturbed by what is left of it.
    EXPECT_NEAR(heard(), kDownHz, kDownHz * 0.05) << "the press clicks as usual";

    ScreenManager::pushScreen(506);
    ScreenManager::commitScreenChanges();
    frames.touchUp(5, 1, Vector2(160, 240));  // after the push's flush in frame 4
    frames.run(3);
    ASSERT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{519, 506}));
    EXPECT_EQ(StubScreenLoader::stacked(519)->widgets()->getFingerCount(), 0u) << "the lower screen let go";
    EXPECT_EQ(heard(), 0.0) << "no release click for a cleared finger";

    // A late lift of the same finger reaching the lower screen once it is
    // uncovered finds nothing to release either.

    ScreenManager::popScreen(true);
    ScreenManager::commitScreenChanges();
    // Frames 4 to 6 have run, so the next three are 7 to 9 and this lift falls in the last of
    // them, once the pop has uncovered the lower screen.
    frames.touchUp(9, 1, Vector2(160, 240));
    frames.run(3);
    EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{519}));
    EXPECT_EQ(heard(), 0.0);
    const auto& lower = *standIns.records(519).at(0);
    // The 1 is the id makeWidget gives the button.
    EXPECT_FALSE(lower.has("handleEvent 1")) << "the button never fired";
    EXPECT_TRUE(lower.has("beingStacked"));
    // The record outlives its screen, so it can still be asked whether the popped screen is gone.
    EXPECT_FALSE(standIns.records(506).at(0)->alive);
}

// The shipped sound list: the two clicks are short ticks, the lift higher than the press.
TEST_F(ZQScreenClickTest, TheGamesClicksAreTwoTicksOfDifferentPitch) {
    TestSupport::addShippedContent(0);
    // SetUp already started the manager with the two test tones; it is torn down so that the
    // shipped list replaces them.
    Quendal::SoundManager::teardown();
    ASSERT_TRUE(manager()->init("/Tovik/Audio/sounds.xml", kMixRate));
    double pitch[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        manager()->playSoundFromGroup(140 + i, 1.0f, 1.0f);
        const std::vector<float> out = render(0.1);
        // The click must be audible in the first 0.05 s and quiet from about 0.083 s to the end of
        // the 0.1 s render, which also keeps the first click out of the second measurement.
        EXPECT_GT(SoundTestSupport::rms(out, 0, 0, kMixRate / 20), 0.01) << "group " << 140 + i;
        EXPECT_LT(SoundTestSupport::rms(out, 0, kMixRate / 12), 0.01) << "group " << 140 + i << " is a short tick";
        pitch[i] = SoundTestSupport::toneFrequency(out, 0, kMixRate);
    }
    // Only the ratio is checked, so the shipped sounds may change pitch as long as the lift stays
    // more than half as high again as the press.
    EXPECT_GT(pitch[1], pitch[0] * 1.5);
}

TEST(ZQScreenTest, TheWidgetManagerIsSizedToTheScreenAndSharedWithTheWidgetSlide) {
    Quendal::ScreenCoord::sScreenSize = Vector2(768, 1024);
    StubScreenLoader::Screen screen(519, std::make_shared<StubScreenLoader::Record>());
    ASSERT_NE(screen.widgets(), nullptr);
    EXPECT_EQ(screen.mWidgetManager, screen.widgets());
    EXPECT_EQ(screen.mName, 519u);
    EXPECT_TRUE(screen.mPoppable);
    EXPECT_TRUE(screen.mUpdateScreensBelow);
    EXPECT_FALSE(screen.mPauseTransitions);
    EXPECT_FALSE(screen.mTransitionsResumed);
    // The size is static and outlives this test, so it goes back to the 320 by 480 that the click
    // tests use.
    Quendal::ScreenCoord::sScreenSize = Vector2(320, 480);
}

// The two events' dates don't overlap, so a match on the date alone, without the name, would show
// up as a wrong answer.
class ZQScreenEventTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDatabase.open(
            "INSERT INTO TimebasedEventInfo (ID, EventName, StartDate, EndDate) VALUES "
            "(1, 'Christmas', '2026-12-20 00:00:00', '2026-12-27 23:59:59'),"
            "(2, 'FeskelDay', '2027-03-14 00:00:00', '2027-03-15 23:59:59');"));
    }
    TestSupport::TestDatabase mDatabase;
};

TEST_F(ZQScreenEventTest, RunsFromStartDateToEndDateInclusiveToTheSecond) {
    struct Case {
        const char* name;
        std::string event;
        long now;
        bool running;
    };
    const long start = TestClock::at("2026-12-20 00:00:00");
    const long end = TestClock::at("2026-12-27 23:59:59");
    // Both ends count as running: 23:59:59 on the 27th is in, and one second later is out. The
    // names with quotes are asked at a moment when Christmas runs, so they come out false only if
    // the whole name is compared as plain text.
    const Case cases[] = {
        {.name = "at StartDate", .event = "Christmas", .now = start, .running = true},
        {.name = "at EndDate", .event = "Christmas", .now = end, .running = true},
        {.name = "a second early", .event = "Christmas", .now = start - 1, .running = false},
        {.name = "a second late", .event = "Christmas", .now = end + 1, .running = false},
        {.name = "another event's dates", .event = "FeskelDay", .now = start, .running = false},
        {.name = "unknown name", .event = "Harvest", .now = start, .running = false},
        {.name = "name with a quote", .event = "x' OR '1'='1", .now = start, .running = false},
        {.name = "quote around a real name", .event = "Christmas'", .now = start, .running = false},
    };
    // One screen serves all the cases, so the answer has to follow the clock at each call rather
    // than the time the screen was made.
    StubScreenLoader::Screen screen(519, std::make_shared<StubScreenLoader::Record>());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestClock clock(c.now);
        EXPECT_EQ(screen.isTimebasedEvent(c.event), c.running);
    }
}

// The moment lies inside the Christmas dates used above, so the refusal comes from the lack of a
// database and not from the date.
TEST(ZQScreenNoDatabaseTest, NoDatabaseMeansNoEvent) {
    TestClock clock(TestClock::at("2026-12-24 12:00:00"));
    StubScreenLoader::Screen screen(519, std::make_shared<StubScreenLoader::Record>());
    EXPECT_FALSE(screen.isTimebasedEvent("Christmas"));
}

}  // namespace
