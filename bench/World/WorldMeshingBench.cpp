// Terrain meshing, the work of a level load and of every frame that digs:
// the whole sandbox level meshed (clean-up, collision walk, fill and outline
// of every visual block, uploads included), and one finger dig followed by
// the rebuild of the blocks it flagged. Times are microseconds per rebuild.

#include "World/World.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "IO/FileManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

using namespace Tovik;
using Quendal::Vector2;

namespace {

// The level load and the buffers need a current context: a small offscreen one.
bool makeContext() {
    static bool made = false;
    if (made) return true;
    EGLDisplay display = EGL_NO_DISPLAY;
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay != nullptr) {
        display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    if (display == EGL_NO_DISPLAY) display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) return false;
    eglBindAPI(EGL_OPENGL_ES_API);
    const EGLint configAttribs[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES_BIT,
                                    EGL_RED_SIZE,     8,               EGL_GREEN_SIZE,      8,
                                    EGL_BLUE_SIZE,    8,               EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttribs, &config, 1, &count) || count == 0) return false;
    const EGLint surfaceAttribs[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, surfaceAttribs);
    const EGLint contextAttribs[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttribs);
    made = surface != EGL_NO_SURFACE && context != EGL_NO_CONTEXT &&
           eglMakeCurrent(display, surface, surface, context);
    return made;
}

struct LoadDone {
    int calls = 0;
    void done(void*) { ++calls; }
};

// The sandbox level with its buffers and render targets, meshed once.
std::unique_ptr<World> loadSandbox() {
    static bool pathAdded = false;
    if (!pathAdded) {
        Quendal::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(
            std::string(TOVIK_SOURCE_DIR) + "/content", 1);
        pathAdded = true;
    }
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    Quendal::ScreenCoord::sScreenSize = Vector2(320.0f, 480.0f);
    std::unique_ptr<World> world(new World(0.8f, 90));
    LoadDone done;
    world->loadLevel("/Tovik/Levels/sandbox.png", Quendal::makeCallback(&done, &LoadDone::done));
    if (done.calls != 1 || world->mGrid == nullptr) return nullptr;
    if (world->mNeighborBits.empty()) world->_initLookupTables();
    world->_initializeMaterialVBOs();
    world->_setupRenderTextureBuffer();
    world->rebuildPolygonsForGrid();
    return world;
}

void BM_MeshWholeLevel(benchmark::State& state) {
    if (!makeContext()) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    std::unique_ptr<World> world = loadSandbox();
    if (!world) {
        state.SkipWithError("the sandbox level did not load");
        return;
    }
    for (auto _ : state) world->rebuildPolygonsForGrid();
    glFinish();
}
BENCHMARK(BM_MeshWholeLevel)->Unit(benchmark::kMicrosecond);

// A swipe of the finger's radius through the dirt at a new place each time
// (the terrain is put back between digs, untimed), then the flagged rebuild.
void BM_RemeshAfterDig(benchmark::State& state) {
    if (!makeContext()) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    std::unique_ptr<World> world = loadSandbox();
    if (!world) {
        state.SkipWithError("the sandbox level did not load");
        return;
    }
    const int cells = world->mMaterialGrid->mWidth * world->mMaterialGrid->mHeight;
    std::vector<World::MaterialInfo> terrain(world->mMaterialGrid->mData, world->mMaterialGrid->mData + cells);
    const int blocks = world->mVisBlockRedraw->mWidth * world->mVisBlockRedraw->mHeight;
    const std::vector<int> dirt = {TK::MT_Dirt};
    int swipe = 0;
    for (auto _ : state) {
        std::memcpy(world->mMaterialGrid->mData, terrain.data(), sizeof(World::MaterialInfo) * size_t(cells));
        std::fill(world->mVisBlockRedraw->mData, world->mVisBlockRedraw->mData + blocks, 0);
        const int column = 6 + (swipe * 7) % 60;
        ++swipe;
        const Vector2 a = world->mGrid->getCellPos(GridCell(column, 22));
        const Vector2 b = world->mGrid->getCellPos(GridCell(column + 8, 30));
        const auto start = std::chrono::steady_clock::now();
        world->_clearMaterialInCapsule(a, b, TK::TOUCH_RADIUS, dirt, false, false);
        world->createPolygonsForGrid();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    glFinish();
}
BENCHMARK(BM_RemeshAfterDig)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
