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

void EasyURLQueue::operationsChanged_internal(int count) {
    mCurrentlyDownloading = static_cast<unsigned>(count);
    mIsOperating = count > 0;
    Observer observer;
    {
        std::lock_guard<std::mutex> lock(mMutex);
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
