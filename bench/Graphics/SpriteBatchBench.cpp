// The sprite batch is the hot path of every frame. Here: 10,000 textured
// quads over 4 textures, collected and flushed into a headless GL context
// (Mesa's software rasteriser through surfaceless EGL), in an optimal and an
// immediate mode, and the collection alone. items_per_second is quads/s.

#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"

#include "common/HeadlessGL.h"


#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

using namespace Quendal;

namespace {

const int kQuads = 10000;
const int kTextures = 4;
const int kSurfaceSize = 256;

// A 2 x 2 texture of one colour made directly in GL.
class SolidTexture : public Texture {
public:
    explicit SolidTexture(const Color& color) : Texture("bench", TT_PROGRAMMATIC_TEXTURE2D, TextureSettings()) {
        glGenTextures(1, &name_);
        GraphicsGL::invalidateTextureBindings();
        GraphicsGL::bindTexture(name_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        const Color pixels[4] = {color, color, color, color};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        mMaxUV = Vector2(1, 1);
    }
    ~SolidTexture() override { glDeleteTextures(1, &name_); }
};

struct Scene {
    std::vector<SharedPtr<Texture>> textures;
    std::vector<Vector2> positions;
};

bool setUp(benchmark::State& state, Scene& scene) {
    if (!Headless::makeHeadlessContext(kSurfaceSize)) {
        state.SkipWithError("no headless OpenGL ES 1.1 context");
        return false;
    }
    ScreenCoord::sScreenSize = Vector2(kSurfaceSize, kSurfaceSize);
    SpriteBatch::setDefaultProjectionMatrix();
    GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    const Color colors[kTextures] = {Color(255, 0, 0, 255), Color(0, 255, 0, 255), Color(0, 0, 255, 255),
                                     Color(255, 255, 0, 255)};
    for (const Color& c : colors) scene.textures.push_back(SharedPtr<Texture>(new SolidTexture(c)));
    for (int i = 0; i < kQuads; ++i) {
        scene.positions.push_back(Vector2(float((i * 37) % kSurfaceSize), float((i * 91) % kSurfaceSize)));
    }
    return true;
}

// run quads of one texture, then the next texture: 1 switches texture on
// every quad (interleaved sprites), larger runs are groups of one sprite sheet.
void collect(SpriteBatch& batch, const Scene& scene, SpriteBatch::BatchMode mode, int run) {
    batch.start(mode);
    const Color white(255, 255, 255, 255);
    for (int i = 0; i < kQuads; ++i) {
        batch.drawQuad(0, scene.textures[size_t((i / run) % kTextures)], scene.positions[size_t(i)],
                       float(i) * 0.01f, Vector2(6, 6), white);
    }
}

void BM_SpriteBatchFlush(benchmark::State& state) {
    Scene scene;
    if (!setUp(state, scene)) return;
    const SpriteBatch::BatchMode mode = SpriteBatch::BatchMode(state.range(0));
    const int run = int(state.range(1));
    SpriteBatch batch;
    for (auto _ : state) {
        collect(batch, scene, mode, run);
        batch.flush();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
// Optimal: one strip per texture whatever the order. Immediate: neighbours of
// one texture merge, so it needs grouped draws; interleaved, it pays one GL
// draw per quad (about 1.5 s per frame on the software rasteriser, not run).
// Real time: the rasteriser works on its own threads.
BENCHMARK(BM_SpriteBatchFlush)
    ->Args({SpriteBatch::BM_OPTIMAL_LAYERED, 1})
    ->Args({SpriteBatch::BM_IMMEDIATE_LAYERED, 250})
    ->ArgNames({"mode", "run"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The batch's own work without GL: what a frame costs the CPU before the driver.
void BM_SpriteBatchCollect(benchmark::State& state) {
    Scene scene;
    if (!setUp(state, scene)) return;
    const SpriteBatch::BatchMode mode = SpriteBatch::BatchMode(state.range(0));
    const int run = int(state.range(1));
    SpriteBatch batch;
    for (auto _ : state) {
        collect(batch, scene, mode, run);
        state.PauseTiming();
        batch.flush();
        glFinish();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
// Immediate mode collects grouped sprites, as in the flush benchmark: the
// untimed flush of interleaved ones would draw each quad alone (seconds per
// iteration). Even grouped, the flush that hands the pooled actions back
// costs about 30 ms on the software rasteriser against a collection of about
// 0.3 ms, and the library repeats the loop until half a second of collection
// is timed: some 2,000 rounds, a minute per case. A fixed 200 rounds time 60
// ms of collection and finish in seconds.
BENCHMARK(BM_SpriteBatchCollect)
    ->Args({SpriteBatch::BM_OPTIMAL_LAYERED, 1})
    ->Args({SpriteBatch::BM_IMMEDIATE_LAYERED, 250})
    ->ArgNames({"mode", "run"})
    ->Iterations(200)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
