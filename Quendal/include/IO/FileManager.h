#pragma once

#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"
#include "Utilities/PropertyList.h"

#include <map>
#include <string>
#include <vector>

namespace Quendal {

// Every content file is read through here by its virtual path ("/Tovik/...").
// A request walks the registered handlers in ascending priority and, for each
// handler, the device tags before the extension ("a-HD.png" before "a.png"),
// so a device picks its own variant when one exists anywhere in a handler
// before a less specific one is tried. Tags are tried before places on
// purpose: a downloaded "-Tab" file must beat the bundle's plain one.
//
// All handlers answer synchronously: the callback has run, with success or
// failure, before readFile or fileExists returns. A request's pending entry is
// erased before its callback runs, so a callback may start new requests.
class FileManager {
public:
    static const int DEFAULT_HANDLER_PRIORITY = 50;

    enum PlatformPolicy {
        PP_PLATFORM_TAGS = 0,  // every device tag with each handler
        PP_EXACT_NAME = 1,     // the path unchanged, once per handler
    };

    enum ResultCode {
        RC_SUCCESS = 1,
        RC_FAILED = 2,          // nobody was waiting for the answer
        RC_FILE_NOT_FOUND = 3,
        RC_XML_ERROR = 4,       // read, but not the document the reader expects
    };

    // One request in flight, stored under the candidate a handler works on.
    struct FileRecord {
        std::string requestedPath;
        int tagIndex = 0;
        PlatformPolicy policy = PP_PLATFORM_TAGS;
        bool mayBeMissing = false;  // readFileIfPresent: absence is a normal answer
    };

    // What a read callback receives. path is the candidate the answering
    // handler was asked for (device tag included), not the caller's path:
    // callers that need their own name carry it in userData. From the callback
    // on, buffer (array new, not zero-terminated) belongs to the receiver.
    struct ReadFileCallbackParameters {
        ReadFileCallbackParameters() = default;
        ReadFileCallbackParameters(const std::string& path, char* buffer, unsigned long length,
                                   const std::string& actualPath, const std::string& handlerName,
                                   const PropertyList* userData)
            : path(path), buffer(buffer), length(length), actualPath(actualPath), handlerName(handlerName),
              userData(userData) {}

        int result = RC_SUCCESS;
        std::string path;
        char* buffer = nullptr;
        unsigned long length = 0;
        std::string actualPath;   // full file-system path or archive entry name
        std::string handlerName;  // "NOT_FOUND" on failure
        const PropertyList* userData = nullptr;  // valid during the callback only
    };

    struct FileExistsCallbackParameters {
        FileExistsCallbackParameters() = default;
        FileExistsCallbackParameters(const std::string& path, bool exists, const std::string& actualPath,
                                     const std::string& handlerName, const PropertyList* userData)
            : path(path), exists(exists), actualPath(actualPath), handlerName(handlerName), userData(userData) {}

        std::string path;
        bool exists = false;
        std::string actualPath;
        std::string handlerName;
        const PropertyList* userData = nullptr;
    };

    // A source of files. For each request a handler either finds the candidate,
    // calls _existSuccess/_readSuccess with it and then invokes the callback
    // with a filled record; or calls _existFail/_readFail with the candidate,
    // itself, the callback and the user data, and delivers nothing itself.
    class FileHandler {
    public:
        virtual ~FileHandler() {}
        virtual void fileExists(const std::string& path, SharedPtr<Callback> done, const PropertyList& userData) = 0;
        virtual void readFile(const std::string& path, SharedPtr<Callback> done, const PropertyList& userData) = 0;
        virtual std::string getName() const = 0;
    };

    class FH_StandardFileSystem;
    class FH_ZipFileSystem;

    static FileManager* getInstancePtr();

    // The caller keeps ownership of the handler; equal priorities are asked in
    // the order they were added.
    void addFileHandler(int priority, FileHandler* handler);
    // Removes the first registration of handler, if any; does not delete it.
    void removeFileHandler(FileHandler* handler);

    // The file-system handler registered at DEFAULT_HANDLER_PRIORITY; owned by
    // the manager. The shell adds its content folders to it.
    FH_StandardFileSystem* getDefaultHandler() const { return mDefaultHandler; }

    // While set, every request behaves as if the only tag were the empty one.
    void setIgnorePlatformTags(bool ignore) { mIgnorePlatformTags = ignore; }
    // Re-reads the device tags; call once the device classes are known.
    void updatePlatformTags();
    std::string platformTagAtIndex(int index) const;

    void readFile(const std::string& path, SharedPtr<Callback> done, const PropertyList& userData = PropertyList(),
                  PlatformPolicy policy = PP_PLATFORM_TAGS);
    void fileExists(const std::string& path, SharedPtr<Callback> done, const PropertyList& userData = PropertyList(),
                    PlatformPolicy policy = PP_PLATFORM_TAGS);
    // readFile for a file that is often not there (a level's group file): the
    // same walk and answers, but when no handler has it the miss is logged as
    // information rather than as the fatal failure of a missing part.
    void readFileIfPresent(const std::string& path, SharedPtr<Callback> done,
                           const PropertyList& userData = PropertyList(), PlatformPolicy policy = PP_PLATFORM_TAGS);

    // Candidate for the tag after previousIndex. Returns false, with index -1
    // and candidate = requestedPath, when no tag is left.
    bool _appendNextPlatformTag(const std::string& requestedPath, std::string& candidate, int previousIndex,
                                int& index) const;

    // Replies of the handlers.
    void _existSuccess(const std::string& path, FileHandler* handler);
    void _readSuccess(const std::string& path, FileHandler* handler);
    void _existFail(const std::string& path, FileHandler* handler, SharedPtr<Callback> done,
                    const PropertyList& userData);
    void _readFail(const std::string& path, FileHandler* handler, SharedPtr<Callback> done,
                   const PropertyList& userData);

    static FileManager* sInstance;

    std::map<std::string, FileRecord> mPendingExists;
    std::map<std::string, FileRecord> mPendingReads;

private:
    typedef std::multimap<int, FileHandler*> HandlerMap;

    void _startRead(const std::string& path, SharedPtr<Callback> done, const PropertyList& userData,
                    PlatformPolicy policy, bool mayBeMissing);

    FileManager();
    FileManager(const FileManager&) = delete;
    FileManager& operator=(const FileManager&) = delete;

    // First request candidate: the first tag's name, or the path unchanged
    // for an exact-name or tag-exempt request.
    void _firstCandidate(const std::string& path, PlatformPolicy policy, bool exempt, std::string& candidate,
                         int& index) const;
    bool _isExempt(const std::string& path) const;
    int _platformTagCount() const;
    FileHandler* _nextHandler(FileHandler* handler) const;
    FileHandler* _firstHandler() const;

    HandlerMap mFileHandlers;
    bool mIgnorePlatformTags = false;
    std::vector<std::string> mPlatformTags;
    FH_StandardFileSystem* mDefaultHandler = nullptr;
};

}  // namespace Quendal

// Callers that reach the default handler need its full type.
#include "IO/FH_StandardFileSystem.h"
