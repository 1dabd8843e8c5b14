/*
 * Checks how a manager asks the service for its listing, reads the reply and merges it into its
 * local records. The fixture sets a fixed device and a local service in the shared state before it
 * builds the manager. Most tests go through list(), which sets the reply, starts the request and
 * pumps the main queue until the delegate counts one more end. Server records pile up in a manager
 * from one reply to the next, so the order of replies within a test matters. Measuring a folder
 * and parsing a listing's entries are tested without any request.
 */
#include "AssetDelivery/AssetDeliverySettings.h"
#include "AssetDelivery/QXDAssetManager.h"
#include "Platform/MainQueue.h"
#include "Platform/ServiceEnvironment.h"

#include "AssetDeliveryTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

using namespace Tovik;
using AssetDeliveryTestSupport::AssetService;
using TestSupport::TempDir;

namespace {

// Counts ends instead of flagging them, so a test can note the count before a request and wait for
// it to rise. Only the latest error is kept.
struct ListDelegate : QXDAssetManagerDelegateProtocol {
    int finished = 0;
    int failed = 0;
    QXDError error;
    void assetManagerServerListDidFinishLoading() override { ++finished; }
    void assetManagerServerListDidFailWithError(const QXDError& e) override {
        ++failed;
        error = e;
    }
};

// The version is inserted as raw JSON, so the caller picks its type: "\"2.0\"" is text and "2" a
// number. The file name is the asset name with .dat added. Further members go in extra, which has
// to start with its own comma.
std::string entry(const std::string& name, const std::string& version, const std::string& extra = "") {
    return "{\"asset\":\"" + name + "\",\"assetVersion\":" + version + ",\"fileName\":\"" + name + ".dat\"" + extra +
           "}";
}

// Puts a comma before each entry but the first; no entries give an empty data array.
std::string listing(const std::vector<std::string>& entries) {
    std::string data;
    for (const std::string& e : entries) data += (data.empty() ? "" : ",") + e;
    return "{\"result\":{\"data\":[" + data + "]}}";
}

// Like the manager it tests, the fixture depends on process-wide state, so it saves the
// environment and settings and puts them back after the manager has gone.
class QXDAssetManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedEnvironment = ServiceEnvironment::shared();
        ServiceEnvironment environment = savedEnvironment;
        environment.idiom = "phone";
        // 320 by 480 points at a scale of 2 make 640 by 960 pixels, which the manager reports as
        // 0640x0960. The manager below is given no device strings and takes them from here, so
        // this has to be shared first.
        environment.screenWidthPoints = 320;
        environment.screenHeightPoints = 480;
        environment.screenScale = 2;
        ServiceEnvironment::setShared(environment);
        savedSettings = AssetDeliverySettings::shared();
        AssetDeliverySettings settings = savedSettings;
        settings.productionRoot = service.root();
        AssetDeliverySettings::setShared(settings);
        manager = std::make_unique<QXDAssetManager>(folder.path(), "Tovik", "en", "hd", "1.0");
    }
    void TearDown() override {
        manager.reset();
        ServiceEnvironment::setShared(savedEnvironment);
        AssetDeliverySettings::setShared(savedSettings);
    }

    // Lists the service once with body as the reply; true when the delegate heard the end.
    bool list(const std::string& body, bool merge = true, int status = 200) {
        service.setListing(body, status);
        // Taken before the request, so ends from earlier calls do not count. A failure is an end
        // as well, so true says only that the reply was dealt with; tests look at the delegate to
        // see which way it went. False means the request was not started or 10 seconds passed.
        int before = delegate.finished + delegate.failed;
        if (!manager->downloadAssetCatalogFromServerBuildAssetCatalog(merge, &delegate, nullptr)) return false;
        return MainQueue::shared().runUntil([&] { return delegate.finished + delegate.failed > before; }, 10.0);
    }

    AssetService service;
    TempDir folder;
    // Requests are given a plain pointer to this. It is declared before the manager, so it is
    // destroyed after it.
    ListDelegate delegate;
    std::unique_ptr<QXDAssetManager> manager;
    ServiceEnvironment savedEnvironment;
    AssetDeliverySettings savedSettings;
};

