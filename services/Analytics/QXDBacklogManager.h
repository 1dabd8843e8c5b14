#pragma once

#include "Platform/PList.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Tovik {

class QXDBackendResponse;

// Keeps the analytics requests the backend has not accepted when the
// application goes away, as binary property lists (an array of the
// requests' parameter dictionaries) under
// <Library>/analytics/YYYY/MM/DD/<epoch>[_<chunk>].backlog, 625 requests a
// file, and hands them back one file at a time, deleting each file as it is
// read.
//
// This run's save replaces its previous one: the files a save wrote are
// deleted by the next save (or by an empty one), so the same requests are
// never stored twice. The new files are written first, each beside its final
// name and renamed over it; only when all of them are in place do the
// previous ones go, so a save that fails leaves the last good one on disk.
// Restoring takes only folders and names of the form written here, never
// follows a symbolic link, and deletes a file that is not an array of
// dictionaries.
//
// Beside a backlog file may lie "<same name>.runs", the number of runs that
// have tried each request (an array of integers in the same order); the
// backlog file's own content stays what the backend was sent. A missing or
// unreadable one counts every request as tried once.
//
// The whole tree holds at most maxRequests() requests: a save that would pass
// it drops the oldest ones (whole files first, then the front of the oldest
// left) with one log line saying how many. Without this an endpoint that never
// answers would grow the tree with every run.
//
// Main thread only.
class QXDBacklogManager {
public:
    static const size_t kChunkSize = 625;
    static const size_t kDefaultMaxRequests = 10000;

    static QXDBacklogManager& sharedBacklogManager();

    // libraryFolder empty: the service environment's Library folder.
    explicit QXDBacklogManager(const std::string& libraryFolder = std::string());

    // True on success and at once for an empty list (which also removes this
    // run's previous save); false when the folders or the single file cannot be made.
    bool saveQueueToBacklog(const std::vector<std::shared_ptr<QXDBackendResponse>>& queue);
    bool saveParametersToBacklog(const std::vector<PList::Dict>& queue);
    // runs: how many runs have tried each request, in queue order; empty
    // when every one was tried once.
    bool saveParametersToBacklog(const std::vector<PList::Dict>& queue, const std::vector<int>& runs);
    bool saveQueue(const std::vector<PList::Dict>& queue, const std::string& path);
    // The parameter dictionaries of the next backlog file, or false when none
    // could be read (none left, or the next one was unreadable; it is deleted
    // all the same).
    bool restoreQueueFromBacklog(std::vector<PList::Dict>& queue);
    // The same, with the runs that have tried each request (1 where none is recorded).
    bool restoreQueueFromBacklog(std::vector<PList::Dict>& queue, std::vector<int>& runs);

    // A backlog file's requests; false for anything but an array of dictionaries.
    static bool parseBacklog(const std::string& bytes, std::vector<PList::Dict>& queue);

    // This run's saved files, for a save to replace.
    const std::vector<std::string>& sessionFiles() const { return mSessionFiles; }
    std::string analyticsFolder() const;

    size_t maxRequests() const { return mMaxRequests; }
    void setMaxRequests(size_t maxRequests) { mMaxRequests = maxRequests; }

    // Seconds since 1970 for folder and file names; the backend connection's clock.
    static double now();

private:
    void walk_internal();
    void removeEmptyFolders_internal(const std::string& filePath);
    void removeFile_internal(const std::string& path);
    bool writeChunk_internal(const std::vector<PList::Dict>& queue, const std::vector<int>& runs,
                             const std::string& path);
    size_t countIn_internal(const std::string& path);
    void enforceLimit_internal();

    std::string mLibraryFolder;
    std::vector<std::string> mBacklogFilePaths;
    size_t mBacklogFilePathsIdx = 0;
    std::vector<std::string> mSessionFiles;
    size_t mMaxRequests = kDefaultMaxRequests;
    // Requests per backlog file seen so far, so the limit reads each file once.
    std::map<std::string, size_t> mCounts;
};

}  // namespace Tovik
