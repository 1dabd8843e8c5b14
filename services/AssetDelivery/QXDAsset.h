#pragma once

#include "Platform/PList.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Tovik {

enum QXDAssetDeploymentType : int32_t {
    AssetTypeEmbedded = 0,
    AssetTypeRequired = 1,
    AssetTypeOptional = 2,
    AssetTypePremium = 3,
};

// One asset of the asset-delivery service. Records are shared, never copied:
// the same object may stand in a manager's server catalog, its local catalog
// and a download's user information, so a change through one is seen through
// all (hence std::shared_ptr everywhere they are held).
//
// An empty string stands for a missing value: it is left out of a saved
// dictionary and a missing key reads back as empty.
struct QXDAsset {
    static const char* const kUndefinedType;  // "QXD_undefined"

    std::string mAssetName;
    std::string mAssetFileName;
    int32_t mDeploymentType = AssetTypeEmbedded;
    std::string mUserAssetType;
    std::string mAssetVersion;
    std::string mAssetLocale;
    std::string mAssetQuality;
    bool mIsArchive = false;
    bool mIsCompoundAsset = false;  // "isDirectory" in the catalog file
    bool mIsInstalled = false;
    bool mIsVerified = false;
    uint32_t mFileSizeCompressed = 0;
    uint32_t mFileSizeUncompressed = 0;

    // One line per field; the flags as YES/NO, the deployment type by name.
    std::string description() const;
    static std::string deploymentTypeName(int32_t type);

    // The catalog file's dictionary of this record, and the record of one.
    // Values of the wrong type read as missing.
    PList toPList() const;
    static std::shared_ptr<QXDAsset> fromPList(const PList& entry);
};

typedef std::shared_ptr<QXDAsset> QXDAssetRef;

}  // namespace Tovik
