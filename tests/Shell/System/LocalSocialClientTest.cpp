/*
 * Checks that the local social client and tweet sheet answer through the main queue and record
 * posts in posts.jsonl, with pictures beside it. Calls only queue their answers; queue.pump()
 * delivers them, to the Listener for requests and dialogs, or to a handler for sessions,
 * permissions and the sheet. A test therefore pumps before it looks at an answer.
 */
#include "System/LocalSocialClient.h"
#include "System/LocalTweetComposer.h"
#include "Platform/MainQueue.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Tovik::LocalSocialClient;
using Tovik::SocialClient;
using nlohmann::json;

// Keeps answers in order of arrival, so that a test can compare them by request id after a pump;
// what an error says is dropped.
class Listener : public SocialClient::Listener {
public:
    void requestLoaded(int id, const json& result) override { loaded.emplace_back(id, result); }
    void requestFailed(int id, const SocialClient::Error&) override { failed.push_back(id); }
    void dialogEnded() override { ++dialogEnds; }
    std::vector<std::pair<int, json>> loaded;
    std::vector<int> failed;
    int dialogEnds = 0;
};

// A file that cannot be opened gives an empty list, so a missing record shows as a wrong count; a
// line that is not JSON throws.
std::vector<json> lines(const std::string& path) {
    std::vector<json> out;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) out.push_back(json::parse(line));
    return out;
}

class LocalSocialClientTest : public ::testing::Test {
protected:
    void SetUp() override { client.setListener(&listener); }

    // The folder and the queue stand before the client because its initializer uses both; they are
    // also destroyed after it.
    TestSupport::TempDir library;
    Tovik::MainQueue queue;
    LocalSocialClient client{"player", library / "social", &queue};
    Listener listener;
};

