/*
 * Checks how ScreenManager queues, flushes, updates, draws and reports on its stack of screens.
 * Most of the behaviour is covered by a table of small scripts: each is parsed, replayed frame by
 * frame, and compared with the expected log of calls and the stack after every frame. The tests
 * after the table call the manager directly for what a script does not show, such as queries,
 * hooks, log text, the release of transitions and the reset. The manager is static, so the fixture
 * resets it around each test, and the tests count on that fresh state for their first flush.
 */
#include "ScreenManagement/ScreenManager.h"

#include "Graphics/ScreenCoord.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Utilities/Logger.h"

#include "screenreplay/ReplayScript.h"
#include "screenreplay/ScreenReplayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quendal;

namespace {

// A script of frames and, per frame, what the recording screens were told and
// the stack after it (see tools/screenreplay/ReplayScript.h).
struct ScriptCase {
    const char* name;
    // Within a frame the actions run first and the manager updates after them, which is why a push
    // and a commit in frame 1 already give the stack [1] in the result of frame 1. A line such as
    // frames 6 0.0625 stands for six frames without actions. An on line ties an action to a call
    // that a screen receives, so a script can change the queue in the middle of a flush or an
    // update.
    const char* script;
    // One string per frame: the calls in the order they were made, then the stack from bottom to
    // top, then the number of transitions and the phase while any are running. A call starts with
    // the name of the screen, so "2 phase 3, 1 phase 3" means that screen 2 and then screen 1 were
    // told of phase 3.
    std::vector<std::string> frames;
};

// After a reset the first update flushes the queue without a commit; later changes wait for one. A
// transition covers in phase 1, is covered in 2, uncovers in 3 and is done in 4. The queue is
// flushed in the update after the one that reports 2: in the second script frame 6 sends phase 2,
// and frame 7 creates screen 2 before it sends 3. Phase 3 can be missed when steps are long: with
// two commits in one frame, frame 4 sends 2 and frame 5 sends 4. A phase is reported when it
// changes, not in each frame.
const ScriptCase kScripts[] = {
    {.name = "a plain commit flushes at the next update; a push queued in that update waits for a new commit",
     .script = "loader 50 recording\n"
               "on 1 update push 2\n"
               "frame 0.1\n push 1\n commit\n"
               "frame 0.1\n"
               "frame 0.1\n commit\n",
     .frames = {"frame 1: 1 loadPropertyList, 1 enter, 1 update top | stack [1]",
                "frame 2: 1 update top | stack [1]",
                "frame 3: 2 loadPropertyList, 2 enter, 1 beingStacked, 2 update top, 1 update | stack [1 2]"}},
    {.name = "a transition creates the screen only after its covered report, sends each phase once and drops touches",
     .script = "loader 50 recording\n"
               "frame 0.0625\n push 1\n"
               "frame 0.0625\n push 2 FirstLoad=1\n commit 100 0.5\n touch down 1 0.5 0.5\n"
               "frame 0.0625\n touch up 1 0.5 0.5\n accel 0 0 -1\n"
               "frames 6 0.0625\n"
               "frame 0.0625\n touch down 1 0.5 0.5\n",
     .frames = {"frame 1: 1 loadPropertyList, 1 enter, 1 update top | stack [1]",
                "frame 2: 1 update top, 1 phase 1 | stack [1] | transitions 1 phase 1",
                "frame 3: 1 accelerometer 0,0,-1, 1 update top | stack [1] | transitions 1 phase 1",
                "frame 4: 1 update top | stack [1] | transitions 1 phase 1",
                "frame 5: 1 update top | stack [1] | transitions 1 phase 1",
                "frame 6: 1 update top, 1 phase 2 | stack [1] | transitions 1 phase 2",
                "frame 7: 2 loadPropertyList FirstLoad=1, 2 enter, 1 beingStacked, 2 update top, 1 update, 2 phase 3, "
                "1 phase 3 | stack [1 2] | transitions 1 phase 3",
                "frame 8: 2 update top, 1 update | stack [1 2] | transitions 1 phase 3",
                "frame 9: 2 update top, 1 update, 2 phase 4, 1 phase 4 | stack [1 2]",
                "frame 10: 2 touchDown 1 160,240, 2 update top, 1 update | stack [1 2]"}},
    {.name = "two commits with transitions in one frame follow the first and end with it",
     .script = "loader 50 recording\n"
               "frame 0.125\n push 1\n"
               "frame 0.125\n push 2\n commit 100 0.5\n commit 100 1.0\n"
               "frames 4 0.125\n",
     .frames = {"frame 1: 1 loadPropertyList, 1 enter, 1 update top | stack [1]",
                "frame 2: 1 update top, 1 phase 1 | stack [1] | transitions 2 phase 1",
                "frame 3: 1 update top | stack [1] | transitions 2 phase 1",
                "frame 4: 1 update top, 1 phase 2 | stack [1] | transitions 2 phase 2",
                "frame 5: 2 loadPropertyList, 2 enter, 1 beingStacked, 2 update top, 1 update, 2 phase 4, 1 phase 4 "
                "| stack [1 2]",
                "frame 6: 2 update top, 1 update | stack [1 2]"}},
    {.name = "an id no factory knows adds no transition and the queue waits for the next commit",
     .script = "loader 50 recording\n"
               "frame 0.1\n push 1\n"
               "frame 0.1\n push 2\n commit 7 0.5\n"
               "frame 0.1\n commit\n",
     .frames = {"frame 1: 1 loadPropertyList, 1 enter, 1 update top | stack [1]",
                "frame 2: 1 update top | stack [1]",
                "frame 3: 2 loadPropertyList, 2 enter, 1 beingStacked, 2 update top, 1 update | stack [1 2]"}},
    {.name = "a swap enters the new screen before the old one exits and stacks it once",
     .script = "loader 50 recording\n"
               "frame 0.1\n push 1\n push 2\n"
               "frame 0.1\n swap 3\n commit\n",
     .frames = {"frame 1: 1 loadPropertyList, 1 enter, 2 loadPropertyList, 2 enter, 1 beingStacked, 2 update top, "
                "1 update | stack [1 2]",
                "frame 2: 3 loadPropertyList, 3 enter, 2 exit, 2 deleted, 1 beingStacked, 3 update top, 1 update "
                "| stack [1 3]"}},
    {.name = "pop all counts the stack when it is queued, so a screen pushed before it in the queue leaves one",
     .script = "loader 50 recording\n"
               "frame 0.1\n push 1\n push 2\n"
               "frame 0.1\n push 3\n popall\n commit\n",
     .frames = {"frame 1: 1 loadPropertyList, 1 enter, 2 loadPropertyList, 2 enter, 1 beingStacked, 2 update top, "
                "1 update | stack [1 2]",
                "frame 2: 3 loadPropertyList, 3 enter, 2 beingStacked, 3 exit, 3 deleted, 2 regainedTop, 2 exit, "
                "2 deleted, 1 regainedTop, 1 update top | stack [1]"}},
    {.name = "an unpoppable screen survives a pop and regains the top; a forced pop removes it",
     .script = "loader 50 recording\n"
               "screen 2 poppable 0\n"
               "frame 0.1\n push 1\n push 2\n"
               "frame 0.1\n pop\n commit\n"
               "frame 0.1\n pop force\n commit\n",
     .frames = {"frame 1: 1 loadPropertyList, 1 enter, 2 loadPropertyList, 2 enter, 1 beingStacked, 2 update top, "
                "1 update | stack [1 2]",
                "frame 2: 2 regainedTop, 2 update top, 1 update | stack [1 2]",
                "frame 3: 2 exit, 2 deleted, 1 regainedTop, 1 update top | stack [1]"}},
    {.name = "a screen that does not consume input passes touches and readings on after itself",
     .script = "loader 50 recording\n"
               "screen 2 consumes 0\n"
               "frame 0.1\n push 1\n push 2\n"
               "frame 0.1\n touch down 5 0.25 0.5\n touch move 5 0.5 0.25 0.25 0.5\n accel 1 0 0\n",
     .frames = {"frame 1: 1 loadPropertyList, 1 enter, 2 loadPropertyList, 2 enter, 1 beingStacked, 2 update top, "
                "1 update | stack [1 2]",
                "frame 2: 2 touchDown 5 80,240, 1 touchDown 5 80,240, 2 touchMoved 5 160,120 from 80,240, "
                "1 touchMoved 5 160,120 from 80,240, 2 accelerometer 1,0,0, 1 accelerometer 1,0,0, 2 update top, "
                "1 update | stack [1 2]"}},
    {.name = "a consuming first-responder hook keeps touches from every screen",
     .script = "loader 50 recording\n"
               "hook consume\n"
               "frame 0.1\n push 1\n"
               "frame 0.1\n touch down 1 0.5 0.5\n touch up 1 0.5 0.5\n",
     .frames = {"frame 1: 1 loadPropertyList, 1 enter, 1 update top | stack [1]",
                "frame 2: hook down 1 160,240, hook up 1 160,240, 1 update top | stack [1]"}},
    {.name = "the hook sees touches before they are dropped for a transition",
     .script = "loader 50 recording\n"
               "hook pass\n"
               "frame 0.1\n push 1\n"
               "frame 0.1\n touch down 1 0.5 0.5\n commit 100 1\n touch up 1 0.5 0.5\n",
     .frames = {"frame 1: 1 loadPropertyList, 1 enter, 1 update top | stack [1]",
                "frame 2: hook down 1 160,240, 1 touchDown 1 160,240, hook up 1 160,240, 1 update top, 1 phase 1 "
                "| stack [1] | transitions 1 phase 1"}},
    {.name = "a screen that stops updates below keeps them drawing, every layer 0 before any layer 1",
     .script = "loader 50 recording\n"
               "layers 2\n"
               "trace draw\n"
               "screen 2 below 0\n"
               "frame 0.1\n push 1\n push 2\n",
     .frames = {"frame 1: 1 loadPropertyList, 1 enter, 2 loadPropertyList, 2 enter, 1 beingStacked, 2 update top, "
                "1 draw 0, 2 draw 0, 1 draw 1, 2 draw 1 | stack [1 2]"}},
    {.name = "a top screen pausing transitions freezes them, still drawn, until it resumes them",
     .script = "loader 50 recording\n"
               "trace draw\n"
               "screen 2 pause 1\n"
               "frame 0.25\n push 1\n"
               "frame 0.25\n push 2\n commit 100 0.5\n"
               "frame 0.25\n"
               "frame 0.25\n"
               "frame 0.25\n touch down 1 0.5 0.5\n"
               "frame 0.25\n set 2 resumed 1\n",
     .frames = {"frame 1: 1 loadPropertyList, 1 enter, 1 update top, 1 draw 0 | stack [1]",
                "frame 2: 1 update top, 1 phase 1, 1 draw 0, transition draw | stack [1] | transitions 1 phase 1",
                "frame 3: 1 update top, 1 phase 2, 1 draw 0, transition draw | stack [1] | transitions 1 phase 2",
                "frame 4: 2 loadPropertyList, 2 enter, 1 beingStacked, 2 update top, 1 update, 1 draw 0, 2 draw 0, "
                "transition draw | stack [1 2] | transitions 1 phase 2",
                "frame 5: 2 update top, 1 update, 1 draw 0, 2 draw 0, transition draw | stack [1 2] "
                "| transitions 1 phase 2",
                "frame 6: 2 update top, 1 update, 2 phase 4, 1 phase 4, 1 draw 0, 2 draw 0 | stack [1 2]"}},
    {.name = "skipping with no transition answers false",
     .script = "loader 50 recording\n"
               "frame 0.1\n skip\n",
     .frames = {"frame 1: skip: false | stack []"}},
    {.name = "skipping while covering drops the transitions and flushes without cover",
     .script = "loader 50 recording\n"
               "frame 0.1\n push 1\n"
               "frame 0.1\n push 2\n commit 100 1\n"
               "frame 0.1\n skip\n",
     .frames = {"frame 1: 1 loadPropertyList, 1 enter, 1 update top | stack [1]",
                "frame 2: 1 update top, 1 phase 1 | stack [1] | transitions 1 phase 1",
                "frame 3: skip: true, 2 loadPropertyList, 2 enter, 1 beingStacked, 2 update top, 1 update "
                "| stack [1 2]"}},
    {.name = "skipping once covered releases the flush; while uncovering it changes nothing",
     .script = "loader 50 recording\n"
               "frame 0.1\n push 1\n"
               "frame 0.5\n push 2\n commit 100 1\n"
               "frame 0.1\n skip\n"
               "frame 0.1\n skip\n",
     .frames = {"frame 1: 1 loadPropertyList, 1 enter, 1 update top | stack [1]",
                "frame 2: 1 update top, 1 phase 1 | stack [1] | transitions 1 phase 1",
                "frame 3: skip: true, 2 loadPropertyList, 2 enter, 1 beingStacked, 2 update top, 1 update, 2 phase 3, "
                "1 phase 3 | stack [1 2] | transitions 1 phase 3",
                "frame 4: skip: true, 2 update top, 1 update | stack [1 2] | transitions 1 phase 3"}},
    {.name = "skipping a transition that answers done changes nothing",
     .script = "loader 50 recording\n"
               "frame 0.5\n push 1\n"
               "frame 0.5\n push 2\n commit 100 0.5\n"
               "frame 0.5\n"
               "frame 0.5\n skip\n",
     .frames = {"frame 1: 1 loadPropertyList, 1 enter, 1 update top | stack [1]",
                "frame 2: 1 update top, 1 phase 1 | stack [1] | transitions 1 phase 1",
                "frame 3: 1 update top, 1 phase 2 | stack [1] | transitions 1 phase 2",
                "frame 4: skip: true, 2 loadPropertyList, 2 enter, 1 beingStacked, 2 update top, 1 update, 2 phase 4, "
                "1 phase 4 | stack [1 2]"}},
    {.name = "loaders are asked by ascending priority, equal ones in registration order",
     .script = "trace loaders\n"
               "loader 50 recording\n"
               "loader 30 null\n"
               "loader 30 recording 7\n"
               "loader 10 null\n"
               "frame 0.1\n push 7\n push 8\n",
     .frames = {"frame 1: loader 10 asked for 7: none, loader 30 asked for 7: none, loader 30 asked for 7: made, "
                "7 loadPropertyList, 7 enter, loader 10 asked for 8: none, loader 30 asked for 8: none, "
                "loader 30 asked for 8: none, loader 50 asked for 8: made, 8 loadPropertyList, 8 enter, "
                "7 beingStacked, 8 update top, 7 update | stack [7 8]"}},
    {.name = "a name no loader makes is skipped and the flush goes on",
     .script = "trace loaders\n"
               "loader 10 null\n"
               "loader 20 recording 1\n"
               "frame 0.1\n push 5\n push 1\n",
     .frames = {"frame 1: loader 10 asked for 5: none, loader 20 asked for 5: none, loader 10 asked for 1: none, "
                "loader 20 asked for 1: made, 1 loadPropertyList, 1 enter, 1 update top | stack [1]"}},
    {.name = "with no loader, pushes and swaps are ignored and a pop of the empty stack does nothing",
     .script = "frame 0.1\n push 1\n swap 2\n pop\n commit\n"
               "frame 0.1\n",
     .frames = {"frame 1: | stack []", "frame 2: | stack []"}},
    {.name = "a push queued from enter is kept for the next commit",
     .script = "loader 50 recording\n"
               "on 1 enter push 2\n"
               "frame 0.1\n push 1\n"
               "frame 0.1\n"
               "frame 0.1\n commit\n",
     .frames = {"frame 1: 1 loadPropertyList, 1 enter, 1 update top | stack [1]",
                "frame 2: 1 update top | stack [1]",
                "frame 3: 2 loadPropertyList, 2 enter, 1 beingStacked, 2 update top, 1 update | stack [1 2]"}},
    {.name = "a push and commit made from enter flush at the next update",
     .script = "loader 50 recording\n"
               "on 1 enter push 2\n"
               "on 1 enter commit\n"
               "frame 0.1\n push 1\n"
               "frame 0.1\n",
     .frames = {"frame 1: 1 loadPropertyList, 1 enter, 1 update top | stack [1]",
                "frame 2: 2 loadPropertyList, 2 enter, 1 beingStacked, 2 update top, 1 update | stack [1 2]"}},
    {.name = "a pop queued from exit is kept for the next commit",
     .script = "loader 50 recording\n"
               "on 3 exit pop\n"
               "frame 0.1\n push 1\n push 2\n push 3\n"
               "frame 0.1\n pop\n commit\n"
               "frame 0.1\n commit\n",
     .frames = {"frame 1: 1 loadPropertyList, 1 enter, 2 loadPropertyList, 2 enter, 1 beingStacked, 3 loadPropertyList, "
                "3 enter, 2 beingStacked, 3 update top, 2 update, 1 update | stack [1 2 3]",
                "frame 2: 3 exit, 3 deleted, 2 regainedTop, 2 update top, 1 update | stack [1 2]",
                "frame 3: 2 exit, 2 deleted, 1 regainedTop, 1 update top | stack [1]"}},
    {.name = "the back key reaches the top screen alone at the next update",
     .script = "loader 50 recording\n"
               "frame 0.1\n push 1\n push 2\n"
               "frame 0.1\n back\n",
     .frames = {"frame 1: 1 loadPropertyList, 1 enter, 2 loadPropertyList, 2 enter, 1 beingStacked, 2 update top, "
                "1 update | stack [1 2]",
                "frame 2: 2 backKeyPressed, 2 update top, 1 update | stack [1 2]"}},
};

class ScreenManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSavedSeverity = Logger::mMinimalSeverityToLog;
        // Errors have to stay visible: one test below looks for an ERROR line in the log and would
        // not find it if the limit were SEV_FATAL.
        Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
        mSavedScreenSize = ScreenCoord::sScreenSize;
        // Script touches are fractions of this size: 0.25 0.5 arrives as 80,240 and 0.5 0.25 as
        // 160,120. Another size would change the expected strings of the touch cases.
        ScreenCoord::sScreenSize = Vector2(320, 480);
        // Leaves an empty stack, no loaders and the flush method that needs no commit. The direct
        // tests below push and update right after this and rely on all three.
        ScreenManager::_resetForTesting();
    }
    void TearDown() override {
        // Also takes out the factories that a test added, so that an id known to one test is not
        // answered in the next.
        ScreenManager::_resetForTesting();
        ScreenCoord::sScreenSize = mSavedScreenSize;
        Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    int mSavedSeverity = 0;
    Vector2 mSavedScreenSize;
};

