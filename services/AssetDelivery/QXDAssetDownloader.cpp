/*
 * Carries one item from its URL to a file on disk and, for an archive, on to its unpacked content.
 * startDownload clears the destination and hands the transfer to the shared copier, whose
 * callbacks then move the atomic status on; the path that wins settle_internal reports the end. An
 * archive is unpacked on a separate thread after the transfer has settled, so a failure there is
 * set directly. Ends are told both to the delegate, on the reporting thread, and to notification
 * observers, on the main thread. When the item carries a budget shared with other downloads,
 * received bytes, unpacked bytes and new entries are charged to it.
 */
#include "AssetDelivery/QXDAssetDownloader.h"

#include "AssetDelivery/AssetDeliverySettings.h"
#include "AssetDelivery/EasyHostReachability.h"
#include "AssetDelivery/EasyURLCopy.h"
#include "AssetDelivery/ZipExtractor.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ServiceLog.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace Tovik {

const char* const DownloadStartedNotification = "DownloadStartedNotification";
const char* const DownloadProgressUpdateNotification = "DownloadProgressUpdateNotification";
const char* const DownloadSucceededNotification = "DownloadSucceededNotification";
const char* const DownloadFailedNotification = "DownloadFailedNotification";
const char* const DownloadCancelledNotification = "DownloadCancelledNotification";
const char* const PercentKey = "PercentKey";
const char* const ErrorMsgKey = "ErrorMsgKey";

QXDAssetDownloader::QXDAssetDownloader(QXDAssetDownloadItemRef item,
                                       std::weak_ptr<QXDAssetDownloaderNotifyProtocol> delegate)
    : mItem(std::move(item)), mDelegate(std::move(delegate)) {}

// Destroying a std::thread that is still joinable ends the process, so the join has to come before
// the members go.
QXDAssetDownloader::~QXDAssetDownloader() { waitForUnpacking(); }

// The thread is not joinable before it was started nor after it was joined, so the operation and
// then the destructor may both call this. The mutex is held through the join: unzipTheFile runs on
// the joined thread and must not take it, or both would wait forever.
void QXDAssetDownloader::waitForUnpacking() {
    std::lock_guard<std::mutex> lock(mUnpackMutex);
    if (mUnpackThread.joinable()) mUnpackThread.join();
}

// The first caller to get here from Queued or ResponseReceived wins and must do the reporting; a
// caller that gets false must report nothing. With the status at 1, a cancellation writes 5 and
// gets true, and a completion after it reads 5 and gets false.
bool QXDAssetDownloader::settle_internal(int status) {
    // The weak exchange may fail without a change of value, and the status may move from 0 to 1 in
    // between, so it is read again until the exchange holds or an end status is seen.
    for (int current = mStatus; current == Queued || current == ResponseReceived; current = mStatus) {
        if (mStatus.compare_exchange_weak(current, status)) return true;
    }
    return false;
}

// An early way out for the copier's callbacks and no more: the download may end right after this
// returned false, so the ends are still decided by settle_internal.
bool QXDAssetDownloader::hasEnded_internal() const {
    int status = mStatus;
    return status != Queued && status != ResponseReceived;
}

// On the main thread the observers have run when this returns. From another thread they run later,
// so the delegate may hear of a cancellation before they do.
void QXDAssetDownloader::post_internal(const char* name, const PList& userInfo) {
    // The item travels with the task, so the object an observer sees is alive.
    QXDAssetDownloadItemRef item = mItem;
    std::string notification = name;
    auto deliver = [item, notification, userInfo] {
        NotificationCenter::defaultCenter().post(notification, item.get(), userInfo);
    };
    if (MainQueue::shared().isMainThread())
        deliver();
    else
        MainQueue::shared().post(deliver);
}

