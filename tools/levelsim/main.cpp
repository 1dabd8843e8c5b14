// levelsim: plays a level without a window and prints, for every simulated
// second, what its objects did (what each spout poured, each drain took and
// each connector passed on), with the live fluid count; at the end, the
// objects by Type, the live particles of each fluid and the game state.
//
//   levelsim <level> <steps> [--dig <script>] [--png <out.png>] [--seed <n>]
//            [--door-png <out.png>] [--dig <second> <column>,<row> <column>,<row>]...
//
// <level> is a content path ("/Tovik/Levels/supply_chain.png"), a file, or
// the name of a shipped level ("first_goal"). Steps are fixed steps of 1/60 s,
// one a frame; rand() is seeded (1 unless --seed says), so a run repeats
// exactly. --dig <script> plays the script's touches (one a line, "<step>
// down|move|up <x> <y>" in world units, at the start of that step); the
// older --dig form swipes a finger from one cell to the other at that second.
// --png writes the last frame as World::draw renders it, the whole level in
// view; --door-png the first goal's first door close up. After the objects'
// columns each line tells whether the level is won or lost.
//
//   levelsim --contact <out.png> [<level>...]
//
// writes a contact sheet instead: the first frame of each level named (every
// level of the built catalogue, the calendar's aside, when none is), nine to
// a row, each in a cell of the play screen's portrait shape, so a level that
// does not fill the screen shows a black band.
//
// The objects write to a copy of the built game database, as they write to
// the player's in the game (a gnome lost counts there). The run exits with 1
// when the level, an object of it or the database cannot be loaded, and with
// 2 on a bad command line.

#include "common/ImageFiles.h"
#include "common/TempFolder.h"
#include "levelsim/LevelSim.h"
#include "common/HeadlessGL.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Sound/Audio/System.h"
#include "Sound/SoundManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Interactive/Door.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Portal.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/World.h"

#include <GLES/gl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kDefaultSeed = 1;
const Quendal::Vector2 kScreenSize(320.0f, 480.0f);
const int kStepsPerSecond = 60;
const int kPictureSize = 640;

// Each family's hook and columns.
const LevelSim::Watcher kWatchers[] = {LevelSim::watchSupplyObjects, LevelSim::watchGoalObjects,
                                       LevelSim::watchStarObjects};
// The machines' writer takes every kind the others leave, so it comes last.
const LevelSim::ColumnWriter kWriters[] = {LevelSim::supplyColumns, LevelSim::goalColumns, LevelSim::starColumns,
                                           LevelSim::machineColumns};

struct LoadDone {
    int calls = 0;
    void done(void*) { ++calls; }
};

int liveParticles(Tovik::World& world) {
    int count = 0;
    for (int fluid = 0; fluid < TK::NumFluidTypes; ++fluid) count += world.mFluids->getParticlesForFluid(fluid)->mCount;
    return count;
}

void printSecond(Tovik::World& world, LevelSim::Tally& tally, int second) {
    std::string line = "t=" + std::to_string(second) + "s live " + std::to_string(liveParticles(world));
    for (Tovik::InteractiveObject* object : world.mObjects) {
        for (LevelSim::ColumnWriter write : kWriters) {
            if (write(*object, tally, line)) break;
        }
    }
    if (world.mGameState->isGameOver()) {
        line += " | lost (reason " + std::to_string(world.mGameState->mLoseReason) + ")";
    } else if (world.mGameState->isGameWon()) {
        line += " | won";
    }
    std::printf("%s\n", line.c_str());
    tally = LevelSim::Tally();
}

