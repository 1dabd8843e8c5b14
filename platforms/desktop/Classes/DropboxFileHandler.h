#pragma once

#include "IO/FileManager.h"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Tovik {

class DropboxResources;

// The file handler "DROPBOX": the engine's existence checks and reads of the
// remote folder. Each request is queued and handed to DropboxResources, at
// most five outstanding at a time (duplicates included); a request for a path
// already handed over joins it, so one remote answer serves both. Answers go
// back through FileManager's success and failure entries: a remote miss,
// once every base path was tried, is the FileManager's ordinary failure,
// which goes on to the next handler and so to the bundle.
//
// One instance, made on first use and never destroyed. Unconfigured (no
// resources, no base path, empty sets) every request fails at once.
class DropboxFileHandler : public Quendal::FileManager::FileHandler {
public:
    struct RequestInfo {
        int kind = 0;  // 0 existence check, 1 read
        std::string path;
        std::string remoteKey;
        Quendal::SharedPtr<Quendal::Callback> existsCallback;
        Quendal::SharedPtr<Quendal::Callback> readCallback;
        Quendal::PropertyList userData;
        int basePathIndex = 0;
    };

    static DropboxFileHandler* getInstancePtr();

    void init(DropboxResources* resources) { mResources = resources; }
    // Back to unconfigured, queues dropped unanswered. The shell never calls
    // it; tests start from it.
    void clearConfiguration();

    void fileExists(const std::string& path, Quendal::SharedPtr<Quendal::Callback> done,
                    const Quendal::PropertyList& userData) override;
    void readFile(const std::string& path, Quendal::SharedPtr<Quendal::Callback> done,
                  const Quendal::PropertyList& userData) override;
    std::string getName() const override { return "DROPBOX"; }

    bool _extensionAllowed(const std::string& path) const;
    void _pumpQueue();

    void notifyFileExists(const std::string& key, bool exists);
    void notifyFileReadSuccess(const std::string& key, const std::string& localPath);
    void notifyFileReadFail(const std::string& key);

    static const int kMaxOutstanding = 5;

    DropboxResources* mResources = nullptr;
    std::multimap<std::string, RequestInfo> mPendingExistRequests;
    std::multimap<std::string, RequestInfo> mPendingReadRequests;
    std::deque<RequestInfo> mQueue;
    std::vector<std::string> mBasePaths;
    std::set<std::string> mAllowedExtensions;
    std::set<std::string> mExcludedFiles;
    std::set<std::string> mExcludedDirectories;
    bool mVerbose = false;

private:
    DropboxFileHandler() = default;
    void request_internal(int kind, const std::string& path, Quendal::SharedPtr<Quendal::Callback> done,
                          const Quendal::PropertyList& userData);
    // The not-found branch for one request: the next base path, else the
    // FileManager's failure.
    void missed_internal(RequestInfo request);
    std::vector<RequestInfo> takeAll_internal(std::multimap<std::string, RequestInfo>& pending,
                                              const std::string& key);
};

}  // namespace Tovik
