// A legitimate pack script near the byte bound, its process killed at twenty
// moments of its run (its commit among them), and the game killed at twenty
// more while it runs the same script: each time the player's database is
// exactly as before the script or exactly as after it, whole, and the pack
// installs at the next try.
//
// The process's twenty kills start the script's process as the game does
// (the game's program with its script argument), on a copy of the database,
// so each costs the script's own seconds; a game killed is a script's
// process killed (it dies with the game), and each game run costs a launch
// and the walk to the pack's pop-up: the game's twenty kills are four shards
// of five, which a parallel run takes side by side.
#include "ProgramRuns.h"
#include "StoryPackListings.h"

#include "IO/IOTestSupport.h"
#include "Services/AssetDelivery/AssetDeliveryTestSupport.h"
#include "support/HostilePackScripts.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

// Qualified, not the whole namespace: the names stay this file's own in a unity build.
namespace PackScriptKilled {
using ProgramRuns::ProgramRun;
using ProgramRuns::execute;
using ProgramRuns::playerValue;
using ProgramRuns::runProgram;
using ProgramRuns::userFolderWithShippedDatabase;

namespace {

using Clock = std::chrono::steady_clock;

// "ok" when SQLite finds the file whole. Read-write: a journal left by a
// killed process is rolled back by the first connection that may write.
std::string integrity(const std::string& database) {
    sqlite3* db = nullptr;
    std::string answer = "(unopened)";
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* row = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &row, nullptr) == SQLITE_OK &&
            sqlite3_step(row) == SQLITE_ROW)
            answer = reinterpret_cast<const char*>(sqlite3_column_text(row, 0));
        sqlite3_finalize(row);
    }
    sqlite3_close(db);
    return answer;
}

// The program as the game starts it for a script (its content-script
// process), with this test as its parent; output to /dev/null.
pid_t startScriptProcess(const std::string& database, const std::string& script) {
    std::vector<std::string> arguments = {TOVIK_PROGRAM,  "--content-script", "--database",   database,
                                          "--script",     script,             "--pack",       "ZorbPack",
                                          "--parent",     std::to_string(getpid()), "--run",       "7",
                                          "--log-level",  "4",
                                          "--own-row",    "ZorbPackState",    "2"};
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, TOVIK_PROGRAM, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// The twenty moments to kill at: half spread over the run up to its
// commit, half over the tenth of that before and after the commit's end.
std::vector<Clock::duration> killMoments(Clock::duration committed) {
    auto part = [committed](double fraction) {
        return std::chrono::duration_cast<Clock::duration>(committed * fraction);
    };
    std::vector<Clock::duration> moments;
    for (int i = 0; i < 10; ++i) moments.push_back(part((i + 0.5) / 10.0));
    for (int i = 0; i < 10; ++i) moments.push_back(part(0.9 + 0.02 * i));
    return moments;
}

}  // namespace

