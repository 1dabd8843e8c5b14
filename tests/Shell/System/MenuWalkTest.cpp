// The walks through every menu and every language, as a phone and as a
// tablet, and short runs as a tablet of what the walks do not show.

#include "ProgramRuns.h"

#include "DocsCheckout.h"
#include "ReadableText.h"

#include "Data/GameSettings.h"
#include "Graphics/GUI/Widget.h"
#include "Text/TextManager.h"

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include "support/PngFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace ProgramRuns;

namespace {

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

// The walk through every menu as a tablet's script: each tap moved to where
// the tablet's layouts put what the phone's had under it (the phone's screen
// doubled and centred on the tablet's, tools/tablayouts), and the widgets
// listed with every picture. A picture the walk waits for is taken a second
// later, once what slides in has come to rest, except over a level, whose
// play the walk's timing is written for. The phone script's own widgets
// lines give way to the one after each picture.
std::string tabletWalkScript(const std::string& phoneScript) {
    const auto tabletX = [](float x) { return (64.0f + 640.0f * x) / 768.0f; };
    const auto tabletY = [](float y) { return (32.0f + 960.0f * y) / 1024.0f; };
    std::istringstream lines(phoneScript);
    std::string script, previous, waitedFor;
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string command;
        words >> command;
        if (command == "widgets") continue;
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
        int top = -1;
        if (dumpedPicture(line, picture, top)) pictures[picture].top = top;
        TabletWalkWidget widget;
        if (std::sscanf(line.c_str(), "widget %d %d %d %f %f %f %f %d %d", &widget.screen, &widget.id, &widget.kind,
                        &widget.left, &widget.top, &widget.right, &widget.bottom, &widget.captioned,
                        &widget.scrolls) == 9) {
            pictures[picture].widgets.push_back(widget);
        }
    }
    return pictures;
}

// Every label and caption of a walk's picture read for its line and its
// contrast with what is drawn behind it; the hub's star counters' icons
// are pictures in their own colours.
const ReadableText::Checks kEveryText{.labelContrasts = true, .captionContrasts = true, .icons = {1501, 1502}};

}  // namespace

