/*
 * Runs downloads against a local test service and checks three things: the notifications heard,
 * the files left on disk and the requests the service received. The fixture first swaps the shared
 * environment, reachability and settings, then registers observers that copy notifications into
 * one list, and last builds a manager. A typical test serves a body under a name, records that
 * name locally with a size, queues the download and pumps the main queue until its end is heard.
 * Two tests run an operation directly on their own thread, and one checks the conversion of errors
 * alone, with no fixture.
 */
#include "AssetDelivery/AssetDeliverySettings.h"
#include "AssetDelivery/EasyCache.h"
#include "AssetDelivery/EasyURLCopy.h"
#include "AssetDelivery/QXDAssetDownloadOperation.h"
#include "AssetDelivery/QXDAssetDownloader.h"
#include "AssetDelivery/QXDAssetManager.h"
#include "AssetDelivery/ZipExtractor.h"
#include "Platform/FakeReachability.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ServiceEnvironment.h"

#include "AssetDeliveryTestSupport.h"
#include "Graphics/Textures/PngWriter.h"
#include "IO/IOTestSupport.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <thread>

using namespace Tovik;
using AssetDeliveryTestSupport::AssetService;
using AssetDeliveryTestSupport::ServedAsset;
using AssetDeliveryTestSupport::filesBelow;
using TestSupport::TempDir;

namespace fs = std::filesystem;

