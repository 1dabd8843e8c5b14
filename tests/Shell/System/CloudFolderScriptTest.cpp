// Two devices trading progress through one cloud folder.

#include "ProgramRuns.h"

#include "Platform/MainQueue.h"
#include "System/FolderKeyValueStore.h"

#include <fstream>
#include <sstream>
#include "support/PngFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace ProgramRuns;

namespace {

// Device A of the cloud runs: a user folder with the cloud copy on that wins
// the first level and goes to the background, which sends its records. sql
// runs on its database first.
ProgramRun runDeviceA(const TestSupport::TempDir& dir, const std::string& cloud, std::string& a,
                      const std::string& sql = "") {
    a = userFolderWithShippedDatabase(dir);
    EXPECT_TRUE(execute(a + "/tovik.db", ("UPDATE Settings SET Value=1 WHERE Name='CloudSync';" + sql).c_str()));
    std::ifstream firstLevel(std::string(TOVIK_TEST_FIXTURES) + "/shell/first_level.txt");
    std::stringstream script;
    script << firstLevel.rdbuf() << "background\nwait 0.5\n";
    const std::string aScript = dir.write("first_level_then_background.txt", script.str());
    return runProgram("--headless --scale 1 --script " + aScript + " --user-dir " + a + " --cloud-dir " + cloud, dir);
}

// A start of the program on a user folder with the cloud copy on: the title
// menu comes, the first fetch merges what the cloud holds and sends, and the
// run goes to the background, which sends what is left.
ProgramRun runToMenu(const TestSupport::TempDir& dir, const std::string& user, const std::string& cloud) {
    const std::string script =
        dir.write("menu_then_background.txt", "until-top 519 15\nwait 0.5\nbackground\nwait 0.5\n");
    return runProgram("--headless --scale 1 --script " + script + " --user-dir " + user + " --cloud-dir " + cloud, dir);
}

// A level's CollectibleFound in the user's database; "(none)" without the row.
std::string levelFind(const std::string& database, const char* name) {
    sqlite3* db = nullptr;
    sqlite3_stmt* row = nullptr;
    std::string find = "(none)";
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT CollectibleFound FROM LevelInfo WHERE Name = ?", -1, &row, nullptr) ==
            SQLITE_OK) {
        sqlite3_bind_text(row, 1, name, -1, SQLITE_TRANSIENT);
        if (sqlite3_step(row) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(row, 0);
            find = text == nullptr ? "" : reinterpret_cast<const char*>(text);
        }
    }
    sqlite3_finalize(row);
    sqlite3_close(db);
    return find;
}

// The text a cloud folder holds under key; empty when it holds none.
std::string cloudFolderText(const std::string& cloud, const char* key) {
    Tovik::MainQueue queue;
    Tovik::FolderKeyValueStore store(cloud, &queue);
    std::string text;
    return store.stringForKey(key, &text) ? text : std::string();
}

}  // namespace

// Two devices on one cloud folder: A, with the cloud copy on, wins the first
// level and goes to the background, which sends its records; B starts on an
// empty user folder of its own, is asked once whether to keep progress in the
// cloud, and says yes: it then has A's star and the next level open.
TEST(CloudFolderScriptTest, ASecondDeviceSaysYesAndGetsTheFirstDevicesProgress) {
    TestSupport::TempDir dir;
    const std::string cloud = dir / "cloud";
    const std::string scripts = std::string(TOVIK_TEST_FIXTURES) + "/shell/";
    std::string a;
    const ProgramRun runA = runDeviceA(dir, cloud, a);
    ASSERT_EQ(runA.exitCode, 0) << runA.out;
    ASSERT_TRUE(std::filesystem::exists(cloud + "/LevelInfo"));

    // B: an adult's fresh folder, cloud copy off as shipped.
    TestSupport::TempDir other;
    const std::string b = userFolderWithShippedDatabase(other);
    const ProgramRun runB = runProgram(
        "--headless --scale 1 --script " + scripts + "cloud_yes.txt --user-dir " + b + " --cloud-dir " + cloud, other,
        true);
    EXPECT_EQ(runB.exitCode, 0) << runB.out;
    EXPECT_NE(runB.out.find("stack: [519]"), std::string::npos) << runB.out;
    const std::vector<long long> first = levelRow(b + "/tovik.db", "/Tovik/Levels/goal_basin");
    ASSERT_EQ(first.size(), 5u);
    EXPECT_GE(first[2], 1) << "A's star";
    const std::vector<long long> next = levelRow(b + "/tovik.db", "/Tovik/Levels/sandbox");
    ASSERT_EQ(next.size(), 5u);
    EXPECT_EQ(next[4], 1) << "the next level unlocked";
}

