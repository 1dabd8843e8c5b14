#include "World/FluidsWorkers.h"

#include "Utilities/Logger.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tovik {

namespace {

inline void relax() {
#if defined(__SSE2__)
    _mm_pause();
#endif
}

// How long a thread polls before it sleeps. A worker waits through the
// step's one-thread passes (the spacing sweeps, the integration and the
// layout: up to a few hundred microseconds at the largest counts) and should
// not fall asleep there: a sleeping thread takes tens of microseconds to wake
// on some machines, more than a step's share of the work. Between frames it
// sleeps, so a frame costs a core at most this much polling.
const auto kPollTime = std::chrono::microseconds(500);
// Past the first stretch, the polling thread offers its core to any other
// ready thread between looks: with more threads than free cores (a pool
// bigger than the machine, or other programs busy) a poller would otherwise
// hold a core that the thread with the work is waiting for. The handovers
// within a step come closer together than this, and meet a thread still
// spinning.
const auto kSpinTime = std::chrono::microseconds(50);
const int kPausesPerClockRead = 32;

// Polls until ready() or kPollTime has passed; ready()'s last answer.
template <typename Ready>
bool pollFor(Ready ready) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        for (int i = 0; i < kPausesPerClockRead; ++i) {
            if (ready()) return true;
            relax();
        }
        const auto waited = std::chrono::steady_clock::now() - start;
        if (waited >= kPollTime) return ready();
        if (waited >= kSpinTime) std::this_thread::yield();
    }
}

}  // namespace

int FluidsWorkers::defaultCount() {
    if (const char* forced = std::getenv("TOVIK_FLUID_THREADS")) {
        char* end = nullptr;
        const long n = std::strtol(forced, &end, 10);
        if (end != forced && *end == '\0' && n >= 1 && n <= kMaxThreads) return static_cast<int>(n);
        Quendal::Logger::printf("JDQ", Quendal::Logger::SEV_ERROR,
                                "TOVIK_FLUID_THREADS=\"%s\" is not a count from 1 to %d; ignored\n", forced,
                                kMaxThreads);
    }
    // Measured on the build machine, a second thread saves about a twentieth
    // of a step at the game's 1,200 particles (a sixth at 4,800) and keeps
    // another core polling, so the step stays on one thread unless asked.
    return 1;
}

FluidsWorkers::FluidsWorkers(int count) : mCount(std::clamp(count, 1, kMaxThreads)) {
    mThreads.reserve(static_cast<size_t>(mCount - 1));
    for (int part = 1; part < mCount; ++part) mThreads.emplace_back([this, part] { _work(part); });
}

FluidsWorkers::~FluidsWorkers() {
    mStopping.store(true, std::memory_order_relaxed);
    mGeneration.fetch_add(1, std::memory_order_release);
    mGeneration.notify_all();
    for (std::thread& t : mThreads) t.join();
}

void FluidsWorkers::_run(void (*call)(void*, int), void* task) {
    if (mCount == 1) {
        call(task, 0);
        return;
    }
    mCall = call;
    mTask = task;
    mPending.store(mCount - 1, std::memory_order_relaxed);
    mGeneration.fetch_add(1, std::memory_order_release);
    mGeneration.notify_all();
    call(task, 0);
    if (pollFor([this] { return mPending.load(std::memory_order_acquire) == 0; })) return;
    for (int left; (left = mPending.load(std::memory_order_acquire)) != 0;)
        mPending.wait(left, std::memory_order_acquire);
}

void FluidsWorkers::_work(int part) {
    unsigned seen = 0;
    for (;;) {
        unsigned now = seen;
        pollFor([&] { return (now = mGeneration.load(std::memory_order_acquire)) != seen; });
        while (now == seen) {
            mGeneration.wait(seen, std::memory_order_acquire);
            now = mGeneration.load(std::memory_order_acquire);
        }
        seen = now;
        if (mStopping.load(std::memory_order_relaxed)) return;
        mCall(mTask, part);
        if (mPending.fetch_sub(1, std::memory_order_acq_rel) == 1) mPending.notify_one();
    }
}

}  // namespace Tovik
