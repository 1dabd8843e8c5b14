/*
 * Stores unsent analytics requests in dated folders and gives them back file by file. A save
 * writes its chunks through one atomic write routine, then retires the files of the save before it
 * and trims the tree to its limit. A restore moves a cursor along a cached list of paths and lists
 * the disk again once that is used up. Both sides share the list of this run's files, which a
 * restore does not hand out, and a cache of request counts per path, which writes and removals
 * keep in step.
 */
#include "Analytics/QXDBacklogManager.h"

#include "Analytics/Network/QXDBackendConnection.h"
#include "Analytics/Network/QXDBackendResponse.h"
#include "Platform/PListBinary.h"
#include "Platform/ServiceEnvironment.h"
#include "Platform/ServiceLog.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tovik {

namespace {

// Numbers the chunk files of a split save; back to 1 after each split.
int sCycleCount = 1;

// Files larger than this are no backlog of ours.
const off_t kMaxBacklogFileBytes = 64 << 20;

// An empty text passes with length 0, so a caller that needs at least one digit tests for
// emptiness itself.
bool allDigits(const std::string& text, size_t length) {
    return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// "<digits>.backlog" or "<digits>_<digits>.backlog".
bool isBacklogName(const std::string& name) {
    const std::string extension = ".backlog";
    if (name.size() <= extension.size() || name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    std::string stem = name.substr(0, name.size() - extension.size());
    size_t underscore = stem.find('_');
    // Without an underscore find gives npos, and substr then takes the whole stem: "1700000000" is
    // all epoch, while "1700000000_2" splits into the epoch and chunk 2.
    std::string epoch = stem.substr(0, underscore);
    if (epoch.empty() || epoch.size() > 20 || !allDigits(epoch, epoch.size())) return false;
    if (underscore == std::string::npos) return true;
    std::string chunk = stem.substr(underscore + 1);
    return !chunk.empty() && chunk.size() <= 9 && allDigits(chunk, chunk.size());
}

// Folder names of one level, sorted, that are real folders (no links) of the given digit count.
std::vector<std::string> listEntries(const std::string& folder, bool wantFolders, size_t digits) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return names;
    while (struct dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        struct stat info;
        // lstat looks at the entry itself, so a symbolic link counts as neither folder nor regular
        // file and is left out.
        if (lstat((folder + "/" + name).c_str(), &info) != 0) continue;
        if (wantFolders ? (S_ISDIR(info.st_mode) && allDigits(name, digits))
                        : (S_ISREG(info.st_mode) && isBacklogName(name)))
            names.push_back(name);
    }
    closedir(dir);
    // readdir promises no order. Because year, month and day names have a fixed width, sorting
    // them as text also sorts them by date, and the limit relies on that to find the oldest files.
    std::sort(names.begin(), names.end());
    return names;
}

bool makeFolder(const std::string& path) {
    // A folder that already exists counts as success, but lstat must still find a real folder
    // there, so a file or a link of that name is refused. mkdir makes one level only; callers go
    // from the top down.
    if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) {
        struct stat info;
        return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    return false;
}

bool readRegularFile(const std::string& path, std::string& bytes) {
    // O_NOFOLLOW makes open fail on a link, and the type and size are then taken from the open
    // descriptor, so the file that was checked is the one that is read.
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= kMaxBacklogFileBytes;
    if (ok) {
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t got = read(fd, &bytes[done], bytes.size() - done);
            // An error or an early end of file leaves done short of the expected size, and the
            // comparison below turns that into a failure. The caller must then ignore bytes, which
            // may be partly filled.
            if (got <= 0) break;
            done += static_cast<size_t>(got);
        }
        ok = done == bytes.size();
    }
    close(fd);
    return ok;
}

bool isRegularFile(const std::string& path) {
    struct stat info;
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// "<stem>.backlog" -> "<stem>.runs": the tries of each request of that file.
std::string runsPathFor(const std::string& backlogPath) {
    // The path must end in ".backlog": that many characters are cut off without a check, so
    // "17.backlog" becomes "17.runs".
    return backlogPath.substr(0, backlogPath.size() - strlen(".backlog")) + ".runs";
}

// Written beside the file and renamed over it, so a crash or a full disk
// never leaves half a file, and a failed write leaves the old one as it was.
bool writeAtomically(const std::string& path, const std::string& bytes) {
    // The temporary lies in the same folder because rename cannot cross file systems. Its name
    // ends in ".tmp", so one left behind by a crash is not listed as a backlog file.
    std::string temporary = path + ".tmp";
    int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    size_t done = 0;
    while (ok && done < bytes.size()) {
        ssize_t wrote = write(fd, bytes.data() + done, bytes.size() - done);
        ok = wrote > 0;
        if (ok) done += static_cast<size_t>(wrote);
    }
    if (fd >= 0) {
        // fsync and close stand before ok in their conditions so that they run after a failed
        // write too and the descriptor is always released. The sync comes before the rename, so
        // the contents are flushed before the final name points at them.
        ok = fsync(fd) == 0 && ok;
        ok = close(fd) == 0 && ok;
    }
    ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok && fd >= 0) unlink(temporary.c_str());
    return ok;
}

// The tries of count requests; 1 for each when the file is missing or does not match.
std::vector<int> readRuns(const std::string& path, size_t count) {
    // Filled first, so that each early return already gives one entry per request.
    std::vector<int> runs(count, 1);
    std::string bytes;
    PList root;
    if (!readRegularFile(path, bytes) || !PList::read(bytes, root) || !root.is(PList::Type::Array) ||
        root.arrayValue().size() != count)
        return runs;
    for (size_t i = 0; i < count; ++i) {
        int64_t n = root.arrayValue()[i].integerValue(1);
        // Stored values of 0 or less become 1 and 5000 becomes 1000, which keeps the cast to int,
        // and the increment made at the next save, from overflowing.
        runs[i] = static_cast<int>(std::clamp<int64_t>(n, 1, 1000));
    }
    return runs;
}

// Every backlog file below the analytics folder, oldest day first and, within
// a day, in name order (the earliest save first).
std::vector<std::string> listBacklogFiles(const std::string& root) {
    std::vector<std::string> paths;
    for (const std::string& year : listEntries(root, true, 4))
        for (const std::string& month : listEntries(root + "/" + year, true, 2))
            for (const std::string& day : listEntries(root + "/" + year + "/" + month, true, 2)) {
                std::string folder = root + "/" + year + "/" + month + "/" + day;
                for (const std::string& name : listEntries(folder, false, 0)) paths.push_back(folder + "/" + name);
            }
    return paths;
}

}  // namespace

