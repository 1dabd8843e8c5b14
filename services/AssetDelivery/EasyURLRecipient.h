#pragma once

#include "AssetDelivery/EasyHTTPURLResponse.h"
#include "AssetDelivery/URLError.h"
#include "AssetDelivery/URLRequest.h"

#include <cstddef>
#include <string>

namespace Tovik {

// What one transfer reports to: the copier's recipient writes a file, the
// downloader's collects bytes in memory. The notify calls run on the main
// thread only; contentForCache and writeOnTransferThread are called from the
// transfer's thread.
class EasyURLRecipient {
public:
    virtual ~EasyURLRecipient() = default;

    virtual void notifyResponse(const EasyHTTPURLResponse& response) = 0;
    virtual void appendData(const std::string& chunk) = 0;
    // The transfer's thread, for each chunk from the network. A recipient that
    // keeps the body itself (the copier's file) writes the chunk here and
    // answers true; the transfer then hands only progress to the main thread,
    // through notifyProgress. false (the default): the chunk goes to
    // appendData on the main thread, which the transfer waits for.
    virtual bool writeOnTransferThread(const char* bytes, size_t size) {
        (void)bytes;
        (void)size;
        return false;
    }
    // Main thread: reports how much of the body writeOnTransferThread has written.
    virtual void notifyProgress() {}
    // The errno of a write of the body that failed (a full disk, a file-size
    // limit), 0 while every write went through. The transfer stops at the
    // first failure: what follows could only leave a short file behind that
    // would later pass for a damaged download.
    virtual int writeError() const { return 0; }
    // The transfer's thread, once a body written there is complete and before
    // the completion is posted: a recipient may read what the completion
    // needs here, so that the main thread does not.
    virtual void prepareCompletion() {}
    virtual void notifyRequestComplete(const URLRequest& request) = 0;
    virtual void notifyError(const URLError& error) = 0;
    // Everything received so far, read without disturbing the main thread's writes.
    virtual std::string contentForCache() const = 0;
    // A refused transfer leaves nothing behind (main thread).
    virtual void discardContent() = 0;
};

}  // namespace Tovik
