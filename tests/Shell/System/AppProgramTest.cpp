// The program itself: its arguments, its folders, its start in each locale.

#include "ProgramRuns.h"

#include "System/App.h"

#include "support/PngFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace ProgramRuns;

TEST(AppProgramTest, AHeadlessRunBootsDrawsItsFramesAndEndsOnTheMainMenu) {
    TestSupport::TempDir dir;
    const std::string png = dir / "menu.png";
    const ProgramRun run =
        runProgram("--headless --frames 240 --user-dir " + (dir / "user") + " --dump-frame " + png, dir);
    // The sanitizers make a run that reports anything exit non-zero.
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("frames: 240"), std::string::npos) << run.out;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "user/Tovik/Levels"));
    // The empty user folder got its copy of the shipped database, which the
    // game then kept open.
    EXPECT_EQ(std::filesystem::file_size(dir / "user/tovik.db"),
              std::filesystem::file_size(std::string(TOVIK_BUNDLE) + "/Content/Tovik/Data/tovik.db"));
    EXPECT_NE(run.out.find("database 1000: open"), std::string::npos) << run.out;
    ASSERT_TRUE(std::filesystem::exists(png));
    EXPECT_GT(std::filesystem::file_size(png), 100u);

    // An empty folder holds no age: the start ends under the age gate's
    // backdrop and drum pages.
    EXPECT_NE(run.out.find("stack: [519 537 537]"), std::string::npos) << run.out;
    // The picture is the frame as the window shows it: no pixel lets a
    // viewer's backdrop through the gate's translucent veil.
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(TestSupport::readPngRgba(png, width, height, rgba));
    size_t seeThrough = 0;
    for (size_t i = 3; i < rgba.size(); i += 4) seeThrough += rgba[i] != 255;
    EXPECT_EQ(seeThrough, 0u);
}

// Headless, only some frames are drawn; the last one always is, whatever
// the count, and its picture is of the frame that ended the run.
TEST(AppProgramTest, AHeadlessRunWritesItsLastFrameWhateverTheCount) {
    for (const int frames : {1, 13}) {
        SCOPED_TRACE(frames);
        TestSupport::TempDir dir;
        const std::string png = dir / "last.png";
        const ProgramRun run = runProgram("--headless --frames " + std::to_string(frames) + " --user-dir " +
                                              (dir / "user") + " --dump-frame " + png,
                                          dir);
        EXPECT_EQ(run.exitCode, 0) << run.out;
        EXPECT_NE(run.out.find("frames: " + std::to_string(frames) + "\n"), std::string::npos) << run.out;
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(TestSupport::readPngRgba(png, width, height, rgba)) << run.out;
        EXPECT_EQ(width, 640);
        EXPECT_EQ(height, 960);
    }
}

TEST(AppProgramTest, BadArgumentsAndAnUnusableUserFolderEndTheRunWithAnError) {
    TestSupport::TempDir dir;
    EXPECT_EQ(runProgram("--headless --frames 0", dir).exitCode, 2);
    EXPECT_EQ(runProgram("--frobnicate", dir).exitCode, 2);
    const std::string file = dir.write("file", "x");
    EXPECT_EQ(runProgram("--headless --frames 1 --user-dir " + file + "/user", dir).exitCode, 1);
}

// With neither HOME nor XDG_CACHE_HOME set, the download cache is kept in
// the player's own folder, never in one every user of the machine can make
// first, such as "/tmp/.cache": here the main content's download from the
// loopback asset server makes it.
TEST(AppProgramTest, WithoutAHomeTheCachesAreKeptInThePlayersFolder) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    AssetServerProcess server;
    ASSERT_FALSE(server.root().empty()) << "the asset server did not start";
    const ProgramRun run = runProgram("--headless --scale 1 --asset-root " + server.root() + " --script " +
                                          std::string(TOVIK_TEST_FIXTURES) + "/shell/main_content_offer.txt --user-dir " +
                                          user,
                                      dir, {.withErrors = true, .launcher = "env -u HOME -u XDG_CACHE_HOME"});
    const std::string requests = server.stop();
    EXPECT_EQ(run.exitCode, 0) << run.lastLines();
    ASSERT_NE(requests.find("/downloadasset/splorvik-v5/"), std::string::npos) << requests;
    EXPECT_TRUE(std::filesystem::is_directory(user + "/Caches/easycache")) << run.lastLines();
}

TEST(AppFoldersTest, TheUserFolderIsMadeWithItsParents) {
    TestSupport::TempDir dir;
    EXPECT_TRUE(Tovik::App::makeFolderWithParents(dir / "a/b/tovik"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/tovik"));
    EXPECT_TRUE(Tovik::App::makeFolderWithParents(dir / "a/b/tovik"));
    EXPECT_FALSE(Tovik::App::makeFolderWithParents(""));
}

// A Chinese desktop names its language by a POSIX locale: --lang zh_CN
// starts the game in Simplified Chinese and zh_HK in Traditional, the
// age gate drawn exactly as under the game's own names for them, and not
// as in English.
TEST(AppProgramTest, ChineseLocalesStartTheGameInTheirScript) {
    auto gate = [](const std::string& lang) {
        TestSupport::TempDir dir;
        const ProgramRun run = runProgram("--headless --scale 1 --frames 125 --lang " + lang + " --user-dir " +
                                              (dir / "user") + " --dump-frame " + (dir / "gate.png"),
                                          dir);
        EXPECT_EQ(run.exitCode, 0) << lang << "\n" << run.out;
        return TestSupport::readText(dir / "gate.png");
    };
    const std::string english = gate("en_US");
    ASSERT_FALSE(english.empty());
    for (const auto& [posix, own] : {std::pair<std::string, std::string>{"zh_CN", "zh-Hans"}, {"zh_HK", "zh-Hant"}}) {
        SCOPED_TRACE(posix);
        const std::string picture = gate(posix);
        ASSERT_FALSE(picture.empty());
        EXPECT_NE(picture, english);
        EXPECT_EQ(picture, gate(own));
    }
}
