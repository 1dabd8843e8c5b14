#pragma once

#include "AssetDelivery/EasyHTTPURLResponse.h"
#include "AssetDelivery/URLError.h"

#include <string>

namespace Tovik {

// The copier's delegate. Every call is optional (the defaults do nothing)
// and arrives on the main thread; source and destination are the strings the
// copy was started with, tag the caller's.
class EasyURLCopyNotifyProtocol {
public:
    virtual ~EasyURLCopyNotifyProtocol() = default;

    virtual void downloadForURLStartedWithResponse(const std::string& /*src*/, const std::string& /*dst*/,
                                                   const EasyHTTPURLResponse& /*response*/, int /*tag*/) {}
    // The fraction written, from 0 to 1; only when the server announced a length.
    virtual void downloadForURLHasCompletedPercent(const std::string& /*src*/, const std::string& /*dst*/,
                                                   float /*fraction*/, int /*tag*/) {}
    // content: the whole destination file (the stored body after a 304).
    virtual void downloadForURLCompleteWithObject(const std::string& /*src*/, const std::string& /*dst*/,
                                                  const std::string& /*content*/, int /*tag*/) {}
    // false: the completion carries no content and the delegate reads the
    // destination file itself, so a large download costs no copy in memory.
    virtual bool wantsContentAtCompletion() const { return true; }
    virtual void downloadForURLFailedWithError(const std::string& /*src*/, const std::string& /*dst*/,
                                               const URLError& /*error*/, int /*tag*/) {}
};

}  // namespace Tovik