// A false return sets Failed and fills error but tells neither the delegate nor the observers; the
// caller has to act on it.
bool QXDAssetDownloader::startDownload(QXDError& error) {
    const std::string& path = mItem->destinationPath();
    std::error_code ec;
    // symlink_status looks at a link itself, so a link here, even one to nowhere, is removed
    // instead of written through. A folder with content cannot be removed this way and ends the
    // start with the system's error.
    if (fs::exists(fs::symlink_status(path, ec)) && !fs::remove(path, ec)) {
        mStatus = Failed;
        error = QXDError::cocoa(ec.value(), ec.message());
        return false;
    }
    // The stream is a temporary: it creates the empty file, proves it can be written, and is
    // closed again before the copier gets the path.
    if (!std::ofstream(path, std::ios::binary | std::ios::trunc)) {
        mStatus = Failed;
        error = QXDError::cocoa(QXDError::CannotCreateDestination, "Unable to create destination file for writing");
        return false;
    }
    mStatus = Queued;
    uint64_t expected = mItem->limits().expectedBytes;
    int64_t maxBytes = expected > 0 ? static_cast<int64_t>(expected) : -1;
    // What the pack's archives before this one, and its files, left of its bound.
    if (const std::shared_ptr<QXDDownloadBudget>& budget = mItem->limits().budget) {
        // Clamped before the cast, as a count above INT64_MAX would turn negative and read as no
        // cap.
        int64_t left = static_cast<int64_t>(std::min<uint64_t>(budget->receiveLeft(), INT64_MAX));
        if (left == 0) {
            mStatus = Failed;
            std::error_code ec;
            fs::remove(path, ec);
            error = packBoundError_internal(*budget);
            return false;
        }
        // The smaller cap wins. Listed 500 with 200 left gives 200 and sets the flag; listed 100
        // with 200 left keeps 100; no listed size (-1) with 200 left gives 200 and sets the flag.
        if (maxBytes < 0 || left < maxBytes) {
            maxBytes = left;
            mCappedByBudget = true;
        }
    }
    EasyURLCopy::sharedCopier().startDownloading(mItem->sourceURL(), path, shared_from_this(), true, -1,
                                                 {.maxBytes = maxBytes, .redirectsStayOnHost = true});
    return true;
}

void QXDAssetDownloader::cancelDownload() {
    // The end is claimed before the copy is stopped, so a callback arriving meanwhile finds it
    // taken. An archive already received is Complete by then: its unpacking runs on and no
    // cancellation is reported.
    if (!settle_internal(Cancelled)) return;
    EasyURLCopy::cancelDownloadsFor(this);
    post_internal(DownloadCancelledNotification);
    if (auto delegate = mDelegate.lock()) delegate->downloadDidCancel(*mItem);
}

bool QXDAssetDownloader::hasFreeSpace(const std::string& path, uint64_t bytes) {
    const std::string folder = fs::path(path).parent_path().string();
    struct statvfs info;
    if (statvfs(folder.empty() ? "." : folder.c_str(), &info) != 0) {
        // Not knowing is not a full disk: the transfer's writes will tell.
        ServiceLog::log("QXDAssetDownloader", "Error checking for file space: %s", strerror(errno));
        return true;
    }
    // f_bavail counts the blocks open to ordinary processes in units of f_frsize: 1000 blocks of
    // 4096 give 4,096,000 bytes. The cast makes the product 64 bits wide, and exactly as much as
    // asked for is not enough.
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize > bytes;
}

bool QXDAssetDownloader::networkIsReachable(bool wifiOnly) {
    int status = EasyHostReachability::hostStatus(AssetDeliverySettings::shared().reachabilityHost);
    // A status of 1 passes only when WiFi is not required; 0 or less passes neither way.
    return wifiOnly ? status == 2 : status > 0;
}

void QXDAssetDownloader::downloadForURLStartedWithResponse(const std::string&, const std::string&,
                                                           const EasyHTTPURLResponse& response, int) {
    if (hasEnded_internal()) return;
    uint64_t expected = mItem->limits().expectedBytes;
    // The comparison is signed, so a negative length does not count as too long. A length below
    // the listed one passes here and is caught at completion, when the file's size must match.
    if (expected > 0 && response.expectedContentLength() > static_cast<int64_t>(expected)) {
        // More than the listing announced: stop before it fills the disk.
        EasyURLCopy::cancelDownloadsFor(this);
        URLError error;
        error.code = URLError::DataLengthExceedsMaximum;
        error.httpStatus = response.statusCode();
        error.message = "the server announced " + std::to_string(response.expectedContentLength()) +
                        " bytes, the listing " + std::to_string(expected);
        std::error_code ec;
        // Removed before the failure is reported, so a delegate that reacts to it no longer finds
        // the file.
        fs::remove(mItem->destinationPath(), ec);
        if (settle_internal(Failed)) fail_internal(QXDError::fromURLError(error));
        return;
    }
    mStatus = ResponseReceived;
    // One strong reference covers both calls, so the delegate cannot go away between the response
    // and the start.
    auto delegate = mDelegate.lock();
    if (delegate) delegate->downloadDidReceiveResponse(*mItem, response);
    post_internal(DownloadStartedNotification);
    if (delegate) delegate->downloadDidStart(*mItem);
}

