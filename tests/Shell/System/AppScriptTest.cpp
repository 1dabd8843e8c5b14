// Scripted runs of the menus and the shell's own services: the script's
// grammar, quitting, the back key, the comic strip, the store, pushes and
// saved pictures.

#include "ProgramRuns.h"

#include "Graphics/Textures/PngWriter.h"
#include "ScreenManagement/GameScreen.h"
#include "Screens/ScreenLoader.h"
#include "support/TlsTestServer.h"

#include <memory>
#include "support/PngFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace ProgramRuns;

// The script answers the age gate first; the age stays in the user's copy.
TEST(AppScriptTest, TheTitleMenuScriptLeavesAndComesBackAndEndsOnTheMenu) {
    TestSupport::TempDir dir;
    const ProgramRun run = runProgram("--headless --script " + std::string(TOVIK_TEST_FIXTURES) +
                                          "/shell/title_menu.txt --user-dir " + (dir / "user"),
                                      dir);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    std::unique_ptr<Quendal::GameScreen> menu(Tovik::ScreenLoader::buildScreen(519));
    ASSERT_TRUE(menu);
    EXPECT_NE(run.out.find("stack: [519]"), std::string::npos) << run.out;
    EXPECT_EQ(storedAge(dir / "user/tovik.db"), 4);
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

// Under the sanitizers a run that leaks exits non-zero: the fade still running
// when the run ends goes with it.
TEST(AppScriptTest, QuittingDuringAScreenTransitionLeavesNothingBehind) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    const ProgramRun run = runProgram("--headless --scale 1 --script " + std::string(TOVIK_TEST_FIXTURES) +
                                          "/shell/quit_mid_transition.txt --user-dir " + user,
                                      dir, true);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.out.find("stack: [520 515]"), std::string::npos) << run.out;
}

// The back key a tenth of a second after the hero's story tile, while the
// hub still fades out: the chosen level loads and the run ends on it, not on
// the title menu.
TEST(AppScriptTest, TheBackKeyWhileTheHubFadesOutKeepsTheChosenStory) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    const ProgramRun run = runProgram("--headless --scale 1 --script " + std::string(TOVIK_TEST_FIXTURES) +
                                          "/shell/hub_back_after_story.txt --user-dir " + user,
                                      dir, true);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(endStack(run.out), "stack: [513]") << run.out;
}

// The comic strip's X rebuilds the screens under a fade, the strip with
// them, and never turns its page: tapped twice it leaves the strip where it
// was, over the title menu, rather than ending it at the level select.
TEST(AppScriptTest, TheComicStripsXRebuildsTheScreensAndTurnsNoPage) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    const std::string script = std::string(TOVIK_TEST_FIXTURES) + "/shell/comic_strip_close.txt";
    const ProgramRun run =
        runProgram("--headless --scale 1 --log-level 1 --script " + script + " --user-dir " + user, dir, true);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(endStack(run.out), "stack: [519 507]") << run.out;
    const size_t tapped = run.out.find("dump comic_before.png");
    ASSERT_NE(tapped, std::string::npos) << run.out;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "comic_before.png")) << "the script's picture is not the run's";
    EXPECT_NE(run.out.find("ScreenManager::_popScreen", tapped), std::string::npos) << "no rebuild\n" << run.out;
}

// The hub's store button with the network up: the store takes the window,
// the maker's hosts cannot be reached from a test, so its offline page shows;
// its close button gives the hub back, and no frame is drawn in between.
TEST(AppScriptTest, TheReferralStoreOpensFromTheHubAndClosesBackToIt) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    const ProgramRun run = runProgram("--headless --scale 1 --script " + std::string(TOVIK_TEST_FIXTURES) +
                                          "/shell/referral_store.txt --user-dir " + user,
                                      dir, true);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const size_t load = run.out.find("[RecordingWebView] load text/html about:blank");
    const size_t close = run.out.find("[RecordingWebView] close");
    EXPECT_NE(load, std::string::npos) << run.out;
    EXPECT_NE(close, std::string::npos) << run.out;
    EXPECT_LT(load, close);
    EXPECT_NE(run.out.find("creative=Close_Button"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("stack: [520 515]"), std::string::npos) << run.out;
    EXPECT_GT(printedNumber(run.out, "refreshes") - printedNumber(run.out, "frames"), 4 * 60)
        << "the store's seconds on screen draw nothing";
}

// A notification that arrives while the game runs carries its link to the
// push commands. The menu holds commands while it is up, so the link waits
// for the next return to the foreground, which follows it to the world select.
TEST(AppScriptTest, ANotificationWhileRunningReachesThePushCommands) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    const std::string script = std::string(TOVIK_TEST_FIXTURES) + "/shell/notification.txt";
    const ProgramRun run = runProgram("--headless --scale 1 --script " + script + " --user-dir " + user, dir, true);
    EXPECT_EQ(run.exitCode, 0) << run.out;
}

// A picture link's outcome is told to the player by the shell's own alert:
// a picture served over https by a listed host (the test's own authority
// trusted) is saved and said to be; one from a listed host where nothing
// listens is said to have failed, and nothing is saved.
TEST(AppScriptTest, APicturesSaveOrFailureIsReportedByTheShellsAlert) {
    TestSupport::UntrustedServer server;
    server.routes = [](httplib::SSLServer& routes) {
        routes.Get("/picture.png", [](const httplib::Request&, httplib::Response& res) {
            std::vector<uint8_t> png;
            const std::vector<uint8_t> rgba = {200, 0, 0, 255, 0, 200, 0, 255};
            Quendal::PngWriter::Picture picture;
            picture.pixels = rgba.data();
            picture.width = 2;
            picture.height = 1;
            Quendal::PngWriter::writeMemory(picture, png);
            res.set_content(std::string(png.begin(), png.end()), "image/png");
        });
    };
    ASSERT_TRUE(server.start());
    const std::string host = "127.0.0.1:" + std::to_string(server.port);
    struct Case {
        const char* name;
        std::string address;
        const char* alert;
        const char* notShown;
        bool saved;
    };
    const Case cases[] = {
        {"saved", server.url("/picture.png"), "Download complete", "The download failed", true},
        {"nothing listening", "https://127.0.0.1:9/picture.png", "The download failed. Try again later.",
         "Download complete", false},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        const std::string script = dir.write("picture.txt", "until-top 519 15\n"
                                                            "open-url tovikgame://saveimage?u=" + c.address + "\n"
                                                            "wait 5\n"
                                                            "quit\n");
        const std::string settings = R"("saveImageHosts": ["127.0.0.1:9", ")" + host + R"("], "trustedAuthorities": ")" +
                                     server.caFile + "\"";
        const ProgramRun run = runProgram("--headless --log-level 2 --script " + script + " --user-dir " +
                                              (dir / "user") + " --pictures-dir " + (dir / "pictures"),
                                          dir, true, "", settings);
        EXPECT_EQ(run.exitCode, 0) << c.name << run.out;
        EXPECT_NE(run.out.find("alert \"" + std::string(c.alert) + "\" answered with button 0"), std::string::npos)
            << c.name << run.out;
        EXPECT_EQ(run.out.find("alert \"" + std::string(c.notShown)), std::string::npos) << c.name;
        EXPECT_EQ(std::filesystem::exists(dir / "pictures/Tovik/picture-1.png"), c.saved) << c.name;
    }
}
