// levelsim: plays a level without a window and prints, for every simulated
// second, what its objects did (what each spout poured, each drain took and
// each connector passed on), with the live fluid count.
//
//   levelsim <level> <steps> [--png <out.png>]
//
// <level> is a content path ("/Tovik/Levels/supply_chain.png") or a file.
// Steps are fixed steps of 1/60 s; the random numbers are seeded, so a run
// repeats exactly. --png writes the last frame, the whole level in view.

#include "common/ImageFiles.h"
#include "levelsim/LevelSim.h"
#include "support/HeadlessGL.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "IO/FileManager.h"
#include "Interactive/InteractiveObject.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "World/Fluids.h"
#include "World/GameConstants.h"
#include "World/World.h"

#include <GLES/gl.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

const int kSeed = 1;
const int kStepsPerSecond = 60;
const int kPictureSize = 640;

// Each family's hook and columns.
const LevelSim::Watcher kWatchers[] = {LevelSim::watchSupplyObjects};
const LevelSim::ColumnWriter kWriters[] = {LevelSim::supplyColumns};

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
    std::printf("%s\n", line.c_str());
    tally = LevelSim::Tally();
}

bool writePicture(Tovik::World& world, const std::string& path) {
    const Quendal::AABB& bounds = world.mBounds;
    Quendal::Vector2 centre = (bounds.Min + bounds.Max) * 0.5f;
    const Quendal::Vector2 extent = bounds.Max - bounds.Min;
    const float side = std::max(extent.X, extent.Y);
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--png")) {
        std::fprintf(stderr, "usage: levelsim <level> <steps> [--png <out.png>]\n");
        return 2;
    }
    const std::string level = argv[1];
    const int steps = std::atoi(argv[2]);
    if (!BenchSupport::makeHeadlessContext(kPictureSize)) {
        std::fprintf(stderr, "levelsim: no OpenGL ES context\n");
        return 1;
    }
    Quendal::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(std::string(TOVIK_SOURCE_DIR) + "/content", 1);
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    Quendal::ScreenCoord::sScreenSize = Quendal::Vector2(float(kPictureSize), float(kPictureSize));
    std::srand(kSeed);
    std::unique_ptr<Tovik::World> world(new Tovik::World(0.8f, 90));
    LoadDone done;
    world->loadLevel(level, Quendal::makeCallback(&done, &LoadDone::done));
    if (done.calls != 1 || world->mFluids == nullptr) {
        std::fprintf(stderr, "levelsim: level '%s' did not load\n", level.c_str());
        return 1;
    }
    LevelSim::Tally tally;
    for (LevelSim::Watcher watch : kWatchers) watch(*world, tally);
    const float dt = TK::PhysicsUpdateRate;
    for (int step = 1; step <= steps; ++step) {
        world->preUpdate(dt);
        world->update(dt);
        world->postUpdate(dt);
        if (step % kStepsPerSecond == 0) printSecond(*world, tally, step / kStepsPerSecond);
    }
    if (argc == 5 && !writePicture(*world, argv[4])) {
        std::fprintf(stderr, "levelsim: could not write %s\n", argv[4]);
        return 1;
    }
    return 0;
}