// The script's process alone, started as the game starts it, on a copy of
// the shipped database: a run to the end gives "after" and the moment its
// commit ends (its journal gone); then twenty runs each killed at one moment
// around that, the commit among them. A database a kill left without the
// script's rows takes them at the next try.
TEST(PackScriptKilledTest, TheScriptsProcessKilledAtAnyMomentLeavesTheDatabaseBeforeOrAfter) {
    TestSupport::TempDir dir;
    const std::string original = userFolderWithShippedDatabase(dir) + "/tovik.db";
    execute(original, "UPDATE PlayerData SET EventValue=1 WHERE EventName='ZorbPackState'");
    const std::string script = dir / "script.sql";
    dir.write("script.sql", ProgramRuns::packScriptNearTheByteBound());
    const std::string before = TestSupport::databaseText(original);
    const std::string database = dir / "player.db";
    const std::string journal = database + "-journal";

    std::filesystem::copy_file(original, database, std::filesystem::copy_options::overwrite_existing);
    const Clock::time_point started = Clock::now();
    const pid_t first = startScriptProcess(database, script);
    ASSERT_GT(first, 0);
    bool written = false;
    Clock::duration committed{};
    int status = 0;
    while (waitpid(first, &status, WNOHANG) == 0) {
        const bool journalled = std::filesystem::exists(journal);
        if (journalled) written = true;
        if (written && !journalled && committed == Clock::duration{}) committed = Clock::now() - started;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    if (committed == Clock::duration{}) committed = Clock::now() - started;
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the script commits when left alone";
    const std::string after = TestSupport::databaseText(database);
    ASSERT_NE(after, before);
    std::printf("the script's process committed %.3f s after its start\n",
                std::chrono::duration<double>(committed).count());

    int leftBefore = 0, leftAfter = 0;
    for (const Clock::duration moment : killMoments(committed)) {
        const double at = std::chrono::duration<double>(moment).count();
        std::filesystem::copy_file(original, database, std::filesystem::copy_options::overwrite_existing);
        const pid_t process = startScriptProcess(database, script);
        ASSERT_GT(process, 0);
        std::this_thread::sleep_for(moment);
        kill(process, SIGKILL);
        waitFor(process);
        EXPECT_EQ(integrity(database), "ok") << "killed at " << at << " s";
        const std::string text = TestSupport::databaseText(database);
        EXPECT_TRUE(text == before || text == after) << "killed at " << at << " s: neither before nor after";
        if (text == before) {
            ++leftBefore;
            std::filesystem::copy_file(database, dir / "left.db", std::filesystem::copy_options::overwrite_existing);
        } else {
            ++leftAfter;
        }
    }
    std::printf("killed twenty times: %d left before the script, %d after it\n", leftBefore, leftAfter);
    ASSERT_GT(leftBefore, 0);
    // The next try, on what a kill left.
    const int next = waitFor(startScriptProcess(dir / "left.db", script));
    EXPECT_TRUE(WIFEXITED(next) && WEXITSTATUS(next) == 0) << "the next try";
    EXPECT_EQ(TestSupport::databaseText(dir / "left.db"), after) << "the next try";
}

// The game itself killed (SIGKILL: a crash, the power gone) at five
// moments of its pack's script, measured from the line that starts it (the
// shard's share of twenty spread over four seconds, 0.2 s apart): the
// script's process goes with the game and nothing commits behind its back;
// the levels and the pack's rows are each time all the script's or none of
// it, the database whole. A kill that left the pack out is followed by the
// next run on the same folder, which offers the pack and installs it.
class PackScriptGameKilledTest : public ::testing::TestWithParam<int> {};

TEST_P(PackScriptGameKilledTest, TheGameKilledDuringItsPacksScriptLeavesTheDatabaseBeforeOrAfter) {
    const int shard = GetParam();
    TestSupport::TempDir dir;
    const std::string script = ProgramRuns::packScriptNearTheByteBound();
    AssetDeliveryTestSupport::AssetService service;
    StoryPackListings::servePack(service, dir, script);
    const std::string arguments = "--headless --scale 1 --log-level 4 --asset-root " + service.root() + " --script " +
                                  std::string(TOVIK_TEST_FIXTURES) + "/shell/story_pack.txt --user-dir user";
    // What the script writes: the levels and the pack's record. The pack's
    // state goes with them, checked on its own: the game sets it to 1 just
    // before it starts the script.
    auto scriptsPart = [](const std::string& database) {
        std::string part;
        const std::string text = TestSupport::databaseText(database);
        for (size_t at = 0, end; at < text.size(); at = end + 1) {
            end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            if (line.rfind("LevelInfo|", 0) == 0 || line.rfind("LevelPackInfo|", 0) == 0 ||
                line.find("|ZorbPackContentInstalled|") != std::string::npos)
                part += line + "\n";
        }
        return part;
    };

    const int kills = 5;
    std::string before, after;
    int leftBefore = 0, leftAfter = 0;
    const std::string database = dir / "user/tovik.db";
    for (int i = 0; i < kills; ++i) {
        if (i == 0 || (!after.empty() && scriptsPart(database) == after)) {
            std::filesystem::remove_all(dir / "user");
            userFolderWithShippedDatabase(dir);
            ASSERT_TRUE(execute(database, "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                                          "WHERE Filename='/Tovik/Levels/goal_basin'"));
            if (before.empty()) before = scriptsPart(database);
        }
        // The moments spread over four seconds: the sanitizer build's
        // script takes two to five.
        const auto moment = std::chrono::milliseconds(200 + 200 * (shard + 4 * i));
        bool killed = false;
        std::thread killer;
        const ProgramRun run = runProgram(
            arguments, dir, {.withErrors = true, .workingFolder = dir.path(), .onLine = [&](const std::string& line) {
                                 if (killer.joinable() ||
                                     line.find("attempting to run update script") == std::string::npos)
                                     return;
                                 killer = std::thread([&killed, moment, game = ProgramRuns::runningProgram()] {
                                     std::this_thread::sleep_for(moment);
                                     killed = game > 0 && kill(game, SIGKILL) == 0;
                                 });
                             }});
        const bool reached = killer.joinable();
        if (reached) killer.join();
        ASSERT_TRUE(reached) << "the run never reached the pack's script\n" << run.lastLines();
        // A quick machine may finish the script, and the run, before the
        // later moments: that run must have left the pack installed.
        if (!killed) {
            EXPECT_EQ(run.exitCode, 0) << "neither killed nor ended\n" << run.lastLines();
        }
        EXPECT_EQ(integrity(database), "ok") << "killed at " << i;
        const std::string state = scriptsPart(database);
        if (state == before) {
            EXPECT_EQ(playerValue(database, "ZorbPackState"), 1) << "offered again";
            ++leftBefore;
            continue;
        }
        if (after.empty()) after = state;
        EXPECT_EQ(state, after) << "killed " << moment.count() << " ms into the script: neither before nor after";
        EXPECT_EQ(playerValue(database, "ZorbPackState"), 2) << "installed with its rows";
        ++leftAfter;
    }
    std::printf("the game killed %d times: %d left before the script, %d after it\n", kills, leftBefore, leftAfter);
    // The next try, from a folder a kill left without the pack.
    if (scriptsPart(database) != before) {
        std::filesystem::remove_all(dir / "user");
        userFolderWithShippedDatabase(dir);
        ASSERT_TRUE(execute(database, "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                                      "WHERE Filename='/Tovik/Levels/goal_basin'"));
    }
    const ProgramRun next = runProgram(arguments, dir, true, dir.path());
    EXPECT_EQ(next.exitCode, 0) << next.lastLines();
    EXPECT_EQ(playerValue(database, "ZorbPackContentInstalled"), 1) << next.lastLines();
    EXPECT_EQ(playerValue(database, "ZorbPackState"), 2);
    if (!after.empty()) {
        EXPECT_EQ(scriptsPart(database), after);
    }
}

INSTANTIATE_TEST_SUITE_P(KillsA, PackScriptGameKilledTest, ::testing::Values(0));
INSTANTIATE_TEST_SUITE_P(KillsB, PackScriptGameKilledTest, ::testing::Values(1));
INSTANTIATE_TEST_SUITE_P(KillsC, PackScriptGameKilledTest, ::testing::Values(2));
INSTANTIATE_TEST_SUITE_P(KillsD, PackScriptGameKilledTest, ::testing::Values(3));

}  // namespace PackScriptKilled
