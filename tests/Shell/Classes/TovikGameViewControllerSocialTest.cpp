/*
 * Tests the game's social features through messages: a test broadcasts a numbered request, the
 * view controller acts on it, and recorders hear the replies and whatever is passed on. A fake
 * client stands for the network; tests look up the queries, graph requests and dialogs it
 * collected and answer them by hand. Queries reach it only when the main queue is pumped, while
 * graph requests and logins reach it at once. Packs and levels live in a shared cache that tests
 * fill directly or through such answers. One fixture has no view; the other boots the game, to
 * watch its loop stop under a sheet or dialog.
 */
#include "Classes/EAGLView.h"
#include "Classes/FacebookManager.h"
#include "Classes/PackageLevelManager/PackageLevelHandler.h"
#include "Classes/TovikGameMessageForwarder.h"
#include "Classes/TovikGameViewController.h"
#include "Data/GameSettings.h"
#include "Graphics/ScreenCoord.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/MessageReceiver.h"
#include "Platform/MainQueue.h"
#include "ScreenManagement/ScreenManager.h"
#include "Shell/FixtureGLContext.h"
#include "System/Clock.h"
#include "System/DeviceInfo.h"
#include "System/LocalTweetComposer.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "support/FakeSocialClient.h"
#include "support/GLTestContext.h"
#include "support/PngFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Quendal::Message;
using Quendal::Property;
using Quendal::PropertyList;
using TestSupport::FakeSocialClient;
using Tovik::GameSettings;
using Tovik::PackageLevelHandler;
using Tovik::TovikGameViewController;
using nlohmann::json;

// Registered after the forwarder: hears what the bridge passes on and
// every reply it broadcasts, in order.
class SocialRecorder : public Quendal::MessageReceiver {
public:
    SocialRecorder() : MessageReceiver(Quendal::MC_ALL) {}
    bool messageRx(const Message& message) override {
        heard.push_back(message.mID);
        properties.push_back(message.mProperties);
        // False lets the message travel on, so a recorder never changes what other receivers get.
        return false;
    }
    // The properties of the last message heard with this id; null when none.
    const PropertyList* last(int id) const {
        // The index is tested before it is lowered, so the walk runs from the newest entry to 0
        // and an empty list ends at once without wrapping. The returned pointer is good only until
        // the next message or clear(), since the vector may move its elements.
        for (size_t i = heard.size(); i-- > 0;) {
            if (heard[i] == id) return &properties[i];
        }
        return nullptr;
    }
    // Gives -1 when the message was not heard or lacks the key. The replies checked here carry 0
    // or more, so an expected 0 cannot pass merely because no answer came.
    int intOf(int id, const char* key) const {
        const PropertyList* list = last(id);
        const Property* value = list != nullptr ? list->getValueForKey(key) : nullptr;
        return value != nullptr ? value->asInt() : -1;
    }
    void clear() {
        heard.clear();
        properties.clear();
    }
    // Runs parallel to properties: entry i of both belongs to the same message, so they must grow
    // and be cleared together.
    std::vector<int> heard;
    std::vector<PropertyList> properties;
};

