#pragma once

#include "Analytics/Network/QXDConnectionOperation.h"
#include "Platform/OperationQueue.h"

#include <memory>

namespace Tovik {

// The one queue every backend transfer runs on, at most the network
// settings' maxConnections at once (read when the manager is made).
class QXDConnectionQueueManager {
public:
    static QXDConnectionQueueManager& sharedConnectionQueueManager();

    explicit QXDConnectionQueueManager(MainQueue* mainQueue = nullptr);

    // Makes an operation for the request and delegate, queues it (the queue
    // starts it) and answers it.
    std::shared_ptr<QXDConnectionOperation> addRequestToQueue(const HttpRequest& request,
                                                              std::shared_ptr<QXDConnectionDelegate> delegate);

    OperationQueue& queue() { return mQueue; }

private:
    MainQueue* mMainQueue;
    OperationQueue mQueue;
};

}  // namespace Tovik
