/*
 * Runs each operation on a thread of its own and keeps waiting, running and finished work in step
 * under mMutex. An added operation goes into mWaiting, startReady_internal moves it to mRunning
 * when a slot is free, and run_internal takes it out after main() returns and starts the next. A
 * thread cannot join itself, so its id is left in mFinishedThreads for a later addOperation or the
 * destructor to join. Hooks and joins run outside the lock, since both may need a thread that
 * takes mMutex.
 */
#include "Platform/OperationQueue.h"

#include "Platform/MainQueue.h"

#include <algorithm>

namespace Tovik {

OperationQueue::OperationQueue(MainQueue* mainQueue) : mMainQueue(mainQueue ? *mainQueue : MainQueue::shared()) {}

OperationQueue::~OperationQueue() {
    // Whoever set the hook may already be gone when its queue is.
    setChangeHook(nullptr);
    cancelAllOperations();
    waitUntilAllFinished();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        threads.swap(mThreads);
    }
    // The join is needed even after the wait: a worker still touches mChanged after it has lowered
    // mHooksRunning.
    for (std::thread& thread : threads) thread.join();
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
    if (!operation) return;
    std::vector<std::thread> finished;
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        finished = takeFinishedThreads_internal();
        // Read before the move below, which leaves the pointer empty.
        const int priority = operation->queuePriority();
        mWaiting.emplace(priority, std::move(operation));
        count = count_internal();
        startReady_internal();
    }
    // The count includes the new operation even when it was refused for
    // having been cancelled already; the next change reports the true count.
    notifyChange_internal(count);
    // These threads have listed their ids but may still be telling the hook, which takes mMutex,
    // so joining them under the lock would deadlock.
    for (std::thread& thread : finished) thread.join();
}

std::shared_ptr<Operation> OperationQueue::addBlock(std::function<void(Operation&)> block) {
    auto operation = std::make_shared<BlockOperation>(std::move(block));
    addOperation(operation);
    return operation;
}

// A negative count lifts the limit and zero starts nothing. Lowering it stops no running
// operation: with three running and a limit of 2, a new one starts after two have finished.
void OperationQueue::setMaxConcurrentOperationCount(int count) {
    std::lock_guard<std::mutex> lock(mMutex);
    mMaxConcurrent = count;
    startReady_internal();
}

int OperationQueue::maxConcurrentOperationCount() const { return mMaxConcurrent; }

void OperationQueue::setSuspended(bool suspended) {
    std::lock_guard<std::mutex> lock(mMutex);
    mSuspended = suspended;
    if (!suspended) startReady_internal();
}

// Running operations are just flagged and stay counted until main() returns; waiting ones are
// dropped at once. With 2 running and 5 waiting the hook hears 2. An override of cancel() is
// called with mMutex held, so it must not call back into the queue.
void OperationQueue::cancelAllOperations() {
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        for (auto& operation : mRunning) operation->cancel();
        for (auto& [priority, operation] : mWaiting) {
            operation->cancel();
            operation->mFinished = true;
        }
        mWaiting.clear();
        count = count_internal();
    }
    mChanged.notify_all();
    notifyChange_internal(count);
}

int OperationQueue::operationCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return count_internal();
}

std::vector<std::shared_ptr<Operation>> OperationQueue::operations() const {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<std::shared_ptr<Operation>> all(mRunning.begin(), mRunning.end());
    for (const auto& waiting : mWaiting) all.push_back(waiting.second);
    return all;
}

void OperationQueue::setChangeHook(ChangeHook hook) {
    std::lock_guard<std::mutex> lock(mMutex);
    mChangeHook = std::move(hook);
}

void OperationQueue::waitUntilAllFinished() {
    if (mMainQueue.isMainThread()) {
        // Long enough for any transfer; the loop ends as soon as the queue empties.
        auto idle = [this] {
            std::lock_guard<std::mutex> lock(mMutex);
            return count_internal() == 0 && mHooksRunning == 0;
        };
        // A pass that ends without the queue being idle starts another, so the wait has no overall
        // time limit.
        while (!mMainQueue.runUntil(idle, 3600.0)) {
        }
        return;
    }
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [this] { return count_internal() == 0 && mHooksRunning == 0; });
}

void OperationQueue::startReady_internal() {
    while (!mSuspended && !mWaiting.empty() && (mMaxConcurrent < 0 || static_cast<int>(mRunning.size()) < mMaxConcurrent)) {
        std::shared_ptr<Operation> operation = mWaiting.begin()->second;
        mWaiting.erase(mWaiting.begin());
        // A cancelled operation is dropped without using a slot, so the loop goes on to the next
        // one.
        if (operation->isCancelled()) {
            operation->mFinished = true;
            continue;
        }
        operation->mExecuting = true;
        ++sRunningAnywhere;
        mRunning.push_back(operation);
        mThreads.emplace_back(&OperationQueue::run_internal, this, operation);
    }
    // Dropping cancelled operations can empty the queue with no thread left to report it, so
    // waiters are woken here too.
    mChanged.notify_all();
}

std::vector<std::thread> OperationQueue::takeFinishedThreads_internal() {
    std::vector<std::thread> finished;
    for (auto it = mThreads.begin(); it != mThreads.end();) {
        auto done = std::find(mFinishedThreads.begin(), mFinishedThreads.end(), it->get_id());
        // A change hook that adds an operation runs on a finishing thread, which cannot join itself.
        if (done != mFinishedThreads.end() && it->get_id() != std::this_thread::get_id()) {
            // The id goes together with its thread, because the system may give the same id to a
            // later thread.
            mFinishedThreads.erase(done);
            finished.push_back(std::move(*it));
            it = mThreads.erase(it);
        } else {
            ++it;
        }
    }
    return finished;
}

void OperationQueue::run_internal(std::shared_ptr<Operation> operation) {
    operation->main();
    int count = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRunning.erase(std::find(mRunning.begin(), mRunning.end(), operation));
        operation->mExecuting = false;
        operation->mFinished = true;
        mFinishedThreads.push_back(std::this_thread::get_id());
        startReady_internal();
        // After the next one started, so a chain of operations never reads as none.
        --sRunningAnywhere;
        count = count_internal();
        // Raised under the same lock that removed the operation, so a waiter cannot see an empty
        // queue before this report is counted.
        ++mHooksRunning;
    }
    notifyChange_internal(count);
    {
        std::lock_guard<std::mutex> lock(mMutex);
        --mHooksRunning;
    }
    mChanged.notify_all();
}

// Calls a copy of the hook so that it may use the queue itself. A hook replaced at that moment can
// still be called once more.
void OperationQueue::notifyChange_internal(int count) {
    ChangeHook hook;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        hook = mChangeHook;
    }
    if (hook) hook(count);
}

}  // namespace Tovik
