/*
 * Turns a request to copy a URL into a queued operation. A start call first has recipient_internal
 * open the destination, and only with an open file does it build an EasyURLCopyOperation and hand
 * it to the queue. Headers and rules are set before the operation is queued, since it may run from
 * then on. Cancelling goes the other way, from the queue's operations through their recipients to
 * the delegate.
 */
#include "AssetDelivery/EasyURLCopy.h"

#include "AssetDelivery/EasyCache.h"
#include "AssetDelivery/EasyURLCopyOperation.h"
#include "Platform/MainQueue.h"

#include <mutex>

namespace Tovik {

EasyURLCopy& EasyURLCopy::sharedCopier() {
    static std::once_flag once;
    // Lives for the rest of the process: its queue's threads may still be
    // handing work to the main thread while static objects are destroyed.
    static EasyURLCopy* copier = nullptr;
    std::call_once(once, [] {
        // The cache is installed before the copier exists, so no copy can start on this queue
        // ahead of it. Other threads asking meanwhile wait in call_once.
        EasyCache::initCache();
        copier = new EasyURLCopy();
    });
    return *copier;
}

// Makes the shared copier, and with it the cache, when there is none yet.
void EasyURLCopy::cancelDownloadsFor(const EasyURLCopyNotifyProtocol* delegate) {
    sharedCopier().cancelAllPendingDownloadsForDelegate(delegate);
}

void EasyURLCopy::startDownloading(const std::string& src, const std::string& dst,
                                   std::shared_ptr<EasyURLCopyNotifyProtocol> delegate, const HttpHeaders& headers,
                                   bool noCache, bool highPriority, int tag) {
    std::shared_ptr<EasyURLCopyNotifyDelegate> recipient = recipient_internal(std::move(delegate), src, dst, tag);
    if (!recipient) return;
    // The fourth argument is the cache mode: 0 or 1 following noCache here, 2 for the copies that
    // answer from the cache alone.
    auto operation = std::make_shared<EasyURLCopyOperation>(src, dst, recipient, noCache ? 1 : 0, mQueue);
    operation->setHeaders(headers);
    mQueue.addOperation(operation, highPriority);
}

std::shared_ptr<EasyURLCopyNotifyDelegate> EasyURLCopy::recipient_internal(
    std::shared_ptr<EasyURLCopyNotifyProtocol> delegate, const std::string& src, const std::string& dst, int tag) {
    // Making the recipient already opens and empties the destination, so its old content is gone
    // before the copy is queued, even when the copy is cancelled later.
    auto recipient = std::make_shared<EasyURLCopyNotifyDelegate>(std::move(delegate), src, dst);
    // Set ahead of the file check so that a failure carries the tag too.
    recipient->setTag(tag);
    if (recipient->hasFile()) return recipient;
    // Transferring into nothing would only report a success without content.
    URLError error;
    error.code = URLError::CannotOpenFile;
    error.message = "cannot open " + dst;
    // The delegate hears of the failure through the main queue, not from inside its own start
    // call. The captured pointer keeps the recipient, and through it the delegate, alive until
    // then.
    MainQueue::shared().post([recipient, error] { recipient->notifyError(error); });
    return nullptr;
}

void EasyURLCopy::startDownloading(const std::string& src, const std::string& dst,
                                   std::shared_ptr<EasyURLCopyNotifyProtocol> delegate) {
    startDownloading(src, dst, std::move(delegate), HttpHeaders(), false, false, -1);
}

void EasyURLCopy::startDownloading(const std::string& src, const std::string& dst,
                                   std::shared_ptr<EasyURLCopyNotifyProtocol> delegate, bool noCache, int tag) {
    startDownloading(src, dst, std::move(delegate), HttpHeaders(), noCache, false, tag);
}

void EasyURLCopy::startDownloading(const std::string& src, const std::string& dst,
                                   std::shared_ptr<EasyURLCopyNotifyProtocol> delegate, bool noCache, int tag,
                                   const Rules& rules) {
    std::shared_ptr<EasyURLCopyNotifyDelegate> recipient = recipient_internal(std::move(delegate), src, dst, tag);
    if (!recipient) return;
    auto operation = std::make_shared<EasyURLCopyOperation>(src, dst, recipient, noCache ? 1 : 0, mQueue);
    operation->setMaxBytes(rules.maxBytes);
    operation->setRedirectsStayOnHost(rules.redirectsStayOnHost);
    mQueue.addOperation(operation, false);
}

void EasyURLCopy::startDownloadingOnlyFromCache(const std::string& src, const std::string& dst,
                                                std::shared_ptr<EasyURLCopyNotifyProtocol> delegate) {
    std::shared_ptr<EasyURLCopyNotifyDelegate> recipient = recipient_internal(std::move(delegate), src, dst, 0);
    if (recipient) mQueue.addOperation(std::make_shared<EasyURLCopyOperation>(src, dst, recipient, 2, mQueue), false);
}

void EasyURLCopy::cancelAllPendingDownloadsForDelegate(const EasyURLCopyNotifyProtocol* delegate) {
    // The delegate is only compared by address, never called, and may match several copies. An
    // operation of another type gives a null cast and is left alone.
    mQueue.cancelWhere([delegate](Operation& operation) {
        auto* copy = dynamic_cast<EasyURLCopyOperation*>(&operation);
        return copy && copy->recipient()->delegate().get() == delegate;
    });
}

}  // namespace Tovik
