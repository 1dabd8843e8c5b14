/*
 * Answers the game's questions about a remote folder from two sets, paths known to exist and paths
 * that failed, and asks the client when neither settles the matter. A request is parked in a
 * pending map under the path its answer will carry; the client's callback finds it there, erases
 * it and passes the result to the file handler or the delegate. Main-queue timers drive the
 * handler's queue and the repeated look at one tweak file, whose callbacks schedule the next look.
 * Uploads are accepted once startup() has run, which happens in the constructor or in
 * handleOpenURL(), depending on when the client is linked.
 */
#include "DropboxResources.h"

#include "DropboxFileHandler.h"
#include "Flow/NotificationSingleton.h"
#include "Platform/MainQueue.h"
#include "Utilities/Logger.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using Quendal::Logger;

namespace Tovik {

namespace {

const char* const kDropboxResourcesTag = "Dropbox";

// The text after the last "." of the last component; empty when it has none.
std::string extensionOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder's name: in "v1.2/readme" the dot is at 2 and
    // the slash at 4, so the result is empty, while "a/b.tar.gz" gives "gz".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string();
    return path.substr(dot + 1);
}

std::string lastComponent(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/a/b" gives "/a", "/a" gives "/", and a name without a slash gives an empty string. The slash
// at position 0 is kept, since cutting before it would lose the root.
std::string parentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string(slash == 0 ? "/" : "") : path.substr(0, slash);
}

}  // namespace

DropboxResources::DropboxResources(std::unique_ptr<RemoteFolderClient> client, const std::string& rootPath,
                                   DropboxResourcesDelegate* delegate)
    : mClient(std::move(client)), mDelegate(delegate), mRootPath(rootPath) {
    // Registered before anything is asked of the client, so an answer given during startup() or
    // startLinking() has somewhere to go.
    mClient->setDelegate(this);
    if (mClient->isLinked()) {
        verbose_internal("LINKED!", "");
        startup();
        if (mDelegate != nullptr) mDelegate->DropboxResourcesInitSuccess(this);
    } else {
        verbose_internal("UNLINKED!", "");
        // The outcome comes back through handleOpenURL() or remoteSignInFailed(), and these tell
        // the delegate.
        mClient->startLinking();
    }
}

DropboxResources::~DropboxResources() {
    MainQueue& queue = MainQueue::shared();
    // Both timer callbacks capture this, so a timer left on the shared queue would call into a
    // destroyed object.
    if (mPumpTimer != 0) queue.invalidate(mPumpTimer);
    if (mPollTimer != 0) queue.invalidate(mPollTimer);
    mClient->setDelegate(nullptr);
    if (!mTempFolder.empty()) {
        // The overload with an error_code does not throw for a filesystem error, which must not
        // leave a destructor.
        std::error_code error;
        std::filesystem::remove_all(mTempFolder, error);
    }
}

// Despite its name, format is printed through %s like the other two, so a percent sign in a
// message or a path is plain text.
void DropboxResources::verbose_internal(const char* format, const std::string& a, const std::string& b) const {
    if (verboseLogging)
        Logger::printf(kDropboxResourcesTag, Logger::SEV_DEBUG, "%s %s %s\n", format, a.c_str(), b.c_str());
}

// The result is compared whole as a key of the caches and pending maps, so the join must come out
// the same however the key is written: root "/app" with "Levels/a.png" or "/Levels/a.png" gives
// "/app/Levels/a.png" both times.
std::string DropboxResources::fullRemotePath(const std::string& key) const {
    if (key.empty()) return mRootPath;
    const bool rootSlash = !mRootPath.empty() && mRootPath.back() == '/';
    const bool keySlash = key.front() == '/';
    if (rootSlash && keySlash) return mRootPath + key.substr(1);
    if (rootSlash || keySlash) return mRootPath + key;
    return mRootPath + "/" + key;
}

