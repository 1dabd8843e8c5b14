/*
 * Keeps a catalog of named assets for one folder, learns from a server which versions exist, and
 * queues the downloads that fill the folder. A listing is fetched and read on its own thread, then
 * handed to the main thread, which records the entries and, if asked, merges newer ones into the
 * local catalog. downloadAssetNamed needs a local record, so an asset has to be added, imported or
 * merged first. File names must pass isPlainFileName before they are joined to the folder. The
 * catalog file also serves the next launch, which finds unfinished downloads by the names in it.
 */
#include "AssetDelivery/QXDAssetManager.h"

#include "Analytics/Network/QXDURLEncoding.h"
#include "AssetDelivery/AssetDeliverySettings.h"
#include "AssetDelivery/QXDAssetDownloadOperation.h"
#include "AssetDelivery/URLError.h"
#include "AssetDelivery/ZipExtractor.h"
#include "Platform/AtomicFile.h"
#include "Platform/HttpClient.h"
#include "Platform/JsonBounds.h"
#include "Platform/MainQueue.h"
#include "Platform/PListXML.h"
#include "Platform/ServiceEnvironment.h"
#include "Platform/ServiceLog.h"

#include <strings.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace Tovik {

namespace {

const char* const kLog = "QXDAssetManager";

// Every byte but letters, digits and - _ . ~ as %XX, so a value can stand in
// a path part or a query value.
std::string escaped(const std::string& value) { return QXDURLEncoding::encodedURLParameterString(value); }

// Versions are decimal numbers in text; anything else counts as 0.
double versionValue(const std::string& text) {
    // strtod reads the leading number and ignores the rest: "2.0.1" counts as 2, and "1.10" as
    // 1.1, which ranks below "1.9". When it reads nothing, end stays at the start and the value is
    // 0.
    if (text.empty()) return 0.0;
    char* end = nullptr;
    double value = strtod(text.c_str(), &end);
    return end != text.c_str() ? value : 0.0;
}

// Case-insensitive first, then byte order, so equal-but-for-case names still
// have a fixed place.
bool catalogOrder(const std::string& a, const std::string& b) {
    // "Apple" and "apple" fold to the same text, so byte order decides and "Apple" comes first.
    // Without that step std::sort could leave the two in either order.
    int folded = strcasecmp(a.c_str(), b.c_str());
    return folded != 0 ? folded < 0 : a < b;
}

// A member given as text or as a number, as text; false for any other type.
bool textOf(const nlohmann::json& value, std::string& text) {
    if (value.is_string()) {
        text = value.get<std::string>();
        return true;
    }
    if (value.is_number()) {
        // dump writes the number as JSON text, so a version sent as 3 or 1.5 becomes "3" or "1.5",
        // just as if it had been sent quoted.
        text = value.dump();
        return true;
    }
    return false;
}

// A size given as text or as a number: a whole number from 0 to 2^32-1.
bool sizeOf(const nlohmann::json& value, int64_t& size) {
    // The upper bound is what lets recordOfEntry_internal narrow a size to 32 bits without loss.
    // The unsigned case comes first because is_number_integer is true for unsigned values too. A
    // fraction such as 10.0 is none of these types and is refused.
    if (value.is_number_unsigned()) {
        uint64_t number = value.get<uint64_t>();
        if (number > 0xffffffffULL) return false;
        size = static_cast<int64_t>(number);
        return true;
    }
    if (value.is_number_integer()) {
        int64_t number = value.get<int64_t>();
        if (number < 0 || number > 0xffffffffLL) return false;
        size = number;
        return true;
    }
    if (value.is_string()) {
        const std::string& text = value.get_ref<const std::string&>();
        // strtoull would accept signs and leading spaces, so the text must be digits alone. Ten
        // digits are enough for 4294967295 and cannot overflow 64 bits; 9999999999 gets past this
        // line and is refused by the next check.
        if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
        uint64_t number = strtoull(text.c_str(), nullptr, 10);
        if (number > 0xffffffffULL) return false;
        size = static_cast<int64_t>(number);
        return true;
    }
    return false;
}

// Counts a reply's records (the values three containers deep, where
// result.data's entries stand) and every value at any depth as the text is
// read, and stops the reading at the first past either bound: a reply of
// 100,000 records, or of one record padded with millions of empty values
// beside it, costs the reading of a page, not a parse of them all.
struct RecordCounter : nlohmann::json_sax<nlohmann::json> {
    RecordCounter(size_t limit, size_t valueLimit) : bound(limit), valueBound(valueLimit) {}
    const size_t bound;
    const size_t valueBound;
    size_t records = 0;
    size_t values = 0;
    int depth = 0;

