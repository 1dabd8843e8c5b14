/*
 * Runs FacebookManager against a scripted FakeSocialClient, and once against LocalSocialClient, to
 * fix what it asks of a client and what it tells its delegate. A test calls the manager, pumps the
 * main queue where queries are scheduled, answers through the client by request id, and then
 * compares the delegate's recorded calls. The fixture's temporary library folder holds the token
 * file, which links a granted login, a relaunch, a failure and a logout. Request types appear as
 * numbers in the recorded strings, so renumbering them breaks these expectations.
 */
#include "Classes/FacebookManager.h"
#include "System/LocalSocialClient.h"
#include "Platform/MainQueue.h"
#include "Utilities/Logger.h"
#include "support/FakeSocialClient.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Tovik::FacebookManager;
using Tovik::SocialClient;
using TestSupport::FakeSocialClient;

// Flattens each callback into a string so that one vector comparison checks the kind, the
// arguments, the order and the count of calls together. Payloads go to a separate vector that
// grows only on success, so an index into lists matches an index into calls only while nothing but
// successes has been recorded.
class RecordingDelegate : public Tovik::FacebookManagerDelegate {
public:
    void permissionsSuccess() override { calls.push_back("permissionsSuccess"); }
    void loginSuccess() override { calls.push_back("loginSuccess"); }
    void loginFailed(bool cancelled) override { calls.push_back(cancelled ? "loginFailed:YES" : "loginFailed:NO"); }
    void logoutSuccess() override { calls.push_back("logoutSuccess"); }
    void requestSuccessful(int type, const nlohmann::json& list) override {
        calls.push_back("requestSuccessful:" + std::to_string(type));
        lists.push_back(list);
    }
    // The error itself is dropped; tests can check only which request type failed.
    void requestFailed(int type, const SocialClient::Error&) override {
        calls.push_back("requestFailed:" + std::to_string(type));
    }
    void dialogFinished() override { calls.push_back("dialogFinished"); }

    std::vector<std::string> calls;
    std::vector<nlohmann::json> lists;
};

class FacebookManagerTest : public ::testing::Test {
protected:
    // The logging threshold is global, and some tests lower it, so the old value is saved here and
    // put back even when an assertion ends the test early.
    void SetUp() override { mSeverity = Quendal::Logger::mMinimalSeverityToLog; }
    void TearDown() override { Quendal::Logger::mMinimalSeverityToLog = mSeverity; }

    // The manager works with the fixture's client, delegate and queue, so it must not outlive the
    // fixture; tests hold it in a local variable. The library path keeps the token file inside the
    // temporary folder.
    std::unique_ptr<FacebookManager> make() {
        FacebookManager::Settings settings{"301847562910374", "svkfull", "splor_vik",
                                           "https://social.example/svk_fb_object.php", library.path(),
                                           "https://store.example/app/tremblix3"};
        return std::make_unique<FacebookManager>(client, settings, &delegate, &queue);
    }

    // The whole login: a session with read permission, then publish permission.
    std::unique_ptr<FacebookManager> loggedIn() {
        std::unique_ptr<FacebookManager> manager = make();
        manager->loginTryPermissions(std::vector<std::string>{"publish_stream"});
        client.openSessionNow({"publish_stream"});
        // Reports the permission directly instead of answering a publish request. After this step
        // the token file exists, which the failure and logout tests rely on.
        manager->fbPermissionsGained();
        // Drops the login callbacks, so that a test starting from here compares only the calls it
        // causes itself.
        delegate.calls.clear();
        return manager;
    }

    std::string tokenPath() const { return library / "facebook_access.bin"; }

    TestSupport::TempDir library;
    FakeSocialClient client;
    RecordingDelegate delegate;
    Tovik::MainQueue queue;
    int mSeverity = 0;
};