// The walk through the menus from an empty folder, run as docs/shell.md gives
// it, in a stand-in for a fresh checkout: every picture written, none of one
// colour, each taken with the screen the walk waited for on top, every
// screen built, every screen the walk stands for reached, no text shown as
// its raw key for want of a language table, no gallery row left out for its
// type, and the age chosen at the gate kept through the reset at its end.
// In every picture, drawn at the retina's two pixels a point, each label's
// and button caption's line reads and its drawn ink stands out from what is
// drawn behind it, with nothing drawn over it. A suite of its own: the longest run of the shell's tests goes on beside the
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

    const std::map<std::string, ReadableText::Picture> shown = ReadableText::picturesOf(run.out);
    std::set<std::string> tops;
    for (const auto& [name, screen] : dumps) {
        SCOPED_TRACE(name);
        const auto texts = shown.find(name);
        EXPECT_NE(texts, shown.end()) << "not pictured";
        if (texts != shown.end()) ReadableText::expectReadable(dir / name, texts->second, kEveryText);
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

// Every language the languages page offers, in one run from an empty user
// folder: each switched to from the languages page (English last, so every
// tap is a change), and in each the settings, profile and credits, the hub,
// the title menu, a level with its pause menu, and its results. The run
// exits cleanly (a sanitizer report would not), no text shows as its key
// for want of the language's table ("*L*"), no glyph is missing from a font,
// and each language's settings page is pictured, in more than one colour.
// In the pictures of the settings, the profile, world and level select, the
// level's banner, the pause menu and the results every text's line reads
// at one pixel a point, and every label and every button's caption stands
// out from what is behind it with nothing drawn over it.
TEST(EveryLanguageWalkTest, EachOfferedLanguageShowsItsMenusALevelAndItsResults) {
    const std::string folder = std::string(TOVIK_TEST_FIXTURES) + "/shell/languages/";
    const std::string turn = TestSupport::readText(folder + "each_language.txt");
    ASSERT_NE(turn.find("down X Y"), std::string::npos);
    std::string script = TestSupport::readText(folder + "start.txt");
    std::vector<std::pair<std::string, Quendal::Language>> pictures;
    std::vector<std::pair<std::string, ReadableText::Checks>> read;  // each picture read for its texts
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
        std::string mine = replaceAll(replaceAll(turn, "X Y", position), "PICTURE", picture);
        const ReadableText::Checks everything{.labelContrasts = true, .captionContrasts = true};
        read.emplace_back(picture, everything);
        for (const char* shown : {"PROFILE", "WORLD_SELECT", "LEVEL_SELECT", "BANNER", "PAUSE", "RESULTS"}) {
            std::string file = std::string(shown) + "_" + Quendal::TextManager::getISOCodeForLanguage(language);
            std::transform(file.begin(), file.end(), file.begin(), [](unsigned char c) { return std::tolower(c); });
            file += ".png";
            mine = replaceAll(mine, std::string("dump ") + shown + "\n", "dump " + file + "\n");
            read.emplace_back(file, everything);
        }
        script += mine;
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
    const std::map<std::string, ReadableText::Picture> shown = ReadableText::picturesOf(run.out);
    for (const auto& [file, checks] : read) {
        SCOPED_TRACE(file);
        const auto found = shown.find(file);
        ASSERT_NE(found, shown.end()) << "not pictured";
        EXPECT_GT(ReadableText::expectReadable(dir / file, found->second, checks), 0u) << "no text read";
    }
}

// The walk through every menu again as a tablet, at one pixel a point (no
// retina picture is checked), from an empty user folder: every screen
// reached by tapping where the tablet's layouts put what the phone's walk
// taps, and in each picture the screen on top laid out for the tablet's
// 768 x 1024 points: every button, switch and slider whose middle is on the
// screen lies wholly on it (what a scrolling list holds may run on past an
// edge), no two buttons with captions overlap, and every label's and
// caption's drawn ink stands out from what is behind it.
TEST(EveryMenuWalkTabletTest, EveryScreenKeepsItsButtonsOnTheTabletScreenAndApart) {
    const std::string phoneScript = TestSupport::readText(std::string(TOVIK_TEST_FIXTURES) + "/shell/every_menu.txt");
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
    const std::map<std::string, ReadableText::Picture> texts = ReadableText::picturesOf(run.out);
    ReadableText::Checks everyText = kEveryText;
    everyText.pointsWide = width;
    everyText.pointsHigh = height;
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
        if (texts.count(name) != 0) ReadableText::expectReadable(dir / name, texts.at(name), everyText);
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

// The villain's challenges as a tablet, reached as a player reaches them
// (the hub turned to his page once a star is won, his world select, its
// trials): the page covers the tablet's whole screen, so the margins the
// doubled phone screen leaves above and below it show the page's strips,
// not the backdrop under the page. Every pixel of the tablet's top and
// bottom rows is of the colours of the page's own bottom row, where the
// phone's screen ends (tablet row 990: the strip the page lays along its
// bottom, clear of the list and the buttons). A short run of its own,
// beside the long walk.
TEST(ChallengesTabletTest, ThePageReachesTheTabletsTopAndBottomEdges) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    // A star of the hero's story: the hub turns to the villain's page once one is won.
    ASSERT_TRUE(execute(user + "/tovik.db", "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                                            "WHERE Filename='/Tovik/Levels/goal_basin'"));
    const std::string phoneScript = "until-top 519 10\nwait 1.5\n"
                                    "down 0.28 0.52\nwait 0.1\nup 0.28 0.52\n"  // play
                                    "until-top 515 10\nwait 2\nswipe 0.8 0.385 0.2 0.385 0.3\nwait 3\n"
                                    "down 0.5 0.385\nwait 0.1\nup 0.5 0.385\n"  // the villain's story tile
                                    "until-top 532 15\nwait 2\n"
                                    "down 0.625 0.9167\nwait 0.1\nup 0.625 0.9167\n"  // trials
                                    "until-top 536 10\nwait 1\ndump challenges.png\nwait 0.1\n";
    const std::string script = dir.write("challenges.txt", tabletWalkScript(phoneScript));
    const ProgramRun run = runProgram("--headless --device pad --scale 1 --script " + script + " --user-dir user",
                                      dir, true, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const std::map<std::string, TabletWalkPicture> pictures = tabletWalkPictures(run.out);
    ASSERT_EQ(pictures.count("challenges.png"), 1u) << run.out;
    EXPECT_EQ(pictures.at("challenges.png").top, 536);

    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    ASSERT_TRUE(TestSupport::readPngRgba(dir / "challenges.png", width, height, rgba));
    ASSERT_EQ(width, 768);
    ASSERT_EQ(height, 1024);
    const auto channel = [&](int x, int y, int c) { return int(rgba[size_t(4 * (y * width + x) + c)]); };
    const int pageEdge = 32 + 2 * 479;
    int low[3] = {255, 255, 255}, high[3] = {0, 0, 0};
    for (int x = 0; x < width; ++x) {
        for (int c = 0; c < 3; ++c) {
            low[c] = std::min(low[c], channel(x, pageEdge, c));
            high[c] = std::max(high[c], channel(x, pageEdge, c));
        }
    }
    const int slack = 8;
    for (const int y : {0, height - 1}) {
        int strays = 0, firstX = -1;
        for (int x = 0; x < width; ++x) {
            bool stray = false;
            for (int c = 0; c < 3; ++c) {
                stray = stray || channel(x, y, c) < low[c] - slack || channel(x, y, c) > high[c] + slack;
            }
            if (stray && firstX < 0) firstX = x;
            strays += stray ? 1 : 0;
        }
        EXPECT_EQ(strays, 0) << "row " << y << " shows " << strays << " pixels of other colours than the page's edge, "
                             << "the first at x " << firstX << ": (" << channel(std::max(firstX, 0), y, 0) << ", "
                             << channel(std::max(firstX, 0), y, 1) << ", " << channel(std::max(firstX, 0), y, 2)
                             << ") outside (" << low[0] << ".." << high[0] << ", " << low[1] << ".." << high[1]
                             << ", " << low[2] << ".." << high[2] << ")";
    }
}

// An achievement's notice as a tablet shows it, fired from the developer's
// achievements page (501): its panel stands where the doubled phone screen
// puts the phone's (rows 14..78 of the phone's screen, tablet rows 60..188),
// twice the phone's height, rather than at the phone's size along the
// tablet's top. The panel is found as the rows that changed under the
// notice between a picture before the fire button and one once the notice
// is in.
TEST(NoticeTabletTest, TheAchievementNoticeIsLaidOutOnTheDoubledPhoneScreen) {
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    const std::string phoneScript = "until-top 519 10\nwait 1\npush 501\nuntil-top 501 5\nwait 0.5\n"
                                    "dump before.png\nwait 0.1\n"
                                    "down 0.5 0.9167\nwait 0.1\nup 0.5 0.9167\n"  // fire
                                    "wait 1.5\ndump notice.png\nwait 0.1\n";
    const std::string script = dir.write("notice.txt", tabletWalkScript(phoneScript));
    const ProgramRun run = runProgram("--headless --device pad --scale 1 --script " + script + " --user-dir user",
                                      dir, true, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.out;
    int width = 0, height = 0, noticeWidth = 0, noticeHeight = 0;
    std::vector<uint8_t> before, notice;
    ASSERT_TRUE(TestSupport::readPngRgba(dir / "before.png", width, height, before));
    ASSERT_TRUE(TestSupport::readPngRgba(dir / "notice.png", noticeWidth, noticeHeight, notice));
    ASSERT_EQ(width, 768);
    ASSERT_EQ(height, 1024);
    ASSERT_EQ(noticeWidth, width);
    ASSERT_EQ(noticeHeight, height);
    // The upper half, above the page's buttons: across three columns of the panel.
    int top = height, bottom = -1;
    for (const int x : {200, 384, 560}) {
        for (int y = 0; y < height / 2; ++y) {
            int change = 0;
            for (int c = 0; c < 3; ++c) {
                const size_t at = size_t(4 * (y * width + x) + c);
                change = std::max(change, std::abs(int(notice[at]) - int(before[at])));
            }
            if (change <= 24) continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    EXPECT_NEAR(top, 60, 4);
    EXPECT_NEAR(bottom, 187, 4);
}