namespace {

// One notification as an observer saw it, with the destination's size at that
// moment. The item lives only as long as its download, so what matters of it is copied.
struct Heard {
    std::string name;
    // What the caller attached to the download, read from the item while it still exists; tests
    // use it to tell which download a notification belongs to.
    PList itemUserInfo;
    // The notification's own dictionary, which holds the fraction under PercentKey for progress
    // and the error under ErrorMsgKey for a failure.
    PList userInfo;
    // Holds -1 when the destination could not be read, so that no file is told apart from an empty
    // one of 0 bytes.
    int64_t bytesOnDisk;
};


// Encodes a 2 by 2 picture from 16 bytes, four for each pixel, the last pixel with an alpha of
// 128. The expectation only records a failed encoding and carries on, so a caller would then get
// whatever bytes were written.
std::string tinyPng() {
    const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    Quendal::PngWriter::Picture picture;
    picture.pixels = pixels;
    picture.width = 2;
    picture.height = 2;
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(Quendal::PngWriter::writeMemory(picture, bytes));
    return std::string(bytes.begin(), bytes.end());
}

// Writes the archive to disk and reads it back as the body to serve. Each call uses the same file
// name, so the returned bytes are what counts, not the file. The scratch folder is apart from the
// documents folder, which lets tests demand that the latter ends up empty.
std::string zipBytes(const TempDir& scratch, const std::vector<IOTestSupport::ZipMember>& members) {
    std::string path = scratch / "built.zip";
    EXPECT_TRUE(IOTestSupport::writeZip(path, members));
    return IOTestSupport::readBytes(path);
}

// Holds the state one download test needs. The environment, reachability and settings it replaces
// are shared by the whole process, so two of these tests cannot run at once in one process, and
// whatever SetUp swaps in has to be taken out again in TearDown.
class QXDAssetDownloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedEnvironment = ServiceEnvironment::shared();
        // A second copy takes the changed caches folder, while savedEnvironment stays as found for
        // TearDown to put back. The settings below are handled the same way.
        ServiceEnvironment environment = savedEnvironment;
        environment.cachesFolder = caches.path();
        ServiceEnvironment::setShared(environment);
        EasyURLCopy::sharedCopier();
        reachability = std::make_shared<FakeReachability>();
        ReachabilityProvider::setShared(reachability);
        savedSettings = AssetDeliverySettings::shared();
        AssetDeliverySettings settings = savedSettings;
        // Sends the manager's requests to the local service. This is shared before the manager is
        // built at the end of SetUp.
        settings.productionRoot = service.root();
        AssetDeliverySettings::setShared(settings);
        for (const char* name : {DownloadStartedNotification, DownloadProgressUpdateNotification,
                                 DownloadSucceededNotification, DownloadFailedNotification,
                                 DownloadCancelledNotification}) {
            // The lambda captures this and writes to heard, so its token must be removed before
            // the fixture goes. The item is reached through the posted object and is only read
            // inside the callback.
            tokens.push_back(NotificationCenter::defaultCenter().addObserver(name, nullptr, [this](const PostedNotification& n) {
                auto* item = static_cast<const QXDAssetDownloadItem*>(n.object);
                struct stat info;
                int64_t size = stat(item->destinationPath().c_str(), &info) == 0 ? info.st_size : -1;
                heard.push_back({n.name, item->userInfo(), n.userInfo, size});
            }));
        }
        manager = std::make_unique<QXDAssetManager>(docs.path(), "Tovik", "en", "hd", "1.0", "iphone", "0640x0960");
    }
    void TearDown() override {
        // The manager goes first, while the observers and shared objects it may still use are in
        // place. The pump comes after the observers are removed, so work left in the queue runs
        // without adding to heard, and before the shared state is put back for the next test.
        manager.reset();
        for (int token : tokens) NotificationCenter::defaultCenter().removeObserver(token);
        MainQueue::shared().pump();
        ReachabilityProvider::setShared(nullptr);
        AssetDeliverySettings::setShared(savedSettings);
        ServiceEnvironment::setShared(savedEnvironment);
    }

    // A local record for a served asset, with its size as the listing gives it.
    void listed(const std::string& name, const std::string& fileName, const std::string& body,
                uint32_t unpacked = 0) {
        // A non-zero unpacked size also marks the record as an archive: 4096 gives an archive, the
        // default 0 a plain file.
        manager->addAssetNamed(name, fileName, AssetTypeRequired, unpacked > 0, false);
        manager->assetNamed(name)->mAssetVersion = "1.0";
        // The size comes from the body passed here, not from what the service sends. A test makes
        // the two disagree by passing another body, such as 100 bytes listed against 5000 served.
        manager->assetNamed(name)->mFileSizeCompressed = static_cast<uint32_t>(body.size());
        manager->assetNamed(name)->mFileSizeUncompressed = unpacked;
    }
    PList userInfo(const std::string& name) {
        PList info;
        info.mutableDict()["qxdasset_name"] = PList::string(name);
        return info;
    }
    // Pumps until the queue is empty and every ended download was heard.
    bool waitForQueue(size_t ends) {
        // An empty queue alone is not enough, as the last notification may still be on its way.
        // Since heard keeps growing, a test that loops over cases clears it first; otherwise an
        // end from the case before would already satisfy the count. Gives false after 20 seconds.
        return MainQueue::shared().runUntil([&] { return manager->pendingDownloads() == 0 && endsHeard() >= ends; },
                                            20.0);
    }
    // Counts ends by leaving out the two names that are not ends, so success, failure and
    // cancelling count alike. Started, progress, progress, succeeded gives 1.
    size_t endsHeard() const {
        size_t count = 0;
        for (const Heard& h : heard)
            if (h.name != DownloadStartedNotification && h.name != DownloadProgressUpdateNotification) ++count;
        return count;
    }
    // Gives the names in the order heard, by default without progress. With progress, a run of
    // reports becomes one entry: started, progress, progress, succeeded reads as started,
    // progress, succeeded. Other names are kept even when repeated, so a download announced as
    // failed twice would show.
    std::vector<std::string> namesHeard(bool withProgress = false) const {
        std::vector<std::string> names;
        for (const Heard& h : heard)
            if (withProgress || h.name != DownloadProgressUpdateNotification)
                if (names.empty() || names.back() != h.name || h.name != DownloadProgressUpdateNotification)
                    names.push_back(h.name);
        return names;
    }
    // Finds the first failure's error, or null when no failure was heard. The pointer leads into
    // heard, so use it before heard is cleared or grows.
    const PList* errorHeard() const {
        for (const Heard& h : heard)
            if (h.name == DownloadFailedNotification) return h.userInfo.find(ErrorMsgKey);
        return nullptr;
    }

    // Members are destroyed in reverse order, so the manager, declared after the service and the
    // folders, would go before them even without the reset in TearDown.
    AssetService service;
    TempDir caches;
    TempDir docs;
    TempDir scratch;
    std::shared_ptr<FakeReachability> reachability;
    std::unique_ptr<QXDAssetManager> manager;
    std::vector<int> tokens;
    std::vector<Heard> heard;
    ServiceEnvironment savedEnvironment;
    AssetDeliverySettings savedSettings;
};

