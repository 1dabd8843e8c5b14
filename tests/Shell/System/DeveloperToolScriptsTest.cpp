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
// (or a line of the wrong type is corrected); goal_delete.txt taps
// first_goal's goal in the editor, deletes and saves; scratch_level.txt
// builds, links, saves and test-plays a level from an empty terrain;
// f9_unsaved_edits.txt presses F9 over an edit not saved; push_editor.txt
// pushes the level editor over the title menu; agents_play_load_play.txt
// test-plays an agents level, LOADs it and plays it again;
// save_unread_generator.txt saves a level whose generator did not load;
// f9_no_in_object_editor.txt answers No to F9 over the object editor.

#include "ProgramRuns.h"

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
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace ProgramRuns;

namespace {

// Pixels of an RGBA picture's rectangle [x0, x1) x [y0, y1) that match.
int countPixels(const std::vector<uint8_t>& rgba, int width, int x0, int y0, int x1, int y1,
                const std::function<bool(const uint8_t*)>& matches) {
    int count = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) count += matches(&rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]) ? 1 : 0;
    }
    return count;
}

// The editor's selection box is drawn in a bright green.
bool isSelectionGreen(const uint8_t* p) { return p[1] > 200 && p[0] < 80 && p[2] < 80; }

// The program's output, its log joined, each line handed to onLine as it comes.
// launcher, when given, starts the program (a command that runs the rest).
std::string run(const std::string& arguments, const TestSupport::TempDir& dir, int& exitCode,
                const std::function<void(const std::string&)>& onLine = nullptr,
                const std::string& launcher = std::string()) {
    const ProgramRuns::ProgramRun done =
        ProgramRuns::runProgram(arguments, dir, {.withErrors = true, .onLine = onLine, .launcher = launcher});
    exitCode = done.exitCode;
    return done.out;
}

// A developer run of the play script tests/fixtures/shell/<script> by a
// player with the shipped database in dir's "user" folder, made here. more
// holds the run's own arguments (a remote folder, a log level, a frame to
// write); onLine and launcher are as run's.
std::string runDevScript(const std::string& script, const TestSupport::TempDir& dir, int& exitCode,
                         const std::string& more = std::string(),
                         const std::function<void(const std::string&)>& onLine = nullptr,
                         const std::string& launcher = std::string()) {
    return run("--headless --dev " + more + " --script " + std::string(TOVIK_TEST_FIXTURES) + "/shell/" + script +
                   " --user-dir " + userFolderWithShippedDatabase(dir),
               dir, exitCode, onLine, launcher);
}

