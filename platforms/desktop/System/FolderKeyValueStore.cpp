/*
 * Keeps text values as one framed file per key in a folder and notices when other writers change
 * them. setString only fills mPending; synchronize writes those values out and records each in
 * mKnown, the last seen stamp and text of every key. pollForChanges compares the folder with
 * mKnown, updates it and posts the keys that differ. Reads prefer mPending, then go to the file,
 * and record what they saw in mKnown too.
 */
#include "FolderKeyValueStore.h"

#include "Platform/AtomicFile.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "Platform/PList.h"
#include "Utilities/Logger.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

using Quendal::Logger;

namespace Tovik {

const char* const CloudKeyValueStore::kDidChangeExternallyNotification =
    "NSUbiquitousKeyValueStoreDidChangeExternallyNotification";
const char* const CloudKeyValueStore::kChangedKeysKey = "NSUbiquitousKeyValueStoreChangedKeysKey";

namespace {

const char* const kFolderKeyValueStoreTag = "Cloud";
const char* const kHeader = "tovik-kv 1 ";

// The value "hi" becomes "tovik-kv 1 2", a newline and "hi".
std::string framed(const std::string& value) {
    return kHeader + std::to_string(value.size()) + "\n" + value;
}

// The value of a framed file; false when the header is not ours or the byte
// count is not the file's.
bool unframed(const std::string& bytes, std::string* value) {
    const std::string header(kHeader);
    if (bytes.compare(0, header.size(), header) != 0) return false;
    const size_t newline = bytes.find('\n', header.size());
    // At least one digit and at most eight: enough for the 1048576 byte limit, and too few for
    // count to overflow.
    if (newline == std::string::npos || newline == header.size() || newline - header.size() > 8) return false;
    size_t count = 0;
    for (size_t i = header.size(); i < newline; ++i) {
        if (bytes[i] < '0' || bytes[i] > '9') return false;
        count = count * 10 + size_t(bytes[i] - '0');
    }
    // For the framed "hi" the file has 15 bytes and the newline is at 12, so 15 - 12 - 1 = 2
    // matches the count. A file cut short or with bytes added fails here.
    if (bytes.size() - newline - 1 != count) return false;
    *value = bytes.substr(newline + 1);
    return true;
}

}  // namespace

FolderKeyValueStore::FolderKeyValueStore(const std::string& folder, MainQueue* mainQueue)
    : mFolder(folder), mMainQueue(mainQueue != nullptr ? *mainQueue : MainQueue::shared()) {
    std::error_code error;
    std::filesystem::create_directories(mFolder, error);
    if (error)
        Logger::printf(kFolderKeyValueStoreTag, Logger::SEV_ERROR, "could not make the cloud folder %s\n",
                       mFolder.c_str());
    // What is there now is where this device starts; only later changes are news.
    pollForChanges();
    // Started after the first poll on purpose: while mTimer is 0, pollForChanges fills mKnown but
    // posts nothing.
    mTimer = mMainQueue.addTimer(mMainQueue.now() + kPollSeconds, kPollSeconds, [this] { pollForChanges(); });
}

FolderKeyValueStore::~FolderKeyValueStore() {
    // The timer's callback captures this, so it must not outlive the store.
    if (mTimer != 0) mMainQueue.invalidate(mTimer);
}

// With dots and slashes ruled out, a key is always a plain file name directly inside mFolder.
bool FolderKeyValueStore::isValidKey(const std::string& key) {
    if (key.empty() || key.size() > 64) return false;
    for (char c : key) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        if (!letter) return false;
    }
    return true;
}

std::string FolderKeyValueStore::pathOf_internal(const std::string& key) const {
    return mFolder + "/" + key;
}

bool FolderKeyValueStore::statFile_internal(const std::string& path, Known* seen) {
    struct stat info;
    // Anything but a regular file, such as a directory, counts as absent. The values set here
    // equal those of a fresh Known, so a key never seen and still missing shows no change.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        seen->present = false;
        seen->size = -1;
        seen->modified = 0;
        return false;
    }
    seen->present = true;
    seen->size = int64_t(info.st_size);
    seen->modified = int64_t(info.st_mtim.tv_sec) * 1000000000 + int64_t(info.st_mtim.tv_nsec);
    return true;
}

