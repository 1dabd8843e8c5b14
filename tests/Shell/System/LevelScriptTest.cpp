// Levels played by script: the first level won, a level that cannot load,
// levels left by the pause menu, each pack's first level, a replay that
// repeats exactly, a shared pack, the pause menu of a secret level, the slot
// a find flies to.

#include "ProgramRuns.h"

#include <algorithm>
#include <memory>
#include <thread>
#include "support/PngFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace ProgramRuns;

// A level whose file is cut short, started from the story hub: the player is
// told, once, and stands on the hub again with the stack as it was.
TEST(FailedLevelScriptTest, ALevelThatCannotBeLoadedIsReportedOnceAndLeavesThePlayerWhereItStarted) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    const std::string levels = dir / "remote/Content/Tovik/Levels";
    std::filesystem::create_directories(levels);
    std::ifstream whole(std::string(TOVIK_BUNDLE) + "/Content/Tovik/Levels/goal_basin.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 200u);
    std::ofstream(levels + "/goal_basin.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const ProgramRun run =
        runProgram("--headless --scale 1 --dev --dev-remote " + (dir / "remote") + " --script " +
                       std::string(TOVIK_TEST_FIXTURES) + "/shell/failed_level.txt --user-dir " + user,
                   dir, true);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(occurrences(run.out, "could not be loaded; leaving the play screen"), 1u) << run.out;
    // The script waits for the notice (506) and dismisses it; a second one
    // would stand on the hub at the end.
    const size_t last = run.out.rfind("stack: [");
    ASSERT_NE(last, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(last, run.out.find(']', last) - last + 1), "stack: [520 515]") << run.out;
    const std::vector<long long> level = levelRow(user + "/tovik.db", "/Tovik/Levels/goal_basin");
    ASSERT_EQ(level.size(), 5u);
    EXPECT_EQ(level[1], 0) << "never finished";
}

// One test, as every test runs in a process of its own and the two runs are
// the slow part: the first-level script on a new player's user folder, then
// the resigning script on the same folder, the player now having a star.
TEST(FirstLevelScriptTest, TheFirstLevelIsWonByScriptAndTheNextIsPausedOnceOnResigning) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    const std::string scripts = std::string(TOVIK_TEST_FIXTURES) + "/shell/";
    const ProgramRun run = runProgram(
        "--headless --script " + scripts + "first_level.txt --user-dir " + user + " --dump-frame " + (dir / "results.png"),
        dir);
    {
        SCOPED_TRACE("the run ends on the results over the level and draws them");
        EXPECT_EQ(run.exitCode, 0) << run.out;
        EXPECT_NE(run.out.find("stack: [513 523]"), std::string::npos) << run.out;
        ASSERT_TRUE(std::filesystem::exists(dir / "results.png"));
        EXPECT_GT(std::filesystem::file_size(dir / "results.png"), 1000u);
        EXPECT_EQ(printedNumber(run.out, "refreshes"), printedNumber(run.out, "frames")) << "a frame every refresh";
    }
    {
        SCOPED_TRACE("the level is played and finished once, with a star and a score");
        const std::vector<long long> level = levelRow(user + "/tovik.db", "/Tovik/Levels/goal_basin");
        ASSERT_EQ(level.size(), 5u);
        EXPECT_EQ(level[0], 1) << "times played";
        EXPECT_EQ(level[1], 1) << "times finished";
        EXPECT_GE(level[2], 1) << "stars";
        EXPECT_GT(level[3], 0) << "best score";
    }
    {
        SCOPED_TRACE("the next level is unlocked");
        const std::vector<long long> next = levelRow(user + "/tovik.db", "/Tovik/Levels/sandbox");
        ASSERT_EQ(next.size(), 5u);
        EXPECT_EQ(next[4], 1);
    }

    // The returning player reaches the next level through world select and
    // level select. Two focus losses there and the return push one pause
    // overlay, which ends the run over the level: a second overlay would
    // stand on the first. The second the game is inactive passes without a
    // frame.
    const ProgramRun resign =
        runProgram("--headless --script " + scripts + "resign_in_level.txt --user-dir " + user, dir, true);
    SCOPED_TRACE("resigning twice in the next level");
    EXPECT_EQ(resign.exitCode, 0) << resign.out;
    EXPECT_NE(resign.out.find("stack: [513 521]"), std::string::npos) << resign.out;
    EXPECT_EQ(occurrences(resign.out, "loading screen with name [521]"), 0u) << resign.out;
    const int frames = printedNumber(resign.out, "frames");
    ASSERT_GT(frames, 0) << resign.out;
    EXPECT_EQ(printedNumber(resign.out, "refreshes") - frames, 60) << "60 refreshes, one second, without a frame";
}

