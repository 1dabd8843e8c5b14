#pragma once

#include "Analytics/Network/QXDConnectionDelegate.h"
#include "Platform/HttpClient.h"
#include "Platform/Operation.h"

#include <atomic>
#include <memory>

namespace Tovik {

class MainQueue;

// One backend transfer on a thread of its own (the queue gives every
// running operation one). The transfer runs through HttpClient there; each
// callback is posted to the main thread without waiting, so the transfer
// never waits for the main thread and the delegate hears everything in
// order. A transfer that fails reports the failure, then the operation is
// finished and leaves its queue like any other; a cancelled one stops within
// about 0.1 s and reports nothing more.
class QXDConnectionOperation : public Operation, public std::enable_shared_from_this<QXDConnectionOperation> {
public:
    QXDConnectionOperation(std::shared_ptr<QXDConnectionDelegate> delegate, const HttpRequest& request,
                           MainQueue* mainQueue = nullptr);

    void main() override;
    void cancel() override;

    const std::shared_ptr<QXDConnectionDelegate>& delegate() const { return mDelegate; }
    void setDelegate(std::shared_ptr<QXDConnectionDelegate> delegate) { mDelegate = std::move(delegate); }
    const HttpRequest& request() const { return mRequest; }
    void setRequest(const HttpRequest& request) { mRequest = request; }
    // The transfer has ended, finished or failed.
    bool done() const { return mDone; }

private:
    std::shared_ptr<QXDConnectionDelegate> mDelegate;
    HttpRequest mRequest;
    MainQueue& mMainQueue;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mDone{false};
};

}  // namespace Tovik
