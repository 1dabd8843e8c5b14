#pragma once

#include "AssetDelivery/EasyURLDownloaderNotifyProtocol.h"
#include "AssetDelivery/EasyURLRecipient.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace Tovik {

// The recipient of one in-memory download: collects the body in a buffer and
// delivers it, converted by its content type, on the main thread.
//
// "IMAGE" is not decoded here (no image decoder stands behind this library
// and nothing asks for one): its completion is a logged error, reported as a
// failure. "CUSTOM" delivers nothing; any other type delivers the bytes.
class EasyURLDownloaderNotifyDelegate : public EasyURLRecipient {
public:
    EasyURLDownloaderNotifyDelegate(std::shared_ptr<EasyURLDownloaderNotifyProtocol> delegate, const std::string& type,
                                    const std::string& url);

    void notifyResponse(const EasyHTTPURLResponse& response) override;
    void appendData(const std::string& chunk) override;
    void notifyRequestComplete(const URLRequest& request) override;
    void notifyError(const URLError& error) override;
    std::string contentForCache() const override { return data(); }
    void discardContent() override;

    // A copy of the buffer.
    std::string data() const;

    const std::shared_ptr<EasyURLDownloaderNotifyProtocol>& delegate() const { return mDelegate; }
    const std::string& urlString() const { return mURLString; }
    const std::string& type() const { return mType; }
    int tag() const { return mTag; }
    void setTag(int tag) { mTag = tag; }

private:
    void reportFailure_internal(const char* reason);

    std::shared_ptr<EasyURLDownloaderNotifyProtocol> mDelegate;
    std::string mType;
    std::string mURLString;
    // Written on the main thread, read for the cache offer on the transfer's.
    mutable std::mutex mBufferMutex;
    std::string mBuffer;
    int64_t mExpectedSize = -1;
    unsigned mStatusCode = 0;
    int mTag = 0;
};

}  // namespace Tovik