// The space in the asset name is deliberate input for the request check at the end, where it has
// to arrive as %20.
TEST_F(QXDAssetDownloadTest, PlainFileIsAnnouncedInOrderWithProgressMatchingTheBytes) {
    std::string body = TestSupport::patternBody(300000);
    service.serve("voice en", {.body = body});
    listed("voice en", "voice_en.dat", body);
    ASSERT_TRUE(manager->downloadAssetNamed("voice en", userInfo("voice en")));
    ASSERT_TRUE(waitForQueue(1));

    EXPECT_EQ(namesHeard(true).front(), DownloadStartedNotification);
    EXPECT_EQ(namesHeard(),
              (std::vector<std::string>{DownloadStartedNotification, DownloadSucceededNotification}));
    // The body is written on the transfer's thread while the report travels
    // to the main thread: each report counts bytes already on disk, never
    // more, and never goes back.
    int progress = 0;
    int64_t reported = 0;
    for (const Heard& h : heard) {
        EXPECT_EQ(h.itemUserInfo.find("qxdasset_name")->stringValue(), "voice en");
        if (h.name != DownloadProgressUpdateNotification) continue;
        ++progress;
        // The fraction is text with six decimals, so 0.500000 of 300000 bytes is 150000. Cutting
        // to six decimals shifts the product by less than a third of a byte at this size, so
        // rounding gives back the exact byte count.
        double fraction = atof(h.userInfo.find(PercentKey)->stringValue().c_str());
        const int64_t bytes = std::llround(fraction * static_cast<double>(body.size()));
        EXPECT_LE(bytes, h.bytesOnDisk);
        EXPECT_GE(bytes, reported);
        reported = bytes;
    }
    EXPECT_GT(progress, 0);
    // The last entry is the success, so the one before it is the final progress report, which must
    // stand at the full size.
    EXPECT_EQ(heard[heard.size() - 2].userInfo.find(PercentKey)->stringValue(), "1.000000");
    EXPECT_EQ(IOTestSupport::readBytes(docs / "voice_en.dat"), body);
    EXPECT_EQ(service.targets().back(),
              "/vosk/api//downloadasset/Tovik/voice%20en?language=en&deviceModel=iphone&assetQuality=hd"
              "&assetVersion=1.0&screenSize=0640x0960");
    EXPECT_TRUE(manager->isAssetFileNamedCorrectSizeForAssetNamed("voice_en.dat", "voice en"));
}

// The request is accepted into the queue and refused when it runs. The refusal comes ahead of the
// started notification, of any request to the service and of any change to the old file, hence a
// lone failure, no targets and voice.dat still reading "earlier".
TEST_F(QXDAssetDownloadTest, CarrierNetworkFailsWith400AndLeavesTheEarlierFile) {
    reachability->setNetworkStatus(1);
    service.serve("voice", {.body = "new"});
    listed("voice", "voice.dat", "new");
    docs.write("voice.dat", "earlier");
    ASSERT_TRUE(manager->downloadAssetNamed("voice", PList()));
    ASSERT_TRUE(waitForQueue(1));
    EXPECT_EQ(namesHeard(), (std::vector<std::string>{DownloadFailedNotification}));
    const PList* error = errorHeard();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->find("code")->integerValue(), 400);
    EXPECT_EQ(error->find("description")->stringValue(), "Network not reachable");
    EXPECT_EQ(error->find("domain")->stringValue(), "NSCocoaErrorDomain");
    EXPECT_EQ(IOTestSupport::readBytes(docs / "voice.dat"), "earlier");
    EXPECT_TRUE(service.targets().empty());
}