// The order inside a flush is what the table pins down most closely. With the stack [1 2], push 3
// followed by popall pops as many screens as were on the stack when popall was queued, which is
// two: 3 enters, 3 and 2 are popped, and [1] is left. A swap of 2 for 3 enters 3 before 2 exits
// and is deleted, and screen 1 hears beingStacked once.
TEST_F(ScreenManagerTest, FrameScriptsGiveTheirCallsAndStacks) {
    for (const ScriptCase& c : kScripts) {
        SCOPED_TRACE(c.name);
        ScreenReplay::Script script;
        std::string error;
        // The parser's message is added to the failure, since it names the script line at fault.
        // The check is fatal because a script that was read halfway would give misleading frames.
        ASSERT_TRUE(ScreenReplay::parseScript(c.script, script, error)) << error;
        // SetUp runs once for the whole table and not between its cases, so a case cannot count on
        // the fixture to clear up after the one before it. Each case gets its own replayer, and
        // its expected first frame lists nothing from an earlier case.
        ScreenReplay::ScreenReplayer replayer;
        const std::vector<std::string> frames = replayer.run(script);
        // Fatal because the loop below uses one index for both lists. A frames line counts in
        // full: the second script has 3 single frames, 6 from one line and 1 more, so 10 strings
        // are expected.
        ASSERT_EQ(c.frames.size(), frames.size());
        // Whole strings are compared, so an extra call, a missing call or a changed order fails
        // the frame. The check is not fatal, which lets the later frames report too and shows how
        // far a difference spreads.
        for (size_t i = 0; i < frames.size(); ++i) EXPECT_EQ(c.frames[i], frames[i]);
    }
}