QXDBacklogManager& QXDBacklogManager::sharedBacklogManager() {
    static QXDBacklogManager manager;
    return manager;
}

QXDBacklogManager::QXDBacklogManager(const std::string& libraryFolder) : mLibraryFolder(libraryFolder) {}

double QXDBacklogManager::now() { return QXDBackendConnection::now(); }

std::string QXDBacklogManager::analyticsFolder() const {
    // Worked out anew on each call. Callers may rely on the "/analytics" ending, which the save
    // cuts off again to get the library folder.
    return (mLibraryFolder.empty() ? ServiceEnvironment::shared().libraryFolder : mLibraryFolder) + "/analytics";
}

bool QXDBacklogManager::saveQueueToBacklog(const std::vector<std::shared_ptr<QXDBackendResponse>>& queue) {
    std::vector<PList::Dict> parameters;
    parameters.reserve(queue.size());
    // Null entries are skipped. A queue of nothing but nulls therefore acts like an empty one and
    // removes this run's previous save.
    for (const auto& request : queue)
        if (request) parameters.push_back(request->params());
    return saveParametersToBacklog(parameters);
}

void QXDBacklogManager::removeFile_internal(const std::string& path) {
    // The tries file goes first, because the day folder can be removed only when both files are
    // gone. If the backlog file itself cannot be deleted, its folders stay and its count is read
    // afresh when next needed.
    unlink(runsPathFor(path).c_str());
    mCounts.erase(path);
    if (unlink(path.c_str()) == 0) removeEmptyFolders_internal(path);
}

