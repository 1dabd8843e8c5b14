#pragma once

// A remote folder for tests: LocalDirRemoteFolder underneath, every request
// counted, and, when deferred, each answered on a later turn of the main
// queue (pump) as a real cloud client would, instead of inside the call.

#include "Platform/MainQueue.h"
#include "System/LocalDirRemoteFolder.h"

#include <cstdio>
#include <string>
#include <vector>

namespace TestSupport {

class TickRemoteFolder : public Tovik::RemoteFolderClient {
public:
    TickRemoteFolder(const std::string& folder, const std::string& root, bool deferred)
        : mInner(folder, root), mDeferred(deferred) {}

    void setDelegate(Tovik::RemoteFolderClientDelegate* delegate) override {
        mDelegate = delegate;
        mInner.setDelegate(delegate);
    }
    bool isLinked() const override { return mInner.isLinked(); }
    void startLinking() override { mInner.startLinking(); }
    bool handleOpenURL(const std::string& url) override { return mInner.handleOpenURL(url); }
    void unlinkAll() override { mInner.unlinkAll(); }

    void loadMetadata(const std::string& path) override {
        metadataAsked.push_back(path);
        run([this, path]() { mInner.loadMetadata(path); });
    }
    void loadFile(const std::string& path, const std::string& localPath) override {
        filesAsked.push_back(path);
        localFiles.push_back(localPath);
        run([this, path, localPath]() {
            if (!unreadableAfterDownload) {
                mInner.loadFile(path, localPath);
                return;
            }
            // Reported loaded, but the file is gone before anyone reads it.
            std::remove(localPath.c_str());
            if (mDelegate != nullptr) mDelegate->remoteFileLoaded(localPath);
        });
    }
    void uploadFile(const std::string& localPath, const std::string& folder, const std::string& name) override {
        run([this, localPath, folder, name]() {
            if (!refuseUploads) mInner.uploadFile(localPath, folder, name);
            else if (mDelegate != nullptr) mDelegate->remoteUploadFailed(folder + "/" + name + ": refused");
        });
    }

    Tovik::LocalDirRemoteFolder& inner() { return mInner; }

    std::vector<std::string> metadataAsked;
    std::vector<std::string> filesAsked;
    std::vector<std::string> localFiles;
    bool unreadableAfterDownload = false;
    bool refuseUploads = false;  // as a folder that cannot be written does

private:
    void run(const Tovik::MainQueue::Task& task) {
        if (mDeferred) Tovik::MainQueue::shared().post(task);
        else task();
    }

    Tovik::LocalDirRemoteFolder mInner;
    bool mDeferred;
    Tovik::RemoteFolderClientDelegate* mDelegate = nullptr;
};

}  // namespace TestSupport
