// playlevel: plays one level on the play screen with no window, through the
// game's own screen loader, and prints what the screen does: the world's
// columns, the simulation steps each frame ran, the camera and the goals.
// The last frame, display included, is written as a PNG.
//
//   playlevel --level /Tovik/Levels/goal_basin.png --storyline 1000 --frames 300 --out play.png
//   playlevel --level /Tovik/Levels/dig_to_goal.png --swipe 0.5,0.4:0.5,0.7@30 --frames 600
//
// Frames are 1/60 s. The level's catalogue row (names, pack and level number)
// is read from the database the build makes. --swipe drags one finger from
// one point to the other (fractions of the screen, as the shell hands them
// over) over nine frames from the frame given. The outcome, the properties
// the results popup is pushed with and the level's row before and after the
// play are printed; the row is written on a scratch copy of the database.
//
//   playlevel --level /Tovik/Levels/tube_run.png --index 0 --win 420 --frames 900 --trace tube_run
//
// --win and --lose force the outcome on the frame given (--lose frame:reason
// sets the world's lose reason first). --index plays the level as that level
// of its pack (0: a pack's first level, entered down its tube). --trace
// prints each frame's events of the storyline's character, its tube travel and
// the frame that pushes the results, and writes <prefix>-landing.png and
// <prefix>-win.png.

#include "Graphics/FrameCapture.h"
#include "common/PlaySession.h"
#include "common/TempFolder.h"
#include "StoryTrace.h"

#include "Data/GameSettings.h"
#include "Graphics/Camera.h"
#include "Screens/ScreenLoader.h"
#include "Flow/ScreenTypes.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/StringHelper.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/SkeletonCharacters.h"
#include "World/World.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unistd.h>
#include <map>
#include <memory>
#include <string>

