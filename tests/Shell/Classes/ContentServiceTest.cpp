#include "ContentServiceTestSupport.h"

#include "AssetDelivery/QXDAssetManager.h"
#include "AssetDelivery/QXDAssetDownloader.h"
#include "Data/GameMessages.h"

#include <sys/xattr.h>

#include <ctime>

using namespace ContentServiceTestSupport;
using AssetDeliveryTestSupport::ServedAsset;
using Tovik::Alerts;
using Tovik::TovikGameViewController;
using namespace Tovik;

namespace {

const int64_t kMiB = 1048576;

// Adds to the shared fixture the steps that several tests need: a complete catalog check, a wait
// for the downloads to end, and a saved catalog from an earlier launch.
class ContentServiceTest : public ContentServiceFixture {
protected:
    // Set-up, the first reachability report on WiFi, one catalog check.
    void listAndCheck(const std::vector<Listed>& entries) {
        // The listing has to be in place before the check is sent, since the check is what fetches
        // it.
        service.setListing(listingBody(entries));
        send(MID_SetupContentService);
        reportNetwork(2);
        // A next-check date of 0 lies in the past, so the check is due whatever an earlier
        // controller left in the row.
        setRow("DateOfNextVOSKCheck", 0);
        send(MID_CheckContentCatalog);
        ASSERT_TRUE(pumpUntil([&] { return controller->successfullyQueriedVosk(); }));
    }
    // Waits until as many downloads have returned as were started and the manager has none
    // pending. A failed download counts as returned too, so this also ends when the service
    // answers 500. With nothing to download both totals are 0 and it holds at once; callers that
    // need a success must check the asset itself.
    bool allMainDownloadsEnded() {
        return pumpUntil([&] {
            return controller->returnedDownloads() == controller->totalNumDownloads() &&
                   controller->assetManager()->pendingDownloads() == 0;
        });
    }
    // Whole seconds since the epoch, the unit in which the tests compare the DateOfNextVOSKCheck
    // row.
    static long long now() { return static_cast<long long>(std::time(nullptr)); }
    // A saved catalog holding "hd" 1.0, installed or not.
    void saveHd(bool installed) {
        // Makes one level only and accepts a folder that is already there; its parent must exist.
        std::filesystem::create_directory(vosk());
        Tovik::QXDAssetManager::Catalog catalog;
        auto record = std::make_shared<Tovik::QXDAsset>();
        record->mAssetName = "hd";
        record->mAssetFileName = "hd.zip";
        record->mAssetVersion = "1.0";
        record->mIsInstalled = installed;
        // The key repeats mAssetName, because the tests look the record up by that name after
        // set-up.
        catalog["hd"] = record;
        // The bytes come from the manager's own writer, so the saved file has the form that set-up
        // reads back.
        library.write("VOSK/localVoskCatalog.plist", Tovik::QXDAssetManager::catalogFileBytes(catalog));
    }
};

TEST_F(ContentServiceTest, SetUpMakesTheFolderAndKeepsOrDiscardsTheSavedCatalog) {
    struct Case {
        const char* label;
        bool plainFileThere;
        int shouldDelete;
        bool catalogKept;
    } cases[] = {
        {.label = "saved catalog restored", .plainFileThere = false, .shouldDelete = 0, .catalogKept = true},
        {.label = "database asks for a fresh catalog", .plainFileThere = false, .shouldDelete = 1, .catalogKept = false},
        {.label = "a file where the folder goes", .plainFileThere = true, .shouldDelete = 0, .catalogKept = false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(vosk());
        // 12345 is a marker: it survives unless set-up resets the date, which shows whether set-up
        // touched the row.
        setRow("DateOfNextVOSKCheck", 12345);
        setRow("ShouldDeleteLocalVoskCat", c.shouldDelete);
        if (c.plainFileThere) {
            // A plain file takes the place of the folder. Set-up must replace it with a directory,
            // and no catalog can be left in it.
            library.write("VOSK", "not a folder");
        } else {
            saveHd(false);
        }
        // A new controller for each case, so that a catalog loaded in the case before cannot
        // answer for this one.
        makeController();
        send(MID_SetupContentService);
        EXPECT_TRUE(std::filesystem::is_directory(vosk())) << c.label;
        ASSERT_NE(controller->assetManager(), nullptr) << c.label;
        // The two are opposites: a catalog has to be built exactly when no saved one was kept.
        EXPECT_EQ(controller->buildAssetCatalog(), !c.catalogKept) << c.label;
        EXPECT_EQ(controller->assetManager()->isAssetListedInCatalogNamed("hd"), c.catalogKept) << c.label;
        EXPECT_EQ(exists(vosk() + "/localVoskCatalog.plist"), c.catalogKept) << c.label;
        // The request to delete is used up by one set-up. If the row stayed at 1, each later
        // launch would throw its catalog away again.
        EXPECT_EQ(row("ShouldDeleteLocalVoskCat"), 0) << c.label;
        // Only the replaced plain file makes the next check due, with 0. Discarding the catalog on
        // the database's request leaves the date at 12345.
        EXPECT_EQ(row("DateOfNextVOSKCheck"), c.plainFileThere ? 0 : 12345) << c.label;
        for (const char* folder : {"Localized_VO", "zorbiap-v4", "agentsiap-v5"})
            EXPECT_TRUE(std::filesystem::is_directory(vosk() + "/" + folder)) << c.label << " " << folder;
    }
}

TEST_F(ContentServiceTest, WithoutARootNothingGoesOnTheNetwork) {
    Tovik::ContentFiles::setServiceConfigured(false);
    service.setListing(listingBody({{.name = "hd", .fileName = "hd.zip", .size = 10}}));
    send(MID_SetupContentService);
    reportNetwork(2);
    setRow("DateOfNextVOSKCheck", 0);
    // Capturing spans both sends, and reading the text ends it, so the log line has to be written
    // while the messages are handled, not during the pumping below.
    testing::internal::CaptureStderr();
    send(MID_CheckContentCatalog);
    send(1130);
    const std::string logged = testing::internal::GetCapturedStderr();
    // Gives a request that had been queued by mistake time to reach the service before the list of
    // targets is checked.
    pumpFor(0.2);
    EXPECT_TRUE(service.targets().empty());
    EXPECT_NE(logged.find("no asset-delivery service set"), std::string::npos) << logged;
}

TEST_F(ContentServiceTest, OneMebibyteDownloadsAtOnceAndOneByteMoreIsOffered) {
    struct Case {
        const char* label;
        int64_t size;
        bool offered;
    } cases[] = {
        {.label = "exactly 1 MiB", .size = kMiB, .offered = false},
        {.label = "1 MiB and a byte", .size = kMiB + 1, .offered = true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(vosk());
        makeController();
        // The service's count runs on over the cases, so each case compares with its own starting
        // value.
        const int downloadsBefore = downloadsAsked();
        // The archive is built to the size the listing states, 1048576 or 1048577 bytes, so the
        // two agree on both sides of the limit.
        service.serve("hd", {.body = zipOfSize(scratch, "Content/Tovik/hd.bin", static_cast<size_t>(c.size))});
        listAndCheck({{.name = "hd", .fileName = "hd.zip", .size = c.size, .unpacked = 2 * c.size}});
        EXPECT_EQ(controller->hasAssetsToDownload(), c.offered) << c.label;
        EXPECT_EQ(recorder->count(MID_NotifyDownloadAvailable), c.offered ? 1 : 0) << c.label;
        if (c.offered) {
            EXPECT_EQ(recorder->properties.back()["isDownloadAvailable"].asInt(), 1) << c.label;
            EXPECT_EQ(controller->numBytesForDownload(), c.size) << c.label;
            // Drops the notice sent by the check, so that entry 0 below can only be the reply to
            // the explicit request.
            recorder->clear();
            send(MID_RequestDownloadAvailable);
            EXPECT_EQ(recorder->properties.at(0)["isDownloadAvailable"].asInt(), 1) << c.label;
            // An offer alone must not fetch anything; the short pump lets a stray download show
            // itself in the count.
            pumpFor(0.1);
            EXPECT_EQ(downloadsAsked(), downloadsBefore) << c.label;
        } else {
            ASSERT_TRUE(allMainDownloadsEnded()) << c.label;
            EXPECT_TRUE(controller->assetManager()->assetNamed("hd")->mIsInstalled) << c.label;
            EXPECT_TRUE(exists(vosk() + "/Content/Tovik/hd.bin")) << c.label;
            // The archive is removed once its content is unpacked; only the files from it stay.
            EXPECT_FALSE(exists(vosk() + "/hd.zip")) << c.label;
            EXPECT_EQ(row("VOSKDownloadWasInterrupted"), 0) << c.label;
        }
    }
}

TEST_F(ContentServiceTest, EverythingInstalledAndCurrentDownloadsNothingAndWaitsADay) {
    saveHd(true);
    // The listed version equals the saved 1.0. At 5 MiB the asset would be offered if it were
    // taken for missing or outdated, so hasAssetsToDownload() would give that away.
    listAndCheck({{.name = "hd", .fileName = "hd.zip", .version = "1.0", .size = 5 * kMiB}});
    pumpFor(0.1);
    EXPECT_EQ(controller->totalNumDownloads(), 0);
    EXPECT_FALSE(controller->hasAssetsToDownload());
    EXPECT_EQ(downloadsAsked(), 0);
    // A day is 86400 seconds; the tolerance of 5 covers the time between the controller reading
    // the clock and this line.
    EXPECT_NEAR(static_cast<double>(row("DateOfNextVOSKCheck")), static_cast<double>(now() + 86400), 5.0);
}

// An update of installed main content is recorded at the version that
// arrived: the checks of later launches find it current and fetch nothing.
TEST_F(ContentServiceTest, AnUpdatedAssetIsDownloadedOnceOverThreeLaunches) {
    saveHd(true);
    // An archive of about 4000 bytes lies far below 1 MiB, so the update starts without an alert
    // to accept.
    const std::string body = zipOfSize(scratch, "Content/Tovik/hd.bin", 4000);
    service.serve("hd", {.body = body});
    for (int launch = 1; launch <= 3; ++launch) {
        makeController();
        listAndCheck({{.name = "hd", .fileName = "hd.zip", .version = "2.5",
                       .size = static_cast<int64_t>(body.size()), .unpacked = 8000}});
        // On launches 2 and 3 nothing should be started, so the wait is over at once with both
        // totals at 0.
        ASSERT_TRUE(allMainDownloadsEnded()) << "launch " << launch;
        EXPECT_EQ(controller->assetManager()->assetNamed("hd")->mAssetVersion, "2.5") << "launch " << launch;
    }
    // The count covers all three launches. A record left at 1.0 after the first download would
    // differ from 2.5 each time and raise it to 3.
    EXPECT_EQ(downloadsAsked(), 1);
    EXPECT_TRUE(exists(vosk() + "/Content/Tovik/hd.bin"));
}

TEST_F(ContentServiceTest, CatalogCheckAsksOnlyWhenDueAndOncePerRun) {
    service.setListing(listingBody({}));
    send(MID_SetupContentService);
    reportNetwork(2);
    struct Case {
        const char* label;
        long long date;
        int interrupted;
        // A running total, not a count for the case. The cases share one controller and depend on
        // their order: the second causes the single listing, and the third shows that neither a
        // due date nor an interruption brings another in the same run.
        int listingsAfter;
    } cases[] = {
        {.label = "date ahead, not interrupted", .date = now() + 3600, .interrupted = 0, .listingsAfter = 0},
        {.label = "date ahead, interrupted", .date = now() + 3600, .interrupted = 1, .listingsAfter = 1},
        {.label = "after a listing of this run", .date = 0, .interrupted = 1, .listingsAfter = 1},
    };
    for (const Case& c : cases) {
        setRow("DateOfNextVOSKCheck", c.date);
        setRow("VOSKDownloadWasInterrupted", c.interrupted);
        send(MID_CheckContentCatalog);
        pumpUntil([&] { return listingsAsked() >= c.listingsAfter && controller->successfullyQueriedVosk() == (c.listingsAfter > 0); }, 5.0);
        EXPECT_EQ(listingsAsked(), c.listingsAfter) << c.label;
    }
}

TEST_F(ContentServiceTest, ACheckBeforeTheFirstReportWaitsForWiFiAndLapsesOnTheCarrier) {
    service.setListing(listingBody({}));
    struct Case {
        const char* label;
        int firstReport;
        int listings;
    } cases[] = {
        {.label = "first report WiFi", .firstReport = 2, .listings = 1},
        {.label = "first report carrier", .firstReport = 1, .listings = 0},
    };
    // Listings asked for before the current case; the service keeps counting while the controllers
    // change.
    int before = 0;
    for (const Case& c : cases) {
        makeController();
        send(MID_SetupContentService);
        setRow("DateOfNextVOSKCheck", 0);
        send(MID_CheckContentCatalog);
        // The check is remembered, not dropped, while no report on the network has come in. The
        // first report clears this flag whichever network it names.
        EXPECT_TRUE(controller->shouldRequestVOSKCatalog()) << c.label;
        pumpFor(0.05);
        EXPECT_EQ(listingsAsked(), before) << c.label;
        reportNetwork(c.firstReport);
        EXPECT_FALSE(controller->shouldRequestVOSKCatalog()) << c.label;
        EXPECT_TRUE(controller->initialReachabilityChecked()) << c.label;
        // On the carrier the condition is not expected to come true, so the wait runs its full 0.2
        // seconds; WiFi gets up to 10 but stops as soon as the listing has arrived.
        pumpUntil([&] { return controller->successfullyQueriedVosk(); }, c.listings > 0 ? 10.0 : 0.2);
        EXPECT_EQ(listingsAsked() - before, c.listings) << c.label;
        before = listingsAsked();
    }
    // The lapsed request: the next check asks, but only WiFi reaches the service.
    send(MID_CheckContentCatalog);
    pumpFor(0.1);
    EXPECT_EQ(listingsAsked(), before);
    reachability->setNetworkStatus(2);
    send(MID_CheckContentCatalog);
    EXPECT_TRUE(pumpUntil([&] { return controller->successfullyQueriedVosk(); }));
    EXPECT_EQ(listingsAsked(), before + 1);
}

TEST_F(ContentServiceTest, TheAlertShowsOnlyWithSomethingToOfferAndANetwork) {
    Quendal::TextManager::mCurrentLanguage = Quendal::ENGLISH_NTSC;
    auto& texts = Quendal::TextManager::mDictionary[Quendal::ENGLISH_NTSC];
    texts["DOWNLOAD_DISCLAIMER_WIFI"] = "Use WiFi.";
    texts["HD_ASSETS"] = "Sharper pictures";
    // Nothing to offer yet.
    send(MID_SetupContentService);
    send(MID_ShowDownloadAlert);
    EXPECT_TRUE(Alerts::shared().recorded().empty());
    makeController();
    // 3 MiB is above the limit for an immediate download, so the asset is offered, and it gives
    // the round figure 3.0 in the messages below.
    listAndCheck({{.name = "hd", .fileName = "hd.zip", .size = 3 * kMiB}});
    ASSERT_TRUE(controller->hasAssetsToDownload());
    struct Case {
        const char* label;
        std::string format;
        int network;
        bool shown;
        // The size is 3145728 / 1048576 = 3. A usable format is applied as it stands, so "%g MiB"
        // gives "3 MiB", and the carrier adds the WiFi sentence after a space. A format that does
        // not take exactly one float is replaced, which gives "3.0 MB".
        std::string message;
    } cases[] = {
        {.label = "no network", .format = "%.1f MB", .network = 0, .shown = false, .message = ""},
        {.label = "WiFi", .format = "Size: %.1f MB (100%%)", .network = 2, .shown = true, .message = "Size: 3.0 MB (100%)"},
        {.label = "carrier", .format = "%g MiB", .network = 1, .shown = true, .message = "3 MiB Use WiFi."},
        {.label = "hostile text", .format = "%s%n", .network = 2, .shown = true, .message = "3.0 MB"},
        {.label = "two numbers", .format = "%.1f of %.1f", .network = 2, .shown = true, .message = "3.0 MB"},
    };
    for (const Case& c : cases) {
        // Clearing first lets the size below count this case's alerts alone.
        Alerts::shared().clearRecorded();
        texts["DOWNLOAD_DISCLAIMER_MB"] = c.format;
        controller->setReachabilityStatus(c.network);
        send(MID_ShowDownloadAlert);
        ASSERT_EQ(Alerts::shared().recorded().size(), c.shown ? 1u : 0u) << c.label;
        if (!c.shown) continue;
        const Alerts::Alert& shown = Alerts::shared().recorded()[0].alert;
        EXPECT_EQ(shown.message, c.message) << c.label;
        EXPECT_EQ(shown.title, "Sharper pictures") << c.label;
        EXPECT_EQ(shown.buttons.size(), 2u) << c.label;
    }
    // "Later" (the answer nobody headless gives otherwise) downloads nothing;
    // "Download" starts it and says so.
    recorder->clear();
    // Answers arrive through the main queue. This pump delivers those of the alerts shown in the
    // loop, before the next answer is set.
    Tovik::MainQueue::shared().pump();
    EXPECT_EQ(recorder->count(MID_DownloadAlertAccepted), 0);
    Alerts::shared().setNextAnswer(1);
    send(MID_ShowDownloadAlert);
    Tovik::MainQueue::shared().pump();
    EXPECT_EQ(recorder->count(MID_DownloadAlertAccepted), 1);
    // No archive is served for "hd" here; the test only waits for the request to be counted, not
    // for a download to succeed.
    EXPECT_TRUE(pumpUntil([&] { return downloadsAsked() == 1; }));
}

TEST_F(ContentServiceTest, ThreeAssetsReportTheirShareAndFinishEvenWhenTheLastFails) {
    service.serve("a", {.body = zipOfSize(scratch, "Content/a.bin", 4 * kMiB)});
    service.serve("b", {.body = zipOfSize(scratch, "Content/b.bin", 4 * kMiB)});
    service.serve("c", {.body = "broken", .status = 500});
    // The listed sizes add up to 10 MiB, so a stands for 0.4 of the progress, b brings it to 0.8,
    // and c would supply the rest.
    listAndCheck({{.name = "a", .fileName = "a.zip", .size = 4 * kMiB, .unpacked = 8 * kMiB},
                  {.name = "b", .fileName = "b.zip", .size = 4 * kMiB, .unpacked = 8 * kMiB},
                  {.name = "c", .fileName = "c.zip", .size = 2 * kMiB, .unpacked = 4 * kMiB}});
    ASSERT_TRUE(controller->hasAssetsToDownload());
    // What the bridge had sent when each asset arrived.
    std::vector<std::vector<float>> progressAtSuccess;
    std::vector<int> finishedAtEnd;
    std::vector<int> tokens;
    for (const char* name : {Tovik::DownloadSucceededNotification, Tovik::DownloadFailedNotification}) {
        // The observer captures local vectors by reference, so it must be removed before this test
        // returns.
        tokens.push_back(Tovik::NotificationCenter::defaultCenter().addObserver(name, nullptr, [&](const Tovik::PostedNotification& n) {
            if (n.name == Tovik::DownloadSucceededNotification)
                progressAtSuccess.push_back(recorder->floats(MID_NotifyDownloadProgress, "downloadProgress"));
            finishedAtEnd.push_back(recorder->count(MID_NotifyDownloadFinished));
        }));
    }
    recorder->clear();
    Alerts::shared().setNextAnswer(1);
    send(MID_ShowDownloadAlert);
    // The result is kept, not asserted here: a failing ASSERT returns immediately and would leave
    // the observers registered with references to dead locals.
    const bool ended = allMainDownloadsEnded();
    for (int token : tokens) Tovik::NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_TRUE(ended);
    ASSERT_EQ(progressAtSuccess.size(), 2u);
    EXPECT_FLOAT_EQ(progressAtSuccess[0].back(), 0.4f);
    EXPECT_FLOAT_EQ(progressAtSuccess[1].back(), 0.8f);
    // One entry for each download that ended. The finish message is absent after the first two and
    // already sent when the observer hears of the third, although that one failed.
    EXPECT_EQ(finishedAtEnd, (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(recorder->ints(MID_NotifyDownloadFinished, "newContent"), std::vector<int>{1})
        << "two of the three arrived";
    // The failure: counted, interrupted, due at once, no partial file.
    EXPECT_EQ(row("VOSKDownloadWasInterrupted"), 1);
    EXPECT_EQ(row("DateOfNextVOSKCheck"), 0);
    EXPECT_FALSE(exists(vosk() + "/c.zip"));
    EXPECT_FALSE(controller->assetManager()->assetNamed("c")->mIsInstalled);
    EXPECT_TRUE(controller->assetManager()->assetNamed("b")->mIsInstalled);
    // c is still missing, so it stays on offer after the request has ended.
    EXPECT_TRUE(controller->hasAssetsToDownload());
    EXPECT_EQ(controller->currentDownloadCount(), 0);
    // The next launch's first check asks again.
    makeController();
    // listAndCheck() is not used, because it would set the date to 0 itself. Here the date that
    // the failure left in the row has to make the check due.
    send(MID_SetupContentService);
    reportNetwork(2);
    const int before = listingsAsked();
    send(MID_CheckContentCatalog);
    EXPECT_TRUE(pumpUntil([&] { return listingsAsked() == before + 1; }));
}

// A request none of whose archives arrived still ends (the notice leaves
// its downloading state), and says that it brought nothing.
TEST_F(ContentServiceTest, ARequestWhoseArchivesAllFailEndsSayingNothingArrived) {
    service.serve("a", {.body = "down", .status = 500});
    service.serve("b", {.body = "down", .status = 500});
    listAndCheck({{.name = "a", .fileName = "a.zip", .size = 2 * kMiB, .unpacked = 4 * kMiB},
                  {.name = "b", .fileName = "b.zip", .size = 2 * kMiB, .unpacked = 4 * kMiB}});
    ASSERT_TRUE(controller->hasAssetsToDownload());
    recorder->clear();
    Alerts::shared().setNextAnswer(1);
    send(MID_ShowDownloadAlert);
    ASSERT_TRUE(allMainDownloadsEnded());
    // Exactly one finish message for the whole request, not one for each failed archive, and its
    // value is 0 because neither arrived.
    EXPECT_EQ(recorder->ints(MID_NotifyDownloadFinished, "newContent"), std::vector<int>{0});
    EXPECT_EQ(row("VOSKDownloadWasInterrupted"), 1);
}

TEST_F(ContentServiceTest, AnArchiveDescriptionIsRenamedAppliedAndRemoved) {
    const std::string description =
        "<?xml version=\"1.0\"?>\n<ArchiveDescription><DeleteFiles><DeleteFile path=\"old.bin\" relative=\"1\"/>"
        "</DeleteFiles>"
        "</ArchiveDescription>\n";
    const std::string zip = zipBytes(scratch, {{"archive_desc.xml", description, true}, {"Content/new.bin", "new", true}});
    std::filesystem::create_directories(vosk() + "/Content");
    // The file named in the description must exist beforehand, or its absence at the end would
    // prove nothing. The relative path "old.bin" is expected to reach VOSK/Content/old.bin.
    library.write("VOSK/Content/old.bin", "old");
    service.serve("hd", {.body = zip});
    listAndCheck({{.name = "hd", .fileName = "hd.zip", .size = static_cast<int64_t>(zip.size()), .unpacked = 4096}});
    ASSERT_TRUE(allMainDownloadsEnded());
    EXPECT_TRUE(exists(vosk() + "/Content/new.bin"));
    EXPECT_FALSE(exists(vosk() + "/Content/old.bin"));
    EXPECT_FALSE(exists(vosk() + "/archive_desc.xml"));
    // Neither name may remain: not the one the archive carries, nor the one with the asset's name
    // added.
    EXPECT_FALSE(exists(vosk() + "/archive_desc-hd.xml"));
    EXPECT_TRUE(controller->assetManager()->assetNamed("hd")->mIsInstalled);
    // The catalog file keeps the installed record for the next launch.
    makeController();
    send(MID_SetupContentService);
    EXPECT_TRUE(controller->assetManager()->assetNamed("hd")->mIsInstalled);
}

TEST_F(ContentServiceTest, OldTabletContentGoesAndTheRestStays) {
    std::filesystem::create_directories(vosk() + "/Content/Tovik/Textures");
    library.write("VOSK/Content/Tovik/Textures/big.png", "x");
    library.write("VOSK/Content/keep.bin", "y");
    // The whole Content/Tovik tree goes, with its subfolders, while its neighbour in Content is
    // left alone.
    controller->deleteOldHDAssets();
    EXPECT_FALSE(exists(vosk() + "/Content/Tovik"));
    EXPECT_TRUE(exists(vosk() + "/Content/keep.bin"));
    controller->deleteOldHDAssets();  // nothing left: only logged
    EXPECT_TRUE(exists(vosk() + "/Content/keep.bin"));
}

TEST_F(ContentServiceTest, EverythingBelowTheFolderIsExcludedFromBackups) {
    std::filesystem::create_directories(vosk() + "/Content/Tovik");
    // The file is written before set-up, since set-up is the step that marks what it finds below
    // the folder.
    const std::string file = library.write("VOSK/Content/Tovik/a.bin", "a");
    // Some file systems refuse user attributes. This probe on the same file decides which of the
    // two outcomes below can be expected.
    const bool attributesWork = setxattr(file.c_str(), "user.tovik.probe", "1", 1, 0) == 0;
    send(MID_SetupContentService);
    char value[16] = {};
    const ssize_t length = getxattr(file.c_str(), Tovik::ContentFiles::kBackupAttribute, value, sizeof(value));
    if (attributesWork) {
        // getxattr returns a length and adds no terminating zero, so the string is built from that
        // length; a negative result becomes an empty string and fails the comparison.
        EXPECT_EQ(std::string(value, length > 0 ? static_cast<size_t>(length) : 0), "false");
        EXPECT_GT(getxattr((vosk() + "/Content").c_str(), Tovik::ContentFiles::kBackupAttribute, value, sizeof(value)), 0);
        // The VOSK folder itself carries no mark, only what lies below it.
        EXPECT_LT(getxattr(vosk().c_str(), Tovik::ContentFiles::kBackupAttribute, value, sizeof(value)), 0);
    } else {
        // The file system keeps no attributes: the set-up goes on regardless.
        EXPECT_LT(length, 0);
        EXPECT_NE(controller->assetManager(), nullptr);
    }
}

// The text becomes a printf format with one double as its argument, so any other conversion would
// read an argument that is not there or has the wrong type. Accepted is a single %f or %g, with an
// optional precision of one or two digits, beside plain text and %%. So "%.12f" passes, while
// "%.123f", the width in "%5.1f" and a lone % at the end do not.
TEST(ContentFilesTest, OnlyAFormatOfOneFloatIsUsedForTheDownloadSize) {
    struct Case {
        const char* format;
        bool usable;
    } cases[] = {
        {"%f", true},           {"%.1f MB", true},   {"%.12f", true},   {"%g", true},     {"100%% of %.2g", true},
        {"", false},            {"MB", false},       {"%s", false},     {"%n", false},    {"%.1f %.1f", false},
        {"%d", false},          {"%", false},        {"%.f", false},    {"%.123f", false}, {"%5.1f", false},
        {"%lf", false},         {"%.1f%", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Tovik::ContentFiles::isSizeFormat(c.format), c.usable) << c.format;
    // The number is already in megabytes. A refused format falls back to one decimal and "MB", so
    // 2.5 gives "2.5 MB"; an accepted one keeps its own precision and unit.
    EXPECT_EQ(Tovik::ContentFiles::formatSize("%s%n", 2.5), "2.5 MB");
    EXPECT_EQ(Tovik::ContentFiles::formatSize("%.2f Mo", 2.5), "2.50 Mo");
}

}  // namespace
