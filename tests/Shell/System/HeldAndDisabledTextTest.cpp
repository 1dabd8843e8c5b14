// Text read on the frames of the challenge lists that the other checks do
// not picture: the hero's own list, buttons held down (drawn in their lit
// look and caption ink, a won challenge's among them) and buttons the game
// turns off (a locked group's); and the villain's level select under its
// download banner. Every label's and caption's drawn ink (but the labels a
// locked group's veil darkens) stands out from what is drawn behind it, and
// each line is tall enough to read.

#include "ProgramRuns.h"
#include "ReadableText.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace {

// A button the picture must show, in the ink of the state it is in.
struct ShownCaption {
    int id;
    int r, g, b;
};

struct PictureCase {
    const char* picture;
    int top;
    std::vector<ShownCaption> captions;
    // Labels the picture must show with their text.
    std::vector<int> labels = {};
    // Labels a locked group's veil darkens on purpose: its prompt and
    // buttons are what a player reads there.
    std::vector<int> veiled = {};
};

struct RunCase {
    const char* name;
    const char* sql;     // what the player has done, on the shipped database
    const char* script;  // a fixture of tests/fixtures/shell
    std::vector<PictureCase> pictures;
};

const ShownCaption* findCaption(const std::vector<ShownCaption>& captions, int id) {
    for (const ShownCaption& c : captions) {
        if (c.id == id) return &c;
    }
    return nullptr;
}

TEST(HeldAndDisabledTextTest, EveryTextReadsOnWhatIsBehindIt) {
    // A star of the hero's story opens his world select from the hub and the
    // hub's other pages to a swipe.
    const char* star = "UPDATE LevelInfo SET Stars=1, TimesPlayed=1, TimesFinished=1 "
                       "WHERE Filename='/Tovik/Levels/goal_basin';";
    const std::string needsDownload = std::string(star) + "UPDATE PlayerData SET EventValue=1 WHERE EventName='ZorbPackState'";
    const std::string wonFirst = needsDownload + ";UPDATE ZorbChallengeInfo SET Completed=1 WHERE ID=1";
    const RunCase runs[] = {
        {.name = "the hero's challenges",
         .sql = star,
         .script = "hero_challenges.txt",
         .pictures = {// No challenges of his own: the heading, the special level and back.
                      {.picture = "hero_challenges.png",
                       .top = 536,
                       .captions = {{.id = 150, .r = 255, .g = 255, .b = 255}, {.id = 8011, .r = 255, .g = 255, .b = 255}}},
                      // Both held: each in its lit look and its caption's lit ink.
                      {.picture = "held.png",
                       .top = 536,
                       .captions = {{.id = 150, .r = 90, .g = 50, .b = 0}, {.id = 8011, .r = 220, .g = 220, .b = 220}}}}},
        {.name = "the villain's challenges, his pack not yet downloaded",
         .sql = needsDownload.c_str(),
         .script = "locked_challenges.txt",
         .pictures = {{.picture = "locked.png",
                       .top = 536,
                       .captions = {// Held.
                                    {.id = 8600, .r = 20, .g = 40, .b = 80},
                                    // Open.
                                    {.id = 8601, .r = 255, .g = 255, .b = 255},
                                    // The second group's, off under the prompt, and the prompt's own.
                                    {.id = 8603, .r = 200, .g = 200, .b = 200},
                                    {.id = 8604, .r = 200, .g = 200, .b = 200},
                                    {.id = 8605, .r = 200, .g = 200, .b = 200},
                                    {.id = 9001, .r = 255, .g = 255, .b = 255}},
                       // The second group's title, entries and completion line.
                       .veiled = {8201, 8303, 8304, 8305, 8401}},
                      // His first pack's level select: the banner's text and
                      // button over the tiles kept locked until the download.
                      {.picture = "banner.png",
                       .top = 517,
                       .captions = {{.id = 2002, .r = 255, .g = 255, .b = 255}},
                       .labels = {2001}}}},
        {.name = "the villain's challenges, the first won, his pack not yet downloaded",
         .sql = wonFirst.c_str(),
         .script = "locked_challenges.txt",
         .pictures = {{.picture = "locked.png",
                       .top = 536,
                       // Held, on the lit look that a won challenge's button
                       // shares with an open one's: in the open one's ink.
                       .captions = {{.id = 8600, .r = 255, .g = 255, .b = 255},
                                    {.id = 8601, .r = 255, .g = 255, .b = 255}},
                       .veiled = {8201, 8303, 8304, 8305, 8401}}}},
    };
    for (const RunCase& run : runs) {
        SCOPED_TRACE(run.name);
        TestSupport::TempDir dir;
        const std::string user = ProgramRuns::userFolderWithShippedDatabase(dir);
        ASSERT_TRUE(ProgramRuns::execute(user + "/tovik.db", run.sql));
        const std::string script =
            dir.write(run.script, TestSupport::readText(std::string(TOVIK_TEST_FIXTURES) + "/shell/" + run.script));
        const ProgramRuns::ProgramRun ran = ProgramRuns::runProgram(
            "--headless --scale 1 --lang en_US --script " + script + " --user-dir " + user, dir, true, dir.path());
        EXPECT_EQ(ran.exitCode, 0) << ran.out;
        const std::map<std::string, ReadableText::Picture> pictures = ReadableText::picturesOf(ran.out);
        for (const PictureCase& c : run.pictures) {
            SCOPED_TRACE(c.picture);
            const auto found = pictures.find(c.picture);
            ASSERT_NE(found, pictures.end()) << ran.out;
            EXPECT_EQ(found->second.top, c.top);
            std::map<int, bool> shown;
            for (const ReadableText::ShownText& text : found->second.texts) {
                if (text.screen != c.top || text.kind == Quendal::WT_LABEL || text.a != 255) continue;
                const ShownCaption* caption = findCaption(c.captions, text.id);
                if (caption == nullptr) continue;
                shown[text.id] = true;
                EXPECT_EQ((std::vector<int>{text.r, text.g, text.b}), (std::vector<int>{caption->r, caption->g, caption->b}))
                    << "the ink of button " << text.id;
            }
            for (const ShownCaption& caption : c.captions) EXPECT_TRUE(shown[caption.id]) << "button " << caption.id << " is up";
            for (const int label : c.labels) {
                const bool up = std::any_of(found->second.texts.begin(), found->second.texts.end(),
                                            [&](const ReadableText::ShownText& text) {
                                                return text.screen == c.top && text.id == label &&
                                                       text.kind == Quendal::WT_LABEL && text.a == 255;
                                            });
                EXPECT_TRUE(up) << "label " << label << " is up";
            }
            ReadableText::Picture read = found->second;
            std::erase_if(read.texts, [&c](const ReadableText::ShownText& text) {
                return text.kind == Quendal::WT_LABEL &&
                       std::find(c.veiled.begin(), c.veiled.end(), text.id) != c.veiled.end();
            });
            EXPECT_GT(ReadableText::expectReadable(dir / c.picture, read,
                                                   {.labels = true, .labelContrasts = true, .captionContrasts = true}),
                      0u);
        }
    }
}

}  // namespace
