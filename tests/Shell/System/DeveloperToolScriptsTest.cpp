// The developer's tools in the built program, as docs/shell.md shows them:
// tests/fixtures/shell/test_screens.txt fires an achievement on the
// achievements test (F11), leaves it, and steps two actors on the animation
// test (F12), whose last frame is written; palette_and_pipe.txt adds a bomb
// and a pipe from the object palette, draws the pipe's path in the object
// editor and saves the level; ungroup_remote.txt takes a level's only group
// apart where the group file is the remote folder's; debug_menu_twice.txt
// presses F10 three times; show_over_title.txt pushes a payoff show over
// the title menu, which stays beneath it and is still drawn; late_tweak.txt
// plays a level of the remote folder while a line is added to its tweak file
// (or a line of the wrong type is corrected).

#include "support/PngFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace {

// The program's output (standard error, where the log goes, unbuffered,
// and standard output), each line handed to onLine as it comes.
// launcher, when given, starts the program (a command that runs the rest).
std::string run(const std::string& arguments, const TestSupport::TempDir& dir, int& exitCode,
                const std::function<void(const std::string&)>& onLine = nullptr,
                const std::string& launcher = std::string()) {
    std::filesystem::create_directories(dir / "config/tovik");
    dir.write("config/tovik/shell.json", R"({"analyticsEndpoint": "http://127.0.0.1:9/bi"})");
    const std::string command = "XDG_CONFIG_HOME=" + (dir / "config") + " " + launcher + " " +
                                std::string(TOVIK_PROGRAM) + " " + arguments + " 2>&1";
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buffer[512];
    std::string line;
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        out += buffer;
        line += buffer;
        if (line.back() != '\n') continue;
        if (onLine) onLine(line);
        line.clear();
    }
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

// first_goal's chamber, where its spout pours, as a frame of the level at
// rest shows it: from 7/80 to 24/80 of the width, 1/32 to 0.12 of the height
// (its cells (7, 5) to (23, 13), the camera a row and a bit down).
int waterPixelsInChamber(const std::string& frame) {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    if (!TestSupport::readPngRgba(frame, width, height, rgba)) return -1;
    const int x0 = width * 7 / 80, x1 = width * 24 / 80;
    const int y0 = height / 32, y1 = int(height * 0.12);
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
            // Water's body (49, 150, 168) and outline (131, 209, 221): blue
            // and green well above red, unlike the rock and the backdrop.
            count += p[2] > p[0] + 60 && p[1] > p[0] + 40;
        }
    }
    return count;
}

