/*
 * Checks paths, then creates, moves, deletes and marks files, and validates and fills in the text
 * of a download size. Creating, deleting and marking first ask isOwnPath, which walks the path
 * below GameSettings::UserStoreBasePath one part at a time and turns down symbolic links. That
 * base path therefore has to be set before the checks mean anything: while it is empty, every path
 * counts as lying outside the user folder and passes. Failures come back as return values and log
 * lines. Two process-wide flags are the only state kept here.
 */
#include "ContentFiles.h"

#include "Data/GameSettings.h"
#include "Utilities/Logger.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

using Quendal::Logger;

namespace fs = std::filesystem;

namespace Tovik {

namespace {

bool gServiceConfigured = false;
// Set at the first refusal and never cleared, so marking several folders on such a file system
// still gives one warning.
bool gBackupRefusalLogged = false;

}  // namespace

const char* const ContentFiles::kBackupAttribute = "user.xdg.robots.backup";

namespace {

// folder lies inside the user folder, reached from it through real folders only.
bool insideUserFolder_internal(const std::string& folder) {
    const std::string& user = GameSettings::UserStoreBasePath;
    // The path must continue past the user folder with a slash and at least one more character.
    // With the user folder "/home/u/game", "/home/u/game2/x" shares the prefix but has '2' where
    // the slash must be, and is refused.
    if (user.empty() || folder.size() <= user.size() + 1 || folder.compare(0, user.size(), user) != 0 ||
        folder[user.size()] != '/')
        return false;
    // Tests each level in turn: for "/a/b" below the user folder it looks at a, then a/b. The user
    // folder itself is not tested, so it may be a link.
    std::string path = user;
    size_t start = user.size() + 1;
    while (start < folder.size()) {
        size_t end = folder.find('/', start);
        if (end == std::string::npos) end = folder.size();
        const std::string part = folder.substr(start, end - start);
        // A ".." could climb out of the user folder although the text still begins with it, so
        // such parts are refused before the disk is asked.
        if (part.empty() || part == "." || part == "..") return false;
        path += "/" + part;
        struct stat info;
        // lstat reports the link itself where stat would report its target, so a link to a folder
        // fails S_ISDIR. A part that does not exist fails too.
        if (lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
        start = end + 1;
    }
    return true;
}

// Below the user folder, though not necessarily through real folders.
bool belowUserFolder_internal(const std::string& path) {
    const std::string& user = GameSettings::UserStoreBasePath;
    return !user.empty() && path.size() > user.size() + 1 && path.compare(0, user.size(), user) == 0 &&
           path[user.size()] == '/';
}

// The folder a path lies in: the user folder itself or one inside it reached through real folders.
bool inOwnFolder_internal(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return false;
    const std::string parent = path.substr(0, slash);
    // The user folder needs its own comparison because insideUserFolder_internal is false for the
    // folder itself.
    return parent == GameSettings::UserStoreBasePath || insideUserFolder_internal(parent);
}

}  // namespace

bool ContentFiles::exists(const std::string& path) {
    struct stat info;
    // lstat also succeeds for a link whose target is gone, so a dangling link counts as existing.
    return !path.empty() && lstat(path.c_str(), &info) == 0;
}

bool ContentFiles::isFolder(const std::string& path) {
    struct stat info;
    // stat follows links, so a link to a folder is a folder here; the question of ownership is
    // left to isOwnPath.
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ContentFiles::isOwnPath(const std::string& path) {
    // The user folder itself is not below itself, so it passes here like any path outside it.
    if (!belowUserFolder_internal(path)) return true;
    struct stat info;
    if (!inOwnFolder_internal(path)) return false;
    // A last part that does not exist yet is accepted, which lets createFolder ask before it makes
    // the folder.
    return lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode);
}

bool ContentFiles::createFolder(const std::string& path) {
    if (!isOwnPath(path)) {
        Logger::printf("ContentFiles", Logger::SEV_ERROR, "%s is reached through a link of the player's; not made\n",
                       path.c_str());
        return false;
    }
    if (isFolder(path)) return true;
    // mkdir also fails when something made the folder after the test above; the second look turns
    // that case into success. A missing parent still gives false.
    return mkdir(path.c_str(), 0755) == 0 || isFolder(path);
}

bool ContentFiles::removeLogged(const char* tag, const std::string& path) {
    // Nothing to delete is success without a log line, so a deletion can be repeated.
    if (!exists(path)) return true;
    if (!isOwnPath(path)) {
        Logger::printf(tag, Logger::SEV_ERROR, "%s is a link of the player's or reached through one; not deleted\n",
                       path.c_str());
        return false;
    }
    std::error_code ec;
    // remove_all deletes a link found below the path without following it, so the link's target
    // stays. The error_code form reports file system errors through ec instead of throwing.
    fs::remove_all(path, ec);
    if (ec) {
        Logger::printf(tag, Logger::SEV_ERROR, "Error deleting file %s: %s\n", path.c_str(), ec.message().c_str());
        return false;
    }
    Logger::printf(tag, Logger::SEV_INFO, "Deleted file %s\n", path.c_str());
    return true;
}

bool ContentFiles::move(const std::string& from, const std::string& to, std::string* errorText) {
    std::error_code ec;
    // On POSIX a rename replaces an existing file at the target and fails between two file
    // systems; there is no fallback to copying.
    fs::rename(from, to, ec);
    if (ec && errorText != nullptr) *errorText = ec.message();
    return !ec;
}

void ContentFiles::setDoNotBackup(const char* tag, const std::string& folder) {
    Logger::printf(tag, Logger::SEV_DEBUG, "Setting permissions for files in folder: %s\n", folder.c_str());
    if (!isOwnPath(folder)) {
        Logger::printf(tag, Logger::SEV_WARN, "%s is a link of the player's or reached through one; nothing marked\n",
                       folder.c_str());
        return;
    }
    std::error_code ec;
    // With no options given the iterator does not descend into linked folders, so what a link
    // leads to is never visited.
    fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec);
    if (ec) {
        // A folder that does not exist also sets ec, but it has nothing to mark and is passed over
        // silently.
        if (isFolder(folder)) Logger::printf(tag, Logger::SEV_ERROR, "ERROR - %s\n", ec.message().c_str());
        return;
    }
    static const char kValue[] = "false";
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            Logger::printf(tag, Logger::SEV_ERROR, "ERROR - %s\n", ec.message().c_str());
            return;
        }
        const std::string path = it->path().string();
        // A link is the player's, and so is what it leads to.
        if (it->is_symlink(ec)) continue;
        // The size leaves out the terminating zero, so five bytes are stored. Flags of 0 create
        // the attribute or replace one that is there, so marking a folder again works.
        if (lsetxattr(path.c_str(), kBackupAttribute, kValue, sizeof(kValue) - 1, 0) == 0) continue;
        // These two errors are taken as the answer for the whole file system, so the walk ends.
        // Other errors are logged for their path and the walk goes on.
        if (errno == ENOTSUP || errno == EPERM) {
            if (!gBackupRefusalLogged) {
                gBackupRefusalLogged = true;
                Logger::printf(tag, Logger::SEV_WARN, "this file system keeps no backup attribute (%s); ignored\n",
                               std::strerror(errno));
            }
            return;
        }
        Logger::printf(tag, Logger::SEV_ERROR, "Error setting permissions for file: %s\n", path.c_str());
    }
}