    bool element() {
        // The root object brings the depth to 1, result to 2 and data to 3, so an entry of data is
        // met at depth 3. The entry's own members stand at 4 and count as values only.
        if (depth == 3) ++records;
        ++values;
        // Returning false makes sax_parse stop and return false. The count is then one past its
        // bound, which is how readListing knows the reason.
        return records <= bound && values <= valueBound;
    }
    bool null() override { return element(); }
    bool boolean(bool) override { return element(); }
    bool number_integer(number_integer_t) override { return element(); }
    bool number_unsigned(number_unsigned_t) override { return element(); }
    bool number_float(number_float_t, const string_t&) override { return element(); }
    bool string(string_t&) override { return element(); }
    bool binary(binary_t&) override { return element(); }
    bool start_object(std::size_t) override { return open(); }
    bool start_array(std::size_t) override { return open(); }
    bool key(string_t&) override { return true; }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    // Stops on malformed text with both counts still within bounds, so readListing does not take
    // it for a reply that is too large.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

private:
    // The container is counted before the depth grows, at the level where it stands; counted
    // afterwards, data itself would pass for a record.
    bool open() {
        const bool within = element();
        ++depth;
        return within;
    }
    bool close() {
        --depth;
        return true;
    }
};

// The entry's members under the catalog's own keys; false when the entry
// must be skipped.
bool rewriteEntry(const nlohmann::json& entry, PList& out) {
    if (!entry.is_object()) return false;
    PList::Dict rewritten;
    static const std::pair<const char*, const char*> kTexts[] = {
        {"asset", "assetName"},         {"assetVersion", "assetVersion"}, {"assetQuality", "assetQuality"},
        {"assetType", "assetType"},     {"deviceModel", "deviceModel"},   {"fileName", "fileName"},
        {"language", "assetLocale"},    {"screenSize", "screenSize"},
    };
    // A text that is missing or of another type is left out and the entry goes on. The sizes below
    // are stricter: one that is present but unreadable drops the whole entry.
    for (const auto& [member, key] : kTexts) {
        auto found = entry.find(member);
        std::string text;
        if (found != entry.end() && textOf(*found, text)) rewritten[key] = PList::string(text);
    }
    static const std::pair<const char*, const char*> kSizes[] = {
        {"fileSize", "fileSizeCompressed"},
        {"fileSizeUncompressed", "fileSizeUncompressed"},
    };
    for (const auto& [member, key] : kSizes) {
        auto found = entry.find(member);
        // An absent or null size is allowed and left out; recordOfEntry_internal later turns it
        // into 0, meaning that no size was listed.
        if (found == entry.end() || found->is_null()) continue;
        int64_t size = 0;
        if (!sizeOf(*found, size)) {
            ServiceLog::log(kLog, "listing entry skipped: \"%s\" is not a size", member);
            return false;
        }
        rewritten[key] = PList::integer(size);
    }
    // count is asked first because operator[] would insert an empty value under a missing key.
    if (rewritten.count("assetName") == 0 || rewritten["assetName"].stringValue().empty()) {
        ServiceLog::log(kLog, "listing entry skipped: no asset name");
        return false;
    }
    // A missing file name becomes an empty one, which isPlainFileName refuses. So an entry that
    // gets through has both an asset name and a file name that stays inside the folder.
    std::string fileName = rewritten.count("fileName") ? rewritten["fileName"].stringValue() : std::string();
    if (!QXDAssetManager::isPlainFileName(fileName)) {
        ServiceLog::log(kLog, "listing entry %s skipped: file name \"%s\" is not a plain name",
                        rewritten["assetName"].stringValue().c_str(), fileName.c_str());
        return false;
    }
    out = PList::dict(std::move(rewritten));
    return true;
}

// A missing key and an empty text look the same to the caller.
std::string textAt(const PList& entry, const char* key) {
    const PList* value = entry.find(key);
    return value ? value->stringValue() : std::string();
}

}  // namespace

QXDAssetManager::QXDAssetManager(const std::string& homePath, const std::string& appName, const std::string& locale,
                                 const std::string& quality, const std::string& version)
    : mDocsDirectory(homePath), mAppName(appName), mLocale(locale), mQuality(quality), mAppVersion(version) {
    init_internal();
    deviceStrings_internal();
}

QXDAssetManager::QXDAssetManager(const std::string& homePath, const std::string& appName, const std::string& locale,
                                 const std::string& quality, const std::string& version, const std::string& device,
                                 const std::string& sizeString)
    : mDocsDirectory(homePath),
      mAppName(appName),
      mLocale(locale),
      mQuality(quality),
      mAppVersion(version),
      mDeviceString(device),
      mSizeString(sizeString) {
    init_internal();
}

// The order matters. The cancel flag lets the transfer stop early, and the join ends the thread
// that uses this object. That thread may have left a task on the main queue; clearing mAlive makes
// the task return before it touches the manager. mAlive is a plain bool read by that task, so the
// manager has to be destroyed on the main thread. The queue is cancelled and waited for last, so
// no operation is still running when the members go.
QXDAssetManager::~QXDAssetManager() {
    *mListingCancel = true;
    joinListing_internal();
    *mAlive = false;
    mDownloadQueue.cancelAllOperations();
    mDownloadQueue.waitUntilAllFinished();
}

// Shared by both constructors. Requests go to the production root until useStagingServer chooses
// another.
void QXDAssetManager::init_internal() {
    mServerURLPreamble = AssetDeliverySettings::shared().productionRoot;
    ServiceLog::log(kLog, "downloadQ: max concurrent ops was = %i", mDownloadQueue.maxConcurrentOperationCount());
    setMaxConcurrentDownloads(2);
    ServiceLog::log(kLog, "downloadQ: max concurrent ops is now = %i", mDownloadQueue.maxConcurrentOperationCount());
}

// The shell's settings stand in for the device: its idiom names the class,
// its screen size in points times its scale gives the pixels.
void QXDAssetManager::deviceStrings_internal() {
    const ServiceEnvironment& environment = ServiceEnvironment::shared();
    if (environment.idiom == "phone") {
        mDeviceString = "iphone";
        ServiceLog::log(kLog, " UI Idiom: iPhone");
    } else if (environment.idiom == "pad") {
        mDeviceString = "ipad";
        ServiceLog::log(kLog, " UI Idiom: iPad");
    } else {
        // The device string is left as it was, and requests then carry it unchanged.
        ServiceLog::log(kLog, " UI Idiom: Unknown, Error");
    }
    // A scale that is zero or negative counts as 1, as it would otherwise bring the pixel size to
    // zero or below.
    float scale = environment.screenScale > 0.0f ? environment.screenScale : 1.0f;
    ServiceLog::log(kLog, "  Screen Size: %ix%i points", static_cast<int>(environment.screenWidthPoints),
                    static_cast<int>(environment.screenHeightPoints));
    ServiceLog::log(kLog, "  Screen Scale: x%f", scale);
    mScreenWidth = environment.screenWidthPoints * scale;
    mScreenHeight = environment.screenHeightPoints * scale;
    char text[32];
    // 375 by 667 points at a scale of 2 give "0750x1334": each side is cut to a whole number and
    // padded to four digits. This text goes out as screenSize in the listing and download
    // requests.
    snprintf(text, sizeof(text), "%04ix%04i", static_cast<int>(mScreenWidth), static_cast<int>(mScreenHeight));
    mSizeString = text;
    ServiceLog::log(kLog, "  Screen Resolution: %ix%i pixels", static_cast<int>(mScreenWidth),
                    static_cast<int>(mScreenHeight));
}

