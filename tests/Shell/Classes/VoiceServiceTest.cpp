/*
 * Checks how the voice pack of the current language is fetched, unpacked, recorded, retried and
 * mapped to a sound folder. Most tests send messages to the controller, then read the voice
 * folder, the catalog record, the sound manager's mapping and the service's request counts. The
 * setup message goes out before the requests, and a repeated makeController plays the next launch
 * over the same files. The last fixture builds its own controller and draws frames, because the
 * retry it tests comes from the frame loop.
 */
#include "ContentServiceTestSupport.h"

#include "AssetDelivery/QXDAssetDownloadItem.h"
#include "AssetDelivery/QXDAssetDownloader.h"
#include "Classes/VoiceAssetManager.h"
#include "Data/GameMessages.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManager.h"
#include "System/Clock.h"
#include "support/GLTestContext.h"

using namespace ContentServiceTestSupport;
using namespace Tovik;

namespace {

class VoiceServiceTest : public ContentServiceFixture {
protected:
    void SetUp() override {
        ContentServiceFixture::SetUp();
        // The setting and the sound manager's mappings are global. The setting is put back in
        // TearDown, and the mappings are emptied here so that one left by an earlier test can't
        // satisfy a check for "Localized".
        savedCheckForVO = GameSettings::checkForVOSKVO;
        for (Quendal::Language language : {Quendal::FRENCH_NTSC, Quendal::ITALIAN})
            Quendal::SoundManager::getInstancePtr()->setLocalizedFolderMapping(language, "");
    }
    void TearDown() override {
        GameSettings::checkForVOSKVO = savedCheckForVO;
        ContentServiceFixture::TearDown();
    }

    std::string voice() const { return vosk() + "/Localized_VO"; }
    VoiceAssetManager* manager() const { return controller->voiceOverAssetManager(); }

    // The line becomes the content of hello.wav, so reading that file back tells which pack was
    // unpacked last.
    std::string voicePack(const std::string& iso, const std::string& line) {
        return zipBytes(scratch, {{"Content/Tovik/Audio/VO/" + iso + "/hello.wav", line, true}});
    }
    // Serves one pack and publishes the listing again with the packs served before it. A second
    // call for "fr" with "2.0" therefore offers a newer version of the same asset. The status
    // applies to the pack's download and not to the listing, so a pack can be offered and still
    // fail to arrive.
    void serveVoice(const std::string& iso, const std::string& body, const std::string& version = "1.0", int status = 200) {
        service.serve("LocalizedVO-" + iso, {.body = body, .status = status});
        mListed[iso] = {.name = "LocalizedVO-" + iso, .fileName = "LocalizedVO-" + iso + ".zip", .version = version,
                        .size = static_cast<int64_t>(body.size()), .unpacked = 65536};
        std::vector<Listed> entries;
        for (const auto& entry : mListed) entries.push_back(entry.second);
        service.setListing(listingBody(entries));
    }
    QXDAssetRef record(const std::string& iso) const { return manager()->assetManager()->assetNamed("LocalizedVO-" + iso); }
    // Asks for the current language's pack and waits for the download to end.
    bool askAndWait(Quendal::Language language) {
        Quendal::TextManager::mCurrentLanguage = language;
        // Taken before the message goes out. In a test that asks twice, the first download would
        // otherwise satisfy the wait for the second.
        const int before = downloadsAsked();
        recorder->clear();
        send(MID_CheckLocalizedVoice);
        // The wait has two stages because nothing is pending before the download starts either;
        // the second condition alone could pass too early. The result is false if either stage
        // runs out of time.
        return pumpUntil([&] { return downloadsAsked() > before; }) &&
               pumpUntil([&] {
                   // The retry flag also ends the wait, so a failed download need not have cleared
                   // the current asset name.
                   return manager()->pendingDownloads() == 0 &&
                          (manager()->currentAssetName().empty() || controller->retryVODownload());
               });
    }
    std::string mapping(Quendal::Language language) {
        return Quendal::SoundManager::getInstancePtr()->localizedFolderMapping(language);
    }