bool ContentFiles::serviceConfigured() { return gServiceConfigured; }

void ContentFiles::setServiceConfigured(bool configured) { gServiceConfigured = configured; }

// Walks the text and counts directives. In "%.1f MB" the '%' leads to the '.', one digit is read,
// and the 'f' makes the count 1. Flags and widths, as in "%5f", are refused.
bool ContentFiles::isSizeFormat(const std::string& text) {
    int directives = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') continue;
        ++i;
        // "%%" prints a percent sign and reads no argument, so both characters are passed over
        // uncounted.
        if (i < text.size() && text[i] == '%') continue;
        if (i < text.size() && text[i] == '.') {
            size_t digits = 0;
            // Reading stops at a third digit, which is enough to refuse the precision: "%.12f"
            // passes, "%.123f" and "%.f" do not.
            while (i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1])) && digits < 3) {
                ++i;
                ++digits;
            }
            if (digits == 0 || digits > 2) return false;
            ++i;
        }
        // The length test also catches a text that ends in a lone '%' or in an unfinished "%.1".
        if (i >= text.size() || (text[i] != 'f' && text[i] != 'g')) return false;
        ++directives;
    }
    return directives == 1;
}

std::string ContentFiles::formatSize(const std::string& format, double megabytes) {
    const bool usable = isSizeFormat(format);
    if (!usable) {
        Logger::printf("TovikGameViewController", Logger::SEV_ERROR,
                       "download size text is not a format of one number; \"%%.1f MB\" used\n");
    }
    const char* pattern = usable ? format.c_str() : "%.1f MB";
    // The first call only measures. For 12.34 and "%.1f MB" the result is "12.3 MB": length 7, a
    // buffer of 8 for the terminating zero, then cut back to 7.
    const int length = std::snprintf(nullptr, 0, pattern, megabytes);
    if (length <= 0) return std::string();
    std::string out(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(out.data(), out.size(), pattern, megabytes);
    out.resize(static_cast<size_t>(length));
    return out;
}

}  // namespace Tovik
