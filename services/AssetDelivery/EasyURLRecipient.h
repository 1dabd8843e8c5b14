#pragma once

#include "AssetDelivery/EasyHTTPURLResponse.h"
#include "AssetDelivery/URLError.h"
#include "AssetDelivery/URLRequest.h"

#include <string>

namespace Tovik {

// What one transfer reports to: the copier's recipient writes a file, the
// downloader's collects bytes in memory. The notify calls run on the main
// thread only; contentForCache may be called from the transfer's thread.
class EasyURLRecipient {
public:
    virtual ~EasyURLRecipient() = default;

    virtual void notifyResponse(const EasyHTTPURLResponse& response) = 0;
    virtual void appendData(const std::string& chunk) = 0;
    virtual void notifyRequestComplete(const URLRequest& request) = 0;
    virtual void notifyError(const URLError& error) = 0;
    // Everything received so far, read without disturbing the main thread's writes.
    virtual std::string contentForCache() const = 0;
    // A refused transfer leaves nothing behind (main thread).
    virtual void discardContent() = 0;
};

}  // namespace Tovik
