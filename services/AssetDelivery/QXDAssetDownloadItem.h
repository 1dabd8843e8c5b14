#pragma once

#include "Platform/PList.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Tovik {

// One pack's bound, shared by the downloads of its archives: what they
// receive and the disk what they unpack takes, each summed over the pack,
// stays within bound whatever the listing declared (sizes missing or 0
// included), and so do the files and folders they make within entryBound.
// Each download takes what the ones before it left, so the sums hold when
// the pack's archives run one at a time, as every client of ours queues them.
//
// held is the disk the pack's folder takes already when its request starts
// (heldEntries its files and folders): it counts as received and as
// unpacked, so a retry or a relaunch takes only what the archives installed
// before it left, never a fresh bound's worth.
struct QXDDownloadBudget {
    // A pack's files and folders, all its archives together: a few hundred
    // in the largest served; each costs a block and a moment to make.
    static constexpr uint64_t kMaxEntries = 10000;

    explicit QXDDownloadBudget(uint64_t total, uint64_t held = 0, uint64_t heldEntries = 0)
        : bound(total), received(held), unpacked(held), entryBound(kMaxEntries), entries(heldEntries) {}
    const uint64_t bound;
    std::atomic<uint64_t> received;
    std::atomic<uint64_t> unpacked;
    const uint64_t entryBound;
    std::atomic<uint64_t> entries;

    uint64_t receiveLeft() const { return bound > received ? bound - received : 0; }
    uint64_t unpackLeft() const { return bound > unpacked ? bound - unpacked : 0; }
    uint64_t entriesLeft() const { return entryBound > entries ? entryBound - entries : 0; }
};

// What one download is: where from, where to, whether to unpack it, and the
// requester's user information, passed through untouched. Every value is
// fixed at creation. Notifications carry the item as their object; observers
// cast the object back to `const QXDAssetDownloadItem*`.
class QXDAssetDownloadItem {
public:
    // The sizes the listing announced, which the download is held to: a
    // transfer longer than expectedBytes is aborted and a finished file of
    // another size fails; unpacking stops beyond maxUnpackBytes. 0: no bound
    // beyond the transport's and the settings'.
    struct Limits {
        uint64_t expectedBytes = 0;
        uint64_t maxUnpackBytes = 0;
        // Free bytes the destination's file system must have before the
        // transfer starts; 0: not checked.
        uint64_t spaceNeeded = 0;
        // The pack's bound over all its archives; none: this download alone.
        std::shared_ptr<QXDDownloadBudget> budget;
        // Names at the top of the destination's folder that belong to other
        // clients: an archive with an entry below one is refused as damaged.
        std::vector<std::string> reservedNames;
    };

    QXDAssetDownloadItem(const std::string& sourceURL, const std::string& destinationPath, bool isArchive,
                         bool isDirectory, const PList& userInfo);
    QXDAssetDownloadItem(const std::string& sourceURL, const std::string& destinationPath, bool isArchive,
                         bool isDirectory, const PList& userInfo, const Limits& limits);

    const std::string& sourceURL() const { return mSourceURL; }
    // An absolute path; destinationURL() is its "file://" form.
    const std::string& destinationPath() const { return mDestinationPath; }
    std::string destinationURL() const { return "file://" + mDestinationPath; }
    bool isArchive() const { return mIsArchive; }
    bool isDirectory() const { return mIsDirectory; }
    const PList& userInfo() const { return mUserInfo; }
    const Limits& limits() const { return mLimits; }

    std::string description() const;

private:
    std::string mSourceURL;
    std::string mDestinationPath;
    bool mIsArchive;
    bool mIsDirectory;
    PList mUserInfo;
    Limits mLimits;
};

typedef std::shared_ptr<const QXDAssetDownloadItem> QXDAssetDownloadItemRef;

}  // namespace Tovik