void DropboxResources::setTweakerFilePath(const std::string& path) {
    const bool first = mTweakerFilePath.empty();
    mTweakerFilePath = path;
    // Only the change from an empty path starts a poll here. Before startup() nothing is asked;
    // the answer for the root folder then starts the polling.
    if (first && mStarted) pollTweakerFile();
}

void DropboxResources::startup() {
    Logger::printf(kDropboxResourcesTag, Logger::SEV_DEBUG, "Startup!\n");
    mStarted = true;
    verbose_internal("requesting metadata for", mRootPath);
    MainQueue& queue = MainQueue::shared();
    // handleOpenURL() can run startup() again on a linked client; the test for 0 keeps that from
    // adding a second pump.
    if (mPumpTimer == 0) mPumpTimer = queue.addTimer(queue.now() + kPumpInterval, kPumpInterval, [this]() { updatePump(); });
    mClient->loadMetadata(mRootPath);
}

bool DropboxResources::isLoggedIn() const {
    const bool linked = mClient->isLinked();
    verbose_internal("isLoggedIn:", linked ? "1" : "0");
    return linked;
}

void DropboxResources::logOut() {
    mClient->unlinkAll();
    if (mPumpTimer != 0) MainQueue::shared().invalidate(mPumpTimer);
    // 0 means no timer, which lets a later startup() add a new one.
    mPumpTimer = 0;
}

// The return value says whether the client took the URL, not whether linking worked: a refused
// sign-in also returns true, and the delegate learns of it separately.
bool DropboxResources::handleOpenURL(const std::string& url) {
    if (!mClient->handleOpenURL(url)) return false;
    if (mClient->isLinked()) {
        Logger::printf(kDropboxResourcesTag, Logger::SEV_DEBUG, "App linked successfully!\n");
        startup();
        if (mDelegate != nullptr) mDelegate->DropboxResourcesInitSuccess(this);
    } else if (mDelegate != nullptr) {
        mDelegate->DropboxResourcesInitFailOrCancel(this);
    }
    return true;
}

void DropboxResources::remoteSignInFailed(const std::string& error) {
    Logger::printf(kDropboxResourcesTag, Logger::SEV_ERROR, "sign-in failed: %s\n", error.c_str());
    if (mDelegate != nullptr) mDelegate->DropboxResourcesInitFailOrCancel(this);
}

// An entry whose file cannot be read is passed over but stays in the map, so it counts again if
// the file becomes readable.
std::string DropboxResources::unsentCopy(const std::string& fullPath) const {
    auto found = mUnsentCopies.find(fullPath);
    if (found == mUnsentCopies.end() || access(found->second.c_str(), R_OK) != 0) return std::string();
    return found->second;
}

void DropboxResources::fileManagerQueryExists(const std::string& key) {
    const std::string full = fullRemotePath(key);
    if (!unsentCopy(full).empty()) {
        DropboxFileHandler::getInstancePtr()->notifyFileExists(key, true);
        return;
    }
    const std::string directory = parentOf(full);
    verbose_internal("fileManagerQueryExists: checking cache for:", key, directory);
    // Once the folder is known, or it or the file itself has failed, no request is made and
    // mFileCache alone decides: a path that is not in it is reported as missing.
    if (mFileCache.count(directory) != 0 || mFailedFiles.count(directory) != 0 || mFailedFiles.count(full) != 0) {
        verbose_internal("cache for this directory exists!", "");
        DropboxFileHandler::getInstancePtr()->notifyFileExists(key, mFileCache.count(full) != 0);
        return;
    }
    verbose_internal("no cache for this directory... requesting...", "");
    // Entered before the client is asked, because the callback looks the request up by full path
    // and would find nothing if it ran during the call.
    mPendingExists[full] = key;
    mClient->loadMetadata(directory);
    // The folder's answer may already have settled it.
    if (mPendingExists.count(full) != 0) mClient->loadMetadata(full);
}

