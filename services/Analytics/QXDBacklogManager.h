#pragma once

#include "Platform/PList.h"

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
// never stored twice. Restoring takes only folders and names of the form
// written here, never follows a symbolic link, and deletes a file that is
// not an array of dictionaries.
//
// Main thread only.
class QXDBacklogManager {
public:
    static const size_t kChunkSize = 625;

    static QXDBacklogManager& sharedBacklogManager();

    // libraryFolder empty: the service environment's Library folder.
    explicit QXDBacklogManager(const std::string& libraryFolder = std::string());

    // True on success and at once for an empty list (which also removes this
    // run's previous save); false when the folders or the single file cannot be made.
    bool saveQueueToBacklog(const std::vector<std::shared_ptr<QXDBackendResponse>>& queue);
    bool saveParametersToBacklog(const std::vector<PList::Dict>& queue);
    bool saveQueue(const std::vector<PList::Dict>& queue, const std::string& path);
    // The parameter dictionaries of the next backlog file, or false when none
    // could be read (none left, or the next one was unreadable; it is deleted
    // all the same).
    bool restoreQueueFromBacklog(std::vector<PList::Dict>& queue);

    // A backlog file's requests; false for anything but an array of dictionaries.
    static bool parseBacklog(const std::string& bytes, std::vector<PList::Dict>& queue);

    // This run's saved files, for a save to replace.
    const std::vector<std::string>& sessionFiles() const { return mSessionFiles; }
    std::string analyticsFolder() const;

    // Seconds since 1970 for folder and file names; the backend connection's clock.
    static double now();

private:
    void walk_internal();
    void removeEmptyFolders_internal(const std::string& filePath);
    void removeSessionFiles_internal();

    std::string mLibraryFolder;
    std::vector<std::string> mBacklogFilePaths;
    size_t mBacklogFilePathsIdx = 0;
    std::vector<std::string> mSessionFiles;
};

}  // namespace Tovik
