#pragma once

#include "Platform/PList.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Tovik {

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
