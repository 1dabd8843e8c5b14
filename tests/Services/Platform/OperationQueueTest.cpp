/*
 * Exercises OperationQueue's limit, priorities, suspension, cancellation and waiting. Operations
 * run on other threads, so the tests share atomics or mutex-guarded vectors with them and read the
 * results after waitUntilAllFinished. Where a test needs operations to be still waiting, it first
 * fills the slots with slow ones or suspends the queue. The blocks capture locals by reference,
 * which makes that final wait necessary before a test returns.
 */
#include "Platform/HttpClient.h"
#include "Platform/MainQueue.h"
#include "Platform/OperationQueue.h"

#include "ServicesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using Tovik::BlockOperation;
using Tovik::HttpCallbacks;
using Tovik::HttpClient;
using Tovik::HttpError;
using Tovik::HttpRequest;
using Tovik::MainQueue;
using Tovik::Operation;
using Tovik::OperationQueue;

namespace {

// Counts the requests in the handler at once and the order they came in.
struct CountingServer {
    TestSupport::LoopbackServer loopback;
    std::mutex mutex;
    int inFlight = 0;
    int mostInFlight = 0;
    std::vector<std::string> arrivals;

    CountingServer() {
        loopback.server.Get("/work", [this](const httplib::Request& request, httplib::Response& response) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                arrivals.push_back(request.get_param_value("id"));
                // Counting up and updating the peak under one lock keeps the peak exact when
                // several handlers enter together.
                mostInFlight = std::max(mostInFlight, ++inFlight);
            }
            // Sleeps with the mutex released. Holding it would let the requests through one at a
            // time, and the peak would never pass 1.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(request.get_param_value("ms"))));
            {
                std::lock_guard<std::mutex> lock(mutex);
                --inFlight;
            }
            response.set_content("done", "text/plain");
        });
        loopback.start();
    }
};

}  // namespace

TEST(OperationQueueTest, TenTransfersOnALimitOfThreeWithPriorityAndCancellation) {
    CountingServer server;
    MainQueue mainQueue;
    OperationQueue queue(&mainQueue);
    queue.setMaxConcurrentOperationCount(3);
    std::atomic<int> succeeded{0};
    auto transfer = [&](const std::string& id, int milliseconds) {
        // The id and the duration are copied because the block runs after this lambda has
        // returned; the server and the counter outlive the wait below.
        auto operation = std::make_shared<BlockOperation>([&, id, milliseconds](Operation&) {
            HttpRequest request;
            request.url = server.loopback.url("/work?id=" + id + "&ms=" + std::to_string(milliseconds));
            if (HttpClient().perform(request, HttpCallbacks()).response.status == 200) ++succeeded;
        });
        return operation;
    };
    // The first three hold the queue for different times, so the one that
    // frees a slot first is known; everything added after waits.
    const int holdMs[] = {150, 450, 750};
    for (int i = 0; i < 3; ++i) queue.addOperation(transfer(std::to_string(i), holdMs[i]));
    for (int i = 3; i < 9; ++i) queue.addOperation(transfer(std::to_string(i), 30));
    auto cancelled = transfer("cancelled", 30);
    queue.addOperation(cancelled);
    auto urgent = transfer("urgent", 30);
    urgent->setQueuePriority(Operation::VeryHigh);
    queue.addOperation(urgent);
    // Running and waiting operations both count: 3 + 6 + the one to be cancelled + the urgent one.
    EXPECT_EQ(queue.operationCount(), 11);
    // All three slots are still held, so this operation is cancelled before it could start and its
    // request never reaches the server.
    cancelled->cancel();

    queue.waitUntilAllFinished();
    EXPECT_EQ(queue.operationCount(), 0);
    EXPECT_EQ(succeeded.load(), 10);
    EXPECT_LE(server.mostInFlight, 3);
    // Together with the check above, this shows that the limit is kept and also fully used.
    EXPECT_EQ(server.mostInFlight, 3);
    ASSERT_EQ(server.arrivals.size(), 10u);
    // Indexes 0 to 2 are the slow transfers in whatever order they arrived. Index 3 took the first
    // freed slot, ahead of six ordinary transfers added earlier.
    EXPECT_EQ(server.arrivals[3], "urgent");
    EXPECT_EQ(std::count(server.arrivals.begin(), server.arrivals.end(), "cancelled"), 0);
    // A cancelled operation still ends up finished, otherwise waiting for it would never end.
    EXPECT_TRUE(cancelled->isFinished());
    EXPECT_TRUE(urgent->isFinished());
}

