/*
 * Checks the parser that turns the text of a replay script into set-up values, triggers and frames
 * of actions. One test reads a well-formed script and inspects the resulting structure. The other
 * feeds in malformed scripts and checks that parsing fails with a message that starts with the
 * number of the bad line.
 */
#include "screenreplay/ReplayScript.h"

#include <gtest/gtest.h>

#include <string>

using namespace ScreenReplay;

namespace {

TEST(ReplayScriptTest, ReadsSetUpFramesAndActions) {
    const char* text =
        "# a comment line\n"
        "size 256 256\n"
        "layers 2\n"
        "trace draw\n"
        "loader 50 recording 1 2   # only these names\n"
        "loader 10 null\n"
        "hook pass\n"
        "screen 2 poppable 0\n"
        "on 1 enter push 3 a=1\n"
        "frame 0.25\n"
        "  swap 4 FirstLoad=1 mode=3\n"
        "  commit 100,7 0.5 pauseLength=1\n"
        "  touch move 2 0.5 0.25 0.5 0.5\n"
        "frames 3 0.1\n";
    Script script;
    std::string error;
    ASSERT_TRUE(parseScript(text, script, error)) << error;
    EXPECT_EQ(Quendal::Vector2(256, 256), script.screenSize);
    EXPECT_EQ(2u, script.layerCount);
    EXPECT_TRUE(script.traceDraw);
    EXPECT_EQ(2, script.hook);
    // Loaders keep the order of the script, not of their priority: the 50 comes first here and the
    // 10 second.
    ASSERT_EQ(2u, script.loaders.size());
    EXPECT_EQ((std::vector<unsigned>{1, 2}), script.loaders[0].names);
    EXPECT_FALSE(script.loaders[1].makesScreens);
    ASSERT_EQ(1u, script.triggers.size());
    EXPECT_EQ(AK_PUSH, script.triggers[0].action.kind);
    EXPECT_EQ(3u, script.triggers[0].action.name);

    // The frame line adds one entry and frames 3 adds three more, which makes 4. The indented
    // actions belong to the first.
    ASSERT_EQ(4u, script.frames.size());
    EXPECT_EQ(0.25f, script.frames[0].dt);
    const std::vector<Action>& actions = script.frames[0].actions;
    ASSERT_EQ(3u, actions.size());
    EXPECT_EQ(AK_SWAP, actions[0].kind);
    EXPECT_EQ(3, actions[0].properties["mode"].asInt());
    EXPECT_EQ(AK_COMMIT_TRANSITIONS, actions[1].kind);
    EXPECT_EQ((std::vector<unsigned>{100, 7}), actions[1].transitionIds);
    EXPECT_EQ(1.0f, actions[1].properties["pauseLength"].asFloat());
    EXPECT_EQ(AK_TOUCH_MOVE, actions[2].kind);
    // A touch move gives the id, the new position and then the previous one, so the last pair ends
    // up here.
    EXPECT_EQ(Quendal::Vector2(0.5f, 0.5f), actions[2].lastPosition);
    EXPECT_TRUE(script.frames[3].actions.empty());
}

TEST(ReplayScriptTest, RefusesTheFirstLineItDoesNotUnderstand) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Lines count from 1. Some values fail by size and not by form: 1e40 is beyond the range of a
    // float and 99999999999 beyond a 32-bit unsigned. Others are cut short: a touch move needs two
    // positions, and a commit with ids needs a duration.
    const Case cases[] = {
        {.text = "push 1\n", .error = "line 1:"},  // an action before any frame
        {.text = "frame 0.1\nfrmae 0.1\n", .error = "line 2:"},
        {.text = "frame fast\n", .error = "line 1:"},
        {.text = "frame nan\n", .error = "line 1:"},
        {.text = "frame 1e40\n", .error = "line 1:"},
        {.text = "frames 100001 0.1\n", .error = "line 1:"},
        {.text = "layers 17\n", .error = "line 1:"},
        {.text = "loader 10 maybe\n", .error = "line 1:"},
        {.text = "loader 10 null 3\n", .error = "line 1:"},
        {.text = "screen 1 poppable 2\n", .error = "line 1:"},
        {.text = "on 1 sometimes push 2\n", .error = "line 1:"},
        {.text = "on 1 enter\n", .error = "line 1:"},
        {.text = "frame 0.1\n push -1\n", .error = "line 2:"},
        {.text = "frame 0.1\n push 99999999999\n", .error = "line 2:"},
        {.text = "frame 0.1\n push 1 =3\n", .error = "line 2:"},
        {.text = "frame 0.1\n pop now\n", .error = "line 2:"},
        {.text = "frame 0.1\n commit 1,,2 0.5\n", .error = "line 2:"},
        {.text = "frame 0.1\n commit 1\n", .error = "line 2:"},
        {.text = "frame 0.1\n touch move 1 0.5 0.5\n", .error = "line 2:"},
        {.text = "frame 0.1\n touch down 1 0.5\n", .error = "line 2:"},
        {.text = "frame 0.1\n set 1 sleepy 1\n", .error = "line 2:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Script script;
        std::string error;
        EXPECT_FALSE(parseScript(c.text, script, error));
        EXPECT_EQ(0u, error.find(c.error)) << error;
    }
}

}  // namespace
