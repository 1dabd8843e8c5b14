#include "Analytics/Network/QXDConnectionQueueManager.h"

#include "Analytics/Network/QXDNetworkSettings.h"

namespace Tovik {

QXDConnectionQueueManager& QXDConnectionQueueManager::sharedConnectionQueueManager() {
    // Kept for the rest of the process: transfers may still be running when
    // static objects go.
    static QXDConnectionQueueManager* shared = new QXDConnectionQueueManager();
    return *shared;
}

QXDConnectionQueueManager::QXDConnectionQueueManager(MainQueue* mainQueue) : mMainQueue(mainQueue), mQueue(mainQueue) {
    int most = QXDNetworkSettings::shared().maxConnections;
    mQueue.setMaxConcurrentOperationCount(most > 0 ? most : 1);
}

std::shared_ptr<QXDConnectionOperation> QXDConnectionQueueManager::addRequestToQueue(
    const HttpRequest& request, std::shared_ptr<QXDConnectionDelegate> delegate) {
    auto operation = std::make_shared<QXDConnectionOperation>(std::move(delegate), request, mMainQueue);
    mQueue.addOperation(operation);
    return operation;
}

}  // namespace Tovik
