// Remote paths of the developer tools' folder (--dev-remote), one a line, as
// the level browser, the file handler and uploads hand them over. A path
// accepted must resolve inside the folder; anything else is a finding.

#include "FuzzTarget.h"

#include "System/LocalDirRemoteFolder.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace {

std::string gMadeFolder;

void removeMadeFolder() {
    std::error_code error;
    std::filesystem::remove_all(gMadeFolder, error);
}

// A folder with one way out (a link to its parent) and one way in (a link
// to its own sub-folder), made once for the whole run and removed at exit.
const std::string& remoteFolder() {
    static const std::string folder = [] {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "tovik-fuzz-remote-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) return std::string();
        gMadeFolder = pattern;
        std::atexit(removeMadeFolder);
        const fs::path root = fs::path(pattern) / "remote";
        std::error_code error;
        fs::create_directories(root / "Content/Tovik/Levels", error);
        fs::create_symlink(fs::path(pattern), root / "Content/out", error);
        fs::create_symlink(root / "Content/Tovik", root / "Content/alias", error);
        return fs::canonical(root, error).string();
    }();
    return folder;
}

}  // namespace

TOVIK_FUZZ_TARGET(remote_path) {
    const std::string& folder = remoteFolder();
    if (folder.empty()) return 0;
    static Tovik::LocalDirRemoteFolder remote(folder, "/org.tovik.desktop");
    std::istringstream lines(std::string(reinterpret_cast<const char*>(data), size));
    for (std::string line; std::getline(lines, line);) {
        std::string local, reason;
        if (!remote.resolve(line, &local, &reason)) continue;
        if (local != folder && local.compare(0, folder.size() + 1, folder + "/") != 0) std::abort();
    }
    return 0;
}
