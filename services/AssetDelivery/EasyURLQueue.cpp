#include "AssetDelivery/EasyURLQueue.h"

namespace Tovik {

EasyURLQueue::EasyURLQueue() : mQueue(std::make_unique<OperationQueue>()) {
    mQueue->setMaxConcurrentOperationCount(static_cast<int>(mMaxConnections));
    mQueue->setChangeHook([this](int count) { operationsChanged_internal(count); });
}

void EasyURLQueue::addOperation(std::shared_ptr<Operation> operation, bool highPriority) {
    if (highPriority) operation->setQueuePriority(Operation::VeryHigh);
    mQueue->addOperation(std::move(operation));
}

void EasyURLQueue::cancelAll() { mQueue->cancelAllOperations(); }

void EasyURLQueue::cancelWhere(const std::function<bool(Operation&)>& pick) {
    for (const std::shared_ptr<Operation>& operation : mQueue->operations())
        if (pick(*operation)) operation->cancel();
}

void EasyURLQueue::setMaxConnections(unsigned count) {
    mMaxConnections = count;
    mQueue->setMaxConcurrentOperationCount(static_cast<int>(count));
}

void EasyURLQueue::setObserver(Observer observer) {
    std::lock_guard<std::mutex> lock(mMutex);
    mObserver = std::move(observer);
}

void EasyURLQueue::operationsChanged_internal(int) {
    // The queue tells each change on the thread that made it, so the reports
    // of an add and of a quick finish can arrive in either order; the count
    // read now is never older than the change being told.
    // Read and stored under one lock, so a slower report cannot store an
    // older count over a newer one.
    Observer observer;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        int count = mQueue->operationCount();
        mCurrentlyDownloading = static_cast<unsigned>(count);
        mIsOperating = count > 0;
        observer = mObserver;
    }
    if (!observer) return;
    observer("currentlyDownloading");
    observer("isOperating");
}

std::string EasyURLQueue::userAgent() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mUserAgent;
}

void EasyURLQueue::setUserAgent(const std::string& userAgent) {
    std::lock_guard<std::mutex> lock(mMutex);
    mUserAgent = userAgent;
}

std::string EasyURLQueue::applicationName() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mApplicationName;
}

void EasyURLQueue::setApplicationName(const std::string& applicationName) {
    std::lock_guard<std::mutex> lock(mMutex);
    mApplicationName = applicationName;
}

}  // namespace Tovik
