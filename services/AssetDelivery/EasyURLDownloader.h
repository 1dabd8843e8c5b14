#pragma once

#include "AssetDelivery/EasyURLDownloaderNotifyProtocol.h"
#include "AssetDelivery/EasyURLQueue.h"
#include "Platform/HttpClient.h"

#include <memory>
#include <string>

namespace Tovik {

// The copier's in-memory twin: the same queue, operations and recipients,
// but the body is collected in memory and delivered converted by a content
// type (kEasyURLDownloadType*). Its responses do enter the response cache.
// Nothing in the game makes one.
class EasyURLDownloader {
public:
    // Made exactly once; the first making also installs the response cache.
    static EasyURLDownloader& sharedDownloader();
    static void cancelDownloadsFor(const EasyURLDownloaderNotifyProtocol* delegate);

    // The full start call; the shorter form fills in "DATA", none, false, false, -1.
    void startDownloading(const std::string& url, std::shared_ptr<EasyURLDownloaderNotifyProtocol> delegate,
                          const HttpHeaders& headers, const std::string& type, bool noCache, bool highPriority, int tag);
    void startDownloading(const std::string& url, std::shared_ptr<EasyURLDownloaderNotifyProtocol> delegate,
                          const std::string& type = "DATA");
    void startDownloadingOnlyFromCache(const std::string& url, std::shared_ptr<EasyURLDownloaderNotifyProtocol> delegate,
                                       const std::string& type);

    void cancelAllPendingDownloads() { mQueue.cancelAll(); }
    void cancelAllPendingDownloadsForDelegate(const EasyURLDownloaderNotifyProtocol* delegate);

    EasyURLQueue& queue() { return mQueue; }

private:
    EasyURLDownloader() = default;

    EasyURLQueue mQueue;
};

}  // namespace Tovik
