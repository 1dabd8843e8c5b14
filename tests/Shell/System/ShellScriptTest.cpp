/*
 * Checks the script language in two stages: ShellScript turns text into numbered commands or one
 * error, and ShellScriptPlayer carries the commands out through the callbacks of a Target. One
 * refresh() runs on through commands that need no time and returns Running while a wait, a swipe
 * or an awaited screen is pending. The tests fill in the callbacks their script reaches and record
 * what arrives. Time is counted in refreshes of a sixtieth of a second, not by the real clock.
 */
#include "System/ShellScript.h"
#include "System/ShellScriptPlayer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Tovik::ShellScript;
using Tovik::ShellScriptPlayer;

namespace {

TEST(ShellScriptTest, EveryBadLineIsNamedWithItsReason) {
    struct Row {
        std::string text;
        std::string error;
    };
    const std::vector<Row> rows = {
        {"jump 1", "script:1: unknown command \"jump\""},
        {"wait", "script:1: wait takes 1 argument(s)"},
        {"# comment\n\nwait 1 2", "script:3: wait takes 1 argument(s)"},
        {"wait x", "script:1: not a number: x"},
        {"wait 1e99", "script:1: not a number: 1e99"},
        {"wait nan", "script:1: not a number: nan"},
        {"wait -1", "script:1: out of range: -1"},
        {"down 1.5 0.5", "script:1: out of range: 1.5"},
        {"move2 0.5 -0.1", "script:1: out of range: -0.1"},
        {"up2 0.5", "script:1: up2 takes 2 argument(s)"},
        {"swipe 0 0 1 1 -2", "script:1: out of range: -2"},
        {"until-top 51.5 2", "script:1: not a whole number: 51.5"},
        {"until-top 519 5000", "script:1: out of range: 5000"},
        {"network 3", "script:1: out of range: 3"},
        {"orient 0", "script:1: out of range: 0"},
        {"open-url", "script:1: open-url takes 1 argument(s)"},
        {"quit now", "script:1: quit takes 0 argument(s)"},
        {"widgets all", "script:1: widgets takes 0 argument(s)"},
        {"guided-access maybe", "script:1: guided-access takes on or off"},
        {"guided-access", "script:1: guided-access takes 1 argument(s)"},
        {"notify", "script:1: notify takes 1 argument(s)"},
        {"alert-answer 16", "script:1: out of range: 16"},
        {"alert-answer 0.5", "script:1: not a whole number: 0.5"},
        {"alert-answer", "script:1: alert-answer takes 1 argument(s)"},
        {"key F13", "script:1: key takes F9, F10, F11, F12 or Escape"},
        {"key f9", "script:1: key takes F9, F10, F11, F12 or Escape"},
        {"key", "script:1: key takes 1 argument(s)"},
        {"push", "script:1: push takes a screen id"},
        {"push 499", "script:1: not a screen id (500..537): 499"},
        {"push 538 Level=x", "script:1: not a screen id (500..537): 538"},
        {"push 513.5", "script:1: not a screen id (500..537): 513.5"},
        {"push 513 Level", "script:1: not a KEY=VALUE: Level"},
        {"push 513 =1", "script:1: not a KEY=VALUE: =1"},
        {"push 513 Le-vel=1", "script:1: not a KEY=VALUE: Le-vel=1"},
        {"push 513 " + std::string(41, 'K') + "=1", "script:1: not a KEY=VALUE: " + std::string(40, 'K')},
        {"push 513 Level=" + std::string(201, 'v'), "script:1: value of Level longer than 200 bytes"},
    };
    for (const Row& row : rows) {
        ShellScript script;
        EXPECT_FALSE(script.parse(row.text)) << row.text;
        EXPECT_EQ(script.error(), row.error) << row.text;
        EXPECT_TRUE(script.commands().empty());
    }
}

TEST(ShellScriptTest, CommentsAndBlankLinesAreSkippedAndLinesKeepTheirNumbers) {
    ShellScript script;
    ASSERT_TRUE(script.parse("# start\n\nwait 0.5  # half a second\n  tilt 0 -1 0\r\nopen-url tovikgame://open:1\n"));
    ASSERT_EQ(script.commands().size(), 3u);
    EXPECT_EQ(script.commands()[0].kind, ShellScript::Wait);
    EXPECT_EQ(script.commands()[0].line, 3);
    // Tilt takes negative numbers, unlike the touch positions and times refused in the table
    // above.
    EXPECT_EQ(script.commands()[1].numbers, (std::vector<float>{0.0f, -1.0f, 0.0f}));
    EXPECT_EQ(script.commands()[2].text, "tovikgame://open:1");
}

// A push keeps its id and its properties as text in order; a list of
// numbers becomes the engine's text of a vector, anything else stays.
TEST(ShellScriptTest, APushKeepsItsIdAndTypedProperties) {
    ShellScript script;
    ASSERT_TRUE(script.parse("push 537\npush 513 Level=/Tovik/Levels/goal_basin.png PerformanceTest=1 At=0.5,2 "
                             "Name=a,b Empty=\n"));
    ASSERT_EQ(script.commands().size(), 2u);
    EXPECT_EQ(script.commands()[0].kind, ShellScript::Push);
    EXPECT_EQ(script.commands()[0].numbers, std::vector<float>{537.0f});
    EXPECT_TRUE(script.commands()[0].properties.empty());
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // At is rewritten from 0.5,2 to 0.5 2 because both its parts are numbers; a,b keeps its comma.
    // Nothing after the equals sign is a valid empty value, whereas nothing before it is refused.
    EXPECT_EQ(script.commands()[1].properties, (Pairs{{"Level", "/Tovik/Levels/goal_basin.png"},
                                                      {"PerformanceTest", "1"},
                                                      {"At", "0.5 2"},
                                                      {"Name", "a,b"},
                                                      {"Empty", ""}}));

    std::vector<int> pushed;
    ShellScriptPlayer::Target target;
    // Adding the count to the id lets one number show both: 537 with no properties stays 537, and
    // 513 with five becomes 518.
    target.push = [&](int id, const Pairs& properties) { pushed.push_back(id + int(properties.size())); };
    ShellScriptPlayer player(script, target);
    // Neither push takes time, so a single refresh runs both and reports the end.
    EXPECT_EQ(player.refresh(), ShellScriptPlayer::Finished);
    EXPECT_EQ(pushed, (std::vector<int>{537, 518}));
}

TEST(ShellScriptPlayerTest, GuidedAccessIsSwitchedOnAndOffInOrder) {
    ShellScript script;
    ASSERT_TRUE(script.parse("guided-access on\nguided-access off\n"));
    std::vector<bool> switched;
    ShellScriptPlayer::Target target;
    target.guidedAccess = [&switched](bool on) { switched.push_back(on); };
    ShellScriptPlayer player(script, target);
    EXPECT_EQ(player.refresh(), ShellScriptPlayer::Finished);
    EXPECT_EQ(switched, (std::vector<bool>{true, false}));
}

TEST(ShellScriptPlayerTest, AnAlertAnswerIsHandedOnForTheNextAlert) {
    ShellScript script;
    // Two different numbers in falling order show that neither value nor order is lost; 0 is a
    // valid answer, not a missing one.
    ASSERT_TRUE(script.parse("alert-answer 1\nalert-answer 0\n"));
    std::vector<int> answers;
    ShellScriptPlayer::Target target;
    target.alertAnswer = [&answers](int button) { answers.push_back(button); };
    ShellScriptPlayer player(script, target);
    EXPECT_EQ(player.refresh(), ShellScriptPlayer::Finished);
    EXPECT_EQ(answers, (std::vector<int>{1, 0}));
}

TEST(ShellScriptPlayerTest, AKeyIsPressedAndLetGo) {
    ShellScript script;
    ASSERT_TRUE(script.parse("key F9\nkey F12\nkey Escape\n"));
    std::vector<std::pair<Uint32, SDL_Keycode>> events;
    ShellScriptPlayer::Target target;
    target.event = [&events](const SDL_Event& e) { events.push_back({e.type, e.key.keysym.sym}); };
    ShellScriptPlayer player(script, target);
    EXPECT_EQ(player.refresh(), ShellScriptPlayer::Finished);
    // A key line sends its press and its release in the same refresh, so three lines give six
    // events, and each key is let go before the next is pressed.
    const std::vector<std::pair<Uint32, SDL_Keycode>> expected = {
        {SDL_KEYDOWN, SDLK_F9},  {SDL_KEYUP, SDLK_F9},     {SDL_KEYDOWN, SDLK_F12},
        {SDL_KEYUP, SDLK_F12},   {SDL_KEYDOWN, SDLK_ESCAPE}, {SDL_KEYUP, SDLK_ESCAPE}};
    EXPECT_EQ(events, expected);
}

// What the player reaches, written down as text in order.
struct Recorder {
    // The callbacks hold a pointer to this recorder, so it must outlive the player and stay where
    // it is. The top screen is read at the time of asking, which lets a test change it between two
    // refreshes.
    ShellScriptPlayer::Target target() {
        ShellScriptPlayer::Target t;
        t.event = [this](const SDL_Event& e) {
            const char* name = e.type == SDL_FINGERDOWN ? "down" : e.type == SDL_FINGERUP ? "up" : "move";
            // Positions are cut to four characters, not rounded: two thirds prints as 0.666667 and
            // is recorded as 0.66. The number after the @ is the refresh that sent the event.
            calls.push_back(std::string(name) + " " + std::to_string(e.tfinger.x).substr(0, 4) + " " +
                            std::to_string(e.tfinger.y).substr(0, 4) + " @" + std::to_string(refresh));
        };
        t.lifecycle = [this](ShellScript::Kind kind) { calls.push_back("lifecycle " + std::to_string(int(kind))); };
        t.topScreen = [this]() { return top; };
        return t;
    }
    std::vector<std::string> calls;
    int refresh = 0;
    int top = -1;
};

TEST(ShellScriptPlayerTest, WaitsAndSwipesRunOnRefreshesOfTheSteppedClock) {
    ShellScript script;
    ASSERT_TRUE(script.parse("wait 0.05\nswipe 0 0.5 1 0.5 0.05\nresign\n"));
    Recorder recorder;
    ShellScriptPlayer player(script, recorder.target());
    ShellScriptPlayer::Status status = ShellScriptPlayer::Running;
    // The loop counts in the recorder's own field, so events carry the index of the refresh they
    // came from, starting at 0. The waiting refreshes are 0 to 2, which puts the press at 3. The
    // cap of 20 turns a script that never ends into a failure instead of a hang.
    for (recorder.refresh = 0; recorder.refresh < 20 && status == ShellScriptPlayer::Running; ++recorder.refresh) {
        status = player.refresh();
    }
    EXPECT_EQ(status, ShellScriptPlayer::Finished);
    // 0.05 s is three refreshes; the swipe goes down, moves a third of the way
    // each refresh and lifts at the end.
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"down 0.00 0.50 @3", "move 0.33 0.50 @4", "move 0.66 0.50 @5",
                                        "move 1.00 0.50 @6", "up 1.00 0.50 @6",
                                        "lifecycle " + std::to_string(int(ShellScript::Resign)) + ""}));
}