bool QXDAssetManager::isNameOfOtherClient_internal(const std::string& name) const {
    return std::find(mFoldersOfOtherClients.begin(), mFoldersOfOtherClients.end(), name) != mFoldersOfOtherClients.end();
}

// Joins without checking, and an absolute name would replace the folder altogether, so callers
// test isPlainFileName first.
std::string QXDAssetManager::pathOf_internal(const std::string& fileName) const {
    return (fs::path(mDocsDirectory) / fileName).string();
}

// ---- The local catalog and the folder's files ----

QXDAssetRef QXDAssetManager::assetNamed(const std::string& name) const {
    auto found = mLocalCatalog.find(name);
    return found == mLocalCatalog.end() ? nullptr : found->second;
}

// A record already under this name is replaced, not updated, so its version, sizes and flags are
// lost. Holders of the old record keep a detached one.
void QXDAssetManager::addAssetNamed(const std::string& name, const std::string& fileName, int32_t type,
                                    bool isArchive, bool isDirectory) {
    auto asset = std::make_shared<QXDAsset>();
    asset->mAssetName = name;
    asset->mAssetFileName = fileName;
    asset->mDeploymentType = type;
    asset->mUserAssetType = QXDAsset::kUndefinedType;
    asset->mAssetLocale = mLocale;
    asset->mAssetQuality = mQuality;
    asset->mIsArchive = isArchive;
    asset->mIsCompoundAsset = isDirectory;
    // Asked after the other fields are filled in, since the answer depends on the file name and on
    // whether the asset is an archive.
    asset->mIsInstalled = isAssetFileCompleteForAsset(*asset);
    mLocalCatalog[name] = asset;
}

// An unknown name does nothing. When the file is to go as well, its name is taken from the record,
// and a removal that fails is logged while the record is still erased.
void QXDAssetManager::removeCatalogAssetNamed(const std::string& name, bool removeFile) {
    QXDAssetRef asset = assetNamed(name);
    if (removeFile && asset) removeDownloadedAssetFileNamed(asset->mAssetFileName);
    mLocalCatalog.erase(name);
}

void QXDAssetManager::removeDownloadedAssetFileNamed(const std::string& fileName) {
    // A name from a catalog file must not reach outside the folder.
    if (!isPlainFileName(fileName)) {
        ServiceLog::log(kLog, "Error removing file %s  err=not a plain file name", fileName.c_str());
        return;
    }
    std::string path = pathOf_internal(fileName);
    std::error_code ec;
    // fs::remove also returns false when nothing was there, leaving ec clear; that is why the log
    // tells the two cases apart.
    if (!fs::remove(path, ec))
        ServiceLog::log(kLog, "Error removing file %s  err=%s", path.c_str(),
                        ec ? ec.message().c_str() : "no such file");
}

void QXDAssetManager::markAssetNamedIsDownloaded(const std::string& name, bool downloaded) {
    QXDAssetRef asset = assetNamed(name);
    if (!asset) {
        ServiceLog::log(kLog, "AssetMgr:MarkAssetDownloaded: Asset %s not found", name.c_str());
        return;
    }
    asset->mIsInstalled = downloaded;
}

