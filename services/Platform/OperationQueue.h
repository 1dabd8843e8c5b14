#pragma once

#include "Platform/Operation.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace Tovik {

class MainQueue;

// Runs operations on worker threads, at most maxConcurrentOperationCount at
// once, the highest priority first. Each running operation has a thread of its
// own (the clients block in transfers, so a pool would only cap them again).
//
// The change hook is told the new operation count whenever an operation is
// added or leaves, on whichever thread changed the queue, outside the lock.
class OperationQueue {
public:
    typedef std::function<void(int operationCount)> ChangeHook;

    // mainQueue is what a main-thread waitUntilAllFinished pumps; null for the shared one.
    explicit OperationQueue(MainQueue* mainQueue = nullptr);
    // Cancels everything and waits for running operations to return, without
    // telling the change hook.
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void addOperation(std::shared_ptr<Operation> operation);
    std::shared_ptr<Operation> addBlock(std::function<void(Operation&)> block);

    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;
    // While suspended no new operation starts; running ones go on.
    void setSuspended(bool suspended);
    bool isSuspended() const { return mSuspended; }

    void cancelAllOperations();
    // Queued and running operations.
    int operationCount() const;
    // Operations running on any queue of the process: a headless run whose
    // clock is stepped waits out real time while one runs, so a script's
    // wait is time the network and the disk really had.
    static int operationsRunningAnywhere() { return sRunningAnywhere.load(); }
    std::vector<std::shared_ptr<Operation>> operations() const;
    void setChangeHook(ChangeHook hook);

    // Returns when the queue is empty and the change hook has heard the
    // last finish. On the main thread it pumps the main
    // queue while waiting, so operations that hand work to it still finish.
    void waitUntilAllFinished();

private:
    // Both called with mMutex held.
    void startReady_internal();
    std::vector<std::thread> takeFinishedThreads_internal();
    int count_internal() const { return static_cast<int>(mWaiting.size() + mRunning.size()); }

    void run_internal(std::shared_ptr<Operation> operation);
    void notifyChange_internal(int count);

    MainQueue& mMainQueue;
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    // Highest priority first, equal ones in adding order (a multimap inserts
    // after its equals): adding is a lookup, not a walk along everything
    // waiting, which made queueing n downloads cost n^2.
    std::multimap<int, std::shared_ptr<Operation>, std::greater<int>> mWaiting;
    std::vector<std::shared_ptr<Operation>> mRunning;
    std::vector<std::thread> mThreads;
    std::vector<std::thread::id> mFinishedThreads;
    std::atomic<int> mMaxConcurrent{-1};
    std::atomic<bool> mSuspended{false};
    static inline std::atomic<int> sRunningAnywhere{0};
    ChangeHook mChangeHook;
    // Finishing threads still telling the hook; a wait for the queue to
    // empty also waits for them, so the waiter sees every report.
    int mHooksRunning = 0;
};

}  // namespace Tovik