// A user folder whose player has an adult's age, so no age gate stands
// between the title menu and the level browser.
std::string adultPlayerFolder(const TestSupport::TempDir& dir) {
    const std::string user = dir / "user";
    std::filesystem::create_directories(user);
    std::filesystem::copy_file(std::string(TOVIK_BUNDLE) + "/Content/Tovik/Data/tovik.db", user + "/tovik.db");
    sqlite3* db = nullptr;
    if (sqlite3_open(std::string(user + "/tovik.db").c_str(), &db) == SQLITE_OK)
        sqlite3_exec(db, "UPDATE PlayerData SET EventValue=30 WHERE EventName='EDOB'", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return user;
}

// docs/shell.md: each newer copy of the tweak file retunes the running game.
// A GRAVITY line added once first_goal runs (the name is in no file when its
// water is made) turns the water upwards: read by the next poll, it reaches
// the running fluid at once, not at the next level.
TEST(DeveloperToolScriptsTest, ATweakNameFirstReadWhileALevelRunsRetunesItsWater) {
    namespace fs = std::filesystem;
    TestSupport::TempDir dir;
    fs::create_directories(dir / "remote/Content/Tovik/Levels/Sub");
    fs::create_directories(dir / "remote/Content/Tovik/Data");
    const std::string shipped = std::string(TOVIK_BUNDLE) + "/Content/Tovik/Levels/first_goal";
    fs::copy_file(shipped + ".png", dir / "remote/Content/Tovik/Levels/Sub/cave.png");
    fs::copy_file(shipped + ".xml", dir / "remote/Content/Tovik/Levels/Sub/cave.xml");
    const std::string tweak = dir / "remote/Content/Tovik/Data/tweakables.csv";
    const std::string user = adultPlayerFolder(dir);
    dir.write("remote/Content/Tovik/Data/tweakables.csv", "Name;Type;Value\n");

    // The level's terrain is read, and its water made, in the frame that logs
    // this; the tweak file's next poll comes in a later frame.
    const std::string levelRead = "createGridFromFileDataCallback";
    bool added = false;
    int exitCode = -1;
    const std::string out =
        run("--headless --dev --log-level 1 --dev-remote " + (dir / "remote") + " --script " +
                std::string(TOVIK_TEST_FIXTURES) + "/shell/late_tweak.txt --user-dir " + user +
                " --dump-frame " + (dir / "cave.png"),
            dir, exitCode, [&](const std::string& line) {
                if (added || line.find(levelRead) == std::string::npos) return;
                added = true;
                std::ofstream(tweak, std::ios::trunc) << "Name;Type;Value\nGRAVITY;vector2;-10 10\n";
                // Newer than the copy read at start, however coarse the clock.
                fs::last_write_time(tweak, fs::file_time_type::clock::now() + std::chrono::seconds(60));
            });
    EXPECT_EQ(exitCode, 0) << out;
    ASSERT_TRUE(added) << out;
    // Read while the level ran.
    const size_t read = out.find("got elements! name[GRAVITY]");
    ASSERT_NE(read, std::string::npos) << out;
    EXPECT_LT(out.find(levelRead), read);
    EXPECT_NE(out.find("stack: [513]"), std::string::npos) << out;

    // The spout's water left the chamber's floor, upwards and out of the
    // chamber's open top. (Falling, as before the line, it lies there: some
    // 9,000 of the frame's pixels.)
    EXPECT_LT(waterPixelsInChamber(dir / "cave.png"), 500);
}

// A GRAVITY line of the wrong type (a float, where the water binds a vector)
// is read before first_goal runs; the developer corrects it once the level
// runs, and the next poll turns the water upwards without a restart.
TEST(DeveloperToolScriptsTest, ATweakLineWhoseTypeIsCorrectedRetunesTheRunningWater) {
    namespace fs = std::filesystem;
    TestSupport::TempDir dir;
    fs::create_directories(dir / "remote/Content/Tovik/Levels/Sub");
    fs::create_directories(dir / "remote/Content/Tovik/Data");
    const std::string shipped = std::string(TOVIK_BUNDLE) + "/Content/Tovik/Levels/first_goal";
    fs::copy_file(shipped + ".png", dir / "remote/Content/Tovik/Levels/Sub/cave.png");
    fs::copy_file(shipped + ".xml", dir / "remote/Content/Tovik/Levels/Sub/cave.xml");
    const std::string tweak = dir / "remote/Content/Tovik/Data/tweakables.csv";
    const std::string user = adultPlayerFolder(dir);
    dir.write("remote/Content/Tovik/Data/tweakables.csv", "Name;Type;Value\nGRAVITY;float;5\n");

    const std::string levelRead = "createGridFromFileDataCallback";
    bool corrected = false;
    int exitCode = -1;
    const std::string out =
        run("--headless --dev --log-level 1 --dev-remote " + (dir / "remote") + " --script " +
                std::string(TOVIK_TEST_FIXTURES) + "/shell/late_tweak.txt --user-dir " + user +
                " --dump-frame " + (dir / "cave.png"),
            dir, exitCode, [&](const std::string& line) {
                if (corrected || line.find(levelRead) == std::string::npos) return;
                corrected = true;
                std::ofstream(tweak, std::ios::trunc) << "Name;Type;Value\nGRAVITY;vector2;-10 10\n";
                fs::last_write_time(tweak, fs::file_time_type::clock::now() + std::chrono::seconds(60));
            });
    EXPECT_EQ(exitCode, 0) << out;
    ASSERT_TRUE(corrected) << out;
    // Both lines were read (the program's standard output, where they are
    // printed, is not kept in step with its log).
    EXPECT_NE(out.find("got elements! name[GRAVITY]  datatype[float]"), std::string::npos) << out;
    EXPECT_NE(out.find("got elements! name[GRAVITY]  datatype[vector2]"), std::string::npos) << out;
    EXPECT_NE(out.find("stack: [513]"), std::string::npos) << out;
    // Falling, as the wrong line left it, the water lies on the chamber's
    // floor (some 9,000 pixels); turned upwards it has left.
    EXPECT_LT(waterPixelsInChamber(dir / "cave.png"), 500);
}

// The object editor's save is what is read next: the definition opened
// again and the palette's preview both have the shape added before SAVE.
TEST(DeveloperToolScriptsTest, ADefinitionSavedInTheObjectEditorIsTheOneTheEditorAndThePaletteReadNext) {
    TestSupport::TempDir dir;
    std::filesystem::create_directories(dir / "remote/Content/Tovik/Levels");
    std::filesystem::copy_file(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Levels/stars_and_switches.png",
                               dir / "remote/Content/Tovik/Levels/stars_and_switches.png");
    const std::string user = adultPlayerFolder(dir);
    int exitCode = -1;
    const std::string out = run("--headless --dev --log-level 1 --dev-remote " + (dir / "remote") + " --script " +
                                    std::string(TOVIK_TEST_FIXTURES) + "/shell/object_editor_save.txt --user-dir " +
                                    user,
                                dir, exitCode);
    ASSERT_EQ(exitCode, 0) << out;
    EXPECT_NE(out.find("stack: [508 511]"), std::string::npos) << out;
    // Both copies of the save hold two shapes.
    for (const std::string& file : {user + "/Tovik/Objects/bomb.hs", dir / "remote/Content/Tovik/Objects/bomb.hs"}) {
        const std::string saved = fileText(file);
        size_t shapes = 0;
        for (size_t at = saved.find("<Shape>"); at != std::string::npos; at = saved.find("<Shape>", at + 1)) ++shapes;
        EXPECT_EQ(shapes, 2u) << file << "\n" << saved;
    }
    const std::string opened = "ObjectEditor got object: /Tovik/Objects/bomb.hs";
    const size_t first = out.find(opened);
    ASSERT_NE(first, std::string::npos) << out;
    EXPECT_EQ(out.compare(first, opened.size() + 11, opened + " (1 shapes)"), 0) << out.substr(first, 80);
    const size_t again = out.find(opened, first + 1);
    ASSERT_NE(again, std::string::npos) << out;
    EXPECT_EQ(out.compare(again, opened.size() + 11, opened + " (2 shapes)"), 0) << out.substr(again, 80);
    const size_t preview = out.find("palette: /Tovik/Objects/bomb.hs at ", again);
    ASSERT_NE(preview, std::string::npos) << out;
    EXPECT_NE(out.substr(preview, out.find('\n', preview) - preview).find("(2 shapes)"), std::string::npos)
        << out.substr(preview, 80);
}

// Back and LOAD drop the session's edits: with an edit not saved they ask
// first, No keeps it, Yes drops it, and with nothing to drop back leaves at
// once. The script waits for each question (506); none saved anything.
TEST(DeveloperToolScriptsTest, BackAndLoadAskBeforeDroppingEditsNotSaved) {
    TestSupport::TempDir dir;
    std::filesystem::create_directories(dir / "remote/Content/Tovik/Levels");
    std::filesystem::copy_file(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Levels/stars_and_switches.png",
                               dir / "remote/Content/Tovik/Levels/stars_and_switches.png");
    const std::string user = adultPlayerFolder(dir);
    int exitCode = -1;
    const std::string out = run("--headless --dev --dev-remote " + (dir / "remote") + " --script " +
                                    std::string(TOVIK_TEST_FIXTURES) + "/shell/unsaved_edits.txt --user-dir " + user,
                                dir, exitCode);
    EXPECT_EQ(exitCode, 0) << out;
    EXPECT_NE(out.find("stack: [509]"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(user + "/Tovik/Levels/stars_and_switches.xml"));
    EXPECT_FALSE(std::filesystem::exists(dir / "remote/Content/Tovik/Levels/stars_and_switches.xml"));
}

// A remote folder that refuses the copy of a save (its level folder
// read-only) holds an older copy of the level: the level opened again is the
// one saved, its bomb where it was dragged, as the editor's selection mark
// there shows.
TEST(DeveloperToolScriptsTest, ALevelSavedWhileTheRemoteFolderRefusedTheCopyOpensAsSaved) {
    namespace fs = std::filesystem;
    TestSupport::TempDir dir;
    const std::string levels = dir / "remote/Content/Tovik/Levels";
    fs::create_directories(levels);
    const std::string shipped = std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Levels/stars_and_switches";
    fs::copy_file(shipped + ".png", levels + "/stars_and_switches.png");
    fs::copy_file(shipped + ".xml", levels + "/stars_and_switches.xml");
    const std::string user = adultPlayerFolder(dir);
    fs::permissions(levels, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Root writes into a read-only folder unless it gives up the capability.
    const std::string launcher = geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search" : "";
    int exitCode = -1;
    const std::string out = run("--headless --dev --dev-remote " + (dir / "remote") + " --script " +
                                    std::string(TOVIK_TEST_FIXTURES) + "/shell/refused_remote_copy.txt --user-dir " +
                                    user + " --dump-frame " + (dir / "editor.png"),
                                dir, exitCode, nullptr, launcher);
    fs::permissions(levels, fs::perms::owner_write, fs::perm_options::add);
    ASSERT_EQ(exitCode, 0) << out;
    EXPECT_NE(out.find("Dropbox upload failed"), std::string::npos) << out;
    EXPECT_NE(out.find("stack: [508]"), std::string::npos) << out;
    // The remote copy is still the bundle's; the user folder's has the edit.
    EXPECT_EQ(fileText(levels + "/stars_and_switches.xml"), fileText(shipped + ".xml"));
    EXPECT_NE(fileText(user + "/Tovik/Levels/stars_and_switches.xml"), fileText(shipped + ".xml"));
    // The editor's green selection box round the bomb's new place.
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(TestSupport::readPngRgba(dir / "editor.png", width, height, rgba));
    ASSERT_EQ(width, 640);
    int green = 0;
    for (int y = 540; y < 620; ++y) {
        for (int x = 335; x < 415; ++x) {
            const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
            if (p[1] > 200 && p[0] < 80 && p[2] < 80) ++green;
        }
    }
    EXPECT_GT(green, 40);
}

}  // namespace
