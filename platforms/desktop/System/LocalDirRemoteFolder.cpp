#include "LocalDirRemoteFolder.h"

#include "Utilities/Logger.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>

using Quendal::Logger;

namespace Tovik {

namespace fs = std::filesystem;

namespace {

const char* const kLocalDirRemoteFolderTag = "Shell";

double modifiedSeconds(const struct stat& info) {
    return double(info.st_mtim.tv_sec) + double(info.st_mtim.tv_nsec) * 1e-9;
}

bool insideFolder(const fs::path& candidate, const std::string& folder) {
    const std::string text = candidate.generic_string();
    return text == folder || (text.size() > folder.size() && text.compare(0, folder.size(), folder) == 0 &&
                              text[folder.size()] == '/');
}

// Copies source into destination byte for byte; false when either side fails.
bool copyBytes(const std::string& source, const std::string& destination) {
    std::ifstream in(source, std::ios::binary);
    if (!in) return false;
    std::ofstream out(destination, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // Inserting an empty stream buffer marks the output failed: an empty
    // file (a tweak file the developer emptied) is copied as the empty file
    // it is.
    if (in.peek() != std::ifstream::traits_type::eof()) out << in.rdbuf();
    out.flush();
    return bool(out) && !in.bad();
}

// The process's file mode mask, read without changing it (umask() can only
// be read by setting it, which another thread's new file could catch).
mode_t processUmask() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        unsigned mask = 0;
        if (std::sscanf(line.c_str(), "Umask: %o", &mask) == 1) return mode_t(mask & 0777);
    }
    return 022;
}

}  // namespace

LocalDirRemoteFolder::LocalDirRemoteFolder(const std::string& folder, const std::string& rootPath)
    : mRootPath(rootPath) {
    std::error_code error;
    const fs::path canonical = fs::canonical(folder, error);
    mLinked = !error && fs::is_directory(canonical, error) && access(canonical.c_str(), R_OK | X_OK) == 0;
    if (mLinked) mFolder = canonical.generic_string();
    else
        Logger::printf(kLocalDirRemoteFolderTag, Logger::SEV_ERROR, "remote folder %s is not a readable folder\n",
                       folder.c_str());
}

void LocalDirRemoteFolder::startLinking() {
    // A local folder has no sign-in: it is there or it is not.
    if (mDelegate != nullptr) mDelegate->remoteSignInFailed("the remote folder is not a readable folder");
}

bool LocalDirRemoteFolder::resolve(const std::string& remotePath, std::string* localPath, std::string* reason) const {
    if (!mLinked) {
        *reason = "not linked";
        return false;
    }
    std::string rest;
    if (remotePath == mRootPath) {
        rest.clear();
    } else if (remotePath.size() > mRootPath.size() && remotePath.compare(0, mRootPath.size(), mRootPath) == 0 &&
               remotePath[mRootPath.size()] == '/') {
        rest = remotePath.substr(mRootPath.size() + 1);
    } else {
        *reason = "outside the remote root";
        return false;
    }
    fs::path local(mFolder);
    size_t start = 0;
    while (start <= rest.size()) {
        size_t slash = rest.find('/', start);
        if (slash == std::string::npos) slash = rest.size();
        const std::string segment = rest.substr(start, slash - start);
        start = slash + 1;
        if (segment.empty() || segment == ".") continue;
        if (segment == "..") {
            *reason = "a \"..\" segment";
            return false;
        }
        local /= segment;
    }
    // Links are followed as far as the path exists; whatever they reach must
    // still be inside the folder.
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(local, error);
    if (error || !insideFolder(resolved, mFolder)) {
        *reason = "leaves the remote folder";
        return false;
    }
    *localPath = resolved.generic_string();
    return true;
}

void LocalDirRemoteFolder::loadMetadata(const std::string& path) {
    std::string local, reason;
    struct stat info;
    if (!resolve(path, &local, &reason) || (reason = "not found", stat(local.c_str(), &info) != 0)) {
        Logger::printf(kLocalDirRemoteFolderTag, Logger::SEV_DEBUG, "remote metadata of %s refused: %s\n", path.c_str(),
                       reason.c_str());
        if (mDelegate != nullptr) mDelegate->remoteMetadataFailed(path, reason);
        return;
    }
    RemoteMetadata metadata;
    metadata.path = path;
    metadata.isDirectory = S_ISDIR(info.st_mode);
    metadata.modified = modifiedSeconds(info);
    if (metadata.isDirectory) {
        std::error_code error;
        for (fs::directory_iterator it(local, error), end; !error && it != end; it.increment(error)) {
            struct stat child;
            if (stat(it->path().c_str(), &child) != 0) continue;
            RemoteMetadata entry;
            entry.path = path + "/" + it->path().filename().string();
            entry.isDirectory = S_ISDIR(child.st_mode);
            entry.modified = modifiedSeconds(child);
            metadata.children.push_back(entry);
        }
        // Half a listing would be cached as the whole folder.
        if (error) {
            Logger::printf(kLocalDirRemoteFolderTag, Logger::SEV_ERROR, "remote folder %s could not be listed: %s\n",
                           path.c_str(), error.message().c_str());
            if (mDelegate != nullptr) mDelegate->remoteMetadataFailed(path, "could not be listed");
            return;
        }
        // A listing's order is arbitrary on Linux; answers repeat from run to run.
        std::sort(metadata.children.begin(), metadata.children.end(),
                  [](const RemoteMetadata& a, const RemoteMetadata& b) { return a.path < b.path; });
    }
    if (mDelegate != nullptr) mDelegate->remoteMetadataLoaded(metadata);
}

void LocalDirRemoteFolder::loadFile(const std::string& path, const std::string& localPath) {
    std::string local, reason;
    struct stat info;
    bool loaded = resolve(path, &local, &reason);
    if (loaded && (stat(local.c_str(), &info) != 0 || !S_ISREG(info.st_mode))) {
        reason = "not a file";
        loaded = false;
    }
    if (loaded && !copyBytes(local, localPath)) {
        reason = "could not be copied";
        loaded = false;
    }
    if (mDelegate == nullptr) return;
    if (loaded) mDelegate->remoteFileLoaded(localPath);
    else mDelegate->remoteFileFailed(path, localPath, reason);
}

void LocalDirRemoteFolder::uploadFile(const std::string& localPath, const std::string& folder,
                                      const std::string& name) {
    std::string local, reason;
    const std::string remote = folder + "/" + name;
    bool done = !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
    if (!done) reason = "not a file name";
    else done = resolve(remote, &local, &reason);
    std::error_code error;
    if (done) {
        fs::create_directories(fs::path(local).parent_path(), error);
        // The folders made may not have been links, but check the made path again.
        std::string again;
        done = !error && resolve(remote, &again, &reason) && again == local;
        if (!done && reason.empty()) reason = "could not make its folder";
    }
    if (done) {
        std::string staging = local + ".XXXXXX";
        const int fd = mkstemp(staging.data());
        // mkstemp makes the file private; the copy gets the mode any file the
        // developer saves there would get.
        done = fd >= 0 && fchmod(fd, 0666 & ~processUmask()) == 0;
        if (fd >= 0) close(fd);
        done = done && copyBytes(localPath, staging) && std::rename(staging.c_str(), local.c_str()) == 0;
        if (!done) {
            reason = "could not be written";
            if (fd >= 0) std::remove(staging.c_str());
        }
    }
    if (mDelegate == nullptr) return;
    if (done) mDelegate->remoteUploadFinished(remote, localPath);
    else mDelegate->remoteUploadFailed(remote + ": " + reason);
}

}  // namespace Tovik
