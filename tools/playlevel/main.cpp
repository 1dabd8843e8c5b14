// playlevel: plays one level on the play screen with no window, through the
// game's own screen loader, and prints what the screen does: the world's
// columns, the simulation steps each frame ran, the camera and the goals.
// The last frame, display included, is written as a PNG.
//
//   playlevel --level /Tovik/Levels/goal_basin.png --storyline 1000 --frames 300 --out play.png
//
// Frames are 1/60 s. The level's catalogue row (names, pack and level number)
// is read from the database the build makes.

#include "common/FrameCapture.h"
#include "common/PlaySession.h"

#include "Data/GameSettings.h"
#include "Graphics/Camera.h"
#include "Screens/ScreenLoader.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/StringHelper.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/World.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

struct Options {
    std::string level = "/Tovik/Levels/test.png";
    int storyline = 1000;
    int frames = 300;
    std::string out;
};

bool parse(int argc, char** argv, Options& options) {
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        const char* value = argv[i + 1];
        if (key == "--level") {
            options.level = value;
        } else if (key == "--storyline") {
            options.storyline = std::atoi(value);
        } else if (key == "--frames") {
            options.frames = std::atoi(value);
        } else if (key == "--out") {
            options.out = value;
        } else {
            return false;
        }
    }
    return argc % 2 == 1 && options.frames > 0;
}

// The current level's catalogue entry, as the level select leaves it.
void selectLevel(const std::string& level) {
    using Tovik::GameSettings;
    std::string packName, socialName, levelName;
    int packPosition = -1, levelPosition = -1, storyline = GameSettings::currentStoryline;
    bool bonus = false, secret = false, unlocked = false;
    GameSettings::packAndLevelInfoFromLevelFilename(Quendal::StringHelper::removeExtension(level), packName,
                                                    packPosition, socialName, levelName, levelPosition, storyline,
                                                    bonus, secret, unlocked);
    GameSettings::currentLevelPackName = packName;
    GameSettings::currentLevelPackIndex = packPosition;
    GameSettings::currentLevelName = levelName.empty() ? "NULL" : levelName;
    GameSettings::currentLevelIndex = levelPosition;
    GameSettings::currentLevelIsBonus = bonus;
    GameSettings::currentLevelIsSecret = secret;
}

void printFrame(int frame, const Tovik::Screen_Game& screen) {
    const Quendal::Vector2& position = screen.mCamera->getPosition();
    const Quendal::Vector2& size = screen.mCamera->getSize();
    const Tovik::GameState* state = screen.mWorld->mGameState;
    std::printf("frame %4d  steps %d  camera (%6.2f, %6.2f) size (%5.2f, %5.2f)  goals %d/%d failed %d  %s\n", frame,
                screen.mLastSteps, position.X, position.Y, size.X, size.Y, state ? state->getNumSecondaryGoalSuccesses(-1) : 0,
                state ? int(state->mSecondaryGoals.size()) : 0, state ? state->getNumSecondaryGoalFailures(-1) : 0,
                state == nullptr ? "" : state->mWon ? "won" : state->mLost ? "lost" : "playing");
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: playlevel [--level <image>] [--storyline 1000|1001|1002] [--frames N] [--out <png>]\n");
        return 2;
    }
    if (!Quendal::DatabaseManager::openDatabase(TOVIK_BUILT_DATABASE, Quendal::MAIN_DATABASE_ID)) {
        std::fprintf(stderr, "playlevel: no game database at %s; the level plays without its catalogue row\n",
                     TOVIK_BUILT_DATABASE);
    }
    Tovik::GameSettings::currentStoryline = options.storyline;
    selectLevel(options.level);
    static Tovik::ScreenLoader loader;
    if (!PlaySession::start(options.level, options.storyline,
                            Quendal::makeCallback(&loader, &Tovik::ScreenLoader::screenFromName))) {
        std::fprintf(stderr, "playlevel: no offscreen GL context\n");
        return 1;
    }
    PlaySession::frame(1.0f / 60.0f);
    Tovik::Screen_Game* screen = PlaySession::screen();
    if (screen == nullptr || screen->mWorld == nullptr || screen->mWorld->mGrid == nullptr) {
        std::fprintf(stderr, "playlevel: %s did not load\n", options.level.c_str());
        return 1;
    }
    std::printf("level %s  storyline %d  title '%s'\n", options.level.c_str(), options.storyline,
                Tovik::GameSettings::currentLevelName.c_str());
    std::printf("columns %d  rows %d  world (%.1f, %.1f)-(%.1f, %.1f)  slider %s\n", screen->mWorld->mGrid->mColumns,
                screen->mWorld->mGrid->mRows, screen->mWorld->mBounds.Min.X, screen->mWorld->mBounds.Min.Y,
                screen->mWorld->mBounds.Max.X, screen->mWorld->mBounds.Max.Y, screen->mSliderShown ? "shown" : "hidden");
    std::map<int, int> stepCounts;
    for (int frame = 1; frame <= options.frames; ++frame) {
        if (frame > 1) PlaySession::frame(1.0f / 60.0f);
        screen = PlaySession::screen();
        if (screen == nullptr) break;
        ++stepCounts[screen->mLastSteps];
        if (frame == 1 || frame % 60 == 0 || frame == options.frames) printFrame(frame, *screen);
    }
    std::printf("steps per frame:");
    for (const auto& [steps, count] : stepCounts) std::printf("  %d x %d", steps, count);
    std::printf("\n");
    int status = 0;
    if (!options.out.empty()) {
        if (ToolImages::writeFramebufferPng(options.out, PlaySession::kWidth, PlaySession::kHeight)) {
            std::printf("wrote %s\n", options.out.c_str());
        } else {
            std::fprintf(stderr, "playlevel: cannot write %s\n", options.out.c_str());
            status = 1;
        }
    }
    PlaySession::stop();
    Quendal::DatabaseManager::closeDatabase(Quendal::MAIN_DATABASE_ID);
    return status;
}