void DropboxResources::fileManagerLoad(const std::string& key) {
    const std::string full = fullRemotePath(key);
    const std::string unsent = unsentCopy(full);
    if (!unsent.empty()) {
        verbose_internal("the copy of this file has not landed; reading the saved file:", unsent);
        DropboxFileHandler::getInstancePtr()->notifyFileReadSuccess(key, unsent);
        return;
    }
    const std::string directory = parentOf(full);
    verbose_internal("fileManagerLoad: checking cache for:", key, directory);
    if (mFileCache.count(directory) != 0 || mFailedFiles.count(directory) != 0 || mFailedFiles.count(full) != 0) {
        // The folder is known and does not hold the file, so the read fails at once without a
        // download.
        if (mFileCache.count(full) == 0) {
            verbose_internal("file is NOT in cache, return FAILURE!", "");
            DropboxFileHandler::getInstancePtr()->notifyFileReadFail(key);
            return;
        }
        verbose_internal("file IS in cache...", "");
    } else {
        verbose_internal("cache does not contain directory, requesting metadata now", "");
        // The download below does not wait for this listing, which serves later questions about
        // the same folder.
        mClient->loadMetadata(directory);
    }
    const std::string temp = getTempFile(lastComponent(full));
    if (temp.empty()) {
        DropboxFileHandler::getInstancePtr()->notifyFileReadFail(key);
        return;
    }
    verbose_internal("DropboxResources: request to load file at path:", full, temp);
    // remoteFileLoaded() is given only the local path, so that is the map's key. getTempFile()
    // makes a new name per call, which keeps two reads of the same remote file apart.
    mPendingFiles[temp] = key;
    mClient->loadFile(full, temp);
}

// The first chain handles one role of the path: root, tweak file or awaited existence check. The
// two steps after it run for every answer, so one folder's metadata can both complete a listing
// and fill the cache.
void DropboxResources::remoteMetadataLoaded(const RemoteMetadata& metadata) {
    const std::string& path = metadata.path;
    verbose_internal("metadata loaded:", path);
    if (path == mRootPath) {
        // Any answer for the root lands here, including one requested for a file lying directly in
        // it, and each starts a look at the tweak file.
        pollTweakerFile();
    } else if (!mTweakerFilePath.empty() && path == fullRemotePath(mTweakerFilePath)) {
        verbose_internal("this is the tweaker path!", "");
        // Any other date is another file: an older copy put back with its
        // own date (cp -p) was never read when only later dates counted.
        if (metadata.modified == mTweakerModifiedDate) {
            schedulePoll_internal(kTweakerPollUnchanged);
        } else {
            // The old date is kept for remoteFileFailed(). With 100 known and 200 arriving, a
            // failed download puts 100 back, so the next poll sees 200 as a change and fetches
            // again.
            mTweakerPreviousDate = mTweakerModifiedDate;
            mTweakerModifiedDate = metadata.modified;
            const std::string previous = mTweakerDestPath;
            mTweakerDestPath = getTempFile(lastComponent(path));
            // Each download gets a new name, so an earlier file would be left behind. If it is
            // already gone, the call fails and its result is not read.
            if (previous != "NONE" && previous != mTweakerDestPath) std::remove(previous.c_str());
            if (mTweakerDestPath.empty()) {
                // The marker holds no slash and so never equals a path from getTempFile().
                mTweakerDestPath = "NONE";
            } else {
                mClient->loadFile(path, mTweakerDestPath);
            }
        }
    } else {
        auto pending = mPendingExists.find(path);
        if (pending != mPendingExists.end()) {
            // Copied because erase() destroys the entry, and erased before the handler is told, so
            // a request made from inside that call gets an entry of its own.
            const std::string key = pending->second;
            verbose_internal(" pending exist, original path:", key);
            mPendingExists.erase(pending);
            DropboxFileHandler::getInstancePtr()->notifyFileExists(key, true);
        }
    }
    auto directory = mPendingDirectories.find(path);
    if (directory != mPendingDirectories.end()) {
        verbose_internal("got metadata for a pending directory!  adding files...", "");
        const std::string extension = directory->second;
        mPendingDirectories.erase(directory);
        std::vector<std::string> names;
        for (const RemoteMetadata& child : metadata.children) {
            // The extension is compared exactly and without its dot: "png" takes "a.png" but not
            // "a.PNG". Sub-folders pass whatever they are called.
            if (extensionOf(child.path) == extension || child.isDirectory) names.push_back(child.path);
        }
        if (mDelegate != nullptr) mDelegate->DropboxResourcesGotFiles(names, relativePath_internal(path), extension);
    }
    if (metadata.isDirectory) {
        verbose_internal("got metadata for directory:", path);
        mFileCache.insert(path);
        for (const RemoteMetadata& child : metadata.children) mFileCache.insert(child.path);
    }
}

