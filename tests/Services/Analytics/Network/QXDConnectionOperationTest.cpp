/*
 * Runs the connection queue against a loopback HTTP server, or against a closed port, and checks
 * which callbacks a transfer makes, in what order and on which thread. A request goes in through
 * the manager, the delegate records the callbacks, and the test drives the shared main queue until
 * the awaited ones have arrived. Because they come through that queue, the recorded calls are read
 * without a lock. The last test also needs a mutex and a condition variable, as its counters are
 * shared with the server's handler threads.
 */
#include "Analytics/Network/QXDConnectionQueueManager.h"
#include "Platform/MainQueue.h"

#include "../../Platform/ServicesTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace Tovik;
using TestSupport::LoopbackServer;

namespace {

// What reached the delegate, and on which thread.
struct Delegate : QXDConnectionDelegate {
    std::vector<std::string> calls;
    std::string body;
    bool allOnMain = true;
    // Once a callback arrives off the main thread, allOnMain stays false for the rest of the test.
    void note(const char* call) {
        calls.push_back(call);
        allOnMain = allOnMain && MainQueue::shared().isMainThread();
    }
    void connectionDidReceiveResponse(const std::shared_ptr<QXDConnectionOperation>&, const HttpResponse&) override {
        note("response");
    }
    void connectionDidReceiveData(const std::shared_ptr<QXDConnectionOperation>&, const std::string& data) override {
        // Consecutive pieces of a body are recorded as one "data" entry, so the expected list does
        // not depend on how the transfer was split; body still collects every piece.
        if (calls.empty() || calls.back() != "data") note("data");
        body += data;
    }
    void connectionDidFailWithError(const std::shared_ptr<QXDConnectionOperation>&, const HttpResult&) override {
        note("fail");
    }
    void connectionDidFinishLoading(const std::shared_ptr<QXDConnectionOperation>&) override { note("finish"); }
};

// A port nothing listens on: bound, then closed.
int closedPort() {
    LoopbackServer probe;
    probe.start();
    int port = probe.port();
    probe.stop();
    return port;
}

}  // namespace

TEST(QXDConnectionOperationTest, CallbacksReachTheMainThreadInOrder) {
    LoopbackServer server;
    server.server.Post("/event", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content("got " + req.body, "text/plain");
    });
    server.start();
    QXDConnectionQueueManager manager;
    auto delegate = std::make_shared<Delegate>();
    HttpRequest request;
    request.method = "POST";
    request.url = server.url("/event");
    request.body = "e=1";
    request.contentType = "application/x-www-form-urlencoded";
    std::shared_ptr<QXDConnectionOperation> operation = manager.addRequestToQueue(request, delegate);
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return !delegate->calls.empty() && delegate->calls.back() == "finish"; }, 10.0));
    // The finish callback does not by itself show that the operation has ended, so the queue is
    // waited for before the flags are read.
    manager.queue().waitUntilAllFinished();
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"response", "data", "finish"}));
    EXPECT_EQ(delegate->body, "got e=1");
    EXPECT_TRUE(delegate->allOnMain);
    EXPECT_TRUE(operation->done());
    EXPECT_TRUE(operation->isFinished());
}

TEST(QXDConnectionOperationTest, FailedTransferIsFinishedAndLeavesTheQueue) {
    QXDConnectionQueueManager manager;
    auto delegate = std::make_shared<Delegate>();
    HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(closedPort()) + "/event";
    std::shared_ptr<QXDConnectionOperation> operation = manager.addRequestToQueue(request, delegate);
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return !delegate->calls.empty(); }, 10.0));
    manager.queue().waitUntilAllFinished();
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"fail"}));
    EXPECT_TRUE(operation->isFinished());
    EXPECT_EQ(manager.queue().operationCount(), 0);
}

// Fifty transfers queued at once against a server that holds every request
// until told: only four may be under way, the rest wait and then all finish.
TEST(QXDConnectionOperationTest, AtMostFourTransfersRunAtOnce) {
    // Declared ahead of the server, so they are destroyed after it: its handler holds references
    // to them.
    std::mutex mutex;
    std::condition_variable changed;
    int inFlight = 0;
    int peak = 0;
    bool release = false;
    LoopbackServer server;
    server.server.Get("/held", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock<std::mutex> lock(mutex);
        peak = std::max(peak, ++inFlight);
        changed.notify_all();
        // Waiting gives up the mutex, which lets the other handlers in to be counted. The time
        // limit ends the hold even if the test leaves early and release is never set.
        changed.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
        --inFlight;
        res.set_content("ok", "text/plain");
    });
    server.start();
    QXDConnectionQueueManager manager;
    std::vector<std::shared_ptr<Delegate>> delegates;
    HttpRequest request;
    request.url = server.url("/held");
    for (int i = 0; i < 50; ++i) {
        delegates.push_back(std::make_shared<Delegate>());
        manager.addRequestToQueue(request, delegates.back());
    }
    {
        std::unique_lock<std::mutex> lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return inFlight == 4; }));
    }
    // The four handlers are still held here, so the snapshot is stable: 4 executing and 46 waiting
    // make 50.
    auto operations = manager.queue().operations();
    EXPECT_EQ(operations.size(), 50u);
    EXPECT_EQ(std::count_if(operations.begin(), operations.end(), [](const auto& o) { return o->isExecuting(); }), 4);
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return manager.queue().operationCount() == 0; }, 20.0));
    // An empty queue does not prove that the last callbacks have run, so what is still posted is
    // run before the lists are compared.
    MainQueue::shared().pump();
    for (const auto& delegate : delegates)
        EXPECT_EQ(delegate->calls, (std::vector<std::string>{"response", "data", "finish"}));
    EXPECT_EQ(peak, 4);
}
