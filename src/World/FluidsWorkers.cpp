#include "World/FluidsWorkers.h"

#include "Utilities/Logger.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Tovik {

namespace {

// A few to a few tens of microseconds of polling, depending on the processor's
// pause: longer than the gaps between the passes of a step, short enough that
// a machine with more threads than cores loses little to it.
const int kSpins = 4000;

inline void relax() {
#if defined(__SSE2__)
    _mm_pause();
#endif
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
    // Measured on the build machine, handing the passes to a second thread
    // costs more (mostly moving the pairs between the cores' caches) than it
    // saves at up to 4,800 particles, so the step stays on one thread unless
    // asked.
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
    for (int spin = 0; spin < kSpins; ++spin) {
        if (mPending.load(std::memory_order_acquire) == 0) return;
        relax();
    }
    for (int left; (left = mPending.load(std::memory_order_acquire)) != 0;)
        mPending.wait(left, std::memory_order_acquire);
}

void FluidsWorkers::_work(int part) {
    unsigned seen = 0;
    for (;;) {
        unsigned now = mGeneration.load(std::memory_order_acquire);
        for (int spin = 0; now == seen && spin < kSpins; ++spin) {
            relax();
            now = mGeneration.load(std::memory_order_acquire);
        }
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