TEST_F(QXDAssetManagerTest, FixtureListingFillsBothCatalogsAndKeepsVersionTexts) {
    ASSERT_TRUE(list(TestSupport::readFixture("Services/listing.json")));
    EXPECT_EQ(delegate.finished, 1);
    EXPECT_TRUE(manager->assetCatalogDownloaded());
    ASSERT_EQ(manager->serverAssetCatalog().size(), 3u);
    EXPECT_EQ(manager->serverAssetVersionCatalog(),
              (std::map<std::string, std::string>{{"voice_en", "1.0"}, {"story_pack", "1.25"}, {"level_pack", "2"}}));

    QXDAssetRef voice = manager->assetNamed("voice_en");
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->mAssetFileName, "voice_en.dat");
    EXPECT_EQ(voice->mUserAssetType, "voice");
    EXPECT_EQ(voice->mAssetLocale, "en");
    EXPECT_EQ(voice->mDeploymentType, AssetTypeRequired);
    QXDAssetRef story = manager->assetNamed("story_pack");
    ASSERT_NE(story, nullptr);
    EXPECT_EQ(story->mUserAssetType, "QXD_undefined");
    EXPECT_TRUE(story->mIsArchive);
    // The lookup compares the version's text exactly: "2" finds the record and "2.0" does not,
    // although the merge treats those two as the same version.
    EXPECT_EQ(manager->versionOfAssetNamed("2", "level_pack"), manager->serverAssetCatalog()[2]);
    EXPECT_EQ(manager->versionOfAssetNamed("2.0", "level_pack"), nullptr);
}

TEST_F(QXDAssetManagerTest, RequestCarriesTheDeviceStringsEscaped) {
    // Destroys the old manager before the new one is built on the same folder; assigning alone
    // would have both alive for a moment.
    manager.reset();
    // The space, slash and ampersand would break the path or the query if sent as they are. They
    // arrive as %20, %2F and %26.
    manager = std::make_unique<QXDAssetManager>(folder.path(), "Tovik Game/1", "en&x", "hd", "1.0");
    EXPECT_EQ(manager->deviceString(), "iphone");
    EXPECT_EQ(manager->sizeString(), "0640x0960");
    EXPECT_EQ(manager->maxParallelDownloads(), 2);
    EXPECT_EQ(manager->networkReachabilityMode(), 1);
    // This is 10 MiB, 10 times 1024 times 1024.
    EXPECT_EQ(manager->minFileSpace(), 10485760u);
    // The reply does not matter here, only the request that the service records.
    ASSERT_TRUE(list("{}"));
    manager.reset();
    // A device the shell cannot name sends an empty value, never "(null)".
    manager = std::make_unique<QXDAssetManager>(folder.path(), "Tovik", "en", "hd", "1.0", "", "0768x1024");
    ASSERT_TRUE(list("{}"));
    EXPECT_EQ(service.targets(),
              (std::vector<std::string>{
                  "/vosk/api//listassets/Tovik%20Game%2F1?deviceModel=iphone&language=en%26x&pageSize=300&screenSize=0640x0960",
                  "/vosk/api//listassets/Tovik?deviceModel=&language=en&pageSize=300&screenSize=0768x1024",
              }));
}