// The free space is asked before the old file goes or a byte is fetched: a
// download that cannot fit fails as lack of space, told apart from the rest.
TEST_F(QXDAssetDownloadTest, ADownloadThatCannotFitFailsForSpaceBeforeItStarts) {
    reachability->setNetworkStatus(2);
    service.serve("voice", {.body = "new"});
    docs.write("voice.dat", "earlier");
    struct statvfs info;
    ASSERT_EQ(statvfs(docs.path().c_str(), &info), 0);
    // The blocks open to an unprivileged user times the fragment size, which is the unit statvfs
    // counts them in.
    const uint64_t free = static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    QXDAssetDownloadItem::Limits limits;
    // Asks for 1 TiB more than is free now, so space released by other programs during the test
    // cannot make the download fit.
    limits.spaceNeeded = free + (1ULL << 40);
    auto item = std::make_shared<const QXDAssetDownloadItem>(service.root() + "downloadasset/Tovik/voice",
                                                             docs / "voice.dat", false, false, userInfo("voice"), limits);
    // The operation is built by hand, without the manager, so that the item carries exactly the
    // limits set above.
    auto operation = std::make_shared<QXDAssetDownloadOperation>(item, 0);
    // Runs on a second thread because this one has to pump the main queue, where the notifications
    // are heard.
    std::thread runner([&] { operation->main(); });
    // The result is kept rather than asserted at once. An assertion here would return while the
    // thread is still joinable, and destroying such a thread ends the whole process.
    const bool ended = MainQueue::shared().runUntil([&] { return endsHeard() >= 1; }, 20.0);
    runner.join();
    // Picks up anything posted between the failure and the end of the thread, so an extra
    // notification would show in the list below.
    MainQueue::shared().pump();
    ASSERT_TRUE(ended);
    EXPECT_EQ(namesHeard(), (std::vector<std::string>{DownloadFailedNotification}));
    const PList* error = errorHeard();
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(QXDError::fromPList(*error).isLackOfSpace());
    EXPECT_FALSE(QXDError::fromPList(*error).isDamagedDownload());
    EXPECT_EQ(IOTestSupport::readBytes(docs / "voice.dat"), "earlier");
    EXPECT_TRUE(service.targets().empty());
}

// Only a file system that says it is full is told as no room: one whose free
// space cannot be read (here, a destination folder that is not there) fails
// the way any download that cannot write fails.
TEST_F(QXDAssetDownloadTest, AFreeSpaceThatCannotBeReadIsNotToldAsNoRoom) {
    reachability->setNetworkStatus(2);
    service.serve("voice", {.body = "new"});
    QXDAssetDownloadItem::Limits limits;
    // One byte is a need that practically any disk meets, so a failure here comes from the folder
    // and not from the amount.
    limits.spaceNeeded = 1;
    auto item = std::make_shared<const QXDAssetDownloadItem>(service.root() + "downloadasset/Tovik/voice",
                                                             docs / "gone/voice.dat", false, false, userInfo("voice"),
                                                             limits);
    auto operation = std::make_shared<QXDAssetDownloadOperation>(item, 0);
    std::thread runner([&] { operation->main(); });
    const bool ended = MainQueue::shared().runUntil([&] { return endsHeard() >= 1; }, 20.0);
    runner.join();
    MainQueue::shared().pump();
    ASSERT_TRUE(ended);
    EXPECT_EQ(namesHeard(), (std::vector<std::string>{DownloadFailedNotification}));
    const PList* error = errorHeard();
    ASSERT_NE(error, nullptr);
    EXPECT_FALSE(QXDError::fromPList(*error).isLackOfSpace());
    // The failed download must not have created the folder on its way.
    EXPECT_FALSE(fs::exists(docs / "gone"));
}

