#pragma once

#include <atomic>
#include <functional>

namespace Tovik {

// One unit of work for an OperationQueue. Subclasses put the work in main(),
// which runs on a worker thread and should look at isCancelled() between
// steps; a queue never starts an operation that was cancelled while it waited.
class Operation {
public:
    // Higher runs first among waiting operations; equal ones in adding order.
    enum QueuePriority { VeryLow = -8, Low = -4, Normal = 0, High = 4, VeryHigh = 8 };

    Operation() = default;
    virtual ~Operation() = default;
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    virtual void main() = 0;

    // From any thread; the flags are atomics so a worker reads them unlocked.
    virtual void cancel() { mCancelled = true; }
    bool isCancelled() const { return mCancelled; }
    bool isExecuting() const { return mExecuting; }
    bool isFinished() const { return mFinished; }

    // Read when the operation is added; later changes are not seen by the queue.
    void setQueuePriority(QueuePriority priority) { mPriority = priority; }
    QueuePriority queuePriority() const { return mPriority; }

private:
    friend class OperationQueue;

    std::atomic<bool> mCancelled{false};
    std::atomic<bool> mExecuting{false};
    std::atomic<bool> mFinished{false};
    QueuePriority mPriority = Normal;
};

// An operation made of a function, for work too small for a class of its own.
class BlockOperation : public Operation {
public:
    explicit BlockOperation(std::function<void(Operation&)> block) : mBlock(std::move(block)) {}
    void main() override { mBlock(*this); }

private:
    std::function<void(Operation&)> mBlock;
};

}  // namespace Tovik