// The square of world space round centre, side units wide, into a PNG.
bool writePicture(Tovik::World& world, const std::string& path, Quendal::Vector2 centre, float side) {
    Quendal::Vector2 size(side, side);
    Quendal::GraphicsGL::setViewport(0, 0, kPictureSize, kPictureSize);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Quendal::SpriteBatch batch;
    Quendal::SpriteBatch::setCameraProjectionMatrix(centre, size);
    Quendal::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    batch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    world.draw(&batch, centre, size, Tovik::World::DP_TERRAIN | Tovik::World::DP_FLUID | Tovik::World::DP_OBJECTS);
    batch.flush();
    std::vector<uint8_t> pixels(size_t(kPictureSize) * kPictureSize * 4);
    glReadPixels(0, 0, kPictureSize, kPictureSize, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL reads bottom row first; the PNG wants the top row first.
    std::vector<uint8_t> flipped(pixels.size());
    const size_t row = size_t(kPictureSize) * 4;
    for (int y = 0; y < kPictureSize; ++y) {
        std::copy_n(&pixels[size_t(kPictureSize - 1 - y) * row], row, &flipped[size_t(y) * row]);
    }
    return ToolImages::writePng(path, flipped.data(), kPictureSize, kPictureSize);
}

bool writeLevelPicture(Tovik::World& world, const std::string& path) {
    const Quendal::AABB& bounds = world.mBounds;
    const Quendal::Vector2 extent = bounds.Max - bounds.Min;
    return writePicture(world, path, (bounds.Min + bounds.Max) * 0.5f, std::max(extent.X, extent.Y));
}

// The first door of the first goal that has one, its lights filling the picture.
bool writeDoorPicture(Tovik::World& world, const std::string& path) {
    for (Tovik::Portal* goal : world.mGoals) {
        if (goal == nullptr || goal->mDoors.empty()) continue;
        return writePicture(world, path, goal->mDoors.front()->getWorldPosition(), 8.0f);
    }
    std::fprintf(stderr, "levelsim: the level has no goal door\n");
    return false;
}

// The fills, outlines and backdrop the play screen hands the world before
// a level loads.
void giveWorldTextures(Tovik::World& world) {
    Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
    for (const char* fill : {"materials_dirt", "materials_stone_small", "materials_ice"}) {
        world.mFillTextures.push_back(textures->getTexture(std::string("/Tovik/Textures/") + fill + ".webp"));
    }
    world.mBackdropTexture = textures->getTexture("/Tovik/Textures/materials_rock_backdrop.webp");
    world.mBackdropBrightTexture = textures->getTexture("/Tovik/Textures/materials_rock_backdrop-bright.webp");
}

// The screen the game runs on, in points, and a sound system that plays
// into nothing.
void setUpPlatform() {
    Quendal::ScreenCoord::sScreenSize = kScreenSize;
    Quendal::ScreenCoord::sDesignRes = kScreenSize;
    Quendal::ScreenCoord::sResConvert = Quendal::Vector2(1.0f, 1.0f);
    Quendal::ScreenCoord::sRealScreenSize = kScreenSize;
    Quendal::Audio::System::setDefaultOutput(Quendal::Audio::OUTPUTTYPE_NOSOUND);
    Quendal::SoundManager::getInstancePtr()->init("/Tovik/Audio/sounds.xml", 16000);
}

void playTouch(Tovik::World& world, const LevelSim::ScriptTouch& touch, Quendal::Vector2& previous) {
    const int finger = 1;
    if (touch.kind == LevelSim::ScriptTouch::DOWN) {
        world.handleTouchDown(finger, touch.position);
    } else if (touch.kind == LevelSim::ScriptTouch::MOVE) {
        world.handleTouchMoved(finger, touch.position, previous);
    } else {
        world.handleTouchUp(finger, touch.position);
    }
    previous = touch.position;
}

// Objects by Type, in type order; the plain object's row has no Type name.
void printSummary(Tovik::World& world) {
    std::map<int, int> counts;
    for (Tovik::InteractiveObject* object : world.mObjects) counts[object->mObjectType] += 1;
    std::string line = "objects:";
    for (const auto& count : counts) {
        const char* name = count.first >= 0 && count.first < Tovik::InteractiveObject::OT_NUM_TYPES
                               ? Tovik::InteractiveObject::kTypeTable[count.first].name
                               : nullptr;
        line += std::string(" ") + (name != nullptr ? name : "plain") + " " + std::to_string(count.second);
    }
    std::printf("%s\n", line.c_str());
    const char* fluids[TK::NumFluidTypes] = {"steam", "water", "blackooze"};
    line = "particles:";
    for (int fluid = 0; fluid < TK::NumFluidTypes; ++fluid) {
        line += std::string(" ") + fluids[fluid] + " " +
                std::to_string(world.mFluids->getParticlesForFluid(fluid)->mCount);
    }
    std::printf("%s\n", line.c_str());
    Tovik::GameState& state = *world.mGameState;
    std::printf("won %d\nlost %d\nlose reason %d\n", state.isGameWon() ? 1 : 0, state.isGameOver() ? 1 : 0,
                int(state.mLoseReason));
}

// A finger swiped from one cell to another.
struct Dig {
    int second = 0;
    Tovik::GridCell from;
    Tovik::GridCell to;
};

bool readCell(const char* text, Tovik::GridCell& cell) { return std::sscanf(text, "%d,%d", &cell.X, &cell.Y) == 2; }

void swipe(Tovik::World& world, const Dig& dig) {
    const Quendal::Vector2 a = world.mGrid->getCellPos(dig.from);
    const Quendal::Vector2 b = world.mGrid->getCellPos(dig.to);
    world.handleTouchDown(1, a);
    Quendal::Vector2 previous = a;
    for (int i = 1; i <= 8; ++i) {
        const Quendal::Vector2 p = a + (b - a) * (float(i) / 8.0f);
        world.handleTouchMoved(1, p, previous);
        previous = p;
    }
    world.handleTouchUp(1, b);
}

struct Options {
    std::string level;
    int steps = 0;
    int seed = kDefaultSeed;
    std::string png;
    std::string doorPng;
    std::vector<Dig> digs;
    std::string digScript;
};

bool isCount(const char* text) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != text && *end == '\0' && value >= 0;
}