// A write of a download's body that failed is want of room only for no space
// left, a quota or a file-size limit; a refused write (permission, a
// read-only disk) is a plain failure. Read as the shell reads it: from the
// failure notification's dictionary.
TEST(QXDErrorTest, AFailedWriteIsLackOfSpaceOnlyForWantOfRoom) {
    // The label names the case in a failed expectation, and posixError is the only input that
    // differs between cases.
    struct Case {
        const char* label;
        int posixError;
        bool lackOfSpace;
    };
    const Case cases[] = {
        {.label = "no space left", .posixError = ENOSPC, .lackOfSpace = true},
        {.label = "over a quota", .posixError = EDQUOT, .lackOfSpace = true},
        {.label = "past a file-size limit", .posixError = EFBIG, .lackOfSpace = true},
        {.label = "permission refused", .posixError = EACCES, .lackOfSpace = false},
        {.label = "not permitted", .posixError = EPERM, .lackOfSpace = false},
        {.label = "a read-only disk", .posixError = EROFS, .lackOfSpace = false},
        {.label = "an input/output error", .posixError = EIO, .lackOfSpace = false},
    };
    for (const Case& c : cases) {
        URLError written;
        // The code is the same for all cases, so only posixError can separate want of room from a
        // refused write.
        written.code = URLError::CannotWriteToFile;
        written.posixError = c.posixError;
        written.message = std::string("could not write the body: ") + strerror(c.posixError);
        // Goes to a dictionary and back, as an observer would receive it. A conversion that
        // dropped the system's error number would fail the first three cases.
        const QXDError heard = QXDError::fromPList(QXDError::fromURLError(written).toPList());
        EXPECT_EQ(heard.isLackOfSpace(), c.lackOfSpace) << c.label;
        EXPECT_FALSE(heard.isDamagedDownload()) << c.label;
    }
}

TEST_F(QXDAssetDownloadTest, ArchiveUnpacksIntoItsTargetAndTheZipGoes) {
    std::string png = tinyPng();
    std::string zip = zipBytes(scratch, {{"Content/", "", false},
                                         {"Content/Tovik/", "", false},
                                         {"Content/Tovik/badge.png", png, true},
                                         {"Content/Tovik/credits.txt", "Made here.\n", true}});
    // isDirectory picks between unpacking straight into the documents folder and into a folder
    // named pack below it; unpackedUnder is the matching prefix for the checks.
    struct Case {
        const char* label;
        bool isDirectory;
        const char* unpackedUnder;
    };
    const Case cases[] = {
        {.label = "into the folder", .isDirectory = false, .unpackedUnder = ""},
        {.label = "into a folder of its own", .isDirectory = true, .unpackedUnder = "pack/"},
    };
    service.serve("pack", {.body = zip});
    for (const Case& c : cases) {
        heard.clear();
        // The listed unpacked size of 4096 leaves ample room for the tiny picture and the 11 bytes
        // of text, so the size bound plays no part here.
        listed("pack", "pack.zip", zip, 4096);
        ASSERT_TRUE(manager->downloadAssetNamed("pack", "1.0", true, c.isDirectory, PList())) << c.label;
        ASSERT_TRUE(waitForQueue(1)) << c.label;
        EXPECT_EQ(namesHeard(), (std::vector<std::string>{DownloadStartedNotification, DownloadSucceededNotification}))
            << c.label;
        // The first case's files stay in place, but the second looks below pack/, so leftovers
        // cannot make it pass.
        std::string under = docs / c.unpackedUnder;
        EXPECT_EQ(IOTestSupport::readBytes(under + "Content/Tovik/badge.png"), png) << c.label;
        EXPECT_EQ(IOTestSupport::readBytes(under + "Content/Tovik/credits.txt"), "Made here.\n") << c.label;
        EXPECT_FALSE(fs::exists(docs / "pack.zip")) << c.label;
        // Unpacking goes through a staging folder beside the zip, and a success has to clear that
        // away too.
        EXPECT_FALSE(fs::exists(ZipExtractor::stagingFolderFor(docs / "pack.zip"))) << c.label;
    }
}