TEST_F(LocalSocialClientTest, ASessionOpensOnTheNextTickWithWhatWasAskedAndASixtyDayToken) {
    EXPECT_TRUE(client.hasDeviceAccount());
    EXPECT_FALSE(LocalSocialClient("", library.path(), &queue).hasDeviceAccount());
    std::vector<SocialClient::SessionState> states;
    const auto handler = [&states](SocialClient::SessionState state, const SocialClient::Error*) {
        states.push_back(state);
    };
    EXPECT_FALSE(client.openSession({"user_photos"}, false, true, handler)) << "no login interface, no session";
    // False only says that the session is not open yet: SS_Open comes with the pump. The refused
    // call above never reaches the handler, or states would hold two entries.
    EXPECT_FALSE(client.openSession({"user_photos"}, true, true, handler));
    EXPECT_TRUE(states.empty());
    queue.pump();
    ASSERT_EQ(states, std::vector<SocialClient::SessionState>{SocialClient::SS_Open});
    EXPECT_EQ(client.permissions(), std::vector<std::string>{"user_photos"});
    const std::string token = client.accessToken();
    EXPECT_EQ(token.size(), 32u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
    const std::time_t left = client.expiryDate() - std::time(nullptr);
    // Five seconds of slack cover the time between opening the session and reading the clock here.
    EXPECT_NEAR(double(left), double(LocalSocialClient::kTokenLifetimeSeconds), 5.0);

    bool granted = false;
    client.requestNewPublishPermissions({"publish_stream"}, [&granted](const SocialClient::Error* e) {
        granted = e == nullptr;
    });
    queue.pump();
    EXPECT_TRUE(granted);
    // Publish permissions are added behind those the session opened with; they do not replace
    // them.
    EXPECT_EQ(client.permissions(), (std::vector<std::string>{"user_photos", "publish_stream"}));

    // A kept token that has run out does not open.
    client.openSessionWithToken(token, std::time(nullptr) - 1, handler);
    queue.pump();
    // The same handler served the first session, so this answer stands behind its SS_Open.
    EXPECT_EQ(states.back(), SocialClient::SS_ClosedLoginFailed);
}

TEST_F(LocalSocialClientTest, PostsAreRecordedWithTheirPicturesAndPageReadsAnswerNothing) {
    const int query = client.startQuery("SELECT object_id, name FROM album WHERE owner='1'");
    const int like = client.startGraphRequest({"501/likes", {}, "POST", {}, "secret-token"});
    // The picture is 2 by 1 at four bytes a pixel, hence 2 * 1 * 4 = 8 bytes.
    SocialClient::GraphRequest upload{"me/photos", {{"name", "my level"}}, "POST", {2, 1, {255, 0, 0, 255, 0, 0, 255, 255}},
                                      "secret-token"};
    const int photo = client.startGraphRequest(upload);
    client.openDialog("feed", {{"caption", "Pack done"}, {"link", "https://store.example/app"}});
    EXPECT_TRUE(listener.loaded.empty() && listener.failed.empty() && listener.dialogEnds == 0)
        << "every answer waits for the next tick";
    queue.pump();
    // The query succeeds with an empty array and the photo with its own id, in the order they were
    // started; the like is the one that fails.
    ASSERT_EQ(listener.loaded.size(), 2u);
    EXPECT_EQ(listener.loaded[0], std::make_pair(query, json::array()));
    EXPECT_EQ(listener.loaded[1].first, photo);
    EXPECT_EQ(listener.failed, std::vector<int>{like});
    EXPECT_EQ(listener.dialogEnds, 1);

    const std::vector<json> posts = lines(library / "social/posts.jsonl");
    // Of the four calls only the photo and the feed dialog leave a line; the query and the failed
    // like leave none.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0]["kind"], "photo");
    EXPECT_EQ(posts[0]["texts"]["name"], "my level");
    EXPECT_EQ(posts[0]["capture"], "capture-1.png");
    EXPECT_EQ(posts[1]["kind"], "feed");
    EXPECT_EQ(posts[1]["addresses"]["link"], "https://store.example/app");
    EXPECT_EQ(posts[1]["texts"]["caption"], "Pack done");
    // The time depends on the clock, so only its length is checked, 20 characters.
    EXPECT_EQ(posts[1]["time"].get<std::string>().size(), std::string("2026-01-01T00:00:00Z").size());
    EXPECT_TRUE(std::filesystem::exists(library / "social/capture-1.png"));
    std::ifstream file(library / "social/posts.jsonl");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The file is searched as raw text, so the token of the like or the photo would be found under
    // any key.
    EXPECT_EQ(text.find("secret-token"), std::string::npos);
}

TEST_F(LocalSocialClientTest, TheTweetSheetRecordsItsTweetAndCompletesOnTheNextTick) {
    std::shared_ptr<Tovik::TweetComposer> sheet = Tovik::LocalTweetComposer::maker(library / "social", &queue)();
    sheet->setInitialText("Every star! #tovik");
    // A picture without pixels is refused and takes no capture number: the one added next becomes
    // capture-1.png.
    EXPECT_FALSE(sheet->addImage(Tovik::SocialPicture{}));
    EXPECT_TRUE(sheet->addImage(Tovik::SocialPicture{1, 1, {0, 0, 255, 255}}));
    int completions = 0;
    sheet->setCompletionHandler([&completions](Tovik::TweetComposer::Result result) {
        // Any result but TR_Done adds 100, so a total of 1 proves a single completion that was
        // done; a second, different one would make 101.
        completions += result == Tovik::TweetComposer::TR_Done ? 1 : 100;
    });
    sheet->present();
    sheet.reset();  // the presenter lets go; the sheet stays until it completes
    EXPECT_EQ(completions, 0);
    queue.pump();
    EXPECT_EQ(completions, 1);
    const std::vector<json> posts = lines(library / "social/posts.jsonl");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]["kind"], "tweet");
    EXPECT_EQ(posts[0]["texts"]["message"], "Every star! #tovik");
    EXPECT_EQ(posts[0]["capture"], "capture-1.png");
    struct stat info;
    ASSERT_EQ(stat((library / "social").c_str(), &info), 0);
    // The mask keeps the group and other bits of the folder's mode: 0700 leaves 0, while 0755
    // would leave 0055.
    EXPECT_EQ(info.st_mode & 0077, 0u) << "the player's posts are the player's own";
}

}  // namespace