// With a device account, a request for publish_stream opens the session with user_photos instead.
// Without one, the asked list goes through unchanged and the system account is not allowed. With
// no list given, user_photos is the default and the system account is allowed even though the
// device has none.
TEST_F(FacebookManagerTest, ThePublishLoginAsksForReadPermissionFirstWhenTheDeviceHasAnAccount) {
    struct Case {
        const char* name;
        bool deviceAccount;
        std::optional<std::vector<std::string>> asked;
        std::vector<std::string> expected;
        bool systemAccount;
    };
    const Case cases[] = {
        {.name = "account", .deviceAccount = true, .asked = std::vector<std::string>{"publish_stream"},
         .expected = {"user_photos"}, .systemAccount = true},
        {.name = "no account", .deviceAccount = false, .asked = std::vector<std::string>{"publish_stream"},
         .expected = {"publish_stream"}, .systemAccount = false},
        {.name = "no list", .deviceAccount = false, .asked = std::nullopt, .expected = {"user_photos"},
         .systemAccount = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each case keeps the count of opened sessions at one; a shared client
        // would add up the sessions of earlier cases.
        FakeSocialClient fresh;
        fresh.deviceAccount = c.deviceAccount;
        FacebookManager::Settings settings;
        settings.libraryFolder = library.path();
        FacebookManager manager(fresh, settings, &delegate, &queue);
        manager.loginTryPermissions(c.asked);
        ASSERT_EQ(fresh.opened.size(), 1u);
        EXPECT_EQ(fresh.opened[0].permissions, c.expected);
        EXPECT_TRUE(fresh.opened[0].allowLoginUI);
        EXPECT_EQ(fresh.opened[0].allowSystemAccount, c.systemAccount);
    }
}

TEST_F(FacebookManagerTest, AnOpenedSessionReportsTheLoginAndGrantedPublishingWritesTheTokenFile) {
    std::unique_ptr<FacebookManager> manager = make();
    manager->loginTryPermissions(std::vector<std::string>{"publish_stream"});
    EXPECT_FALSE(manager->IsLoggedIn());
    // Only the read permission is granted, so the login is reported while publishing stays
    // unavailable until the second request is answered.
    client.openSessionNow({"user_photos"});
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"loginSuccess"});
    EXPECT_FALSE(manager->hasPublishPermissions());

    manager->loginWithPermissions({"publish_stream"});
    ASSERT_EQ(client.publishAsked.size(), 1u);
    // A null error means the request was granted.
    client.answerPublishRequest(nullptr);
    EXPECT_TRUE(manager->hasPublishPermissions());
    EXPECT_TRUE(manager->IsLoggedIn());
    EXPECT_EQ(delegate.calls.back(), "permissionsSuccess");

    struct stat info;
    ASSERT_EQ(stat(tokenPath().c_str(), &info), 0);
    // The mask drops the file type bits that stat also returns. What remains must be 0600,
    // readable and writable by the owner alone, because the file holds an access token.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream file(tokenPath());
    const nlohmann::json archive = nlohmann::json::parse(file);
    EXPECT_EQ(archive["FB_accessToken"], client.nextToken);
    // The expiry varies from run to run, so only its length is compared: 20 characters, the length
    // of a UTC time to the second.
    EXPECT_EQ(archive["FB_expiryDate"].get<std::string>().size(), std::string("2026-01-01T00:00:00Z").size());

    // The next launch opens its session from the file and starts logged in.
    FakeSocialClient relaunched;
    FacebookManager::Settings settings;
    settings.libraryFolder = library.path();
    FacebookManager again(relaunched, settings, &delegate, &queue);
    // No login method has been called on this manager, so the constructor alone must have read the
    // file and opened the session.
    EXPECT_TRUE(again.IsLoggedIn());
    ASSERT_EQ(relaunched.openedWithToken.size(), 1u);
    EXPECT_EQ(relaunched.openedWithToken[0].first, client.nextToken);
}

