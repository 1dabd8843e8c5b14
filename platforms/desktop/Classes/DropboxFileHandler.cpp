/*
 * Serves existence checks and reads from a remote folder through a queue and two maps of requests
 * awaiting an answer. A request that passes the filters joins a pending one for the same path or
 * enters mQueue, from which _pumpQueue hands it to DropboxResources. The answer arrives at one of
 * the notify methods under the remote key, which takes out every request waiting there and invokes
 * its callback, or sends it on through missed_internal. Each notify method ends by pumping the
 * queue, as its answer has freed room. The containers have no lock, so calls must not overlap
 * between threads.
 */
#include "DropboxFileHandler.h"

#include "DropboxResources.h"
#include "Utilities/Logger.h"

#include <cstdio>

using Quendal::FileManager;
using Quendal::Logger;

namespace Tovik {

DropboxFileHandler* DropboxFileHandler::getInstancePtr() {
    // Never deleted, so the handler stays valid for code that still runs while the program exits.
    static DropboxFileHandler* handler = new DropboxFileHandler();
    return handler;
}

void DropboxFileHandler::clearConfiguration() {
    mResources = nullptr;
    mPendingExistRequests.clear();
    mPendingReadRequests.clear();
    mQueue.clear();
    mBasePaths.clear();
    mAllowedExtensions.clear();
    mExcludedFiles.clear();
    mExcludedDirectories.clear();
}

bool DropboxFileHandler::_extensionAllowed(const std::string& path) const {
    // The extension is looked up with its dot: "a/b.txt" asks for ".txt". A path without a dot is
    // looked up whole. An empty set allows nothing.
    const size_t dot = path.rfind('.');
    return mAllowedExtensions.count(dot == std::string::npos ? path : path.substr(dot)) != 0;
}

void DropboxFileHandler::fileExists(const std::string& path, Quendal::SharedPtr<Quendal::Callback> done,
                                    const Quendal::PropertyList& userData) {
    request_internal(0, path, done, userData);
}

void DropboxFileHandler::readFile(const std::string& path, Quendal::SharedPtr<Quendal::Callback> done,
                                  const Quendal::PropertyList& userData) {
    request_internal(1, path, done, userData);
}

void DropboxFileHandler::request_internal(int kind, const std::string& path, Quendal::SharedPtr<Quendal::Callback> done,
                                          const Quendal::PropertyList& userData) {
    bool refused = mResources == nullptr || !_extensionAllowed(path) || mExcludedFiles.count(path) != 0;
    // Existence checks do not test the directories: only reads stay out of them.
    if (kind == 1) {
        for (const std::string& directory : mExcludedDirectories) {
            // The name may occur anywhere in the path, so an excluded "tmp/" also keeps
            // "a/tmp/b.txt" from being read.
            if (path.find(directory) != std::string::npos) refused = true;
        }
    }
    FileManager* files = FileManager::getInstancePtr();
    if (refused) {
        if (kind == 0) files->_existFail(path, this, done, userData);
        else files->_readFail(path, this, done, userData);
        return;
    }
    std::multimap<std::string, RequestInfo>& pending = kind == 0 ? mPendingExistRequests : mPendingReadRequests;
    for (const auto& [key, info] : pending) {
        // Compares the plain path, not the key, because the key also holds whichever base path is
        // being tried. Requests still in mQueue are not looked at.
        if (info.path != path) continue;
        if (mVerbose) {
            Logger::printf("Dropbox", Logger::SEV_DEBUG,
                           " --> file with same path is already pending!  adding this request into pending list...\n");
        }
        // The copy keeps the key and base path index of the pending request, so both receive the
        // same answer and go on from the same base path after a miss.
        RequestInfo joined = info;
        (kind == 0 ? joined.existsCallback : joined.readCallback) = done;
        joined.userData = userData;
        pending.insert({key, joined});
        // Returns at once, as the loop must not go on over the map it has just added to.
        return;
    }
    RequestInfo request;
    request.kind = kind;
    request.path = path;
    // The base path and the path are joined as they stand, so a slash between them must come from
    // one of the two. Without a base path the key is the path itself.
    request.remoteKey = (mBasePaths.empty() ? std::string() : mBasePaths[0]) + path;
    (kind == 0 ? request.existsCallback : request.readCallback) = done;
    request.userData = userData;
    request.basePathIndex = 0;
    mQueue.push_back(request);
    _pumpQueue();
}

void DropboxFileHandler::_pumpQueue() {
    if (mQueue.empty() || mResources == nullptr) return;
    // Waits while five or more are pending. Joined requests take up places too, although they
    // caused no remote call of their own.
    if (mPendingExistRequests.size() + mPendingReadRequests.size() > kMaxOutstanding - 1) return;
    RequestInfo request = mQueue.front();
    mQueue.pop_front();
    if (request.kind == 0) {
        // Recorded before the remote call, so an answer given during that call would already find
        // its request.
        mPendingExistRequests.insert({request.remoteKey, request});
        mResources->fileManagerQueryExists(request.remoteKey);
    } else {
        mPendingReadRequests.insert({request.remoteKey, request});
        mResources->fileManagerLoad(request.remoteKey);
    }
}

std::vector<DropboxFileHandler::RequestInfo> DropboxFileHandler::takeAll_internal(
    std::multimap<std::string, RequestInfo>& pending, const std::string& key) {
    // The requests are copied out and erased before the caller works through them. A callback may
    // then start new requests, and so change the map, without disturbing that loop.
    std::vector<RequestInfo> taken;
    auto range = pending.equal_range(key);
    for (auto it = range.first; it != range.second; ++it) taken.push_back(it->second);
    pending.erase(range.first, range.second);
    return taken;
}

void DropboxFileHandler::missed_internal(RequestInfo request) {
    // With two base paths, a first miss moves the index to 1 and queues the request again; a
    // second makes it 2, which ends the search. With no base path the first miss ends it.
    ++request.basePathIndex;
    if (request.basePathIndex < int(mBasePaths.size())) {
        request.remoteKey = mBasePaths[size_t(request.basePathIndex)] + request.path;
        // Joins the end of the queue behind requests already waiting; the notify method that
        // called here pumps the queue afterwards.
        mQueue.push_back(request);
        return;
    }
    FileManager* files = FileManager::getInstancePtr();
    if (request.kind == 1) {
        files->_readFail(request.path, this, request.readCallback, request.userData);
    } else if (files->mPendingExists.count(request.path) != 0) {
        files->_existFail(request.path, this, request.existsCallback, request.userData);
    } else {
        // A joined check: the FileManager keeps one record per path, which the
        // first waiter's failure already took on to the next handler.
        if (request.existsCallback.isNull()) return;
        FileManager::FileExistsCallbackParameters params(request.path, false, request.path, "NOT_FOUND",
                                                         &request.userData);
        request.existsCallback->invoke(&params);
    }
}

void DropboxFileHandler::notifyFileExists(const std::string& key, bool exists) {
    for (RequestInfo& request : takeAll_internal(mPendingExistRequests, key)) {
        if (!exists) {
            missed_internal(request);
            continue;
        }
        // FileManager is told first and the callback is invoked second; the callback receives the
        // remote key as the place where the file was found.
        FileManager::getInstancePtr()->_existSuccess(request.path, this);
        if (!request.existsCallback.isNull()) {
            FileManager::FileExistsCallbackParameters params(request.path, true, key, getName(), &request.userData);
            request.existsCallback->invoke(&params);
        }
    }
    _pumpQueue();
}

void DropboxFileHandler::notifyFileReadSuccess(const std::string& key, const std::string& localPath) {
    for (RequestInfo& request : takeAll_internal(mPendingReadRequests, key)) {
        // Each waiting read gets a buffer of its own.
        FILE* file = std::fopen(localPath.c_str(), "rb");
        char* buffer = nullptr;
        // Stays -1 when the file cannot be opened or measured. The read is then skipped and the
        // null buffer marks the failure.
        long size = -1;
        if (file != nullptr && std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
        if (size >= 0 && std::fseek(file, 0, SEEK_SET) == 0) {
            // An empty file gets a one-byte buffer but is still reported with size 0, as a
            // successful read.
            buffer = new char[size_t(size) + (size == 0 ? 1 : 0)];
            if (std::fread(buffer, 1, size_t(size), file) != size_t(size)) {
                delete[] buffer;
                buffer = nullptr;
            }
        }
        if (file != nullptr) std::fclose(file);
        if (buffer == nullptr) {
            // Without this the waiting read would never hear back.
            Logger::printf("Dropbox", Logger::SEV_ERROR, "downloaded %s could not be read back\n", localPath.c_str());
            // The remote file was found, so a local failure does not try the next base path but
            // goes straight to FileManager.
            FileManager::getInstancePtr()->_readFail(request.path, this, request.readCallback, request.userData);
            continue;
        }
        FileManager::getInstancePtr()->_readSuccess(request.path, this);
        if (!request.readCallback.isNull()) {
            FileManager::ReadFileCallbackParameters params(request.path, buffer, (unsigned long)size, localPath,
                                                           getName(), &request.userData);
            params.result = FileManager::RC_SUCCESS;
            request.readCallback->invoke(&params);
        } else {
            // With no callback to hand the buffer to, it is released here.
            delete[] buffer;
        }
    }
    _pumpQueue();
}

void DropboxFileHandler::notifyFileReadFail(const std::string& key) {
    // Each waiting read moves on by itself, to the next base path or to FileManager's failure.
    for (RequestInfo& request : takeAll_internal(mPendingReadRequests, key)) missed_internal(request);
    _pumpQueue();
}

}  // namespace Tovik