// A new player's first level left by the pause menu's next level, and the
// level after it by the pause menu's way back to the level list: each is
// counted once as played, on its own row. The count earns the achievement
// of a level played seven times and picks the page world select opens on.
TEST(PauseMenuLeaveScriptTest, EachLevelLeftByThePauseMenuIsCountedPlayedOnceOnItsOwnRow) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    const ProgramRun run = runProgram("--headless --scale 1 --script " + std::string(TOVIK_TEST_FIXTURES) +
                                          "/shell/pause_next_level.txt --user-dir " + user,
                                      dir, true);
    ASSERT_EQ(run.exitCode, 0) << run.lastLines();
    EXPECT_NE(endStack(run.out).find(" 517]"), std::string::npos) << "on the level list: " << run.lastLines();
    const std::vector<long long> first = levelRow(user + "/tovik.db", "/Tovik/Levels/goal_basin");
    const std::vector<long long> next = levelRow(user + "/tovik.db", "/Tovik/Levels/sandbox");
    ASSERT_EQ(first.size(), 5u);
    ASSERT_EQ(next.size(), 5u);
    EXPECT_EQ(first[0], 1) << "times played of the level left by next";
    EXPECT_EQ(next[0], 1) << "times played of the level after it";
    EXPECT_EQ(first[1] + next[1], 0) << "neither was finished";
}

// Every listed pack's play script, tests/fixtures/shell/packs/<pack>.txt,
// plays that pack's first level from an empty user folder (the age gate
// first) to its results; one game run a script, each on a folder of its own.
TEST(PackScriptsTest, EachPlaysItsPacksFirstLevelToTheResults) {
    const std::filesystem::path folder = std::filesystem::path(TOVIK_TEST_FIXTURES) / "shell" / "packs";
    std::vector<std::filesystem::path> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".txt") scripts.push_back(entry.path());
    }
    std::sort(scripts.begin(), scripts.end());
    ASSERT_FALSE(scripts.empty()) << folder;
    for (const std::filesystem::path& script : scripts) {
        SCOPED_TRACE(script.filename().string());
        TestSupport::TempDir dir;
        const ProgramRun run =
            runProgram("--headless --scale 1 --script " + script.string() + " --user-dir " + (dir / "user"), dir, true);
        EXPECT_EQ(run.exitCode, 0) << run.out;
        const size_t stack = run.out.rfind("stack: [");
        ASSERT_NE(stack, std::string::npos) << run.out;
        EXPECT_NE(run.out.substr(stack, run.out.find(']', stack) - stack).find(" 523"), std::string::npos)
            << "the results popup on top: " << run.out.substr(stack, 40);
        EXPECT_EQ(run.out.find("ERROR loading screen with name"), std::string::npos) << run.out;
    }
}