TEST_F(FacebookManagerTest, ACancelledPublishRequestIsAFailedLoginThePlayerCancelled) {
    std::unique_ptr<FacebookManager> manager = make();
    manager->loginTryPermissions(std::vector<std::string>{"publish_stream"});
    client.openSessionNow({"user_photos"});
    manager->loginWithPermissions({"publish_stream"});
    SocialClient::Error cancelled;
    // The error category alone decides the flag passed to loginFailed: EC_UserCancelled gives YES,
    // and the EC_Server error further down gives NO.
    cancelled.category = SocialClient::EC_UserCancelled;
    client.answerPublishRequest(&cancelled);
    EXPECT_EQ(delegate.calls.back(), "loginFailed:YES");
    EXPECT_FALSE(manager->IsLoggedIn());

    // Asking again on the same manager shows that a cancelled request does not block the next one.
    manager->loginWithPermissions({"publish_stream"});
    SocialClient::Error other;
    other.category = SocialClient::EC_Server;
    client.answerPublishRequest(&other);
    EXPECT_EQ(delegate.calls.back(), "loginFailed:NO");
}

TEST_F(FacebookManagerTest, QueriesAreMadeOnTheNextMainQueueTurnWithNamesEscaped) {
    std::unique_ptr<FacebookManager> manager = make();
    // The name holds a quote and a single backslash once the C++ escapes are read. In the query
    // the quote gains a backslash and the backslash is doubled, so neither can end the quoted
    // value early.
    manager->fetchAlbumByName("Tovik's \\ pack", "482910375561028");
    manager->fetchPhotoByIndex(" 03 ' OR '1", "77");
    EXPECT_TRUE(client.queries.empty()) << "queries are scheduled, not made inside the call";
    queue.pump();
    ASSERT_EQ(client.queries.size(), 2u);
    // With two queries held, begin is the album query and rbegin the photo query, in the order the
    // calls were made.
    EXPECT_EQ(client.queries.begin()->second,
              "SELECT object_id, name FROM album WHERE owner='482910375561028' AND name='Tovik\\'s \\\\ pack'");
    EXPECT_EQ(client.queries.rbegin()->second,
              "SELECT object_id, caption, album_object_id, src_big FROM photo WHERE album_object_id='77' AND "
              "strpos(caption,' 03 \\' OR \\'1')>=0");
    // Neither query has been answered, so both still count as running.
    EXPECT_EQ(manager->runningRequests(), 2u);
}