// Each body is listed with its true packed size, so the transfer itself succeeds and the failure
// can only come from unpacking. That is why a started notification comes before each failure.
TEST_F(QXDAssetDownloadTest, ArchivesThatCannotBeUnpackedFailWith667AndLeaveNothing) {
    struct Case {
        const char* label;
        std::string body;
        uint32_t unpacked;
    };
    // Builds a path of 22 segments: Content, twenty folders named d, and the file x.
    std::string deep = "Content/";
    for (int i = 0; i < 20; ++i) deep += "d/";
    deep += "x";
    // Some archives put the harmless ok.txt ahead of the bad entry. Entries moved into place one
    // at a time would leave it behind, which the check for an empty documents folder would catch.
    // The large one holds 50000 bytes against 1000 listed.
    const Case cases[] = {
        {.label = "corrupt", .body = "PK\3\4 this is no archive at all", .unpacked = 100},
        {.label = "escaping name", .body = zipBytes(scratch, {{"../outside.txt", "x", false}}), .unpacked = 100},
        {.label = "symbolic link",
         .body = zipBytes(scratch, {{"link", "/etc", false, S_IFLNK | 0777}}), .unpacked = 100},
        {.label = "larger than listed",
         .body = zipBytes(scratch, {{"big.bin", std::string(50000, '\0'), true}}), .unpacked = 1000},
        // Names no file system takes are the archive's fault, not the disk's.
        {.label = "an entry named .", .body = zipBytes(scratch, {{"ok.txt", "a", false}, {".", "x", false}}),
         .unpacked = 100},
        {.label = "a 300-character segment",
         .body = zipBytes(scratch, {{"Content/" + std::string(300, 'n'), "x", false}}), .unpacked = 100},
        {.label = "nested too deep", .body = zipBytes(scratch, {{deep, "x", false}}), .unpacked = 100},
        {.label = "into another client's folder",
         .body = zipBytes(scratch, {{"ok.txt", "a", false}, {"zorbiap-v4/Content/x.xml", "x", false}}),
         .unpacked = 100},
    };
    // Reserves the folder name that the last case tries to write into.
    manager->setFoldersOfOtherClients({"zorbiap-v4"});
    for (const Case& c : cases) {
        heard.clear();
        service.serve("bad", {.body = c.body});
        listed("bad", "bad.zip", c.body, c.unpacked);
        ASSERT_TRUE(manager->downloadAssetNamed("bad", PList())) << c.label;
        ASSERT_TRUE(waitForQueue(1)) << c.label;
        EXPECT_EQ(namesHeard(), (std::vector<std::string>{DownloadStartedNotification, DownloadFailedNotification}))
            << c.label;
        const PList* error = errorHeard();
        ASSERT_NE(error, nullptr) << c.label;
        EXPECT_EQ(error->find("code")->integerValue(), 667) << c.label;
        EXPECT_EQ(error->find("description")->stringValue(), "Unable to unpack archive") << c.label;
        EXPECT_TRUE(QXDError::fromPList(*error).isDamagedDownload()) << c.label;
        EXPECT_TRUE(filesBelow(docs.path()).empty()) << c.label;
        // The escaping entry climbs one level, so it would land beside the documents folder, where
        // the check above does not look.
        EXPECT_FALSE(fs::exists(fs::path(docs.path()).parent_path() / "outside.txt")) << c.label;
    }
}

