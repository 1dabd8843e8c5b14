/*
 * Checks a widget that collects fingers for someone else to read: it tracks those inside its box
 * and remembers those it has lost. Each frame of the table scripts sends an event with the two
 * counts, while the details are read from the widget itself, which a sampling hook does after
 * every frame. A finger goes from caught to lost when it lifts or leaves the box, and a lost entry
 * stays until the reader reports it as handled. A reader that never does so sees the same loss
 * again in every frame.
 */
#include "Graphics/GUI/Widget_FingerCatcher.h"

#include "FingerScript.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace GuiTest;

namespace {

// What the play screen reads each frame: every caught finger with its update
// count, then every lost finger with its last position.
std::string fingerSample(Widget_FingerCatcher* catcher) {
    std::string text = "caught";
    // The map is ordered by id, so the text does not depend on the order in which the fingers came
    // down.
    for (const auto& [id, caught] : catcher->mCaughtFingers) {
        text += " f" + std::to_string(id) + ":" + std::to_string(caught.first);
    }
    text += " lost";
    // This list keeps the order of release instead, so finger 2 can stand before finger 1.
    for (int id : catcher->mLostFingers) {
        const Vector2 at = catcher->getLostFingerPosition(id);
        text += " f" + std::to_string(id) + "@" + num(at.X) + "," + num(at.Y);
    }
    return text;
}

struct CatcherCase {
    const char* name;
    std::vector<Touch> script;
    // Each frame adds its event, with the caught count in i1 and the lost count in i2, followed by
    // the sampled line. The update count starts at 0 in the frame of the catch and grows by one
    // per frame, whether or not the finger moves.
    Log expected;
};

// The catcher is 200 x 200 around (160, 240): x 60..260, y 140..340; id 17.
const CatcherCase kFingerCatcherCases[] = {
    {.name = "a finger caught this frame has 0 updates, the next frame 1",
     .script = {down(100, 200), frame(2), move(110, 200), frame()},
     .expected = {"frame 1", "focus w17 DOWN_ACCEPTED", "event w17 b0 i1=1 i2=0 f1=0 f2=0", "caught f1:0 lost",
                  "frame 2", "event w17 b0 i1=1 i2=0 f1=0 f2=0", "caught f1:1 lost", "frame 3",
                  "event w17 b0 i1=1 i2=0 f1=0 f2=0", "caught f1:2 lost"}},
    {.name = "any number of fingers, listed in ascending id",
     .script = {down(100, 200, 7), down(120, 200, 3), down(140, 200, 5), frame()},
     .expected = {"frame 1", "focus w17 DOWN_ACCEPTED", "focus w17 DOWN_ACCEPTED", "focus w17 DOWN_ACCEPTED",
                  "event w17 b0 i1=3 i2=0 f1=0 f2=0", "caught f3:0 f5:0 f7:0 lost"}},
    {.name = "a finger leaving the box is lost at once with its last position",
     .script = {down(100, 200), frame(), move(20, 190), frame(), frame()},
     .expected = {"frame 1", "focus w17 DOWN_ACCEPTED", "event w17 b0 i1=1 i2=0 f1=0 f2=0", "caught f1:0 lost",
                  "frame 2", "focus w17 RELEASED_ON_LEAVE", "event w17 b0 i1=0 i2=1 f1=0 f2=0",
                  "caught lost f1@20,190", "frame 3", "event w17 b0 i1=0 i2=1 f1=0 f2=0",
                  "caught lost f1@20,190"}},
    {.name = "lifted fingers stay lost, in order of release, until handled",
     .script = {down(100, 200, 1), down(150, 200, 2), frame(), up(2), up(1), frame()},
     .expected = {"frame 1", "focus w17 DOWN_ACCEPTED", "focus w17 DOWN_ACCEPTED",
                  "event w17 b0 i1=2 i2=0 f1=0 f2=0", "caught f1:0 f2:0 lost", "focus w17 UP", "focus w17 UP",
                  "frame 2", "event w17 b0 i1=0 i2=2 f1=0 f2=0", "caught lost f2@150,200 f1@100,200"}},
};

TEST(Widget_FingerCatcherTest, FingerScripts) {
    for (const CatcherCase& row : kFingerCatcherCases) {
        SCOPED_TRACE(row.name);
        FingerScript script;
        auto* catcher = script.add(new Widget_FingerCatcher(17, Vector2(160, 240), Vector2(200, 200)));
        // Must be set before play, since the script calls it during the frames; the captured
        // pointer has to stay valid until then.
        script.mSample = [catcher] { return fingerSample(catcher); };
        expectLines(script.play(row.script), row.expected);
    }
}

TEST(Widget_FingerCatcherTest, LostFingerHandledDropsOneEntry) {
    FingerScript script;
    auto* catcher = script.add(new Widget_FingerCatcher(17, Vector2(160, 240), Vector2(200, 200)));
    // Finger 1 is lifted at (100, 200) and caught again at (110, 200) under the same id, so both
    // losses share one stored position, the later one.
    script.play({down(100, 200, 1), frame(), up(1), down(110, 200, 1), frame(), up(1), frame()});
    // The same id caught and lost twice is listed twice.
    ASSERT_EQ(catcher->mLostFingers, std::list<int>({1, 1}));
    catcher->lostFingerHandled(1);
    EXPECT_EQ(catcher->mLostFingers, std::list<int>({1}));
    // Handling an id that is not in the list changes nothing.
    catcher->lostFingerHandled(9);
    EXPECT_EQ(catcher->mLostFingers, std::list<int>({1}));
    script.play({frame()});
    EXPECT_EQ(script.mEvents.back().valInt2, 1);
    EXPECT_EQ(catcher->getLostFingerPosition(1), Vector2(110, 200));
    // An unknown id yields (0, 0), which cannot be told from a real position there, so ids should
    // come from the lost list.
    EXPECT_EQ(catcher->getLostFingerPosition(9), Vector2(0, 0));
}

TEST(Widget_FingerCatcherTest, EnteringFingersFollowTheSwitch) {
    for (bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        FingerScript script;
        auto* catcher = script.add(new Widget_FingerCatcher(17, Vector2(160, 240), Vector2(200, 200)));
        catcher->setAcceptEntering(accept);
        // The box starts at x 60: the finger goes down outside at 10 and is inside at 100.
        script.play({down(10, 240), frame(), move(100, 240), frame()});
        EXPECT_EQ(catcher->mCaughtFingers.count(1), accept ? 1u : 0u);
    }
}

TEST(Widget_FingerCatcherTest, ResetForgetsCaughtFingersOnly) {
    FingerScript script;
    auto* catcher = script.add(new Widget_FingerCatcher(17, Vector2(160, 240), Vector2(200, 200)));
    script.play({down(100, 200, 1), down(120, 200, 2), frame(), up(2), frame()});
    catcher->reset();
    EXPECT_TRUE(catcher->mCaughtFingers.empty());
    // Losses not yet handled survive the reset, and so do the stored positions of both fingers,
    // including the one just forgotten. Finger 1 does not become lost by it.
    EXPECT_EQ(catcher->mLostFingers, std::list<int>({2}));
    EXPECT_EQ(catcher->mLastPositions.size(), 2u);
}

}  // namespace
