#pragma once

#include "Platform/OperationQueue.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace Tovik {

// The queue and the shared fields that the copier and its in-memory twin
// both have: the operation queue (3 at once after creation), the observable
// counts, and the "User-Agent" and "X-Application" texts every operation
// reads when it builds its request.
class EasyURLQueue {
public:
    // Told "currentlyDownloading" and then "isOperating" on each change of the
    // queue, on whichever thread changed it.
    typedef std::function<void(const std::string& key)> Observer;

    EasyURLQueue();

    void addOperation(std::shared_ptr<Operation> operation, bool highPriority);
    void cancelAll();
    // Cancels each queued or running operation the predicate picks.
    void cancelWhere(const std::function<bool(Operation&)>& pick);

    unsigned maxConnections() const { return mMaxConnections; }
    void setMaxConnections(unsigned count);
    bool isOperating() const { return mIsOperating; }
    unsigned currentlyDownloading() const { return mCurrentlyDownloading; }
    void setObserver(Observer observer);

    std::string userAgent() const;
    void setUserAgent(const std::string& userAgent);
    std::string applicationName() const;
    void setApplicationName(const std::string& applicationName);

    OperationQueue& queue() { return *mQueue; }

private:
    void operationsChanged_internal(int count);

    std::atomic<unsigned> mMaxConnections{3};
    std::atomic<bool> mIsOperating{false};
    std::atomic<unsigned> mCurrentlyDownloading{0};
    mutable std::mutex mMutex;
    Observer mObserver;
    std::string mUserAgent = "Mozilla/5.0 (iPhone; U; CPU like Mac OS X; en)";
    std::string mApplicationName = "iPhone App";
    std::unique_ptr<OperationQueue> mQueue;
};

}  // namespace Tovik