void DropboxResources::remoteMetadataFailed(const std::string& path, const std::string& error) {
    verbose_internal("metadata failed:", path, error);
    // The reason is not looked at, so any failure makes later checks answer from the sets. It
    // lasts until invalidateCache(), or an upload to this path or into this folder, removes it.
    // Polling of the tweak file goes on because pollTweakerFile() does not consult the set.
    mFailedFiles.insert(path);
    // A tweak file that is not there yet is looked for again: the developer
    // may make it while the game runs.
    if (!mTweakerFilePath.empty() && path == fullRemotePath(mTweakerFilePath))
        schedulePoll_internal(kTweakerPollUnchanged);
    auto pending = mPendingExists.find(path);
    if (pending != mPendingExists.end()) {
        const std::string key = pending->second;
        verbose_internal(" pending exist, original path:", key);
        mPendingExists.erase(pending);
        DropboxFileHandler::getInstancePtr()->notifyFileExists(key, false);
    }
    // A folder that cannot be listed holds nothing remote; the answer still
    // comes, so the browser shows the bundle's part of it.
    auto directory = mPendingDirectories.find(path);
    if (directory != mPendingDirectories.end()) {
        const std::string extension = directory->second;
        mPendingDirectories.erase(directory);
        if (mDelegate != nullptr) mDelegate->DropboxResourcesGotFiles({}, relativePath_internal(path), extension);
    }
}

// Every waiting reader has its own copy of a download once the answer
// returns (the handler reads the file into a buffer per request), so the
// temporary file goes at once rather than piling up until exit.
void DropboxResources::remoteFileLoaded(const std::string& localPath) {
    Logger::printf(kDropboxResourcesTag, Logger::SEV_DEBUG, "file loaded: %s\n", localPath.c_str());
    if (localPath == mTweakerDestPath) {
        // The delegate must finish reading within this call, since the file is removed right after
        // it.
        if (mDelegate != nullptr) mDelegate->tweakerFileUpdated(localPath);
        std::remove(localPath.c_str());
        schedulePoll_internal(kTweakerPollAfterDownload);
        return;
    }
    auto pending = mPendingFiles.find(localPath);
    if (pending == mPendingFiles.end()) return;
    const std::string key = pending->second;
    verbose_internal(" pending file, original path:", key);
    mPendingFiles.erase(pending);
    DropboxFileHandler::getInstancePtr()->notifyFileReadSuccess(key, localPath);
    std::remove(localPath.c_str());
}

void DropboxResources::remoteFileFailed(const std::string& remotePath, const std::string& localPath,
                                        const std::string& error) {
    Logger::printf(kDropboxResourcesTag, Logger::SEV_DEBUG, "download of %s failed: %s\n", remotePath.c_str(),
                   error.c_str());
    // This does not bar a path that is also in mFileCache: fileManagerLoad() goes by that set and
    // requests the file again.
    mFailedFiles.insert(remotePath);
    if (!localPath.empty() && localPath == mTweakerDestPath) {
        // Fetched again at the next poll: the date it was known by was never read.
        std::remove(localPath.c_str());
        mTweakerModifiedDate = mTweakerPreviousDate;
        schedulePoll_internal(kTweakerPollUnchanged);
        return;
    }
    auto pending = mPendingFiles.find(localPath);
    if (pending == mPendingFiles.end()) return;
    const std::string key = pending->second;
    verbose_internal(" pending file, back to original path:", key);
    mPendingFiles.erase(pending);
    std::remove(localPath.c_str());
    DropboxFileHandler::getInstancePtr()->notifyFileReadFail(key);
}

