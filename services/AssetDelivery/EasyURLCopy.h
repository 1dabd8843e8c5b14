#pragma once

#include "AssetDelivery/EasyURLCopyNotifyDelegate.h"
#include "AssetDelivery/EasyURLCopyNotifyProtocol.h"
#include "AssetDelivery/EasyURLQueue.h"
#include "Platform/HttpClient.h"

#include <memory>
#include <string>

namespace Tovik {

// Copies the body of a URL into an existing file. Each copy is an operation
// on the copier's own queue (three at once), runs its transfer on its own
// thread and reports to its delegate on the main thread; before going to the
// network it may answer from the response cache or ask the server whether
// the stored copy is still valid.
//
// Sources are absolute http(s) URLs; destinations are existing files, named
// by "file://" URL or absolute path. A destination that cannot be opened
// fails the copy at once (the failure is posted to the main thread).
class EasyURLCopy {
public:
    // The shared copier, made exactly once from whichever thread asks first;
    // the first making also installs the response cache (EasyCache::initCache).
    static EasyURLCopy& sharedCopier();
    static void cancelDownloadsFor(const EasyURLCopyNotifyProtocol* delegate);

    // The full start call; the shorter forms below fill in none, false, false, -1.
    void startDownloading(const std::string& src, const std::string& dst,
                          std::shared_ptr<EasyURLCopyNotifyProtocol> delegate, const HttpHeaders& headers, bool noCache,
                          bool highPriority, int tag);
    void startDownloading(const std::string& src, const std::string& dst,
                          std::shared_ptr<EasyURLCopyNotifyProtocol> delegate);
    void startDownloading(const std::string& src, const std::string& dst,
                          std::shared_ptr<EasyURLCopyNotifyProtocol> delegate, bool noCache, int tag);
    // What a service's own download is held to: a bound of the caller's own
    // on the body's length (-1: none; a longer body is aborted, its file
    // deleted and a failure reported), and whether redirects must stay on
    // the URL's host.
    struct Rules {
        int64_t maxBytes = -1;
        bool redirectsStayOnHost = false;
    };
    void startDownloading(const std::string& src, const std::string& dst,
                          std::shared_ptr<EasyURLCopyNotifyProtocol> delegate, bool noCache, int tag, const Rules& rules);
    // Answers only from the cache; a miss ends silently. The tag stays 0.
    void startDownloadingOnlyFromCache(const std::string& src, const std::string& dst,
                                       std::shared_ptr<EasyURLCopyNotifyProtocol> delegate);

    void cancelAllPendingDownloads() { mQueue.cancelAll(); }
    // Leaves the copies of other delegates running.
    void cancelAllPendingDownloadsForDelegate(const EasyURLCopyNotifyProtocol* delegate);

    EasyURLQueue& queue() { return mQueue; }

private:
    EasyURLCopy() = default;
    // The recipient with its destination open; null, with the failure posted
    // to the main thread, when the destination cannot be opened.
    std::shared_ptr<EasyURLCopyNotifyDelegate> recipient_internal(std::shared_ptr<EasyURLCopyNotifyProtocol> delegate,
                                                                  const std::string& src, const std::string& dst, int tag);

    EasyURLQueue mQueue;
};

}  // namespace Tovik
