#pragma once

#include "Platform/PList.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace Tovik {

// One pack's bound, shared by the downloads of its archives: what they
// receive and what they unpack, each summed over the pack, stays within
// bound whatever the listing declared (sizes missing or 0 included). Each
// download takes what the ones before it left, so the sum holds when the
// pack's archives run one at a time, as every client of ours queues them.
//
// held is what the pack's folder holds already when its request starts: it
// counts as received and as unpacked, so a retry or a relaunch takes only
// what the archives installed before it left, never a fresh bound's worth.
struct QXDDownloadBudget {
    explicit QXDDownloadBudget(uint64_t total, uint64_t held = 0) : bound(total), received(held), unpacked(held) {}
    const uint64_t bound;
    std::atomic<uint64_t> received;
    std::atomic<uint64_t> unpacked;

    uint64_t receiveLeft() const { return bound > received ? bound - received : 0; }
    uint64_t unpackLeft() const { return bound > unpacked ? bound - unpacked : 0; }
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
