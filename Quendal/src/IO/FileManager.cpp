/*
 * Routes read and existence requests along a chain of handlers sorted by priority, trying the
 * platform-tagged variants of a name on one handler before moving to the next. A request gets its
 * first candidate name, is recorded in a pending map under that name, and goes to the first
 * handler. The handler reports back: success drops the record, while failure takes it out, works
 * out the next candidate or handler, stores a new record and asks again. When both are used up,
 * the callback is told that the file was not found.
 */
#include "IO/FileManager.h"

#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cassert>

namespace Quendal {

FileManager* FileManager::sInstance = nullptr;

FileManager* FileManager::getInstancePtr() {
    // sInstance stays null until the constructor returns, so nothing the constructor runs may call
    // getInstancePtr, or it would recurse.
    if (sInstance == nullptr) sInstance = new FileManager();
    return sInstance;
}

FileManager::FileManager() {
    updatePlatformTags();
    mDefaultHandler = new FH_StandardFileSystem();
    addFileHandler(DEFAULT_HANDLER_PRIORITY, mDefaultHandler);
}

void FileManager::addFileHandler(int priority, FileHandler* handler) {
    // A multimap keeps equal keys in insertion order, which is the order in
    // which handlers of one priority are asked.
    mFileHandlers.insert(HandlerMap::value_type(priority, handler));
}

void FileManager::removeFileHandler(FileHandler* handler) {
    // The map is keyed by priority, so the handler is found by comparing pointers. Only its first
    // registration is removed, and the handler object itself is not deleted.
    for (HandlerMap::iterator it = mFileHandlers.begin(); it != mFileHandlers.end(); ++it) {
        if (it->second == handler) {
            mFileHandlers.erase(it);
            return;
        }
    }
}

void FileManager::updatePlatformTags() {
    mPlatformTags = PlatformManager::getInstancePtr()->getPrioritizedPlatformTags();
    // The walk ends on the plain name, whatever the device reports.
    if (mPlatformTags.empty() || !mPlatformTags.back().empty()) mPlatformTags.push_back("");
}

int FileManager::_platformTagCount() const {
    // With tags ignored one step remains, index 0, for which platformTagAtIndex returns an empty
    // tag.
    return mIgnorePlatformTags ? 1 : static_cast<int>(mPlatformTags.size());
}

std::string FileManager::platformTagAtIndex(int index) const {
    if (mIgnorePlatformTags || index < 0 || index >= static_cast<int>(mPlatformTags.size())) return "";
    return mPlatformTags[index];
}

// Moves the walk one tag on from previousIndex, where -1 starts it. With the tags "-hd" and "",
// previous index -1 gives index 0 and "-hd", 0 gives index 1 and the plain name, and 1 ends the
// walk: the result is false, index is -1 and candidate is the untouched request.
bool FileManager::_appendNextPlatformTag(const std::string& requestedPath, std::string& candidate,
                                         int previousIndex, int& index) const {
    index = std::max(previousIndex + 1, 0);
    if (index >= _platformTagCount()) {
        index = -1;
        candidate = requestedPath;
        return false;
    }
    // A name without an extension takes its tag at the end.
    size_t dot = requestedPath.rfind('.');
    size_t slash = requestedPath.rfind('/');
    // A dot before the last slash belongs to a directory. "v1.2/readme" has no extension, so the
    // tag "-hd" gives "v1.2/readme-hd".
    if (dot == std::string::npos || (slash != std::string::npos && slash > dot)) {
        candidate = requestedPath + platformTagAtIndex(index);
    } else {
        candidate = StringHelper::removeExtension(requestedPath) + platformTagAtIndex(index) +
                    StringHelper::getExtension(requestedPath);
    }
    return true;
}

bool FileManager::_isExempt(const std::string& path) const {
    return PlatformManager::getInstancePtr()->extensionShouldBeIgnored(path);
}

void FileManager::_firstCandidate(const std::string& path, PlatformPolicy policy, bool exempt,
                                  std::string& candidate, int& index) const {
    if (policy == PP_PLATFORM_TAGS && !exempt) {
        _appendNextPlatformTag(path, candidate, -1, index);
        return;
    }
    // An exact or exempt request carries the last index, so the tag walk of
    // _readFail/_existFail never adds a tag to it.
    index = std::max(_platformTagCount() - 1, 0);
    candidate = path;
}

FileManager::FileHandler* FileManager::_firstHandler() const {
    return mFileHandlers.empty() ? nullptr : mFileHandlers.begin()->second;
}

// Finds the handler's place by pointer and returns the one after it in priority order. Null means
// the end of the chain, or a handler that is no longer registered; either way the search stops
// there.
FileManager::FileHandler* FileManager::_nextHandler(FileHandler* handler) const {
    for (HandlerMap::const_iterator it = mFileHandlers.begin(); it != mFileHandlers.end(); ++it) {
        if (it->second == handler) {
            ++it;
            return it == mFileHandlers.end() ? nullptr : it->second;
        }
    }
    return nullptr;
}

void FileManager::readFile(const std::string& path, SharedPtr<Callback> done, const PropertyList& userData,
                           PlatformPolicy policy) {
    _startRead(path, done, userData, policy, false);
}

void FileManager::readFileIfPresent(const std::string& path, SharedPtr<Callback> done, const PropertyList& userData,
                                    PlatformPolicy policy) {
    // The last argument only lowers the log severity when the file is finally not found; the
    // search and the callback are the same as for readFile.
    _startRead(path, done, userData, policy, true);
}

void FileManager::_startRead(const std::string& path, SharedPtr<Callback> done, const PropertyList& userData,
                             PlatformPolicy policy, bool mayBeMissing) {
    FileHandler* handler = _firstHandler();
    if (handler == nullptr) return;
    std::string candidate;
    int index = 0;
    _firstCandidate(path, policy, _isExempt(path), candidate, index);
    // The record has to be in place before the handler is called, because a handler may report
    // success or failure before its readFile returns, and _readFail looks the record up under this
    // candidate name.
    mPendingReads[candidate] = FileRecord{path, index, policy, mayBeMissing};
    handler->readFile(candidate, done, userData);
}

void FileManager::fileExists(const std::string& path, SharedPtr<Callback> done, const PropertyList& userData,
                             PlatformPolicy policy) {
    FileHandler* handler = _firstHandler();
    if (handler == nullptr) return;
    std::string candidate;
    int index = 0;
    _firstCandidate(path, policy, _isExempt(path), candidate, index);
    mPendingExists[candidate] = FileRecord{path, index, policy};
    handler->fileExists(candidate, done, userData);
}

void FileManager::_existSuccess(const std::string& path, FileHandler* /*handler*/) {
    mPendingExists.erase(path);
}

void FileManager::_readSuccess(const std::string& path, FileHandler* /*handler*/) {
    mPendingReads.erase(path);
}

// Decides what follows when a handler could not deliver a candidate. With two tags and two
// handlers the order is: first handler with tag 0, first handler with tag 1, second handler with
// tag 0, second handler with tag 1. Handlers that answer at once make these attempts nest inside
// one another, so each branch returns straight after passing the request on.
void FileManager::_readFail(const std::string& path, FileHandler* handler, SharedPtr<Callback> done,
                            const PropertyList& userData) {
    std::map<std::string, FileRecord>::iterator r_it = mPendingReads.find(path);
    // No record means the read was not started through the manager; it is answered as not found
    // without further attempts.
    if (r_it == mPendingReads.end()) {
        if (!done.isNull()) {
            ReadFileCallbackParameters params(path, nullptr, 0, path, "NOT_FOUND", &userData);
            params.result = RC_FILE_NOT_FOUND;
            done->invoke(&params);
        }
        return;
    }
    // Copied because erasing invalidates the iterator. The erase comes before the next attempt,
    // which may store a record under the same name, as an exact request does when it moves to
    // another handler.
    FileRecord record = r_it->second;
    mPendingReads.erase(r_it);

    std::string next;
    int index = 0;
    if (record.policy == PP_PLATFORM_TAGS && _appendNextPlatformTag(record.requestedPath, next, record.tagIndex, index)) {
        mPendingReads[next] = FileRecord{record.requestedPath, index, record.policy, record.mayBeMissing};
        handler->readFile(next, done, userData);
        return;
    }

    FileHandler* nextHandler = _nextHandler(handler);
    if (nextHandler != nullptr) {
        // The next handler starts again from the first candidate, not from the tag at which the
        // previous one gave up.
        _firstCandidate(record.requestedPath, record.policy, _isExempt(record.requestedPath), next, index);
        mPendingReads[next] = FileRecord{record.requestedPath, index, record.policy, record.mayBeMissing};
        nextHandler->readFile(next, done, userData);
        return;
    }

    if (record.mayBeMissing) Logger::printf("Quendal", Logger::SEV_INFO, "no %s: read as absent\n", path.c_str());
    else Logger::printf("Quendal", Logger::SEV_ERROR, "FATAL _readFail( %s )\n", path.c_str());
    Logger::printf("Quendal", Logger::SEV_DEBUG, "FileManager::_readFail - complete fail [%s]\n", path.c_str());
    if (!done.isNull()) {
        // The path reported is the last candidate tried, and it also fills the place where a
        // successful read names its source.
        ReadFileCallbackParameters params(path, nullptr, 0, path, "NOT_FOUND", &userData);
        params.result = RC_FILE_NOT_FOUND;
        done->invoke(&params);
    }
}

// Same walk as _readFail, over the separate map of existence checks, so a read and a check of one
// name do not disturb each other.
void FileManager::_existFail(const std::string& path, FileHandler* handler, SharedPtr<Callback> done,
                             const PropertyList& userData) {
    std::map<std::string, FileRecord>::iterator r_it = mPendingExists.find(path);
    // Unlike a failed read, a failed check must have a record, so a handler's fileExists may be
    // reached only through the manager.
    assert(r_it != mPendingExists.end());
    FileRecord record = r_it->second;
    mPendingExists.erase(r_it);

    std::string next;
    int index = 0;
    if (record.policy == PP_PLATFORM_TAGS && _appendNextPlatformTag(record.requestedPath, next, record.tagIndex, index)) {
        mPendingExists[next] = FileRecord{record.requestedPath, index, record.policy};
        handler->fileExists(next, done, userData);
        return;
    }

    FileHandler* nextHandler = _nextHandler(handler);
    if (nextHandler != nullptr) {
        Logger::printf("Quendal", Logger::SEV_DEBUG, "FileManager::_existFail - trying next handler...\n");
        _firstCandidate(record.requestedPath, record.policy, _isExempt(record.requestedPath), next, index);
        mPendingExists[next] = FileRecord{record.requestedPath, index, record.policy};
        nextHandler->fileExists(next, done, userData);
        return;
    }

    Logger::printf("Quendal", Logger::SEV_DEBUG, "FileManager::_existFail - total failure...\n");
    if (!done.isNull()) {
        FileExistsCallbackParameters params(path, false, path, "NOT_FOUND", &userData);
        done->invoke(&params);
    }
}

}  // namespace Quendal
