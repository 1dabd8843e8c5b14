// Closing the program's window while the level editor holds edits not saved:
// the close asks first, as the editor's back, LOAD and F9 do, and a close
// with nothing to ask about ends the program at once.

#include "ProgramRuns.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

using namespace ProgramRuns;

namespace {

struct EditorCloseRun {
    ProgramRun run;
    std::string user;
    std::string remote;
};

// A play script of tests/fixtures/shell/ on the editor's usual folders: a
// remote folder holding the image of stars_and_switches alone, so the level
// browser lists it first and its objects come from the bundle, and a
// player's folder with an adult's age.
EditorCloseRun runEditorCloseScript(const TestSupport::TempDir& dir, const std::string& script) {
    EditorCloseRun done;
    done.remote = dir / "remote";
    std::filesystem::create_directories(done.remote + "/Content/Tovik/Levels");
    std::filesystem::copy_file(std::string(TOVIK_BUNDLE) + "/Content/Tovik/Levels/stars_and_switches.png",
                               done.remote + "/Content/Tovik/Levels/stars_and_switches.png");
    done.user = userFolderWithShippedDatabase(dir);
    done.run = runProgram("--headless --dev --dev-remote " + done.remote + " --script " +
                              std::string(TOVIK_TEST_FIXTURES) + "/shell/" + script + " --user-dir " + done.user,
                          dir, true);
    return done;
}

// The question drawn over the editor: the program went on after the close.
bool questionShownOverTheEditor(const ProgramRun& run) {
    return run.out.find("dump close_question.png: stack: [508 506]") != std::string::npos;
}

// The terminate notice ran: the analytics session's end is queued in a
// backlog file, which a run that merely stops never writes.
bool sessionEndWritten(const std::string& user) {
    std::error_code error;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(user + "/analytics", error)) {
        if (entry.path().extension() != ".backlog") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text.find("app_end") != std::string::npos) return true;
    }
    return false;
}

// The close asks over the level and the program goes on: the question was
// drawn with the editor beneath it, No kept the edit, and the save after it
// wrote the bomb where it was dragged. The second close, with nothing left
// to ask about, ends the program at once: the script's last line waits for a
// screen that never comes, so the run fails unless the close ended it.
TEST(WindowCloseProgramTest, AskingBeforeClosingKeepsTheEditsOnNoAndClosesAtOnceOnceSaved) {
    TestSupport::TempDir dir;
    const EditorCloseRun done = runEditorCloseScript(dir, "close_unsaved_edits_stay.txt");
    ASSERT_EQ(done.run.exitCode, 0) << done.run.lastLines();
    EXPECT_TRUE(questionShownOverTheEditor(done.run)) << done.run.lastLines();
    float bombX = 0, bombY = 0, switchX = 0, switchY = 0;
    const std::string saved = done.user + "/Tovik/Levels/stars_and_switches.xml";
    ASSERT_TRUE(savedLocation(saved, "bomb", bombX, bombY)) << done.run.lastLines();
    ASSERT_TRUE(savedLocation(saved, "switch", switchX, switchY));
    // Both stand on grid row 32, ten cells of 0.8 apart, in the bundle's file.
    EXPECT_NEAR(bombX - switchX, 8.0f + 5.0f, 0.5f);
    EXPECT_TRUE(sessionEndWritten(done.user));
}

// Yes to the close's question drops the edit and ends the program as a
// close does: exit code 0, the terminate notice's writes, no level saved.
TEST(WindowCloseProgramTest, YesToTheQuestionEndsTheProgramWithoutSaving) {
    TestSupport::TempDir dir;
    const EditorCloseRun done = runEditorCloseScript(dir, "close_unsaved_edits_leave.txt");
    ASSERT_EQ(done.run.exitCode, 0) << done.run.lastLines();
    EXPECT_TRUE(questionShownOverTheEditor(done.run)) << done.run.lastLines();
    EXPECT_TRUE(sessionEndWritten(done.user));
    EXPECT_FALSE(std::filesystem::exists(done.user + "/Tovik/Levels/stars_and_switches.xml"));
    EXPECT_FALSE(std::filesystem::exists(done.remote + "/Content/Tovik/Levels/stars_and_switches.xml"));
}

}  // namespace
