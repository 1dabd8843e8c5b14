#pragma once

#include "AssetDelivery/QXDAsset.h"
#include "AssetDelivery/QXDAssetDownloadItem.h"
#include "AssetDelivery/QXDAssetManagerDelegateProtocol.h"
#include "AssetDelivery/QXDError.h"
#include "Platform/OperationQueue.h"
#include "Platform/PList.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace Tovik {

// The client of the asset-delivery service for one folder of downloadable
// content: the local catalog and its file, the service's listing with the
// newest version seen per asset, and a queue of downloads into the folder.
//
// Threads: the catalogs, the listing's callbacks and the merges live on the
// main thread. The listing's transfer runs on a thread of its own, which also
// measures, parses and bounds the reply and hands back only its records
// (at most kListingPageSize) through the main queue. Downloads run on the manager's own
// operation queue and read only the item they were given.
//
// The device and screen strings come from ServiceEnvironment (the shell fills
// its idiom and screen size from its settings), the roots and the probe host
// from AssetDeliverySettings.
class QXDAssetManager {
public:
    typedef std::map<std::string, QXDAssetRef> Catalog;

    static const uint32_t kDefaultMinFileSpace = 10485760;

    // The application's form: device and size strings from ServiceEnvironment.
    QXDAssetManager(const std::string& homePath, const std::string& appName, const std::string& locale,
                    const std::string& quality, const std::string& version);
    // Device and size strings as given ("" for none).
    QXDAssetManager(const std::string& homePath, const std::string& appName, const std::string& locale,
                    const std::string& quality, const std::string& version, const std::string& device,
                    const std::string& sizeString);
    // Cancels every download and waits for the operations to end, pumping
    // the main queue meanwhile when called on the main thread; a listing in
    // flight is stopped and its reply dropped.
    ~QXDAssetManager();
    QXDAssetManager(const QXDAssetManager&) = delete;
    QXDAssetManager& operator=(const QXDAssetManager&) = delete;

    // ---- The local catalog and the folder's files ----
    Catalog& currentLocalAssetCatalog() { return mLocalCatalog; }
    const Catalog& currentLocalAssetCatalog() const { return mLocalCatalog; }
    void setCurrentLocalAssetCatalog(const Catalog& catalog) { mLocalCatalog = catalog; }
    QXDAssetRef assetNamed(const std::string& name) const;
    bool isAssetListedInCatalogNamed(const std::string& name) const { return mLocalCatalog.count(name) > 0; }
    void addAssetNamed(const std::string& name, const std::string& fileName, int32_t type, bool isArchive,
                       bool isDirectory);
    void removeCatalogAssetNamed(const std::string& name, bool removeFile);
    void removeDownloadedAssetFileNamed(const std::string& fileName);
    void markAssetNamedIsDownloaded(const std::string& name, bool downloaded);
    // True only for a plain file (not an archive, whose file is gone once
    // unpacked) of exactly its record's listed non-zero size: what a record
    // merged from a listing may take for installed before it was fetched.
    bool isAssetFileCompleteForAsset(const QXDAsset& asset) const;
    bool assetFileIsNonZero(const std::string& fileName) const;
    bool isAssetFileNamedCorrectSizeForAssetNamed(const std::string& fileName, const std::string& name);
    bool isAssetValidNamed(const std::string& name);

    // 701 "Unable to write save file" when the file cannot be written.
    bool saveLocalAssetCatalogStateToFileAtPath(const std::string& path, QXDError* error);
    // 702 with "Asset restore from file failed: nil array" or "No assets found
    // in restore file." when nothing was read; the catalog is left as it was.
    // Reads the XML and the binary property-list forms.
    bool restoreLocalAssetCatalogStateFromFileAtPath(const std::string& path, QXDError* error);
    void importAssetsFromArray(const PList::Array& entries);
    // The application ships no "asset_defaults" resource, so this imports nothing.
    void loadAssetCatalogDefaultPlist();

    // The catalog file's bytes for a catalog: an XML property list whose array
    // is in case-insensitive name order. Fills in "QXD_undefined" types.
    static std::string catalogFileBytes(const Catalog& catalog);