bool QXDBacklogManager::saveParametersToBacklog(const std::vector<PList::Dict>& queue) {
    return saveParametersToBacklog(queue, std::vector<int>());
}

bool QXDBacklogManager::saveParametersToBacklog(const std::vector<PList::Dict>& queue, const std::vector<int>& runs) {
    // A copy, because the old list is still needed for comparison after the new files are written.
    const std::vector<std::string> previous = mSessionFiles;
    if (queue.empty()) {
        for (const std::string& path : previous) removeFile_internal(path);
        mSessionFiles.clear();
        return true;
    }
    double date = now();
    time_t seconds = static_cast<time_t>(std::floor(date));
    struct tm parts;
    localtime_r(&seconds, &parts);
    char year[16], month[16], day[16];
    snprintf(year, sizeof(year), "%04d", parts.tm_year + 1900);
    snprintf(month, sizeof(month), "%02d", parts.tm_mon + 1);
    snprintf(day, sizeof(day), "%02d", parts.tm_mday);
    std::string folder = analyticsFolder();
    // Each level is made in turn, starting with the library folder, whose own parent must already
    // exist. The first failure stops the rest through the short-circuit.
    std::string library = folder.substr(0, folder.size() - strlen("/analytics"));
    bool made = makeFolder(library) && makeFolder(folder);
    for (const char* part : {year, month, day}) {
        folder += std::string("/") + part;
        made = made && makeFolder(folder);
    }
    if (!made) {
        ServiceLog::log("QXDBacklogManager", "Could not create backlog directories: %s", strerror(errno));
        return false;
    }
    char epoch[32];
    // The folders come from the floored second in local time, while "%.0f" rounds to the nearest:
    // 1700000000.7 is filed under the day of second 1700000000 with the name 1700000001.
    snprintf(epoch, sizeof(epoch), "%.0f", date);
    const std::vector<int> noRuns;
    // The tries count only when there is exactly one per request. A list of another length is
    // treated as absent, and the requests are then stored as tried once.
    const std::vector<int>& counted = runs.size() == queue.size() ? runs : noRuns;
    std::vector<std::string> written;
    bool ok = true;
    // Exactly 625 requests still make one file without a chunk number; 1300 make three, "_1" and
    // "_2" with 625 each and "_3" with 50.
    if (queue.size() <= kChunkSize) {
        std::string path = folder + "/" + epoch + ".backlog";
        ok = writeChunk_internal(queue, counted, path);
        if (ok) written.push_back(path);
    } else {
        for (size_t start = 0; ok && start < queue.size(); start += kChunkSize) {
            size_t stop = std::min(queue.size(), start + kChunkSize);
            std::vector<PList::Dict> chunk(queue.begin() + static_cast<long>(start), queue.begin() + static_cast<long>(stop));
            std::vector<int> chunkRuns;
            if (!counted.empty())
                chunkRuns.assign(counted.begin() + static_cast<long>(start), counted.begin() + static_cast<long>(stop));
            std::string path = folder + "/" + epoch + "_" + std::to_string(sCycleCount) + ".backlog";
            ok = writeChunk_internal(chunk, chunkRuns, path);
            if (ok) written.push_back(path);
            ++sCycleCount;
        }
        sCycleCount = 1;
    }
    auto among = [](const std::vector<std::string>& list, const std::string& path) {
        return std::find(list.begin(), list.end(), path) != list.end();
    };
    // Half a save is worse than the last whole one: the new files go and the
    // previous save stays where it is.
    if (!ok) {
        for (const std::string& path : written)
            if (!among(previous, path)) removeFile_internal(path);
        return false;
    }
    // Two saves whose times round to the same second can use the same path. Deleting it as a
    // previous file would remove what was just written.
    for (const std::string& path : previous)
        if (!among(written, path)) removeFile_internal(path);
    mSessionFiles = written;
    // The limit is applied last so that it counts the new files and no longer the replaced ones.
    // The save still returns true when requests are dropped here.
    enforceLimit_internal();
    return true;
}

