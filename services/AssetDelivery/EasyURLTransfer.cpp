#include "AssetDelivery/EasyURLTransfer.h"

#include "AssetDelivery/AssetDeliverySettings.h"
#include "AssetDelivery/EasyCache.h"
#include "AssetDelivery/EasyHostReachability.h"
#include "Platform/MainQueue.h"
#include "Platform/ServiceLog.h"

#include <chrono>
#include <cstring>

namespace Tovik {

EasyURLTransfer::EasyURLTransfer(std::shared_ptr<EasyURLRecipient> recipient, MainQueue& mainQueue)
    : mRecipient(std::move(recipient)), mMainQueue(mainQueue) {}

void EasyURLTransfer::run(const EasyURLTransferSetup& setup) {
    std::string host, port;
    bool hasHost = URLRequest::hostOf(setup.url, host, port);
    // Only a definite "not reachable" counts as offline: while a name is
    // still resolving the network is asked, and fails on its own if it must.
    bool offline = hasHost && EasyHostReachability::hostStatus(host) == 0;

    URLRequest request;
    request.url = setup.url;
    request.timeoutSeconds = 10.0;
    if (hasHost) request.setHeader("Host", port.empty() ? host : host + ":" + port);
    request.setHeader("User-Agent", setup.userAgent);
    request.setHeader("X-Application", setup.applicationName);
    for (const HttpHeader& header : setup.headers) request.setHeader(header.name, header.value);

    if (setup.cacheBehavior != 1 && answerFromCache_internal(setup, request, offline)) return;
    if (setup.cacheBehavior == 2 || mCancelled) return;
    transfer_internal(setup, request);
}

// True when the cache answered (or, for a cache-only copy, when there is
// nothing more to do). Adds the validators of a stored copy otherwise.
bool EasyURLTransfer::answerFromCache_internal(const EasyURLTransferSetup& setup, URLRequest& request, bool offline) {
    std::shared_ptr<ICache> cache = ICache::shared();
    if (!cache) return setup.cacheBehavior == 2;
    EasyCache* easy = dynamic_cast<EasyCache*>(cache.get());
    CachedURLResponse stored;
    bool found = easy && (offline || setup.cacheBehavior == 2) ? easy->cachedResponseForRequestIgnoringTimeout(request, stored)
                                                                : cache->cachedResponseForRequest(request, stored);
    if (found) {
        std::shared_ptr<EasyURLRecipient> recipient = mRecipient;
        mMainQueue.performAndWait([&] { recipient->notifyResponse(stored.response); });
        mMainQueue.performAndWait([&] { recipient->appendData(stored.data); });
        if (recipient->writeError() != 0) {
            URLError error;
            error.code = URLError::CannotWriteToFile;
            error.posixError = recipient->writeError();
            error.message = std::string("could not write the stored body: ") + strerror(recipient->writeError());
            fail_internal(error, true);
            return true;
        }
        mMainQueue.post([recipient, request] { recipient->notifyRequestComplete(request); });
        return true;
    }
    if (setup.cacheBehavior == 2) return true;
    if (ICache::storedResponseForRequest(request, stored)) {
        std::string etag = stored.response.headerValue("Etag");
        std::string modified = stored.response.headerValue("Last-Modified");
        if (!etag.empty()) request.setHeader("If-None-Match", etag);
        if (!modified.empty()) request.setHeader("If-Modified-Since", modified);
    }
    request.setHeader("Accept-Encoding", "gzip");
    return false;
}

void EasyURLTransfer::transfer_internal(const EasyURLTransferSetup& setup, const URLRequest& request) {
    HttpRequest http;
    http.method = request.method;
    http.url = request.url;
    http.headers = request.headers;
    http.noProgressSeconds = request.timeoutSeconds;
    http.redirectsStayOnHost = setup.redirectsStayOnHost;
    const AssetDeliverySettings settings = AssetDeliverySettings::shared();
    int64_t maxBytes = settings.maxDownloadBytes;
    if (setup.maxBytes >= 0) {
        http.pace.baseSeconds = settings.downloadBaseSeconds;
        http.pace.minBytesPerSecond = settings.minDownloadBytesPerSecond;
        http.pace.bytes = maxBytes < 0 || setup.maxBytes < maxBytes ? setup.maxBytes : maxBytes;
    }
    std::shared_ptr<EasyURLRecipient> recipient = mRecipient;

    HttpCallbacks callbacks;
    callbacks.onResponse = [&](const HttpResponse& response) {
        mResponseToCache = EasyHTTPURLResponse::fromHttp(response);
        // A compressed body arrives decoded, longer than its announced length.
        bool encoded = !mResponseToCache.headerValue("Content-Encoding").empty();
        // The cap is ours; an announced length may only lower it.
        int64_t cap = maxBytes;
        if (setup.maxBytes >= 0 && (cap < 0 || setup.maxBytes < cap)) cap = setup.maxBytes;
        mBound = cap;
        if (response.expectedLength >= 0 && !encoded && (mBound < 0 || response.expectedLength < mBound))
            mBound = response.expectedLength;
        // Announcing more than we take is refused before a byte is kept.
        if (cap >= 0 && !encoded && response.expectedLength > cap) {
            mBound = cap;
            mTooLarge = true;
            mStop = true;
            return;
        }
        if (mCancelled) return;
        mMainQueue.performAndWait([&] { recipient->notifyResponse(mResponseToCache); });
    };
    callbacks.onData = [&](const char* bytes, size_t size) {
        if (mTooLarge) return;
        mReceived += static_cast<int64_t>(size);
        if (mBound >= 0 && mReceived > mBound) {
            mTooLarge = true;
            mStop = true;
            return;
        }
        if (mCancelled) return;
        if (recipient->writeOnTransferThread(bytes, size)) {
            mWroteOnThisThread = true;
            if (recipient->writeError() != 0) {
                mWriteError = recipient->writeError();
                mStop = true;
                return;
            }
            // At most one progress report waits on the main queue; it reads
            // how far the body has got when it runs, so a frame that comes
            // late costs one report, not a queue of them.
            if (!mProgressPosted->exchange(true)) {
                std::shared_ptr<std::atomic<bool>> posted = mProgressPosted;
                mMainQueue.post([recipient, posted] {
                    *posted = false;
                    recipient->notifyProgress();
                });
            }
            return;
        }
        std::string chunk(bytes, size);
        mMainQueue.performAndWait([&] { recipient->appendData(chunk); });
    };
    HttpResult result = HttpClient().perform(http, callbacks, &mStop);
    if (mCancelled) return;
    finish_internal(setup, request, result);
}

void EasyURLTransfer::finish_internal(const EasyURLTransferSetup& setup, const URLRequest& request,
                                      const HttpResult& result) {
    if (mWriteError != 0) {
        URLError error;
        error.code = URLError::CannotWriteToFile;
        error.posixError = mWriteError;
        error.message = std::string("could not write the body: ") + strerror(mWriteError);
        ServiceLog::log("EasyURLCopy", "%s aborted: %s", request.url.c_str(), error.message.c_str());
        fail_internal(error, true);
        return;
    }
    if (mTooLarge) {
        URLError error;
        error.code = URLError::DataLengthExceedsMaximum;
        error.message = "body longer than " + std::to_string(mBound) + " bytes";
        error.httpStatus = result.response.status;
        ServiceLog::log("EasyURLCopy", "%s aborted: %s", request.url.c_str(), error.message.c_str());
        fail_internal(error, true);
        return;
    }
    if (result.error != HttpError::None) {
        fail_internal(URLError::fromHttp(result), false);
        return;
    }
    std::shared_ptr<ICache> cache = ICache::shared();
    EasyCache* easy = dynamic_cast<EasyCache*>(cache.get());
    int status = mResponseToCache.statusCode();
    CachedURLResponse stored;
    bool revalidated = status == 304 && ICache::storedResponseForRequest(request, stored);
    if (status != 200 && !revalidated) {
        URLError error;
        error.code = URLError::BadServerResponse;
        error.httpStatus = status;
        error.message = "the server answered " + std::to_string(status);
        ServiceLog::log("EasyURLCopy", "%s failed: %s", request.url.c_str(), error.message.c_str());
        fail_internal(error, true);
        return;
    }
    if (mWroteOnThisThread) mRecipient->prepareCompletion();
    // The cache is brought up to date before the completion is posted: a
    // caller that asks for the same address again from its completion must
    // find the entry the answer renewed or stored, not the stale one.
    storeInCache_internal(setup, request, cache, easy, status);
    std::shared_ptr<EasyURLRecipient> recipient = mRecipient;
    mMainQueue.post([recipient, request] { recipient->notifyRequestComplete(request); });
}

void EasyURLTransfer::storeInCache_internal(const EasyURLTransferSetup& setup, const URLRequest& request,
                                            const std::shared_ptr<ICache>& cache, EasyCache* easy, int status) {
    if (status == 304) {
        if (easy) easy->touchRequest(request);
        return;
    }
    if (!cache) return;
    // Our response cache keeps nothing offered as not allowed (every copy's
    // offer): reading a large body only to have it dropped would hold all of
    // it in memory at once.
    if (easy != nullptr && setup.storagePolicy == CachedURLResponse::NotAllowed) return;
    CachedURLResponse offer;
    offer.response = mResponseToCache;
    offer.data = mRecipient->contentForCache();
    offer.userInfo.mutableDict()[kEasyCacheKey] = PList::string(EasyCache::keyForRequest(request));
    // Entries keep their time since the platform's reference date, 2001-01-01 UTC.
    double now = easy ? easy->referenceNow()
                      : std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() -
                            978307200.0;
    offer.userInfo.mutableDict()[kEasyCacheTimeKey] = PList::date(now);
    offer.storagePolicy = setup.storagePolicy;
    cache->storeCachedResponse(offer, request);
}

void EasyURLTransfer::fail_internal(const URLError& error, bool discard) {
    std::shared_ptr<EasyURLRecipient> recipient = mRecipient;
    mMainQueue.performAndWait([&] {
        if (discard) recipient->discardContent();
        recipient->notifyError(error);
    });
}

}  // namespace Tovik
