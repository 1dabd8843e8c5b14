// Terrain meshing, the work of a level load and of every frame that digs:
// the whole sandbox level meshed (clean-up, collision walk, fill and outline
// of every visual block, uploads included), and one finger dig followed by
// the rebuild of the blocks it flagged. Times are microseconds per rebuild.

#include "World/World.h"

#include "Graphics/GraphicsGL.h"
#include "World/GameConstants.h"
#include "World/Grid.h"
#include "World/IndexGrid.h"

#include "World/WorldBenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

using namespace Tovik;
using Quendal::Vector2;

namespace {

void BM_MeshWholeLevel(benchmark::State& state) {
    std::unique_ptr<World> world = BenchSupport::startLevel(state);
    if (!world) return;
    for (auto _ : state) world->rebuildPolygonsForGrid();
    glFinish();
}
BENCHMARK(BM_MeshWholeLevel)->Unit(benchmark::kMicrosecond);

// A swipe of the finger's radius through the dirt at a new place each time
// (the terrain is put back between digs, untimed), then the flagged rebuild.
void BM_RemeshAfterDig(benchmark::State& state) {
    std::unique_ptr<World> world = BenchSupport::startLevel(state);
    if (!world) return;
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