    // ---- The client's catalog file, across launches ----
    // A download's file lives at the top of the folder only while it arrives
    // and unpacks, and the catalog file is what tells the next launch which
    // names were the downloads', so:
    //  - downloadAssetNamed saves the catalog to this file before the
    //    download is queued whenever the file does not yet name the
    //    download's file (once for a listing's worth of records);
    //  - at a launch, restoreCatalogFileAndRemoveLeftovers restores the
    //    catalog and then removes what a killed run left.
    // "" (the default): none; nothing is saved or removed by these.
    void setCatalogFile(const std::string& path) { mCatalogFile = path; }
    const std::string& catalogFile() const { return mCatalogFile; }
    // Restores the catalog from the catalog file when one is there (true;
    // false with the restore's error when it could not be read, or with no
    // error when there is none), then removes at the top of the folder the
    // file of each record but a plain file marked installed (an archive's
    // file is gone once unpacked), and extraName (a client's fixed archive
    // name; "" for none), each with its staging folder ".<name>.unpacking".
    // Only plain names, only a regular file or a real folder, and nothing
    // at all when the folder itself is not a real folder (a link): the client
    // makes sure the folder is its own.
    bool restoreCatalogFileAndRemoveLeftovers(const std::string& extraName, QXDError* error);
    // Saves the catalog to the catalog file; a failure is logged.
    bool saveCatalogFile();

    // ---- The service ----
    // Starts the listing and returns true; false (no delegate call) when it
    // cannot start, which includes a listing of this manager still in flight.
    bool downloadAssetCatalogFromServerBuildAssetCatalog(bool merge, QXDAssetManagerDelegateProtocol* delegate,
                                                         QXDError* error);
    // "" when the asset was never listed.
    std::string latestVersionForAssetNamed(const std::string& name) const;
    bool serverHasNewerVersionForAssetNamed(const std::string& name) const;
    // The first record listed under that name and version text; a lookup.
    QXDAssetRef versionOfAssetNamed(const std::string& version, const std::string& name) const;
    bool isSufficientFileSpaceForAssetNamed(const std::string& name) const;
    void useStagingServer(bool staging);

    // One listing asks for a page of kListingPageSize records, and a reply
    // holding more, or more than kMaxListingValues values in all, is not a
    // page of ours: it is refused, as is one nested
    // deeper than kMaxListingDepth (a listing needs four levels). Both are
    // measured before a record is used, the depth before the text is parsed,
    // so a hostile reply within the 16 MiB cap costs neither time nor memory.
    static const int kListingPageSize = 300;
    static const int kMaxListingDepth = 16;
    // Every value of the reply, at any depth, counts towards this bound too:
    // a page's records hold a dozen values each, and padding beside them
    // (millions of {}, [], "" or 0) would otherwise be built whole.
    static const int kMaxListingValues = kListingPageSize * 32;

    // The listing reply's entries rewritten under the catalog's keys; false,
    // with reason, when the reply is refused whole. A reply that is no
    // listing at all is not refused: it lists nothing. Entries that cannot
    // be used are skipped with a log line: no name, a "fileName" that is not
    // one plain name, or a size that is negative or not a number. Any thread.
    static bool readListing(const std::string& body, std::vector<PList>& entries, std::string& reason);
    // readListing's entries; none when the reply is refused.
    static std::vector<PList> listingEntries(const std::string& body);
    // A single plain file name: not empty, no "/" or "\", not "." or "..".
    static bool isPlainFileName(const std::string& name);

    // Processes a reply as the listing's end does, on the calling thread;
    // public for the tools. A refused reply fails the listing
    // (QXDError::ListingRefused) with a log line.
    void processListingReply(const std::string& body);

    // ---- Downloads ----
    // False, with a log line, when the asset has no local record, its file
    // name is not a plain name, or the version asked for declares more bytes
    // (packed or unpacked) than AssetDeliverySettings::maxUnpackBytes; then
    // nothing is written. The sizes the download is held to are those listed
    // for that version.
    //
    // Before its transfer starts the download checks that the folder's file
    // system has room for the declared bytes (packed, and unpacked for an
    // archive) plus minFileSpace; one that has not fails with
    // QXDError::NotEnoughSpace and nothing is fetched.
    bool downloadAssetNamed(const std::string& name, const std::string& version, bool isArchive, bool isDirectory,
                            const PList& userInfo);
    // The same, held with the other archives of its pack to the pack's budget.
    bool downloadAssetNamed(const std::string& name, const std::string& version, bool isArchive, bool isDirectory,
                            const PList& userInfo, const std::shared_ptr<QXDDownloadBudget>& budget);
    bool downloadAssetNamed(const std::string& name, const PList& userInfo);
    // The budget of one request's downloads into this folder: our bound
    // (AssetDeliverySettings::maxUnpackBytes) on the disk they take, and on
    // the files and folders they make, of which what the folder holds
    // already counts as spent.
    std::shared_ptr<QXDDownloadBudget> newDownloadBudget() const;
    // The disk the folder's files and folders below it take: the larger of
    // the blocks allocated and the length rounded up to whole blocks, and
    // each file, folder and link at least a block (ZipExtractor::diskBytesOf).
    // A link is not followed, and the names of other clients are skipped.
    uint64_t bytesHeld() const;
    struct Holding {
        uint64_t diskBytes = 0;
        uint64_t entries = 0;  // files, folders and links
    };
    Holding holding() const;
    // Names directly below this folder that other clients fill (a pack's
    // folder, the voices' folder and catalog): what they hold is theirs, not
    // spent of this folder's bound; an archive of this client with an entry
    // below one of them is refused as damaged, a record whose file would
    // take one of their names is not downloaded, and no leftover of that
    // name is removed.
    void setFoldersOfOtherClients(const std::vector<std::string>& names) { mFoldersOfOtherClients = names; }
    void suspendDownloadQueue();
    void resumeDownloadQueue();
    int pendingDownloads() const;
    void stopAllDownloads();
    void setMaxConcurrentDownloads(int count);