void DropboxResources::getFilesInDirectory(const std::string& directory, const std::string& extension) {
    const std::string full = fullRemotePath(directory);
    verbose_internal("getFilesInDirectory: fullDirectory:", full);
    const bool known = mFileCache.count(full) != 0 || mFailedFiles.count(full) != 0 || !mClient->isLinked();
    // The root, and any path with "Levels/" in it, is asked of the client even when known, so
    // files added there remotely show up without invalidateCache(). "Content/Levels" without the
    // final slash can still be answered from the cache.
    if (known && !directory.empty() && directory.find("Levels/") == std::string::npos) {
        verbose_internal("cache exists for this directory (or we are not connected)...", "");
        std::vector<std::string> names;
        for (const std::string& entry : mFileCache) {
            const size_t at = entry.find(full);
            if (at == std::string::npos) continue;
            const size_t after = at + full.size();
            // rest is what follows the folder and its slash. For "/app/Gfx" (8 characters) and
            // "/app/Gfx/a.png", after is 8 and rest starts at 9, giving "a.png".
            const std::string rest = entry.size() <= full.size() + 1 ? entry.substr(after)
                                                                     : entry.substr(std::min(after + 1, entry.size()));
            // A slash in rest means the entry lies deeper, as "sub/b.png" does, and only direct
            // children are wanted.
            if (!rest.empty() && rest.find('/') != std::string::npos) continue;
            const std::string extensionText = extensionOf(entry);
            // The cache keeps paths without their kind, so a path with no extension is taken for a
            // sub-folder here, where remoteMetadataLoaded() can test isDirectory.
            if (extensionText == extension || extensionText.empty()) names.push_back(entry);
        }
        if (mDelegate != nullptr) mDelegate->DropboxResourcesGotFiles(names, directory, extension);
        return;
    }
    verbose_internal("not in cache, requesting metadata...", "");
    // One extension is held per folder: a second request before the answer replaces the first, and
    // a single answer goes out for both.
    mPendingDirectories[full] = extension;
    mClient->loadMetadata(full);
}

void DropboxResources::saveFile(const std::string& source, const std::string& destination) {
    // Before startup() nothing is uploaded and no unsent copy is noted; the save stays local.
    if (!mStarted) return;
    const std::string full = fullRemotePath(destination);
    verbose_internal("DropboxResources: uploading to path:", full);
    // Entered before the upload starts, so that remoteUploadFinished() finds it to erase even if
    // it runs during the call. A second save to the same destination replaces the source.
    mUnsentCopies[full] = source;
    mClient->uploadFile(source, parentOf(full), lastComponent(full));
}

void DropboxResources::remoteUploadFinished(const std::string& remotePath, const std::string& localPath) {
    Logger::printf(kDropboxResourcesTag, Logger::SEV_DEBUG, "uploaded %s to %s\n", localPath.c_str(),
                   remotePath.c_str());
    // The folder holds the file now: a cache that listed its folder before
    // (or saw the file missing) would keep answering "not there", and the
    // editor's save would never reach the level it is played in.
    mFailedFiles.erase(remotePath);
    // The folder's own failure goes too, since it would make checks for neighbouring files answer
    // from the sets.
    mFailedFiles.erase(parentOf(remotePath));
    // Only the file is entered, not its folder: marking the folder as known would report its
    // unlisted files as missing.
    mFileCache.insert(remotePath);
    mUnsentCopies.erase(remotePath);
}

void DropboxResources::remoteUploadFailed(const std::string& error) {
    Logger::printf(kDropboxResourcesTag, Logger::SEV_ERROR, "Dropbox upload failed: %s\n", error.c_str());
    // The developer saved in the editor and looks at the game, not the log:
    // without a notice they would play the remote folder's old copy.
    // The error names the remote path first, then the reason.
    const size_t reason = error.rfind(": ");
    const std::string shown = reason == std::string::npos
                                  ? error
                                  : NotificationSingleton::pathForNotice(error.substr(0, reason)) + error.substr(reason);
    // The saved file opens in place of the folder's copy, but only in this
    // run: the notice says so.
    NotificationSingleton::getInstancePtr()->notify(
        "Remote copy failed: " + shown + ". Until restart, the saved file opens.", "standard", 4.0f, 0);
}

