#pragma once

#include <string>

namespace Tovik {

// File chores shared by the content service and its asset managers: folders
// made one level at a time, logged deletions and moves, the freedesktop
// backup exclusion, and the question whether the service may be asked at all.
// Every call is made on the main thread.
//
// The game makes no symbolic links, so a link below the user folder
// (GameSettings::UserStoreBasePath) is the player's: nothing is created,
// marked or deleted through one, and none is removed. A path below the user
// folder is the game's own only when every part of it below the user folder
// is a real folder (its last part may be a file); the calls that write refuse
// any other path there with a log line. Paths outside the user folder are
// the caller's business.
class ContentFiles {
public:
    static bool exists(const std::string& path);
    static bool isFolder(const std::string& path);
    // False for a path below the user folder that is not the game's own.
    static bool isOwnPath(const std::string& path);
    // Makes the folder without its parents; true when it exists afterwards
    // as a folder of the game's own.
    static bool createFolder(const std::string& path);
    // Removes a file or a folder with everything below it, when it exists,
    // logging "Deleted file %s" or "Error deleting file %s: %s" under tag.
    // True when nothing is left there; false, logged, for a path that is not
    // the game's own, which is left as it is.
    static bool removeLogged(const char* tag, const std::string& path);
    // False, with errorText set, when the move failed.
    static bool move(const std::string& from, const std::string& to, std::string* errorText);

    // Marks every path below folder (not the folder itself) as excluded from
    // backups with the attribute "user.xdg.robots.backup" = "false": the
    // game's own files only, so nothing when the folder is not the game's
    // own, and no link below it nor anything it leads to. A file system that
    // refuses extended attributes (ENOTSUP, EPERM) is logged once per
    // process and otherwise ignored.
    static void setDoNotBackup(const char* tag, const std::string& folder);
    static const char* const kBackupAttribute;

    // The shell asks the asset-delivery service only when its settings named
    // a root; without one, each request is skipped with a log line.
    static bool serviceConfigured();
    static void setServiceConfigured(bool configured);

    // "%.1f MB" unless the table's text is a format with exactly one float
    // directive (%f, %.Nf, %g, %.Ng) and no other "%" but "%%": the text may
    // come from a downloaded table, and a stray directive would read
    // arguments that are not there.
    static bool isSizeFormat(const std::string& text);
    static std::string formatSize(const std::string& format, double megabytes);
};

}  // namespace Tovik