void QXDAssetDownloader::downloadForURLHasCompletedPercent(const std::string&, const std::string&, float fraction,
                                                           int) {
    if (hasEnded_internal()) return;
    mPercentage = fraction;
    if (auto delegate = mDelegate.lock()) delegate->downloadDidCompletePercentage(*mItem, fraction);
    // A fraction of 0.5 becomes "0.500000"; snprintf cuts off what would not fit.
    char text[32];
    snprintf(text, sizeof(text), "%f", fraction);
    PList::Dict info;
    info[PercentKey] = PList::string(text);
    post_internal(DownloadProgressUpdateNotification, PList::dict(std::move(info)));
}

void QXDAssetDownloader::downloadForURLCompleteWithObject(const std::string&, const std::string& dst,
                                                          const std::string&, int) {
    if (hasEnded_internal()) return;
    uint64_t expected = mItem->limits().expectedBytes;
    std::error_code sizeError;
    const uint64_t size = fs::file_size(mItem->destinationPath(), sizeError);
    // An unreadable size counts as 0, which fails the check below whenever a size was listed. With
    // none listed, the file is accepted as it is.
    const uint64_t received = sizeError ? 0 : size;
    // Charged before the size check, so refused bytes count as well: 900 received of 1000 listed
    // uses up 900 of the budget and still fails.
    if (const std::shared_ptr<QXDDownloadBudget>& budget = mItem->limits().budget) budget->received += received;
    if (expected > 0 && received != expected) {
        std::error_code ec;
        fs::remove(mItem->destinationPath(), ec);
        if (!settle_internal(Failed)) return;
        URLError error;
        error.code = URLError::BadServerResponse;
        error.message = "received " + std::to_string(received) + " bytes, the listing announced " +
                        std::to_string(expected);
        fail_internal(QXDError::fromURLError(error));
        return;
    }
    if (!settle_internal(Complete)) return;
    if (!mItem->isArchive()) {
        finish_internal();
        return;
    }
    ServiceLog::log("QXDAssetDownloader", "downloadForURL:%s toURL:%s ", mItem->sourceURL().c_str(), dst.c_str());
    // Only the completion that won settle_internal gets here, which matters because assigning to a
    // joinable std::thread ends the process.
    std::lock_guard<std::mutex> lock(mUnpackMutex);
    // The thread borrows this downloader: the operation waits for it before letting go.
    mUnpackThread = std::thread([this] { unzipTheFile(mItem->destinationPath()); });
}

void QXDAssetDownloader::downloadForURLFailedWithError(const std::string&, const std::string&, const URLError& error,
                                                       int) {
    if (!settle_internal(Failed)) return;
    const std::shared_ptr<QXDDownloadBudget>& budget = mItem->limits().budget;
    // The copier gives the same code for a body past the listed size and for one past the budget's
    // remainder; the flag tells them apart. Other errors of a capped transfer keep their own code.
    if (budget && mCappedByBudget && error.code == URLError::DataLengthExceedsMaximum) {
        ServiceLog::log("QXDAssetDownloader", "%s: %s", mItem->sourceURL().c_str(), error.message.c_str());
        fail_internal(packBoundError_internal(*budget));
        return;
    }
    fail_internal(QXDError::fromURLError(error));
}

QXDError QXDAssetDownloader::packBoundError_internal(const QXDDownloadBudget& budget) {
    return QXDError::cocoa(QXDError::PackBoundReached,
                           "the pack would hold more than its bound of " + std::to_string(budget.bound) + " bytes");
}

// Leaves the status alone: callers have set Failed before, so whoever hears of the failure already
// reads it there.
void QXDAssetDownloader::fail_internal(const QXDError& error) {
    PList::Dict info;
    info[ErrorMsgKey] = error.toPList();
    post_internal(DownloadFailedNotification, PList::dict(std::move(info)));
    if (auto delegate = mDelegate.lock()) delegate->downloadDidFailWithError(*mItem, error);
}

