// The title menu as a player meets it in the program: how a launch opens on
// it, and its back key's "Quit the game?".

#include "ProgramRuns.h"

#include "support/PngFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace ProgramRuns;

namespace {

const std::string kTitleMenuScripts = std::string(TOVIK_TEST_FIXTURES) + "/shell/";

std::string titleMenuFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Yes to the question ends the game the way closing its window does: exit
// code 0, and what the terminate notice writes is in the user folder (the
// analytics session kept in the user defaults, the queued events with the
// session's end in a backlog file), which a run that merely stops leaves
// out. The script's last line waits for a screen that never comes: without
// the quit the run fails there.
TEST(QuitQuestionTest, YesEndsTheGameAsClosingTheWindowDoes) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    const ProgramRun run =
        runProgram("--headless --scale 1 --script " + kTitleMenuScripts + "quit_yes.txt --user-dir " + user, dir, true);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(titleMenuFileText(user + "/UserDefaults.json").find("\"SessionIdentifer\""), std::string::npos)
        << titleMenuFileText(user + "/UserDefaults.json");
    bool sessionEnd = false;
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(user + "/analytics", error)) {
        if (entry.path().extension() != ".backlog") continue;
        sessionEnd |= titleMenuFileText(entry.path()).find("app_end") != std::string::npos;
    }
    EXPECT_TRUE(sessionEnd) << "no backlog holds the session's end";
}

// No closes the question, and the next back key asks it again: the script
// fails unless the dialogue comes back over the menu.
TEST(QuitQuestionTest, NoClosesTheQuestionAndTheNextBackKeyAsksAgain) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    const ProgramRun run = runProgram(
        "--headless --scale 1 --script " + kTitleMenuScripts + "quit_no_then_again.txt --user-dir " + user, dir, true);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("stack: [519 506]"), std::string::npos) << run.out;
}

struct MenuPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* at(int x, int y) const { return &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

// Pixels of the right quarter (columns 245 to 319 at one pixel a point),
// above the progress bar, that differ from the settled menu's by more than a
// faint change of colour.
int changedInRightQuarter(const MenuPicture& picture, const MenuPicture& settled) {
    int changed = 0;
    for (int y = 0; y < 440; ++y) {
        for (int x = 245; x < 320; ++x) {
            const uint8_t* a = picture.at(x, y);
            const uint8_t* b = settled.at(x, y);
            for (int c = 0; c < 3; ++c) {
                if (std::abs(int(a[c]) - int(b[c])) > 40) {
                    ++changed;
                    break;
                }
            }
        }
    }
    return changed;
}

// The Play button's caption shows its letters' strokes: across its middle
// the white of the word breaks into more runs than a button without words.
int whiteRunsAcrossPlay(const MenuPicture& picture) {
    int most = 0;
    for (int y = 236; y <= 256; ++y) {
        int runs = 0;
        bool inWhite = false;
        for (int x = 30; x < 150; ++x) {
            const uint8_t* p = picture.at(x, y);
            const bool white = p[0] > 200 && p[1] > 200 && p[2] > 200;
            if (white && !inWhite) ++runs;
            inWhite = white;
        }
        most = std::max(most, runs);
    }
    return most;
}

// Every launch opens on the whole title menu in its place, with its words:
// its first frame, a frame while its boot steps run and, for a returning
// player, a frame of its intro show in the screen's right quarter what the
// settled menu shows there (no black band; the gnome peeking by "More" is
// all that may differ), and a worded Play button. A new player's age gate
// fades in over the menu after the boot, so the intro is not compared there.
TEST(TitleMenuBootTest, TheFirstFramesShowTheWholeMenuInPlaceWithItsCaptions) {
    const std::string script = kTitleMenuScripts + "title_menu_boot.txt";
    TestSupport::TempDir returning;
    const ProgramRun settledRun = runProgram("--headless --scale 1 --script " + script + " --user-dir " +
                                                 userFolderWithShippedDatabase(returning),
                                             returning, true, returning.path());
    ASSERT_EQ(settledRun.exitCode, 0) << settledRun.out;
    ASSERT_NE(settledRun.out.find("dump boot_settled.png: stack: [519]"), std::string::npos) << settledRun.out;
    MenuPicture settled;
    ASSERT_TRUE(TestSupport::readPngRgba(returning / "boot_settled.png", settled.width, settled.height, settled.rgba));
    ASSERT_EQ(settled.width, 320);
    EXPECT_GT(whiteRunsAcrossPlay(settled), 4);

    TestSupport::TempDir fresh;
    const ProgramRun newRun = runProgram("--headless --scale 1 --script " + script + " --user-dir " + (fresh / "user"),
                                         fresh, true, fresh.path());
    ASSERT_EQ(newRun.exitCode, 0) << newRun.out;
    struct Case {
        const char* player;
        const TestSupport::TempDir& dir;
        std::vector<const char*> frames;
    };
    const Case cases[] = {
        {"returning", returning, {"boot_first.png", "boot_loading.png", "boot_intro.png"}},
        {"new", fresh, {"boot_first.png", "boot_loading.png"}},
    };
    for (const Case& c : cases) {
        for (const char* frame : c.frames) {
            SCOPED_TRACE(std::string(c.player) + " player, " + frame);
            MenuPicture picture;
            ASSERT_TRUE(TestSupport::readPngRgba(c.dir / frame, picture.width, picture.height, picture.rgba));
            ASSERT_EQ(picture.width, settled.width);
            ASSERT_EQ(picture.height, settled.height);
            EXPECT_LT(changedInRightQuarter(picture, settled), 75 * 440 / 50);
            EXPECT_GT(whiteRunsAcrossPlay(picture), 4);
        }
    }
}

}  // namespace
