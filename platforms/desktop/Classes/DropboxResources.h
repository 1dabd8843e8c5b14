#pragma once

#include "DropboxResourcesDelegate.h"
#include "System/RemoteFolderClient.h"

#include <map>
#include <memory>
#include <set>
#include <string>

namespace Tovik {

// The developer tools' link to the remote folder: a cache of the folder's
// metadata, existence checks and reads for the remote file handler, folder
// listings for the level browser, uploads of the tools' saves, and the tweak
// file polled for changes. Everything runs on the main thread; the pump and
// the polls are main-queue timers.
//
// Remote keys are paths relative to the root ("Content/Tovik/Levels/a.png");
// full remote paths are the root, one "/", and the key.
//
// Temporary files are unique (mkstemp in a private mkdtemp folder that goes
// with this object), so two folders' "x.png" read at once never overwrite
// each other, and each is removed once its answer has been handed on.
//
// The tweak file is polled for as long as the link lasts, also while it is
// missing, so a file made after launch is read within one poll.
//
// A save's copy that has not landed (under way, or refused by the folder)
// leaves the folder holding an older file, or none: until a later copy of
// the same file lands, reads and existence checks of that remote path are
// answered from the saved file itself, so the developer opens what they
// saved. Kept for the run only.
class DropboxResources : public RemoteFolderClientDelegate {
public:
    // Takes the client, signs in (or fails) and tells the delegate inside the
    // constructor; rootPath is "/" + the application's bundle identifier.
    DropboxResources(std::unique_ptr<RemoteFolderClient> client, const std::string& rootPath,
                     DropboxResourcesDelegate* delegate);
    ~DropboxResources() override;
    DropboxResources(const DropboxResources&) = delete;
    DropboxResources& operator=(const DropboxResources&) = delete;

    // Set after startup, the first poll starts at once.
    void setTweakerFilePath(const std::string& path);
    void startup();
    void fileManagerQueryExists(const std::string& key);
    void fileManagerLoad(const std::string& key);
    void getFilesInDirectory(const std::string& directory, const std::string& extension);
    void saveFile(const std::string& source, const std::string& destination);
    void invalidateCache();
    void pollTweakerFile();
    // A new empty file named after name in the private folder; empty when it
    // cannot be made (logged).
    std::string getTempFile(const std::string& name);
    void updatePump();
    bool isLoggedIn() const;
    void logOut();
    bool handleOpenURL(const std::string& url);
    void logCaches() const;

    std::string fullRemotePath(const std::string& key) const;
    const std::string& rootPath() const { return mRootPath; }
    const std::set<std::string>& fileCache() const { return mFileCache; }
    const std::set<std::string>& failedFiles() const { return mFailedFiles; }
    // The saved file standing in for a remote path whose copy has not landed;
    // empty when there is none (or it can no longer be read).
    std::string unsentCopy(const std::string& fullPath) const;
    bool verboseLogging = false;

    // The client's answers.
    void remoteSignInFailed(const std::string& error) override;
    void remoteMetadataLoaded(const RemoteMetadata& metadata) override;
    void remoteMetadataFailed(const std::string& path, const std::string& error) override;
    void remoteFileLoaded(const std::string& localPath) override;
    void remoteFileFailed(const std::string& remotePath, const std::string& localPath,
                          const std::string& error) override;
    void remoteUploadFinished(const std::string& remotePath, const std::string& localPath) override;
    void remoteUploadFailed(const std::string& error) override;

    // Seconds between polls of an unchanged tweak file, and after a download.
    static constexpr double kTweakerPollUnchanged = 5.0;
    static constexpr double kTweakerPollAfterDownload = 10.0;
    static constexpr double kPumpInterval = 0.1;

private:
    void verbose_internal(const char* format, const std::string& a, const std::string& b = std::string()) const;
    void schedulePoll_internal(double delay);
    std::string relativePath_internal(const std::string& path) const;

    std::unique_ptr<RemoteFolderClient> mClient;
    DropboxResourcesDelegate* mDelegate;
    bool mStarted = false;  // the REST side is up: startup ran
    std::string mRootPath;
    std::string mTweakerFilePath;
    double mTweakerModifiedDate = -1.0;  // before any real date
    double mTweakerPreviousDate = -1.0;  // the date before the download under way
    std::string mTweakerDestPath = "NONE";
    std::map<std::string, std::string> mPendingExists;       // full remote path -> key
    std::map<std::string, std::string> mPendingFiles;        // local temporary path -> key
    std::map<std::string, std::string> mPendingDirectories;  // full remote directory -> extension
    std::set<std::string> mFileCache;
    std::set<std::string> mFailedFiles;
    std::map<std::string, std::string> mUnsentCopies;  // full remote path -> the saved local file
    int mPumpTimer = 0;
    int mPollTimer = 0;
    std::string mTempFolder;
};

}  // namespace Tovik
