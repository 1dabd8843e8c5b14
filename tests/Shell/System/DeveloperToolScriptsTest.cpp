// The developer's tools in the built program, as docs/shell.md shows them:
// tests/fixtures/shell/test_screens.txt fires an achievement on the
// achievements test (F11), leaves it, and steps two actors on the animation
// test (F12), whose last frame is written; palette_and_pipe.txt adds a bomb
// and a pipe from the object palette, draws the pipe's path in the object
// editor and saves the level; ungroup_remote.txt takes a level's only group
// apart where the group file is the remote folder's; debug_menu_twice.txt
// presses F10 three times; show_over_title.txt pushes a payoff show over
// the title menu, which stays beneath it and is still drawn.

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string run(const std::string& arguments, const TestSupport::TempDir& dir, int& exitCode) {
    std::filesystem::create_directories(dir / "config/tovik");
    dir.write("config/tovik/shell.json", R"({"analyticsEndpoint": "http://127.0.0.1:9/bi"})");
    const std::string command =
        "XDG_CONFIG_HOME=" + (dir / "config") + " " + std::string(TOVIK_PROGRAM) + " " + arguments + " 2>&1";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
    const int status = pclose(pipe);
    exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return out;
}

// Rows of the achievements table with progress left.
int achievementsWithProgress(const std::string& database) {
    sqlite3* db = nullptr;
    int count = -1;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* row = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM Achievements WHERE PercentComplete > 0", -1, &row,
                               nullptr) == SQLITE_OK &&
            sqlite3_step(row) == SQLITE_ROW) {
            count = sqlite3_column_int(row, 0);
        }
        sqlite3_finalize(row);
    }
    sqlite3_close(db);
    return count;
}

TEST(DeveloperToolScriptsTest, BothTestScreensRunAndTheLastFrameIsDrawnWithoutAnError) {
    TestSupport::TempDir dir;
    int exitCode = -1;
    const std::string out = run("--headless --dev --script " + std::string(TOVIK_TEST_FIXTURES) +
                                    "/shell/test_screens.txt --user-dir " + (dir / "user") + " --dump-frame " +
                                    (dir / "anim.png"),
                                dir, exitCode);
    EXPECT_EQ(exitCode, 0) << out;
    EXPECT_NE(out.find("stack: [527 502]"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(dir / "anim.png"));
    // The test build's bundle has no packed texture archive; nothing else may complain.
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("ERROR") != std::string::npos && line.find("qndtex.bin") == std::string::npos) {
            ADD_FAILURE() << line;
        }
    }
    EXPECT_EQ(achievementsWithProgress(dir / "user/tovik.db"), 0);
}