// The one loader makes nothing, so name 5 cannot be created. FATAL is just the severity of the
// message: the run still returns, and one of the scripts above shows the flush going on to the
// next name.
TEST_F(ScreenManagerTest, AScreenNoLoaderMakesIsLoggedAsFatal) {
    ScreenReplay::Script script;
    std::string error;
    ASSERT_TRUE(ScreenReplay::parseScript("loader 10 null\nframe 0.1\n push 5\n", script, error)) << error;
    // Starts after the parse, so the captured text comes from the run alone. It has to be paired
    // with GetCapturedStderr, which ends the capture.
    testing::internal::CaptureStderr();
    ScreenReplay::ScreenReplayer().run(script);
    const std::string log = testing::internal::GetCapturedStderr();
    // A substring search, so other log lines do no harm. The 5 in brackets is the name that was
    // pushed.
    EXPECT_NE(std::string::npos, log.find("[Quendal] FATAL:ERROR loading screen with name [5], loader returned NULL."))
        << log;
}

// A minimal screen for the queries, which need no recording.
class QuietScreen : public GameScreen {
public:
    explicit QuietScreen(unsigned name) : GameScreen(name) {}
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
};

// Sets a screen for whatever name is asked, so the direct tests can push any number. The result
// goes into the parameters because a loader callback returns nothing; a loader that leaves them
// without a screen counts as not knowing the name.
void loadQuietScreen(void* data) {
    ScreenLoaderParameters* parameters = static_cast<ScreenLoaderParameters*>(data);
    parameters->screen = new QuietScreen(parameters->name);
}

