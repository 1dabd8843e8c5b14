// Text read on the frames the program draws, where the shared walk through
// every language does not go: a new player's first level once its digging
// hint is up, and the villain's challenges; and the buttons' captions on the
// way from the title menu to the challenges. Every label's and caption's
// words stand out from what is drawn behind them, and nothing else is drawn
// on them.

#include "ProgramRuns.h"
#include "ReadableText.h"
#include "Screens/Screen_Challenges.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A challenge's entry as the program lists it after the challenges'
// picture: its box and the rectangle its lines cover, in points.
struct ListedEntry {
    int id = 0;
    float box[4] = {};
    float text[4] = {};
};

std::vector<ListedEntry> entriesOf(const std::string& out) {
    std::vector<ListedEntry> entries;
    std::istringstream lines(out);
    bool listed = false;
    for (std::string line; std::getline(lines, line);) {
        std::string picture;
        int top = -1;
        if (ProgramRuns::dumpedPicture(line, picture, top)) listed = picture == "challenges.png";
        ListedEntry entry;
        int screen = 0, kind = 0, captioned = 0, scrolls = 0, r = 0, g = 0, b = 0, a = 0;
        float height = 0;
        if (!listed ||
            std::sscanf(line.c_str(), "widget %d %d %d %f %f %f %f %d %d text %d %d %d %d %f %f %f %f %f", &screen,
                        &entry.id, &kind, &entry.box[0], &entry.box[1], &entry.box[2], &entry.box[3], &captioned,
                        &scrolls, &r, &g, &b, &a, &entry.text[0], &entry.text[1], &entry.text[2], &entry.text[3],
                        &height) != 18) {
            continue;
        }
        if (screen == 536 && entry.id >= Tovik::Screen_Challenges::kEntry &&
            entry.id < Tovik::Screen_Challenges::kCompletion && entry.box[3] <= 480.0f) {
            entries.push_back(entry);
        }
    }
    return entries;
}

