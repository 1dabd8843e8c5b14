#include "System/App.h"

#include "DocsCheckout.h"

#include "AssetDelivery/QXDAssetManager.h"
#include "Data/GameSettings.h"
#include "Graphics/GUI/Widget.h"
#include "ScreenManagement/GameScreen.h"
#include "Services/AssetDelivery/AssetDeliveryTestSupport.h"
#include "Platform/MainQueue.h"
#include "System/FolderKeyValueStore.h"
#include "Screens/ScreenLoader.h"
#include "Text/TextManager.h"
#include "support/PngFiles.h"
#include "support/TempDir.h"
#include "support/TlsTestServer.h"
#include "Graphics/Textures/PngWriter.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <csignal>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// A folder by its path, read as the test folders are: dir / "name".
struct TempFolderView {
    std::string path;
    std::string operator/(const std::string& relative) const { return path + "/" + relative; }
};

struct ProgramRun {
    int exitCode = -1;
    std::string out;
};

// Runs that keep no retina picture play at --scale 1, one pixel a point: the
// same screens and taps (scripts tap fractions of the view) at a quarter of
// the pixels, which is most of a played level's time in the software
// rasteriser. The other runs, the first-level, replay and editor runs and the
// walks through every menu among them, keep the device's own scale.
//
// The run reads its settings from configFolder: the analytics client and the
// referral store go to a closed loopback port, so a test run sends nothing anywhere.
// withErrors: the program's error output joins its output, logs and all.
// moreSettings: further members of the settings object ("\"key\": value, ...").
ProgramRun runProgram(const std::string& arguments, const TestSupport::TempDir& configFolder,
                      bool withErrors = false, const std::string& workingFolder = "",
                      const std::string& moreSettings = "") {
    std::filesystem::create_directories(configFolder / "tovik");
    configFolder.write("tovik/shell.json", R"({"analyticsEndpoint": "http://127.0.0.1:9/bi",
        "referralStore": {"bootstrapUrl": "http://127.0.0.1:9/boot/", "configUrl": "http://127.0.0.1:9/config",
                          "defaultStoreUrl": "http://127.0.0.1:9/default/"})" +
                                               (moreSettings.empty() ? "" : ", " + moreSettings) + "}");
    ProgramRun run;
    const std::string command = (workingFolder.empty() ? "" : "cd '" + workingFolder + "' && ") +
                                "XDG_CONFIG_HOME=" + configFolder.path() + " " + std::string(TOVIK_PROGRAM) + " " +
                                arguments + (withErrors ? " 2>&1" : " 2>/dev/null");
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.out += buffer;
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A PlayerData value of the user's database; -1 without the row.
long long playerValue(const std::string& database, const char* name) {
    sqlite3* db = nullptr;
    long long value = -1;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* row = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT EventValue FROM PlayerData WHERE EventName = ?", -1, &row, nullptr) ==
            SQLITE_OK) {
            sqlite3_bind_text(row, 1, name, -1, SQLITE_TRANSIENT);
            if (sqlite3_step(row) == SQLITE_ROW) value = sqlite3_column_int64(row, 0);
        }
        sqlite3_finalize(row);
    }
    sqlite3_close(db);
    return value;
}

// The user's 'EDOB' value; -1 without one.
int storedAge(const std::string& database) { return static_cast<int>(playerValue(database, "EDOB")); }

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

// The number of levels of a pack in the shipped database.
int shippedPackLevels(const std::string& pack) {
    sqlite3* db = nullptr;
    sqlite3_stmt* row = nullptr;
    int levels = -1;
    const std::string shipped = std::string(TOVIK_BUNDLE) + "/Content/Tovik/Data/tovik.db";
    if (sqlite3_open_v2(shipped.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM LevelInfo WHERE PackName = ?", -1, &row, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(row, 1, pack.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(row) == SQLITE_ROW) levels = sqlite3_column_int(row, 0);
    }
    sqlite3_finalize(row);
    sqlite3_close(db);
    return levels;
}

// The walk through the menus from an empty folder, run as docs/shell.md gives
// it, in a stand-in for a fresh checkout: every picture written, none of one
// colour, each taken with the screen the walk waited for on top, every
// screen built, every screen the walk stands for reached, no text shown as
// its raw key for want of a language table, no gallery row left out for its
// type, and the age chosen at the gate kept through the reset at its end. A
// suite of its own: the longest run of the shell's tests goes on beside the
// others.
TEST(EveryMenuWalkTest, TheWalkThroughEveryMenuWritesAPictureOfEachScreen) {
    const std::string script = std::string(TOVIK_TEST_FIXTURES) + "/shell/every_menu.txt";
    std::ifstream lines(script);
    std::vector<std::pair<std::string, std::string>> dumps;  // picture, the screen waited for before it
    std::string waitedFor;
    int nextLevelSteps = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("until-top ", 0) == 0) waitedFor = line.substr(10, line.find(' ', 10) - 10);
        if (line.rfind("dump ", 0) == 0) dumps.emplace_back(line.substr(5, line.find(' ', 5) - 5), waitedFor);
        if (line.find("# next level") != std::string::npos) ++nextLevelSteps;
    }
    // The walk steps through the villain's first pack by the pause menu's
    // next, one step per level; a pack of another length needs its steps.
    ASSERT_EQ(nextLevelSteps, shippedPackLevels("LP_ZORB_ONE"))
        << "every_menu.txt takes one \"# next level\" step per level of LP_ZORB_ONE";

    const std::string block = DocsCheckout::blockWith("docs/shell.md", "every_menu.txt");
    ASSERT_NE(block.find("--user-dir walk-user"), std::string::npos) << block;
    DocsCheckout::Checkout checkout;
    ASSERT_TRUE(checkout.make());
    ProgramRun run;
    run.exitCode = checkout.run(block, run.out);
    const TempFolderView dir{checkout / "walk"};
    EXPECT_EQ(run.exitCode, 0) << block << "\n" << run.out;
    EXPECT_EQ(run.out.find("ERROR loading screen with name"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("*L*"), std::string::npos) << "a text shown as its raw key\n" << run.out;
    EXPECT_EQ(run.out.find("*S*"), std::string::npos) << "a key the text table lacks\n" << run.out;
    EXPECT_EQ(run.out.find("outside the 2 tabs"), std::string::npos) << run.out;

    std::set<std::string> tops;
    for (const auto& [name, screen] : dumps) {
        SCOPED_TRACE(name);
        EXPECT_NE(run.out.find("dump " + name + ": stack: ["), std::string::npos);
        const size_t at = run.out.find("dump " + name + ": stack: [");
        const size_t close = at == std::string::npos ? at : run.out.find(']', at);
        if (close != std::string::npos) {
            const std::string top = run.out.substr(close - screen.size(), screen.size());
            EXPECT_EQ(top, screen) << "the picture's top screen";
            tops.insert(top);
        }
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(TestSupport::readPngRgba(dir / name, width, height, rgba));
        bool varied = false;
        for (size_t i = 4; i + 4 <= rgba.size() && !varied; i += 4) varied = !std::equal(&rgba[i], &rgba[i + 3], &rgba[0]);
        EXPECT_TRUE(varied) << "one colour";
        if (name == "02_title_menu.png") {
            // The Play button's caption shows its letters' strokes: across its
            // middle the white of the word breaks into more runs than "Play"
            // has letters (a glyph drawn as a filled box gives one run at most).
            int most = 0;
            for (int y = height * 49 / 100; y <= height * 53 / 100; ++y) {
                int runs = 0;
                bool inWhite = false;
                for (int x = width * 9 / 100; x < width * 47 / 100; ++x) {
                    const uint8_t* p = &rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
                    const bool white = p[0] > 200 && p[1] > 200 && p[2] > 200;
                    if (white && !inWhite) ++runs;
                    inWhite = white;
                }
                most = std::max(most, runs);
            }
            EXPECT_GE(most, 5) << "the Play caption's strokes";
        }
    }
    for (const char* screen : {"537", "519", "515", "526", "518", "528", "504", "513", "521", "523", "507", "517",
                               "532", "525", "503", "500", "506", "536", "524", "535", "527", "522", "529"}) {
        EXPECT_EQ(tops.count(screen), 1u) << "no picture of screen " << screen;
    }
    EXPECT_EQ(storedAge(dir / "walk-user/tovik.db"), 4);
}