TEST(ShellScriptPlayerTest, UntilTopWaitsForTheScreenAndOtherwiseFailsNamingBoth) {
    ShellScript script;
    ASSERT_TRUE(script.parse("until-top 519 1\nuntil-top 513 0.5\n"));
    Recorder recorder;
    ShellScriptPlayer player(script, recorder.target());
    // Ten refreshes are a sixth of a second, well inside the first line's limit of 1 s.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(player.refresh(), ShellScriptPlayer::Running);
    recorder.top = 519;
    int refreshes = 0;
    ShellScriptPlayer::Status status = ShellScriptPlayer::Running;
    while (status == ShellScriptPlayer::Running && refreshes < 100) {
        status = player.refresh();
        ++refreshes;
    }
    EXPECT_EQ(status, ShellScriptPlayer::Failed);
    // One refresh finds 519 on top, and thirty more use up the half second allowed for 513.
    EXPECT_EQ(refreshes, 31);
    EXPECT_EQ(player.failure(), "script:2: screen 513 not on top after 0.500000 s; on top: 519");
}

}  // namespace

namespace {

// Finger 2 is a finger of its own beside the one down, move and up drive, so
// two fingers can twist and pinch.
TEST(ShellScriptPlayerTest, TheSecondFingersLinesMoveASecondFinger) {
    ShellScript script;
    // Both fingers are down at once and their lines alternate, so a player that kept a single
    // current finger would mix up the ids.
    ASSERT_TRUE(script.parse("down 0.4 0.5\ndown2 0.6 0.5\nmove2 0.7 0.5\nmove 0.3 0.5\nup2 0.7 0.5\nup 0.3 0.5\n"));
    std::vector<std::string> calls;
    ShellScriptPlayer::Target target;
    target.event = [&calls](const SDL_Event& e) {
        const char* name = e.type == SDL_FINGERDOWN ? "down" : e.type == SDL_FINGERUP ? "up" : "move";
        calls.push_back(std::string(name) + " " + std::to_string(e.tfinger.fingerId) + " " +
                        std::to_string(e.tfinger.x).substr(0, 3));
    };
    ShellScriptPlayer player(script, target);
    EXPECT_EQ(player.refresh(), ShellScriptPlayer::Finished);
    EXPECT_EQ(calls, (std::vector<std::string>{"down 1 0.4", "down 2 0.6", "move 2 0.7", "move 1 0.3", "up 2 0.7",
                                               "up 1 0.3"}));
}

}  // namespace