TEST(DeveloperToolScriptsTest, APaletteBombAndAPipeWithItsDrawnPathAreSavedWithTheLevel) {
    TestSupport::TempDir dir;
    int exitCode = -1;
    // The remote folder's one level heads the browser's list, however many
    // levels the bundle holds.
    std::filesystem::create_directories(dir / "remote/Content/Tovik/Levels");
    std::filesystem::copy_file(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Levels/stars_and_switches.png",
                               dir / "remote/Content/Tovik/Levels/stars_and_switches.png");
    const std::string out = run("--headless --dev --dev-remote " + (dir / "remote") + " --script " +
                                    std::string(TOVIK_TEST_FIXTURES) + "/shell/palette_and_pipe.txt --user-dir " +
                                    (dir / "user"),
                                dir, exitCode);
    EXPECT_EQ(exitCode, 0) << out;
    // The browser gave way to the editor, as the game builds its stack.
    EXPECT_NE(out.find("stack: [508]"), std::string::npos) << out;
    std::ifstream in(dir / "user/Tovik/Levels/stars_and_switches.xml");
    std::stringstream text;
    text << in.rdbuf();
    const std::string saved = text.str();
    ASSERT_FALSE(saved.empty()) << out;
    // The level's own objects keep their names; the new ones take fresh ones.
    const size_t bomb = saved.find("<Object name=\"Bomb");
    ASSERT_NE(bomb, std::string::npos) << saved;
    EXPECT_NE(saved.find("/Tovik/Objects/bomb.hs", bomb), std::string::npos) << saved;
    const size_t pipe = saved.find("<Object name=\"Pipe");
    ASSERT_NE(pipe, std::string::npos) << saved;
    const std::string key = "name=\"PathPoints\" value=\"";
    const size_t path = saved.find(key, pipe);
    ASSERT_NE(path, std::string::npos) << saved;
    // Two points, dragged apart on both sides of the pipe's centre.
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    ASSERT_EQ(std::sscanf(saved.c_str() + path + key.size(), "%f %f,%f %f", &x0, &y0, &x1, &y1), 4) << saved;
    EXPECT_LT(x0, -3.0f);
    EXPECT_GT(x1, 3.0f);
    EXPECT_NEAR(x0 + x1, 0.0f, 1e-3f);
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The next load reads the remote folder's group file first: a save that only
// took the user folder's copy away would bring the group back.
TEST(DeveloperToolScriptsTest, AGroupTakenApartStaysApartInTheRemoteFolder) {
    TestSupport::TempDir dir;
    int exitCode = -1;
    const std::string levels = dir / "remote/Content/Tovik/Levels";
    std::filesystem::create_directories(levels);
    std::filesystem::copy_file(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Levels/stars_and_switches.png",
                               levels + "/stars_and_switches.png");
    const std::string groups = levels + "/stars_and_switches.editordata";
    dir.write("remote/Content/Tovik/Levels/stars_and_switches.editordata",
              "<LevelData><Groups><Group><Object name=\"bomb\"/><Object name=\"switch\"/></Group></Groups>"
              "</LevelData>");
    const std::string out = run("--headless --dev --dev-remote " + (dir / "remote") + " --script " +
                                    std::string(TOVIK_TEST_FIXTURES) + "/shell/ungroup_remote.txt --user-dir " +
                                    (dir / "user"),
                                dir, exitCode);
    EXPECT_EQ(exitCode, 0) << out;
    EXPECT_NE(out.find("stack: [508]"), std::string::npos) << out;
    // The save reached the remote folder.
    EXPECT_NE(fileText(levels + "/stars_and_switches.xml").find("<Object name=\"bomb\""), std::string::npos) << out;
    const std::string remote = fileText(groups);
    EXPECT_EQ(remote.find("<Group>"), std::string::npos) << remote;
    EXPECT_EQ(remote.find("bomb"), std::string::npos) << remote;
    const std::string user = fileText(dir / "user/Tovik/Levels/stars_and_switches.editordata");
    EXPECT_EQ(user.find("bomb"), std::string::npos) << user;
}

// F10 opens the debug menu and closes it again: the script waits for the
// title menu on top between the presses, so a second menu stacked over the
// first would time it out.
TEST(DeveloperToolScriptsTest, ASecondF10ClosesTheDebugMenu) {
    TestSupport::TempDir dir;
    int exitCode = -1;
    const std::string out = run("--headless --dev --script " + std::string(TOVIK_TEST_FIXTURES) +
                                    "/shell/debug_menu_twice.txt --user-dir " + (dir / "user"),
                                dir, exitCode);
    EXPECT_EQ(exitCode, 0) << out;
    EXPECT_NE(out.find("stack: [519 505]"), std::string::npos) << out;
}

// The show frees the characters it does not need when it loads, while the
// title menu under it still draws its own: run under the sanitizers, a freed
// actor drawn ends the program.
TEST(DeveloperToolScriptsTest, AShowPushedOverTheTitleMenuPlaysWhileTheMenuBelowIsDrawn) {
    TestSupport::TempDir dir;
    int exitCode = -1;
    const std::string out = run("--headless --dev --script " + std::string(TOVIK_TEST_FIXTURES) +
                                    "/shell/show_over_title.txt --user-dir " + (dir / "user") + " --dump-frame " +
                                    (dir / "show.png"),
                                dir, exitCode);
    EXPECT_EQ(exitCode, 0) << out;
    EXPECT_EQ(out.find("AddressSanitizer"), std::string::npos) << out;
    EXPECT_NE(out.find("stack: [519 524]"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(dir / "show.png"));
}

}  // namespace