// A replay repeats: the first-level script, from the menu through the level's
// loading, its sounds and voice, the dig and the win to the results, run three
// times on fresh copies of one prepared user folder ends after the same frames
// on the same stack with the same picture, byte for byte. The first run goes
// alone and the other two side by side, each slowing the other, and they start
// tens of seconds after the first: a run paced by the machine's time or seeded
// from the wall clock would differ.
TEST(RepeatedRunTest, TheFirstLevelScriptRepeatsItsFramesStackAndPictureExactly) {
    TestSupport::TempDir prepared;
    const std::string user = userFolderWithShippedDatabase(prepared);
    const std::string script = std::string(TOVIK_TEST_FIXTURES) + "/shell/first_level.txt";
    struct Replay {
        TestSupport::TempDir dir;
        ProgramRun run;
    };
    std::vector<std::unique_ptr<Replay>> replays;
    for (int i = 0; i < 3; ++i) {
        replays.push_back(std::make_unique<Replay>());
        std::filesystem::copy(user, replays.back()->dir / "user", std::filesystem::copy_options::recursive);
    }
    auto play = [&script](Replay& replay) {
        replay.run = runProgram("--headless --script " + script + " --user-dir " + (replay.dir / "user") +
                                    " --dump-frame " + (replay.dir / "results.png"),
                                replay.dir);
    };
    play(*replays[0]);
    std::thread second(play, std::ref(*replays[1]));
    play(*replays[2]);
    second.join();

    const Replay& first = *replays[0];
    ASSERT_EQ(first.run.exitCode, 0) << first.run.out;
    ASSERT_GT(printedNumber(first.run.out, "frames"), 0) << first.run.out;
    ASSERT_EQ(printedStack(first.run.out), "stack: [513 523]") << first.run.out;
    const std::string picture = TestSupport::readText(first.dir / "results.png");
    ASSERT_GT(picture.size(), 1000u);
    for (size_t i = 1; i < replays.size(); ++i) {
        SCOPED_TRACE("replay " + std::to_string(i + 1));
        const Replay& again = *replays[i];
        EXPECT_EQ(again.run.exitCode, 0) << again.run.out;
        EXPECT_EQ(printedNumber(again.run.out, "frames"), printedNumber(first.run.out, "frames"));
        EXPECT_EQ(printedNumber(again.run.out, "refreshes"), printedNumber(first.run.out, "refreshes"));
        EXPECT_EQ(printedStack(again.run.out), printedStack(first.run.out));
        EXPECT_TRUE(TestSupport::readText(again.dir / "results.png") == picture) << "the results picture differs";
    }
}

TEST(SharePackScriptTest, TheTweetOfACompletePackLeavesItsLineAndItsCaptureInTheSocialFolder) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    // World select would open on the last pack those stars unlock (the third
    // asks 24); with the second and third out of the list the script's tap
    // lands on the first.
    ASSERT_TRUE(execute(user + "/tovik.db",
                        "UPDATE LevelInfo SET Stars=3, Unlocked=1, TimesPlayed=1, TimesFinished=1 "
                        "WHERE PackName='LP_ONE'; "
                        "UPDATE LevelPackInfo SET Hidden=1 WHERE PackName IN ('LP_TWO', 'LP_THREE')"));
    const ProgramRun run = runProgram("--headless --script " + std::string(TOVIK_TEST_FIXTURES) +
                                          "/shell/share_pack.txt --user-dir " + user,
                                      dir);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    std::ifstream posts(user + "/social/posts.jsonl");
    std::string line;
    ASSERT_TRUE(std::getline(posts, line)) << run.out;
    EXPECT_NE(line.find("\"kind\":\"tweet\""), std::string::npos) << line;
    EXPECT_NE(line.find("#splorvik"), std::string::npos) << line;
    EXPECT_NE(line.find("\"capture\":\"capture-1.png\""), std::string::npos) << line;
    EXPECT_FALSE(std::getline(posts, line)) << "one tweet";
    ASSERT_TRUE(std::filesystem::exists(user + "/social/capture-1.png"));
    EXPECT_GT(std::filesystem::file_size(user + "/social/capture-1.png"), 1000u);
}

// A secret level has no next level: its pause menu shows resume, back, the
// hub and the collectibles, a step apart down the column as the four are
// with next among them, with no gap where next would be.
TEST(SecretLevelScriptTest, ThePauseMenuClosesUpWhereNextIsHidden) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    ASSERT_TRUE(execute(user + "/tovik.db", "UPDATE LevelInfo SET Stars=3, TimesPlayed=1, TimesFinished=1 "
                                            "WHERE Filename='/Tovik/Levels/goal_basin'"));
    const std::string script =
        dir.write("pause.txt", TestSupport::readText(std::string(TOVIK_TEST_FIXTURES) + "/shell/secret_level_pause.txt"));
    const ProgramRun run =
        runProgram("--headless --scale 1 --lang en_US --script " + script + " --user-dir " + user, dir, true, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("dump pause.png: stack: [513 521]"), std::string::npos) << run.out;
    // The pause menu's buttons as listed after the picture: id to top edge.
    std::map<int, float> tops;
    std::istringstream lines(run.out.substr(run.out.find("dump pause.png")));
    for (std::string line; std::getline(lines, line);) {
        int id = 0;
        float left = 0, top = 0;
        if (std::sscanf(line.c_str(), "widget 521 %d 1 %f %f", &id, &left, &top) == 3 && id >= 500 && id <= 504) {
            tops[id] = top;
        }
    }
    EXPECT_EQ(tops.count(503), 0u) << "next is hidden";
    ASSERT_EQ(tops.size(), 4u) << run.out;
    const float step = tops[501] - tops[500];
    EXPECT_GT(step, 0.0f);
    EXPECT_FLOAT_EQ(tops[502] - tops[501], step);
    EXPECT_FLOAT_EQ(tops[504] - tops[502], step) << "a gap where next was";
}

