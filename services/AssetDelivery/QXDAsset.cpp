/*
 * Turns an asset record into a property-list dictionary and back, and into readable text. Reading
 * goes through small typed helpers that replace a missing or unusable value with an empty string,
 * false or 0, so a damaged entry still yields a record. Writing and reading must use the same
 * keys, two of which differ from the field names: "fileName" and "isDirectory".
 */
#include "AssetDelivery/QXDAsset.h"

#include <cstdio>

namespace Tovik {

const char* const QXDAsset::kUndefinedType = "QXD_undefined";

namespace {

const char* yesNo(bool flag) { return flag ? "YES" : "NO"; }

// Leaves empty values out, matching stringOf, which reads an absent key back as empty, so a round
// trip changes nothing.
void putString(PList::Dict& entries, const char* key, const std::string& value) {
    if (!value.empty()) entries[key] = PList::string(value);
}

std::string stringOf(const PList& entry, const char* key) {
    const PList* value = entry.find(key);
    return value && value->is(PList::Type::String) ? value->stringValue() : std::string();
}

// Accepts an integer as well as a boolean: 1 or -3 reads as true, 0 as false.
bool boolOf(const PList& entry, const char* key) {
    const PList* value = entry.find(key);
    if (!value) return false;
    if (value->is(PList::Type::Integer)) return value->integerValue() != 0;
    return value->boolValue(false);
}

int64_t integerOf(const PList& entry, const char* key) {
    const PList* value = entry.find(key);
    if (!value) return 0;
    if (value->is(PList::Type::Real)) {
        // A real is cut toward zero, so 12.9 gives 12. The limits sit inside the int64_t range of
        // about 9.22e18, because converting a double beyond it is undefined; NaN fails the
        // comparisons and also gives 0.
        double real = value->realValue();
        return real >= -9.0e18 && real <= 9.0e18 ? static_cast<int64_t>(real) : 0;
    }
    return value->integerValue(0);
}

// The sizes are unsigned 32-bit in the record; anything outside reads as 0
// rather than wrapping into a size nobody announced.
uint32_t sizeOf(const PList& entry, const char* key) {
    // So 4294967295 is kept, while 4294967296 and -1 both give 0.
    int64_t size = integerOf(entry, key);
    return size >= 0 && size <= 0xffffffffLL ? static_cast<uint32_t>(size) : 0;
}

}  // namespace

std::string QXDAsset::deploymentTypeName(int32_t type) {
    switch (type) {
    case AssetTypeEmbedded: return "AssetTypeEmbedded";
    case AssetTypeRequired: return "AssetTypeRequired";
    case AssetTypeOptional: return "AssetTypeOptional";
    case AssetTypePremium: return "AssetTypePremium";
    default: {
        // The text before the number takes 32 characters and an int32_t at most 11, so 64 bytes
        // hold the longest result.
        char text[64];
        snprintf(text, sizeof(text), "Invalid QXDAssetDeploymentType: %i", type);
        return text;
    }
    }
}

std::string QXDAsset::description() const {
    std::string text;
    text += "assetName: " + mAssetName + "\n";
    text += "assetFileName: " + mAssetFileName + "\n";
    text += "deploymentType: " + deploymentTypeName(mDeploymentType) + "\n";
    text += "userAssetType: " + mUserAssetType + "\n";
    text += "assetVersion: " + mAssetVersion + "\n";
    text += "assetLocale: " + mAssetLocale + "\n";
    text += "assetQuality: " + mAssetQuality + "\n";
    text += std::string("isArchive: ") + yesNo(mIsArchive) + "\n";
    text += std::string("isCompoundAsset: ") + yesNo(mIsCompoundAsset) + "\n";
    text += std::string("isInstalled: ") + yesNo(mIsInstalled) + "\n";
    text += std::string("isVerified: ") + yesNo(mIsVerified) + "\n";
    text += "fileSizeCompressed: " + std::to_string(mFileSizeCompressed) + "\n";
    text += "fileSizeUncompressed: " + std::to_string(mFileSizeUncompressed) + "\n";
    return text;
}

PList QXDAsset::toPList() const {
    PList::Dict entries;
    putString(entries, "assetName", mAssetName);
    putString(entries, "fileName", mAssetFileName);
    // Numbers and flags are written even when 0 or false; only strings are dropped when empty.
    entries["deploymentType"] = PList::integer(mDeploymentType);
    putString(entries, "userAssetType", mUserAssetType);
    putString(entries, "assetVersion", mAssetVersion);
    putString(entries, "assetLocale", mAssetLocale);
    putString(entries, "assetQuality", mAssetQuality);
    entries["isArchive"] = PList::boolean(mIsArchive);
    entries["isDirectory"] = PList::boolean(mIsCompoundAsset);
    entries["isInstalled"] = PList::boolean(mIsInstalled);
    entries["isVerified"] = PList::boolean(mIsVerified);
    entries["fileSizeCompressed"] = PList::integer(mFileSizeCompressed);
    entries["fileSizeUncompressed"] = PList::integer(mFileSizeUncompressed);
    return PList::dict(std::move(entries));
}

std::shared_ptr<QXDAsset> QXDAsset::fromPList(const PList& entry) {
    auto asset = std::make_shared<QXDAsset>();
    asset->mAssetName = stringOf(entry, "assetName");
    asset->mAssetFileName = stringOf(entry, "fileName");
    // An absent type reads as 0, AssetTypeEmbedded. A number that fits int32_t is kept even
    // without a matching enumerator, and one that doesn't becomes -1, which deploymentTypeName
    // reports as invalid; 4294967297 would otherwise narrow to 1, AssetTypeRequired.
    int64_t type = integerOf(entry, "deploymentType");
    asset->mDeploymentType = type >= INT32_MIN && type <= INT32_MAX ? static_cast<int32_t>(type) : -1;
    asset->mUserAssetType = stringOf(entry, "userAssetType");
    asset->mAssetVersion = stringOf(entry, "assetVersion");
    asset->mAssetLocale = stringOf(entry, "assetLocale");
    asset->mAssetQuality = stringOf(entry, "assetQuality");
    asset->mIsArchive = boolOf(entry, "isArchive");
    asset->mIsCompoundAsset = boolOf(entry, "isDirectory");
    asset->mIsInstalled = boolOf(entry, "isInstalled");
    asset->mIsVerified = boolOf(entry, "isVerified");
    asset->mFileSizeCompressed = sizeOf(entry, "fileSizeCompressed");
    asset->mFileSizeUncompressed = sizeOf(entry, "fileSizeUncompressed");
    return asset;
}

}  // namespace Tovik