    // Keyed by language code, so serving a pack again replaces its entry instead of listing it
    // twice.
    std::map<std::string, Listed> mListed;
    bool savedCheckForVO = false;
};

// One language's pack is installed at a time. When the Italian pack arrives, the French folder
// goes and the French record loses its installed flag, though both packs stay in the listing.
TEST_F(VoiceServiceTest, AnotherLanguagesPackReplacesTheFirst) {
    serveVoice("fr", voicePack("fr", "bonjour"));
    serveVoice("it", voicePack("it", "ciao"));
    send(MID_SetupContentService);
    ASSERT_TRUE(askAndWait(Quendal::FRENCH_NTSC));
    EXPECT_EQ(IOTestSupport::readBytes(voice() + "/Content/Tovik/Audio/VO/fr/hello.wav"), "bonjour");
    EXPECT_TRUE(record("fr")->mIsInstalled);
    EXPECT_EQ(mapping(Quendal::FRENCH_NTSC), "Localized");
    EXPECT_EQ(controller->totalBytesDownloaded(), 0);

    ASSERT_TRUE(askAndWait(Quendal::ITALIAN));
    EXPECT_FALSE(exists(voice() + "/Content/Tovik/Audio/VO/fr"));
    EXPECT_EQ(IOTestSupport::readBytes(voice() + "/Content/Tovik/Audio/VO/it/hello.wav"), "ciao");
    EXPECT_FALSE(record("fr")->mIsInstalled);
    EXPECT_TRUE(record("it")->mIsInstalled);
    EXPECT_EQ(mapping(Quendal::ITALIAN), "Localized");
    // The archive is removed once its content is unpacked.
    EXPECT_FALSE(exists(voice() + "/LocalizedVO-it.zip"));
    // The catalog file says the same to the next launch.
    makeController();
    send(MID_SetupContentService);
    EXPECT_TRUE(record("it")->mIsInstalled);
    EXPECT_FALSE(record("fr")->mIsInstalled);
}

TEST_F(VoiceServiceTest, ANewerVersionThatFailsLeavesTheInstalledPack) {
    serveVoice("fr", voicePack("fr", "bonjour"));
    send(MID_SetupContentService);
    ASSERT_TRUE(askAndWait(Quendal::FRENCH_NTSC));
    // Version 2.0 makes the installed 1.0 out of date, so a download is asked for, and status 500
    // makes it fail.
    serveVoice("fr", "gone", "2.0", 500);
    ASSERT_TRUE(askAndWait(Quendal::FRENCH_NTSC));
    EXPECT_TRUE(controller->retryVODownload());
    EXPECT_EQ(IOTestSupport::readBytes(voice() + "/Content/Tovik/Audio/VO/fr/hello.wav"), "bonjour");
    EXPECT_FALSE(exists(voice() + "/Content.previous"));
    EXPECT_TRUE(record("fr")->mIsInstalled);
    // The record has to keep 1.0. Recorded as 2.0, the old pack would pass for current and the
    // update would not be fetched again.
    EXPECT_EQ(record("fr")->mAssetVersion, "1.0");
    EXPECT_FALSE(GameSettings::checkForVOSKVO);
    // And one that arrives replaces it, with nothing set aside left over.
    serveVoice("fr", voicePack("fr", "salut"), "3.0");
    ASSERT_TRUE(askAndWait(Quendal::FRENCH_NTSC));
    EXPECT_EQ(IOTestSupport::readBytes(voice() + "/Content/Tovik/Audio/VO/fr/hello.wav"), "salut");
    EXPECT_FALSE(exists(voice() + "/Content.previous"));
}

// An update that arrived is recorded at its version, also when the launch
// restored its catalog and so merges no listing into it: later requests find
// the pack current and fetch nothing.
TEST_F(VoiceServiceTest, AnUpdatedPackIsRecordedAtItsNewVersionAndFetchedOnce) {
    serveVoice("fr", voicePack("fr", "bonjour"));
    send(MID_SetupContentService);
    ASSERT_TRUE(askAndWait(Quendal::FRENCH_NTSC));
    // The new controller starts before 2.5 is served, so the catalog it restores knows only 1.0
    // and the newer version has to come from the listing asked for by the voice request.
    makeController();
    send(MID_SetupContentService);
    serveVoice("fr", voicePack("fr", "salut"), "2.5");
    ASSERT_TRUE(askAndWait(Quendal::FRENCH_NTSC));
    EXPECT_EQ(record("fr")->mAssetVersion, "2.5");
    const int downloads = downloadsAsked();
    makeController();
    send(MID_SetupContentService);
    const int listings = listingsAsked();
    send(MID_CheckLocalizedVoice);
    // Versions can be compared only once the new listing is in. The pause after it gives an
    // unwanted download time to show up in the count.
    ASSERT_TRUE(pumpUntil([&] { return listingsAsked() > listings && manager()->assetManager()->assetCatalogDownloaded(); }));
    pumpFor(0.2);
    EXPECT_EQ(downloadsAsked(), downloads);
    EXPECT_EQ(record("fr")->mAssetVersion, "2.5");
    EXPECT_EQ(IOTestSupport::readBytes(voice() + "/Content/Tovik/Audio/VO/fr/hello.wav"), "salut");
}

// The failure is posted by hand, so no transfer is involved. Network status 0 turns checkForVOSKVO
// on and leaves the retry flag off; status 2 does the reverse.
TEST_F(VoiceServiceTest, AFailureWithoutAnyConnectionWaitsForTheHubElseRetries) {
    send(MID_SetupContentService);
    struct Case {
        int network;
        bool checkForVO;
        bool retry;
    } cases[] = {{.network = 0, .checkForVO = true, .retry = false}, {.network = 2, .checkForVO = false, .retry = true}};
    for (const Case& c : cases) {
        // Both flags are cleared for each case, since the first case leaves checkForVOSKVO on and
        // the second expects it off.
        GameSettings::checkForVOSKVO = false;
        controller->setRetryVODownload(false);
        reachability->setNetworkStatus(c.network);
        PList userInfo = PList::dict();
        // The notification itself carries an empty dictionary, so the handler has to learn from
        // the download item that a voice pack failed.
        userInfo.mutableDict()["isVoiceOverAsset"] = PList::string("YES");
        QXDAsset asset;
        asset.mAssetName = "LocalizedVO-fr";
        userInfo.mutableDict()["qxdasset_name"] = asset.toPList();
        QXDAssetDownloadItem item("http://127.0.0.1/x", voice() + "/LocalizedVO-fr.zip", true, false, userInfo);
        NotificationCenter::defaultCenter().post(DownloadFailedNotification, &item, PList::dict());
        EXPECT_EQ(GameSettings::checkForVOSKVO, c.checkForVO) << c.network;
        EXPECT_EQ(controller->retryVODownload(), c.retry) << c.network;
    }
}

TEST_F(VoiceServiceTest, ARequestWhilePendingIsPassedOnAndAStopClearsIt) {
    serveVoice("fr", voicePack("fr", "bonjour"));
    send(MID_SetupContentService);
    Quendal::TextManager::mCurrentLanguage = Quendal::FRENCH_NTSC;
    // A suspended queue keeps the pack pending, so the second message is sure to meet a download
    // that has not begun.
    manager()->suspendDownloadQueue();
    send(MID_DownloadLocalizedVoice);
    ASSERT_TRUE(pumpUntil([&] { return manager()->pendingDownloads() == 1; }));
    recorder->clear();
    send(MID_DownloadLocalizedVoice);
    // The recorder was cleared just before, so this list holds what the second message caused:
    // itself, passed on once, with no other message beside it.
    EXPECT_EQ(recorder->heard, std::vector<int>{MID_DownloadLocalizedVoice});
    pumpFor(0.1);
    EXPECT_EQ(listingsAsked(), 1);
    send(MID_StopLocalizedVoiceDownload);
    // Resumed only after the stop. Had the stop left the pack in the queue, it would now be
    // fetched and the download count would no longer be 0.
    manager()->resumeDownloadQueue();
    ASSERT_TRUE(pumpUntil([&] { return manager()->pendingDownloads() == 0; }));
    pumpFor(0.1);
    EXPECT_EQ(downloadsAsked(), 0);
    EXPECT_FALSE(exists(voice() + "/Content"));
}

// The counterpart to the test above: with the pack installed and the queue empty, a stop has
// nothing to cancel and must not touch the files or the record.
TEST_F(VoiceServiceTest, AStopWithNothingPendingLeavesTheInstalledPack) {
    serveVoice("fr", voicePack("fr", "bonjour"));
    send(MID_SetupContentService);
    ASSERT_TRUE(askAndWait(Quendal::FRENCH_NTSC));
    send(MID_StopLocalizedVoiceDownload);
    pumpFor(0.1);
    EXPECT_TRUE(exists(voice() + "/Content/Tovik/Audio/VO/fr/hello.wav"));
    EXPECT_TRUE(record("fr")->mIsInstalled);
    // Termination stops the queues the same way.
    controller->stopContentDownloads();
    EXPECT_TRUE(exists(voice() + "/Content/Tovik/Audio/VO/fr/hello.wav"));
}

// An existing Content folder is enough, even an empty one, as the first case shows. A language
// that isn't supported stays unmapped although the folder is there.
TEST_F(VoiceServiceTest, TheVoiceFolderIsMappedOnlyForASupportedLanguageWithContent) {
    send(MID_SetupContentService);
    struct Case {
        const char* label;
        Quendal::Language language;
        bool content;
        std::string mapped;
    } cases[] = {
        {.label = "French with content", .language = Quendal::FRENCH_NTSC, .content = true, .mapped = "Localized"},
        {.label = "French without", .language = Quendal::FRENCH_NTSC, .content = false, .mapped = ""},
        {.label = "language 0", .language = Quendal::ENGLISH_NTSC, .content = true, .mapped = ""},
        {.label = "not offered", .language = Quendal::FRENCH_PAL, .content = true, .mapped = ""},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty mapping and a rebuilt folder. The first case leaves
        // French mapped to "Localized", which would fail the second.
        Quendal::SoundManager::getInstancePtr()->setLocalizedFolderMapping(c.language, "");
        std::filesystem::remove_all(voice() + "/Content");
        if (c.content) std::filesystem::create_directories(voice() + "/Content");
        Quendal::TextManager::mCurrentLanguage = c.language;
        send(MID_SetupLocalizedVoice);
        EXPECT_EQ(mapping(c.language), c.mapped) << c.label;
    }
}

}  // namespace

