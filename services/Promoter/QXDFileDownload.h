#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace Tovik {

class OperationQueue;

// Fetches one address (60 s) on a worker and writes the bytes to a path in
// one atomic step when the transfer ends well; a failed transfer writes
// nothing. done(written) is called on the main queue. Dropping the download
// stops it.
class QXDFileDownload {
public:
    static const long long kMaxBytes;  // 16 MiB

    QXDFileDownload();
    ~QXDFileDownload();
    QXDFileDownload(const QXDFileDownload&) = delete;
    QXDFileDownload& operator=(const QXDFileDownload&) = delete;

    void downloadImageFromURL(const std::string& url, const std::string& localPath,
                              std::function<void(bool written)> done = nullptr);
    bool inFlight() const;

private:
    std::unique_ptr<OperationQueue> mConnection;
    std::shared_ptr<std::atomic<bool>> mCancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Tovik