TEST_F(QXDAssetManagerTest, VersionTableKeepsTheNewerTextAndMergesOnlyNewOrNewer) {
    // One step is one reply, and the expected values describe the manager after it.
    struct Step {
        std::vector<std::string> entries;
        const char* table;      // the version table's entry after the listing
        const char* localVersion;  // the merged local record's version
        size_t serverCount;
    };
    // The steps build on one another with a single manager, so the server count runs 1, 2, 3, 4
    // and then 6. Going from 1.25 to 1.5 counts as newer, which a comparison part by part, 5
    // against 25, would deny.
    const Step steps[] = {
        {.entries = {entry("pack", "\"1.25\"")}, .table = "1.25", .localVersion = "1.25", .serverCount = 1},
        {.entries = {entry("pack", "\"1.5\"")}, .table = "1.5", .localVersion = "1.5", .serverCount = 2},
        {.entries = {entry("pack", "2")}, .table = "2", .localVersion = "2", .serverCount = 3},
        // The same version again merges nothing, but the server catalog grows.
        {.entries = {entry("pack", "\"2.0\"")}, .table = "2", .localVersion = "2", .serverCount = 4},
        // Listed as 1.0 then 3.0 in one reply: the table ends at 3.0, merged twice.
        {.entries = {entry("pack", "\"1.0\""), entry("pack", "\"3.0\"")}, .table = "3.0", .localVersion = "3.0",
         .serverCount = 6},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(list(listing(step.entries)));
        EXPECT_EQ(manager->latestVersionForAssetNamed("pack"), step.table);
        EXPECT_EQ(manager->assetNamed("pack")->mAssetVersion, step.localVersion);
        EXPECT_EQ(manager->serverAssetCatalog().size(), step.serverCount);
    }
    // Older versions stay in the server catalog and can still be looked up after newer ones are
    // listed.
    EXPECT_NE(manager->versionOfAssetNamed("1.5", "pack"), nullptr);
    EXPECT_EQ(delegate.finished, 5);
}

TEST_F(QXDAssetManagerTest, MergeFlagOffLeavesTheLocalCatalogAlone) {
    // Given a file name unlike the listed one, so an unwanted merge would show as voice_en.dat.
    manager->addAssetNamed("voice_en", "mine.dat", AssetTypeOptional, false, false);
    ASSERT_TRUE(list(TestSupport::readFixture("Services/listing.json"), false));
    EXPECT_EQ(manager->currentLocalAssetCatalog().size(), 1u);
    EXPECT_EQ(manager->assetNamed("voice_en")->mAssetFileName, "mine.dat");
    EXPECT_EQ(manager->serverAssetCatalog().size(), 3u);
    EXPECT_EQ(manager->serverAssetVersionCatalog().size(), 3u);
    EXPECT_TRUE(manager->serverHasNewerVersionForAssetNamed("voice_en"));   // local record has no version
    EXPECT_TRUE(manager->serverHasNewerVersionForAssetNamed("story_pack")); // no local record
    // With nothing on the server to compare, the answer is no, unlike a listed asset that has no
    // local record.
    EXPECT_FALSE(manager->serverHasNewerVersionForAssetNamed("never_listed"));
}

TEST_F(QXDAssetManagerTest, SizesDecideTheArchiveFlagAndAPresentFileIsVerified) {
    // The sizes member is appended to the entry as raw JSON; the other fields are what the merged
    // record should then hold.
    struct Case {
        const char* name;
        const char* sizes;
        uint32_t compressed;
        uint32_t uncompressed;
        bool archive;
    };
    // A record is an archive when its unpacked size is given and differs from the packed one. An
    // unpacked size of 0 is replaced by the packed size, so 1000 and 0 become 1000 and 1000, a
    // plain file. Sizes written as text count the same as numbers.
    const Case cases[] = {
        {.name = "plain", .sizes = ",\"fileSize\":1000,\"fileSizeUncompressed\":0", .compressed = 1000,
         .uncompressed = 1000, .archive = false},
        {.name = "packed", .sizes = ",\"fileSize\":1000,\"fileSizeUncompressed\":3000", .compressed = 1000,
         .uncompressed = 3000, .archive = true},
        {.name = "stored", .sizes = ",\"fileSize\":\"1000\",\"fileSizeUncompressed\":\"1000\"", .compressed = 1000,
         .uncompressed = 1000, .archive = false},
    };
    // Written before the listing arrives, with exactly the 1000 bytes listed, so the merge finds
    // the file and marks the record installed and verified.
    folder.write("plain.dat", std::string(1000, 'p'));
    std::vector<std::string> entries;
    for (const Case& c : cases) entries.push_back(entry(c.name, "\"1.0\"", c.sizes));
    ASSERT_TRUE(list(listing(entries)));
    for (const Case& c : cases) {
        QXDAssetRef asset = manager->assetNamed(c.name);
        ASSERT_NE(asset, nullptr) << c.name;
        EXPECT_EQ(asset->mFileSizeCompressed, c.compressed) << c.name;
        EXPECT_EQ(asset->mFileSizeUncompressed, c.uncompressed) << c.name;
        EXPECT_EQ(asset->mIsArchive, c.archive) << c.name;
    }
    EXPECT_TRUE(manager->assetNamed("plain")->mIsInstalled);
    EXPECT_TRUE(manager->assetNamed("plain")->mIsVerified);
    EXPECT_FALSE(manager->assetNamed("packed")->mIsInstalled);
}

