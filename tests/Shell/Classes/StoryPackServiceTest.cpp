/*
 * Drives story-pack downloads from the request message to the unpacked files, the database rows
 * and the saved catalog. A test prepares the disk and the service's listing, sets the content
 * service up, sends a request, and pumps until the recorder has heard the pack's answer and the
 * transfers have ended. Calling makeController() and then setUpService() stands for a new launch.
 * The user folder, the database and the service's download count carry over between launches, so
 * loops clear them or measure from a starting value. The first fixture covers the usual course of
 * a pack, the second adds what failures, killed runs and retries need.
 */
#include "ContentServiceTestSupport.h"

#include "AssetDelivery/QXDAssetDownloader.h"
#include "Classes/AgentsPackAssetManager.h"
#include "Classes/ZorbPackAssetManager.h"
#include "Data/GameMessages.h"
#include "Utilities/ContentScriptProcess.h"

using namespace ContentServiceTestSupport;
using namespace Tovik;
using AssetDeliveryTestSupport::ServedAsset;

namespace {

// Relative to the pack's Content folder. Archives carry the script at this path and one test
// writes it there by hand, so both have to match the path the game runs it from.
const char* const kScript = "Tovik/Data/UpdateScripts/update_db_zorb_iap.sql";

// The helpers all describe one pack, zorbiap: its folder, its saved catalog and its manager. The
// agents' pack is reached in the tests by its own messages and folder name.
class StoryPackServiceTest : public ContentServiceFixture {
protected:
    // The folder's name carries a suffix that the asset's name in listings and catalogs, plain
    // zorbiap, does not have.
    std::string pack() const { return vosk() + "/zorbiap-v4"; }
    // Asked of the current controller at each call, so that after makeController() a test gets the
    // new launch's manager and not a pointer kept from the last.
    StoryPackAssetManager* zorb() const { return controller->zorbPackAssetManager(); }

