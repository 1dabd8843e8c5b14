/*
 * Runs one HTTP request on the thread that calls main and relays its progress to a delegate
 * through the main queue. Response, data and the final failure or finish are posted in the order
 * they occur, with closures that hold the operation and the delegate alive until they have run. A
 * cancel stops the transfer and any further posts.
 */
#include "Analytics/Network/QXDConnectionOperation.h"

#include "Platform/HttpClient.h"
#include "Platform/MainQueue.h"

namespace Tovik {

QXDConnectionOperation::QXDConnectionOperation(std::shared_ptr<QXDConnectionDelegate> delegate, const HttpRequest& request,
                                               MainQueue* mainQueue)
    : mDelegate(std::move(delegate)), mRequest(request), mMainQueue(mainQueue ? *mainQueue : MainQueue::shared()) {
    // The transfer runs on its own thread; the library's set-up must not.
    HttpClient::initialiseLibrary();
}

// Both steps are needed: the base class's cancelled state silences the callbacks, while mStop is
// the flag perform is given to end the transfer.
void QXDConnectionOperation::cancel() {
    Operation::cancel();
    mStop = true;
}

void QXDConnectionOperation::main() {
    mDone = false;
    std::shared_ptr<QXDConnectionOperation> self = shared_from_this();
    std::shared_ptr<QXDConnectionDelegate> delegate = mDelegate;
    HttpCallbacks callbacks;
    callbacks.onResponse = [&](const HttpResponse& response) {
        if (!delegate || isCancelled()) return;
        mMainQueue.post([self, delegate, response] { delegate->connectionDidReceiveResponse(self, response); });
    };
    callbacks.onData = [&](const char* bytes, size_t size) {
        if (!delegate || isCancelled()) return;
        // The closure may run after this callback has returned, so it carries a copy of the bytes,
        // not the pointer.
        std::string chunk(bytes, size);
        mMainQueue.post([self, delegate, chunk] { delegate->connectionDidReceiveData(self, chunk); });
    };
    HttpResult result = HttpClient().perform(mRequest, callbacks, &mStop);
    // Set before the cancel test, so a cancelled transfer also counts as done.
    mDone = true;
    if (!delegate || isCancelled()) return;
    if (result.error != HttpError::None)
        mMainQueue.post([self, delegate, result] { delegate->connectionDidFailWithError(self, result); });
    else
        mMainQueue.post([self, delegate] { delegate->connectionDidFinishLoading(self); });
}

}  // namespace Tovik