// With the stack at 1, 2, 1 the search for name 1 has two candidates. It returns the lower one at
// index 0, while peekTop returns the other at index 2.
TEST_F(ScreenManagerTest, QueriesFindScreensByIndexAndNameAndQueuedNames) {
    ScreenManager::addScreenLoader(makeCallback(&loadQuietScreen), 50);
    ScreenManager::pushScreen(1);
    ScreenManager::pushScreen(2);
    ScreenManager::pushScreen(1);
    ScreenManager::update(0.1f);
    // No update follows, so 3 stays in the queue for the rest of the test. That is why the queue
    // query finds 3 while getScreenWithName does not, and why 2, which is on the stack, is not
    // reported as queued.
    ScreenManager::swapScreen(3, PropertyList());
    EXPECT_TRUE(ScreenManager::isScreenInQueue(3));
    EXPECT_FALSE(ScreenManager::isScreenInQueue(2));

    // Fatal because the lines below read indices up to 2 directly from the stack.
    ASSERT_EQ(3u, ScreenManager::mScreenStack.size());
    EXPECT_EQ(ScreenManager::mScreenStack[0], ScreenManager::getScreenWithName(1));
    EXPECT_EQ(ScreenManager::mScreenStack[1], ScreenManager::getScreenAt(1));
    EXPECT_EQ(ScreenManager::mScreenStack[2], ScreenManager::peekTop());
    EXPECT_EQ(nullptr, ScreenManager::getScreenWithName(3));

    testing::internal::CaptureStderr();
    // Valid indices are 0 to 2, so 3 is the first past the end and -1 the last before the start.
    // Both answer null.
    EXPECT_EQ(nullptr, ScreenManager::getScreenAt(3));
    EXPECT_EQ(nullptr, ScreenManager::getScreenAt(-1));
    const std::string log = testing::internal::GetCapturedStderr();
    // The message gives the index and then the stack size, so 3 of 3 is the request just past the
    // end.
    EXPECT_NE(std::string::npos, log.find("[Quendal] ERROR:ScreenManager::getScreenAt: no screen at 3 of 3")) << log;
}

