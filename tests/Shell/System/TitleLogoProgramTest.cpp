// The title menu's logo as a player sees it in the drawn frame: for a
// language with a title plate of its own, the frame shows the texture tool's
// painting of the game's name, as the text table gives it in that language,
// where the layout puts the logo.

#include "ProgramRuns.h"
#include "support/PngFiles.h"
#include "support/TempDir.h"

#include "Text/TextManager.h"
#include "uitextures/NameLogos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Box {
    float left = 0, top = 0, right = 0, bottom = 0;
};

// The box of widget id of screen, in points, from the script's "widgets" listing.
bool widgetBox(const std::string& out, int screen, int id, Box& box) {
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        int s = 0, w = 0, kind = 0;
        Box b;
        if (std::sscanf(line.c_str(), "widget %d %d %d %f %f %f %f", &s, &w, &kind, &b.left, &b.top, &b.right,
                        &b.bottom) == 7 &&
            s == screen && w == id) {
            box = b;
            return true;
        }
    }
    return false;
}

// The painting the tool makes of the title for this language: its own plate
// where it has one, the English plate otherwise.
UiTextures::NamedLogo titleFor(Quendal::Language language) {
    Quendal::TextManager::clearTables();
    Quendal::TextManager::loadScriptFromTSV(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Script/ZQ.txt", {});
    const std::vector<UiTextures::NamedLogoFile> files = UiTextures::namedLogoFiles({language});
    const UiTextures::NamedLogoFile* made = nullptr;
    for (const UiTextures::NamedLogoFile& file : files) {
        if (file.key != "TITLE") continue;
        if (file.language == language || (made == nullptr && file.language == Quendal::ENGLISH_NTSC)) made = &file;
    }
    if (made == nullptr) return {};
    return made->paint(Quendal::TextManager::getString("TITLE", language));
}

// Of the painting's pixels whose neighbours all have their colour (where
// the drawn picture cannot be blurred by its scaling), how many the frame
// shows in that colour at the same place of the box, and how many there are.
std::pair<int, int> matchingPoints(const UiTextures::Image& painted, const Box& box, int frameWidth,
                                   const std::vector<uint8_t>& frame, int frameHeight) {
    int same = 0, points = 0;
    const float scaleX = (box.right - box.left) / float(painted.width);
    const float scaleY = (box.bottom - box.top) / float(painted.height);
    const auto at = [&](int x, int y) { return &painted.rgba[(size_t(y) * size_t(painted.width) + size_t(x)) * 4]; };
    for (int y = 1; y + 1 < painted.height; ++y) {
        for (int x = 1; x + 1 < painted.width; ++x) {
            const uint8_t* p = at(x, y);
            bool uniform = p[3] == 255;
            for (int dy = -1; uniform && dy <= 1; ++dy) {
                for (int dx = -1; uniform && dx <= 1; ++dx) uniform = std::equal(p, p + 4, at(x + dx, y + dy));
            }
            if (!uniform) continue;
            const int fx = int(box.left + (float(x) + 0.5f) * scaleX);
            const int fy = int(box.top + (float(y) + 0.5f) * scaleY);
            if (fx < 0 || fy < 0 || fx >= frameWidth || fy >= frameHeight) continue;
            const uint8_t* f = &frame[(size_t(fy) * size_t(frameWidth) + size_t(fx)) * 4];
            ++points;
            if (std::abs(f[0] - p[0]) <= 12 && std::abs(f[1] - p[1]) <= 12 && std::abs(f[2] - p[2]) <= 12) ++same;
        }
    }
    return {same, points};
}

TEST(TitleLogoProgramTest, TheFrenchTitleMenuDrawsTheGamesName) {
    TestSupport::TempDir dir;
    const std::string user = ProgramRuns::userFolderWithShippedDatabase(dir);
    dir.write("menu.txt",
              "until-top 519 20\n"
              "wait 3        # the menu's own fade-in ends\n"
              "widgets\n"
              "dump menu.png\n"
              "wait 0.1\n"
              "quit\n");
    const ProgramRuns::ProgramRun run = ProgramRuns::runProgram(
        "--headless --scale 1 --lang fr_FR --user-dir " + user + " --script " + (dir / "menu.txt"), dir,
        {.workingFolder = dir.path()});
    ASSERT_EQ(run.exitCode, 0) << run.out;
    Box logo;
    ASSERT_TRUE(widgetBox(run.out, 519, 100, logo)) << "the title menu shows no logo";
    int width = 0, height = 0;
    std::vector<uint8_t> frame;
    ASSERT_TRUE(TestSupport::readPngRgba(dir / "menu.png", width, height, frame));
    ASSERT_EQ(width, 320) << "one pixel a point";

    const UiTextures::NamedLogo painted = titleFor(Quendal::FRENCH_NTSC);
    ASSERT_GT(painted.image.width, 1) << "the tool paints no title";
    const auto [same, points] = matchingPoints(painted.image, logo, width, frame, height);
    ASSERT_GT(points, 500);
    EXPECT_GE(same, points * 95 / 100) << same << " of " << points
                                       << " points of the tool's painting show in the frame's logo";
    Quendal::TextManager::clearTables();
}

}  // namespace
