#pragma once

#include "AssetDelivery/EasyURLCopyNotifyProtocol.h"
#include "AssetDelivery/EasyURLRecipient.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Tovik {

// The recipient of one copy: owns the delegate (strongly, for as long as the
// copy lives) and the destination file, and turns the transfer's events into
// delegate calls on the main thread.
//
// The destination must exist; it is opened for update and truncated when the
// recipient is made. The network's chunks are written on the transfer's
// thread (writeOnTransferThread), so a download never waits for a frame and
// never stalls one; only the progress report, which reads the file's length,
// runs on the main thread. A cache answer's body arrives through appendData
// on the main thread. Every read of the whole file uses pread(), so the
// completion's read on the main thread and the cache offer's read on the
// transfer's thread never move a shared file position.
class EasyURLCopyNotifyDelegate : public EasyURLRecipient {
public:
    EasyURLCopyNotifyDelegate(std::shared_ptr<EasyURLCopyNotifyProtocol> delegate, const std::string& srcURL,
                              const std::string& dstURL);
    ~EasyURLCopyNotifyDelegate() override;
    EasyURLCopyNotifyDelegate(const EasyURLCopyNotifyDelegate&) = delete;
    EasyURLCopyNotifyDelegate& operator=(const EasyURLCopyNotifyDelegate&) = delete;

    // False when the destination could not be opened; the copier then fails
    // the copy at once instead of transferring into nothing.
    bool hasFile() const { return mFile >= 0; }

    void notifyResponse(const EasyHTTPURLResponse& response) override;
    void appendData(const std::string& chunk) override;
    bool writeOnTransferThread(const char* bytes, size_t size) override;
    void notifyProgress() override;
    int writeError() const override { return mWriteError; }
    void notifyRequestComplete(const URLRequest& request) override;
    void notifyError(const URLError& error) override;
    std::string contentForCache() const override { return mContentRead ? mContent : data(); }
    // Reads the finished file once, on the transfer's thread, for the
    // completion of a delegate that wants the content: a large download then
    // costs the main thread no read of its file. A delegate that reads the
    // file itself (wantsContentAtCompletion false) gets no copy at all.
    void prepareCompletion() override;
    void discardContent() override;

    // The whole destination file.
    std::string data() const;

    const std::shared_ptr<EasyURLCopyNotifyProtocol>& delegate() const { return mDelegate; }
    const std::string& srcURLString() const { return mSrcURLString; }
    const std::string& dstURLString() const { return mDstURLString; }
    int tag() const { return mTag; }
    void setTag(int tag) { mTag = tag; }
    int64_t expectedSize() const { return mExpectedSize; }
    unsigned statusCode() const { return mStatusCode; }

    // A destination given as "file://..." or as an absolute path.
    static std::string pathOfURL(const std::string& url);

private:
    int newFileHandleForURL_internal();
    // Nothing more is written once a write has failed.
    void write_internal(const char* bytes, size_t size);
    int64_t fileSize_internal() const;

    std::shared_ptr<EasyURLCopyNotifyProtocol> mDelegate;
    std::string mSrcURLString;
    std::string mDstURLString;
    int mFile = -1;
    int64_t mExpectedSize = -1;
    unsigned mStatusCode = 0;
    int mTag = 0;
    // Set on the thread that writes, read by the transfer on that same thread.
    int mWriteError = 0;
    // The finished file, read by prepareCompletion; handed to the completion
    // (posted after it), so no lock is needed.
    std::string mContent;
    bool mContentRead = false;
};

}  // namespace Tovik