TEST_F(QXDAssetDownloadTest, RefusedTransfersFailAndLeaveNoFile) {
    struct Case {
        const char* label;
        ServedAsset served;
        std::string listedBody;  // what the listing announced the size of
        // Zero means the status is not checked for that case.
        long httpStatus;
        int code;
        bool damaged;  // the bytes came, but not those listed
    };
    // The 404 body has exactly the listed size, so only the status can refuse it. The others are
    // served with a good status and fail on length: 5000, 50 and 3000 bytes, each against 100
    // listed.
    const Case cases[] = {
        {.label = "not found", .served = {.body = "gone", .status = 404}, .listedBody = "gone", .httpStatus = 404,
         .code = URLError::BadServerResponse, .damaged = false},
        {.label = "announced longer than listed", .served = {.body = std::string(5000, 'l')},
         .listedBody = std::string(100, 'l'), .httpStatus = 200, .code = URLError::DataLengthExceedsMaximum,
         .damaged = true},
        {.label = "shorter than listed", .served = {.body = std::string(50, 's')},
         .listedBody = std::string(100, 's'), .httpStatus = 0, .code = URLError::BadServerResponse, .damaged = true},
        {.label = "longer than listed with no length", .served = {.body = std::string(3000, 'c'), .slow = true},
         .listedBody = std::string(100, 'c'), .httpStatus = 0, .code = URLError::DataLengthExceedsMaximum,
         .damaged = true},
    };
    for (const Case& c : cases) {
        heard.clear();
        service.serve("file", c.served);
        listed("file", "file.dat", c.listedBody);
        ASSERT_TRUE(manager->downloadAssetNamed("file", PList())) << c.label;
        ASSERT_TRUE(waitForQueue(1)) << c.label;
        // Judged by its last entry and by counts rather than as an exact list, so the test does
        // not fix which notifications come before the failure.
        std::vector<std::string> names = namesHeard();
        ASSERT_FALSE(names.empty()) << c.label;
        EXPECT_EQ(names.back(), DownloadFailedNotification) << c.label;
        EXPECT_EQ(std::count(names.begin(), names.end(), std::string(DownloadFailedNotification)), 1) << c.label;
        EXPECT_EQ(std::count(names.begin(), names.end(), std::string(DownloadSucceededNotification)), 0) << c.label;
        const PList* error = errorHeard();
        ASSERT_NE(error, nullptr) << c.label;
        EXPECT_EQ(error->find("code")->integerValue(), c.code) << c.label;
        EXPECT_EQ(QXDError::fromPList(*error).isDamagedDownload(), c.damaged) << c.label;
        if (c.httpStatus != 0) {
            EXPECT_EQ(error->find("httpStatus")->integerValue(), c.httpStatus) << c.label;
        }
        // The file may go shortly after the failure is heard, so this waits up to 5 seconds. The
        // result is not needed, as the next line checks the same thing.
        MainQueue::shared().runUntil([&] { return !fs::exists(docs / "file.dat"); }, 5.0);
        EXPECT_FALSE(fs::exists(docs / "file.dat")) << c.label;
    }
}