// Receivers run before messageTx returns, so tests can check a recorder on the next line without
// pumping.
void sendSocial(int id, const PropertyList& properties = PropertyList()) {
    Message message(Quendal::MC_GENERAL, id);
    message.mProperties = properties;
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

// The pack need not be the full album name: "pack one" finds the cached album "Tovik Pack One", in
// whatever case it is written.
PropertyList like(const char* pack, int level) {
    PropertyList list;
    list.setValueForKey("LevelPackID", Property(pack));
    list.setValueForKey("LevelID", Property(level));
    return list;
}

// Several of these values return in later checks: the page id as the owner in album queries, the
// namespace in the graph path me/splor_vik:complete, and the icon and store page in the feed
// dialog.
Tovik::SocialSettings socialSettings() {
    Tovik::SocialSettings settings;
    settings.pageId = "4829103";
    settings.appId = "301847562910374";
    settings.appNamespace = "splor_vik";
    settings.objectPageHost = "social.example";
    settings.iconPicture = "https://www.tovikgame.example/icon.png";
    settings.storePage = "https://store.example/app/tovik";
    return settings;
}

void pump() {
    Tovik::MainQueue::shared().pump();
}

// Builds one row as a photo query returns it. The caption carries the level as two digits between
// spaces, so a request for level 3 matches " 03 " in "Tovik level 03 ".
json photo(const std::string& id, const std::string& caption, const std::string& album, int likes, int mine) {
    return {{"object_id", id}, {"caption", caption}, {"album_object_id", album},
            {"like_info", {{"like_count", likes}, {"user_likes", mine}}}};
}

class SocialBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings and the client go in before the login manager is made, so that its logins
        // go to this client.
        controller.setSocial(socialSettings(), client, Tovik::LocalTweetComposer::maker(library / "social"));
        controller.initFacebookManager();
        store = PackageLevelHandler::getInstance();
    }
    void TearDown() override {
        // The members outlive this function, so queued work that refers to the controller still
        // finds it alive.
        pump();
        GameSettings::resetToDefaults();
        // This directory is a static setting and would otherwise carry over into the next test.
        PackageLevelHandler::setApplicationDocumentsDirectory("");
    }

    // Opens the session with publishing already granted, so no second permission request follows.
    // The recorder is cleared last, to keep the login's own reply out of the test's checks.
    void logIn() {
        sendSocial(1076);
        client->openSessionNow({"publish_stream"});
        ASSERT_TRUE(controller.facebookManager()->IsLoggedIn());
        recorder.clear();
    }

    // The cache as the albums and photos of a played pack leave it.
    void cachePack() {
        // Leaves album 100 with photo 501, which has 5 likes, one of them the player's own.
        store->saveLevelPackages(json::array({{{"object_id", "100"}, {"name", "Tovik Pack One"}}}));
        store->saveLevel(photo("501", "Tovik level 03 ", "100", 5, 1));
    }

    // The order of these members matters. They are built from top to bottom and messages are heard
    // in the order of registration, so early comes before the forwarder and recorder after it; the
    // controller must exist before the forwarder that points to it.
    TestSupport::TempDir library;
    std::shared_ptr<FakeSocialClient> client = std::make_shared<FakeSocialClient>();
    // Registered before the forwarder: hears also what the bridge consumes.
    SocialRecorder early;
    TovikGameViewController controller{nullptr, nullptr, {"", library.path()}};
    Tovik::TovikGameMessageForwarder forwarder{&controller};
    SocialRecorder recorder;
    PackageLevelHandler* store = nullptr;
};

TEST_F(SocialBridgeTest, TheTweetButtonNeedsSharingSwitchedOn) {
    for (bool flag : {true, false}) {
        SCOPED_TRACE(flag);
        GameSettings::enabledFeatures[2] = flag;
        recorder.clear();
        sendSocial(1065);
        // The bridge broadcasts its reply while it is still handling the request, so a receiver
        // behind it hears 1066 before 1065.
        EXPECT_EQ(recorder.heard, (std::vector<int>{1066, 1065})) << "the reply, then the request passed on";
        EXPECT_EQ(recorder.intOf(1066, "isAvailable"), flag ? 1 : 0);
    }
}

