// A play that ends with the game: a level and a challenge, each started as a
// player starts it and ended by the window's close, by quit, by SIGTERM and
// by quit while in the background, are counted played once, each on its own
// row; suspended, resumed and then left, once. After a close, world select
// reopens on the pack last played.

#include "ProgramRuns.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sqlite3.h>

#include <cstdio>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

using namespace ProgramRuns;

namespace {

const char* const kSecondPackOpen =
    "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 WHERE Filename='/Tovik/Levels/goal_basin';"
    "UPDATE LevelPackInfo SET Unlocked=1 WHERE PackName='LP_TWO'";

// What is played: started by a script of tests/fixtures/shell on a player's
// folder prepared by sql, and the rows its play counts on.
struct Playable {
    const char* name;
    const char* sql;
    const char* script;
    // Where leaving by the pause menu's way back ends: the level list or
    // the challenges.
    int listScreen;
    const char* level;     // its LevelInfo row
    int challenge;         // its ZorbChallengeInfo row, 0 for a level
    long long levelPlays;  // the level row's count when the challenge is played
};

// A failure names what was played, not the record's bytes.
void PrintTo(const Playable& playable, std::ostream* out) { *out << playable.name; }

const Playable kSecondPackFirstLevel = {.name = "the second pack's first level",
                                        .sql = kSecondPackOpen,
                                        .script = "second_pack_first_level.txt",
                                        .listScreen = 517,
                                        .level = "/Tovik/Levels/deep_first_dig",
                                        .challenge = 0,
                                        .levelPlays = 1};
const Playable kVillainChallengeTwo = {.name = "the villain's second challenge",
                                       .sql = kSecondPackOpen,
                                       .script = "villain_challenge_two.txt",
                                       .listScreen = 536,
                                       .level = "/Tovik/Levels/zorb_twin_pools",
                                       .challenge = 2,
                                       .levelPlays = 0};

// How the play ends: lines after the play's script. Each but the last row
// ends the game, and then waits for a screen that never comes while the
// level plays, so that a run the way out did not end fails.
struct Ending {
    const char* name;
    std::string lines;
    // The test sends SIGTERM once the run prints this line.
    const char* signalAt = nullptr;
};

std::string pauseAndGoBack(int listScreen) {
    return "key Escape\nuntil-top 521 10\nwait 1\n"
           "down 0.5 0.3375\nwait 0.1\nup 0.5 0.3375\n"  // the pause menu's way back
           "until-top " + std::to_string(listScreen) + " 15\nwait 1\n";
}

std::vector<Ending> endings(int listScreen) {
    const std::string never = "until-top " + std::to_string(listScreen) + " 20\n";
    return {
        {.name = "the window's close", .lines = "close\n" + never},
        {.name = "quit", .lines = "quit\n" + never},
        {.name = "SIGTERM", .lines = "dump ending.png\nwait 0.5\n" + never, .signalAt = "dump ending.png"},
        {.name = "quit while in the background", .lines = "background\nwait 1\nquit\n" + never},
        // The pause menu a suspension leaves is closed by the back key, the
        // level played on, and left by the pause menu.
        {.name = "suspended, resumed and left",
         .lines = "background\nwait 1\nforeground\nactivate\nwait 1\nkey Escape\nwait 2\n" +
                  pauseAndGoBack(listScreen)},
    };
}

long long challengePlays(const std::string& database, int id) {
    sqlite3* db = nullptr;
    long long plays = -1;
    sqlite3_stmt* row = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT TimesPlayed FROM ZorbChallengeInfo WHERE ID = ?", -1, &row, nullptr) ==
            SQLITE_OK) {
        sqlite3_bind_int(row, 1, id);
        if (sqlite3_step(row) == SQLITE_ROW) plays = sqlite3_column_int64(row, 0);
    }
    sqlite3_finalize(row);
    sqlite3_close(db);
    return plays;
}

// Runs the play's script and the ending on a new folder of the player's.
struct EndedPlay {
    ProgramRun run;
    bool signalled = false;
    std::string user;
};

