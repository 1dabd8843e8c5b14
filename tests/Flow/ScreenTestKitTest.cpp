// The screen test kit's own promises, which every later screen test leans on.

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/Texture.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/MessageReceiver.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/DateTime.h"
#include "support/FakeShell.h"
#include "support/FrameStepper.h"
#include "support/GLTestContext.h"
#include "support/SeededRand.h"
#include "support/StubScreenLoader.h"
#include "support/TestClock.h"

#include <gtest/gtest.h>

#include <vector>

using Quendal::Message;
using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::Vector2;
using TestSupport::FakeShell;
using TestSupport::FrameStepper;
using TestSupport::StubScreenLoader;

namespace {

// A receiver registered after the fake shell, as every screen is.
class KitListener : public Quendal::MessageReceiver {
public:
    KitListener() : MessageReceiver(Quendal::MC_GENERAL) {}
    bool messageRx(const Message& message) override {
        ids.push_back(message.mID);
        // Returning false leaves the message unconsumed, so listening does not change who else
        // receives it.
        return false;
    }
    std::vector<int> ids;
};

void sendKit(int id) {
    Message message(Quendal::MC_GENERAL, id);
    // Delivery happens inside this call, so the tests can check receivers as soon as it returns
    // and the message can live on the stack.
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

TEST(FakeShellTest, AnswersInsideTheRequestsBroadcastAndConsumesWhatItAnswers) {
    // The shell must be built before the listener: it has to see a message first to be able to
    // keep it from the screen.
    FakeShell shell;
    KitListener screen;
    PropertyList reply;
    reply.setValueForKey("numSteps", 2);
    shell.answer(1027, 1028, reply);
    shell.swallow(1046);

    sendKit(1027);
    EXPECT_EQ(screen.ids, (std::vector<int>{1028})) << "the reply arrived before messageTx returned; the request did not";
    sendKit(1046);
    sendKit(1013);
    EXPECT_EQ(screen.ids, (std::vector<int>{1028, 1013}));
    // The shell also records its own reply, 1028, but lets it pass on to the screen. It keeps 1027
    // and 1046 to itself, and 1013, for which it has no rule, reaches both.
    EXPECT_EQ(shell.ids(), (std::vector<int>{1027, 1028, 1046, 1013}));
    ASSERT_EQ(shell.received(1028).size(), 1u);
    EXPECT_EQ(shell.received(1028)[0].properties.at("numSteps").asInt(), 2);

    // Once the rule is dropped, 1046 reaches the screen like an unknown message.
    shell.forget(1046);
    sendKit(1046);
    EXPECT_EQ(screen.ids.back(), 1046);
}

TEST(FrameStepperTest, ScriptedTapsReachTheTopScreensWidgetsAndMessagesCarryTheirFrame) {
    FrameStepper frames;
    StubScreenLoader standIns({519});
    FakeShell shell;
    ScreenManager::pushScreen(519);
    ScreenManager::commitScreenChanges();
    frames.run(1);
    ASSERT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{519}));
    StubScreenLoader::stacked(519)->widgets()->addWidget(new Quendal::Widget_PushButton(7, {160, 240}, {80, 40}), 0);

    // Both taps are queued first and played by the run below. Only the first lands on the button,
    // hence exactly one event from widget 7.
    frames.tap(3, {160, 240});
    frames.tap(6, {10, 10});  // beside the button
    frames.run(7);
    EXPECT_EQ(standIns.records(519)[0]->countOf("handleEvent 7"), 1);
    // One frame before the taps plus seven after makes 8.
    EXPECT_EQ(standIns.records(519)[0]->updates, 8);
    EXPECT_EQ(frames.frame(), 8);

    frames.run(1);
    sendKit(1013);
    ASSERT_EQ(shell.received().size(), 1u);
    // The message is sent after the ninth frame has run, so it carries 9.
    EXPECT_EQ(shell.received()[0].frame, 9);
}

