// Two devices trading progress through one cloud folder.

#include "ProgramRuns.h"

#include "Platform/MainQueue.h"
#include "System/FolderKeyValueStore.h"

#include <fstream>
#include <sstream>
#include "support/PngFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace ProgramRuns;

namespace {

// Device A of the cloud runs: a user folder with the cloud copy on that wins
// the first level and goes to the background, which sends its records.
ProgramRun runDeviceA(const TestSupport::TempDir& dir, const std::string& cloud, std::string& a) {
    a = userFolderWithShippedDatabase(dir);
    EXPECT_TRUE(execute(a + "/tovik.db", "UPDATE Settings SET Value=1 WHERE Name='CloudSync'"));
    std::ifstream firstLevel(std::string(TOVIK_TEST_FIXTURES) + "/shell/first_level.txt");
    std::stringstream script;
    script << firstLevel.rdbuf() << "background\nwait 0.5\n";
    const std::string aScript = dir.write("first_level_then_background.txt", script.str());
    return runProgram("--headless --scale 1 --script " + aScript + " --user-dir " + a + " --cloud-dir " + cloud, dir);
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
        {.name = "cut short", .text = "L1:1,U,1,1,", .rewritten = true, .kept = "L1:1,U,1,1,;"},
        {.name = "a later version", .text = "L1:1,U,1,1,,7;", .rewritten = false, .kept = nullptr},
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