// An id is refused for a quote, a trailing letter, a minus sign, a trailing space, a slash or an
// ampersand, and also for being empty. The failure carries the type of the refused request, so the
// delegate can tell which call it belongs to.
TEST_F(FacebookManagerTest, IdsThatAreNotDecimalDigitsMakeNoRequestAndFailWithTheirType) {
    std::unique_ptr<FacebookManager> manager = make();
    struct Case {
        const char* name;
        std::function<void(FacebookManager&)> call;
        const char* failure;
    };
    const Case cases[] = {
        {"albums", [](FacebookManager& m) { m.fetchAlbums("1' OR '1'='1"); }, "requestFailed:0"},
        {"photos", [](FacebookManager& m) { m.fetchPhotos("12a"); }, "requestFailed:1"},
        {"like info", [](FacebookManager& m) { m.getLikesForItem(""); }, "requestFailed:2"},
        {"like", [](FacebookManager& m) { m.likeItem("me/feed?x=1"); }, "requestFailed:3"},
        {"album by name", [](FacebookManager& m) { m.fetchAlbumByName("Pack", "-5"); }, "requestFailed:6"},
        {"photo by caption", [](FacebookManager& m) { m.fetchPhotoByIndex(" 01 ", "7 "); }, "requestFailed:7"},
        {"news feed", [](FacebookManager& m) { m.postImageToNewsFeed("42&message=x"); }, "requestFailed:8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One manager and one delegate serve the whole table, so the calls of the previous case
        // have to go first.
        delegate.calls.clear();
        c.call(*manager);
        // Pumping gives a wrongly scheduled query its chance to run, so the empty client checks
        // after the loop mean something.
        queue.pump();
        EXPECT_EQ(delegate.calls, std::vector<std::string>{c.failure});
    }
    EXPECT_TRUE(client.queries.empty());
    EXPECT_TRUE(client.graphRequests.empty());
}

TEST_F(FacebookManagerTest, EncodingTheTokensWhileLoggedOutWritesNothing) {
    std::unique_ptr<FacebookManager> manager = make();
    // Without a login there is no token to store: the call answers false and must not leave an
    // empty file that a later launch would find.
    EXPECT_FALSE(manager->encodeAccessTokens());
    EXPECT_FALSE(std::filesystem::exists(tokenPath()));
}

TEST_F(FacebookManagerTest, ResultsReachTheDelegateAsListsAndUnknownRequestsAreDropped) {
    std::unique_ptr<FacebookManager> manager = loggedIn();
    manager->likeItem("1234");
    manager->fetchAlbums("99");
    // The album query waits for this turn of the queue, while the like request goes out inside
    // likeItem itself. That is why later calls to likeItem are answered without a pump.
    queue.pump();
    const int like = client.lastGraphRequestTo("1234/likes");
    const int albums = client.lastQueryWith("FROM album");
    // The lookup helpers give 0 when nothing matches, so a missing request stops the test here
    // instead of being answered under a wrong id.
    ASSERT_NE(like, 0);
    ASSERT_NE(albums, 0);

    // A single dictionary is wrapped into a list of one before it reaches the delegate, which
    // therefore handles lists only; the check on the first list below shows the wrapped form.
    client.load(like, {{"result", "true"}});
    client.load(albums, nlohmann::json::array({{{"object_id", "5"}, {"name", "A"}}}));
    client.load(albums, nlohmann::json::array());  // already answered: no longer ours
    // No request was given the id 999, so its result must not reach the delegate.
    client.load(999, nlohmann::json::array());
    ASSERT_EQ(delegate.calls, (std::vector<std::string>{"requestSuccessful:3", "requestSuccessful:0"}));
    EXPECT_EQ(delegate.lists[0], nlohmann::json::array({{{"result", "true"}}}));
    EXPECT_EQ(delegate.lists[1].size(), 1u);

    // A result that is neither a list nor a dictionary is not passed on.
    manager->likeItem("1234");
    client.load(client.lastGraphRequestTo("1234/likes"), "true");
    // The count stays at 2 because the plain string was held back, yet the request is finished and
    // no longer counts as running.
    EXPECT_EQ(delegate.calls.size(), 2u);
    EXPECT_EQ(manager->runningRequests(), 0u);
}

TEST_F(FacebookManagerTest, AnyFailureRemovesTheTokenFileAndAnExpiredAuthorisationLogsOut) {
    std::unique_ptr<FacebookManager> manager = loggedIn();
    ASSERT_TRUE(std::filesystem::exists(tokenPath()));
    manager->likeItem("1234");
    SocialClient::Error plain;
    plain.description = "timed out";
    client.fail(client.lastGraphRequestTo("1234/likes"), plain);
    EXPECT_FALSE(std::filesystem::exists(tokenPath()));
    EXPECT_TRUE(manager->IsLoggedIn()) << "only the service's own verdict logs out";
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"requestFailed:3"});

    // The first failure deleted the file, so it is written again; otherwise the check after the
    // second failure would pass without proving anything.
    ASSERT_TRUE(manager->encodeAccessTokens());
    delegate.calls.clear();
    manager->fetchPhotos("55");
    queue.pump();
    SocialClient::Error expired;
    expired.description = "session expired";
    // The verdict is nested as body, error, type. The unusual mix of capitals in the type must
    // still be recognised as an expired authorisation.
    expired.serviceAnswer = {{"body", {{"error", {{"type", "oauthEXCEPTION"}, {"message", "expired"}}}}}};
    client.fail(client.lastQueryWith("FROM photo"), expired);
    EXPECT_FALSE(manager->IsLoggedIn());
    EXPECT_FALSE(std::filesystem::exists(tokenPath()));
    // The logout is reported before the failed request, so a delegate already knows the session is
    // gone when it handles the failure.
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"logoutSuccess", "requestFailed:1"}));

    // A failure of a request that is not ours still clears the cached token.
    std::ofstream(tokenPath()) << "{}";
    client.fail(999, plain);
    EXPECT_FALSE(std::filesystem::exists(tokenPath()));
}