    // ---- Fields ----
    const std::string& docsDirectory() const { return mDocsDirectory; }
    const std::string& appName() const { return mAppName; }
    const std::string& locale() const { return mLocale; }
    void setLocale(const std::string& locale) { mLocale = locale; }
    const std::string& quality() const { return mQuality; }
    void setQuality(const std::string& quality) { mQuality = quality; }
    const std::string& appVersion() const { return mAppVersion; }
    const std::string& deviceString() const { return mDeviceString; }
    const std::string& sizeString() const { return mSizeString; }
    float screenWidth() const { return mScreenWidth; }
    float screenHeight() const { return mScreenHeight; }
    const std::vector<QXDAssetRef>& serverAssetCatalog() const { return mServerCatalog; }
    const std::map<std::string, std::string>& serverAssetVersionCatalog() const { return mVersionCatalog; }
    bool buildAssetCatalogAfterParsing() const { return mBuildAfterParsing; }
    bool assetCatalogDownloaded() const { return mAssetCatalogDownloaded; }
    const std::string& serverURLPreamble() const { return mServerURLPreamble; }
    int maxParallelDownloads() const { return mMaxParallelDownloads; }
    int networkReachabilityMode() const { return mNetworkReachabilityMode; }
    void setNetworkReachabilityMode(int mode) { mNetworkReachabilityMode = mode; }
    uint32_t minFileSpace() const { return mMinFileSpace; }
    void setMinFileSpace(uint32_t bytes) { mMinFileSpace = bytes; }

private:
    void init_internal();
    void deviceStrings_internal();
    std::string pathOf_internal(const std::string& fileName) const;
    bool isNameOfOtherClient_internal(const std::string& name) const;
    QXDAssetRef recordOfEntry_internal(const PList& entry) const;
    void mergeEntry_internal(const PList& entry);
    void processListing_internal(const std::vector<PList>& entries);
    void listingFailed_internal(const QXDError& error);
    void joinListing_internal();
    void noteNamesInCatalogFile_internal();
    int removeLeftovers_internal(const std::string& extraName) const;

    std::string mDocsDirectory;
    std::string mAppName;
    std::string mLocale;
    std::string mQuality;
    std::string mAppVersion;
    std::string mDeviceString;
    std::string mSizeString;
    float mScreenWidth = 0.0f;
    float mScreenHeight = 0.0f;
    Catalog mLocalCatalog;
    std::vector<QXDAssetRef> mServerCatalog;
    // mServerCatalog's records by name and version text, the first listed of each.
    std::map<std::pair<std::string, std::string>, QXDAssetRef> mServerRecords;
    std::map<std::string, std::string> mVersionCatalog;
    bool mBuildAfterParsing = false;
    QXDAssetManagerDelegateProtocol* mListDelegate = nullptr;
    bool mAssetCatalogDownloaded = false;
    std::string mServerURLPreamble;
    int mMaxParallelDownloads = 2;
    int mNetworkReachabilityMode = 1;
    uint32_t mMinFileSpace = kDefaultMinFileSpace;
    std::vector<std::string> mFoldersOfOtherClients;
    std::string mCatalogFile;
    // The file names the catalog file held when it was last written or read.
    std::set<std::string> mNamesInCatalogFile;

    OperationQueue mDownloadQueue;
    // The listing's transfer thread; its reply comes back through the main
    // queue, guarded by mAlive so a manager that is gone hears nothing.
    std::thread mListingThread;
    bool mListingInFlight = false;
    std::shared_ptr<std::atomic<bool>> mListingCancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Tovik