// A level key that this version wrote but cannot read whole, with a record
// of nine stars or cut short before its last ";", is written again by the
// next send, from the records that could be read and the device's own
// progress: A, with the cloud copy on, wins the first level and goes to the
// background; the key then holds A's star, and B, saying yes, gets it. A
// later version's record, with more fields than this version writes, is
// left for that version.
TEST(CloudFolderScriptTest, ALevelKeyThatCannotBeReadWholeIsWrittenAgainAndCarriesTheProgress) {
    const struct {
        const char* name;
        const char* text;
        bool rewritten;
        const char* kept;  // a record of the cloud's that the written text still holds
    } cases[] = {
        {.name = "nine stars", .text = "L1:9,U,1,1,;", .rewritten = true, .kept = nullptr},
        // No star: the hub's story tile still takes A straight to the first level.
        {.name = "cut short", .text = "L_SANDBOX:0,U,1,1,", .rewritten = true, .kept = "L_SANDBOX:0,U,1,1,;"},
        {.name = "a later version", .text = "L_SANDBOX:1,U,1,1,,7;", .rewritten = false, .kept = nullptr},
    };
    const std::string scripts = std::string(TOVIK_TEST_FIXTURES) + "/shell/";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const std::string cloud = dir / "cloud";
        {
            Tovik::MainQueue queue;
            Tovik::FolderKeyValueStore other(cloud, &queue);
            other.setString("LevelInfo", c.text);
            ASSERT_TRUE(other.synchronize());
        }
        std::string a;
        const ProgramRun runA = runDeviceA(dir, cloud, a);
        ASSERT_EQ(runA.exitCode, 0) << runA.out;
        ASSERT_GE(levelRow(a + "/tovik.db", "/Tovik/Levels/goal_basin").at(2), 1) << "A's own star";
        EXPECT_FALSE(cloudFolderText(cloud, "LevelPackInfo").empty()) << "the other keys are sent";

        const std::string levels = cloudFolderText(cloud, "LevelInfo");
        if (!c.rewritten) {
            EXPECT_EQ(levels, c.text);
            continue;
        }
        const size_t basin = levels.find("L_GOAL_BASIN:");
        ASSERT_NE(basin, std::string::npos) << levels;
        EXPECT_GE(std::atoi(levels.c_str() + basin + 13), 1) << "A's star in the cloud: " << levels.substr(basin, 40);
        EXPECT_EQ(levels.back(), ';') << "written whole";
        EXPECT_EQ(levels.find("L1:9"), std::string::npos) << "a refused record is not sent back";
        if (c.kept != nullptr) {
            EXPECT_NE(levels.find(c.kept), std::string::npos) << levels.substr(0, 200);
        }

        TestSupport::TempDir other;
        const std::string b = userFolderWithShippedDatabase(other);
        const ProgramRun runB = runProgram(
            "--headless --scale 1 --script " + scripts + "cloud_yes.txt --user-dir " + b + " --cloud-dir " + cloud,
            other, true);
        EXPECT_EQ(runB.exitCode, 0) << runB.out;
        const std::vector<long long> first = levelRow(b + "/tovik.db", "/Tovik/Levels/goal_basin");
        ASSERT_EQ(first.size(), 5u);
        EXPECT_GE(first[2], 1) << "A's star on B";
    }
}