// The slot a level's find flies to (105) waits beside the pause button
// until the find is found: an empty slot, drawn as the goal counter draws
// its empty heads, as an outline through which the level shows, not a
// plate over it. Its middle is the colour of the level around it.
TEST(FindSlotScriptTest, ALevelsFindWaitsInAnEmptySlotNotOnAPlate) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    ASSERT_TRUE(execute(user + "/tovik.db", "UPDATE LevelInfo SET Stars=3, TimesPlayed=1, TimesFinished=1 "
                                            "WHERE Filename='/Tovik/Levels/goal_basin';"
                                            "UPDATE LevelInfo SET Unlocked=1 WHERE Filename='/Tovik/Levels/drain_away'"));
    const std::string script =
        dir.write("slot.txt", TestSupport::readText(std::string(TOVIK_TEST_FIXTURES) + "/shell/find_slot.txt"));
    const ProgramRun run =
        runProgram("--headless --scale 1 --lang en_US --script " + script + " --user-dir " + user, dir, true, dir.path());
    ASSERT_EQ(run.exitCode, 0) << run.out;
    ASSERT_NE(run.out.find("dump play.png: stack: [513]"), std::string::npos) << run.out;
    float box[4] = {0, 0, 0, 0};
    bool listed = false;
    std::istringstream lines(run.out.substr(run.out.find("dump play.png")));
    for (std::string line; std::getline(lines, line) && !listed;) {
        listed = std::sscanf(line.c_str(), "widget 513 105 10 %f %f %f %f", &box[0], &box[1], &box[2], &box[3]) == 4;
    }
    ASSERT_TRUE(listed) << "the level has a find: its slot is shown";
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(TestSupport::readPngRgba(dir / "play.png", width, height, rgba));
    ASSERT_EQ(width, 320);
    // Channel by channel, the middle value of the pixels of a square, or of
    // a band that wide along its edges.
    auto middle = [&](int left, int top, int right, int bottom, int band) {
        std::vector<int> channels[3];
        for (int y = std::max(top, 0); y < std::min(bottom, height); ++y) {
            for (int x = std::max(left, 0); x < std::min(right, width); ++x) {
                const int edge = std::min({x - left, right - 1 - x, y - top, bottom - 1 - y});
                if (band > 0 && edge >= band) continue;
                for (int c = 0; c < 3; ++c) {
                    channels[c].push_back(rgba[4 * (size_t(y) * size_t(width) + size_t(x)) + size_t(c)]);
                }
            }
        }
        std::vector<int> colour;
        for (auto& values : channels) {
            std::nth_element(values.begin(), values.begin() + long(values.size() / 2), values.end());
            colour.push_back(values.empty() ? -1 : values[values.size() / 2]);
        }
        return colour;
    };
    // The slot's middle half against three pixels around it, a pixel clear.
    const int left = int(box[0]), top = int(box[1]), right = int(box[2]), bottom = int(box[3]);
    const int quarter = (right - left) / 4;
    const std::vector<int> inside = middle(left + quarter, top + quarter, right - quarter, bottom - quarter, 0);
    const std::vector<int> around = middle(left - 4, top - 4, right + 4, bottom + 4, 3);
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(inside[size_t(c)], around[size_t(c)], 32) << "channel " << c << ": a plate fills the slot";
    }
}
