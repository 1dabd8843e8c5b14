// The fluid step's thread pool: the count it takes from the environment, and
// hand-overs that run every part once and return only when all are done.

#include "World/FluidsWorkers.h"

#include "Utilities/Logger.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using Tovik::FluidsWorkers;

namespace {

TEST(FluidsWorkersTest, CountComesFromTheEnvironmentOnlyWhenItIsAWholeNumberInRange) {
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
    struct Case {
        const char* value;  // nullptr: unset
        int count;
    } cases[] = {{nullptr, 1}, {"1", 1}, {"3", 3}, {"16", 16}, {"0", 1},
                 {"17", 1},    {"-2", 1}, {"2x", 1}, {"", 1},   {"four", 1}};
    for (const Case& c : cases) {
        if (c.value == nullptr)
            unsetenv("TOVIK_FLUID_THREADS");
        else
            setenv("TOVIK_FLUID_THREADS", c.value, 1);
        EXPECT_EQ(c.count, FluidsWorkers::defaultCount()) << (c.value ? c.value : "unset");
    }
    unsetenv("TOVIK_FLUID_THREADS");
    Quendal::Logger::mMinimalSeverityToLog = 0;
}

// Every part runs once per hand-over, on its own thread, and run() returns
// only after all have finished: a lost wake-up hangs, a part run twice or
// late shows in the counts read right after each hand-over.
TEST(FluidsWorkersTest, EveryPartRunsOnceAndIsDoneWhenRunReturns) {
    for (int count = 1; count <= 4; ++count) {
        FluidsWorkers workers(count);
        ASSERT_EQ(count, workers.count());
        std::vector<std::atomic<int>> calls(static_cast<size_t>(count));
        for (int round = 1; round <= 2000; ++round) {
            auto task = [&](int part) { calls[static_cast<size_t>(part)].fetch_add(1, std::memory_order_relaxed); };
            workers.run(task);
            for (int part = 0; part < count; ++part)
                ASSERT_EQ(round, calls[static_cast<size_t>(part)].load()) << count << " threads, part " << part;
        }
    }
}

// The threads poll for a while and then sleep: a hand-over that finds the
// workers asleep must wake them, and a caller whose wait for a slow part
// outlasts its polling must be woken when the part ends.
TEST(FluidsWorkersTest, HandOversWakeSleepingThreads) {
    const auto longerThanPolling = std::chrono::milliseconds(3);
    for (int count = 2; count <= 3; ++count) {
        FluidsWorkers workers(count);
        std::vector<std::atomic<int>> calls(static_cast<size_t>(count));
        for (int round = 1; round <= 12; ++round) {
            const bool slowPart = round % 2 == 0;
            if (!slowPart) std::this_thread::sleep_for(longerThanPolling);
            auto task = [&](int part) {
                if (slowPart && part == count - 1) std::this_thread::sleep_for(longerThanPolling);
                calls[static_cast<size_t>(part)].fetch_add(1, std::memory_order_relaxed);
            };
            workers.run(task);
            for (int part = 0; part < count; ++part)
                ASSERT_EQ(round, calls[static_cast<size_t>(part)].load()) << count << " threads, part " << part;
        }
    }
}

TEST(FluidsWorkersTest, CountsOutsideTheRangeAreClamped) {
    EXPECT_EQ(1, FluidsWorkers(0).count());
    EXPECT_EQ(1, FluidsWorkers(-3).count());
    EXPECT_EQ(FluidsWorkers::kMaxThreads, FluidsWorkers(1000).count());
}

}  // namespace
