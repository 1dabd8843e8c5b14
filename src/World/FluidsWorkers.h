#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace Tovik {

// The threads that share the fluid step's passes: the caller and count - 1
// workers, started once by the constructor and kept until the destructor, so
// a step neither starts a thread nor allocates. run() hands one task to all of
// them and returns when every part is done; part 0 runs on the caller.
//
// A waiting thread polls through the gaps between a step's hand-overs (a
// wake-up through the kernel costs more than a pass's share) and sleeps only
// when the gap outlasts a step's one-thread passes; past a short first spell
// it yields its core to any other ready thread between looks.
//
// The parts must not depend on which thread runs them or when: the fluid
// step gives every part a fixed share of the work and combines the parts in
// their order, so its results are the same for any count.
class FluidsWorkers {
public:
    // The count a new pool takes: TOVIK_FLUID_THREADS when it holds a whole
    // number from 1 to kMaxThreads, else 1.
    static int defaultCount();
    static constexpr int kMaxThreads = 16;

    explicit FluidsWorkers(int count);
    ~FluidsWorkers();
    FluidsWorkers(const FluidsWorkers&) = delete;
    FluidsWorkers& operator=(const FluidsWorkers&) = delete;

    int count() const { return mCount; }

    // Calls task(part) for every part 0 .. count() - 1, each on its own
    // thread, and returns when all have returned. Not re-entrant.
    template <typename Task>
    void run(Task& task) {
        _run([](void* t, int part) { (*static_cast<Task*>(t))(part); }, &task);
    }

private:
    void _run(void (*call)(void*, int), void* task);
    void _work(int part);

    int mCount;
    void (*mCall)(void*, int) = nullptr;
    void* mTask = nullptr;
    std::atomic<unsigned> mGeneration{0};  // one more for every task handed out
    std::atomic<int> mPending{0};          // worker parts of the current task still running
    std::atomic<bool> mStopping{false};
    std::vector<std::thread> mThreads;
};

}  // namespace Tovik