// The folder of path must exist already. A file written directly through this method is not
// entered in the session list, so the next save does not replace it.
bool QXDBacklogManager::saveQueue(const std::vector<PList::Dict>& queue, const std::string& path) {
    PList::Array items;
    items.reserve(queue.size());
    for (const PList::Dict& parameters : queue) items.push_back(PList::dict(parameters));
    if (!writeAtomically(path, PListBinary::write(PList::array(std::move(items))))) {
        ServiceLog::log("QXDBacklogManager", "Could not create backlog file at path: %s", path.c_str());
        return false;
    }
    mCounts[path] = queue.size();
    return true;
}

bool QXDBacklogManager::writeChunk_internal(const std::vector<PList::Dict>& queue, const std::vector<int>& runs,
                                            const std::string& path) {
    if (!saveQueue(queue, path)) return false;
    const std::string runsPath = runsPathFor(path);
    // Requests tried by this run alone need no count: a missing file means once.
    if (std::none_of(runs.begin(), runs.end(), [](int n) { return n > 1; })) {
        // A tries file left under this name by an earlier save would otherwise be applied to the
        // new requests whenever the lengths happen to match.
        unlink(runsPath.c_str());
        return true;
    }
    PList::Array counts;
    counts.reserve(runs.size());
    for (int n : runs) counts.push_back(PList::integer(n));
    // The counts only shorten how long a request is kept; losing them loses no request.
    if (!writeAtomically(runsPath, PListBinary::write(PList::array(std::move(counts)))))
        ServiceLog::log("QXDBacklogManager", "Could not write the tries beside %s", path.c_str());
    return true;
}

size_t QXDBacklogManager::countIn_internal(const std::string& path) {
    auto known = mCounts.find(path);
    if (known != mCounts.end()) return known->second;
    std::string bytes;
    std::vector<PList::Dict> queue;
    // A file that cannot be read or parsed counts as 0 requests and takes no share of the limit.
    // The result is cached either way, so the file is not opened again just to be counted.
    size_t count = readRegularFile(path, bytes) && parseBacklog(bytes, queue) ? queue.size() : 0;
    mCounts[path] = count;
    return count;
}

void QXDBacklogManager::enforceLimit_internal() {
    const std::vector<std::string> files = listBacklogFiles(analyticsFolder());
    size_t total = 0;
    for (const std::string& path : files) total += countIn_internal(path);
    if (total <= mMaxRequests) return;
    size_t dropped = 0;
    for (const std::string& path : files) {
        if (total <= mMaxRequests) break;
        size_t count = countIn_internal(path);
        // With a limit of 10000 and 10800 stored, the excess is 800: an oldest file of 625 goes
        // whole, leaving 175, and the next file of 625 is rewritten with its last 450.
        size_t excess = total - mMaxRequests;
        std::string bytes;
        std::vector<PList::Dict> queue;
        // Only a file holding more than the excess is trimmed; one holding exactly the excess is
        // deleted. The size is compared with the cached count again because the file may have
        // changed since it was counted.
        if (count > excess && readRegularFile(path, bytes) && parseBacklog(bytes, queue) && queue.size() == count) {
            std::vector<int> runs = readRuns(runsPathFor(path), count);
            std::vector<PList::Dict> kept(queue.begin() + static_cast<long>(excess), queue.end());
            std::vector<int> keptRuns(runs.begin() + static_cast<long>(excess), runs.end());
            if (writeChunk_internal(kept, keptRuns, path)) {
                total -= excess;
                dropped += excess;
                continue;
            }
        }
        // Also reached when trimming failed: the whole file then goes, even if that drops more
        // than the excess. Its count is part of total, so the subtraction cannot wrap.
        removeFile_internal(path);
        total -= count;
        dropped += count;
    }
    ServiceLog::log("QXDBacklogManager", "dropped the %zu oldest analytics requests over the backlog limit of %zu",
                    dropped, mMaxRequests);
}