TEST_F(SocialBridgeTest, ALoginAsksForPublishingWhenTheSessionOpenedWithoutIt) {
    struct Case {
        const char* name;
        std::vector<std::string> granted;
        size_t publishRequests;
    };
    const Case cases[] = {{"read only", {"user_photos"}, 1}, {"publish", {"publish_stream"}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the file that the previous case's login wrote, so the exists check at the end
        // speaks for this login alone.
        std::filesystem::remove(library / "facebook_access.bin");
        // A new client starts with empty lists, which keeps the counts below to this case.
        client = std::make_shared<FakeSocialClient>();
        controller.setSocial(socialSettings(), client);
        controller.initFacebookManager();
        recorder.clear();
        sendSocial(1076);
        ASSERT_EQ(client->opened.size(), 1u);
        EXPECT_EQ(client->opened[0].permissions, std::vector<std::string>{"publish_stream"});
        EXPECT_EQ(recorder.last(1075), nullptr) << "the answer comes with the login";
        client->openSessionNow(c.granted);
        EXPECT_EQ(client->publishAsked.size(), c.publishRequests);
        // Null means that the request ended without an error; only then is the login complete in
        // the read-only case.
        if (c.publishRequests > 0) client->answerPublishRequest(nullptr);
        EXPECT_EQ(recorder.intOf(1075, "isLoggedIn"), 1);
        EXPECT_TRUE(std::filesystem::exists(library / "facebook_access.bin"));
    }
}

// 1076 asks for a login, 1077 for a logout and 1074 for the current state; 1075 is the answer to
// each of them, if there is one.
TEST_F(SocialBridgeTest, LoginWhileLoggedInAnswersAtOnceAndLogoutWhileLoggedOutDoesNothing) {
    sendSocial(1077);
    EXPECT_TRUE(recorder.heard.empty()) << "consumed, and nothing answered";

    logIn();
    sendSocial(1076);
    EXPECT_EQ(recorder.heard, std::vector<int>{1075});
    EXPECT_EQ(recorder.intOf(1075, "isLoggedIn"), 1);
    EXPECT_EQ(client->opened.size(), 1u) << "no second login";

    cachePack();
    recorder.clear();
    sendSocial(1077);
    EXPECT_EQ(recorder.heard, std::vector<int>{1075});
    EXPECT_EQ(recorder.intOf(1075, "isLoggedIn"), 0);
    // Logging out also takes the player's own like out of the cache: it was stored as 1 and now
    // reads "0", held as text.
    EXPECT_EQ(store->getLevelObjectWithLevelName(" 03 ", "100")->userLikes, "0");
    sendSocial(1074);
    EXPECT_EQ(recorder.intOf(1075, "isLoggedIn"), 0);
}

TEST_F(SocialBridgeTest, ACachedLevelIsAnsweredBeforeItsLikesAreRefreshed) {
    cachePack();
    sendSocial(1104, like("pack one", 3));
    EXPECT_EQ(recorder.heard, std::vector<int>{1105});
    EXPECT_EQ(recorder.intOf(1105, "NumberLikes"), 5);
    EXPECT_EQ(recorder.intOf(1105, "UserLikes"), 1);
    // The refresh is only queued at this point; the answer above came from the cache alone.
    EXPECT_TRUE(client->queries.empty());
    pump();
    const int refresh = client->lastQueryWith("SELECT like_info, object_id FROM photo WHERE object_id='501'");
    // The lookup gives 0 when no query matches, so this must hold before the number is used to
    // answer it.
    ASSERT_NE(refresh, 0);
    client->load(refresh, json::array({{{"like_info", {{"like_count", 8}, {"user_likes", 0}}}, {"object_id", "501"}}}));

    sendSocial(1104, like("pack one", 3));
    // The refreshed row replaced the cached one: 5 likes with the player's own became 8 without
    // it.
    EXPECT_EQ(recorder.intOf(1105, "NumberLikes"), 8);
    EXPECT_EQ(recorder.intOf(1105, "UserLikes"), 0);

    // Neither a pack nor a level that is not cached is answered: the cache is filled instead.
    recorder.clear();
    // Two different misses: pack 100 is known but level 4 is not, so that album's photos are
    // fetched; Zorb is unknown, so the page's list of albums is.
    sendSocial(1104, like("pack one", 4));
    sendSocial(1104, like("Zorb", 1));
    EXPECT_TRUE(recorder.heard.empty());
    pump();
    EXPECT_NE(client->lastQueryWith("WHERE album_object_id='100'"), 0);
    EXPECT_NE(client->lastQueryWith("FROM album WHERE owner='4829103'"), 0);
}

TEST_F(SocialBridgeTest, ALikeSucceedsOnlyWithASingleTrueValue) {
    cachePack();
    struct Case {
        const char* name;
        json result;
        int expected;
    };
    // The result may be a list with one object or the bare object. It counts as a success only if
    // that object has a single entry and its value is "true", so an additional id turns success
    // into failure.
    const Case cases[] = {
        {"one true", json::array({{{"result", "true"}}}), 1},
        {"dictionary", json{{"result", "true"}}, 1},
        {"two values", json::array({{{"result", "true"}, {"id", "501"}}}), 0},
        {"false", json::array({{{"result", "false"}}}), 0},
        {"empty", json::array(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        recorder.clear();
        sendSocial(1106, like("Tovik Pack One", 3));
        // No pump is needed: the photo is cached, so the like is posted while the message is being
        // handled.
        const int request = client->lastGraphRequestTo("501/likes");
        ASSERT_NE(request, 0);
        client->load(request, c.result);
        EXPECT_EQ(recorder.intOf(1107, "LikeSuccessful"), c.expected);
    }
    recorder.clear();
    sendSocial(1106, like("Tovik Pack One", 3));
    client->fail(client->lastGraphRequestTo("501/likes"), Tovik::SocialClient::Error{});
    // A failed request is answered as well, with 0; silence would have given -1.
    EXPECT_EQ(recorder.intOf(1107, "LikeSuccessful"), 0);
}

// Follows the chain: the like is kept, albums are loaded, the pack's photos are asked for and
// loaded, and then the kept like is sent again and finds its photo.
TEST_F(SocialBridgeTest, ALikeOfAnUncachedPackWaitsForTheAlbumsAndThePhotos) {
    sendSocial(1106, like("Tovik Pack One", 3));
    EXPECT_TRUE(controller.hasPendingLike());
    pump();
    const int albums = client->lastQueryWith("FROM album WHERE owner='4829103'");
    ASSERT_NE(albums, 0);
    // Drops the first 1106, so that the list holds only what the bridge sends to itself from here
    // on. It consumes those messages, so only the recorder registered in front of it can hear
    // them.
    early.clear();
    client->load(albums, json::array({{{"object_id", "100"}, {"name", "Tovik Pack One"}},
                                      {{"object_id", "200"}, {"name", "Zorb Pack"}}}));
    EXPECT_EQ(early.heard, std::vector<int>{1103});
    EXPECT_TRUE(controller.hasPendingLike());
    pump();
    const int photos = client->lastQueryWith("WHERE album_object_id='100'");
    ASSERT_NE(photos, 0);
    EXPECT_TRUE(client->graphRequests.empty()) << "no like before both caches are filled";
    client->load(photos, json::array({photo("501", "Tovik level 03 ", "100", 5, 0),
                                      photo("502", "Tovik level 04 ", "100", 2, 0)}));
    // 1103 had the photos fetched, and 1106 is the waiting like, repeated now that the level can
    // be found.
    EXPECT_EQ(early.heard, (std::vector<int>{1103, 1106}));
    // The level was sent as the number 3 but is read as text here.
    EXPECT_EQ(early.properties[1].getValueForKey("LevelID")->asString(), "3");
    EXPECT_FALSE(controller.hasPendingLike());
    EXPECT_NE(client->lastGraphRequestTo("501/likes"), 0);

    // Albums without the waiting pack end the wait.
    sendSocial(1106, like("Agents", 2));
    pump();
    // "Agents" is no part of "Tovik", so the like is dropped; if it stayed, it would wait for a
    // pack that the page does not have.
    client->load(client->lastQueryWith("FROM album"), json::array({{{"object_id", "100"}, {"name", "Tovik"}}}));
    EXPECT_FALSE(controller.hasPendingLike());
}

// The action needs two lookups in a row, first the album by name and then the photo by caption
// inside that album. Only the photo's id completes the address that is published.
TEST_F(SocialBridgeTest, ASocialActionFindsItsAlbumByAQuotedNameThenItsPhoto) {
    PropertyList action;
    action.setValueForKey("ActionType", Property("complete"));
    action.setValueForKey("ObjectType", Property("level"));
    action.setValueForKey("ObjectTitle", Property("Level 3"));
    action.setValueForKey("AlbumName", Property("Tovik's Pack"));
    action.setValueForKey("PhotoCaption", Property(" 03 "));
    testing::internal::CaptureStdout();
    sendSocial(1108, action);
    testing::internal::GetCapturedStdout();
    pump();
    // The apostrophe in the name would end the quoted text of the query, so it is sent with a
    // backslash: name='Tovik\'s Pack'.
    const int album = client->lastQueryWith("name='Tovik\\'s Pack'");
    ASSERT_NE(album, 0);
    client->load(album, json::array({{{"object_id", "700"}, {"name", "Tovik's Pack"}}}));
    pump();
    // The id 700 comes from the album answer just loaded, and the caption is matched as a part of
    // the photo's text.
    const int found = client->lastQueryWith("album_object_id='700' AND strpos(caption,' 03 ')>=0");
    ASSERT_NE(found, 0);
    EXPECT_TRUE(recorder.heard.empty());
    client->load(found, json::array({{{"object_id", "701"}, {"src_big", "https://img.example/701.png"}}}));
    EXPECT_EQ(recorder.heard, std::vector<int>{1109});
    const int published = client->lastGraphRequestTo("me/splor_vik:complete");
    ASSERT_NE(published, 0);
    // find() returning 0 means the address starts with this text. ActionType ended up in the path
    // and ObjectType became the parameter's key, while the space in "Level 3" is escaped as %20
    // and fbid is the photo found.
    EXPECT_EQ(client->graphRequests[published].parameters.at("level").find(
                  "https://social.example/svk_fb_object.php?object_type=level&object_title=Level%203&fbid=701"),
              0u);

    // An empty album result ends the action without 1109.
    recorder.clear();
    testing::internal::CaptureStdout();
    sendSocial(1108, action);
    testing::internal::GetCapturedStdout();
    pump();
    client->load(client->lastQueryWith("FROM album"), json::array());
    EXPECT_FALSE(controller.hasPendingActionToPublish());
    pump();
    EXPECT_TRUE(recorder.heard.empty());
    // Two queries belong to the first action, its album and its photo, and one to the second
    // action, its album.
    EXPECT_EQ(client->queries.size(), 3u) << "no photo asked for";
}

// The page's ids nest: album "100" inside "1000", photo "501" inside
// "5012". The pack's own photos are fetched although the longer pack's are
// cached, and its level is cached beside the longer photo and shows its own
// likes; as substrings, both would pass for cached and the level would never
// be answered.
TEST_F(SocialBridgeTest, APackAndAPhotoWhoseIdsLieInsideOthersAreCachedAndAnsweredAsTheirOwn) {
    store->saveLevelPackages(json::array({{{"object_id", "100"}, {"name", "Tovik Pack One"}},
                                          {{"object_id", "1000"}, {"name", "Zorb Pack"}}}));
    // Both levels carry " 03 " in their captions, so only the album id can tell them apart.
    store->saveLevel(photo("5012", "Zorb level 03 ", "1000", 9, 1));
    PropertyList packOnly;
    packOnly.setValueForKey("LevelPackID", Property("pack one"));
    // 1102 names only a pack and makes the bridge fetch that pack's photos if none are cached.
    sendSocial(1102, packOnly);
    pump();
    const int photos = client->lastQueryWith("WHERE album_object_id='100'");
    ASSERT_NE(photos, 0) << "pack 1000's photos are no sign of pack 100's";
    client->load(photos, json::array({photo("501", "Tovik level 03 ", "100", 5, 0)}));
    recorder.clear();
    sendSocial(1104, like("pack one", 3));
    EXPECT_EQ(recorder.heard, std::vector<int>{1105});
    EXPECT_EQ(recorder.intOf(1105, "NumberLikes"), 5);
    EXPECT_EQ(recorder.intOf(1105, "UserLikes"), 0);
    sendSocial(1104, like("Zorb", 3));
    EXPECT_EQ(recorder.intOf(1105, "NumberLikes"), 9);
}

// 1103, 1104 and 1106 need both a pack and a level, 1102 only a pack. The recorder sits behind the
// forwarder, so an empty list shows that nothing was passed on.
TEST_F(SocialBridgeTest, LikeMessagesWithoutTheirIdsAreConsumedAndAskNothing) {
    PropertyList packOnly;
    packOnly.setValueForKey("LevelPackID", Property("Tovik"));
    for (int id : {1103, 1104, 1106}) sendSocial(id, packOnly);
    sendSocial(1102);
    pump();
    EXPECT_TRUE(recorder.heard.empty());
    EXPECT_TRUE(client->queries.empty());
    EXPECT_FALSE(controller.hasPendingLike());
}

TEST_F(SocialBridgeTest, ATokenThatRanOutWhileAwayLogsThePlayerOutOnReturn) {
    // The expiry has to be set before the session opens. It lies one second in the past, yet the
    // login itself still succeeds; the check comes with backFromSuspension(), which also deletes
    // the saved access file.
    client->nextExpiry = std::time(nullptr) - 1;
    sendSocial(1076);
    client->openSessionNow({"publish_stream"});
    ASSERT_TRUE(controller.facebookManager()->IsLoggedIn());
    ASSERT_TRUE(std::filesystem::exists(library / "facebook_access.bin"));
    controller.backFromSuspension();
    EXPECT_FALSE(controller.facebookManager()->IsLoggedIn());
    EXPECT_FALSE(std::filesystem::exists(library / "facebook_access.bin"));
    recorder.clear();
    sendSocial(1074);
    EXPECT_EQ(recorder.intOf(1075, "isLoggedIn"), 0);
}

// The sheet and the dialog stop the booted game's loop until they close.
class SocialSheetTest : public TestSupport::GLTest {
protected:
    void SetUp() override {
        TestSupport::GLTest::SetUp();
        std::filesystem::create_directory_symlink(std::string(TOVIK_SOURCE_DIR) + "/content", bundle / "Content");
        // The logger's threshold is shared by the whole process, so it is kept here and put back
        // in TearDown.
        mSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Tovik::DeviceInfo::setShared(Tovik::DeviceInfo());
        // The surface is only 64 x 96 pixels although the view has 320 x 480 points; the capture
        // checked later has to have the surface's size.
        context = std::make_shared<ShellTest::FixtureGLContext>(64, 96);
        view = std::make_unique<Tovik::EAGLView>(320.0f, 480.0f);
        controller = std::make_unique<TovikGameViewController>(
            view.get(), &clock, TovikGameViewController::Paths{bundle.path(), library.path()});
        // A lambda cannot capture a member by value under its own name, so a local copy holds the
        // shared context for it.
        auto made = context;
        controller->awakeFromNib([made]() { return made; }, {"pub", "launch", "boot", "story_end", {}, {}});
        controller->viewDidLoad(nullptr);
        controller->setSocial(socialSettings(), client,
                              Tovik::LocalTweetComposer::maker(library / "social"));
        controller->viewWillAppear();
        controller->viewDidAppear();
        // Created after the boot, so it hears none of the boot's messages and stands behind the
        // game's own receivers.
        recorder = std::make_unique<SocialRecorder>();
    }
    void TearDown() override {
        pump();
        // The recorder goes before the controller and both before the shared managers are reset,
        // so nothing living still uses them.
        recorder.reset();
        controller.reset();
        Quendal::ScreenManager::_resetForTesting();
        Quendal::Logger::mMinimalSeverityToLog = mSeverity;
        Tovik::DeviceInfo::setShared(Tovik::DeviceInfo());
        Quendal::PlatformManager::getInstancePtr()->resetToDefaults();
        GameSettings::resetToDefaults();
        Quendal::ScreenCoord::sScreenSize = Quendal::ScreenCoord::sResConvert = Quendal::ScreenCoord::sRealScreenSize =
            Quendal::ScreenCoord::sRealScreenConvert = Quendal::ScreenCoord::sDesignRes = Quendal::Vector2();
        PackageLevelHandler::setApplicationDocumentsDirectory("");
    }

    // Reads what the tweet composer wrote, one JSON object per line. A missing file simply gives
    // an empty list.
    std::vector<json> posts() const {
        std::vector<json> lines;
        std::ifstream file(library / "social/posts.jsonl");
        for (std::string line; std::getline(file, line);) lines.push_back(json::parse(line));
        return lines;
    }

    TestSupport::TempDir bundle;
    TestSupport::TempDir library;
    Tovik::Clock clock{true};
    std::shared_ptr<FakeSocialClient> client = std::make_shared<FakeSocialClient>();
    std::shared_ptr<ShellTest::FixtureGLContext> context;
    std::unique_ptr<Tovik::EAGLView> view;
    std::unique_ptr<TovikGameViewController> controller;
    std::unique_ptr<SocialRecorder> recorder;
    int mSeverity = 0;
};

TEST_F(SocialSheetTest, ATweetWithACaptureStopsTheLoopUntilTheSheetIsDone) {
    ASSERT_TRUE(controller->isAnimating());
    // Paints the current frame red, so the captured picture can be recognised by its first pixel.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    PropertyList tweet;
    tweet.setValueForKey("message", Property("@tovik Pack done #tovik"));
    tweet.setValueForKey("capture_screen", Property(1));
    // Set by hand as if a capture were under way; the end of the sheet must clear it again.
    GameSettings::isTakingScreenShot = true;
    sendSocial(1071, tweet);
    EXPECT_TRUE(GameSettings::dialogOpen);
    EXPECT_FALSE(controller->isAnimating());
    EXPECT_EQ(recorder->heard, std::vector<int>{1071}) << "passed on";
    controller->startAnimation();
    EXPECT_FALSE(controller->isAnimating()) << "nothing restarts the loop under the sheet";

    // The composer finishes on the main queue. Until this pump the sheet counts as open, which is
    // why the checks above still find the loop stopped.
    pump();
    EXPECT_FALSE(GameSettings::dialogOpen);
    EXPECT_FALSE(GameSettings::isTakingScreenShot);
    EXPECT_TRUE(controller->isAnimating());
    const std::vector<json> lines = posts();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0]["kind"], "tweet");
    EXPECT_EQ(lines[0]["texts"]["message"], "@tovik Pack done #tovik");
    ASSERT_EQ(lines[0]["capture"], "capture-1.png");
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(TestSupport::readPngRgba(library / "social/capture-1.png", width, height, pixels));
    ASSERT_EQ(width, 64);
    ASSERT_EQ(height, 96);
    EXPECT_EQ(pixels[0], 255) << "the frame's red";
    EXPECT_EQ(pixels[1], 0);
}

// Without a login the message has no effect at all: no dialog opens and the loop keeps running.
TEST_F(SocialSheetTest, TheFeedDialogNeedsALoginAndStopsTheLoopUntilItEnds) {
    PropertyList post;
    post.setValueForKey("message", Property("Pack done"));
    post.setValueForKey("capture_screen", Property(1));
    sendSocial(1079, post);
    EXPECT_TRUE(client->dialogs.empty()) << "logged out: nothing";
    EXPECT_TRUE(controller->isAnimating());

    sendSocial(1076);
    client->openSessionNow({"publish_stream"});
    // The same message again, so the login is the only thing that changed.
    sendSocial(1079, post);
    ASSERT_EQ(client->dialogs.size(), 1u);
    const auto& [name, params] = client->dialogs[0];
    EXPECT_EQ(name, "feed");
    EXPECT_EQ(params.at("caption"), "Pack done");
    EXPECT_EQ(params.at("picture"), "https://www.tovikgame.example/icon.png");
    EXPECT_EQ(params.at("link"), "https://store.example/app/tovik");
    // Only the presence of these two texts is checked, not their wording.
    EXPECT_TRUE(params.count("name") == 1 && params.count("description") == 1);
    EXPECT_TRUE(GameSettings::dialogOpen);
    EXPECT_FALSE(controller->isAnimating());
    // Ending the dialog restarts the loop at once, without a pump, unlike the tweet sheet.
    client->endDialog();
    EXPECT_FALSE(GameSettings::dialogOpen);
    EXPECT_TRUE(controller->isAnimating());
}

}  // namespace
