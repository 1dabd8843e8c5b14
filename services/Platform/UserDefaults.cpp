/*
 * Holds typed settings in one JSON object behind a mutex, read from disk once and written back
 * only on request. The constructor loads the file; after that the getters and setters work on
 * mValues alone, and synchronize() turns it into text for AtomicFile. The shared store fixes its
 * path at the first standard() call, so setStandardPath(), or the environment's library folder,
 * must be set before that.
 */
#include "Platform/UserDefaults.h"

#include "Platform/AtomicFile.h"
#include "Platform/ServiceEnvironment.h"
#include "Platform/ServiceLog.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>


namespace Tovik {

namespace {

// A function-local static is built on first use, so the path can be set even while other globals
// are being constructed. Empty means that no path was chosen.
std::string& standardPath() {
    static std::string path;
    return path;
}

std::string corruptName(const std::string& path) {
    time_t now = time(nullptr);
    struct tm parts;
    gmtime_r(&now, &parts);
    char stamp[32];
    strftime(stamp, sizeof(stamp), "%Y%m%dT%H%M%SZ", &parts);
    std::string name = path + ".corrupt-" + stamp;
    // Two corrupt files within one second keep apart.
    for (int i = 1; std::filesystem::exists(name); ++i) name = path + ".corrupt-" + stamp + "-" + std::to_string(i);
    return name;
}

}  // namespace

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults(standardPath().empty()
                                     ? ServiceEnvironment::shared().libraryFolder + "/UserDefaults.json"
                                     : standardPath());
    return defaults;
}

void UserDefaults::setStandardPath(const std::string& path) { standardPath() = path; }

// The store starts as an empty object rather than JSON null, so a missing file leaves the same
// kind of value as a loaded one.
UserDefaults::UserDefaults(const std::string& path) : mPath(path), mValues(nlohmann::json::object()) { load_internal(); }

void UserDefaults::load_internal() {
    std::ifstream in(mPath, std::ios::binary);
    // A file that cannot be opened counts as a first run: the store stays empty and nothing is
    // moved aside.
    if (mPath.empty() || !in) return;
    std::stringstream text;
    text << in.rdbuf();
    // The parser itself keeps its own stack; only the depth it saw is noted.
    int deepest = 0;
    const nlohmann::json::parser_callback_t depth = [&deepest](int level, nlohmann::json::parse_event_t,
                                                               nlohmann::json&) {
        if (level > deepest) deepest = level;
        return true;
    };
    // The last argument turns exceptions off, so malformed text comes back as a discarded value.
    // The callback returns true throughout, so it measures depth without filtering anything.
    nlohmann::json parsed = nlohmann::json::parse(text.str(), depth, false);
    if (!parsed.is_discarded() && parsed.is_object() && deepest <= kMaxDepth) {
        mValues = std::move(parsed);
        return;
    }
    in.close();
    std::string aside = corruptName(mPath);
    std::error_code ec;
    // With an error code the rename does not throw; a failed move only changes the log line.
    std::filesystem::rename(mPath, aside, ec);
    ServiceLog::log("UserDefaults", "%s is not a settings file; moved to %s%s and starting empty", mPath.c_str(),
                    aside.c_str(), ec ? " failed" : "");
}

bool UserDefaults::hasKey(const std::string& key) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mValues.contains(key);
}

bool UserDefaults::boolForKey(const std::string& key, bool fallback) const {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mValues.find(key);
    return it != mValues.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// Only numbers stored as integers count: 3 is returned, but 3.0 is a floating-point value and
// gives the fallback.
int64_t UserDefaults::integerForKey(const std::string& key, int64_t fallback) const {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mValues.find(key);
    return it != mValues.end() && it->is_number_integer() ? it->get<int64_t>() : fallback;
}

// Accepts integers too, so a stored 5 reads as 5.0.
double UserDefaults::doubleForKey(const std::string& key, double fallback) const {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mValues.find(key);
    return it != mValues.end() && it->is_number() ? it->get<double>() : fallback;
}

std::string UserDefaults::stringForKey(const std::string& key, const std::string& fallback) const {
    std::lock_guard<std::mutex> lock(mMutex);
    auto it = mValues.find(key);
    return it != mValues.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Like the other setters, this adds the key or replaces its value along with its type: after
// setBool(), integerForKey() on the same key gives its fallback.
void UserDefaults::setBool(const std::string& key, bool value) {
    std::lock_guard<std::mutex> lock(mMutex);
    mValues[key] = value;
}

void UserDefaults::setInteger(const std::string& key, int64_t value) {
    std::lock_guard<std::mutex> lock(mMutex);
    mValues[key] = value;
}

// JSON has no NaN or infinity; dump() writes them as null, so after a reload the getter gives its
// fallback.
void UserDefaults::setDouble(const std::string& key, double value) {
    std::lock_guard<std::mutex> lock(mMutex);
    mValues[key] = value;
}

void UserDefaults::setString(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(mMutex);
    mValues[key] = value;
}

void UserDefaults::removeObject(const std::string& key) {
    std::lock_guard<std::mutex> lock(mMutex);
    mValues.erase(key);
}

bool UserDefaults::synchronize() {
    std::string bytes;
    {
        // The lock covers only the conversion to text, so other threads are not held up by the
        // disk. A change made after it waits for the next call.
        std::lock_guard<std::mutex> lock(mMutex);
        // Invalid UTF-8 in a value is replaced rather than failing the whole save.
        bytes = mValues.dump(1, '\t', false, nlohmann::json::error_handler_t::replace);
    }
    std::error_code ec;
    std::filesystem::path target(mPath);
    // A bare file name has no parent to create. An error here is not checked, as the write below
    // reports the outcome.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    const bool ok = AtomicFile::write(mPath, bytes);
    if (!ok) ServiceLog::log("UserDefaults", "could not write %s", mPath.c_str());
    return ok;
}

}  // namespace Tovik