TEST_F(QXDAssetManagerTest, RepliesThatAreNoListingStillFinish) {
    struct Case {
        const char* label;
        std::string body;
        int status;
    };
    const Case cases[] = {
        {.label = "empty object", .body = "{}", .status = 200},
        {.label = "server error page", .body = "<html>Internal Server Error</html>", .status = 500},
        {.label = "data not an array", .body = "{\"result\":{\"data\":{}}}", .status = 200},
    };
    for (const Case& c : cases) {
        // list() is also satisfied by a failure, so the finished count is compared to show that
        // even the status 500 page ends as an empty but finished listing.
        int before = delegate.finished;
        ASSERT_TRUE(list(c.body, true, c.status)) << c.label;
        EXPECT_EQ(delegate.finished, before + 1) << c.label;
        EXPECT_TRUE(manager->assetCatalogDownloaded()) << c.label;
    }
    EXPECT_TRUE(manager->serverAssetCatalog().empty());
    EXPECT_TRUE(manager->currentLocalAssetCatalog().empty());
}

TEST_F(QXDAssetManagerTest, UnreachableServiceCallsTheFailure) {
    service.loopback.stop();
    // The service is stopped, so the request fails, yet list() returns true because the failure
    // reached the delegate.
    ASSERT_TRUE(list("{}"));
    EXPECT_EQ(delegate.failed, 1);
    EXPECT_EQ(delegate.error.domain, "NSURLErrorDomain");
    EXPECT_FALSE(manager->assetCatalogDownloaded());
}