// Nothing else takes paths out of mFileCache, so a file deleted remotely counts as present until
// this runs. Requests under way and unsent copies are not touched.
void DropboxResources::invalidateCache() {
    mFileCache.clear();
    mFailedFiles.clear();
}

// Makes one request and does not repeat itself; the metadata and download callbacks schedule the
// next look.
void DropboxResources::pollTweakerFile() {
    if (mTweakerFilePath.empty()) return;  // nothing to poll until a path is set
    mClient->loadMetadata(fullRemotePath(mTweakerFilePath));
}

// The slash after the root stays: with root "/app", "/app/Levels" becomes "/Levels", which
// fullRemotePath() joins back to the same path. A path outside the root is returned whole.
std::string DropboxResources::relativePath_internal(const std::string& path) const {
    return path.compare(0, mRootPath.size(), mRootPath) == 0 ? path.substr(mRootPath.size()) : path;
}

void DropboxResources::schedulePoll_internal(double delay) {
    MainQueue& queue = MainQueue::shared();
    // One timer serves all polls. Later calls move its fire time instead of adding another, so
    // several callbacks close together do not multiply the polling.
    if (mPollTimer == 0) mPollTimer = queue.addTimer(queue.now() + delay, 0.0, [this]() { pollTweakerFile(); });
    else queue.setFireTime(mPollTimer, queue.now() + delay);
}

std::string DropboxResources::getTempFile(const std::string& name) {
    if (mTempFolder.empty()) {
        std::error_code error;
        std::string folder = (std::filesystem::temp_directory_path(error) / "tovik-remote-XXXXXX").string();
        // If the system's temporary directory cannot be found, error is set and mkdtemp is not
        // tried. Otherwise mkdtemp writes the chosen letters over the X's in folder itself, so
        // folder then holds the real name.
        if (error || mkdtemp(folder.data()) == nullptr) {
            Logger::printf(kDropboxResourcesTag, Logger::SEV_ERROR, "could not make a private temporary folder\n");
            return std::string();
        }
        mTempFolder = folder;
    }
    std::string path = mTempFolder + "/XXXXXX-" + lastComponent(name);
    // mkstemps needs the length of the text after the X's: for "a.png" that is "-a.png", 5 + 1 =
    // 6. The name's extension thus stays at the end.
    const int fd = mkstemps(path.data(), int(lastComponent(name).size()) + 1);
    if (fd < 0) {
        Logger::printf(kDropboxResourcesTag, Logger::SEV_ERROR, "could not make a temporary file for %s\n",
                       name.c_str());
        return std::string();
    }
    // Only the name is needed. The empty file stays on disk and reserves it until the download is
    // written there.
    close(fd);
    return path;
}

// Runs every kPumpInterval from startup() until logOut() or destruction.
void DropboxResources::updatePump() {
    verbose_internal("Update Pump!", "");
    DropboxFileHandler::getInstancePtr()->_pumpQueue();
}

void DropboxResources::logCaches() const {
    std::string cache, failed;
    for (const std::string& entry : mFileCache) cache += entry + "\n";
    for (const std::string& entry : mFailedFiles) failed += entry + "\n";
    // The sizes are cast because %d expects an int, not a size_t.
    Logger::printf(kDropboxResourcesTag, Logger::SEV_DEBUG, "CACHE CONTENTS [%d]:\n%s", int(mFileCache.size()),
                   cache.c_str());
    Logger::printf(kDropboxResourcesTag, Logger::SEV_DEBUG, "FAILED LIST CONTENTS [%d]\n%s", int(mFailedFiles.size()),
                   failed.c_str());
}

}  // namespace Tovik
