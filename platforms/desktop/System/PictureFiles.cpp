/*
 * Finds the folder for the player's pictures and saves pixels there under a number not yet taken.
 * picturesFolder tries the environment, then the desktop's user-dirs.dirs through
 * picturesDirFromUserDirs, then a default under the home folder. writeUniquePng writes a temporary
 * PNG and tries one numbered name after another, by hard link or, where links do not work, through
 * copyExclusive. Both ways fail with EEXIST on a taken name, and that errno is what moves the
 * search to the next number.
 */
#include "PictureFiles.h"

#include "Graphics/Textures/PngWriter.h"
#include "Utilities/Logger.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace Tovik {

using Quendal::Logger;

namespace PictureFiles {

namespace {

const char* const kPictureFilesTag = "PictureFiles";
const int kMaxPictureNumber = 100000;

// A variable that is unset, empty or a relative path gives an empty string, so callers test for
// empty() alone.
std::string absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] == '/' ? std::string(value) : std::string();
}

// Errors of link() that say the file system has no hard links, not that the name is taken.
bool noLinks(int error) { return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK; }

// Copies the file at from to the new name to, which must not exist: -1 with
// errno when it does or the copy fails (the half copy removed).
int copyExclusive(const char* from, const char* to) {
    const int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return -1;
    const int out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        // close() may change errno, and the caller needs the one from open(): EEXIST there means
        // "try the next number".
        const int error = errno;
        close(in);
        errno = error;
        return -1;
    }
    char buffer[64 * 1024];
    bool good = true;
    // A read of 0 bytes is the end of the file. A read broken by a signal (EINTR) leaves good true
    // and is tried again.
    for (ssize_t got; good && (got = read(in, buffer, sizeof buffer)) != 0;) {
        if (got < 0) {
            good = errno == EINTR;
            continue;
        }
        // write() may take fewer bytes than asked: with 65536 read and 40000 written, the next
        // turn writes the other 25536 from buffer + 40000.
        for (ssize_t done = 0; good && done < got;) {
            const ssize_t wrote = write(out, buffer + done, size_t(got - done));
            if (wrote < 0 && errno != EINTR) good = false;
            else if (wrote > 0) done += wrote;
        }
    }
    const int error = errno;
    close(in);
    // Some file systems report a failed write only at close, so a failure here spoils the copy
    // too.
    if (close(out) != 0) good = false;
    if (!good) {
        unlink(to);
        errno = error != 0 ? error : EIO;
        return -1;
    }
    return 0;
}

}  // namespace

// Reads the text line by line. With home "/home/a", the value "$HOME/Pics/" becomes
// "/home/a/Pics/" and then loses its end slash; a lone "/" stays. A line that is malformed or not
// usable is passed over and leaves an earlier good one standing.
std::string picturesDirFromUserDirs(const std::string& text, const std::string& home) {
    std::istringstream lines(text);
    std::string found;
    for (std::string line; std::getline(lines, line);) {
        const size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == '#') continue;
        const std::string key = "XDG_PICTURES_DIR=";
        if (line.compare(start, key.size(), key) != 0) continue;
        size_t at = start + key.size();
        if (at >= line.size() || line[at] != '"') continue;
        std::string value;
        bool closed = false;
        for (++at; at < line.size(); ++at) {
            // A backslash takes the next character as it is, so \" does not close the value.
            if (line[at] == '\\' && at + 1 < line.size()) value += line[++at];
            else if (line[at] == '"') {
                closed = true;
                break;
            } else value += line[at];
        }
        if (!closed) continue;
        // As xdg-user-dirs writes it: "$HOME/..." or an absolute path; anything else is skipped.
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            if (home.empty()) continue;
            value = home + value.substr(5);
        } else if (value.empty() || value[0] != '/') {
            continue;
        }
        while (value.size() > 1 && value.back() == '/') value.pop_back();
        found = value;  // the last line wins, as the shell's sourcing of the file would have it
    }
    return found;
}

std::string picturesFolder() {
    if (std::string pictures = absoluteEnv("XDG_PICTURES_DIR"); !pictures.empty()) return pictures;
    const std::string home = absoluteEnv("HOME");
    std::string config = absoluteEnv("XDG_CONFIG_HOME");
    if (config.empty() && !home.empty()) config = home + "/.config";
    if (!config.empty()) {
        std::ifstream file(config + "/user-dirs.dirs", std::ios::binary);
        std::stringstream text;
        // A file that cannot be read leaves the text empty, which names no folder, and the search
        // goes on to the default.
        if (file) text << file.rdbuf();
        if (std::string pictures = picturesDirFromUserDirs(text.str(), home); !pictures.empty()) return pictures;
    }
    return home.empty() ? std::string() : home + "/Pictures";
}

bool writeUniquePng(const std::string& folder, const uint8_t* rgba, int width, int height, std::string* saved,
                    LinkFunction link) {
    if (link == nullptr) link = ::link;
    // The temporary file lies in the same folder because a hard link cannot cross file systems;
    // the process id keeps two running games from writing the same one.
    const std::string temporary = folder + "/.picture-" + std::to_string(getpid()) + ".tmp";
    if (!Quendal::PngWriter::writeRGBA(temporary, rgba, width, height)) return false;
    bool named = false;
    bool copying = false;
    // With picture-1.png and picture-2.png present, the first two tries fail with EEXIST and the
    // third gets picture-3.png.
    for (int n = 1; n <= kMaxPictureNumber && !named; ++n) {
        const std::string name = folder + "/picture-" + std::to_string(n) + ".png";
        int result = copying ? copyExclusive(temporary.c_str(), name.c_str()) : link(temporary.c_str(), name.c_str());
        if (result != 0 && !copying && noLinks(errno)) {
            Logger::printf(kPictureFilesTag, Logger::SEV_INFO, "no hard links in %s: saving by a copy\n",
                           folder.c_str());
            // Stays set for the numbers that follow, so link() is not tried again; the current
            // number is retried at once by a copy.
            copying = true;
            result = copyExclusive(temporary.c_str(), name.c_str());
        }
        if (result == 0) {
            named = true;
            *saved = name;
        } else if (errno != EEXIST) {
            Logger::printf(kPictureFilesTag, Logger::SEV_ERROR, "cannot save a picture in %s: %s\n", folder.c_str(),
                           strerror(errno));
            break;
        }
    }
    // After a link the picture has two names for one file, so removing this one leaves the picture
    // whole.
    unlink(temporary.c_str());
    return named;
}

}  // namespace PictureFiles

}  // namespace Tovik
