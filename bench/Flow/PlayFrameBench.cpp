// Whole played frames: the goal level with its water on the play screen,
// ScreenManager::update(1/60) and then both draw layers into the 320 x 480
// offscreen target, finished with glFinish. Every sixth frame a finger swipes
// through the dirt by the world's touch calls. Reports the mean and the worst
// milliseconds of one frame.

#include "common/PlaySession.h"

#include "Flow/Screen_Game_TovikStory.h"
#include "World/World.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

const int kFramesPerSwipe = 6;
const int kWarmUpFrames = 60;

// The hero story's screen for 513, as the game's loader builds it.
struct HeroLoader {
    void build(void* data) {
        auto* request = static_cast<Quendal::ScreenLoaderParameters*>(data);
        if (request->name == Tovik::ST_Game) request->screen = new Tovik::Screen_Game_TovikStory();
    }
};

// A short stroke across the level's upper dirt, a little further each time.
void swipe(Tovik::World& world, int stroke) {
    const float x0 = world.mBounds.Min.X + 6.0f + float(stroke % 8) * 5.0f;
    const float y0 = world.mBounds.Max.Y - 14.0f - float(stroke % 3) * 3.0f;
    Quendal::Vector2 p(x0, y0);
    world.handleTouchDown(1, p);
    for (int m = 1; m <= 3; ++m) {
        const Quendal::Vector2 next(x0 + 3.0f * float(m), y0 + 1.5f * std::sin(float(stroke + m)));
        world.handleTouchMoved(1, next, p);
        p = next;
    }
    world.handleTouchUp(1, p);
}

void BM_PlayFrame(benchmark::State& state) {
    HeroLoader loader;
    if (!PlaySession::start("/Tovik/Levels/first_goal.png", 1000,
                            Quendal::makeCallback(&loader, &HeroLoader::build))) {
        state.SkipWithError("no offscreen GL context");
        return;
    }
    for (int i = 0; i < kWarmUpFrames; ++i) PlaySession::frame(1.0f / 60.0f);
    Tovik::Screen_Game* screen = PlaySession::screen();
    if (screen == nullptr || screen->mWorld == nullptr) {
        state.SkipWithError("the goal level did not load");
        PlaySession::stop();
        return;
    }
    double total = 0.0;
    double worst = 0.0;
    long frames = 0;
    for (auto _ : state) {
        if (frames % kFramesPerSwipe == 0) swipe(*screen->mWorld, int(frames / kFramesPerSwipe));
        const auto begin = std::chrono::steady_clock::now();
        PlaySession::frame(1.0f / 60.0f);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
        total += ms;
        worst = std::max(worst, ms);
        ++frames;
    }
    state.counters["mean_ms"] = frames > 0 ? total / double(frames) : 0.0;
    state.counters["worst_ms"] = worst;
    PlaySession::stop();
}

BENCHMARK(BM_PlayFrame)->Iterations(600)->Unit(benchmark::kMillisecond);

}  // namespace