void QXDBacklogManager::walk_internal() {
    mBacklogFilePathsIdx = 0;
    mBacklogFilePaths = listBacklogFiles(analyticsFolder());
}

void QXDBacklogManager::removeEmptyFolders_internal(const std::string& filePath) {
    std::string folder = filePath.substr(0, filePath.rfind('/'));
    std::string root = analyticsFolder();
    // At most the day, month and year folders are tried, from the inside out. The size and prefix
    // tests stop the climb at the analytics folder, which itself stays.
    for (int level = 0; level < 3 && folder.size() > root.size() && folder.compare(0, root.size(), root) == 0; ++level) {
        // rmdir removes only an empty folder, which is the test itself.
        if (rmdir(folder.c_str()) != 0) break;
        folder = folder.substr(0, folder.rfind('/'));
    }
}

bool QXDBacklogManager::parseBacklog(const std::string& bytes, std::vector<PList::Dict>& queue) {
    queue.clear();
    PList root;
    if (!PList::read(bytes, root) || !root.is(PList::Type::Array)) return false;
    for (const PList& item : root.arrayValue()) {
        if (!item.is(PList::Type::Dict)) {
            // All or nothing: one item of another type empties the queue, so a caller never sees
            // the front part of a damaged file.
            queue.clear();
            return false;
        }
        queue.push_back(item.dictValue());
    }
    return true;
}

bool QXDBacklogManager::restoreQueueFromBacklog(std::vector<PList::Dict>& queue) {
    std::vector<int> runs;
    return restoreQueueFromBacklog(queue, runs);
}

bool QXDBacklogManager::restoreQueueFromBacklog(std::vector<PList::Dict>& queue, std::vector<int>& runs) {
    queue.clear();
    runs.clear();
    // Files the backlog limit dropped since the walk are passed over.
    for (int walk = 0; walk < 2; ++walk) {
        // The first pass uses what is left of the cached list. If the remaining files are all
        // gone, the second pass lists the folders afresh before giving up.
        if (mBacklogFilePaths.empty() || mBacklogFilePathsIdx >= mBacklogFilePaths.size()) walk_internal();
        while (mBacklogFilePathsIdx < mBacklogFilePaths.size() && !isRegularFile(mBacklogFilePaths[mBacklogFilePathsIdx]))
            ++mBacklogFilePathsIdx;
        if (mBacklogFilePathsIdx < mBacklogFilePaths.size()) break;
    }
    if (mBacklogFilePathsIdx >= mBacklogFilePaths.size()) return false;
    // The cursor moves on before the file is opened, so a file that can be neither read nor
    // deleted does not block the ones after it.
    std::string path = mBacklogFilePaths[mBacklogFilePathsIdx++];
    // This run's own save is in the list when it was written before the walk;
    // restoring it would send requests still queued.
    if (std::find(mSessionFiles.begin(), mSessionFiles.end(), path) != mSessionFiles.end()) return false;
    std::string bytes;
    bool read = readRegularFile(path, bytes);
    bool parsed = read && parseBacklog(bytes, queue);
    // The tries must be read before the removal below, which deletes their file too. After that
    // the caller's lists are the only copy of these requests.
    if (parsed) runs = readRuns(runsPathFor(path), queue.size());
    if (isRegularFile(path)) removeFile_internal(path);
    if (!read) return false;
    if (!parsed) {
        ServiceLog::log("QXDBacklogManager", "deleted a backlog file that is not a list of requests");
        return false;
    }
    return true;
}

}  // namespace Tovik
