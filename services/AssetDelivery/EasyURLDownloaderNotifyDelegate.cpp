/*
 * Collects one download's body and turns the transfer's events into delegate calls. The response
 * comes first, as its length and status steer the later steps; chunks then fill the buffer, and
 * completion converts it by type. The mutex guards the buffer alone.
 */
#include "AssetDelivery/EasyURLDownloaderNotifyDelegate.h"

#include "AssetDelivery/ICache.h"
#include "Platform/ServiceLog.h"

namespace Tovik {

const char* const kEasyURLDownloadTypeData = "DATA";
const char* const kEasyURLDownloadTypeImage = "IMAGE";
const char* const kEasyURLDownloadTypeDictionary = "DICTIONARY";
const char* const kEasyURLDownloadTypeArray = "ARRAY";
const char* const kEasyURLDownloadTypeCustom = "CUSTOM";

EasyURLDownloaderNotifyDelegate::EasyURLDownloaderNotifyDelegate(std::shared_ptr<EasyURLDownloaderNotifyProtocol> delegate,
                                                                 const std::string& type, const std::string& url)
    : mDelegate(std::move(delegate)), mType(type), mURLString(url) {}

void EasyURLDownloaderNotifyDelegate::notifyResponse(const EasyHTTPURLResponse& response) {
    // Status and length are stored for later: the length scales the progress reports, the status
    // lets completion recognise a 304.
    mStatusCode = static_cast<unsigned>(response.statusCode());
    mExpectedSize = response.expectedContentLength();
    mDelegate->downloadForURLStartedWithResponse(mURLString, response, mTag);
}

void EasyURLDownloaderNotifyDelegate::appendData(const std::string& chunk) {
    size_t length = 0;
    {
        std::lock_guard<std::mutex> lock(mBufferMutex);
        mBuffer += chunk;
        length = mBuffer.size();
    }
    // Reported outside the lock, so a slow delegate does not hold up a reader of the buffer. With
    // 50 of 200 bytes received the fraction is 0.25; a zero or negative length gives no report and
    // no division by zero.
    if (mExpectedSize > 0)
        mDelegate->downloadForURLHasCompletedPercent(
            mURLString, static_cast<float>(static_cast<double>(length) / static_cast<double>(mExpectedSize)), mTag);
}

std::string EasyURLDownloaderNotifyDelegate::data() const {
    std::lock_guard<std::mutex> lock(mBufferMutex);
    return mBuffer;
}

void EasyURLDownloaderNotifyDelegate::discardContent() {
    std::lock_guard<std::mutex> lock(mBufferMutex);
    mBuffer.clear();
}

// For failures found after the transfer itself has completed; they reach the delegate through the
// same call as transfer errors, with the code Unknown.
void EasyURLDownloaderNotifyDelegate::reportFailure_internal(const char* reason) {
    ServiceLog::log("EasyURLDownloader", "%s: %s", mURLString.c_str(), reason);
    URLError error;
    error.code = URLError::Unknown;
    error.message = reason;
    mDelegate->downloadForURLFailedWithError(mURLString, error, mTag);
}

void EasyURLDownloaderNotifyDelegate::notifyRequestComplete(const URLRequest& request) {
    if (!mDelegate->implementsCompleteWithObject()) return;
    std::string content = data();
    // A 304 carries no body, so the stored one stands in for it. When none is found, content stays
    // empty and the conversion below still runs.
    if (mStatusCode == 304 && content.empty()) {
        CachedURLResponse stored;
        if (ICache::storedResponseForRequest(request, stored)) content = stored.data;
    }
    EasyURLDownloaderNotifyProtocol::Object object;
    if (mType == kEasyURLDownloadTypeCustom) return;
    if (mType == kEasyURLDownloadTypeImage) {
        reportFailure_internal("IMAGE downloads are not decoded by this library");
        return;
    }
    if (mType == kEasyURLDownloadTypeDictionary || mType == kEasyURLDownloadTypeArray) {
        // Both types share this path: the delegate gets whichever root was read, and an unreadable
        // body ends in a failure instead of a completion.
        if (!PList::read(content, object.propertyList)) {
            reportFailure_internal("the body is not a property list");
            return;
        }
        object.isPropertyList = true;
    } else {
        object.data = std::move(content);
    }
    mDelegate->downloadForURLCompleteWithObject(mURLString, object, mTag);
}

void EasyURLDownloaderNotifyDelegate::notifyError(const URLError& error) {
    mDelegate->downloadForURLFailedWithError(mURLString, error, mTag);
}

}  // namespace Tovik