EndedPlay playAndEnd(const TestSupport::TempDir& dir, const Playable& playable, const Ending& ending) {
    EndedPlay done;
    done.user = userFolderWithShippedDatabase(dir);
    EXPECT_TRUE(execute(done.user + "/tovik.db", playable.sql));
    const std::string script =
        dir.write("play.txt", TestSupport::readText(std::string(TOVIK_TEST_FIXTURES) + "/shell/" + playable.script) +
                                  ending.lines);
    RunOptions options{.withErrors = true, .workingFolder = dir.path()};
    if (ending.signalAt != nullptr) {
        // The program stands still while its line is read: the signal is
        // there when it goes on.
        options.onLine = [&done, &ending](const std::string& line) {
            if (done.signalled || line.find(ending.signalAt) == std::string::npos) return;
            const pid_t program = runningProgram();
            done.signalled = program > 0 && kill(program, SIGTERM) == 0;
        };
    }
    done.run = runProgram("--headless --scale 1 --lang en_US --script " + script + " --user-dir " + done.user, dir,
                          options);
    return done;
}

class GameEndPlayScriptTest : public ::testing::TestWithParam<Playable> {};

TEST_P(GameEndPlayScriptTest, APlayEndedWithTheGameIsCountedOnceOnItsOwnRow) {
    const Playable& playable = GetParam();
    for (const Ending& ending : endings(playable.listScreen)) {
        SCOPED_TRACE(std::string(playable.name) + ", " + ending.name);
        TestSupport::TempDir dir;
        const EndedPlay done = playAndEnd(dir, playable, ending);
        ASSERT_EQ(done.run.exitCode, 0) << done.run.lastLines();
        if (ending.signalAt != nullptr) {
            EXPECT_TRUE(done.signalled) << done.run.lastLines();
        }
        const std::string database = done.user + "/tovik.db";
        const std::vector<long long> level = levelRow(database, playable.level);
        ASSERT_EQ(level.size(), 5u);
        EXPECT_EQ(level[0], playable.levelPlays) << "the level's row";
        if (playable.challenge > 0) {
            EXPECT_EQ(challengePlays(database, playable.challenge), 1) << "the challenge's row";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Level, GameEndPlayScriptTest, ::testing::Values(kSecondPackFirstLevel));
INSTANTIATE_TEST_SUITE_P(Challenge, GameEndPlayScriptTest, ::testing::Values(kVillainChallengeTwo));

// The titles world select shows on screen, by pack: label 2000 + the pack's
// ID, listed with the widgets.
std::vector<int> packsOnScreen(const std::string& out) {
    std::vector<int> packs;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        int id = 0;
        float left = 0, top = 0, right = 0, bottom = 0;
        if (std::sscanf(line.c_str(), "widget 532 %d %*d %f %f %f %f", &id, &left, &top, &right, &bottom) != 5)
            continue;
        const float middle = 0.5f * (left + right);
        if (id >= 2000 && id < 2100 && middle > 0.0f && middle < 320.0f) packs.push_back(id - 2000);
    }
    return packs;
}

// The second pack's first level, ended by closing the window: the next
// launch's world select opens on that pack, as it does after the same play
// left by the pause menu.
TEST(WorldSelectAfterCloseScriptTest, WorldSelectReopensOnThePackLastPlayed) {
    TestSupport::TempDir dir;
    const EndedPlay done = playAndEnd(dir, kSecondPackFirstLevel, endings(517)[0]);
    ASSERT_EQ(done.run.exitCode, 0) << done.run.lastLines();
    const std::string script = std::string(TOVIK_TEST_FIXTURES) + "/shell/world_select_pack.txt";
    const ProgramRun again =
        runProgram("--headless --scale 1 --lang en_US --script " + script + " --user-dir " + done.user, dir, true);
    ASSERT_EQ(again.exitCode, 0) << again.lastLines();
    EXPECT_EQ(packsOnScreen(again.out), std::vector<int>{1}) << "the second pack (ID 1)\n" << again.lastLines();
}

}  // namespace