TEST(ReadableTextTest, TheDiggingHintAndTheChallengeGroupsReadOnWhatIsBehindThem) {
    TestSupport::TempDir dir;
    const std::string user = ProgramRuns::userFolderWithShippedDatabase(dir);
    const std::string script =
        dir.write("hint.txt", TestSupport::readText(std::string(TOVIK_TEST_FIXTURES) + "/shell/digging_hint.txt"));
    const ProgramRuns::ProgramRun run = ProgramRuns::runProgram(
        "--headless --scale 1 --lang en_US --script " + script + " --user-dir " + user, dir, true, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const std::map<std::string, ReadableText::Picture> pictures = ReadableText::picturesOf(run.out);
    const struct {
        const char* picture;
        int top;
        int text;  // a label the picture must show
    } cases[] = {{.picture = "hint.png", .top = 513, .text = 290}, {.picture = "challenges.png", .top = 536, .text = 8200}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        const auto found = pictures.find(c.picture);
        ASSERT_NE(found, pictures.end()) << run.out;
        EXPECT_EQ(found->second.top, c.top);
        bool shown = false;
        for (const ReadableText::ShownText& text : found->second.texts) {
            shown = shown || (text.id == c.text && text.a == 255);
        }
        EXPECT_TRUE(shown) << "label " << c.text << " is up";
        ReadableText::expectReadable(dir / c.picture, found->second, {.labelContrasts = true});
    }
}

// A returning player (a star won, so the hub turns to the villain's page) who
// has completed the villain's challenges and the first group's bonus level:
// each caption on the title menu, the hub's two pages, his world select, its
// finds and awards and his challenges (the completed ones' and the bonus
// levels', finished and open, among them) reads on its button; and the hub's
// star counters, count and icon, stand out on their plates.
TEST(ReadableTextTest, ButtonCaptionsReadOnTheirButtons) {
    TestSupport::TempDir dir;
    const std::string user = ProgramRuns::userFolderWithShippedDatabase(dir);
    ASSERT_TRUE(ProgramRuns::execute(user + "/tovik.db",
                                     "UPDATE LevelInfo SET Stars=3, TimesPlayed=1, TimesFinished=1 "
                                     "WHERE Filename IN ('/Tovik/Levels/goal_basin', '/Tovik/Levels/zorb_bonus_funnel');"
                                     "UPDATE ZorbChallengeInfo SET Completed=1"));
    const std::string script = dir.write(
        "captions.txt", TestSupport::readText(std::string(TOVIK_TEST_FIXTURES) + "/shell/button_captions.txt"));
    const ProgramRuns::ProgramRun run = ProgramRuns::runProgram(
        "--headless --scale 1 --lang en_US --script " + script + " --user-dir " + user, dir, true, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.out;
    const std::map<std::string, ReadableText::Picture> pictures = ReadableText::picturesOf(run.out);
    const struct {
        const char* picture;
        int top;
        std::vector<int> captions;  // buttons the picture must show with their captions
        // The labels of the screens other than the hub are read by the checks of their own.
        bool labels = false;
        std::vector<int> icons = {};  // labels that show a picture glyph
    } cases[] = {{.picture = "title.png", .top = 519, .captions = {203}},
                 {.picture = "hub.png", .top = 515, .captions = {91}, .labels = true, .icons = {1501}},
                 {.picture = "hub_villain.png", .top = 515, .captions = {2002}, .labels = true, .icons = {1502}},
                 {.picture = "world_select.png", .top = 532, .captions = {210}},
                 // The chosen tab's caption on its tab.
                 {.picture = "collectibles.png", .top = 503, .captions = {701}},
                 {.picture = "achievements.png", .top = 500, .captions = {701}},
                 // A completed challenge, the finished bonus level and the open one.
                 {.picture = "challenges.png", .top = 536, .captions = {8600, 8700, 8701}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        const auto found = pictures.find(c.picture);
        ASSERT_NE(found, pictures.end()) << run.out;
        EXPECT_EQ(found->second.top, c.top);
        for (int caption : c.captions) {
            bool shown = false;
            for (const ReadableText::ShownText& text : found->second.texts) {
                shown = shown || (text.id == caption && text.kind != Quendal::WT_LABEL && text.a == 255);
            }
            EXPECT_TRUE(shown) << "button " << caption << " is up";
        }
        EXPECT_GT(ReadableText::expectReadable(
                      dir / c.picture, found->second,
                      {.labels = c.labels, .labelContrasts = c.labels, .captionContrasts = true, .icons = c.icons}),
                  0u);
    }
}

// The villain's challenges, none of them won, in the languages drawn with
// the East Asian fonts, whose thinner strokes leave their letters less ink:
// every button's caption on the page reads on its button, and every
// challenge's title and description, drawn smaller than the rest of the page
// for these languages' wide glyphs, is still tall enough to read, stands out
// on its panel and stays inside its box.
TEST(ReadableTextTest, OpenChallengesReadInTheEastAsianFonts) {
    const std::string script = "until-top 519 10\nwait 1.5\n"
                               "down 0.28 0.52\nwait 0.1\nup 0.28 0.52\n"  // play
                               "until-top 515 10\nwait 2\nswipe 0.8 0.385 0.2 0.385 0.3\nwait 3\n"
                               "down 0.5 0.385\nwait 0.1\nup 0.5 0.385\n"  // the villain's story tile
                               "until-top 532 15\nwait 2\n"
                               "down 0.625 0.9167\nwait 0.1\nup 0.625 0.9167\n"  // trials
                               "until-top 536 10\nwait 2\ndump challenges.png\nwidgets\nwait 0.1\n";
    // The list draws its Japanese entries smallest, at half the 21-point
    // line; the other texts keep the least line of the whole interface.
    const struct {
        const char* language;
        float leastEntryLine;
    } languages[] = {{"ja", 10.45f}, {"zh-Hans", ReadableText::kLeastLinePixels}, {"ko", ReadableText::kLeastLinePixels}};
    for (const auto& [language, leastEntryLine] : languages) {
        SCOPED_TRACE(language);
        TestSupport::TempDir dir;
        const std::string user = ProgramRuns::userFolderWithShippedDatabase(dir);
        // A star of the hero's story: the hub turns to the villain's page once one is won.
        ASSERT_TRUE(ProgramRuns::execute(user + "/tovik.db", "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                                                             "WHERE Filename='/Tovik/Levels/goal_basin'"));
        const ProgramRuns::ProgramRun run =
            ProgramRuns::runProgram(std::string("--headless --scale 1 --lang ") + language + " --script " +
                                        dir.write("challenges.txt", script) + " --user-dir " + user,
                                    dir, true, dir.path());
        EXPECT_EQ(run.exitCode, 0) << run.out;
        const std::map<std::string, ReadableText::Picture> pictures = ReadableText::picturesOf(run.out);
        const auto found = pictures.find("challenges.png");
        ASSERT_NE(found, pictures.end()) << run.out;
        EXPECT_EQ(found->second.top, 536);
        bool open = false;  // a challenge's button in its blue
        for (const ReadableText::ShownText& text : found->second.texts) open = open || (text.id == 8600 && text.a == 255);
        EXPECT_TRUE(open) << "the first challenge's button is up";
        const std::vector<ListedEntry> entries = entriesOf(run.out);
        EXPECT_GE(entries.size(), 3u) << "the first group's three entries are up";
        for (const ListedEntry& entry : entries) {
            SCOPED_TRACE("entry " + std::to_string(entry.id));
            // Half a point for the rounding of the listed numbers.
            EXPECT_GE(entry.text[0], entry.box[0] - 0.5f);
            EXPECT_GE(entry.text[1], entry.box[1] - 0.5f);
            EXPECT_LE(entry.text[2], entry.box[2] + 0.5f);
            EXPECT_LE(entry.text[3], entry.box[3] + 0.5f);
        }
        EXPECT_GT(ReadableText::expectReadable(dir / "challenges.png", found->second,
                                               {.labels = true, .labelContrasts = true, .captionContrasts = true,
                                                .leastLine = leastEntryLine}),
                  0u);
    }
}

}  // namespace