// The hooks run in frame order around the screens and the transitions.
struct HookLog {
    // Kept in call order, so one comparison of the whole vector checks order, count and draw
    // arguments together.
    std::vector<std::string> calls;
    float lastDt = 0.0f;
    void preUpdate(void* data) {
        // The hook gets the time step as a pointer. The value is copied and not the pointer,
        // because the test reads it after update has returned.
        lastDt = *static_cast<float*>(data);
        calls.push_back("preUpdate");
    }
    void postUpdate(void*) { calls.push_back("postUpdate"); }
    // Data that is not null gives a different string, so the comparison in the test would fail if
    // a draw hook were handed any.
    void preDraw(void* data) { calls.push_back(data == nullptr ? "preDraw" : "preDraw with data"); }
    void postDraw(void* data) { calls.push_back(data == nullptr ? "postDraw" : "postDraw with data"); }
};

// The update adds the first two entries. DM_ALL adds preDraw and postDraw, the mask of screens and
// transitions adds nothing, and DM_POST_DRAW adds one more postDraw, which makes five.
TEST_F(ScreenManagerTest, HooksRunAroundTheScreensAndOnlyForTheirDrawBits) {
    HookLog log;
    // The callbacks keep the address of log, so it has to outlive the update and draw calls below.
    ScreenManager::mPreUpdateCallback = makeCallback(&log, &HookLog::preUpdate);
    ScreenManager::mPostUpdateCallback = makeCallback(&log, &HookLog::postUpdate);
    ScreenManager::mPreDrawCallback = makeCallback(&log, &HookLog::preDraw);
    ScreenManager::mPostDrawCallback = makeCallback(&log, &HookLog::postDraw);
    ScreenManager::update(0.25f);
    ScreenManager::draw(DM_ALL);
    ScreenManager::draw(DM_SCREENS | DM_TRANSITIONS);
    ScreenManager::draw(DM_POST_DRAW);
    EXPECT_EQ((std::vector<std::string>{"preUpdate", "postUpdate", "preDraw", "postDraw", "postDraw"}), log.calls);
    EXPECT_EQ(0.25f, log.lastDt);
}