// Serves the shipped picture of level (a file name without its folder) from
// dir's remote folder, the one level there: the browser's list begins with it.
void serveLevelImage(const TestSupport::TempDir& dir, const std::string& level) {
    std::filesystem::create_directories(dir / "remote/Content/Tovik/Levels");
    std::filesystem::copy_file(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Levels/" + level,
                               dir / ("remote/Content/Tovik/Levels/" + level));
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
    // The test build's bundle has no packed texture archive, and a slow machine
    // may try an analytics batch on the run's closed port; nothing else may complain.
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.find("ERROR") != std::string::npos && line.find("qndtex.bin") == std::string::npos &&
            line.find(ProgramRuns::kClosedService) == std::string::npos) {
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
    serveLevelImage(dir, "stars_and_switches.png");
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

// The next load reads the remote folder's group file first: a save that only
// took the user folder's copy away would bring the group back.
TEST(DeveloperToolScriptsTest, AGroupTakenApartStaysApartInTheRemoteFolder) {
    TestSupport::TempDir dir;
    int exitCode = -1;
    const std::string levels = dir / "remote/Content/Tovik/Levels";
    serveLevelImage(dir, "stars_and_switches.png");
    const std::string groups = levels + "/stars_and_switches.editordata";
    dir.write("remote/Content/Tovik/Levels/stars_and_switches.editordata",
              "<LevelData><Groups><Group><Object name=\"bomb\"/><Object name=\"switch\"/></Group></Groups>"
              "</LevelData>");
    const std::string out = runDevScript("ungroup_remote.txt", dir, exitCode, "--dev-remote " + (dir / "remote"));
    EXPECT_EQ(exitCode, 0) << out;
    EXPECT_NE(out.find("stack: [508]"), std::string::npos) << out;
    // The save reached the remote folder.
    EXPECT_NE(TestSupport::readText(levels + "/stars_and_switches.xml").find("<Object name=\"bomb\""), std::string::npos) << out;
    const std::string remote = TestSupport::readText(groups);
    EXPECT_EQ(remote.find("<Group>"), std::string::npos) << remote;
    EXPECT_EQ(remote.find("bomb"), std::string::npos) << remote;
    const std::string user = TestSupport::readText(dir / "user/Tovik/Levels/stars_and_switches.editordata");
    EXPECT_EQ(user.find("bomb"), std::string::npos) << user;
}

// F10 opens the debug menu and closes it again: the script waits for the
// title menu on top between the presses, so a second menu stacked over the
// first would time it out.
TEST(DeveloperToolScriptsTest, ASecondF10ClosesTheDebugMenu) {
    TestSupport::TempDir dir;
    int exitCode = -1;
    const std::string out = runDevScript("debug_menu_twice.txt", dir, exitCode);
    EXPECT_EQ(exitCode, 0) << out;
    EXPECT_NE(out.find("stack: [519 505]"), std::string::npos) << out;
}

// The show frees the characters it does not need when it loads, while the
// title menu under it still draws its own: run under the sanitizers, a freed
// actor drawn ends the program.
TEST(DeveloperToolScriptsTest, AShowPushedOverTheTitleMenuPlaysWhileTheMenuBelowIsDrawn) {
    TestSupport::TempDir dir;
    int exitCode = -1;
    const std::string out = runDevScript("show_over_title.txt", dir, exitCode, "--dump-frame " + (dir / "show.png"));
    EXPECT_EQ(exitCode, 0) << out;
    EXPECT_EQ(out.find("AddressSanitizer"), std::string::npos) << out;
    EXPECT_NE(out.find("stack: [519 524]"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(dir / "show.png"));
}

// The developer line "push 508" over the title menu opens the level editor
// alone, as the level browser does: left beneath it, the menu's interface was
// drawn over the editor's level, and the frame showed the title menu.
TEST(DeveloperToolScriptsTest, TheLevelEditorPushedOverTheTitleMenuOpensAlone) {
    TestSupport::TempDir dir;
    int exitCode = -1;
    const std::string out = runDevScript("push_editor.txt", dir, exitCode);
    EXPECT_EQ(exitCode, 0) << out;
    EXPECT_NE(out.find("dump editor.png: stack: [508]"), std::string::npos) << out;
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

// A tap on first_goal's goal, where its door stands, selects the goal, not
// the door the goal makes itself; DEL then takes both, and the generator's
// link to the door goes with them. A door deleted on its own would leave the
// goal with nothing to wait for: the saved level was won within a second of
// play, with no digging.
TEST(DeveloperToolScriptsTest, DeletingWhatATapOnTheGoalSelectsNeverLeavesALevelWonWithoutDigging) {
    namespace fs = std::filesystem;
    TestSupport::TempDir dir;
    int exitCode = -1;
    const std::string out = runDevScript("goal_delete.txt", dir, exitCode);
    EXPECT_EQ(exitCode, 0) << out;
    const std::string user = dir / "user";
    const std::string saved = TestSupport::readText(user + "/Tovik/Levels/first_goal.xml");
    ASSERT_NE(saved.find("<Object name=\"gen\""), std::string::npos) << out << saved;
    EXPECT_EQ(saved.find("<Object name=\"goal\""), std::string::npos) << "the tap selected the goal\n" << saved;

    fs::create_directories(dir / "level");
    fs::copy_file(std::string(TOVIK_BUNDLE) + "/Content/Tovik/Levels/first_goal.png", dir / "level/first_goal.png");
    fs::copy_file(user + "/Tovik/Levels/first_goal.xml", dir / "level/first_goal.xml");
    const std::string played = simulateLevel(dir / "level/first_goal.png", 240);
    ASSERT_NE(played.find("\nlost "), std::string::npos) << played;
    EXPECT_NE(played.find("\nwon 0\n"), std::string::npos) << played;
}

// scratch_level.txt builds a level in the editor from an empty terrain,
// every object from the palette: each is of its kind at once, so LINK joins
// what a loaded level's objects join before any save, the save writes each
// kind and link, and test play wins the level (the spout pours into the
// connector, which feeds the generator lighting the goal's door).
TEST(DeveloperToolScriptsTest, ALevelBuiltFromAnEmptyTerrainIsSavedWithItsKindsAndLinksAndWon) {
    TestSupport::TempDir dir;
    std::filesystem::create_directories(dir / "remote/Content/Tovik/Levels");
    TestSupport::PngPicture empty;
    empty.width = 80;
    empty.height = 120;
    empty.colorType = PNG_COLOR_TYPE_RGB;
    empty.samples.assign(size_t(empty.width) * empty.height * 3, 255);
    const std::vector<uint8_t> png = TestSupport::writePngFile(empty);
    dir.write("remote/Content/Tovik/Levels/scratch.png", std::string(png.begin(), png.end()));
    int exitCode = -1;
    const std::string out =
        runDevScript("scratch_level.txt", dir, exitCode, "--log-level 1 --dev-remote " + (dir / "remote"));
    EXPECT_EQ(exitCode, 0) << ProgramRuns::lastLines(out);
    EXPECT_NE(out.find("stack: [508 513]"), std::string::npos);

    // Each object by its definition: the kind and the link it was saved with.
    const std::string saved = TestSupport::readText(dir / "user/Tovik/Levels/scratch.xml");
    std::map<std::string, std::string> names, blocks;  // by definition file
    for (size_t at = saved.find("<Object name=\""); at != std::string::npos; at = saved.find("<Object name=\"", at + 1)) {
        const std::string block = saved.substr(at, saved.find("</Object>", at) - at);
        const std::string file = propertyValue(block, "Filename");
        names[file] = block.substr(14, block.find('"', 14) - 14);
        blocks[file] = block;
    }
    struct Made {
        const char* file;
        const char* type;
        const char* linkKey;  // nullptr: none
        const char* linkTo;   // a definition file, or a name the load gives
    } made[] = {
        {"/Tovik/Objects/open_spout.hs", "spout", nullptr, nullptr},
        {"/Tovik/Objects/connector.hs", "spout", "ConnectedGenerator0", "/Tovik/Objects/generator.hs"},
        {"/Tovik/Objects/generator.hs", "generator", "ConnectedDoor0", "PORTAL_DOOR_0"},
        {"/Tovik/Objects/portal.hs", "portal", nullptr, nullptr},
        {"/Tovik/Objects/basic_drain.hs", "spout", nullptr, nullptr},
        {"/Tovik/Objects/fan.hs", "fan", "ConnectedSpout", "/Tovik/Objects/basic_drain.hs"},
        {"/Tovik/Objects/star.hs", "star", nullptr, nullptr},
        {"/Tovik/Objects/switch_flip.hs", "switch", "ConnectedObject0", "/Tovik/Objects/door.hs"},
        {"/Tovik/Objects/door.hs", "door", nullptr, nullptr},
    };
    for (const Made& m : made) {
        SCOPED_TRACE(m.file);
        ASSERT_EQ(blocks.count(m.file), 1u) << saved;
        EXPECT_EQ(propertyValue(blocks[m.file], "Type"), m.type);
        if (m.linkKey == nullptr) continue;
        const std::string target = names.count(m.linkTo) != 0 ? names[m.linkTo] : std::string(m.linkTo);
        EXPECT_EQ(propertyValue(blocks[m.file], m.linkKey), target) << blocks[m.file];
    }
    // Test play reports the win as the game reports every success.
    EXPECT_NE(out.find("action = <string: success>"), std::string::npos) << "the level was not won";
}

// docs/shell.md: each newer copy of the tweak file retunes the running game.
// A GRAVITY line that turns the water upwards, written once first_goal runs,
// is read by the next poll and reaches the running fluid at once, not at the
// next level: whether the name was in no file when the water was made, or
// in a line of the wrong type (a float, where the water binds a vector) read
// before the level and corrected while it runs.
TEST(DeveloperToolScriptsTest, ATweakLineWrittenWhileALevelRunsRetunesItsWater) {
    namespace fs = std::filesystem;
    struct Case {
        const char* label;
        const char* tweaksAtStart;
        // Each printed once its line is read (the program's standard output,
        // where they are printed, is not kept in step with its log).
        std::vector<std::string> read;
    };
    const Case cases[] = {
        {.label = "a name first read while the level runs",
         .tweaksAtStart = "Name;Type;Value\n",
         .read = {"got elements! name[GRAVITY]  datatype[vector2]"}},
        {.label = "a line whose type is corrected while the level runs",
         .tweaksAtStart = "Name;Type;Value\nGRAVITY;float;5\n",
         .read = {"got elements! name[GRAVITY]  datatype[float]", "got elements! name[GRAVITY]  datatype[vector2]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestSupport::TempDir dir;
        fs::create_directories(dir / "remote/Content/Tovik/Levels/Sub");
        fs::create_directories(dir / "remote/Content/Tovik/Data");
        const std::string shipped = std::string(TOVIK_BUNDLE) + "/Content/Tovik/Levels/first_goal";
        fs::copy_file(shipped + ".png", dir / "remote/Content/Tovik/Levels/Sub/cave.png");
        fs::copy_file(shipped + ".xml", dir / "remote/Content/Tovik/Levels/Sub/cave.xml");
        const std::string tweak = dir.write("remote/Content/Tovik/Data/tweakables.csv", c.tweaksAtStart);

        // The level's terrain is read, and its water made, in the frame that
        // logs this; the tweak file's next poll comes five seconds of the
        // stepped clock later. The program stands still while the line is
        // written (the runner stops it while onLine runs), so the write is in
        // place for that poll however fast the machine draws.
        const std::string levelRead = "createGridFromFileDataCallback";
        bool written = false;
        int exitCode = -1;
        const std::string out = runDevScript(
            "late_tweak.txt", dir, exitCode,
            "--log-level 1 --dev-remote " + (dir / "remote") + " --dump-frame " + (dir / "cave.png"),
            [&](const std::string& line) {
                if (written || line.find(levelRead) == std::string::npos) return;
                written = true;
                std::ofstream(tweak, std::ios::trunc) << "Name;Type;Value\nGRAVITY;vector2;-10 10\n";
                // Newer than the copy read at start, however coarse the clock.
                fs::last_write_time(tweak, fs::file_time_type::clock::now() + std::chrono::seconds(60));
            });
        EXPECT_EQ(exitCode, 0) << out;
        ASSERT_TRUE(written) << out;
        for (const std::string& line : c.read) EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
        EXPECT_NE(out.find("stack: [513]"), std::string::npos) << out;
        // The spout's water left the chamber's floor, upwards and out of the
        // chamber's open top. (Falling, as before the line, it lies there:
        // some 9,000 of the frame's pixels.)
        EXPECT_LT(waterPixelsInChamber(dir / "cave.png"), 500);
    }
}

// The object editor's save is what is read next: the definition opened
// again and the palette's preview both have the shape added before SAVE.
TEST(DeveloperToolScriptsTest, ADefinitionSavedInTheObjectEditorIsTheOneTheEditorAndThePaletteReadNext) {
    TestSupport::TempDir dir;
    serveLevelImage(dir, "stars_and_switches.png");
    int exitCode = -1;
    const std::string out =
        runDevScript("object_editor_save.txt", dir, exitCode, "--log-level 1 --dev-remote " + (dir / "remote"));
    ASSERT_EQ(exitCode, 0) << out;
    const std::string user = dir / "user";
    EXPECT_NE(out.find("stack: [508 511]"), std::string::npos) << out;
    // Both copies of the save hold two shapes.
    for (const std::string& file : {user + "/Tovik/Objects/bomb.hs", dir / "remote/Content/Tovik/Objects/bomb.hs"}) {
        const std::string saved = TestSupport::readText(file);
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

// Back, LOAD and F9 drop the session's edits: with an edit not saved they
// ask first, No keeps it, Yes drops it, and with nothing to drop back leaves
// at once. Each script waits for each question (506); none saved anything.
TEST(DeveloperToolScriptsTest, BackLoadAndF9AskBeforeDroppingEditsNotSaved) {
    for (const char* script : {"unsaved_edits.txt", "f9_unsaved_edits.txt"}) {
        SCOPED_TRACE(script);
        TestSupport::TempDir dir;
        serveLevelImage(dir, "stars_and_switches.png");
        int exitCode = -1;
        const std::string out = runDevScript(script, dir, exitCode, "--dev-remote " + (dir / "remote"));
        EXPECT_EQ(exitCode, 0) << out;
        EXPECT_NE(out.find("stack: [509]"), std::string::npos) << out;
        EXPECT_FALSE(std::filesystem::exists(dir / "user/Tovik/Levels/stars_and_switches.xml"));
        EXPECT_FALSE(std::filesystem::exists(dir / "remote/Content/Tovik/Levels/stars_and_switches.xml"));
    }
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
    fs::permissions(levels, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // Root writes into a read-only folder unless it gives up the capability.
    const std::string launcher = geteuid() == 0 ? "setpriv --bounding-set=-dac_override,-dac_read_search" : "";
    int exitCode = -1;
    const std::string out = runDevScript("refused_remote_copy.txt", dir, exitCode,
                                         "--dev-remote " + (dir / "remote") + " --dump-frame " + (dir / "editor.png"),
                                         nullptr, launcher);
    fs::permissions(levels, fs::perms::owner_write, fs::perm_options::add);
    ASSERT_EQ(exitCode, 0) << out;
    EXPECT_NE(out.find("Dropbox upload failed"), std::string::npos) << out;
    EXPECT_NE(out.find("stack: [508]"), std::string::npos) << out;
    // The remote copy is still the bundle's; the user folder's has the edit.
    EXPECT_EQ(TestSupport::readText(levels + "/stars_and_switches.xml"), TestSupport::readText(shipped + ".xml"));
    EXPECT_NE(TestSupport::readText(dir / "user/Tovik/Levels/stars_and_switches.xml"),
              TestSupport::readText(shipped + ".xml"));
    // The editor's green selection box round the bomb's new place.
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(TestSupport::readPngRgba(dir / "editor.png", width, height, rgba));
    ASSERT_EQ(width, 640);
    EXPECT_GT(countPixels(rgba, width, 335, 540, 415, 620, isSelectionGreen), 40);
}

// An object whose definition no install has is kept unread by the editor,
// and so is the link to it or to what it makes (a goal's door), and the
// generator kept unread still lights the goal, so SAVE does not warn of one
// no generator lights: restored, the saved level is won as the original is,
// with the original's dig and not without it.
TEST(DeveloperToolScriptsTest, ALinkToAnObjectTheEditorCouldNotReadIsSavedAndTheLevelWonOnceItReads) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        std::string known;    // the definition the level names (its first use is replaced)
        std::string missing;  // in its place, one no install has
        const char* linker;   // the object holding the link
        const char* key;
        const char* target;
        // Made in the shipped level first: each text replaced by the other.
        std::vector<std::pair<std::string, std::string>> edits = {};
    };
    // A second generator after the goal's, lit by nothing and lighting nothing.
    const std::string secondGenerator =
        "<Object name=\"gen2\"><GridLocation value=\"70,20\"/><Properties>"
        "<Property name=\"Type\" value=\"generator\"/>"
        "<Property name=\"Filename\" value=\"/Tovik/Objects/generator.hs\"/></Properties></Object></Objects>";
    const Case cases[] = {
        {.name = "the intake's generator",
         .known = "/Tovik/Objects/generator.hs",
         .missing = "/Tovik/Objects/generator_v2.hs",
         .linker = "intake",
         .key = "ConnectedGenerator0",
         .target = "gen"},
        // The intake feeds its first generator: had the live second taken
        // the kept link's number, the goal's generator would get no water.
        {.name = "the intake's first generator beside a second that reads",
         .known = "/Tovik/Objects/generator.hs",
         .missing = "/Tovik/Objects/generator_v2.hs",
         .linker = "intake",
         .key = "ConnectedGenerator0",
         .target = "gen",
         .edits = {{"<Property name=\"ConnectedGenerator0\" value=\"gen\"/>",
                    "<Property name=\"ConnectedGenerator0\" value=\"gen\"/>"
                    "<Property name=\"ConnectedGenerator1\" value=\"gen2\"/>"},
                   {"</Objects>", secondGenerator}}},
        {.name = "the generator's door of the goal",
         .known = "/Tovik/Objects/portal.hs",
         .missing = "/Tovik/Objects/portal_v2.hs",
         .linker = "gen",
         .key = "ConnectedDoor0",
         .target = "PORTAL_DOOR_0"},
    };
    const std::string shipped = std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Levels/agents_drop_in";
    const std::string original = TestSupport::readText(shipped + ".xml");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir dir;
        const std::string levels = dir / "remote/Content/Tovik/Levels";
        fs::create_directories(levels);
        fs::copy_file(shipped + ".png", levels + "/agents_drop_in.png");
        std::string broken = original;
        for (const auto& [from, to] : c.edits) {
            ASSERT_NE(broken.find(from), std::string::npos) << from;
            broken.replace(broken.find(from), from.size(), to);
        }
        ASSERT_NE(broken.find(c.known), std::string::npos);
        broken.replace(broken.find(c.known), c.known.size(), c.missing);
        {
            std::ofstream out(levels + "/agents_drop_in.xml");
            out << broken;
        }
        int exitCode = -1;
        const std::string out =
            runDevScript("save_unread_generator.txt", dir, exitCode, "--dev-remote " + (dir / "remote"));
        ASSERT_EQ(exitCode, 0) << out;
        EXPECT_EQ(out.find("No generator lights goal"), std::string::npos) << out;
        std::string saved = TestSupport::readText(dir / "user/Tovik/Levels/agents_drop_in.xml");
        const size_t linker = saved.find("<Object name=\"" + std::string(c.linker) + "\"");
        ASSERT_NE(linker, std::string::npos) << out << saved;
        EXPECT_EQ(propertyValue(objectBlock(saved, c.linker), c.key), c.target) << saved;

        const size_t at = saved.find(c.missing);
        ASSERT_NE(at, std::string::npos) << "the object is kept as read\n" << saved;
        saved.replace(at, c.missing.size(), c.known);
        fs::create_directories(dir / "level");
        fs::copy_file(shipped + ".png", dir / "level/agents_drop_in.png");
        {
            std::ofstream level(dir / "level/agents_drop_in.xml");
            level << saved;
        }
        const std::string dig = std::string(TOVIK_SOURCE_DIR) + "/tools/levelpaint/sources/agents_drop_in.dig";
        const std::string played = simulateLevel(dir / "level/agents_drop_in.png", 1200, "--dig " + dig);
        EXPECT_NE(played.find("\nwon 1\n"), std::string::npos) << played;
        // Not before the dig: a goal no generator lights is won at once.
        const std::string idle = simulateLevel(dir / "level/agents_drop_in.png", 240);
        EXPECT_NE(idle.find("\nwon 0\n"), std::string::npos) << idle;
    }
}

// F9 over the object editor asks about the edit not saved; after No and
// back, the level editor shows the level in the view it had, the moved
// bomb's green selection box where it was dragged, not the object editor's
// close view of the origin, where only the backdrop shows.
TEST(DeveloperToolScriptsTest, NoToF9OverTheObjectEditorGivesBackTheLevelInItsOwnView) {
    TestSupport::TempDir dir;
    serveLevelImage(dir, "stars_and_switches.png");
    int exitCode = -1;
    const std::string out =
        runDevScript("f9_no_in_object_editor.txt", dir, exitCode,
                     "--dev-remote " + (dir / "remote") + " --dump-frame " + (dir / "editor.png"));
    ASSERT_EQ(exitCode, 0) << out;
    EXPECT_NE(out.find("stack: [508]"), std::string::npos) << out;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(TestSupport::readPngRgba(dir / "editor.png", width, height, rgba));
    ASSERT_EQ(width, 640);
    EXPECT_GT(countPixels(rgba, width, 335, 540, 415, 620, isSelectionGreen), 40);
    // And the dirt floor to its right, brown.
    const auto brown = [](const uint8_t* p) { return p[0] > 100 && p[0] > p[1] + 20 && p[1] > p[2] + 10; };
    EXPECT_GT(countPixels(rgba, width, 420, 500, 520, 600, brown), 2000);
}

}  // namespace

// The developer's way in: F9 opens the level browser, which lists the
// bundle's levels and the remote folder's "Sub", and a level of Sub plays
// from the remote folder (read through its handler, logged as downloaded).
TEST(DeveloperToolScriptsTest, TheLevelBrowserPlaysALevelOfTheRemoteFolder) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    const std::string levels = dir / "remote/Content/Tovik/Levels/Sub";
    std::filesystem::create_directories(levels);
    const std::string shipped = std::string(TOVIK_BUNDLE) + "/Content/Tovik/Levels/first_goal";
    std::filesystem::copy_file(shipped + ".png", levels + "/cave.png");
    std::filesystem::copy_file(shipped + ".xml", levels + "/cave.xml");
    const ProgramRun run =
        runProgram("--headless --scale 1 --dev --dev-remote " + (dir / "remote") + " --log-level 1 --script " +
                       std::string(TOVIK_TEST_FIXTURES) + "/shell/level_browser.txt --user-dir " + user,
                   dir, true);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("stack: [513]"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("-cave.png"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("-cave.xml"), std::string::npos) << run.out;
}

// The level editor from end to end: stars_and_switches opened from the
// browser, its bomb dragged 5 units right, saved into the remote folder,
// test-played from metaTemp.xml, played from the remote copy through the
// browser, and opened in the editor again with the bomb selected where it was
// left (the frame written at the end).
TEST(DeveloperToolScriptsTest, TheEditorMovesABombSavesItAndBothPlaysUseTheMovedBomb) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    std::filesystem::create_directories(dir / "remote/Content/Tovik/Levels");
    // The browser lists the remote folder's levels before the bundle's: with
    // the level's image alone there, the script finds it first in the list
    // whatever levels the bundle gains, and its objects still come from the
    // bundle until the save.
    std::filesystem::copy_file(std::string(TOVIK_BUNDLE) + "/Content/Tovik/Levels/stars_and_switches.png",
                               dir / "remote/Content/Tovik/Levels/stars_and_switches.png");
    const ProgramRun run = runProgram("--headless --dev --dev-remote " + (dir / "remote") + " --log-level 1 --script " +
                                          std::string(TOVIK_TEST_FIXTURES) + "/shell/edit_and_play.txt --user-dir " +
                                          user + " --dump-frame " + (dir / "editor.png"),
                                      dir, true);
    ASSERT_EQ(run.exitCode, 0) << run.out;
    {
        SCOPED_TRACE("test play over the editor, then the browser's play, then the editor again");
        const size_t testPlay = run.out.find("dump test_play.png: stack: [508 513]");
        const size_t browserPlay = run.out.find("dump browser_play.png: stack: [513]");
        ASSERT_NE(testPlay, std::string::npos) << run.out;
        ASSERT_NE(browserPlay, std::string::npos) << run.out;
        // The browser's play reads the level's objects from the remote folder's copy.
        const size_t remoteRead = run.out.find("-stars_and_switches.xml", testPlay);
        EXPECT_LT(remoteRead, browserPlay) << run.out;
        EXPECT_NE(run.out.find("stack: [508]", browserPlay), std::string::npos) << run.out;
    }
    {
        SCOPED_TRACE("the saved copies put the bomb 5 units right of its place beside the switch");
        const std::string remoteCopy = dir / "remote/Content/Tovik/Levels/stars_and_switches.xml";
        for (const std::string& file : {user + "/metaTemp.xml", remoteCopy, user + "/Tovik/Levels/stars_and_switches.xml"}) {
            SCOPED_TRACE(file);
            float bombX = 0, bombY = 0, switchX = 0, switchY = 0;
            ASSERT_TRUE(savedLocation(file, "bomb", bombX, bombY));
            ASSERT_TRUE(savedLocation(file, "switch", switchX, switchY));
            // Both stand on grid row 32, ten cells of 0.8 apart, in the bundle's file.
            EXPECT_NEAR(bombX - switchX, 8.0f + 5.0f, 0.5f);
            EXPECT_FLOAT_EQ(bombY, switchY);
        }
    }
    {
        SCOPED_TRACE("the last frame shows the editor's green selection box round the bomb's new place");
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
}

// agents_play_load_play.txt test-plays an agents level from the editor, comes
// back, LOADs the level (whose load plays the agent's animations) and plays it
// again. The first play screen is gone by then: had its listener stayed on the
// agent, the load would call into it (under the sanitizers, a use after free
// that ends the run).
TEST(DeveloperToolScriptsTest, AnAgentsLevelTestPlayedLoadedAndPlayedAgainCallsNoPlayScreenThatWent) {
    TestSupport::TempDir dir;
    std::filesystem::create_directories(dir / "remote/Content/Tovik/Levels");
    std::filesystem::copy_file(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Levels/agents_valve.png",
                               dir / "remote/Content/Tovik/Levels/agents_valve.png");
    int exitCode = -1;
    const std::string out =
        runDevScript("agents_play_load_play.txt", dir, exitCode, "--dev-remote " + (dir / "remote"));
    EXPECT_EQ(exitCode, 0) << out;
    EXPECT_EQ(out.find("AddressSanitizer"), std::string::npos) << out;
    EXPECT_NE(out.find("stack: [508 513]"), std::string::npos) << out;
}