// The walk through every menu as a tablet's script: each tap moved to where
// the tablet's layouts put what the phone's had under it (the phone's screen
// doubled and centred on the tablet's, tools/tablayouts), and the widgets
// listed with every picture. A picture the walk waits for is taken a second
// later, once what slides in has come to rest, except over a level, whose
// play the walk's timing is written for.
std::string tabletWalkScript(const std::string& phoneScript) {
    const auto tabletX = [](float x) { return (64.0f + 640.0f * x) / 768.0f; };
    const auto tabletY = [](float y) { return (32.0f + 960.0f * y) / 1024.0f; };
    std::istringstream lines(phoneScript);
    std::string script, previous, waitedFor;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string command;
        words >> command;
        if (command == "until-top") words >> waitedFor;
        if (command == "dump" && previous == "wait" && waitedFor != "513") script += "wait 1\n";
        if (!command.empty()) previous = command;
        if (command == "until-top") {
            script += line + "\n";
            continue;
        }
        std::vector<float> numbers;
        for (float value = 0.0f; words >> value;) numbers.push_back(value);
        const bool finger = command == "down" || command == "move" || command == "up";
        if ((finger && numbers.size() == 2) || (command == "swipe" && numbers.size() == 5)) {
            std::ostringstream moved;
            moved << command;
            for (size_t i = 0; i < numbers.size(); ++i) {
                const bool time = command == "swipe" && i == 4;
                moved << ' ' << (time ? numbers[i] : i % 2 == 0 ? tabletX(numbers[i]) : tabletY(numbers[i]));
            }
            script += moved.str() + "\n";
            continue;
        }
        script += line + "\n";
        if (command == "dump") script += "widgets\n";
    }
    return script;
}

// A widget line of a scripted run (App::printWidgets).
struct TabletWalkWidget {
    int screen = 0, id = 0, kind = 0;
    float left = 0, top = 0, right = 0, bottom = 0;
    int captioned = 0, scrolls = 0;
};

// What a picture of a scripted run shows: the top screen and every widget listed with it.
struct TabletWalkPicture {
    int top = -1;
    std::vector<TabletWalkWidget> widgets;
};

std::map<std::string, TabletWalkPicture> tabletWalkPictures(const std::string& out) {
    std::map<std::string, TabletWalkPicture> pictures;
    std::istringstream lines(out);
    std::string picture;
    for (std::string line; std::getline(lines, line);) {
        const size_t stack = line.find(": stack: [");
        const size_t close = line.rfind(']');
        if (line.rfind("dump ", 0) == 0 && stack != std::string::npos && close != std::string::npos) {
            picture = line.substr(5, stack - 5);
            const size_t last = line.find_last_of(" [", close - 1);
            pictures[picture].top = std::atoi(line.c_str() + last + 1);
        }
        TabletWalkWidget widget;
        if (std::sscanf(line.c_str(), "widget %d %d %d %f %f %f %f %d %d", &widget.screen, &widget.id, &widget.kind,
                        &widget.left, &widget.top, &widget.right, &widget.bottom, &widget.captioned,
                        &widget.scrolls) == 9) {
            pictures[picture].widgets.push_back(widget);
        }
    }
    return pictures;
}