// Compares the file on disk with the listed compressed size. With no listed size there is nothing
// to compare with, so the answer is no even if a file is there.
bool QXDAssetManager::isAssetFileCompleteForAsset(const QXDAsset& asset) const {
    // An archive's file is gone once unpacked: one still there was cut short
    // or never unpacked, whatever its size.
    if (asset.mIsArchive || asset.mFileSizeCompressed == 0 || !isPlainFileName(asset.mAssetFileName)) return false;
    // lstat does not follow links, so a link to a file of the right size does not count as the
    // asset's own file.
    struct stat info;
    return lstat(pathOf_internal(asset.mAssetFileName).c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           static_cast<uint64_t>(info.st_size) == asset.mFileSizeCompressed;
}

// Unlike the completeness check this follows a link and does not ask what kind of file it finds,
// only whether its size is above zero.
bool QXDAssetManager::assetFileIsNonZero(const std::string& fileName) const {
    if (!isPlainFileName(fileName)) return false;
    struct stat info;
    return stat(pathOf_internal(fileName).c_str(), &info) == 0 && info.st_size > 0;
}

// More than a question: a match also marks the record as verified. A mismatch leaves an earlier
// mark in place. The file name is the caller's and need not be the record's own; only the size
// comes from the record.
bool QXDAssetManager::isAssetFileNamedCorrectSizeForAssetNamed(const std::string& fileName,
                                                               const std::string& name) {
    QXDAssetRef asset = assetNamed(name);
    if (!asset || asset->mFileSizeCompressed == 0 || !isPlainFileName(fileName)) return false;
    struct stat info;
    if (stat(pathOf_internal(fileName).c_str(), &info) != 0 || info.st_size <= 0) return false;
    if (static_cast<uint64_t>(info.st_size) != asset->mFileSizeCompressed) return false;
    asset->mIsVerified = true;
    return true;
}

// Goes through the size check, so a valid asset is also marked verified by asking.
bool QXDAssetManager::isAssetValidNamed(const std::string& name) {
    QXDAssetRef asset = assetNamed(name);
    if (!asset) return false;
    return isAssetFileNamedCorrectSizeForAssetNamed(asset->mAssetFileName, name) &&
           assetFileIsNonZero(asset->mAssetFileName);
}

// Names are sorted before writing, so the same records give their entries in the same order
// whatever order the catalog itself keeps.
std::string QXDAssetManager::catalogFileBytes(const Catalog& catalog) {
    std::vector<std::string> names;
    for (const auto& entry : catalog) names.push_back(entry.first);
    std::sort(names.begin(), names.end(), catalogOrder);
    PList::Array entries;
    for (const std::string& name : names) {
        // The catalog is const but the records it points to are not: an empty type is filled in on
        // the live record, not just in the bytes written.
        QXDAsset& asset = *catalog.at(name);
        if (asset.mUserAssetType.empty()) asset.mUserAssetType = QXDAsset::kUndefinedType;
        entries.push_back(asset.toPList());
    }
    return PListXML::write(PList::array(std::move(entries)));
}

bool QXDAssetManager::saveLocalAssetCatalogStateToFileAtPath(const std::string& path, QXDError* error) {
    if (AtomicFile::write(path, catalogFileBytes(mLocalCatalog))) {
        // Only a write to the manager's own catalog file updates the noted names. A copy saved
        // elsewhere is not what the next launch reads, so it must not make a later download skip
        // its save.
        if (!mCatalogFile.empty() && path == mCatalogFile) noteNamesInCatalogFile_internal();
        return true;
    }
    ServiceLog::log(kLog, "could not write catalog file %s", path.c_str());
    if (error) *error = QXDError::cocoa(QXDError::CannotWriteSaveFile, "Unable to write save file");
    return false;
}

bool QXDAssetManager::restoreLocalAssetCatalogStateFromFileAtPath(const std::string& path, QXDError* error) {
    std::string bytes;
    PList root;
    // An unreadable file, text that does not parse and a root that is not an array all give the
    // same error, and the local catalog stays untouched.
    if (!AtomicFile::read(path, bytes) || !PList::read(bytes, root) || !root.is(PList::Type::Array)) {
        if (error) *error = QXDError::cocoa(QXDError::RestoreFailed, "Asset restore from file failed: nil array");
        return false;
    }
    if (root.arrayValue().empty()) {
        if (error) *error = QXDError::cocoa(QXDError::RestoreFailed, "No assets found in restore file.");
        return false;
    }
    // Entries are laid over the catalog in memory: records of the same name are replaced, others
    // stay.
    importAssetsFromArray(root.arrayValue());
    if (!mCatalogFile.empty() && path == mCatalogFile) noteNamesInCatalogFile_internal();
    return true;
}

// downloadAssetNamed looks a file name up in this set to decide whether the catalog must be saved
// before the download is queued. It is rebuilt from nothing, so names of removed records drop out.
void QXDAssetManager::noteNamesInCatalogFile_internal() {
    mNamesInCatalogFile.clear();
    for (const auto& entry : mLocalCatalog) mNamesInCatalogFile.insert(entry.second->mAssetFileName);
}

bool QXDAssetManager::saveCatalogFile() {
    if (mCatalogFile.empty()) return false;
    QXDError error;
    if (saveLocalAssetCatalogStateToFileAtPath(mCatalogFile, &error)) return true;
    ServiceLog::log(kLog, "Error saving local catalog %s: %s", mCatalogFile.c_str(), error.message.c_str());
    return false;
}

// A catalog file that does not exist, as on a first launch, gives false with error untouched; a
// file that exists but cannot be loaded gives false with error filled in.
bool QXDAssetManager::restoreCatalogFileAndRemoveLeftovers(const std::string& extraName, QXDError* error) {
    bool restored = false;
    struct stat info;
    if (!mCatalogFile.empty() && lstat(mCatalogFile.c_str(), &info) == 0) {
        restored = restoreLocalAssetCatalogStateFromFileAtPath(mCatalogFile, error);
        if (!restored) ServiceLog::log(kLog, "Failed loading saved catalog %s", mCatalogFile.c_str());
    }
    // Runs after the restore because most names come from the restored records, and runs even if
    // that failed, as extraName may still point to a leftover.
    removeLeftovers_internal(extraName);
    return restored;
}

int QXDAssetManager::removeLeftovers_internal(const std::string& extraName) const {
    struct stat info;
    // If the folder itself is a link, nothing is removed, since the files would belong to whatever
    // place it leads to.
    if (lstat(mDocsDirectory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        ServiceLog::log(kLog, "%s is not a real folder; no leftovers removed", mDocsDirectory.c_str());
        return 0;
    }
    std::set<std::string> names;
    if (!extraName.empty()) names.insert(extraName);
    for (const auto& entry : mLocalCatalog) {
        const QXDAsset& record = *entry.second;
        // An installed file that is not an archive is finished content and stays. An archive's
        // name is taken even when installed: its file is removed after unpacking, so one that is
        // still there was left by an unfinished run.
        if (!record.mIsArchive && record.mIsInstalled) continue;
        names.insert(record.mAssetFileName);
    }
    int removed = 0;
    for (const std::string& name : names) {
        // Names of other clients are passed over even if a record carries one, so their content in
        // the shared folder is not touched.
        if (!isPlainFileName(name) || isNameOfOtherClient_internal(name)) continue;
        const std::string file = pathOf_internal(name);
        const std::string staging = ZipExtractor::stagingFolderFor(file);
        std::error_code ec;
        // Only a regular file goes. An archive without an extension in its name could share that
        // name with a folder, and a folder is left alone here.
        if (lstat(file.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
            ServiceLog::log(kLog, "unfinished download %s left by an earlier run", file.c_str());
            removed += fs::remove(file, ec) ? 1 : 0;
        }
        // The staging folder is derived from the file's path by ZipExtractor, so an unpacking that
        // was cut short is found by the same catalog name as the download.
        if (lstat(staging.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            ServiceLog::log(kLog, "unfinished download %s left by an earlier run", staging.c_str());
            removed += fs::remove_all(staging, ec) > 0 ? 1 : 0;
        }
        if (ec) ServiceLog::log(kLog, "Error removing %s: %s", file.c_str(), ec.message().c_str());
    }
    return removed;
}

void QXDAssetManager::importAssetsFromArray(const PList::Array& entries) {
    for (const PList& entry : entries) {
        if (!entry.is(PList::Type::Dict)) {
            ServiceLog::log(kLog, "AssetMgr:Importing skipped an entry that is not a dictionary");
            continue;
        }
        QXDAssetRef asset = QXDAsset::fromPList(entry);
        ServiceLog::log(kLog, "AssetMgr:Importing Asset %s (filename%s)", asset->mAssetName.c_str(),
                        asset->mAssetFileName.c_str());
        // The flag is raised but not lowered: an archive fails this check whatever its state, so
        // clearing it here would forget unpacked archives at each import.
        if (isAssetFileCompleteForAsset(*asset)) asset->mIsInstalled = true;
        // Of two entries with the same asset name, the later one stays.
        mLocalCatalog[asset->mAssetName] = asset;
    }
}

void QXDAssetManager::loadAssetCatalogDefaultPlist() {
    ServiceLog::log(kLog, "no asset_defaults resource; nothing imported");
}

// ---- The service ----

bool QXDAssetManager::isPlainFileName(const std::string& name) {
    // Admits a single path part. Both kinds of slash are refused, and so is a zero byte, because a
    // C call would stop there and see a shorter name than the one checked.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\\') == std::string::npos && name.find('\0') == std::string::npos;
}

// True means that a listing was started. Its outcome comes later on the main thread, through the
// delegate, which is kept as a plain pointer and has to outlive the listing or the manager.
bool QXDAssetManager::downloadAssetCatalogFromServerBuildAssetCatalog(bool merge,
                                                                      QXDAssetManagerDelegateProtocol* delegate,
                                                                      QXDError* /*error*/) {
    // The flag is cleared by the task on the main thread, not by the end of the thread, so a new
    // listing cannot begin before the last one has been processed.
    if (mListingInFlight) {
        ServiceLog::log(kLog, "a listing is still in flight; not starting another");
        return false;
    }
    // The previous thread has already posted its result, so this wait is short. It is needed
    // because assigning to a joinable std::thread ends the process.
    joinListing_internal();
    mBuildAfterParsing = merge;
    mListDelegate = delegate;
    std::string url = mServerURLPreamble + "/listassets/" + escaped(mAppName) +
                      "?deviceModel=" + escaped(mDeviceString) +
                      "&language=" + escaped(mLocale) + "&pageSize=300&screenSize=" +
                      escaped(mSizeString);
    mListingInFlight = true;
    *mListingCancel = false;
    std::shared_ptr<std::atomic<bool>> cancel = mListingCancel;
    // The thread and its task hold their own reference to the flag, so it can still be read after
    // the manager is gone.
    std::shared_ptr<bool> alive = mAlive;
    mListingThread = std::thread([this, url, cancel, alive] {
        HttpRequest request;
        request.url = url;
        request.timeoutSeconds = 60.0;
        // 16 MiB, or 16,777,216 bytes: the limit on the reply as text. The bounds on depth,
        // records and values are applied afterwards by readListing.
        request.maxBytes = 16 * 1024 * 1024;
        request.redirectsStayOnHost = true;
        std::string body;
        HttpCallbacks callbacks;
        // A response starts the reply afresh, as a redirect's body is not the
        // listing; an announced length within the cap is held at once rather
        // than grown into, which would hold about twice the reply at the end.
        callbacks.onResponse = [&body, &request](const HttpResponse& response) {
            body.clear();
            if (response.expectedLength > 0 && response.expectedLength <= request.maxBytes)
                body.reserve(static_cast<size_t>(response.expectedLength));
        };
        callbacks.onData = [&body](const char* bytes, size_t size) { body.append(bytes, size); };
        HttpResult result = HttpClient().perform(request, callbacks, cancel.get());
        // Read here, off the main thread: the main thread gets the records or the refusal.
        struct Reply {
            std::vector<PList> entries;
            std::string refusal;
        };
        auto reply = std::make_shared<Reply>();
        // A failed transfer leaves the body unread, since it may be a partial one.
        if (result.error == HttpError::None) readListing(body, reply->entries, reply->refusal);
        // Swapping with an empty string gives the memory back now; clear() would keep up to 16 MiB
        // allocated until the thread's function ends.
        std::string().swap(body);
        MainQueue::shared().post([this, alive, result, reply] {
            if (!*alive) return;
            // Cleared before anything is reported, so a delegate may ask for another listing from
            // within its callback.
            mListingInFlight = false;
            if (result.error != HttpError::None) {
                URLError error = URLError::fromHttp(result);
                listingFailed_internal(QXDError::fromURLError(error));
                return;
            }
            ServiceLog::log(kLog, "Received assetlist server data");
            if (!reply->refusal.empty()) {
                ServiceLog::log(kLog, "assetlist refused: %s", reply->refusal.c_str());
                listingFailed_internal(QXDError::cocoa(QXDError::ListingRefused, reply->refusal));
                return;
            }
            processListing_internal(reply->entries);
        });
    });
    return true;
}

void QXDAssetManager::joinListing_internal() {
    if (mListingThread.joinable()) mListingThread.join();
}

// The flag is lowered before the delegate is told, so a delegate that looks at it sees the
// failure.
void QXDAssetManager::listingFailed_internal(const QXDError& error) {
    ServiceLog::log(kLog, "Unable to get assetlist. Error=%s", error.message.c_str());
    mAssetCatalogDownloaded = false;
    if (mListDelegate) mListDelegate->assetManagerServerListDidFailWithError(error);
}

// False is kept for a reply that breaks a bound, with the reason filled in. Malformed JSON, or
// JSON without a result.data array, returns true with no entries, so the caller treats it as an
// empty listing and not as an error.
bool QXDAssetManager::readListing(const std::string& body, std::vector<PList>& entries, std::string& reason) {
    entries.clear();
    // The nesting is measured on the raw text, before either parse has to follow it.
    if (JsonBounds::textNesting(body, kMaxListingDepth) > kMaxListingDepth) {
        reason = "nested deeper than " + std::to_string(kMaxListingDepth);
        return false;
    }
    RecordCounter counter(static_cast<size_t>(kListingPageSize), static_cast<size_t>(kMaxListingValues));
    // This pass builds no values; it only counts. A false return may also mean malformed text.
    // Then neither count is past its bound, the code falls through, and the full parse below sorts
    // it out.
    if (!nlohmann::json::sax_parse(body, &counter)) {
        if (counter.records > counter.bound) {
            reason = "more than " + std::to_string(counter.bound) + " records";
            return false;
        }
        if (counter.values > counter.valueBound) {
            reason = "more than " + std::to_string(counter.valueBound) + " values";
            return false;
        }
    }
    // With exceptions turned off, malformed text gives a discarded value instead of a throw.
    nlohmann::json reply = nlohmann::json::parse(body, nullptr, false);
    if (reply.is_discarded() || !reply.is_object()) return true;
    auto result = reply.find("result");
    if (result == reply.end() || !result->is_object()) return true;
    auto data = result->find("data");
    if (data == result->end() || !data->is_array()) return true;
    // Entries are judged one by one, so a bad one is dropped and its neighbours are kept.
    for (const nlohmann::json& entry : *data) {
        PList rewritten;
        if (rewriteEntry(entry, rewritten)) entries.push_back(std::move(rewritten));
    }
    return true;
}

// A refused reply is logged and gives an empty list, which the caller cannot tell from a listing
// without entries.
std::vector<PList> QXDAssetManager::listingEntries(const std::string& body) {
    std::vector<PList> entries;
    std::string reason;
    if (!readListing(body, entries, reason)) ServiceLog::log(kLog, "assetlist refused: %s", reason.c_str());
    return entries;
}

// Makes a fresh record with nothing carried over from a local one. Installed, verified and archive
// flags are not set here; mergeEntry_internal works them out for the local catalog.
QXDAssetRef QXDAssetManager::recordOfEntry_internal(const PList& entry) const {
    auto asset = std::make_shared<QXDAsset>();
    asset->mAssetName = textAt(entry, "assetName");
    asset->mAssetFileName = textAt(entry, "fileName");
    asset->mAssetVersion = textAt(entry, "assetVersion");
    asset->mAssetLocale = textAt(entry, "assetLocale");
    asset->mAssetQuality = textAt(entry, "assetQuality");
    asset->mDeploymentType = AssetTypeRequired;
    asset->mUserAssetType = textAt(entry, "assetType");
    if (asset->mUserAssetType.empty()) asset->mUserAssetType = QXDAsset::kUndefinedType;
    const PList* compressed = entry.find("fileSizeCompressed");
    const PList* uncompressed = entry.find("fileSizeUncompressed");
    // 0 means that no size was listed. The cast loses nothing for entries from readListing, as
    // sizeOf has refused anything above 4294967295.
    asset->mFileSizeCompressed = compressed ? static_cast<uint32_t>(compressed->integerValue()) : 0;
    asset->mFileSizeUncompressed = uncompressed ? static_cast<uint32_t>(uncompressed->integerValue()) : 0;
    return asset;
}

// Reads and records a reply on the calling thread, with the same refusals and delegate calls as a
// fetched one.
void QXDAssetManager::processListingReply(const std::string& body) {
    std::vector<PList> entries;
    std::string reason;
    if (!readListing(body, entries, reason)) {
        ServiceLog::log(kLog, "assetlist refused: %s", reason.c_str());
        listingFailed_internal(QXDError::cocoa(QXDError::ListingRefused, reason));
        return;
    }
    processListing_internal(entries);
}

void QXDAssetManager::processListing_internal(const std::vector<PList>& entries) {
    ServiceLog::log(kLog, "ListedAssets: count = %i", static_cast<int>(entries.size()));
    for (const PList& entry : entries) {
        QXDAssetRef record = recordOfEntry_internal(entry);
        // Appended without clearing, so a second listing adds to the server catalog even where it
        // repeats the first.
        mServerCatalog.push_back(record);
        std::string name = textAt(entry, "assetName");
        std::string version = textAt(entry, "assetVersion");
        // emplace leaves an existing record in place: if the same name and version come twice, the
        // sizes from the first are the ones a download is checked against.
        mServerRecords.emplace(std::make_pair(name, version), record);
        bool mergeIt = false;
        // The highest version seen so far decides. If versions 1, 3 and 2 of an asset arrive in
        // turn, 1 is new and 3 is higher, so both are merged and 3 stays; 2 is recorded but not
        // merged. Listing the same versions again merges nothing.
        auto known = mVersionCatalog.find(name);
        if (known == mVersionCatalog.end()) {
            mVersionCatalog[name] = version;
            mergeIt = true;
        } else if (versionValue(known->second) < versionValue(version)) {
            // The newer version's own text, so version:ofAssetNamed: finds it.
            known->second = version;
            ServiceLog::log(kLog, "assetversioncatalog Update for %s: %s", name.c_str(), version.c_str());
            mergeIt = true;
        }
        if (mBuildAfterParsing && mergeIt) mergeEntry_internal(entry);
    }
    if (mListDelegate) mListDelegate->assetManagerServerListDidFinishLoading();
    mAssetCatalogDownloaded = true;
}

// The local record is replaced whole, so the installed flag starts over and is raised again only
// if the file on disk already has the new size.
void QXDAssetManager::mergeEntry_internal(const PList& entry) {
    QXDAssetRef asset = recordOfEntry_internal(entry);
    // The sizes tell whether the asset is an archive. 1000 with no unpacked size means a plain
    // file, and 1000 is used for both; 1000 and 4000 means an archive. Equal sizes, or no
    // compressed size, leave the record's default.
    if (asset->mFileSizeCompressed > 0 && asset->mFileSizeUncompressed == 0) {
        asset->mFileSizeUncompressed = asset->mFileSizeCompressed;
        asset->mIsArchive = false;
    } else if (asset->mFileSizeCompressed > 0 && asset->mFileSizeUncompressed > 0 &&
               asset->mFileSizeCompressed != asset->mFileSizeUncompressed) {
        asset->mIsArchive = true;
    }
    // Must follow the archive decision above, because an archive is not judged by its file.
    if (isAssetFileCompleteForAsset(*asset)) asset->mIsInstalled = true;
    // The record has to be in the catalog before the next check, which looks it up there by name.
    mLocalCatalog[asset->mAssetName] = asset;
    if (isAssetFileNamedCorrectSizeForAssetNamed(asset->mAssetFileName, asset->mAssetName)) asset->mIsVerified = true;
}

std::string QXDAssetManager::latestVersionForAssetNamed(const std::string& name) const {
    auto found = mVersionCatalog.find(name);
    return found == mVersionCatalog.end() ? std::string() : found->second;
}

// A missing local record counts as version 0, so any listed version above 0 is newer. An asset the
// server has not listed also counts as 0 and is not newer.
bool QXDAssetManager::serverHasNewerVersionForAssetNamed(const std::string& name) const {
    QXDAssetRef local = assetNamed(name);
    double localVersion = local ? versionValue(local->mAssetVersion) : 0.0;
    return versionValue(latestVersionForAssetNamed(name)) > localVersion;
}

// Matches the version's exact text, unlike the comparisons by value: "1.0" does not find a record
// listed as "1".
QXDAssetRef QXDAssetManager::versionOfAssetNamed(const std::string& version, const std::string& name) const {
    auto found = mServerRecords.find(std::make_pair(name, version));
    return found == mServerRecords.end() ? nullptr : found->second;
}

bool QXDAssetManager::isSufficientFileSpaceForAssetNamed(const std::string& name) const {
    struct statvfs info;
    // A file system that cannot be read counts as lacking room, the opposite of the answer
    // QXDAssetDownloader::hasFreeSpace gives.
    if (statvfs(mDocsDirectory.c_str(), &info) != 0) {
        ServiceLog::log(kLog, "Error checking for file space: %s", strerror(errno));
        return false;
    }
    QXDAssetRef asset = assetNamed(name);
    // Widened to 64 bits before the reserve is added. Without a record, the reserve alone has to
    // fit.
    uint64_t needed = static_cast<uint64_t>(asset ? asset->mFileSizeUncompressed : 0) + mMinFileSpace;
    return static_cast<uint64_t>(info.f_bavail) * info.f_frsize > needed;
}

// Affects requests built from now on. A download already queued keeps the URL it was given.
void QXDAssetManager::useStagingServer(bool staging) {
    AssetDeliverySettings settings = AssetDeliverySettings::shared();
    mServerURLPreamble = staging ? settings.stagingRoot : settings.productionRoot;
    ServiceLog::log(kLog, "useStagingServer - server set to: %s", mServerURLPreamble.c_str());
}

// ---- Downloads ----

bool QXDAssetManager::downloadAssetNamed(const std::string& name, const std::string& version, bool isArchive,
                                         bool isDirectory, const PList& userInfo) {
    return downloadAssetNamed(name, version, isArchive, isDirectory, userInfo, nullptr);
}

// True means that the download was queued, not that it succeeded; its result is reported by the
// operation and the notifications. False means that nothing was queued.
bool QXDAssetManager::downloadAssetNamed(const std::string& name, const std::string& version, bool isArchive,
                                         bool isDirectory, const PList& userInfo,
                                         const std::shared_ptr<QXDDownloadBudget>& budget) {
    QXDAssetRef asset = assetNamed(name);
    if (!asset) {
        ServiceLog::log(kLog, "AssetMgr: no local record of %s; nothing to download into", name.c_str());
        return false;
    }
    // Two assets of different clients may share the folder, so a file name that is another
    // client's folder is refused as well: writing there would replace that client's content.
    if (!isPlainFileName(asset->mAssetFileName) || isNameOfOtherClient_internal(asset->mAssetFileName)) {
        ServiceLog::log(kLog, "AssetMgr: %s has no plain file name of its own (\"%s\"); not downloaded",
                        name.c_str(), asset->mAssetFileName.c_str());
        return false;
    }
    // The sizes of the version asked for, as listed; the local record may
    // still describe the version installed before it.
    QXDAssetRef listed = versionOfAssetNamed(version, name);
    // With no listed record for this exact version, the local record's sizes are used.
    const QXDAsset& declared = listed ? *listed : *asset;
    // A negative setting would become an enormous bound in the cast; it is raised to 0, which
    // refuses anything that declares a size.
    const uint64_t bound = static_cast<uint64_t>(std::max<int64_t>(AssetDeliverySettings::shared().maxUnpackBytes, 0));
    if (declared.mFileSizeCompressed > bound || (isArchive && declared.mFileSizeUncompressed > bound)) {
        ServiceLog::log(kLog, "AssetMgr: %s declares %u bytes (%u unpacked), above our bound of %llu; not downloaded",
                        name.c_str(), declared.mFileSizeCompressed, declared.mFileSizeUncompressed,
                        static_cast<unsigned long long>(bound));
        return false;
    }
    // Kept on the local record, where the shorter overload and the removal of leftovers read them
    // later.
    asset->mIsArchive = isArchive;
    asset->mIsCompoundAsset = isDirectory;
    // The next launch removes a killed download's file only by a name the
    // catalog file holds: it must hold this one before a byte arrives.
    if (!mCatalogFile.empty() && mNamesInCatalogFile.count(asset->mAssetFileName) == 0) saveCatalogFile();
    std::string url = mServerURLPreamble + "/downloadasset/" + escaped(mAppName) + "/" +
                      escaped(name) + "?language=" + escaped(mLocale) +
                      "&deviceModel=" + escaped(mDeviceString) +
                      "&assetQuality=" + escaped(mQuality) +
                      "&assetVersion=" + escaped(version) +
                      "&screenSize=" + escaped(mSizeString);
    ServiceLog::log(kLog, "AssetMgr: downloadingAsset:%s version:%s", name.c_str(), version.c_str());
    QXDAssetDownloadItem::Limits limits;
    // An archive of 1000 bytes that unpacks to 4000 gets expectedBytes 1000, maxUnpackBytes 4000
    // and spaceNeeded 5000 plus the reserve. If no unpacked size is listed, it may unpack up to
    // the general bound. An expectedBytes of 0 switches off the downloader's size checks.
    limits.expectedBytes = declared.mFileSizeCompressed;
    if (isArchive) limits.maxUnpackBytes = declared.mFileSizeUncompressed > 0 ? declared.mFileSizeUncompressed : bound;
    // The archive and its unpacked content stand side by side until the archive goes.
    limits.spaceNeeded = static_cast<uint64_t>(declared.mFileSizeCompressed) +
                         (isArchive ? static_cast<uint64_t>(declared.mFileSizeUncompressed) : 0) + mMinFileSpace;
    // Null for a download on its own; downloads that were given the same budget draw on one
    // remainder.
    limits.budget = budget;
    limits.reservedNames = mFoldersOfOtherClients;
    // The item is const and holds its own values, so later changes to the record or the catalog do
    // not reach a download that is already queued.
    auto item = std::make_shared<const QXDAssetDownloadItem>(url, pathOf_internal(asset->mAssetFileName), isArchive,
                                                             isDirectory, userInfo, limits);
    mDownloadQueue.addOperation(std::make_shared<QXDAssetDownloadOperation>(item, mNetworkReachabilityMode));
    return true;
}

// Repeats a download with the version and archive flags the local record holds, without a shared
// budget.
bool QXDAssetManager::downloadAssetNamed(const std::string& name, const PList& userInfo) {
    QXDAssetRef asset = assetNamed(name);
    if (!asset) {
        ServiceLog::log(kLog, "AssetMgr: no local record of %s; nothing to download into", name.c_str());
        return false;
    }
    return downloadAssetNamed(name, asset->mAssetVersion, asset->mIsArchive, asset->mIsCompoundAsset, userInfo);
}

// Takes what the folder holds at this moment as already used, so a pack is bounded together with
// the content before it. Downloads that are to share the bound must be given this one object; a
// second call would count the folder anew.
std::shared_ptr<QXDDownloadBudget> QXDAssetManager::newDownloadBudget() const {
    const uint64_t bound = static_cast<uint64_t>(std::max<int64_t>(AssetDeliverySettings::shared().maxUnpackBytes, 0));
    const Holding held = holding();
    ServiceLog::log(kLog, "AssetMgr: %s holds %llu bytes of disk of its bound of %llu, in %llu files and folders",
                    mDocsDirectory.c_str(), static_cast<unsigned long long>(held.diskBytes),
                    static_cast<unsigned long long>(bound), static_cast<unsigned long long>(held.entries));
    return std::make_shared<QXDDownloadBudget>(bound, held.diskBytes, held.entries);
}

uint64_t QXDAssetManager::bytesHeld() const { return holding().diskBytes; }

// Adds up disk use and entries below the folder, leaving out other clients' folders. A missing
// folder gives zeros, and an error on the way ends the walk with what was counted until then.
QXDAssetManager::Holding QXDAssetManager::holding() const {
    Holding held;
    std::error_code ec;
    fs::recursive_directory_iterator it(mDocsDirectory, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        // Only names directly in the folder belong to other clients; a folder of the same name
        // further down is counted like any other.
        if (it.depth() == 0 && isNameOfOtherClient_internal(it->path().filename().string())) {
            // Without this the iterator would still go down into the skipped folder and count its
            // content.
            it.disable_recursion_pending();
            continue;
        }
        // What the disk gives, not what the file says: a folder or a
        // one-byte file takes a block, and a sparse file is taken at its
        // length, which a copy of it would fill. A link takes a block of
        // its own and is not followed.
        struct stat info;
        if (lstat(it->path().c_str(), &info) != 0) continue;
        // st_blocks counts units of 512 bytes whatever the file system's own block size, so 8
        // blocks are 4096 bytes.
        const uint64_t allocated = static_cast<uint64_t>(info.st_blocks) * 512;
        const uint64_t length = S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
        // The larger figure counts. A sparse file of 1,000,000 bytes with 8 blocks has 4096
        // allocated, so its length decides; a folder has length 0 here, so its blocks normally do.
        held.diskBytes += std::max(allocated, ZipExtractor::diskBytesOf(length));
        ++held.entries;
    }
    return held;
}

void QXDAssetManager::suspendDownloadQueue() {
    if (!mDownloadQueue.isSuspended()) mDownloadQueue.setSuspended(true);
}

void QXDAssetManager::resumeDownloadQueue() {
    if (mDownloadQueue.isSuspended()) mDownloadQueue.setSuspended(false);
}

int QXDAssetManager::pendingDownloads() const { return mDownloadQueue.operationCount(); }

// Returns without waiting. A running operation sees the cancellation at its next poll and passes
// it to its downloader, so reports may still arrive after this call.
void QXDAssetManager::stopAllDownloads() { mDownloadQueue.cancelAllOperations(); }

void QXDAssetManager::setMaxConcurrentDownloads(int count) {
    mMaxParallelDownloads = count;
    mDownloadQueue.setMaxConcurrentOperationCount(count);
}

}  // namespace Tovik