namespace {

struct Options {
    std::string level = "/Tovik/Levels/test.png";
    int storyline = 1000;
    int frames = 300;
    std::string out;
    bool swipe = false;
    Quendal::Vector2 swipeFrom;
    Quendal::Vector2 swipeTo;
    int swipeFrame = 0;
    int winFrame = 0;
    int loseFrame = 0;
    int loseReason = -1;
    int levelIndex = -1;
    std::string trace;
};

// "x1,y1:x2,y2@frame".
bool parseSwipe(const char* text, Options& options) {
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int frame = 0;
    if (std::sscanf(text, "%f,%f:%f,%f@%d", &x1, &y1, &x2, &y2, &frame) != 5 || frame < 1) return false;
    options.swipe = true;
    options.swipeFrom = Quendal::Vector2(x1, y1);
    options.swipeTo = Quendal::Vector2(x2, y2);
    options.swipeFrame = frame;
    return true;
}

// Feeds the swipe's touches of one frame to the screen manager.
void swipeTouches(const Options& options, int frame) {
    if (!options.swipe) return;
    const int step = frame - options.swipeFrame;
    const Quendal::Vector2 delta = options.swipeTo - options.swipeFrom;
    auto at = [&](int i) { return options.swipeFrom + delta * (float(i) / 8.0f); };
    if (step == 0) {
        Quendal::ScreenManager::touchDown(1, options.swipeFrom);
    } else if (step >= 1 && step <= 8) {
        Quendal::ScreenManager::touchMoved(1, at(step), at(step - 1));
    } else if (step == 9) {
        Quendal::ScreenManager::touchUp(1, options.swipeTo);
    }
}

// Stands in for the results popup: prints what it was pushed with.
class ResultsPrinter : public Quendal::GameScreen {
public:
    ResultsPrinter() : GameScreen(Tovik::ST_Popup) {}
    void enter() override {}
    void exit() override {}
    void update(float, bool) override {}
    void draw(int) override {}
    void loadPropertyList(const Quendal::PropertyList& properties) override {
        std::printf("results:");
        for (const auto& [key, value] : properties) std::printf("  %s=%s", key.c_str(), value.asString().c_str());
        std::printf("\n");
    }
};

struct ResultsLoader {
    void build(void* data) {
        auto* request = static_cast<Quendal::ScreenLoaderParameters*>(data);
        if (request->name == Tovik::ST_Popup) request->screen = new ResultsPrinter();
    }
};

void printRow(const char* when, const std::string& level) {
    Quendal::DatabaseIterator row(Quendal::MAIN_DATABASE_ID,
                                  "SELECT TimesPlayed, TimesFinished, PlayTime, Stars, BestScore, CollectibleFound, "
                                  "TimesRetried FROM LevelInfo WHERE Filename = ?",
                                  Quendal::DatabaseValues{Quendal::DatabaseValue(Quendal::StringHelper::removeExtension(level))});
    if (!row.next()) {
        std::printf("row %s: none\n", when);
        return;
    }
    std::printf("row %s: TimesPlayed %d  TimesFinished %d  PlayTime %d  Stars %d  BestScore %d  CollectibleFound '%s'  "
                "TimesRetried %d\n",
                when, row.getIntAtIndex(0), row.getIntAtIndex(1), row.getIntAtIndex(2), row.getIntAtIndex(3),
                row.getIntAtIndex(4), row.getStringAtIndex(5).c_str(), row.getIntAtIndex(6));
}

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
        } else if (key == "--swipe") {
            if (!parseSwipe(value, options)) return false;
        } else if (key == "--win") {
            options.winFrame = std::atoi(value);
            if (options.winFrame < 1) return false;
        } else if (key == "--lose") {
            if (std::sscanf(value, "%d:%d", &options.loseFrame, &options.loseReason) < 1 || options.loseFrame < 1)
                return false;
        } else if (key == "--index") {
            options.levelIndex = std::atoi(value);
            if (options.levelIndex < 0) return false;
        } else if (key == "--trace") {
            options.trace = value;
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

// The outcome --win or --lose asks for, on its frame.
void forceOutcome(const Options& options, int frame, Tovik::Screen_Game* screen) {
    if (screen == nullptr || screen->mWorld == nullptr) return;
    if (frame == options.winFrame) {
        std::printf("frame %4d  forcing the win\n", frame);
        screen->_gameWon();
    }
    if (frame == options.loseFrame) {
        if (options.loseReason >= 0 && screen->mWorld->mGameState != nullptr)
            screen->mWorld->mGameState->mLoseReason = options.loseReason;
        std::printf("frame %4d  forcing the loss (reason %d)\n", frame,
                    screen->mWorld->mGameState != nullptr ? screen->mWorld->mGameState->mLoseReason : -1);
        screen->_gameLost();
    }
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: playlevel [--level <image>] [--storyline 1000|1001|1002] [--frames N] [--out <png>]\n"
                     "                 [--swipe x1,y1:x2,y2@frame]\n"
                     "                 [--win frame] [--lose frame[:reason]] [--index N] [--trace <png prefix>]\n");
        return 2;
    }
    // The play writes the level's row: it goes to a scratch copy.
    const ToolTemp::Folder scratchFolder("playlevel");
    if (scratchFolder.path().empty()) {
        std::fprintf(stderr, "playlevel: no temporary folder for the database\n");
        return 1;
    }
    const std::string scratch = scratchFolder.path() + "/tovik.db";
    {
        std::ifstream in(TOVIK_BUILT_DATABASE, std::ios::binary);
        std::ofstream out(scratch, std::ios::binary);
        out << in.rdbuf();
    }
    if (!Quendal::DatabaseManager::openDatabase(scratch, Quendal::MAIN_DATABASE_ID)) {
        std::fprintf(stderr, "playlevel: no game database at %s; the level plays without its catalogue row\n",
                     TOVIK_BUILT_DATABASE);
    }
    Tovik::GameSettings::currentStoryline = options.storyline;
    selectLevel(options.level);
    if (options.levelIndex >= 0) Tovik::GameSettings::currentLevelIndex = options.levelIndex;
    std::unique_ptr<StoryTrace> trace;
    if (!options.trace.empty()) trace = std::make_unique<StoryTrace>(options.trace);
    printRow("before", options.level);
    static Tovik::ScreenLoader loader;
    // The story characters, as the game's shell provides them.
    static Tovik::SkeletonCharacterSource characters;
    Tovik::WorldCharacterSource::sSource = &characters;
    static ResultsLoader results;
    if (!PlaySession::start(options.level, options.storyline,
                            Quendal::makeCallback(&loader, &Tovik::ScreenLoader::screenFromName))) {
        std::fprintf(stderr, "playlevel: no offscreen GL context\n");
        return 1;
    }
    Quendal::ScreenManager::addScreenLoader(Quendal::makeCallback(&results, &ResultsLoader::build), 40);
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
    bool won = false, lost = false;
    for (int frame = 1; frame <= options.frames; ++frame) {
        swipeTouches(options, frame);
        if (trace) trace->beginFrame(frame);
        forceOutcome(options, frame, PlaySession::screen());
        if (frame > 1) PlaySession::frame(1.0f / 60.0f);
        screen = PlaySession::screen();
        if (trace) trace->endFrame(frame, screen);
        if (screen == nullptr) break;
        if (screen->mHasWon && !won) std::printf("frame %4d  outcome: won with %d stars\n", frame, screen->mStars);
        if (screen->mHasLost && !lost) std::printf("frame %4d  outcome: lost\n", frame);
        won = screen->mHasWon;
        lost = screen->mHasLost;
        ++stepCounts[screen->mLastSteps];
        if (frame == 1 || frame % 60 == 0 || frame == options.frames) printFrame(frame, *screen);
    }
    std::printf("steps per frame:");
    for (const auto& [steps, count] : stepCounts) std::printf("  %d x %d", steps, count);
    std::printf("\n");
    int status = 0;
    if (!options.out.empty()) {
        if (Quendal::FrameCapture::writeFramebufferPng(options.out, PlaySession::kWidth, PlaySession::kHeight)) {
            std::printf("wrote %s\n", options.out.c_str());
        } else {
            std::fprintf(stderr, "playlevel: cannot write %s\n", options.out.c_str());
            status = 1;
        }
    }
    if (trace) {
        trace->finish();
        trace->detach();
    }
    // Leaving the screen writes what is left of its counters.
    if (Tovik::Screen_Game* last = PlaySession::screen()) last->exit();
    printRow("after", options.level);
    PlaySession::stop();
    Quendal::DatabaseManager::closeDatabase(Quendal::MAIN_DATABASE_ID);
    return status;
}
