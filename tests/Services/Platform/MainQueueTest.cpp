/*
 * Checks how work and timers given to a MainQueue get run by the thread that pumps it. Blocks from
 * other threads wait until that thread calls pump or runUntil, while a performAndWait made on the
 * main thread itself runs without a pump. Timers are examined on a hand-driven clock, the timeout
 * of runUntil on the real one.
 */
#include "Platform/MainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using Tovik::MainQueue;

TEST(MainQueueTest, PerformAndWaitRunsOnTheMainThreadWhileItPumps) {
    MainQueue queue;
    const std::thread::id mainThread = std::this_thread::get_id();
    std::thread::id ranOn;
    std::atomic<bool> workerDone{false};
    std::thread worker([&] {
        // Blocks the worker until the main thread has run the block, so ranOn is already written
        // when workerDone turns true. Joining the worker before runUntil would hang, as nothing
        // would pump.
        queue.performAndWait([&] { ranOn = std::this_thread::get_id(); });
        workerDone = true;
    });
    EXPECT_TRUE(queue.runUntil([&] { return workerDone.load(); }, 5.0));
    worker.join();
    EXPECT_EQ(ranOn, mainThread);
}

TEST(MainQueueTest, PerformAndWaitOnTheMainThreadRunsInline) {
    MainQueue queue;
    bool ran = false;
    queue.performAndWait([&] { ran = true; });
    EXPECT_TRUE(ran);
    // Pumping zero blocks shows that the inline call left no entry behind to run a second time.
    EXPECT_EQ(queue.pump(), 0);
}

TEST(MainQueueTest, PostsRunInOrderAtTheNextPump) {
    MainQueue queue;
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) queue.post([&order, i] { order.push_back(i); });
    });
    // After the join all three posts are in the queue, so the empty vector shows that posting
    // alone runs nothing.
    worker.join();
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(queue.pump(), 3);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

TEST(MainQueueTest, TimersFireOnTheInjectedClock) {
    MainQueue queue;
    double now = 100.0;
    queue.setClock([&] { return now; });
    std::vector<std::string> fired;
    int once = queue.addTimer(101.0, 0.0, [&] { fired.push_back("once"); });
    // The third argument is the repeat interval, and the 0.0 above makes a one-shot timer. Repeats
    // stay on the grid of the first fire time: after the late firing at 107.0 the next is due at
    // 108.5 (100.5 + 4 * 2.0), not at 109.0.
    int repeating = queue.addTimer(100.5, 2.0, [&] { fired.push_back("repeat"); });
    struct Step {
        double time;
        std::vector<std::string> expected;
    };
    const Step steps[] = {
        {.time = 100.4, .expected = {}},
        {.time = 101.0, .expected = {"once", "repeat"}},  // ids in adding order
        {.time = 102.0, .expected = {}},
        {.time = 107.0, .expected = {"repeat"}},  // 102.5, 104.5 and 106.5 missed: fires once
        {.time = 108.4, .expected = {}},          // next at 108.5
        {.time = 108.5, .expected = {"repeat"}},
    };
    for (const Step& step : steps) {
        now = step.time;
        fired.clear();
        queue.pump();
        EXPECT_EQ(fired, step.expected) << "at " << step.time;
    }
    // Re-arming brings a spent one-shot timer back; an invalidated one never fires.
    queue.setFireTime(once, 109.0);
    queue.invalidate(repeating);
    // Late enough for both timers, so silence from the repeating one can only come from its
    // invalidation.
    now = 120.0;
    fired.clear();
    queue.pump();
    EXPECT_EQ(fired, (std::vector<std::string>{"once"}));
}

TEST(MainQueueTest, RunUntilGivesUpAfterItsTimeout) {
    MainQueue queue;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(queue.runUntil([] { return false; }, 0.1));
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 0.1);
    EXPECT_LT(waited, 1.0);
}
