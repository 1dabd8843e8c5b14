/*
 * Stands between one copy and its delegate: it owns the destination's descriptor, writes the body
 * there and passes on response, progress, completion and failure with both URLs and the tag.
 * notifyResponse has to come first, as it stores the status and expected size that completion and
 * progress read. Content for the delegate is read back from the file instead of being gathered in
 * memory during the transfer.
 */
#include "AssetDelivery/EasyURLCopyNotifyDelegate.h"

#include "AssetDelivery/ICache.h"
#include "Platform/ServiceLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Tovik {

EasyURLCopyNotifyDelegate::EasyURLCopyNotifyDelegate(std::shared_ptr<EasyURLCopyNotifyProtocol> delegate,
                                                     const std::string& srcURL, const std::string& dstURL)
    : mDelegate(std::move(delegate)), mSrcURLString(srcURL), mDstURLString(dstURL) {
    mFile = newFileHandleForURL_internal();
}

EasyURLCopyNotifyDelegate::~EasyURLCopyNotifyDelegate() {
    if (mFile >= 0) close(mFile);
}

std::string EasyURLCopyNotifyDelegate::pathOfURL(const std::string& url) {
    if (url.rfind("file://", 0) == 0) return url.substr(7);
    return url;
}

int EasyURLCopyNotifyDelegate::newFileHandleForURL_internal() {
    std::string path = pathOfURL(mDstURLString);
    // Opened for update without O_CREAT: the caller makes the destination.
    int fd = path.empty() || path[0] != '/' ? -1 : open(path.c_str(), O_RDWR | O_CLOEXEC);
    // Emptying the file here makes its size count only this copy's bytes, which
    // fileSize_internal's callers rely on.
    if (fd < 0 || ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
        ServiceLog::log("EasyURLCopy", "Failed to open %s for writing with error %s", mDstURLString.c_str(),
                        strerror(errno));
        if (fd >= 0) close(fd);
        return -1;
    }
    return fd;
}

int64_t EasyURLCopyNotifyDelegate::fileSize_internal() const {
    struct stat info;
    return mFile >= 0 && fstat(mFile, &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
}

void EasyURLCopyNotifyDelegate::notifyResponse(const EasyHTTPURLResponse& response) {
    mStatusCode = static_cast<unsigned>(response.statusCode());
    mExpectedSize = response.expectedContentLength();
    mDelegate->downloadForURLStartedWithResponse(mSrcURLString, mDstURLString, response, mTag);
}

void EasyURLCopyNotifyDelegate::write_internal(const char* bytes, size_t size) {
    // After a failed write later chunks are dropped, so the file holds an unbroken beginning of
    // the body and not one with a gap.
    if (mFile < 0 || mWriteError != 0) return;
    size_t done = 0;
    while (done < size) {
        // A write may take fewer bytes than asked, so the loop goes on after them; an interrupting
        // signal just repeats the call.
        ssize_t n = write(mFile, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that takes nothing sets no errno and is recorded as a full disk, because a 0
            // here would let the next chunk through.
            mWriteError = n < 0 && errno != 0 ? errno : ENOSPC;
            ServiceLog::log("EasyURLCopy", "could not write to %s: %s", mDstURLString.c_str(), strerror(mWriteError));
            break;
        }
        done += static_cast<size_t>(n);
    }
}

void EasyURLCopyNotifyDelegate::appendData(const std::string& chunk) {
    write_internal(chunk.data(), chunk.size());
    notifyProgress();
}

// Reports no progress, unlike appendData, and returns true even when the write failed; the failure
// is held in mWriteError.
bool EasyURLCopyNotifyDelegate::writeOnTransferThread(const char* bytes, size_t size) {
    write_internal(bytes, size);
    return true;
}

void EasyURLCopyNotifyDelegate::notifyProgress() {
    // An unknown length (-1) or an empty body gives nothing to divide by.
    if (mFile < 0 || mExpectedSize <= 0) return;
    // A fraction, not a percentage: 250 of 1000 bytes report 0.25.
    double fraction = static_cast<double>(fileSize_internal()) / static_cast<double>(mExpectedSize);
    mDelegate->downloadForURLHasCompletedPercent(mSrcURLString, mDstURLString, static_cast<float>(fraction), mTag);
}

std::string EasyURLCopyNotifyDelegate::data() const {
    int64_t size = fileSize_internal();
    std::string bytes(static_cast<size_t>(size), '\0');
    size_t done = 0;
    while (done < bytes.size()) {
        // pread leaves the descriptor's position alone, so reading back does not move where the
        // next write goes. A read that fails or ends early yields the shorter content.
        ssize_t n = pread(mFile, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

// An optional step before notifyRequestComplete, which then takes this content instead of reading
// the file. A flag marks it, so an empty result also counts as read.
void EasyURLCopyNotifyDelegate::prepareCompletion() {
    if (!mDelegate->wantsContentAtCompletion()) return;
    mContent = data();
    mContentRead = true;
}

void EasyURLCopyNotifyDelegate::notifyRequestComplete(const URLRequest& request) {
    if (!mDelegate->wantsContentAtCompletion()) {
        mDelegate->downloadForURLCompleteWithObject(mSrcURLString, mDstURLString, std::string(), mTag);
        return;
    }
    std::string content = mContentRead ? std::move(mContent) : data();
    mContentRead = false;
    // A 304 answer brings no body, so the content comes from the stored response; if there is
    // none, the delegate gets an empty string.
    if (mStatusCode == 304 && content.empty()) {
        CachedURLResponse stored;
        if (ICache::storedResponseForRequest(request, stored)) content = stored.data;
    }
    mDelegate->downloadForURLCompleteWithObject(mSrcURLString, mDstURLString, content, mTag);
}

void EasyURLCopyNotifyDelegate::notifyError(const URLError& error) {
    mDelegate->downloadForURLFailedWithError(mSrcURLString, mDstURLString, error, mTag);
}

void EasyURLCopyNotifyDelegate::discardContent() {
    std::string path = pathOfURL(mDstURLString);
    // Without an open file nothing is deleted. Unlinking removes only the name; the descriptor
    // stays open until the destructor.
    if (mFile >= 0 && unlink(path.c_str()) != 0)
        ServiceLog::log("EasyURLCopy", "could not delete %s: %s", path.c_str(), strerror(errno));
}

}  // namespace Tovik
