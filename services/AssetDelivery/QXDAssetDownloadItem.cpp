/*
 * Stores what one download needs, taken from the arguments at construction, and formats it as a
 * single line of text.
 */
#include "AssetDelivery/QXDAssetDownloadItem.h"

namespace Tovik {

// Delegates with default Limits: zero sizes, no shared budget and no reserved names, so none of
// those bounds is set.
QXDAssetDownloadItem::QXDAssetDownloadItem(const std::string& sourceURL, const std::string& destinationPath,
                                           bool isArchive, bool isDirectory, const PList& userInfo)
    : QXDAssetDownloadItem(sourceURL, destinationPath, isArchive, isDirectory, userInfo, Limits()) {}

QXDAssetDownloadItem::QXDAssetDownloadItem(const std::string& sourceURL, const std::string& destinationPath,
                                           bool isArchive, bool isDirectory, const PList& userInfo,
                                           const Limits& limits)
    : mSourceURL(sourceURL),
      mDestinationPath(destinationPath),
      mIsArchive(isArchive),
      mIsDirectory(isDirectory),
      mUserInfo(userInfo),
      mLimits(limits) {}

std::string QXDAssetDownloadItem::description() const {
    return "QXDAssetDownloadItem(source: " + mSourceURL + ", destination: " + destinationURL() +
           ", isArchive: " + (mIsArchive ? "YES" : "NO") + ", isDirectory: " + (mIsDirectory ? "YES" : "NO") +
           ", userInfo keys: " + std::to_string(mUserInfo.dictValue().size()) + ")";
}

}  // namespace Tovik