namespace {

class VoiceRetryQueueTest : public TestSupport::GLTest {
protected:
    void TearDown() override {
        Quendal::ScreenManager::_resetForTesting();
        GameSettings::UserStoreBasePath = savedUserStore;
    }
    TestSupport::TempDir library;
    // Read when the fixture is constructed, before the test body points the global path at the
    // temporary folder.
    std::string savedUserStore = GameSettings::UserStoreBasePath;
};

// The frame loop's check goes again only once nothing waits in the voice queue.
TEST_F(VoiceRetryQueueTest, TheFrameLoopAsksAgainOnlyOnceTheVoiceQueueIsEmpty) {
    GameSettings::UserStoreBasePath = library.path();
    Tovik::Clock clock(true);
    TovikGameViewController controller(nullptr, &clock, {"", library.path()});
    controller.setupContentService();
    VoiceAssetManager* voice = controller.voiceOverAssetManager();
    ASSERT_NE(voice, nullptr);
    // Suspended so that the asset added next stays pending for as long as the test needs it.
    voice->suspendDownloadQueue();
    voice->assetManager()->addAssetNamed("LocalizedVO-fr", "LocalizedVO-fr.zip", AssetTypeRequired, true, false);
    ASSERT_TRUE(voice->assetManager()->downloadAssetNamed("LocalizedVO-fr", PList()));
    Recorder recorder;
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            controller.drawFrame();
            clock.step();
        }
    };
    frames(1);
    controller.setRetryVODownload(true);
    // Longer than the 90 frames that bring out the message below, so the silence here comes from
    // the pending download and not from too short a run.
    frames(120);
    EXPECT_EQ(recorder.count(MID_CheckLocalizedVoice), 0);
    EXPECT_TRUE(controller.retryVODownload());
    // Stopped before the queue resumes, so that the resumed queue drains without starting the
    // transfer.
    voice->assetManager()->stopAllDownloads();
    voice->resumeDownloadQueue();
    ASSERT_TRUE(MainQueue::shared().runUntil([&] { return voice->pendingDownloads() == 0; }, 10.0));
    frames(90);
    // Exactly one: the check goes out once in these 90 frames, not once per frame.
    EXPECT_EQ(recorder.count(MID_CheckLocalizedVoice), 1);
}

}  // namespace