    // One level file and the update script, whose row holds the level's name as its string value.
    // The flag on each entry chooses deflating over storing.
    std::string packZip(const std::string& level) {
        return zipBytes(scratch, {{"Content/", "", false},
                                  {"Content/Tovik/Levels/" + level + ".xml", "<Objects/>", true},
                                  {std::string("Content/") + kScript,
                                   "INSERT INTO PlayerData (EventName, EventValue, EventStringValue) VALUES "
                                   "('ZorbPackContentInstalled', 1, '" + level + "');\n",
                                   true}});
    }
    // The size is the archive's true length, so a test that wants a mismatch serves other bytes
    // than it listed. 65536 leaves room for the largest content listed with this helper, 60000
    // bytes.
    Listed listed(const std::string& name, const std::string& fileName, const std::string& body) {
        return {.name = name, .fileName = fileName, .size = static_cast<int64_t>(body.size()), .unpacked = 65536};
    }
    // A catalog file for the pack, as an earlier launch left it.
    void savedCatalog(const std::vector<std::pair<std::string, bool>>& records) {
        std::filesystem::create_directories(pack());
        QXDAssetManager::Catalog catalog;
        for (const auto& [name, installed] : records) {
            auto record = std::make_shared<QXDAsset>();
            record->mAssetName = name;
            record->mAssetFileName = name + ".zip";
            // The version decides whether a saved pack is current: 1.0 matches a listing that
            // offers 1.0 and is out of date against one that offers 2.5.
            record->mAssetVersion = "1.0";
            record->mIsInstalled = installed;
            catalog[name] = record;
        }
        library.write("VOSK/zorbiap-v4/zorbiapLocalVoskCatalog.plist", QXDAssetManager::catalogFileBytes(catalog));
    }
    // The launch's work is done on this message: whatever a launch should find on disk, catalog,
    // content or leftovers, has to be there before it is sent.
    void setUpService() {
        send(MID_SetupContentService);
        ASSERT_NE(zorb(), nullptr);
    }
    // Waits for the answer and for an empty queue, as either alone could leave a transfer running
    // under the checks that follow. An answer already in the recorder counts too.
    bool packEnded(int id) {
        return pumpUntil([&] { return recorder->count(id) > 0 && zorb()->pendingDownloads() == 0; });
    }
};

TEST_F(StoryPackServiceTest, AnInstalledCurrentPackIsAnnouncedWithoutADownload) {
    savedCatalog({{"zorbiap", true}});
    // The folder alone is enough for the pack's content to count as there; it needs no file in it.
    std::filesystem::create_directories(pack() + "/Content");
    // Same name and version as the saved record, so nothing is due. Were the pack queued all the
    // same, these 100 bytes would show in numBytesForDownload().
    service.setListing(listingBody({{.name = "zorbiap", .fileName = "zorbiap.zip", .version = "1.0", .size = 100}}));
    setUpService();
    send(MID_RequestZorbPackCatalog);
    ASSERT_TRUE(pumpUntil([&] { return recorder->count(MID_NotifyZorbPackDownloaded) == 1; }));
    // Gives a download started by mistake the time to reach the service before the count is read.
    pumpFor(0.1);
    EXPECT_EQ(downloadsAsked(), 0);
    EXPECT_EQ(zorb()->numBytesForDownload(), 0);
}

// Follows a pack of two archives through its whole life: download, unpacking, update script and
// the next launch.
TEST_F(StoryPackServiceTest, TwoArchivesAnnounceThePackOnlyWhenTheSecondIsIn) {
    // Only the first archive carries the update script. Both unpack into the same Content folder,
    // where neither may remove the other's level.
    const std::string first = packZip("pack_one"), second = zipBytes(scratch, {{"Content/Tovik/Levels/pack_two.xml", "<Objects/>", true}});
    service.serve("zorbiap", {.body = first});
    service.serve("zorbiap-extra", {.body = second});
    service.setListing(listingBody({listed("zorbiap", "zorbiapcontent.zip", first), listed("zorbiap-extra", "extra.zip", second)}));
    setUpService();
    // Takes a reading of the announcements at each archive's success. The readings have to be 0
    // and then 1: nothing told after the first archive, and the pack announced by the time this
    // observer hears of the second.
    std::vector<int> announcedAtSuccess;
    const int token = NotificationCenter::defaultCenter().addObserver(
        DownloadSucceededNotification, nullptr,
        [&](const PostedNotification&) { announcedAtSuccess.push_back(recorder->count(MID_NotifyZorbPackDownloaded)); });
    send(MID_RequestZorbPackCatalog);
    const bool ended = pumpUntil([&] { return announcedAtSuccess.size() == 2 && zorb()->pendingDownloads() == 0; });
    // The observer writes to locals of this test, so it is removed before an assertion can leave
    // the function and end their lives.
    NotificationCenter::defaultCenter().removeObserver(token);
    ASSERT_TRUE(ended);
    EXPECT_EQ(announcedAtSuccess, (std::vector<int>{0, 1}));
    EXPECT_EQ(recorder->count(MID_NotifyZorbPackFailed), 0);
    EXPECT_FALSE(recorder->floats(MID_NotifyZorbPackProgress, "downloadProgress").empty());
    EXPECT_TRUE(exists(pack() + "/Content/Tovik/Levels/pack_one.xml"));
    EXPECT_TRUE(exists(pack() + "/Content/Tovik/Levels/pack_two.xml"));
    // The archive is deleted once it is unpacked; only its content stays.
    EXPECT_FALSE(exists(pack() + "/zorbiapcontent.zip"));
    EXPECT_TRUE(zorb()->allInstalled());
    EXPECT_EQ(zorb()->numBytesForDownload(), 0);
    // The pack's script puts its rows into the player's database.
    testing::internal::CaptureStdout();
    send(MID_RunZorbPackUpdateScript);
    // The capture ends straight after the send, because the line is printed before the message
    // returns, while the script itself may still be running.
    EXPECT_NE(testing::internal::GetCapturedStdout().find("attempting to run update script: /Tovik/Data/UpdateScripts/update_db_zorb_iap.sql"),
              std::string::npos);
    // It runs in a process of its own, which the frames' pumps look at.
    ASSERT_TRUE(pumpUntil([] { return !Quendal::ContentScriptProcess::anyRunning(); }));
    // The script inserts the value 1; without the row this would read -1.
    EXPECT_EQ(row("ZorbPackContentInstalled"), 1);
    // The next launch finds the pack installed from its catalog file.
    makeController();
    setUpService();
    EXPECT_TRUE(zorb()->allInstalled());
}

// The pack is in when its last archive is unpacked, and is announced once:
// a listing that gives sizes of 0 must not end it after the first.
TEST_F(StoryPackServiceTest, ThePackIsAnnouncedOnceAfterItsLastArchiveWhateverTheSizes) {
    const std::string first = packZip("pack_one"), second = zipBytes(scratch, {{"Content/Tovik/Levels/pack_two.xml", "<Objects/>", true}});
    service.serve("zorbiap", {.body = first});
    service.serve("zorbiap-extra", {.body = second});
    struct Case {
        const char* label;
        bool sizes;
    } cases[] = {{.label = "sizes listed", .sizes = true}, {.label = "sizes of 0", .sizes = false}};
    for (const Case& c : cases) {
        // Files outlive the controller. Without this the second case would find the first one's
        // pack installed and download nothing, and two successes would never be counted.
        std::filesystem::remove_all(vosk());
        Listed one = listed("zorbiap", "zorbiapcontent.zip", first), two = listed("zorbiap-extra", "extra.zip", second);
        // Zeroes the packed and the unpacked size of both archives. The bytes still to come are
        // then 0 from the start, so a sum of bytes cannot tell when the pack is complete; the
        // archives themselves have to be counted.
        if (!c.sizes) one.size = one.unpacked = two.size = two.unpacked = 0;
        service.setListing(listingBody({one, two}));
        makeController();
        setUpService();
        std::vector<int> announcedAtSuccess;
        const int token = NotificationCenter::defaultCenter().addObserver(
            DownloadSucceededNotification, nullptr,
            [&](const PostedNotification&) { announcedAtSuccess.push_back(recorder->count(MID_NotifyZorbPackDownloaded)); });
        send(MID_RequestZorbPackCatalog);
        const bool ended = pumpUntil([&] { return announcedAtSuccess.size() == 2 && zorb()->pendingDownloads() == 0; });
        // Leaves time for a second announcement, which the count of 1 below would otherwise miss.
        pumpFor(0.2);
        NotificationCenter::defaultCenter().removeObserver(token);
        ASSERT_TRUE(ended) << c.label;
        EXPECT_EQ(announcedAtSuccess, (std::vector<int>{0, 1})) << c.label;
        EXPECT_EQ(recorder->count(MID_NotifyZorbPackDownloaded), 1) << c.label;
        EXPECT_TRUE(exists(pack() + "/Content/Tovik/Levels/pack_two.xml")) << c.label;
        EXPECT_TRUE(zorb()->allInstalled()) << c.label;
    }
}

// Our bound holds for what arrives and unpacks, summed over the pack, also
// when the listing gives no sizes at all: the archive that would pass it is
// refused and the pack reported failed.
TEST_F(StoryPackServiceTest, ABoundHoldsOverThePackWhenTheListingGivesNoSizes) {
    const int64_t kBound = 100000;
    // A copy is changed and set back, so the other settings keep their values, productionRoot
    // among them.
    AssetDeliverySettings settings = AssetDeliverySettings::shared();
    settings.maxUnpackBytes = kBound;
    AssetDeliverySettings::setShared(settings);
    // A run of one letter deflates to very little, so these archives stay far below the bound
    // while they arrive and can only meet it as they unpack: 60000 + 60000 = 120000 passes 100000,
    // 40000 + 40000 = 80000 does not.
    auto archive = [&](const std::string& level, size_t bytes) {
        return zipBytes(scratch, {{"Content/Tovik/Levels/" + level + ".bin", std::string(bytes, 'p'), true}});
    };
    // Written by hand to leave the size fields out altogether, which is a different case from
    // listing them as 0.
    auto unsized = [](const std::string& name, const std::string& fileName) {
        return "{\"asset\":\"" + name + "\",\"fileName\":\"" + fileName + "\",\"assetVersion\":\"1.0\"}";
    };
    struct Case {
        const char* label;
        size_t each;  // unpacked bytes of each of the two archives
        bool installed;
    } cases[] = {
        {.label = "together over the bound", .each = 60000, .installed = false},
        {.label = "together within the bound", .each = 40000, .installed = true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(vosk());
        service.serve("zorbiap", {.body = archive("pack_one", c.each)});
        service.serve("zorbiap-extra", {.body = archive("pack_two", c.each)});
        service.setListing("{\"result\":{\"data\":[" + unsized("zorbiap", "zorbiapcontent.zip") + "," +
                           unsized("zorbiap-extra", "extra.zip") + "]}}");
        makeController();
        setUpService();
        send(MID_RequestZorbPackCatalog);
        // Either answer ends the wait, so a wrong one shows in the counts below, with its label,
        // rather than as a timeout.
        ASSERT_TRUE(pumpUntil([&] {
            return recorder->count(MID_NotifyZorbPackDownloaded) + recorder->count(MID_NotifyZorbPackFailed) > 0 &&
                   zorb()->pendingDownloads() == 0;
        })) << c.label;
        pumpFor(0.2);
        EXPECT_EQ(recorder->count(MID_NotifyZorbPackDownloaded), c.installed ? 1 : 0) << c.label;
        EXPECT_EQ(recorder->count(MID_NotifyZorbPackFailed), c.installed ? 0 : 1) << c.label;
        EXPECT_EQ(zorb()->allInstalled(), c.installed) << c.label;
        // The bytes are summed from the disk and not from the manager's counters, so the check
        // does not lean on the arithmetic it tests.
        uint64_t unpacked = 0;
        // The directory iterator throws on a folder that does not exist.
        if (exists(pack() + "/Content"))
            for (const auto& entry : std::filesystem::recursive_directory_iterator(pack() + "/Content"))
                if (entry.is_regular_file()) unpacked += entry.file_size();
        EXPECT_LE(unpacked, static_cast<uint64_t>(kBound)) << c.label;
        // Tells a clean refusal from a partial one. With 60000 each, the first archive's 60000
        // bytes stay and nothing of the second does; with 40000 each, both are there and the sum
        // is 80000.
        EXPECT_EQ(unpacked, c.installed ? 2 * c.each : c.each) << c.label;
    }
}

// With no entry in the listing no download ever starts, so no transfer can end and bring an
// answer. The failure has to come from the handling of the listing itself, for either pack.
TEST_F(StoryPackServiceTest, AnEmptyListingReportsThePackFailed) {
    struct Case {
        int request;
        int downloaded;
        int failed;
    } cases[] = {{MID_RequestZorbPackCatalog, MID_NotifyZorbPackDownloaded, MID_NotifyZorbPackFailed},
                 {MID_RequestAgentsPackCatalog, MID_NotifyAgentsPackDownloaded, MID_NotifyAgentsPackFailed}};
    service.setListing(listingBody({}));
    setUpService();
    for (const Case& c : cases) {
        recorder->clear();
        send(c.request);
        EXPECT_TRUE(pumpUntil([&] { return recorder->count(c.failed) == 1; })) << c.request;
        EXPECT_EQ(recorder->count(c.downloaded), 0) << c.request;
    }
}

// The content is stored and not deflated: deflated, 60000 equal letters would shrink to a few
// hundred bytes at most and be through too soon.
TEST_F(StoryPackServiceTest, ASecondRequestWhileQueuedQueuesNothingMore) {
    // Large enough that the slow transfer is still running at the second request.
    const std::string body = zipBytes(scratch, {{"Content/Tovik/Levels/pack_one.bin", std::string(60000, 'p'), false}});
    service.serve("zorbiap", {.body = body, .slow = true});
    service.setListing(listingBody({listed("zorbiap", "zorbiapcontent.zip", body)}));
    setUpService();
    send(MID_RequestZorbPackCatalog);
    ASSERT_TRUE(pumpUntil([&] { return listingsAsked() == 1 && zorb()->pendingDownloads() == 1; }));
    // The second request is sent only when the manager has its catalog and the transfer is still
    // under way, which is the moment when the same asset could be queued twice.
    ASSERT_TRUE(pumpUntil([&] { return zorb()->assetManager()->assetCatalogDownloaded(); }));
    send(MID_RequestZorbPackCatalog);
    ASSERT_TRUE(pumpUntil([&] { return listingsAsked() == 2; }));
    // The second listing has been asked for, but its answer has still to be handled before the
    // byte count means anything.
    pumpFor(0.1);
    // Queued twice, the pack would count as twice body.size() here.
    EXPECT_EQ(zorb()->numBytesForDownload(), static_cast<int64_t>(body.size()));
    ASSERT_TRUE(packEnded(MID_NotifyZorbPackDownloaded));
    EXPECT_EQ(downloadsAsked(), 1);
    EXPECT_EQ(recorder->count(MID_NotifyZorbPackDownloaded), 1);
}

TEST_F(StoryPackServiceTest, CancellingStopsDeletesTheArchiveAndZeroesTheCounts) {
    const std::string body = zipBytes(scratch, {{"Content/Tovik/Levels/pack_one.bin", std::string(60000, 'p'), false}});
    service.serve("zorbiap", {.body = body, .slow = true});
    service.setListing(listingBody({listed("zorbiap", "zorbiapcontent.zip", body)}));
    setUpService();
    send(MID_RequestZorbPackCatalog);
    // Waits for the half-written file, so that the cancel has something to delete. The slow
    // transfer keeps the archive from being complete by then.
    ASSERT_TRUE(pumpUntil([&] { return exists(pack() + "/zorbiapcontent.zip"); }));
    // Any value but 0 will do: it shows that the 0 below is the cancel's work.
    controller->setTotalBytesDownloaded(1234);
    send(MID_CancelZorbPackDownload);
    // Read without a pump in between, so the counts have to be zeroed by the time the message
    // returns. The transfer itself may take a few pumps more to end, which is why the queue is
    // waited for afterwards.
    EXPECT_EQ(controller->totalBytesDownloaded(), 0);
    EXPECT_EQ(zorb()->numBytesForDownload(), 0);
    EXPECT_EQ(zorb()->totalBytesDownloaded(), 0);
    ASSERT_TRUE(pumpUntil([&] { return zorb()->pendingDownloads() == 0; }));
    // Time for a late write or a late announcement to show itself before the folder is checked.
    pumpFor(0.1);
    EXPECT_FALSE(exists(pack() + "/zorbiapcontent.zip"));
    EXPECT_FALSE(exists(pack() + "/Content"));
    EXPECT_EQ(recorder->count(MID_NotifyZorbPackDownloaded), 0);
    // The pack's record stays in the catalog after a cancel, only not marked as installed.
    EXPECT_FALSE(zorb()->assetManager()->assetNamed("zorbiap")->mIsInstalled);
}

// The body opens with the four bytes of a zip entry's header and is as long as the listing says,
// so neither a look at its start nor its length gives it away; opening it as an archive has to.
TEST_F(StoryPackServiceTest, ACorruptArchiveFailsAndInstallsNothing) {
    const std::string body = "PK\3\4 not an archive at all, only its first bytes";
    service.serve("zorbiap", {.body = body});
    service.setListing(listingBody({listed("zorbiap", "zorbiapcontent.zip", body)}));
    setUpService();
    send(MID_RequestZorbPackCatalog);
    ASSERT_TRUE(packEnded(MID_NotifyZorbPackFailed));
    EXPECT_EQ(recorder->count(MID_NotifyZorbPackDownloaded), 0);
    EXPECT_FALSE(zorb()->assetManager()->assetNamed("zorbiap")->mIsInstalled);
    EXPECT_FALSE(exists(pack() + "/Content"));
    EXPECT_FALSE(exists(pack() + "/zorbiapcontent.zip"));
}

// A catalog may say installed while the content has been removed from disk. The synchronising
// message settles it in favour of the disk, and writes the result back so that it lasts.
TEST_F(StoryPackServiceTest, SynchronisingUnmarksAPackWhoseContentIsGone) {
    struct Case {
        const char* label;
        bool installed;
        bool contentThere;
        bool installedAfter;
    } cases[] = {
        {.label = "installed, content gone", .installed = true, .contentThere = false, .installedAfter = false},
        {.label = "installed, content there", .installed = true, .contentThere = true, .installedAfter = true},
        {.label = "nothing installed", .installed = false, .contentThere = false, .installedAfter = false},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(pack());
        // Both records get the same flag, since allInstalled() speaks for the pack as a whole:
        // losing the one Content folder has to unmark them together.
        savedCatalog({{"zorbiap", c.installed}, {"zorbiap-extra", c.installed}});
        if (c.contentThere) std::filesystem::create_directories(pack() + "/Content");
        // An installed pack's script committed, which recorded it installed.
        setRow("ZorbPackState", c.installed ? 2 : 1);
        makeController();
        setUpService();
        recorder->clear();
        send(MID_SyncContentPackStates);
        EXPECT_EQ(recorder->count(MID_SyncContentPackStates), 1) << c.label;
        EXPECT_EQ(zorb()->allInstalled(), c.installedAfter) << c.label;
        // What was written is what the next launch reads.
        makeController();
        // No second synchronising message is sent, so the answer below can only come from the
        // saved files.
        setUpService();
        EXPECT_EQ(zorb()->allInstalled(), c.installedAfter) << c.label;
    }
}

// The game's screens read a pack's PlayerData state; the launch's check makes
// it follow the pack folder, and only towards needs download.
TEST_F(StoryPackServiceTest, TheLaunchCheckOffersAPackWhoseFolderIsEmpty) {
    // The states are 2 for installed and 1 for needs download. No catalog is saved in these cases,
    // so the row, the folder and the service switch decide alone. A pack at 2 without content
    // falls to 1; one at 1 with content stays at 1, so the check never raises a state.
    struct Case {
        const char* label;
        bool service;
        const char* row;
        const char* folder;
        long long before;
        bool contentThere;
        long long after;
    } cases[] = {
        {.label = "installed, folder empty", .service = true, .row = "ZorbPackState", .folder = "zorbiap-v4",
         .before = 2, .contentThere = false, .after = 1},
        {.label = "installed, content there", .service = true, .row = "ZorbPackState", .folder = "zorbiap-v4",
         .before = 2, .contentThere = true, .after = 2},
        {.label = "needs download, content there", .service = true, .row = "ZorbPackState", .folder = "zorbiap-v4",
         .before = 1, .contentThere = true, .after = 1},
        {.label = "no service to fetch it from", .service = false, .row = "ZorbPackState", .folder = "zorbiap-v4",
         .before = 2, .contentThere = false, .after = 2},
        {.label = "the agents' pack", .service = true, .row = "AgentsPackState", .folder = "agentsiap-v5",
         .before = 2, .contentThere = false, .after = 1},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(vosk());
        setRow(c.row, c.before);
        if (c.contentThere) std::filesystem::create_directories(vosk() + "/" + c.folder + "/Content");
        // Set before the controller is made, so that the launch starts with it. Without a service
        // the state stays at 2: offering a download that nothing could deliver would not help the
        // player.
        ContentFiles::setServiceConfigured(c.service);
        makeController();
        setUpService();
        send(MID_SyncContentPackStates);
        EXPECT_EQ(row(c.row), c.after) << c.label;
    }
    // The switch does not belong to one controller and would outlive this test, so it is put back
    // whatever the last case chose.
    ContentFiles::setServiceConfigured(true);
}

TEST_F(StoryPackServiceTest, APackScriptRunsWholeOrNotAtAll) {
    setUpService();
    // Each statement that failed is reported to analytics once, by the game:
    // what SQLite said of it, in order.
    struct Case {
        const char* label;
        std::string script;
        // -1 means that the script may leave no row behind, even where its own INSERT succeeded
        // before another statement failed.
        int rowAfter;
        // Parts of the messages expected, in order; empty when nothing may be reported. The case
        // with its own transaction gives two, one for BEGIN and one for COMMIT, so statements
        // after a refused one are still tried. The INSERT of 7 between them reports nothing, and
        // yet its row is not kept.
        std::vector<const char*> reported = {};
    } cases[] = {
        {.label = "plain", .script = "INSERT INTO PlayerData (EventName, EventValue, EventStringValue) VALUES ('ZorbPackContentInstalled', 5, '');", .rowAfter = 5},
        {.label = "a failing statement after a good one",
         .script = "INSERT INTO PlayerData (EventName, EventValue, EventStringValue) VALUES ('ZorbPackContentInstalled', 6, '');\nINSERT INTO NoSuchTable VALUES (1);",
         .rowAfter = -1,
         .reported = {"no such table: NoSuchTable"}},
        {.label = "its own transaction", .script = "BEGIN;\nINSERT INTO PlayerData (EventName, EventValue, EventStringValue) VALUES ('ZorbPackContentInstalled', 7, '');\nCOMMIT;",
         .rowAfter = -1,
         .reported = {"not authorized", "not authorized"}},
        {.label = "another database", .script = "ATTACH DATABASE 'other.db' AS other;", .rowAfter = -1,
         .reported = {"not authorized"}},
    };
    // No download takes place in this test: each script is written straight to where an unpacked
    // archive would have put it.
    std::filesystem::create_directories(pack() + "/Content/Tovik/Data/UpdateScripts");
    // The analytics the game logs: each update script's error, its message.
    std::vector<std::string> reports;
    // One sink serves all cases, because the loop keeps the same controller. It refers to a local
    // list, which therefore has to be declared before it and live as long as scripts can report.
    controller->setAnalyticsSink([&reports](const std::string&, const Tovik::PList& context) {
        const Tovik::PList* where = context.find("context");
        const Tovik::PList* message = context.find("message");
        // Other analytics pass by uncounted. A script error without a message is kept as an empty
        // string, so that it still counts in the comparison of sizes.
        if (where != nullptr && where->stringValue() == "update_script")
            reports.push_back(message != nullptr ? message->stringValue() : std::string());
    });
    for (const Case& c : cases) {
        reports.clear();
        // A missing row is the proof that a script was undone, so the row of the case before, such
        // as the 5 of the plain script, has to be gone first.
        ASSERT_TRUE(db.run("DELETE FROM PlayerData WHERE EventName = 'ZorbPackContentInstalled';"));
        library.write(std::string("VOSK/zorbiap-v4/Content/") + kScript, c.script);
        recorder->clear();
        testing::internal::CaptureStdout();
        send(MID_RunZorbPackUpdateScript);
        // Called only to end the capture; what the script's start prints is not checked here.
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(pumpUntil([] { return !Quendal::ContentScriptProcess::anyRunning(); })) << c.label;
        EXPECT_EQ(recorder->count(MID_RunZorbPackUpdateScript), 1) << c.label;
        EXPECT_EQ(row("ZorbPackContentInstalled"), c.rowAfter) << c.label;
        // Fatal on purpose: the loop below uses one index for both lists, which is only valid when
        // they are equally long.
        ASSERT_EQ(reports.size(), c.reported.size()) << c.label;
        for (size_t i = 0; i < reports.size(); ++i)
            EXPECT_NE(reports[i].find(c.reported[i]), std::string::npos) << c.label << ": " << reports[i];
    }
    EXPECT_FALSE(exists(library / "other.db"));
}

}  // namespace

namespace {

// Adds the helpers for runs that go wrong: reading a failure's flag, planting files as a killed
// run leaves them, reading the player's progress on a level, and pointing the client at another
// service.
class StoryPackRecoveryTest : public StoryPackServiceTest {
protected:
    // The "DownloadDamaged" value of the first failure heard; -1 without one.
    int damagedFlagOfFailure(int failed) const {
        // The two lists run in step: the properties at an index belong to the message heard at
        // that index. A failure that carries no flag gives 0, the same as a flag of 0, so a plain
        // failure need not set it.
        for (size_t i = 0; i < recorder->heard.size(); ++i) {
            if (recorder->heard[i] != failed) continue;
            const Quendal::Property* flag = recorder->properties[i].getValueForKey("DownloadDamaged");
            return flag == nullptr ? 0 : flag->asInt();
        }
        return -1;
    }
    // A file below the user store, its folders made.
    void put(const std::string& relative, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(library / relative).parent_path());
        library.write(relative, bytes);
    }
    // Stars and times played of level 1; empty when it cannot be read.
    static std::string wonLevel() {
        // Both numbers come back as one string, so a single comparison covers them: 3 stars and 4
        // times played read as "3 4".
        Quendal::DatabaseIterator it(Quendal::MAIN_DATABASE_ID,
                                     "SELECT Stars || ' ' || TimesPlayed FROM LevelInfo WHERE ID = 1");
        return it.next() ? it.getStringAtIndex(0) : "";
    }
    // Called before makeController(), so that the launch that follows starts with this root.
    void useRoot(const std::string& root) {
        AssetDeliverySettings settings = AssetDeliverySettings::shared();
        settings.productionRoot = root;
        AssetDeliverySettings::setShared(settings);
    }
};

// The pop-up waits for the pack's answer: a service that cannot be reached
// answers failed, as a listing that errs or makes no sense does.
TEST_F(StoryPackRecoveryTest, AListingThatCannotBeHadReportsThePackFailed) {
    struct Case {
        const char* label;
        bool reachable;
        int status;
        std::string body;
    } cases[] = {
        {.label = "nothing listening", .reachable = false, .status = 200, .body = listingBody({})},
        {.label = "a server error", .reachable = true, .status = 500, .body = "{\"error\":\"down\"}"},
        {.label = "garbage", .reachable = true, .status = 200, .body = "<html>not a listing"},
    };
    for (const Case& c : cases) {
        // Port 9 of the loopback host: closed, the connection refused.
        useRoot(c.reachable ? service.root() : "http://127.0.0.1:9/vosk/api/");
        service.setListing(c.body, c.status);
        makeController();
        setUpService();
        // Drops whatever the set-up made the recorder hear, so the failure counted is the answer
        // to this request.
        recorder->clear();
        send(MID_RequestZorbPackCatalog);
        EXPECT_TRUE(pumpUntil([&] { return recorder->count(MID_NotifyZorbPackFailed) == 1; }, 20.0)) << c.label;
        EXPECT_EQ(recorder->count(MID_NotifyZorbPackDownloaded), 0) << c.label;
        // The count is not reset between the cases, and 0 has to hold over all of them: without a
        // usable listing no archive is ever asked for.
        EXPECT_EQ(downloadsAsked(), 0) << c.label;
    }
}

// A download that arrived but was not what the listing promised is reported
// as damaged; one that never arrived is reported as a plain failure.
TEST_F(StoryPackRecoveryTest, ADamagedDownloadIsToldApartFromOtherFailures) {
    // The listing describes this archive in every case; only what the service hands out for it
    // changes.
    const std::string good = packZip("pack_one");
    struct Case {
        const char* label;
        // The first body keeps the listed length, 4 bytes of header and size - 4 of filler, so
        // only its content is wrong. The second is real but half as long. The third is whole, and
        // its status of 404 alone makes it a failure, without damage.
        ServedAsset served;
        int damaged;
    } cases[] = {
        {.label = "not an archive", .served = {.body = "PK\3\4" + std::string(good.size() - 4, 'x')}, .damaged = 1},
        {.label = "cut short", .served = {.body = good.substr(0, good.size() / 2)}, .damaged = 1},
        {.label = "not found", .served = {.body = good, .status = 404}, .damaged = 0},
    };
    service.setListing(listingBody({listed("zorbiap", "zorbiapcontent.zip", good)}));
    // The folder needs no clearing between the cases: none of them installs the pack, so every
    // request has to fetch it again.
    for (const Case& c : cases) {
        service.serve("zorbiap", c.served);
        makeController();
        setUpService();
        recorder->clear();
        send(MID_RequestZorbPackCatalog);
        ASSERT_TRUE(packEnded(MID_NotifyZorbPackFailed)) << c.label;
        EXPECT_EQ(damagedFlagOfFailure(MID_NotifyZorbPackFailed), c.damaged) << c.label;
        EXPECT_FALSE(exists(pack() + "/zorbiapcontent.zip")) << c.label;
    }
}

// A run killed while a pack downloaded leaves its half archive, and perhaps
// the archive's staging folder, beside the pack's content; the next launch
// removes what its catalog names (saved before the download started), with
// or without an extension, and takes none of it for an installed asset.
TEST_F(StoryPackRecoveryTest, ALaunchAfterAKilledDownloadFindsNoArchive) {
    // The first 200 bytes of a real archive, as a transfer that was cut off would leave them.
    const std::string half = packZip("pack_one").substr(0, 200);
    struct Case {
        const char* label;
        std::string folder;   // below "VOSK"
        std::string catalog;  // below "VOSK"; "": the archive's name is the client's own
        // The asset the catalog knows the archive by; empty where the case writes no catalog.
        std::string record;
        // The name zorbiapcontent has nothing in it that marks an archive. It can be known as one
        // only through the file name in the saved record.
        std::string archive;
    } cases[] = {
        {.label = "story pack 1001", .folder = "zorbiap-v4", .catalog = "zorbiap-v4/zorbiapLocalVoskCatalog.plist",
         .record = "zorbiap", .archive = "zorbiap.zip"},
        {.label = "story pack 1001, no extension", .folder = "zorbiap-v4",
         .catalog = "zorbiap-v4/zorbiapLocalVoskCatalog.plist", .record = "zorbiap", .archive = "zorbiapcontent"},
        {.label = "story pack 1002", .folder = "agentsiap-v5", .catalog = "", .record = "", .archive = "agentsiapcontent.zip"},
        {.label = "voice-over", .folder = "Localized_VO", .catalog = "VOLocalVoskCatalog.plist", .record = "LocalizedVO-fr",
         .archive = "LocalizedVO-fr.zip"},
        {.label = "main content", .folder = "", .catalog = "localVoskCatalog.plist", .record = "hd-extras",
         .archive = "hd_extras.zip"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(vosk());
        // An empty folder stands for VOSK itself, and the paths built from it must not get a
        // second slash.
        const std::string folder = c.folder.empty() ? "VOSK" : "VOSK/" + c.folder;
        if (!c.catalog.empty()) {
            auto record = std::make_shared<QXDAsset>();
            record->mAssetName = c.record;
            record->mAssetFileName = c.archive;
            record->mAssetVersion = "1.0";
            // More than the 200 bytes on disk, so the record describes an archive that had not
            // fully arrived. The installed mark is not set here.
            record->mFileSizeCompressed = 4000;
            record->mIsArchive = true;
            put("VOSK/" + c.catalog, QXDAssetManager::catalogFileBytes({{c.record, record}}));
        }
        put(folder + "/" + c.archive, half);
        // The staging folder is named after the archive, with a dot before and .unpacking after:
        // for zorbiap.zip it is .zorbiap.zip.unpacking. The level in it breaks off in mid-tag, as
        // an unpacking that was killed would leave it.
        put(folder + "/." + c.archive + ".unpacking/Content/Tovik/Levels/pack_one.xml", "<Obj");
        // Finished content right beside the leftovers: a clean-up that emptied the whole folder
        // would take it along.
        put(folder + "/Content/Tovik/Levels/kept.xml", "<Objects/>");
        makeController();
        setUpService();
        EXPECT_FALSE(exists(library / (folder + "/" + c.archive))) << c.label;
        EXPECT_FALSE(exists(library / (folder + "/." + c.archive + ".unpacking"))) << c.label;
        EXPECT_TRUE(exists(library / (folder + "/Content/Tovik/Levels/kept.xml"))) << c.label;
        // Only these cases have a record that the zorb manager holds. The record has to survive
        // the clean-up, without being marked installed because a file of its name was there.
        if (c.folder == "zorbiap-v4") {
            ASSERT_NE(zorb()->assetManager()->assetNamed(c.record), nullptr) << c.label;
            EXPECT_FALSE(zorb()->assetManager()->assetNamed(c.record)->mIsInstalled) << c.label;
        }
    }
}

// The launch's clean-up touches nothing but its own: a voice folder that is
// a symbolic link to a folder of the player's keeps every file there, those
// that look like our leftovers included.
TEST_F(StoryPackRecoveryTest, TheCleanUpNeverFollowsALinkOutOfTheUserFolder) {
    // A folder of its own, outside the user store, with a foreign archive, a folder that looks
    // like a staging folder, and a file with exactly the name that the catalog records.
    TestSupport::TempDir players;
    players.write("holiday-photos.zip", "PK not ours");
    std::filesystem::create_directories(players / ".notes.unpacking");
    players.write(".notes.unpacking/list.txt", "ours, not the game's");
    players.write("LocalizedVO-fr.zip", "named as ours, in the player's folder");
    std::filesystem::create_directories(vosk());
    // The link stands where the voice-over folder belongs, so the path of the recorded archive
    // leads to the player's own file.
    std::filesystem::create_symlink(players.path(), vosk() + "/Localized_VO");
    auto record = std::make_shared<QXDAsset>();
    record->mAssetName = "LocalizedVO-fr";
    record->mAssetFileName = "LocalizedVO-fr.zip";
    record->mIsArchive = true;
    // The catalog lies in VOSK, beside the link and not behind it. It can be read normally, and
    // the file it names is the strongest reason the clean-up could have to follow the link.
    put("VOSK/VOLocalVoskCatalog.plist", QXDAssetManager::catalogFileBytes({{record->mAssetName, record}}));
    makeController();
    setUpService();
    EXPECT_TRUE(exists(players / "holiday-photos.zip"));
    EXPECT_TRUE(exists(players / ".notes.unpacking/list.txt"));
    EXPECT_TRUE(exists(players / "LocalizedVO-fr.zip"));
}

// The pop-up records the pack installed and then asks for its script; a
// script that fails sends the pack back to needs download, and the next
// request fetches it again.
TEST_F(StoryPackRecoveryTest, AFailingPackScriptLeavesThePackDownloadable) {
    const std::string good =
        "INSERT INTO PlayerData (EventName, EventValue, EventStringValue) VALUES ('ZorbPackContentInstalled', 1, '');\n";
    struct Case {
        const char* label;
        std::string script;
        long long rowAfter;
        long long stateAfter;
        bool installedAfter;
        // Counted from the start of the case with both requests together: 1 when the second finds
        // the pack current, 2 when it has to fetch the pack again.
        int downloadsAfterAskingAgain;
        // What stands in the script's way while it is asked for, and its undoing.
        std::function<void()> before = [] {};
        std::function<void()> after = [] {};
    } cases[] = {
        {.label = "a failing script",
         .script = "INSERT INTO PlayerData (EventName, EventValue, EventStringValue) VALUES ('ZorbPackContentInstalled', 1, '');\n"
                   "INSERT INTO NoSuchTable VALUES (1);\n",
         .rowAfter = -1, .stateAfter = 1, .installedAfter = false, .downloadsAfterAskingAgain = 2},
        {.label = "a good script", .script = good, .rowAfter = 1, .stateAfter = 2, .installedAfter = true,
         .downloadsAfterAskingAgain = 1},
        // Scripts that reach for the player's progress: refused whole.
        {.label = "a script that resets stars", .script = good + "UPDATE LevelInfo SET Stars = 0;\n", .rowAfter = -1,
         .stateAfter = 1, .installedAfter = false, .downloadsAfterAskingAgain = 2},
        {.label = "a script that drops the levels", .script = good + "DROP TABLE LevelInfo;\n", .rowAfter = -1,
         .stateAfter = 1, .installedAfter = false, .downloadsAfterAskingAgain = 2},
        // A transaction of the game's own open on the database: the script's
        // process cannot write beside it, and is ended at its deadline.
        {.label = "a good script whose transaction cannot begin", .script = good, .rowAfter = -1, .stateAfter = 1,
         .installedAfter = false, .downloadsAfterAskingAgain = 2,
         .before = [] { ASSERT_TRUE(Quendal::DatabaseManager::queryDatabase(Quendal::MAIN_DATABASE_ID, "BEGIN")); },
         .after = [] { ASSERT_TRUE(Quendal::DatabaseManager::queryDatabase(Quendal::MAIN_DATABASE_ID, "COMMIT")); }},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(vosk());
        ASSERT_TRUE(db.run("DELETE FROM PlayerData WHERE EventName = 'ZorbPackContentInstalled';"));
        // A won level, whatever the script: its progress is never the script's.
        ASSERT_TRUE(db.run("UPDATE LevelInfo SET Stars = 3, TimesPlayed = 4 WHERE ID = 1;"));
        const std::string body = zipBytes(scratch, {{"Content/Tovik/Levels/pack_one.xml", "<Objects/>", true},
                                                    {std::string("Content/") + kScript, c.script, true}});
        service.serve("zorbiap", {.body = body});
        service.setListing(listingBody({listed("zorbiap", "zorbiapcontent.zip", body)}));
        // The service's count runs on from case to case, so each case is measured from here.
        const int downloadsBefore = downloadsAsked();
        makeController();
        setUpService();
        send(MID_RequestZorbPackCatalog);
        ASSERT_TRUE(packEnded(MID_NotifyZorbPackDownloaded)) << c.label;
        setRow("ZorbPackState", 2);  // as the pop-up records it
        // Comes after the test has recorded the pack installed, so the obstacle stands in the way
        // of the script and not of that write.
        c.before();
        testing::internal::CaptureStdout();
        send(MID_RunZorbPackUpdateScript);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(pumpUntil([] { return !Quendal::ContentScriptProcess::anyRunning(); })) << c.label;
        // The obstacle is lifted only when the script's process has ended, so it held for the
        // whole run, and before the rows are read.
        c.after();
        EXPECT_EQ(wonLevel(), "3 4") << c.label;
        EXPECT_EQ(row("ZorbPackContentInstalled"), c.rowAfter) << c.label;
        EXPECT_EQ(row("ZorbPackState"), c.stateAfter) << c.label;
        EXPECT_EQ(zorb()->allInstalled(), c.installedAfter) << c.label;
        // The next launch reads the same, and asking again fetches the pack only when it was sent back.
        makeController();
        setUpService();
        // The launch's check gets its chance to change the state. A good pack has to stay at 2 and
        // a pack that was sent back at 1.
        send(MID_SyncContentPackStates);
        EXPECT_EQ(row("ZorbPackState"), c.stateAfter) << c.label;
        recorder->clear();
        send(MID_RequestZorbPackCatalog);
        // The answer is the same in every case, as a current pack is announced too. Only the
        // number of downloads tells a fetched pack from one that was already there.
        ASSERT_TRUE(packEnded(MID_NotifyZorbPackDownloaded)) << c.label;
        EXPECT_EQ(downloadsAsked() - downloadsBefore, c.downloadsAfterAskingAgain) << c.label;
    }
}

// Our own bound on a pack holds whatever the listing declares: above it the
// pack is refused before the service is asked for a byte.
TEST_F(StoryPackRecoveryTest, APackAboveOurBoundIsRefusedBeforeAByteIsWritten) {
    // Taken from the settings and not written as a number, so the cases move with the bound when
    // it is changed.
    const int64_t bound = AssetDeliverySettings::shared().maxUnpackBytes;
    const std::string body = packZip("pack_one");
    struct Case {
        const char* label;
        // For the two archives, bound / 2 + 1 keeps each below the bound and takes the pair just
        // past it, also when the bound is odd: with 101 it is 51 + 51 = 102. The last case
        // declares the bound itself, which is still allowed.
        std::vector<Listed> entries;
        bool refused;
    } cases[] = {
        {.label = "one archive declaring 1 GiB unpacked",
         .entries = {{.name = "zorbiap", .fileName = "zorbiapcontent.zip", .size = static_cast<int64_t>(body.size()),
                      .unpacked = 1LL << 30}},
         .refused = true},
        {.label = "one archive declaring 1 GiB packed",
         .entries = {{.name = "zorbiap", .fileName = "zorbiapcontent.zip", .size = 1LL << 30, .unpacked = 65536}},
         .refused = true},
        {.label = "two archives over the bound together",
         .entries = {{.name = "zorbiap", .fileName = "zorbiapcontent.zip", .size = static_cast<int64_t>(body.size()),
                      .unpacked = bound / 2 + 1},
                     {.name = "zorbiap-extra", .fileName = "extra.zip", .size = static_cast<int64_t>(body.size()),
                      .unpacked = bound / 2 + 1}},
         .refused = true},
        {.label = "exactly the bound",
         .entries = {{.name = "zorbiap", .fileName = "zorbiapcontent.zip", .size = static_cast<int64_t>(body.size()),
                      .unpacked = bound}},
         .refused = false},
    };
    // Both archives can be had in every case, so a refusal cannot be mistaken for a download that
    // was not found.
    service.serve("zorbiap", {.body = body});
    service.serve("zorbiap-extra", {.body = body});
    for (const Case& c : cases) {
        std::filesystem::remove_all(vosk());
        service.setListing(listingBody(c.entries));
        const int downloadsBefore = downloadsAsked();
        makeController();
        setUpService();
        recorder->clear();
        send(MID_RequestZorbPackCatalog);
        const int answer = c.refused ? MID_NotifyZorbPackFailed : MID_NotifyZorbPackDownloaded;
        ASSERT_TRUE(packEnded(answer)) << c.label;
        // Lets a download started after the answer reach the service before the count is read.
        pumpFor(0.1);
        EXPECT_EQ(downloadsAsked() - downloadsBefore, c.refused ? 0 : 1) << c.label;
        EXPECT_EQ(exists(pack() + "/Content"), !c.refused) << c.label;
        EXPECT_FALSE(exists(pack() + "/zorbiapcontent.zip")) << c.label;
        EXPECT_EQ(zorb()->allInstalled(), !c.refused) << c.label;
    }
}

// The bound counts what the pack's folder holds already: a request after one
// that stopped at the bound, in the same run or after a relaunch, is refused
// again rather than given a fresh bound, and the refusal is a failure, not a
// damaged download. Stored archives stop while they arrive, deflated ones
// while they unpack.
TEST_F(StoryPackRecoveryTest, ThePacksBoundHoldsOverARetryAndARelaunch) {
    const int64_t kBound = 100000;
    AssetDeliverySettings settings = AssetDeliverySettings::shared();
    settings.maxUnpackBytes = kBound;
    AssetDeliverySettings::setShared(settings);
    auto unsized = [](const std::string& name, const std::string& fileName) {
        return "{\"asset\":\"" + name + "\",\"fileName\":\"" + fileName + "\",\"assetVersion\":\"1.0\"}";
    };
    service.setListing("{\"result\":{\"data\":[" + unsized("zorbiap", "zorbiapcontent.zip") + "," +
                       unsized("zorbiap-extra", "extra.zip") + "]}}");
    // Two contents of 60000 bytes against a bound of 100000. Stored, the second archive is itself
    // over 60000 bytes and passes the bound in transfer; deflated, it arrives small and passes it
    // at 60000 + 60000 = 120000 while unpacking.
    for (const bool deflate : {false, true}) {
        const std::string label = deflate ? "deflated" : "stored";
        service.serve("zorbiap", {.body = zipBytes(scratch, {{"Content/one.bin", std::string(60000, 'p'), deflate}})});
        service.serve("zorbiap-extra", {.body = zipBytes(scratch, {{"Content/two.bin", std::string(60000, 'q'), deflate}})});
        std::filesystem::remove_all(vosk());
        makeController();
        setUpService();
        // The folder is cleared before these steps and not between them, so each one starts with
        // what the last left on disk. The retry keeps the controller, the last step makes a new
        // one, which has only the files to go by.
        for (const char* step : {"first request", "retry", "after a relaunch"}) {
            if (std::string(step) == "after a relaunch") {
                makeController();
                setUpService();
            }
            recorder->clear();
            send(MID_RequestZorbPackCatalog);
            ASSERT_TRUE(packEnded(MID_NotifyZorbPackFailed)) << label << ", " << step;
            // One more turn of the main queue, so that a second failure still waiting there would
            // be counted.
            Tovik::MainQueue::shared().pump();
            EXPECT_EQ(recorder->count(MID_NotifyZorbPackFailed), 1) << label << ", " << step;
            EXPECT_EQ(recorder->count(MID_NotifyZorbPackDownloaded), 0) << label << ", " << step;
            EXPECT_EQ(damagedFlagOfFailure(MID_NotifyZorbPackFailed), 0) << label << ", " << step;
            // Summed over the pack's whole folder and not just Content, so a leftover archive or
            // staging folder would count against the bound as well.
            uint64_t held = 0;
            for (const auto& file : std::filesystem::recursive_directory_iterator(pack()))
                if (file.is_regular_file()) held += file.file_size();
            EXPECT_LE(held, static_cast<uint64_t>(kBound)) << label << ", " << step;
            // The first archive's content stays although the pack failed, and its 60000 bytes are
            // what the next request is measured with. Nothing of the second may be left, not even
            // a part.
            EXPECT_TRUE(exists(pack() + "/Content/one.bin")) << label << ", " << step;
            EXPECT_FALSE(exists(pack() + "/Content/two.bin")) << label << ", " << step;
        }
    }
}

// Three archives of one request that all fail are one failure for the
// pop-up, told once the last of them has ended.
TEST_F(StoryPackRecoveryTest, ThreeFailedArchivesAreReportedOnce) {
    std::vector<Listed> entries;
    for (const char* name : {"zorbiap", "zorbiap-two", "zorbiap-three"}) {
        service.serve(name, {.body = "down", .status = 500});
        // The sizes match the four bytes of the body "down", so the status of 500 is the only
        // thing wrong with these downloads.
        entries.push_back({.name = name, .fileName = std::string(name) + ".zip", .size = 4, .unpacked = 4});
    }
    service.setListing(listingBody(entries));
    setUpService();
    send(MID_RequestZorbPackCatalog);
    ASSERT_TRUE(packEnded(MID_NotifyZorbPackFailed));
    Tovik::MainQueue::shared().pump();
    // One archive's failure does not call off the others: all three are still asked for.
    EXPECT_EQ(downloadsAsked(), 3);
    EXPECT_EQ(recorder->count(MID_NotifyZorbPackFailed), 1);
    EXPECT_EQ(damagedFlagOfFailure(MID_NotifyZorbPackFailed), 0);
}

// An update of an installed pack is recorded at the version that arrived, so
// later launches find the pack current and fetch nothing more.
TEST_F(StoryPackRecoveryTest, AnUpdatedPackIsDownloadedOnceOverThreeLaunches) {
    savedCatalog({{"zorbiap", true}});
    put("VOSK/zorbiap-v4/Content/Tovik/Levels/pack_one.xml", "<Objects/>");
    const std::string body = packZip("pack_two");
    service.serve("zorbiap", {.body = body});
    Listed newer = listed("zorbiap", "zorbiapcontent.zip", body);
    // The saved record says 1.0, so the first launch has an update to fetch. Were the old version
    // kept in the record after that, launches two and three would see 1.0 against 2.5 and download
    // again.
    newer.version = "2.5";
    service.setListing(listingBody({newer}));
    for (int launch = 1; launch <= 3; ++launch) {
        makeController();
        setUpService();
        send(MID_SyncContentPackStates);
        recorder->clear();
        send(MID_RequestZorbPackCatalog);
        // Every launch hears the pack announced, the first after its download and the later ones
        // without any.
        ASSERT_TRUE(packEnded(MID_NotifyZorbPackDownloaded)) << "launch " << launch;
        EXPECT_EQ(zorb()->assetManager()->assetNamed("zorbiap")->mAssetVersion, "2.5") << "launch " << launch;
    }
    // Over all three launches together, as the service's count is never reset here.
    EXPECT_EQ(downloadsAsked(), 1);
    EXPECT_TRUE(exists(pack() + "/Content/Tovik/Levels/pack_two.xml"));
}

}  // namespace
