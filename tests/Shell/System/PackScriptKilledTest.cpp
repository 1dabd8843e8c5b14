// A legitimate pack script near the byte bound, its process killed at twenty
// moments of its run (its commit among them), and the game killed at twenty
// more while it runs the same script: each time the player's database is
// exactly as before the script or exactly as after it, whole, and the pack
// installs at the next try.
#include "ProgramRuns.h"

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

// The pack's record and 9,899 one-row INSERTs of levels into its own
// chapter: about 990 KB in 9,900 statements.
std::string nearTheByteBound() {
    std::string script =
        "INSERT OR REPLACE INTO PlayerData (EventName, EventValue, EventStringValue) "
        "VALUES ('ZorbPackContentInstalled', 1, '');\n";
    char row[160];
    for (int i = 1; i < 9900; ++i) {
        std::snprintf(row, sizeof row,
                      "INSERT INTO LevelInfo (Name, Filename, PackName) VALUES "
                      "('L_OWN_%04d', '/Tovik/Levels/own%04d', 'LP_ZORB_THREE');\n",
                      i, i);
        script += row;
    }
    return script;
}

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
                                          "--parent",     std::to_string(getpid()), "--log-level", "4",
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

// The twenty moments of a run of duration: half of them spread over its
// whole, half over its last tenth, where the commit is.
std::vector<Clock::duration> killMoments(Clock::duration duration) {
    std::vector<Clock::duration> moments;
    auto part = [duration](double fraction) {
        return std::chrono::duration_cast<Clock::duration>(duration * fraction);
    };
    for (int i = 0; i < 10; ++i) moments.push_back(part((i + 0.5) / 10.0));
    for (int i = 0; i < 10; ++i) moments.push_back(part(0.9 + 0.012 * i));
    return moments;
}

}  // namespace

// The script's process alone, started as the game starts it, on a copy of
// the shipped database: a run to the end gives "after" and the run's
// length; then twenty runs each killed at one moment of that length.
TEST(PackScriptKilledTest, TheScriptsProcessKilledAtAnyMomentLeavesTheDatabaseBeforeOrAfter) {
    TestSupport::TempDir dir;
    const std::string original = userFolderWithShippedDatabase(dir) + "/tovik.db";
    execute(original, "UPDATE PlayerData SET EventValue=1 WHERE EventName='ZorbPackState'");
    const std::string script = dir / "script.sql";
    dir.write("script.sql", nearTheByteBound());
    const std::string before = TestSupport::databaseText(original);
    const std::string database = dir / "player.db";

    std::filesystem::copy_file(original, database, std::filesystem::copy_options::overwrite_existing);
    const Clock::time_point started = Clock::now();
    const int whole = waitFor(startScriptProcess(database, script));
    const Clock::duration length = Clock::now() - started;
    ASSERT_TRUE(WIFEXITED(whole) && WEXITSTATUS(whole) == 0) << "the script commits when left alone";
    const std::string after = TestSupport::databaseText(database);
    ASSERT_NE(after, before);
    std::printf("the script's process ran %.3f s\n", std::chrono::duration<double>(length).count());

    int leftBefore = 0, leftAfter = 0;
    for (const Clock::duration moment : killMoments(length)) {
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
        if (text != before) {
            ++leftAfter;
            continue;
        }
        ++leftBefore;
        const int next = waitFor(startScriptProcess(database, script));
        EXPECT_TRUE(WIFEXITED(next) && WEXITSTATUS(next) == 0) << "the next try after a kill at " << at << " s";
        EXPECT_EQ(TestSupport::databaseText(database), after) << "the next try after a kill at " << at << " s";
    }
    std::printf("killed twenty times: %d left before the script, %d after it\n", leftBefore, leftAfter);
    EXPECT_GT(leftBefore, 0);
}