// The delegate comes first and the notification is queued even from the main thread, so observers
// hear of success after the delegate's call has returned. With the delegate gone, neither is told.
void QXDAssetDownloader::finish_internal() {
    auto delegate = mDelegate.lock();
    if (!delegate) return;
    delegate->downloadDidFinishLoading(*mItem);
    QXDAssetDownloadItemRef item = mItem;
    MainQueue::shared().post([item] {
        NotificationCenter::defaultCenter().post(DownloadSucceededNotification, item.get(), PList());
    });
}

void QXDAssetDownloader::notifyDownloadComplete() { post_internal(DownloadSucceededNotification); }

void QXDAssetDownloader::notifyZipComplete() { post_internal(DownloadSucceededNotification); }

void QXDAssetDownloader::unzipTheFile(const std::string& path) {
    fs::path file(path);
    std::string extension = file.extension().string();
    // For "/docs/pack.zip" a directory item unpacks into "/docs/pack", any other into "/docs". A
    // directory item without an extension would give the archive's own path as its target; the
    // check below refuses that.
    fs::path target = mItem->isDirectory() ? fs::path(file).replace_extension() : file.parent_path();
    const QXDAssetDownloadItem::Limits& limits = mItem->limits();
    ZipExtractor::Limits unpackLimits;
    unpackLimits.maxTotalBytes = limits.maxUnpackBytes;
    if (unpackLimits.maxTotalBytes == 0)
        unpackLimits.maxTotalBytes = static_cast<uint64_t>(AssetDeliverySettings::shared().maxUnpackBytes);
    unpackLimits.reservedNames = limits.reservedNames;
    // The pack's bound is on the disk its archives take; refused past what
    // its budget left, the archive reached the pack's bound. Past its own
    // listed size, it was not what was listed.
    const std::shared_ptr<QXDDownloadBudget>& budget = limits.budget;
    // Read once before unpacking, so the refusal and the choice of error further down judge the
    // same number.
    const uint64_t diskLeft = budget ? budget->unpackLeft() : 0;
    if (budget) {
        unpackLimits.maxDiskBytes = diskLeft;
        unpackLimits.maxNewEntries = budget->entriesLeft();
    }
    std::string reason;
    bool unpacked = false;
    ZipExtractor::Outcome outcome;
    if (budget && diskLeft == 0)
        reason = "the pack's bound is spent";
    else if ((extension == ".zip" || extension.empty()) && target != file)
        unpacked = ZipExtractor::extract(path, target.string(), unpackLimits, reason, outcome);
    else
        reason = "not a zip archive name";
    // An archive that failed to unpack charges nothing here.
    if (unpacked && budget) {
        budget->unpacked += outcome.diskBytes;
        budget->entries += outcome.newEntries;
    }
    // The archive goes either way: unpacked it is no longer needed, refused it
    // must not be mistaken for a finished download.
    std::error_code ec;
    fs::remove(file, ec);
    if (unpacked) {
        ServiceLog::log("QXDAssetDownloader", "Unzip %s successful, removing zip file", path.c_str());
        finish_internal();
        return;
    }
    ServiceLog::log("QXDAssetDownloader", "Unzip %s failed: %s", path.c_str(), reason.c_str());
    // Stored directly, because the status is already Complete and settle_internal would refuse to
    // move it.
    mStatus = Failed;
    // A content file that could not be written is the disk's fault, not the archive's.
    if (outcome.writeFailed) {
        // A write error is judged before the pack's bound, so a full disk is reported as missing
        // room and not as a bad archive.
        const bool noRoom = QXDError::isLackOfSpaceError(outcome.writeError);
        QXDError error = QXDError::cocoa(noRoom ? QXDError::NotEnoughSpace : QXDError::CannotWriteContent,
                                         std::string("Unable to write the unpacked content: ") +
                                             strerror(outcome.writeError));
        error.posixError = outcome.writeError;
        fail_internal(error);
    } else if (budget && (diskLeft == 0 || outcome.overDiskBound))
        fail_internal(packBoundError_internal(*budget));
    else
        fail_internal(QXDError::cocoa(QXDError::CannotUnpackArchive, "Unable to unpack archive"));
}

}  // namespace Tovik