bool FolderKeyValueStore::readFile_internal(const std::string& key, std::string* value, Known* seen) {
    const std::string path = pathOf_internal(key);
    if (!statFile_internal(path, seen)) return false;
    // Checked on the size alone, before the file is loaded. The 64 spare bytes leave room for the
    // header, which takes at most 20: 11 of prefix, 8 digits and the newline.
    if (seen->size > int64_t(kMaxValueBytes + 64)) {
        Logger::printf(kFolderKeyValueStoreTag, Logger::SEV_ERROR,
                       "refused %s: %lld bytes is over the 1 MiB a value may have\n", path.c_str(),
                       (long long)seen->size);
        return false;
    }
    std::string bytes;
    if (!AtomicFile::read(path, bytes)) {
        Logger::printf(kFolderKeyValueStoreTag, Logger::SEV_ERROR, "could not read %s\n", path.c_str());
        return false;
    }
    if (!unframed(bytes, value) || value->size() > kMaxValueBytes) {
        Logger::printf(kFolderKeyValueStoreTag, Logger::SEV_ERROR,
                       "refused %s: not a whole value (half written or not ours)\n", path.c_str());
        return false;
    }
    return true;
}

bool FolderKeyValueStore::stringForKey(const std::string& key, std::string* value) {
    // A value set but not yet written hides the file, whatever another device has put there.
    const auto pending = mPending.find(key);
    if (pending != mPending.end()) {
        *value = pending->second;
        return true;
    }
    if (!isValidKey(key)) return false;
    Known seen;
    std::string text;
    const bool found = readFile_internal(key, &text, &seen);
    seen.readable = found;
    seen.text = text;
    // Failures are recorded as well. A change first met by this read becomes known, so the next
    // poll does not report it.
    mKnown[key] = seen;
    if (found) *value = text;
    return found;
}

void FolderKeyValueStore::setString(const std::string& key, const std::string& value) {
    if (!isValidKey(key)) {
        Logger::printf(kFolderKeyValueStoreTag, Logger::SEV_ERROR,
                       "refused the key \"%s\": only letters, digits and _ name a file\n", key.substr(0, 64).c_str());
        return;
    }
    mPending[key] = value;
}

bool FolderKeyValueStore::synchronize() {
    bool all = true;
    for (auto it = mPending.begin(); it != mPending.end();) {
        const std::string& key = it->first;
        const std::string& value = it->second;
        if (value.size() > kMaxValueBytes) {
            Logger::printf(kFolderKeyValueStoreTag, Logger::SEV_ERROR,
                           "refused %s: %zu bytes is over the 1 MiB a value may have\n", key.c_str(), value.size());
            // Dropped, since the same value would be refused at every later call.
            it = mPending.erase(it);
            all = false;
            continue;
        }
        const std::string path = pathOf_internal(key);
        // On failure the entry stays in mPending, and the loop goes on to the remaining keys.
        if (!AtomicFile::write(path, framed(value))) {
            Logger::printf(kFolderKeyValueStoreTag, Logger::SEV_ERROR,
                           "could not write %s; it is tried again at the next synchronize\n", path.c_str());
            all = false;
            ++it;
            continue;
        }
        Known written;
        // Takes the stamp of the file just written, so the next poll finds it unchanged and does
        // not report our own write.
        statFile_internal(path, &written);
        written.readable = true;
        written.text = value;
        mKnown[key] = written;
        // Must come last: key and value refer into the entry erased here.
        it = mPending.erase(it);
    }
    return all;
}

std::vector<std::string> FolderKeyValueStore::pollForChanges() {
    std::vector<std::string> changed;
    std::map<std::string, bool> keys;
    std::error_code error;
    // The error-code forms end the loop instead of throwing when the folder cannot be listed.
    for (std::filesystem::directory_iterator it(mFolder, error), end; !error && it != end; it.increment(error)) {
        const std::string key = it->path().filename().string();
        if (isValidKey(key)) keys[key] = true;
    }
    // Files that have gone are no longer listed by the folder, so keys last seen present are added
    // to be checked too.
    for (const auto& [key, known] : mKnown) {
        if (known.present) keys.emplace(key, true);
    }
    for (const auto& entry : keys) {
        const std::string& key = entry.first;
        Known& known = mKnown[key];
        Known now;
        statFile_internal(pathOf_internal(key), &now);
        // An unchanged stamp skips the read, so a quiet folder costs one stat per key.
        if (now.present == known.present && now.size == known.size && now.modified == known.modified) continue;
        std::string text;
        now.readable = now.present && readFile_internal(key, &text, &now);
        now.text = text;
        // A file we cannot read keeps its stamp, so it is not read again until it moves.
        const bool differs = now.readable ? (!known.readable || known.text != now.text) : known.readable;
        // Stored even when the text is the same, so a file merely touched is read once and not at
        // each poll. A value that turns unreadable or disappears counts as a change; one that was
        // unreadable and stays so does not.
        known = now;
        if (differs) changed.push_back(key);
    }
    // One notice carries all the keys, and mKnown is already up to date when observers run.
    if (!changed.empty() && mTimer != 0) {
        PList list = PList::array();
        for (const std::string& key : changed) list.mutableArray().push_back(PList::string(key));
        NotificationCenter::defaultCenter().post(kDidChangeExternallyNotification, this,
                                                 PList::dict({{kChangedKeysKey, list}}));
    }
    return changed;
}

}  // namespace Tovik