std::string readText(const std::string& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Every language the languages page offers, in one run from an empty user
// folder: each switched to from the languages page (English last, so every
// tap is a change), and in each the settings, profile and credits, the hub,
// the title menu, a level with its pause menu, and its results. The run
// exits cleanly (a sanitizer report would not), no text shows as its key
// for want of the language's table ("*L*"), no glyph is missing from a font,
// and each language's settings page is pictured, in more than one colour.
TEST(EveryLanguageWalkTest, EachOfferedLanguageShowsItsMenusALevelAndItsResults) {
    const std::string folder = std::string(TOVIK_TEST_FIXTURES) + "/shell/languages/";
    const std::string turn = readText(folder + "each_language.txt");
    ASSERT_NE(turn.find("down X Y"), std::string::npos);
    std::string script = readText(folder + "start.txt");
    std::vector<std::pair<std::string, Quendal::Language>> pictures;
    const int count = Tovik::GameSettings::mLanguageCount;
    for (int step = 1; step <= count; ++step) {
        const int i = step % count;
        // The page's buttons: entries 0..6 down a left column, 7..13 down a
        // right one, a tenth of the height apart, and the last below them.
        const float x = i < 7 ? 0.27f : i < 14 ? 0.73f : 0.5f;
        const float y = i < 7 ? 0.1417f + 0.1f * float(i) : i < 14 ? 0.1417f + 0.1f * float(i - 7) : 0.92f;
        const Quendal::Language language = Tovik::GameSettings::mLanguageList[i];
        const std::string picture = "settings_" + Quendal::TextManager::getISOCodeForLanguage(language) + ".png";
        char position[32];
        std::snprintf(position, sizeof position, "%.4f %.4f", double(x), double(y));
        script += replaceAll(replaceAll(turn, "X Y", position), "PICTURE", picture);
        pictures.emplace_back(picture, language);
    }
    TestSupport::TempDir dir;
    const std::string path = dir.write("every_language.txt", script);
    // At one pixel a point: a quarter of the pixels to draw, the same screens.
    const std::string arguments =
        "--headless --scale 1 --lang en_US --script " + path + " --user-dir " + (dir / "user");
    const ProgramRun run = runProgram(arguments, dir, true, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out.find("*L*"), std::string::npos) << run.out;
    // A key the table lacks is logged once with the raw key it shows.
    EXPECT_EQ(run.out.find("*S*"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Glyph with key"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("ERROR loading screen with name"), std::string::npos) << run.out;
    for (const auto& [picture, language] : pictures) {
        SCOPED_TRACE(picture);
        const std::string name = Quendal::TextManager::languageToString(language);
        EXPECT_NE(run.out.find("Language Selected:(" + name + ")"), std::string::npos) << "never chosen";
        const size_t at = run.out.find("dump " + picture + ": stack: [");
        const size_t close = at == std::string::npos ? at : run.out.find(']', at);
        EXPECT_TRUE(close != std::string::npos && run.out.compare(close - 3, 3, "526") == 0)
            << "not of the settings page";
        int width = 0, height = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(TestSupport::readPngRgba(dir / picture, width, height, rgba));
        bool varied = false;
        for (size_t p = 4; p + 4 <= rgba.size() && !varied; p += 4)
            varied = !std::equal(&rgba[p], &rgba[p + 3], &rgba[0]);
        EXPECT_TRUE(varied) << "one colour";
    }
}

// The walk through every menu again as a tablet, at one pixel a point (no
// retina picture is checked), from an empty user folder: every screen
// reached by tapping where the tablet's layouts put what the phone's walk
// taps, and in each picture the screen on top laid out for the tablet's
// 768 x 1024 points: every button, switch and slider whose middle is on the
// screen lies wholly on it (what a scrolling list holds may run on past an
// edge), and no two buttons with captions overlap.
TEST(EveryMenuWalkTabletTest, EveryScreenKeepsItsButtonsOnTheTabletScreenAndApart) {
    const std::string phoneScript = readText(std::string(TOVIK_TEST_FIXTURES) + "/shell/every_menu.txt");
    ASSERT_NE(phoneScript.find("dump 03_hub.png"), std::string::npos);
    TestSupport::TempDir dir;
    const std::string script = dir.write("every_menu_tablet.txt", tabletWalkScript(phoneScript));
    const ProgramRun run = runProgram("--headless --device pad --scale 1 --script " + script + " --user-dir " +
                                          (dir / "user"),
                                      dir, true, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(run.out.find("ERROR loading screen with name"), std::string::npos) << run.out;

    const float width = 768.0f, height = 1024.0f;
    const std::map<std::string, TabletWalkPicture> pictures = tabletWalkPictures(run.out);
    size_t dumps = 0;
    for (size_t at = phoneScript.find("\ndump "); at != std::string::npos; at = phoneScript.find("\ndump ", at + 1)) {
        ++dumps;
    }
    EXPECT_EQ(pictures.size(), dumps) << "a picture of every screen the walk stands for";
    for (const auto& [name, picture] : pictures) {
        SCOPED_TRACE(name);
        int pixelsWide = 0, pixelsHigh = 0;
        std::vector<uint8_t> rgba;
        ASSERT_TRUE(TestSupport::readPngRgba(dir / name, pixelsWide, pixelsHigh, rgba));
        EXPECT_EQ(pixelsWide, int(width));
        EXPECT_EQ(pixelsHigh, int(height));
        std::vector<TabletWalkWidget> shown;
        for (const TabletWalkWidget& widget : picture.widgets) {
            if (widget.screen == picture.top && widget.scrolls == 0) shown.push_back(widget);
        }
        EXPECT_FALSE(shown.empty()) << "no widget of screen " << picture.top;
        for (const TabletWalkWidget& widget : shown) {
            const bool touched = widget.kind == Quendal::WT_PUSH_BUTTON || widget.kind == Quendal::WT_TOGGLE ||
                                 widget.kind == Quendal::WT_SLIDER;
            const float x = (widget.left + widget.right) / 2, y = (widget.top + widget.bottom) / 2;
            if (!touched || x < 0 || x > width || y < 0 || y > height) continue;
            EXPECT_TRUE(widget.left > -0.5f && widget.top > -0.5f && widget.right < width + 0.5f &&
                        widget.bottom < height + 0.5f)
                << "widget " << widget.id << " of screen " << widget.screen << " runs past the screen's edge: "
                << widget.left << " " << widget.top << " " << widget.right << " " << widget.bottom;
        }
        for (size_t i = 0; i < shown.size(); ++i) {
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const TabletWalkWidget& a = shown[i];
                const TabletWalkWidget& b = shown[j];
                if (a.kind != Quendal::WT_PUSH_BUTTON || b.kind != Quendal::WT_PUSH_BUTTON || !a.captioned ||
                    !b.captioned) {
                    continue;
                }
                const float across = std::min(a.right, b.right) - std::max(a.left, b.left);
                const float down = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
                EXPECT_FALSE(across > 1.0f && down > 1.0f)
                    << "buttons " << a.id << " and " << b.id << " of screen " << a.screen << " overlap";
            }
        }
    }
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

// Runs sql on the database at path: whether it opened and every statement ran.
bool execute(const std::string& database, const char* sql) {
    sqlite3* db = nullptr;
    const bool ran = sqlite3_open(database.c_str(), &db) == SQLITE_OK &&
                     sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ran;
}

// A user folder holding the shipped database with an adult's age stored, so
// the menu opens without the age gate.
std::string userFolderWithShippedDatabase(const TestSupport::TempDir& dir) {
    const std::string user = dir / "user";
    std::filesystem::create_directories(user);
    std::filesystem::copy_file(std::string(TOVIK_BUNDLE) + "/Content/Tovik/Data/tovik.db", user + "/tovik.db");
    execute(user + "/tovik.db", "UPDATE PlayerData SET EventValue=30 WHERE EventName='EDOB'");
    return user;
}

std::vector<long long> levelRow(const std::string& database, const std::string& file) {
    std::vector<long long> row;
    sqlite3* db = nullptr;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "SELECT TimesPlayed, TimesFinished, Stars, BestScore, Unlocked FROM LevelInfo WHERE Filename=?",
                           -1, &statement, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(statement, 1, file.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW) {
            for (int i = 0; i < 5; ++i) row.push_back(sqlite3_column_int64(statement, i));
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return row;
}

// A run of an int after "name: " in the program's output; -1 when absent.
int printedNumber(const std::string& out, const std::string& name) {
    const size_t at = out.find(name + ": ");
    return at == std::string::npos ? -1 : std::atoi(out.c_str() + at + name.size() + 2);
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
    return count;
}

// A level whose file is cut short, started from the story hub: the player is
// told, once, and stands on the hub again with the stack as it was.
TEST(FailedLevelScriptTest, ALevelThatCannotBeLoadedIsReportedOnceAndLeavesThePlayerWhereItStarted) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    const std::string levels = dir / "remote/Content/Tovik/Levels";
    std::filesystem::create_directories(levels);
    std::ifstream whole(std::string(TOVIK_BUNDLE) + "/Content/Tovik/Levels/goal_basin.png", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 200u);
    std::ofstream(levels + "/goal_basin.png", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    const ProgramRun run =
        runProgram("--headless --scale 1 --dev --dev-remote " + (dir / "remote") + " --script " +
                       std::string(TOVIK_TEST_FIXTURES) + "/shell/failed_level.txt --user-dir " + user,
                   dir, true);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_EQ(occurrences(run.out, "could not be loaded; leaving the play screen"), 1u) << run.out;
    // The script waits for the notice (506) and dismisses it; a second one
    // would stand on the hub at the end.
    const size_t last = run.out.rfind("stack: [");
    ASSERT_NE(last, std::string::npos) << run.out;
    EXPECT_EQ(run.out.substr(last, run.out.find(']', last) - last + 1), "stack: [520 515]") << run.out;
    const std::vector<long long> level = levelRow(user + "/tovik.db", "/Tovik/Levels/goal_basin");
    ASSERT_EQ(level.size(), 5u);
    EXPECT_EQ(level[1], 0) << "never finished";
}

// One test, as every test runs in a process of its own and the two runs are
// the slow part: the first-level script on a new player's user folder, then
// the resigning script on the same folder, the player now having a star.
TEST(FirstLevelScriptTest, TheFirstLevelIsWonByScriptAndTheNextIsPausedOnceOnResigning) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    const std::string scripts = std::string(TOVIK_TEST_FIXTURES) + "/shell/";
    const ProgramRun run = runProgram(
        "--headless --script " + scripts + "first_level.txt --user-dir " + user + " --dump-frame " + (dir / "results.png"),
        dir);
    {
        SCOPED_TRACE("the run ends on the results over the level and draws them");
        EXPECT_EQ(run.exitCode, 0) << run.out;
        EXPECT_NE(run.out.find("stack: [513 523]"), std::string::npos) << run.out;
        ASSERT_TRUE(std::filesystem::exists(dir / "results.png"));
        EXPECT_GT(std::filesystem::file_size(dir / "results.png"), 1000u);
        EXPECT_EQ(printedNumber(run.out, "refreshes"), printedNumber(run.out, "frames")) << "a frame every refresh";
    }
    {
        SCOPED_TRACE("the level is played and finished once, with a star and a score");
        const std::vector<long long> level = levelRow(user + "/tovik.db", "/Tovik/Levels/goal_basin");
        ASSERT_EQ(level.size(), 5u);
        EXPECT_EQ(level[0], 1) << "times played";
        EXPECT_EQ(level[1], 1) << "times finished";
        EXPECT_GE(level[2], 1) << "stars";
        EXPECT_GT(level[3], 0) << "best score";
    }
    {
        SCOPED_TRACE("the next level is unlocked");
        const std::vector<long long> next = levelRow(user + "/tovik.db", "/Tovik/Levels/sandbox");
        ASSERT_EQ(next.size(), 5u);
        EXPECT_EQ(next[4], 1);
    }

    // The returning player reaches the next level through world select and
    // level select. Two focus losses there and the return push one pause
    // overlay, which ends the run over the level: a second overlay would
    // stand on the first. The second the game is inactive passes without a
    // frame.
    const ProgramRun resign =
        runProgram("--headless --script " + scripts + "resign_in_level.txt --user-dir " + user, dir, true);
    SCOPED_TRACE("resigning twice in the next level");
    EXPECT_EQ(resign.exitCode, 0) << resign.out;
    EXPECT_NE(resign.out.find("stack: [513 521]"), std::string::npos) << resign.out;
    EXPECT_EQ(occurrences(resign.out, "loading screen with name [521]"), 0u) << resign.out;
    const int frames = printedNumber(resign.out, "frames");
    ASSERT_GT(frames, 0) << resign.out;
    EXPECT_EQ(printedNumber(resign.out, "refreshes") - frames, 60) << "60 refreshes, one second, without a frame";
}

// Every listed pack's play script, tests/fixtures/shell/packs/<pack>.txt,
// plays that pack's first level from an empty user folder (the age gate
// first) to its results; one game run a script, each on a folder of its own.
TEST(PackScriptsTest, EachPlaysItsPacksFirstLevelToTheResults) {
    const std::filesystem::path folder = std::filesystem::path(TOVIK_TEST_FIXTURES) / "shell" / "packs";
    std::vector<std::filesystem::path> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() == ".txt") scripts.push_back(entry.path());
    }
    std::sort(scripts.begin(), scripts.end());
    ASSERT_FALSE(scripts.empty()) << folder;
    for (const std::filesystem::path& script : scripts) {
        SCOPED_TRACE(script.filename().string());
        TestSupport::TempDir dir;
        const ProgramRun run =
            runProgram("--headless --scale 1 --script " + script.string() + " --user-dir " + (dir / "user"), dir, true);
        EXPECT_EQ(run.exitCode, 0) << run.out;
        const size_t stack = run.out.rfind("stack: [");
        ASSERT_NE(stack, std::string::npos) << run.out;
        EXPECT_NE(run.out.substr(stack, run.out.find(']', stack) - stack).find(" 523"), std::string::npos)
            << "the results popup on top: " << run.out.substr(stack, 40);
        EXPECT_EQ(run.out.find("ERROR loading screen with name"), std::string::npos) << run.out;
    }
}

// The text of the first "stack: [...]" line the program printed.
std::string printedStack(const std::string& out) {
    const size_t at = out.find("stack: [");
    return at == std::string::npos ? std::string() : out.substr(at, out.find(']', at) + 1 - at);
}

std::string fileBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// A replay repeats: the first-level script, from the menu through the level's
// loading, its sounds and voice, the dig and the win to the results, run three
// times on fresh copies of one prepared user folder ends after the same frames
// on the same stack with the same picture, byte for byte. The first run goes
// alone and the other two side by side, each slowing the other, and they start
// tens of seconds after the first: a run paced by the machine's time or seeded
// from the wall clock would differ.
TEST(RepeatedRunTest, TheFirstLevelScriptRepeatsItsFramesStackAndPictureExactly) {
    TestSupport::TempDir prepared;
    const std::string user = userFolderWithShippedDatabase(prepared);
    const std::string script = std::string(TOVIK_TEST_FIXTURES) + "/shell/first_level.txt";
    struct Replay {
        TestSupport::TempDir dir;
        ProgramRun run;
    };
    std::vector<std::unique_ptr<Replay>> replays;
    for (int i = 0; i < 3; ++i) {
        replays.push_back(std::make_unique<Replay>());
        std::filesystem::copy(user, replays.back()->dir / "user", std::filesystem::copy_options::recursive);
    }
    auto play = [&script](Replay& replay) {
        replay.run = runProgram("--headless --script " + script + " --user-dir " + (replay.dir / "user") +
                                    " --dump-frame " + (replay.dir / "results.png"),
                                replay.dir);
    };
    play(*replays[0]);
    std::thread second(play, std::ref(*replays[1]));
    play(*replays[2]);
    second.join();

    const Replay& first = *replays[0];
    ASSERT_EQ(first.run.exitCode, 0) << first.run.out;
    ASSERT_GT(printedNumber(first.run.out, "frames"), 0) << first.run.out;
    ASSERT_EQ(printedStack(first.run.out), "stack: [513 523]") << first.run.out;
    const std::string picture = fileBytes(first.dir / "results.png");
    ASSERT_GT(picture.size(), 1000u);
    for (size_t i = 1; i < replays.size(); ++i) {
        SCOPED_TRACE("replay " + std::to_string(i + 1));
        const Replay& again = *replays[i];
        EXPECT_EQ(again.run.exitCode, 0) << again.run.out;
        EXPECT_EQ(printedNumber(again.run.out, "frames"), printedNumber(first.run.out, "frames"));
        EXPECT_EQ(printedNumber(again.run.out, "refreshes"), printedNumber(first.run.out, "refreshes"));
        EXPECT_EQ(printedStack(again.run.out), printedStack(first.run.out));
        EXPECT_TRUE(fileBytes(again.dir / "results.png") == picture) << "the results picture differs";
    }
}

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

// The text a cloud folder holds under key; empty when it holds none.
std::string cloudFolderText(const std::string& cloud, const char* key) {
    Tovik::MainQueue queue;
    Tovik::FolderKeyValueStore store(cloud, &queue);
    std::string text;
    return store.stringForKey(key, &text) ? text : std::string();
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

// The last stack the run printed: the one it ended on.
std::string endStack(const std::string& out) {
    const size_t at = out.rfind("stack: [");
    return at == std::string::npos ? std::string() : out.substr(at, out.find(']', at) + 1 - at);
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
        return fileBytes(dir / "gate.png");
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

}  // namespace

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

TEST(SharePackScriptTest, TheTweetOfACompletePackLeavesItsLineAndItsCaptureInTheSocialFolder) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    // World select would open on the last pack those stars unlock (the third
    // asks 24); with the second and third out of the list the script's tap
    // lands on the first.
    ASSERT_TRUE(execute(user + "/tovik.db",
                        "UPDATE LevelInfo SET Stars=3, Unlocked=1, TimesPlayed=1, TimesFinished=1 "
                        "WHERE PackName='LP_ONE'; "
                        "UPDATE LevelPackInfo SET Hidden=1 WHERE PackName IN ('LP_TWO', 'LP_THREE')"));
    const ProgramRun run = runProgram("--headless --script " + std::string(TOVIK_TEST_FIXTURES) +
                                          "/shell/share_pack.txt --user-dir " + user,
                                      dir);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    std::ifstream posts(user + "/social/posts.jsonl");
    std::string line;
    ASSERT_TRUE(std::getline(posts, line)) << run.out;
    EXPECT_NE(line.find("\"kind\":\"tweet\""), std::string::npos) << line;
    EXPECT_NE(line.find("#splorvik"), std::string::npos) << line;
    EXPECT_NE(line.find("\"capture\":\"capture-1.png\""), std::string::npos) << line;
    EXPECT_FALSE(std::getline(posts, line)) << "one tweet";
    ASSERT_TRUE(std::filesystem::exists(user + "/social/capture-1.png"));
    EXPECT_GT(std::filesystem::file_size(user + "/social/capture-1.png"), 1000u);
}

// The developer's way in: F9 opens the level browser, which lists the
// bundle's levels and the remote folder's "Sub", and a level of Sub plays
// from the remote folder (read through its handler, logged as downloaded).
TEST(AppScriptTest, TheLevelBrowserPlaysALevelOfTheRemoteFolder) {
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

namespace {

// tools/assetserver on a free loopback port, for as long as this lives; what
// it printed (one line a request) is read once it has been stopped.
class AssetServerProcess {
public:
    AssetServerProcess() {
        const std::string program = (std::filesystem::path(TOVIK_PROGRAM).parent_path() / "tools/assetserver").string();
        int out[2];
        if (pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--port"), const_cast<char*>("0"),
                        nullptr};
        if (posix_spawn(&mPid, program.c_str(), &actions, nullptr, argv, environ) != 0) mPid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        mOut = fdopen(out[0], "r");
        char line[256];
        // "assetserver: http://127.0.0.1:PORT/vosk/api/" once it listens.
        if (mOut != nullptr && mPid > 0 && std::fgets(line, sizeof line, mOut) != nullptr) {
            const std::string text = line;
            const size_t at = text.find("http://");
            if (at != std::string::npos) mRoot = text.substr(at, text.find_last_not_of("\n") + 1 - at);
        }
    }
    ~AssetServerProcess() { stop(); }

    const std::string& root() const { return mRoot; }

    // Ends the server; its printed requests.
    std::string stop() {
        if (mPid > 0) {
            kill(mPid, SIGTERM);
            waitpid(mPid, nullptr, 0);
            mPid = -1;
        }
        if (mOut != nullptr) {
            char buffer[512];
            while (std::fgets(buffer, sizeof buffer, mOut) != nullptr) mPrinted += buffer;
            fclose(mOut);
            mOut = nullptr;
        }
        return mPrinted;
    }

private:
    pid_t mPid = -1;
    FILE* mOut = nullptr;
    std::string mRoot;
    std::string mPrinted;
};

}  // namespace

// The villain's story pack from a new install's hub, end to end: the asset
// server's pack is listed, fetched and unpacked into the pack folder, the
// pop-up hears its progress and the news that it is in, the pack's script
// adds its row, and the story opens on its world select. The user folder is
// named relative to the run's folder, as the README's commands name theirs.
TEST(StoryPackScriptTest, TheHubDownloadsTheVillainsPackAndItsScriptRuns) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    // A star of the hero's story: the hub's download button waits for one.
    ASSERT_TRUE(execute(user + "/tovik.db", "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                                            "WHERE Filename='/Tovik/Levels/goal_basin'"));
    ASSERT_EQ(playerValue(user + "/tovik.db", "ZorbPackState"), 2) << "the shipped state";
    AssetServerProcess server;
    ASSERT_FALSE(server.root().empty()) << "the asset server did not start";
    const ProgramRun run =
        runProgram("--headless --scale 1 --log-level 0 --asset-root " + server.root() + " --script " +
                       std::string(TOVIK_TEST_FIXTURES) + "/shell/story_pack.txt --user-dir user --dump-frame pack.png",
                   dir, true, dir.path());
    const std::string requests = server.stop();
    // The run logs every message its receivers hear: its end says enough.
    const std::string end = run.out.substr(run.out.size() > 3000 ? run.out.size() - 3000 : 0);
    EXPECT_EQ(run.exitCode, 0) << end;
    EXPECT_NE(run.out.find("stack: [520 532]"), std::string::npos) << end;
    EXPECT_NE(requests.find("/listassets/splorvik-v4-zorbiap?"), std::string::npos) << requests;
    EXPECT_NE(requests.find("/downloadasset/splorvik-v4-zorbiap/zorbiap?"), std::string::npos) << requests;
    // In this order: the network test's answer, progress, the pack in, its script.
    const std::vector<std::string> steps = {
        "Screen_ZorbDownload::messageRx( 1035", "Screen_ZorbDownload::messageRx( 1135",
        "Screen_ZorbDownload::messageRx( 1136",
        "attempting to run update script: /Tovik/Data/UpdateScripts/update_db_zorb_iap.sql"};
    size_t from = 0;
    for (const std::string& step : steps) {
        const size_t at = run.out.find(step, from);
        ASSERT_NE(at, std::string::npos) << step << " not after the step before it";
        from = at;
    }
    EXPECT_EQ(playerValue(user + "/tovik.db", "ZorbPackState"), 2);
    EXPECT_EQ(playerValue(user + "/tovik.db", "ZorbPackContentInstalled"), 1) << "the pack script's row";
    const std::string pack = user + "/VOSK/zorbiap-v4";
    EXPECT_TRUE(std::filesystem::is_regular_file(pack + "/Content/Tovik/Levels/zorb_pack_pools.xml"));
    EXPECT_TRUE(std::filesystem::is_regular_file(pack + "/Content/Tovik/Data/UpdateScripts/update_db_zorb_iap.sql"));
    EXPECT_TRUE(std::filesystem::is_regular_file(pack + "/zorbiapLocalVoskCatalog.plist"));
    EXPECT_FALSE(std::filesystem::exists(pack + "/zorbiapcontent.zip"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "pack.png"));
}

// A loopback port that takes connections and never answers: the kernel
// completes each connection on its own, nothing ever reads the request.
class SilentServer {
public:
    SilentServer() {
        mSocket = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof(address);
        if (mSocket < 0 || bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
            listen(mSocket, 16) != 0 || getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        mRoot = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/vosk/api/";
    }
    ~SilentServer() {
        if (mSocket >= 0) close(mSocket);
    }
    const std::string& root() const { return mRoot; }

private:
    int mSocket = -1;
    std::string mRoot;
};

// The same pop-up with a service that cannot be reached (a closed loopback
// port) or never answers: the failed listing reaches the pop-up, which says
// the download failed and to try again later, not that space is short.
TEST(StoryPackScriptTest, AnUnreachableServiceShowsThePopUpsFailureDialogue) {
    SilentServer silent;
    ASSERT_FALSE(silent.root().empty());
    struct Case {
        const char* label;
        std::string root;
    } cases[] = {
        {.label = "a closed port", .root = "http://127.0.0.1:9/vosk/api/"},
        {.label = "a server that never answers", .root = silent.root()},
    };
    for (const Case& c : cases) {
        TestSupport::TempDir dir;
        const std::string user = userFolderWithShippedDatabase(dir);
        ASSERT_TRUE(execute(user + "/tovik.db", "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                                                "WHERE Filename='/Tovik/Levels/goal_basin'"));
        const ProgramRun run =
            runProgram("--headless --scale 1 --log-level 0 --asset-root " + c.root + " --script " +
                           std::string(TOVIK_TEST_FIXTURES) + "/shell/story_pack_unreachable.txt --user-dir user",
                       dir, true, dir.path());
        const std::string end = run.out.substr(run.out.size() > 3000 ? run.out.size() - 3000 : 0);
        EXPECT_EQ(run.exitCode, 0) << c.label << "\n" << end;
        EXPECT_NE(run.out.find("Screen_ZorbDownload::messageRx( 1137"), std::string::npos) << c.label << "\n" << end;
        EXPECT_NE(run.out.find("535 506]"), std::string::npos) << c.label << "\n" << end;
        EXPECT_NE(run.out.find("error dialogue: DOWNLOADING_FAILED"), std::string::npos) << c.label << "\n" << end;
        EXPECT_EQ(run.out.find("error dialogue: MEMORY"), std::string::npos) << c.label;
        EXPECT_EQ(run.out.find("Screen_ZorbDownload::messageRx( 1136"), std::string::npos) << c.label << "\n" << end;
        EXPECT_FALSE(std::filesystem::exists(user + "/VOSK/zorbiap-v4/Content")) << c.label;
    }
}

// The pack's archive arrives on a disk that fills up (a file-size limit on
// the run: past it every write fails): the download stops at the first
// failed write, its partial archive goes, and the pop-up asks the player to
// free some space, not that the download arrived damaged.
TEST(StoryPackScriptTest, AFullDiskAsksForSpaceAndLeavesNoArchive) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    ASSERT_TRUE(execute(user + "/tovik.db", "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                                            "WHERE Filename='/Tovik/Levels/goal_basin'"));
    // Above every other file the run writes (the database is the largest), below the archive.
    const uint64_t limit = std::filesystem::file_size(user + "/tovik.db") + (4u << 20);
    AssetDeliveryTestSupport::AssetService service;
    const std::string body = std::string("PK\3\4") + std::string(limit + (4u << 20), 'z');
    service.serve("zorbiap", {.body = body});
    service.setListing("{\"result\":{\"data\":[{\"asset\":\"zorbiap\",\"fileName\":\"zorbiapcontent.zip\","
                       "\"assetVersion\":\"1.0\",\"fileSize\":" + std::to_string(body.size()) +
                       ",\"fileSizeUncompressed\":" + std::to_string(body.size()) + "}]}}");
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    limited.rlim_cur = static_cast<rlim_t>(limit);
    // Ignored, the signal of a write past the limit leaves the write to fail, as on a full disk.
    void (*savedHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const ProgramRun run =
        runProgram("--headless --scale 1 --log-level 0 --asset-root " + service.root() + " --script " +
                       std::string(TOVIK_TEST_FIXTURES) + "/shell/story_pack_unreachable.txt --user-dir user",
                   dir, true, dir.path());
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedHandler);
    const std::string end = run.out.substr(run.out.size() > 3000 ? run.out.size() - 3000 : 0);
    EXPECT_EQ(run.exitCode, 0) << end;
    EXPECT_NE(run.out.find("Screen_ZorbDownload::messageRx( 1137"), std::string::npos) << end;
    EXPECT_NE(run.out.find("DownloadNoSpace = <int: 1>"), std::string::npos) << end;
    EXPECT_EQ(run.out.find("DownloadDamaged = <int: 1>"), std::string::npos) << end;
    EXPECT_NE(run.out.find("error dialogue: MEMORY"), std::string::npos) << end;
    EXPECT_EQ(run.out.find("error dialogue: DOWNLOAD_DAMAGED"), std::string::npos) << end;
    // One failed write, not one a chunk for the rest of the body.
    size_t failedWrites = 0;
    for (size_t at = run.out.find("could not write to"); at != std::string::npos;
         at = run.out.find("could not write to", at + 1))
        ++failedWrites;
    EXPECT_EQ(failedWrites, 1u) << end;
    EXPECT_FALSE(std::filesystem::exists(user + "/VOSK/zorbiap-v4/zorbiapcontent.zip"));
    EXPECT_FALSE(std::filesystem::exists(user + "/VOSK/zorbiap-v4/Content"));
}

// A run killed while the pack's archive arrives (a service in this process
// sends it slowly) leaves the half archive in the pack folder; the next
// launch removes it before anything else reads the folder, whether or not
// the archive's name has an extension, and takes none of it for installed.
TEST(StoryPackScriptTest, ALaunchAfterAKilledDownloadFindsNoArchive) {
    for (const std::string fileName : {"zorbiapcontent.zip", "zorbiapcontent"}) {
        TestSupport::TempDir dir;
        const std::string user = userFolderWithShippedDatabase(dir);
        ASSERT_TRUE(execute(user + "/tovik.db", "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                                                "WHERE Filename='/Tovik/Levels/goal_basin'"));
        AssetDeliveryTestSupport::AssetService service;
        const std::string body(400000, 'z');  // eight seconds at the slow pace
        service.serve("zorbiap", {.body = body, .slow = true});
        service.setListing("{\"result\":{\"data\":[{\"asset\":\"zorbiap\",\"fileName\":\"" + fileName + "\","
                           "\"assetVersion\":\"1.0\",\"fileSize\":" + std::to_string(body.size()) +
                           ",\"fileSizeUncompressed\":800000}]}}");
        const std::string archive = user + "/VOSK/zorbiap-v4/" + fileName;
        {
            std::filesystem::create_directories(dir / "tovik");
            dir.write("tovik/shell.json", R"({"analyticsEndpoint": "http://127.0.0.1:9/bi"})");
            const std::string command = "cd '" + dir.path() + "' && XDG_CONFIG_HOME=" + dir.path() + " exec " +
                                        std::string(TOVIK_PROGRAM) + " --headless --asset-root " + service.root() +
                                        " --script " + std::string(TOVIK_TEST_FIXTURES) +
                                        "/shell/story_pack.txt --user-dir user >/dev/null 2>&1";
            pid_t pid = -1;
            char* argv[] = {const_cast<char*>("sh"), const_cast<char*>("-c"), const_cast<char*>(command.c_str()),
                            nullptr};
            ASSERT_EQ(posix_spawn(&pid, "/bin/sh", nullptr, nullptr, argv, environ), 0);
            std::error_code ec;
            for (int i = 0; i < 1200 && !(std::filesystem::file_size(archive, ec) > 0 && !ec); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            ASSERT_GT(std::filesystem::file_size(archive, ec), 0u) << fileName << ": the run never reached the download";
            ASSERT_LT(std::filesystem::file_size(archive, ec), body.size()) << fileName << ": it ended before the kill";
        }
        const ProgramRun next = runProgram("--headless --scale 1 --frames 60 --user-dir user --asset-root " +
                                               service.root(),
                                           dir, true, dir.path());
        EXPECT_EQ(next.exitCode, 0) << fileName << "\n"
                                    << next.out.substr(next.out.size() > 3000 ? next.out.size() - 3000 : 0);
        EXPECT_FALSE(std::filesystem::exists(archive)) << fileName;
        EXPECT_FALSE(std::filesystem::exists(user + "/VOSK/zorbiap-v4/." + fileName + ".unpacking")) << fileName;
        EXPECT_FALSE(std::filesystem::exists(user + "/VOSK/zorbiap-v4/Content")) << fileName;
        EXPECT_EQ(playerValue(user + "/tovik.db", "ZorbPackState"), 1) << fileName << ": the pack is offered again";
    }
}

// The voice folder a symbolic link to a folder of the player's: a launch's
// clean-up removes nothing there, not even names that look like a killed
// download's leftovers.
TEST(StoryPackScriptTest, ALaunchLeavesALinkedVoiceFolderAlone) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    const std::string photos = dir / "photos";
    std::filesystem::create_directories(photos + "/.notes.unpacking");
    dir.write("photos/holiday-photos.zip", "PK the player's");
    dir.write("photos/.notes.unpacking/list.txt", "the player's");
    // Even a name the voice catalog lists as its own is the player's there.
    dir.write("photos/LocalizedVO-fr.zip", "the player's");
    std::filesystem::create_directories(user + "/VOSK");
    std::filesystem::create_directory_symlink(photos, user + "/VOSK/Localized_VO");
    auto record = std::make_shared<Tovik::QXDAsset>();
    record->mAssetName = "LocalizedVO-fr";
    record->mAssetFileName = "LocalizedVO-fr.zip";
    record->mIsArchive = true;
    dir.write("user/VOSK/VOLocalVoskCatalog.plist", Tovik::QXDAssetManager::catalogFileBytes({{record->mAssetName, record}}));
    const ProgramRun run = runProgram("--headless --scale 1 --frames 60 --user-dir user", dir, true, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.out.substr(run.out.size() > 3000 ? run.out.size() - 3000 : 0);
    EXPECT_TRUE(std::filesystem::exists(photos + "/holiday-photos.zip"));
    EXPECT_TRUE(std::filesystem::exists(photos + "/.notes.unpacking/list.txt"));
    EXPECT_TRUE(std::filesystem::exists(photos + "/LocalizedVO-fr.zip"));
}

// An object's "AbsoluteLocation" in a saved level file, by the object's name.
static bool savedLocation(const std::string& path, const std::string& object, float& x, float& y) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const size_t at = all.find("<Object name=\"" + object + "\"");
    if (at == std::string::npos) return false;
    const std::string tag = "<AbsoluteLocation value=\"";
    const size_t value = all.find(tag, at);
    if (value == std::string::npos || value > all.find("</Object>", at)) return false;
    return std::sscanf(all.c_str() + value + tag.size(), "%f %f", &x, &y) == 2;
}

// The level editor from end to end: stars_and_switches opened from the
// browser, its bomb dragged 5 units right, saved into the remote folder,
// test-played from metaTemp.xml, played from the remote copy through the
// browser, and opened in the editor again with the bomb selected where it was
// left (the frame written at the end).
TEST(AppScriptTest, TheEditorMovesABombSavesItAndBothPlaysUseTheMovedBomb) {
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