// A reply past a listing's bounds, many records or deep nesting within the
// transfer's 16 MiB cap, is refused whole with the failure the pack's pop-up
// shows, and costs the main thread (the test's thread, which pumps the main
// queue) well under a second; a full page is still read.
TEST_F(QXDAssetManagerTest, AListingPastItsBoundsIsRefusedWithinASecondOfTheMainThread) {
    // Builds a well-formed listing of count distinct assets, named asset0 upwards.
    auto records = [](int count) {
        std::vector<std::string> entries;
        for (int i = 0; i < count; ++i) entries.push_back(entry("asset" + std::to_string(i), "\"1.0\""));
        return listing(entries);
    };
    struct Case {
        const char* label;
        std::string body;
        bool refused;
    };
    // One record with 16 MiB of empty values beside the records, where no record is counted.
    auto padded = [](const std::string& value) {
        // Starts with one good record and the first padding value, so the reply would pass if only
        // records were counted.
        std::string body = "{\"result\":{\"data\":[" + entry("a", "\"1.0\"") + "]},\"pad\":[" + value;
        // Reserving the full size up front spares the loop repeated copying. The 3 in its
        // condition stands for the comma and the closing two characters, which keeps the finished
        // body below 16 MiB. Padding with 0 adds two bytes a turn, so it gives roughly 8 million
        // values.
        body.reserve(16u << 20);
        while (body.size() + value.size() + 3 < (16u << 20)) (body += ',') += value;
        return body + "]}";
    };
    // The page size is the 300 sent with the request, so 301 records are refused and 300 are read.
    // The accepted case comes last and shows that the bounds leave an ordinary page alone.
    const Case cases[] = {
        {.label = "100,000 records", .body = records(100000), .refused = true},
        {.label = "a record padded with {}", .body = padded("{}"), .refused = true},
        {.label = "a record padded with []", .body = padded("[]"), .refused = true},
        {.label = "a record padded with \"\"", .body = padded("\"\""), .refused = true},
        {.label = "a record padded with 0", .body = padded("0"), .refused = true},
        {.label = "one record past a page", .body = records(QXDAssetManager::kListingPageSize + 1), .refused = true},
        {.label = "16 MiB of nested arrays", .body = std::string(16u << 20, '['), .refused = true},
        {.label = "a full page", .body = records(QXDAssetManager::kListingPageSize), .refused = false},
    };
    for (const Case& c : cases) {
        // Each case starts with a new manager, so the catalog checks below count this reply alone.
        manager = std::make_unique<QXDAssetManager>(folder.path(), "Tovik", "en", "hd", "1.0");
        service.setListing(c.body);
        const int before = delegate.finished + delegate.failed;
        ASSERT_TRUE(manager->downloadAssetCatalogFromServerBuildAssetCatalog(true, &delegate, nullptr)) << c.label;
        // Adds up only the time spent inside pump(). The sleeps between pumps, and work done on
        // other threads meanwhile, are not held against the one-second bound.
        std::chrono::duration<double> mainThread{0};
        const auto started = std::chrono::steady_clock::now();
        // Stops after 120 seconds, so a reply that is never answered fails the next assertion
        // instead of hanging the test.
        while (delegate.finished + delegate.failed == before &&
               std::chrono::steady_clock::now() - started < std::chrono::seconds(120)) {
            const auto pumpStarted = std::chrono::steady_clock::now();
            MainQueue::shared().pump();
            mainThread += std::chrono::steady_clock::now() - pumpStarted;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Exactly one more end, so a reply that both failed and finished by this point would be
        // caught.
        ASSERT_EQ(delegate.finished + delegate.failed, before + 1) << c.label;
        EXPECT_LT(mainThread.count(), 1.0) << c.label;
        if (c.refused) {
            EXPECT_EQ(delegate.error.code, QXDError::ListingRefused) << c.label;
            EXPECT_TRUE(manager->serverAssetCatalog().empty()) << c.label;
            EXPECT_TRUE(manager->currentLocalAssetCatalog().empty()) << c.label;
        } else {
            EXPECT_EQ(manager->serverAssetCatalog().size(), size_t(QXDAssetManager::kListingPageSize)) << c.label;
            // The records are numbered from 0, so asset299 is the last of the 300 and proves that
            // the page was read to its end.
            EXPECT_NE(manager->versionOfAssetNamed("1.0", "asset299"), nullptr) << c.label;
        }
        std::printf("%s: %.3f s of the main thread, %.3f s in all\n", c.label, mainThread.count(),
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
}

// What a folder holds counts the disk it takes: a one-byte file or an empty
// folder a block, a sparse file its length, the other clients' names
// nothing; and a request's budget starts with it spent, files and folders
// counted too.
TEST_F(QXDAssetManagerTest, WhatAFolderHoldsIsTheDiskItTakes) {
    // The smallest space assumed for a one-byte file or an empty folder.
    const uint64_t block = 4096;
    std::filesystem::create_directories(folder / "Content");
    for (int i = 0; i < 100; ++i) folder.write("Content/f" + std::to_string(i), "x");
    for (int i = 0; i < 50; ++i) std::filesystem::create_directories(folder / ("Content/e" + std::to_string(i)));
    { std::ofstream(folder / "sparse.bin"); }
    // Growing the empty file sets its length to 1 MiB without writing data, so it may take almost
    // no blocks, yet it has to count in full.
    std::filesystem::resize_file(folder / "sparse.bin", 1u << 20);
    std::filesystem::create_directories(folder / "zorbiap-v4/Content");
    folder.write("zorbiap-v4/Content/theirs.bin", std::string(100000, 'z'));
    manager->setFoldersOfOtherClients({"zorbiap-v4"});
    const QXDAssetManager::Holding held = manager->holding();
    // The Content folder, 100 files and 50 empty folders in it, and sparse.bin make 152. The other
    // client's folder, with its 100000 bytes, is left out.
    const uint64_t entries = 1 + 100 + 50 + 1;
    EXPECT_EQ(held.entries, entries);
    // All entries but the sparse file take at least a block: 151 times 4096 is 618496, and with
    // the sparse file's 1048576 bytes the least is 1667072. The upper limit of twice that leaves
    // room for file systems that use larger blocks.
    const uint64_t least = (entries - 1) * block + (1u << 20);
    EXPECT_GE(held.diskBytes, least);
    EXPECT_LE(held.diskBytes, 2 * least);
    EXPECT_EQ(manager->bytesHeld(), held.diskBytes);
    const std::shared_ptr<QXDDownloadBudget> budget = manager->newDownloadBudget();
    // A new budget has already spent what the folder holds, so downloads can use only the rest of
    // the bound, in bytes and in entries alike.
    EXPECT_EQ(budget->unpackLeft(), budget->bound - held.diskBytes);
    EXPECT_EQ(budget->entriesLeft(), QXDDownloadBudget::kMaxEntries - entries);
}

TEST(QXDAssetListingTest, EntriesThatCannotBeUsedAreSkipped) {
    struct Case {
        const char* label;
        std::string extra;  // members after "asset"
        bool kept;
    };
    // A file name has to be a plain name, with no separators, no dot names and some text. The
    // escaped backslashes reach the parser as a\b. A size may be a number or digits in text, but
    // has to be whole, not negative and within 32 bits: 99999999999 is above 4294967295.
    const Case cases[] = {
        {.label = "plain", .extra = ",\"fileName\":\"a.dat\",\"fileSize\":\"12\"", .kept = true},
        {.label = "number version", .extra = ",\"fileName\":\"a.dat\",\"assetVersion\":1.5", .kept = true},
        {.label = "parent", .extra = ",\"fileName\":\"../x\"", .kept = false},
        {.label = "folder", .extra = ",\"fileName\":\"a/b\"", .kept = false},
        {.label = "backslash", .extra = ",\"fileName\":\"a\\\\b\"", .kept = false},
        {.label = "dot", .extra = ",\"fileName\":\".\"", .kept = false},
        {.label = "dot dot", .extra = ",\"fileName\":\"..\"", .kept = false},
        {.label = "empty name", .extra = ",\"fileName\":\"\"", .kept = false},
        {.label = "no file name", .extra = "", .kept = false},
        {.label = "negative size", .extra = ",\"fileName\":\"a.dat\",\"fileSize\":-5", .kept = false},
        {.label = "text size", .extra = ",\"fileName\":\"a.dat\",\"fileSize\":\"lots\"", .kept = false},
        {.label = "fraction size", .extra = ",\"fileName\":\"a.dat\",\"fileSize\":1.5", .kept = false},
        {.label = "huge size", .extra = ",\"fileName\":\"a.dat\",\"fileSize\":99999999999", .kept = false},
        {.label = "bad unpacked size", .extra = ",\"fileName\":\"a.dat\",\"fileSizeUncompressed\":\"-1\"",
         .kept = false},
    };
    for (const Case& c : cases) {
        // The body holds a single record, so the number of entries returned, 1 or 0, tells
        // directly whether it was kept.
        std::string body = "{\"result\":{\"data\":[{\"asset\":\"a\"" + c.extra + "}]}}";
        EXPECT_EQ(QXDAssetManager::listingEntries(body).size(), c.kept ? 1u : 0u) << c.label;
    }
    // Checks what a kept entry looks like. The number 1.5 becomes the text "1.5", language is
    // stored as assetLocale and fileSize as fileSizeCompressed, with the text "12" readable as 12.
    std::vector<PList> kept =
        QXDAssetManager::listingEntries("{\"result\":{\"data\":[{\"asset\":\"a\",\"fileName\":\"a.dat\","
                                        "\"assetVersion\":1.5,\"language\":\"de\",\"fileSize\":\"12\"}]}}");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].find("assetVersion")->stringValue(), "1.5");
    EXPECT_EQ(kept[0].find("assetLocale")->stringValue(), "de");
    EXPECT_EQ(kept[0].find("fileSizeCompressed")->integerValue(), 12);
    // A size the listing does not give stays absent and is not filled in as 0 at this stage.
    EXPECT_EQ(kept[0].find("fileSizeUncompressed"), nullptr);
}

}  // namespace
