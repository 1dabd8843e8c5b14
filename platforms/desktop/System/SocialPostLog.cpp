/*
 * Turns one share into a time-stamped JSON line and, when there is one, a PNG beside it. record
 * makes sure the folder exists, sorts the values by their prefix, writes the picture and appends
 * the line last, so a line names a picture only once that picture has been written. Nothing is
 * remembered between calls: the next free picture number is found by looking in the folder each
 * time.
 */
#include "SocialPostLog.h"

#include "Graphics/Textures/PngWriter.h"
#include "Utilities/Logger.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace Tovik {

using Quendal::Logger;

namespace {

const char* const kSocialPostLogTag = "Social";

// Only a lower-case prefix counts, so a sentence with a link in its middle stays a text.
bool isAddress(const std::string& value) {
    return value.rfind("http://", 0) == 0 || value.rfind("https://", 0) == 0;
}

std::string isoTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// Creates one level only: the parent has to exist. A path that exists counts only if it is a
// folder, and a new one is open to its owner alone.
bool makeFolder(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    return mkdir(path.c_str(), 0700) == 0;
}

}  // namespace

bool SocialPostLog::record(const std::string& kind, const std::map<std::string, std::string>& values,
                           const SocialPicture* capture) {
    if (!makeFolder(mFolder)) {
        Logger::printf(kSocialPostLogTag, Logger::SEV_ERROR, "cannot make the social folder %s: %s\n", mFolder.c_str(),
                       std::strerror(errno));
        return false;
    }
    nlohmann::json line = {{"time", isoTimeNow()}, {"kind", kind}, {"texts", nlohmann::json::object()},
                           {"addresses", nlohmann::json::object()}};
    for (const auto& [key, value] : values) line[isAddress(value) ? "addresses" : "texts"][key] = value;

    std::string picturePath;
    if (capture != nullptr && !capture->empty()) {
        // The lowest free number keeps the names short and never overwrites a
        // capture an earlier line names.
        for (int n = 1; n < 1000000; ++n) {
            // With captures 1 and 3 present, n = 2 is taken.
            const std::string name = "capture-" + std::to_string(n) + ".png";
            struct stat info;
            if (stat((mFolder + "/" + name).c_str(), &info) != 0) {
                picturePath = mFolder + "/" + name;
                line["capture"] = name;
                break;
            }
        }
        if (picturePath.empty() ||
            !Quendal::PngWriter::writeRGBA(picturePath, capture->rgba.data(), capture->width, capture->height)) {
            Logger::printf(kSocialPostLogTag, Logger::SEV_ERROR, "the %s's picture could not be written\n",
                           kind.c_str());
            return false;
        }
    }

    // An indent of -1 keeps the record on one line, since line breaks inside values are escaped;
    // replace puts U+FFFD for invalid UTF-8, where the default handler would throw.
    const std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    const int fd = open(postsPath().c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    // A short write counts as a failure too.
    bool written = fd >= 0 && write(fd, text.data(), text.size()) == ssize_t(text.size());
    if (fd >= 0 && close(fd) != 0) written = false;
    if (!written) {
        Logger::printf(kSocialPostLogTag, Logger::SEV_ERROR, "cannot append to %s: %s\n", postsPath().c_str(),
                       std::strerror(errno));
        if (!picturePath.empty()) unlink(picturePath.c_str());
        return false;
    }
    return true;
}

}  // namespace Tovik