// Two devices whose finds on one level differ trade their wins through one
// cloud folder: A, with the first level won, sends; B, with a level of its
// own won, starts, fetches and sends; A starts again and fetches. Each then
// holds the other's win and keeps its own find. Once more, A playing its win,
// with a cloud level text that another device filled almost to the store's
// 1 MiB with records naming no level (a few in a later version's shape):
// carried into A's text, they made every send of it too large for the store,
// and A's win never reached the cloud.
TEST(CloudFolderScriptTest, EachDevicesWinReachesTheOtherAndNeitherFindIsSwapped) {
    const struct {
        const char* name;
        bool filled;
        bool played;  // A wins the first level by playing it; else its database holds the win
    } cases[] = {{.name = "an empty cloud", .filled = false, .played = false},
                 {.name = "a filled cloud", .filled = true, .played = true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const std::string cloud = dir / "cloud";
        std::string filler;
        if (c.filled) {
            char record[32];
            for (int i = 0; filler.size() < 1047500; ++i) {
                std::snprintf(record, sizeof record, i % 5000 == 0 ? "ZY%06d:3,U,9,9,,7;" : "ZZ%06d:3,U,9,9,;", i);
                filler += record;
            }
            Tovik::MainQueue queue;
            Tovik::FolderKeyValueStore other(cloud, &queue);
            other.setString("LevelInfo", filler);
            ASSERT_TRUE(other.synchronize());
        }
        const std::string findA =
            "UPDATE LevelInfo SET Stars=1, TimesFinished=1, CollectibleFound='COLL_COMPASS' "
            "WHERE Name='L_SECRET_CAVERN';";
        std::string a;
        ProgramRun runA;
        if (c.played) {
            runA = runDeviceA(dir, cloud, a, findA);
        } else {
            a = userFolderWithShippedDatabase(dir);
            ASSERT_TRUE(execute(a + "/tovik.db", ("UPDATE Settings SET Value=1 WHERE Name='CloudSync';" + findA +
                                                  "UPDATE LevelInfo SET Stars=1, TimesFinished=1 "
                                                  "WHERE Name='L_GOAL_BASIN';")
                                                     .c_str()));
            runA = runToMenu(dir, a, cloud);
        }
        ASSERT_EQ(runA.exitCode, 0) << runA.out;
        ASSERT_GE(levelRow(a + "/tovik.db", "/Tovik/Levels/goal_basin").at(2), 1) << "A's own star";

        TestSupport::TempDir other;
        const std::string b = userFolderWithShippedDatabase(other);
        ASSERT_TRUE(execute(b + "/tovik.db",
                            "UPDATE Settings SET Value=1 WHERE Name='CloudSync';"
                            "UPDATE LevelInfo SET Stars=2, TimesFinished=1, Unlocked=1 WHERE Name='L_FIRST_GOAL';"
                            "UPDATE LevelInfo SET Stars=1, TimesFinished=1, CollectibleFound='COLL_SPYGLASS' "
                            "WHERE Name='L_SECRET_CAVERN'"));
        const ProgramRun runB = runToMenu(other, b, cloud);
        ASSERT_EQ(runB.exitCode, 0) << runB.out;
        const ProgramRun againA = runToMenu(dir, a, cloud);
        ASSERT_EQ(againA.exitCode, 0) << againA.out;

        EXPECT_GE(levelRow(b + "/tovik.db", "/Tovik/Levels/goal_basin").at(2), 1) << "A's star on B";
        EXPECT_EQ(levelRow(a + "/tovik.db", "/Tovik/Levels/first_goal").at(2), 2) << "B's stars on A";
        EXPECT_EQ(levelFind(a + "/tovik.db", "L_SECRET_CAVERN"), "COLL_COMPASS");
        EXPECT_EQ(levelFind(b + "/tovik.db", "L_SECRET_CAVERN"), "COLL_SPYGLASS");
        const std::string levels = cloudFolderText(cloud, "LevelInfo");
        EXPECT_EQ(levels.find("ZZ"), std::string::npos) << "no record of the filler is sent back";
        EXPECT_EQ(levels.find("ZY"), std::string::npos) << "no record of the filler is sent back";
        EXPECT_NE(levels.find("L_FIRST_GOAL:2,"), std::string::npos) << levels.substr(0, 200);
    }
}