// Our own bound holds whatever the listing declares: a record above it is
// refused at the request, before the service is asked or a file is made.
TEST_F(QXDAssetDownloadTest, ARecordAboveOurBoundIsRefusedBeforeAnythingIsWritten) {
    // The bound is narrowed to the 32 bits of a record's size fields, so that one byte over it can
    // be written as bound + 1.
    const uint32_t bound = static_cast<uint32_t>(AssetDeliverySettings::shared().maxUnpackBytes);
    struct Case {
        const char* label;
        bool archive;
        uint32_t packed;
        uint32_t unpacked;
    };
    const Case cases[] = {
        {.label = "an archive declaring 1 GiB unpacked", .archive = true, .packed = 100, .unpacked = 1u << 30},
        {.label = "an archive one byte over", .archive = true, .packed = 100, .unpacked = bound + 1},
        {.label = "a plain file declaring 1 GiB", .archive = false, .packed = 1u << 30, .unpacked = 0},
    };
    // The served body is tiny, so only the sizes declared in the record can cause the refusal.
    service.serve("huge", {.body = "small really"});
    for (const Case& c : cases) {
        listed("huge", "huge.zip", "", c.unpacked);
        // The empty body passed above listed a packed size of 0; this replaces it with the case's
        // own.
        manager->assetNamed("huge")->mFileSizeCompressed = c.packed;
        EXPECT_FALSE(manager->downloadAssetNamed("huge", "1.0", c.archive, false, PList())) << c.label;
        EXPECT_EQ(manager->pendingDownloads(), 0) << c.label;
    }
    // The condition is never true, so this simply pumps for 0.2 seconds and gives a late request
    // or notification time to appear before the checks for none.
    MainQueue::shared().runUntil([] { return false; }, 0.2);
    EXPECT_TRUE(service.targets().empty());
    EXPECT_TRUE(filesBelow(docs.path()).empty());
    EXPECT_TRUE(heard.empty());
}

TEST_F(QXDAssetDownloadTest, StoppingTheQueueCancelsOnlyTheRunningDownload) {
    // With one download at a time, the second and third are still waiting in the queue when the
    // stop comes.
    manager->setMaxConcurrentDownloads(1);
    std::string body = TestSupport::patternBody(200000);
    for (const char* name : {"first", "second", "third"}) {
        // A slow reply keeps the first transfer running long enough for the stop to meet it.
        service.serve(name, {.body = body, .slow = true});
        listed(name, std::string(name) + ".dat", body);
        ASSERT_TRUE(manager->downloadAssetNamed(name, userInfo(name)));
    }
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return !heard.empty(); }, 10.0));
    manager->stopAllDownloads();
    ASSERT_TRUE(waitForQueue(1));
    // One end has been heard by now; this further wait would reveal a start or cancellation from
    // the two queued downloads, which are expected to go silently.
    MainQueue::shared().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(namesHeard(), (std::vector<std::string>{DownloadStartedNotification, DownloadCancelledNotification}));
    for (const Heard& h : heard) EXPECT_EQ(h.itemUserInfo.find("qxdasset_name")->stringValue(), "first");
    // Only the first download ever reached the service.
    EXPECT_EQ(service.targets().size(), 1u);
}

TEST_F(QXDAssetDownloadTest, SuspendedQueueHoldsDownloadsUntilResumed) {
    service.serve("voice", {.body = "spoken"});
    listed("voice", "voice.dat", "spoken");
    manager->suspendDownloadQueue();
    // A suspended queue still accepts the request, so it counts as pending without a notification
    // or a request to the service.
    ASSERT_TRUE(manager->downloadAssetNamed("voice", PList()));
    MainQueue::shared().runUntil([] { return false; }, 0.2);
    EXPECT_EQ(manager->pendingDownloads(), 1);
    EXPECT_TRUE(heard.empty());
    EXPECT_TRUE(service.targets().empty());
    manager->resumeDownloadQueue();
    ASSERT_TRUE(waitForQueue(1));
    EXPECT_EQ(namesHeard(), (std::vector<std::string>{DownloadStartedNotification, DownloadSucceededNotification}));
    // A download with no local record, or whose record names no plain file, queues nothing.
    EXPECT_FALSE(manager->downloadAssetNamed("unlisted", PList()));
    manager->addAssetNamed("evil", "../evil.dat", AssetTypeRequired, false, false);
    EXPECT_FALSE(manager->downloadAssetNamed("evil", PList()));
    // Both refusals are given at the request, so nothing was left waiting in the queue.
    EXPECT_EQ(manager->pendingDownloads(), 0);
}

}  // namespace