TEST(FrameStepperTest, DrawsEveryFrameAndReadsPixelsByScreenPoint) {
    FrameStepper frames;
    // Pixels can only be read back with a GL context, so the test is skipped on machines without
    // one.
    if (!frames.hasGL()) GTEST_SKIP() << "no GL context";
    StubScreenLoader standIns({519});
    ScreenManager::pushScreen(519);
    ScreenManager::commitScreenChanges();
    frames.run(1);
    // A label without a background draws a plain box in its blend colour.
    auto* box = new Quendal::Widget_Label(3, {240, 120}, {80, 80});
    box->mBGBlendColor = Quendal::Color(255, 0, 0, 255);
    StubScreenLoader::stacked(519)->widgets()->addWidget(box, 0);
    frames.run(1);
    EXPECT_EQ(standIns.records(519)[0]->draws, 2) << "one layer pass in each of the two frames";
    EXPECT_EQ(frames.pixelAt({240, 120}), TestSupport::rgba(255, 0, 0, 255));
    // This point lies outside the 80 x 80 box, so it shows the black background and proves the red
    // did not fill the screen.
    EXPECT_EQ(frames.pixelAt({100, 360}), TestSupport::rgba(0, 0, 0, 255));
}

TEST(StubScreenLoaderTest, BuildsOnlyItsIdsAndLeavesTheRestToLaterLoaders) {
    FrameStepper frames;
    frames.setDrawing(false);
    StubScreenLoader standIns({506});
    {
        // The inner scope limits this loader's lifetime; its destruction at the closing brace is
        // what the second half of the test depends on.
        StubScreenLoader others({519});
        ScreenManager::pushScreen(519);
        ScreenManager::pushScreen(506);
        ScreenManager::commitScreenChanges();
        frames.run(1);
        EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{519, 506}));
    }
    // The loader that went took its callback with it: 519 builds nothing now.
    ScreenManager::pushScreen(519);
    ScreenManager::commitScreenChanges();
    frames.run(1);
    // The stack is unchanged because no loader builds 519 any more. The calls recorded for 506
    // also show that the failed push did not disturb the screen on top.
    EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{519, 506}));
    ASSERT_EQ(standIns.records(506).size(), 1u);
    EXPECT_EQ(standIns.records(506)[0]->calls,
              (std::vector<std::string>{"loadPropertyList", "enter"}));
}

TEST(TestClockTest, StatesNowAsTheDatabaseReadsStoredDatesAndRestoresTheClock) {
    const long real = Quendal::DateTime::getCurrentUnixLocalTime();
    {
        // One day and one second after the epoch is 86400 + 1 = 86401, and going back two seconds
        // crosses midnight to 86399.
        TestSupport::TestClock clock(TestSupport::TestClock::at("1970-01-02 00:00:01"));
        EXPECT_EQ(Quendal::DateTime::getCurrentUnixLocalTime(), 86401);
        clock.advance(-2);
        EXPECT_EQ(Quendal::DateTime::getCurrentUnixLocalTime(), 86399);
    }
    // The real clock kept running during the test, so a few seconds of drift are allowed.
    EXPECT_NEAR(Quendal::DateTime::getCurrentUnixLocalTime(), real, 5);
    // Text that cannot be read as a date gives -1.
    EXPECT_EQ(TestSupport::TestClock::at("yesterday"), -1);
}

TEST(SeededRandTest, ExpectationsReplayDrawForDraw) {
    TestSupport::SeededRand seeded(11);
    // The expected values are worked out ahead without using up the draws that follow. Those must
    // ask for the same ranges in the same order, as each draw moves the sequence on.
    const std::vector<float> want = seeded.expect({{0, 1}, {-5, 5}, {10, 20}});
    EXPECT_EQ(TestSupport::SeededRand::R(0, 1), want[0]);
    EXPECT_EQ(TestSupport::SeededRand::R(-5, 5), want[1]);
    EXPECT_EQ(TestSupport::SeededRand::R(10, 20), want[2]);
}

}  // namespace