bool readOptions(int argc, char** argv, Options& options) {
    if (argc < 3) return false;
    options.level = argv[1];
    // A shipped level by its name.
    if (options.level.find('/') == std::string::npos && options.level.find('.') == std::string::npos)
        options.level = "/Tovik/Levels/" + options.level + ".png";
    if (!isCount(argv[2])) return false;
    options.steps = std::atoi(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const std::string option = argv[i];
        // "--dig <second> <cell> <cell>" swipes; "--dig <file>" plays a script.
        const bool swipeForm = option == "--dig" && i + 3 < argc && isCount(argv[i + 1]) &&
                               std::strchr(argv[i + 2], ',') != nullptr;
        if (option == "--dig" && !swipeForm && i + 1 < argc) {
            options.digScript = argv[++i];
        } else if (option == "--seed" && i + 1 < argc && isCount(argv[i + 1])) {
            options.seed = std::atoi(argv[++i]);
        } else if (option == "--png" && i + 1 < argc) {
            options.png = argv[++i];
        } else if (option == "--door-png" && i + 1 < argc) {
            options.doorPng = argv[++i];
        } else if (option == "--dig" && i + 3 < argc) {
            Dig dig;
            dig.second = std::atoi(argv[i + 1]);
            if (!readCell(argv[i + 2], dig.from) || !readCell(argv[i + 3], dig.to)) return false;
            options.digs.push_back(dig);
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// The pictures asked for; 0, or 1 when one could not be written.
int writePictures(Tovik::World& world, const Options& options) {
    if (!options.png.empty() && !writeLevelPicture(world, options.png)) {
        std::fprintf(stderr, "levelsim: could not write %s\n", options.png.c_str());
        return 1;
    }
    if (!options.doorPng.empty() && !writeDoorPicture(world, options.doorPng)) {
        std::fprintf(stderr, "levelsim: could not write %s\n", options.doorPng.c_str());
        return 1;
    }
    return 0;
}

// The built game database, copied so that the run's writes go nowhere:
// the copy is opened as the game's main database in a scratch folder of the
// run's own, which goes with everything SQLite left beside it at the end.
class DatabaseCopy {
public:
    bool open() {
        if (mFolder.path().empty()) return false;
        const std::string path = mFolder.path() + "/levelsim.db";
        std::error_code error;
        std::filesystem::copy_file(TOVIK_BUILT_DATABASE, path, error);
        return !error && Quendal::DatabaseManager::openDatabase(path, Quendal::MAIN_DATABASE_ID);
    }
    ~DatabaseCopy() { Quendal::DatabaseManager::closeDatabase(Quendal::MAIN_DATABASE_ID); }

private:
    ToolTemp::Folder mFolder{"levelsim"};
};

// The contact sheet's cells: the play screen's portrait shape, nine a row,
// as many rows as the headless surface holds.
const int kSheetColumns = 9;
// The sheet is drawn on a surface of its own, tall enough for sixteen rows.
const int kSheetSurface = 16 * 96;
const int kCellWidth = 64;
const int kCellHeight = 96;

// Every catalogued level but the calendar's dated ones, in ID order.
std::vector<std::string> catalogueLevels() {
    std::vector<std::string> levels;
    Quendal::DatabaseIterator rows(Quendal::MAIN_DATABASE_ID, "SELECT Filename FROM LevelInfo WHERE Type != 2 ORDER BY ID");
    while (rows.next()) levels.push_back(rows.getStringAtIndex(0));
    return levels;
}

std::string levelPath(const std::string& level) {
    if (level.find('/') == std::string::npos && level.find('.') == std::string::npos) return "/Tovik/Levels/" + level + ".png";
    if (level.size() < 4 || level.compare(level.size() - 4, 4, ".png") != 0) return level + ".png";
    return level;
}

// Draws the level's first frame into its cell, the camera at the cell's
// shape round the level's middle; false when the level does not load.
bool drawCell(const std::string& level, int index, int rows) {
    std::srand(unsigned(kDefaultSeed));
    std::unique_ptr<Tovik::World> world(new Tovik::World(0.8f, 90));
    giveWorldTextures(*world);
    LoadDone done;
    world->loadLevel(levelPath(level), Quendal::makeCallback(&done, &LoadDone::done));
    if (done.calls != 1 || world->mFluids == nullptr || world->mGrid == nullptr) return false;
    world->preUpdate(TK::PhysicsUpdateRate);
    world->update(TK::PhysicsUpdateRate);
    world->postUpdate(TK::PhysicsUpdateRate);
    const Quendal::AABB& bounds = world->mBounds;
    const Quendal::Vector2 extent = bounds.Max - bounds.Min;
    const float aspect = float(kCellHeight) / float(kCellWidth);
    Quendal::Vector2 size(std::max(extent.X, extent.Y / aspect), std::max(extent.Y, extent.X * aspect));
    const int column = index % kSheetColumns;
    const int row = index / kSheetColumns;
    // GL counts rows from the bottom of the surface.
    Quendal::GraphicsGL::setViewport(column * kCellWidth, (rows - 1 - row) * kCellHeight + (kSheetSurface - rows * kCellHeight),
                                     kCellWidth, kCellHeight);
    Quendal::SpriteBatch batch;
    Quendal::Vector2 centre = (bounds.Min + bounds.Max) * 0.5f;
    Quendal::SpriteBatch::setCameraProjectionMatrix(centre, size);
    Quendal::GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    batch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    world->draw(&batch, centre, size, Tovik::World::DP_TERRAIN | Tovik::World::DP_FLUID | Tovik::World::DP_OBJECTS);
    batch.flush();
    return true;
}

int writeContactSheet(int argc, char** argv) {
    const std::string out = argv[2];
    std::vector<std::string> levels(argv + 3, argv + argc);
    if (levels.empty()) levels = catalogueLevels();
    const int rows = (int(levels.size()) + kSheetColumns - 1) / kSheetColumns;
    if (levels.empty() || rows * kCellHeight > kSheetSurface) {
        std::fprintf(stderr, "levelsim: a contact sheet holds 1 to %d levels, not %zu\n",
                     kSheetColumns * (kSheetSurface / kCellHeight), levels.size());
        return 2;
    }
    Quendal::GraphicsGL::setViewport(0, 0, kSheetSurface, kSheetSurface);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    int failed = 0;
    for (size_t i = 0; i < levels.size(); ++i) {
        if (!drawCell(levels[i], int(i), rows)) {
            std::fprintf(stderr, "levelsim: level '%s' did not load\n", levels[i].c_str());
            ++failed;
        }
    }
    const int width = kSheetColumns * kCellWidth;
    const int height = rows * kCellHeight;
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    glReadPixels(0, kSheetSurface - height, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    std::vector<uint8_t> flipped(pixels.size());
    const size_t stride = size_t(width) * 4;
    for (int y = 0; y < height; ++y) std::copy_n(&pixels[size_t(height - 1 - y) * stride], stride, &flipped[size_t(y) * stride]);
    if (!ToolImages::writePng(out, flipped.data(), width, height)) {
        std::fprintf(stderr, "levelsim: could not write %s\n", out.c_str());
        return 1;
    }
    std::printf("%zu levels -> %s (%d x %d)\n", levels.size(), out.c_str(), width, height);
    return failed > 0 ? 1 : 0;
}

// The platform, the content folder and the database copy every run needs.
bool setUpRun(DatabaseCopy& database, int surfaceSize) {
    if (!Headless::makeHeadlessContext(surfaceSize)) {
        std::fprintf(stderr, "levelsim: no OpenGL ES context\n");
        return false;
    }
    Quendal::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(std::string(TOVIK_SOURCE_DIR) + "/content", 1);
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    if (!database.open()) {
        std::fprintf(stderr, "levelsim: the game database %s could not be opened\n", TOVIK_BUILT_DATABASE);
        return false;
    }
    setUpPlatform();
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--contact") == 0) {
        int result = 1;
        {
            DatabaseCopy database;
            if (setUpRun(database, kSheetSurface)) result = writeContactSheet(argc, argv);
        }
        Quendal::SoundManager::teardown();
        return result;
    }
    Options options;
    if (!readOptions(argc, argv, options)) {
        std::fprintf(stderr,
                     "usage: levelsim <level> <steps> [--dig <script>] [--png <out.png>] [--seed <n>]\n"
                     "                [--door-png <out.png>] [--dig <second> <column>,<row> <column>,<row>]...\n"
                     "       levelsim --contact <out.png> [<level>...]\n");
        return 2;
    }
    const std::string level = options.level;
    const int steps = options.steps;
    if (!Headless::makeHeadlessContext(kPictureSize)) {
        std::fprintf(stderr, "levelsim: no OpenGL ES context\n");
        return 1;
    }
    std::vector<LevelSim::ScriptTouch> touches;
    std::string error;
    if (!options.digScript.empty() && !LevelSim::readDigScript(options.digScript, touches, error)) {
        std::fprintf(stderr, "levelsim: %s\n", error.c_str());
        return 1;
    }
    Quendal::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(std::string(TOVIK_SOURCE_DIR) + "/content", 1);
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    DatabaseCopy database;
    if (!database.open()) {
        std::fprintf(stderr, "levelsim: the game database %s could not be opened\n", TOVIK_BUILT_DATABASE);
        return 1;
    }
    setUpPlatform();
    std::srand(unsigned(options.seed));
    std::unique_ptr<Tovik::World> world(new Tovik::World(0.8f, 90));
    giveWorldTextures(*world);
    LoadDone done;
    world->loadLevel(level, Quendal::makeCallback(&done, &LoadDone::done));
    if (done.calls != 1 || world->mFluids == nullptr || world->mGrid == nullptr) {
        std::fprintf(stderr, "levelsim: level '%s' did not load\n", level.c_str());
        world.reset();
        Quendal::SoundManager::teardown();
        return 1;
    }
    // The run goes on so its columns show what did load; the exit code tells.
    const int failedObjects = world->mFailedObjectLoads;
    if (failedObjects > 0)
        std::fprintf(stderr, "levelsim: %d objects of '%s' failed to load\n", failedObjects, level.c_str());
    size_t nextTouch = 0;
    Quendal::Vector2 previous;
    LevelSim::Tally tally;
    for (LevelSim::Watcher watch : kWatchers) watch(*world, tally);
    const float dt = TK::PhysicsUpdateRate;
    for (int step = 1; step <= steps; ++step) {
        for (const Dig& dig : options.digs) {
            if (step == dig.second * kStepsPerSecond + 1) swipe(*world, dig);
        }
        while (nextTouch < touches.size() && touches[nextTouch].step == step) playTouch(*world, touches[nextTouch++], previous);
        world->preUpdate(dt);
        world->update(dt);
        world->postUpdate(dt);
        if (step % kStepsPerSecond == 0) printSecond(*world, tally, step / kStepsPerSecond);
    }
    printSummary(*world);
    int result = writePictures(*world, options);
    if (failedObjects > 0) result = 1;
    world.reset();
    Quendal::SoundManager::teardown();
    return result;
}
