#pragma once

#include "CloudKeyValueStore.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Tovik {

class MainQueue;

// The cloud store on Linux: a folder that several installs may share (a
// synced or network folder), one file per key. Each install is one device.
//
// A file is "tovik-kv 1 <byte count>\n" and then the value's bytes; it is
// written at synchronize to a temporary name beside it and renamed over it,
// so another device reads the old value or the new one. What the folder holds
// is trusted for nothing: a file whose length does not match its header (half
// written by some other tool) or that is larger than kMaxValueBytes is refused
// with a logged error and reads as missing; only names of letters, digits and
// "_" are keys, so the temporary files and anything else in the folder are
// never read.
//
// A set value over kMaxValueBytes is refused at synchronize and dropped; a
// write that fails (a read-only folder, a full disk) is logged and kept for
// the next synchronize.
//
// Change notices: once a second a main-queue timer looks at every key file's
// size and modification time and, when either moved, at its text, against what
// this store last read or wrote; the keys whose text changed (or whose file
// went) are posted in one notice. What this store wrote itself is already
// known, so its own writes post nothing. The folder's state when the store is
// made counts as known.
class FolderKeyValueStore : public CloudKeyValueStore {
public:
    static constexpr size_t kMaxValueBytes = 1024 * 1024;
    static constexpr double kPollSeconds = 1.0;

    // The folder is made when missing. mainQueue null: the shared one.
    explicit FolderKeyValueStore(const std::string& folder, MainQueue* mainQueue = nullptr);
    ~FolderKeyValueStore() override;
    FolderKeyValueStore(const FolderKeyValueStore&) = delete;
    FolderKeyValueStore& operator=(const FolderKeyValueStore&) = delete;

    bool stringForKey(const std::string& key, std::string* value) override;
    void setString(const std::string& key, const std::string& value) override;
    bool synchronize() override;

    // One look at the folder, as the timer takes it; the changed keys, also posted.
    std::vector<std::string> pollForChanges();

    static bool isValidKey(const std::string& key);
    const std::string& folder() const { return mFolder; }
    // Values set and not yet written.
    size_t pendingCount() const { return mPending.size(); }

private:
    struct Known {
        int64_t size = -1;
        int64_t modified = 0;  // nanoseconds
        bool present = false;
        bool readable = false;  // present and a whole value
        std::string text;
    };

    std::string pathOf_internal(const std::string& key) const;
    // Reads and checks one key file; false when it is missing or refused.
    bool readFile_internal(const std::string& key, std::string* value, Known* seen);
    static bool statFile_internal(const std::string& path, Known* seen);

    std::string mFolder;
    MainQueue& mMainQueue;
    int mTimer = 0;
    std::map<std::string, std::string> mPending;
    std::map<std::string, Known> mKnown;
};

}  // namespace Tovik