TEST_F(FacebookManagerTest, TheTokenTravelsOnlyAsARequestParameterAndIsNeverLogged) {
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_VERBOSE;
    // Capturing starts before the manager exists, so messages from the login, when the token first
    // appears, are searched as well.
    testing::internal::CaptureStderr();
    std::unique_ptr<FacebookManager> manager = make();
    manager->loginTryPermissions(std::vector<std::string>{"publish_stream"});
    client.openSessionNow({"user_photos"});
    manager->loginWithPermissions({"publish_stream"});
    client.answerPublishRequest(nullptr);
    Tovik::SocialPicture picture{1, 1, {255, 0, 0, 255}};
    manager->postImageToWall(picture, "my level");
    manager->publishActionWithType("finish", "level", "Level & more?", "42", "en_US", "https://img.example/a.png?x=1");
    manager->getLikesForItem("42");
    queue.pump();
    // Answered requests stay in the client's map, which both this loop and the lookups below
    // depend on.
    for (const auto& [id, request] : client.graphRequests) client.load(id, {{"id", "1"}});
    client.fail(client.lastQueryWith("like_info"), SocialClient::Error{});
    const std::string log = testing::internal::GetCapturedStderr();

    // Finding this line proves that request logging was active. Without it, the missing token in
    // the next check could just mean that nothing was logged.
    EXPECT_NE(log.find("Request Output: type 4 me/photos"), std::string::npos) << log;
    EXPECT_EQ(log.find(client.nextToken), std::string::npos) << log;
    const int upload = client.lastGraphRequestTo("me/photos");
    ASSERT_NE(upload, 0);
    // The token has to arrive in its own field of the request; the loop after this makes sure no
    // path carries it too.
    EXPECT_EQ(client.graphRequests[upload].accessToken, client.nextToken);
    for (const auto& [id, request] : client.graphRequests) {
        EXPECT_EQ(request.path.find(client.nextToken), std::string::npos) << request.path;
    }

    // Every value of the object page's address is escaped.
    const int action = client.lastGraphRequestTo("me/splor_vik:finish");
    ASSERT_NE(action, 0);
    // The separators between the pairs stay as they are, while the same characters inside a value
    // are encoded. The title "Level & more?" becomes Level%20%26%20more%3F, so its ampersand
    // cannot start a new parameter, and en_US needs no change.
    EXPECT_EQ(client.graphRequests[action].parameters.at("level"),
              "https://social.example/svk_fb_object.php?object_type=level&object_title=Level%20%26%20more%3F"
              "&fbid=42&locale=en_US&image_url=https%3A%2F%2Fimg.example%2Fa.png%3Fx%3D1");
}

TEST_F(FacebookManagerTest, LogoutForgetsTheTokenAndEveryDialogEndIsReported) {
    std::unique_ptr<FacebookManager> manager = loggedIn();
    manager->createDialogOfType(FacebookManager::DT_Feed, {{"caption", "Pack done"}});
    ASSERT_EQ(client.dialogs.size(), 1u);
    EXPECT_EQ(client.dialogs[0].first, "feed");
    // The fake ends the dialog without giving a result, and the delegate still hears that it
    // finished.
    client.endDialog();
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"dialogFinished"});

    manager->logout();
    EXPECT_FALSE(manager->IsLoggedIn());
    EXPECT_FALSE(std::filesystem::exists(tokenPath()));
    EXPECT_EQ(delegate.calls.back(), "logoutSuccess");
    // After a logout, authenticating again must not bring the old login back; the token file was
    // already gone at this point.
    manager->authenticateSession();
    EXPECT_FALSE(manager->IsLoggedIn());
}

}  // namespace