// A transition that counts the ones alive, made by its own factory under id 900.
class CountedTransition : public Transition {
public:
    // Counting in the constructor and the destructor lets the test see a deletion without keeping
    // pointers to objects that are gone.
    CountedTransition() { ++sAlive; }
    ~CountedTransition() override { --sAlive; }
    // Phase 2 is what leads to the flush. As it is not reported here, a committed push stays
    // queued for as long as this transition runs.
    unsigned update(float) override { return 1; }  // covering for ever
    void draw() override {}
    static int sAlive;
};
int CountedTransition::sAlive = 0;

void makeCountedTransition(void* data) {
    auto* parameters = static_cast<TransitionLoaderParameters*>(data);
    // For another id the parameters are left as they came, which leaves that id to the other
    // factories in the list.
    if (parameters->id == 900) parameters->transition = new CountedTransition;
}

// Two things must hold after a release: the transition objects are gone, and the screen changes
// that were waiting for them are still made. The push of screen 2 is followed through both stages,
// first held back by the cover and then flushed without it.
TEST_F(ScreenManagerTest, ReleasingTransitionsDeletesTheRunningOnesAndKeepsTheirChangesQueued) {
    ScreenManager::addScreenLoader(makeCallback(&loadQuietScreen), 50);
    TransitionLoader::mTransitionFunctions.push_back(makeCallback(&makeCountedTransition));
    ScreenManager::releaseTransitions();  // none running: nothing to do
    ScreenManager::pushScreen(1);
    // Flushes screen 1 without a commit, being the first update after the reset. Screen 2 is
    // pushed after it and so needs the commit below.
    ScreenManager::update(0.1f);
    ScreenManager::pushScreen(2);
    // The id is listed twice and gives one transition per entry, so a release that deleted just
    // the first would leave the count at 1.
    ScreenManager::commitScreenChanges(std::vector<unsigned>{900, 900}, 1.0f);
    ScreenManager::update(0.1f);
    ASSERT_EQ(CountedTransition::sAlive, 2);
    ASSERT_TRUE(ScreenManager::isTransitioning());
    EXPECT_EQ(ScreenManager::mScreenStack.size(), 1u) << "still covering";

    ScreenManager::releaseTransitions();
    EXPECT_EQ(CountedTransition::sAlive, 0);
    EXPECT_FALSE(ScreenManager::isTransitioning());
    // No further commit is made before this update, so the release itself leaves the flush due.
    // That differs from a commit with an id no factory knows, after which the queue waits for
    // another commit.
    ScreenManager::update(0.1f);
    ASSERT_EQ(ScreenManager::mScreenStack.size(), 2u) << "the covered push is made without the transition";
    EXPECT_EQ(ScreenManager::peekTop()->mName, 2u);
}

