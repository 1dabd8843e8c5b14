#pragma once

// The level the world benchmarks play: the sandbox, loaded as the play screen
// loads it (buffers, render targets and first meshes made by the load).

#include "Graphics/ScreenCoord.h"
#include "IO/FileManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "World/World.h"

#include <memory>
#include <string>

namespace BenchSupport {

struct LoadDone {
    int calls = 0;
    void done(void*) { ++calls; }
};

// Null when the level did not load. Needs a current GL context.
inline std::unique_ptr<Tovik::World> loadLevel(const std::string& image) {
    static bool pathAdded = false;
    if (!pathAdded) {
        Quendal::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(
            std::string(TOVIK_SOURCE_DIR) + "/content", 1);
        pathAdded = true;
    }
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    // The level's render targets are sized from the screen.
    Quendal::ScreenCoord::sScreenSize = Quendal::Vector2(320.0f, 480.0f);
    std::unique_ptr<Tovik::World> world(new Tovik::World(0.8f, 90));
    LoadDone done;
    world->loadLevel(image, Quendal::makeCallback(&done, &LoadDone::done));
    if (done.calls != 1 || world->mFluids == nullptr) return nullptr;
    return world;
}

inline std::unique_ptr<Tovik::World> loadSandbox() {
    return loadLevel("/Tovik/Levels/sandbox.png");
}

}  // namespace BenchSupport