TEST(OperationQueueTest, SuspendedQueueStartsNothingUntilResumed) {
    MainQueue mainQueue;
    OperationQueue queue(&mainQueue);
    std::mutex mutex;
    std::vector<int> counts;
    // The hook is called by finishing threads as well as by the adding one, hence the lock around
    // the vector.
    queue.setChangeHook([&](int count) {
        std::lock_guard<std::mutex> lock(mutex);
        counts.push_back(count);
    });
    std::atomic<int> ran{0};
    queue.setSuspended(true);
    // The queue starts an operation, if at all, before its add returns: one
    // started would be executing (or done) by then.
    std::vector<std::shared_ptr<Operation>> added;
    for (int i = 0; i < 4; ++i) added.push_back(queue.addBlock([&](Operation&) { ++ran; }));
    for (const std::shared_ptr<Operation>& operation : added) {
        EXPECT_FALSE(operation->isExecuting());
        EXPECT_FALSE(operation->isFinished());
    }
    EXPECT_EQ(ran.load(), 0);
    EXPECT_EQ(queue.operationCount(), 4);
    queue.setSuspended(false);
    queue.waitUntilAllFinished();
    EXPECT_EQ(ran.load(), 4);
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_EQ(counts.size(), 8u);  // four adds, four finishes
    // The adds come from one thread while nothing can finish, so their counts rise strictly in
    // order.
    EXPECT_EQ(std::vector<int>(counts.begin(), counts.begin() + 4), (std::vector<int>{1, 2, 3, 4}));
    // Finishing threads report outside the lock, so their order may mix.
    std::vector<int> finishes(counts.begin() + 4, counts.end());
    std::sort(finishes.begin(), finishes.end());
    EXPECT_EQ(finishes, (std::vector<int>{0, 1, 2, 3}));
}

TEST(OperationQueueTest, CancelAllDropsWaitingOperationsAndFlagsRunningOnes) {
    MainQueue mainQueue;
    OperationQueue queue(&mainQueue);
    // With a single slot, the three counting blocks must wait behind the first one for as long as
    // it loops.
    queue.setMaxConcurrentOperationCount(1);
    std::atomic<bool> started{false};
    std::atomic<bool> sawCancel{false};
    std::atomic<int> waitingRan{0};
    queue.addBlock([&](Operation& self) {
        started = true;
        while (!self.isCancelled()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Cancelling a running block only raises its flag; the block has to notice that and return
        // by itself.
        sawCancel = true;
    });
    for (int i = 0; i < 3; ++i) queue.addBlock([&](Operation&) { ++waitingRan; });
    while (!started) std::this_thread::yield();
    // Called only once the first block is known to run. Cancelled earlier, it could be dropped
    // like the others, and sawCancel would stay false.
    queue.cancelAllOperations();
    queue.waitUntilAllFinished();
    EXPECT_TRUE(sawCancel.load());
    EXPECT_EQ(waitingRan.load(), 0);
}

TEST(OperationQueueTest, MainThreadWaitPumpsWorkThatOperationsHandToIt) {
    MainQueue mainQueue;
    OperationQueue queue(&mainQueue);
    queue.setMaxConcurrentOperationCount(2);
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> onMain{0};
    for (int i = 0; i < 5; ++i)
        queue.addBlock([&](Operation&) {
            // Would deadlock if the waiting main thread did not pump.
            mainQueue.performAndWait([&] {
                // Counts only blocks run on the main thread, so a total of 5 shows that every
                // hand-over arrived there and none ran on a worker.
                if (std::this_thread::get_id() == mainThread) ++onMain;
            });
        });
    // The wait itself pumps the MainQueue that the queue was constructed with, which releases the
    // operations blocked in performAndWait.
    queue.waitUntilAllFinished();
    EXPECT_EQ(onMain.load(), 5);
}
