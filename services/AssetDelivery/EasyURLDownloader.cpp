/*
 * Starts downloads into memory and cancels them by delegate. A start wraps the caller's delegate
 * in a recipient, the recipient in an operation, and queues that; cancelling walks the queued
 * operations back through their recipients to the delegate.
 */
#include "AssetDelivery/EasyURLDownloader.h"

#include "AssetDelivery/EasyCache.h"
#include "AssetDelivery/EasyURLOperation.h"

#include <mutex>

namespace Tovik {

EasyURLDownloader& EasyURLDownloader::sharedDownloader() {
    static std::once_flag once;
    // Kept for the rest of the process, as the copier is.
    static EasyURLDownloader* downloader = nullptr;
    std::call_once(once, [] {
        // The cache is installed before the downloader exists, so no download started through it
        // can run ahead of the cache.
        EasyCache::initCache();
        downloader = new EasyURLDownloader();
    });
    return *downloader;
}

void EasyURLDownloader::cancelDownloadsFor(const EasyURLDownloaderNotifyProtocol* delegate) {
    // Goes through sharedDownloader(), so even a cancel makes the downloader and installs the
    // cache if nothing has yet.
    sharedDownloader().cancelAllPendingDownloadsForDelegate(delegate);
}

void EasyURLDownloader::startDownloading(const std::string& url,
                                         std::shared_ptr<EasyURLDownloaderNotifyProtocol> delegate,
                                         const HttpHeaders& headers, const std::string& type, bool noCache,
                                         bool highPriority, int tag) {
    auto recipient = std::make_shared<EasyURLDownloaderNotifyDelegate>(std::move(delegate), type, url);
    recipient->setTag(tag);
    // The cache behavior is 1 with noCache and 0 without; startDownloadingOnlyFromCache passes 2.
    auto operation = std::make_shared<EasyURLOperation>(url, recipient, noCache ? 1 : 0, mQueue);
    operation->setHeaders(headers);
    mQueue.addOperation(operation, highPriority);
}

void EasyURLDownloader::startDownloading(const std::string& url,
                                         std::shared_ptr<EasyURLDownloaderNotifyProtocol> delegate,
                                         const std::string& type) {
    startDownloading(url, std::move(delegate), HttpHeaders(), type, false, false, -1);
}

void EasyURLDownloader::startDownloadingOnlyFromCache(const std::string& url,
                                                      std::shared_ptr<EasyURLDownloaderNotifyProtocol> delegate,
                                                      const std::string& type) {
    // No tag is set here, so the delegate sees the recipient's initial 0, not the -1 of the short
    // startDownloading.
    auto recipient = std::make_shared<EasyURLDownloaderNotifyDelegate>(std::move(delegate), type, url);
    mQueue.addOperation(std::make_shared<EasyURLOperation>(url, recipient, 2, mQueue), false);
}

void EasyURLDownloader::cancelAllPendingDownloadsForDelegate(const EasyURLDownloaderNotifyProtocol* delegate) {
    mQueue.cancelWhere([delegate](Operation& operation) {
        auto* download = dynamic_cast<EasyURLOperation*>(&operation);
        // Delegates are matched by address alone and the argument is never dereferenced. An
        // operation of another type gives a null cast and is passed over.
        return download && download->recipient()->delegate().get() == delegate;
    });
}

}  // namespace Tovik
