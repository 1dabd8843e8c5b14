#include "System/App.h"

#include "ScreenManagement/GameScreen.h"
#include "Screens/ScreenLoader.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

struct ProgramRun {
    int exitCode = -1;
    std::string out;
};

// The run reads its settings from configFolder: the analytics client posts to
// a closed loopback port, so a test run sends nothing anywhere.
// withErrors: the program's error output joins its output, logs and all.
ProgramRun runProgram(const std::string& arguments, const TestSupport::TempDir& configFolder,
                      bool withErrors = false) {
    std::filesystem::create_directories(configFolder / "tovik");
    configFolder.write("tovik/shell.json", R"({"analyticsEndpoint": "http://127.0.0.1:9/bi"})");
    ProgramRun run;
    const std::string command = "XDG_CONFIG_HOME=" + configFolder.path() + " " + std::string(TOVIK_PROGRAM) + " " +
                                arguments + (withErrors ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.out += buffer;
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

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

    // The main menu is on the stack once the loader builds it; until then the
    // screen manager skips the push and the stack stays empty.
    std::unique_ptr<Quendal::GameScreen> menu(Tovik::ScreenLoader::buildScreen(519));
    const std::string expected = menu ? "stack: [519]" : "stack: []";
    EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
}

TEST(AppProgramTest, BadArgumentsAndAnUnusableUserFolderEndTheRunWithAnError) {
    TestSupport::TempDir dir;
    EXPECT_EQ(runProgram("--headless --frames 0", dir).exitCode, 2);
    EXPECT_EQ(runProgram("--frobnicate", dir).exitCode, 2);
    const std::string file = dir.write("file", "x");
    EXPECT_EQ(runProgram("--headless --frames 1 --user-dir " + file + "/user", dir).exitCode, 1);
}

TEST(AppFoldersTest, TheUserFolderIsMadeWithItsParents) {
    TestSupport::TempDir dir;
    EXPECT_TRUE(Tovik::App::makeFolderWithParents(dir / "a/b/tovik"));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/tovik"));
    EXPECT_TRUE(Tovik::App::makeFolderWithParents(dir / "a/b/tovik"));
    EXPECT_FALSE(Tovik::App::makeFolderWithParents(""));
}

TEST(AppScriptTest, TheTitleMenuScriptLeavesAndComesBackAndEndsOnTheMenu) {
    TestSupport::TempDir dir;
    const ProgramRun run = runProgram("--headless --script " + std::string(TOVIK_TEST_FIXTURES) +
                                          "/shell/title_menu.txt --user-dir " + (dir / "user"),
                                      dir);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    std::unique_ptr<Quendal::GameScreen> menu(Tovik::ScreenLoader::buildScreen(519));
    ASSERT_TRUE(menu);
    EXPECT_NE(run.out.find("stack: [519]"), std::string::npos) << run.out;
}

TEST(AppScriptTest, ABadLineStopsTheRunBeforeItStartsAndAScreenNeverReachedFailsIt) {
    TestSupport::TempDir dir;
    const std::string bad = dir.write("bad.txt", "wait 1\n# fine\ndown 0.5\n");
    ProgramRun run = runProgram("--headless --script " + bad + " --user-dir " + (dir / "user"), dir, true);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_NE(run.out.find("script:3: down takes 2 argument(s)"), std::string::npos) << run.out;
    EXPECT_FALSE(std::filesystem::exists(dir / "user"));

    const std::string late = dir.write("late.txt", "until-top 513 0.5\n");
    run = runProgram("--headless --script " + late + " --user-dir " + (dir / "user"), dir, true);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.out.find("script:1: screen 513 not on top after 0.5"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("on top: 519"), std::string::npos) << run.out;
}

}  // namespace