namespace {

// Reads one JSON document per line. A file that cannot be opened gives an empty vector, which the
// caller's size check catches, and a malformed or blank line throws from parse.
std::vector<nlohmann::json> postLines(const std::string& path) {
    std::vector<nlohmann::json> out;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

}  // namespace

// The desktop has no network to post to: an action at an address and a feed
// post of an uploaded photo are recorded in the player's social folder and
// answered with their request types.
TEST_F(FacebookManagerTest, AnActionAtAnAddressAndANewsFeedPostAreRecordedAndAnsweredWithTheirTypes) {
    // This client shares the fixture's queue, so the pump below has to come before the delegate's
    // calls are compared.
    Tovik::LocalSocialClient local("player", library / "social", &queue);
    FacebookManager::Settings settings{"301847562910374", "svkfull", "splor_vik",
                                       "https://social.example/svk_fb_object.php", library.path(),
                                       "https://store.example/app/tremblix3"};
    FacebookManager manager(local, settings, &delegate, &queue);
    manager.publishActionWithURL("https://social.example/objects/level-3", "finish", "level",
                                 "https://img.example/not-sent.png");
    manager.postImageToNewsFeed("42");
    queue.pump();
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"requestSuccessful:5", "requestSuccessful:8"}));
    EXPECT_EQ(manager.runningRequests(), 0u);

    const std::vector<nlohmann::json> posts = postLines(library / "social/posts.jsonl");
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0]["kind"], "action");
    // The path joins the third setting, splor_vik, with the action name; the object type "level"
    // becomes the key of the address instead.
    EXPECT_EQ(posts[0]["texts"]["path"], "me/splor_vik:finish");
    EXPECT_EQ(posts[0]["addresses"], (nlohmann::json{{"level", "https://social.example/objects/level-3"}}))
        << "the image address is not sent";
    EXPECT_EQ(posts[1]["kind"], "feed");
    EXPECT_EQ(posts[1]["texts"]["object_attachment"], "42");
    EXPECT_EQ(posts[1]["texts"]["message"], "Post the image to News feed after uploading it to an Album.(iOS5)");
    EXPECT_EQ(posts[1]["texts"]["name"], "Post the image.");
    // The link in the feed post is the last of the settings, not something the caller passes in.
    EXPECT_EQ(posts[1]["addresses"]["url"], "https://store.example/app/tremblix3");
}

// Each event takes no arguments and only writes a line. Even the one announcing an expired session
// leaves the login in place and tells the delegate nothing.
TEST_F(FacebookManagerTest, TheClientsTokenAndResponseEventsAreOnlyLogged) {
    std::unique_ptr<FacebookManager> manager = loggedIn();
    // Lowered only after the login, so the fixture's usual threshold applies until the events are
    // fired; TearDown restores it.
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_DEBUG;
    struct Case {
        const char* name;
        void (FacebookManager::*event)();
        const char* line;
    };
    const Case cases[] = {
        {"token extended", &FacebookManager::tokenExtended, "Facebook access token was extended."},
        {"session invalidated", &FacebookManager::sessionInvalidated, "Facebook session has expired."},
        {"response received", &FacebookManager::responseReceived, "received response"},
    };
    for (const Case& c : cases) {
        // Capturing anew for each case ties the expected line to the event just called, not to an
        // earlier one.
        testing::internal::CaptureStderr();
        ((*manager).*(c.event))();
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_NE(log.find(c.line), std::string::npos) << c.name << ": " << log;
    }
    EXPECT_TRUE(manager->IsLoggedIn());
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_FALSE(manager->shouldAutorotateToInterfaceOrientation(1));
}