// The game itself killed (SIGKILL: a crash, the power gone) at twenty
// moments of its pack's script, measured from the line that starts it: the
// script's process goes with the game and nothing commits behind its back;
// the levels and the pack's rows are each time all the script's or none of
// it, the database whole. A kill that left the pack out is followed by the
// next run on the same folder, which offers the pack and installs it.
TEST(PackScriptKilledTest, TheGameKilledDuringItsPacksScriptLeavesTheDatabaseBeforeOrAfter) {
    TestSupport::TempDir dir;
    const std::string script = nearTheByteBound();
    AssetDeliveryTestSupport::AssetService service;
    ASSERT_TRUE(IOTestSupport::writeZip(dir / "pack.zip",
                                        {{"Content/Tovik/Levels/zorb_pack_pools.xml", "<Objects/>", true},
                                         {"Content/Tovik/Data/UpdateScripts/update_db_zorb_iap.sql", script, true}}));
    const std::string body = IOTestSupport::readBytes(dir / "pack.zip");
    std::filesystem::remove(dir / "pack.zip");
    service.serve("zorbiap", {.body = body});
    service.setListing("{\"result\":{\"data\":[{\"asset\":\"zorbiap\",\"fileName\":\"zorbiapcontent.zip\","
                       "\"assetVersion\":\"1.0\",\"fileSize\":" + std::to_string(body.size()) +
                       ",\"fileSizeUncompressed\":" + std::to_string(4 * body.size() + script.size()) + "}]}}");
    const std::string arguments = "--headless --scale 1 --log-level 4 --asset-root " + service.root() + " --script " +
                                  std::string(TOVIK_TEST_FIXTURES) + "/shell/story_pack.txt --user-dir user";
    // What the script writes: the levels, the pack's record and its state.
    auto scriptsPart = [](const std::string& database) {
        std::string part;
        const std::string text = TestSupport::databaseText(database);
        for (size_t at = 0, end; at < text.size(); at = end + 1) {
            end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            if (line.rfind("LevelInfo|", 0) == 0 || line.rfind("LevelPackInfo|", 0) == 0 ||
                line.find("|ZorbPack") != std::string::npos)
                part += line + "\n";
        }
        return part;
    };

    const int kills = 20;
    std::string before, after;
    int leftBefore = 0, leftAfter = 0;
    const std::string database = dir / "user/tovik.db";
    for (int i = 0; i < kills; ++i) {
        if (i == 0 || (!after.empty() && scriptsPart(database) == after)) {
            std::filesystem::remove_all(dir / "user");
            userFolderWithShippedDatabase(dir);
            ASSERT_TRUE(execute(database, "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                                          "WHERE Filename='/Tovik/Levels/goal_basin'"));
        }
        // The moments spread over five seconds, the deadline's whole: the
        // sanitizer build's script takes a few of them.
        const auto moment = std::chrono::milliseconds(250 * i + 50);
        bool killed = false;
        std::thread killer;
        const ProgramRun run = runProgram(
            arguments, dir, {.withErrors = true, .workingFolder = dir.path(), .onLine = [&](const std::string& line) {
                                 if (killer.joinable() ||
                                     line.find("attempting to run update script") == std::string::npos)
                                     return;
                                 const std::string state = scriptsPart(database);
                                 if (before.empty()) before = state;
                                 EXPECT_EQ(state, before) << "the run starts from the pack offered";
                                 killer = std::thread([&killed, moment, game = ProgramRuns::startedProgram()] {
                                     std::this_thread::sleep_for(moment);
                                     killed = game > 0 && kill(game, SIGKILL) == 0;
                                 });
                             }});
        if (killer.joinable()) killer.join();
        ASSERT_TRUE(killed) << "the run never reached the pack's script\n" << run.lastLines();
        EXPECT_EQ(integrity(database), "ok") << "killed at " << i;
        const std::string state = scriptsPart(database);
        if (state == before) {
            ++leftBefore;
            continue;
        }
        if (after.empty()) after = state;
        EXPECT_EQ(state, after) << "killed " << moment.count() << " ms into the script: neither before nor after";
        ++leftAfter;
    }
    std::printf("the game killed twenty times: %d left before the script, %d after it\n", leftBefore, leftAfter);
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
    if (!after.empty()) EXPECT_EQ(scriptsPart(database), after);
}

}  // namespace PackScriptKilled