// The values are moved away from their initial state first, because a check on one still at its
// default would pass even if the reset skipped it. A new static in the manager needs a line in
// both halves of this test.
TEST_F(ScreenManagerTest, ResetRestoresEveryInitialValue) {
    ScreenManager::addScreenLoader(makeCallback(&loadQuietScreen), 50);
    ScreenManager::pushScreen(1);
    // This flush also moves the manager to waiting for a commit, so the check on mFlushMethod
    // below has something to restore.
    ScreenManager::update(0.1f);
    // Left without an update, so it stays in mPrepList while screen 1 is on the stack. The reset
    // then has both lists to empty.
    ScreenManager::pushScreen(2);
    ScreenManager::mLayerCount = 2;
    ScreenManager::mBackKeyPressed = true;
    ScreenManager::mCurrentTransitionPhase = 3;
    // The screen loader serves here merely as a callback that is not empty. No touch and no commit
    // follows, so it is not called from this place or from the transition list.
    ScreenManager::mTouchFirstResponderCallback = makeCallback(&loadQuietScreen);
    TransitionLoader::mTransitionFunctions.push_back(makeCallback(&loadQuietScreen));

    ScreenManager::_resetForTesting();
    EXPECT_TRUE(ScreenManager::mScreenStack.empty());
    EXPECT_TRUE(ScreenManager::mPrepList.empty());
    EXPECT_TRUE(ScreenManager::mLoaderFunctions.empty());
    EXPECT_EQ(SCM_FLUSH_AT_NEXT_UPDATE, ScreenManager::mFlushMethod);
    // 5 lies outside the phases 1 to 4 that the scripts show for transitions, so it stands for
    // none running.
    EXPECT_EQ(5u, ScreenManager::mCurrentTransitionPhase);
    EXPECT_EQ(1u, ScreenManager::mLayerCount);
    EXPECT_FALSE(ScreenManager::mBackKeyPressed);
    EXPECT_FALSE(ScreenManager::mTouchFirstResponderCallback);
    // Unlike the loaders, this list does not go back to empty but to one entry. It would hold more
    // if the callback added above had stayed.
    EXPECT_EQ(1u, TransitionLoader::mTransitionFunctions.size());
}

}  // namespace
