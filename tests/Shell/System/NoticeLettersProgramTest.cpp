// A level named in another script than the game's language, opened in the
// level editor of the built program (tovik --dev, English): the editor's
// notice that the level's file does not parse carries the name, and a level
// designer must be able to read it. Two names of one script and one length
// are opened in turn; had their letters been drawn as "?" marks, both
// notices would be the same picture, mark for mark, since a letter the font
// lacks measures as nothing and the lines fall alike.

#include "ProgramRuns.h"

#include "support/PngFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

using namespace ProgramRuns;

namespace {

// The notice pops up over the editor's top bar: the picture's top sixth.
const double kNoticeBandShare = 1.0 / 6.0;
// Fewer differing pixels than one small letter covers would not tell two
// names apart.
const int kLeastLetterPixels = 60;

struct NoticePicture {
    bool taken = false;
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
    std::string out;
};

// Opens a copy of a shipped level under name, its object file spoilt, in the
// editor of a run of its own, and takes the picture once the notice is up.
NoticePicture noticeForLevelNamed(const std::string& name) {
    namespace fs = std::filesystem;
    TestSupport::TempDir dir;
    const std::string user = userFolderWithShippedDatabase(dir);
    // The notice keeps a long path's ends: the temporary folder's random
    // name stays in the part it leaves out.
    const std::string levels = dir / "levels/of/the/designer";
    fs::create_directories(levels);
    fs::copy_file(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Levels/first_goal.png", levels + "/" + name + ".png");
    dir.write("levels/of/the/designer/" + name + ".xml", "this is not a level\n");
    const std::string script = dir.write("open.txt", "until-top 519 15\n"
                                                     "wait 1\n"
                                                     "push 508 Level=" + levels + "/" + name + ".png\n"
                                                     "until-top 508 5\n"
                                                     "wait 1\n");
    const ProgramRun run = runProgram("--headless --dev --script " + script + " --user-dir " + user +
                                          " --dump-frame " + (dir / "notice.png"),
                                      dir, {.withErrors = true});
    NoticePicture picture;
    picture.out = run.lastLines();
    picture.taken = run.exitCode == 0 && run.out.find("Level file does not parse") != std::string::npos &&
                    TestSupport::readPngRgba(dir / "notice.png", picture.width, picture.height, picture.rgba);
    return picture;
}

// Pixels of the notice band that differ between the two pictures.
int differingNoticePixels(const NoticePicture& a, const NoticePicture& b) {
    const int rows = int(a.height * kNoticeBandShare);
    int differing = 0;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const size_t at = (size_t(y) * size_t(a.width) + size_t(x)) * 4;
            for (int c = 0; c < 3; ++c) {
                if (std::abs(int(a.rgba[at + c]) - int(b.rgba[at + c])) > 32) {
                    ++differing;
                    break;
                }
            }
        }
    }
    return differing;
}

TEST(NoticeLettersProgramTest, ALevelNamedInAnotherScriptShowsItsLettersInTheEditorsNotice) {
    const struct {
        const char* script;
        const char* first;
        const char* second;
    } cases[] = {
        {.script = "Cyrillic", .first = "Озеро", .second = "Речка"},
        {.script = "kanji and kana", .first = "水の道", .second = "池の道"},
        {.script = "hangul", .first = "물길", .second = "호수"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        const NoticePicture first = noticeForLevelNamed(c.first);
        ASSERT_TRUE(first.taken) << first.out;
        const NoticePicture second = noticeForLevelNamed(c.second);
        ASSERT_TRUE(second.taken) << second.out;
        ASSERT_EQ(first.width, second.width);
        ASSERT_EQ(first.height, second.height);
        // The names share no letter but the kana's particle, and a letter of
        // the notice's lines covers some hundred pixels or more.
        const int differing = differingNoticePixels(first, second);
        std::printf("%s: %d pixels differ\n", c.script, differing);
        EXPECT_GT(differing, kLeastLetterPixels) << c.first << " and " << c.second << " drew alike";
    }
}

}  // namespace
