/*
 * Drives the achievements manager against a local service, then the same work through the view
 * controller and forwarder that answer achievement messages. The service answers through a main
 * queue, so a test sees a result after it pumps that queue and not before. The manager tests have
 * a queue of their own, while the listing test uses the shared one, together with the shared
 * alerts and text table, and so clears or restores what it touches. The last test covers how the
 * service starts when its stored file is damaged.
 */
#include "Classes/GameCenterManager.h"
#include "Classes/TovikGameMessageForwarder.h"
#include "Classes/TovikGameViewController.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "Messaging/MessageReceiver.h"
#include "System/Alerts.h"
#include "Platform/MainQueue.h"
#include "System/LocalGameServices.h"
#include "Text/TextManager.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Tovik::GameCenterManager;
using Tovik::GameServices;
using Tovik::LocalGameServices;
using Tovik::MainQueue;

// A service whose sign-in answers what the test says, on the shared main
// queue as the real one does; everything else is the local service's.
class ScriptedServices : public LocalGameServices {
public:
    // The queue is kept by reference beside the pointer the base gets, so it must not be null and
    // must outlive the service.
    ScriptedServices(const std::string& library, MainQueue* queue) : LocalGameServices(library, "Ada", queue), mQueue(*queue) {}
    void authenticate(Completion done) override {
        // With no error set, the sign-in is the local service's own. The text may change between
        // calls, so one service can accept first and refuse later.
        if (error.empty()) {
            LocalGameServices::authenticate(done);
            return;
        }
        // The error is read when the queue runs the task, not when it is posted, and the service
        // is captured as a plain pointer. It must therefore still exist at the pump.
        mQueue.post([done, this] { done(error); });
    }
    std::string error;
    MainQueue& mQueue;
};

// Member order matters: the service takes the folder's path and the queue's address, so both are
// declared before it and are destroyed after it.
struct Services {
    TestSupport::TempDir library;
    MainQueue queue;
    std::shared_ptr<LocalGameServices> local = std::make_shared<LocalGameServices>(library.path(), "Ada", &queue);
};

// Without a service the lookup gives null, and the manager must accept that null back in a report.
// The alias is then an empty string.
TEST(GameCenterManagerTest, WithoutAServiceEveryOperationDoesNothing) {
    GameCenterManager manager(nullptr);
    manager.authenticateLocalPlayer();
    EXPECT_FALSE(manager.gameCenterIsAvailable());
    EXPECT_EQ(manager.getAchievementForIdentifier("ACH_CONFIDENCE"), nullptr);
    manager.reportAchievement(nullptr, 50.0f);
    manager.resetAchievements();
    EXPECT_FALSE(manager.IsPlayerAuthenticated());
    EXPECT_EQ(manager.getPlayerAliasUTF8String(), "");
}

TEST(GameCenterManagerTest, SigningInTakesOneTickAndGivesTheAlias) {
    Services s;
    GameCenterManager manager(s.local);
    manager.authenticateLocalPlayer();
    // The answer is still waiting in the queue here, so neither the flag nor the alias may have
    // changed yet.
    EXPECT_FALSE(manager.IsPlayerAuthenticated());
    EXPECT_EQ(manager.getPlayerAliasUTF8String(), "");
    s.queue.pump();
    EXPECT_TRUE(manager.IsPlayerAuthenticated());
    EXPECT_EQ(manager.getPlayerAliasUTF8String(), "Ada");
}

TEST(GameCenterManagerTest, HalfBeforeSigningInAndAllAfterIsStoredAsAllOnly) {
    Services s;
    {
        GameCenterManager manager(s.local);
        // Reported while nobody is signed in: the manager's own entry takes the 50, but nothing
        // reaches the service's store.
        manager.reportAchievement(manager.getAchievementForIdentifier("ACH_CONFIDENCE"), 50.0f);
        s.queue.pump();
        EXPECT_TRUE(s.local->stored().empty());
        EXPECT_DOUBLE_EQ(manager.getAchievementForIdentifier("ACH_CONFIDENCE")->percentComplete, 50.0);
        manager.authenticateLocalPlayer();
        // The first pump delivers the sign-in; the second gives a turn to work queued by that
        // answer.
        s.queue.pump();
        s.queue.pump();
        manager.reportAchievement(manager.getAchievementForIdentifier("ACH_CONFIDENCE"), 100.0f);
        s.queue.pump();
        // A lower report later never lowers what was kept.
        manager.reportAchievement(manager.getAchievementForIdentifier("ACH_CONFIDENCE"), 30.0f);
        s.queue.pump();
    }
    // Of 50, 100 and 30, the 100 alone is stored: the 50 came before the sign-in, and the 30 is
    // below what was already kept.
    EXPECT_EQ(s.local->stored(), (std::map<std::string, double>{{"ACH_CONFIDENCE", 100.0}}));
    // Kept across runs.
    LocalGameServices again(s.library.path(), "Ada", &s.queue);
    // This second service has had no reports of its own, so the 100 can come only from the folder
    // it shares with the first.
    EXPECT_EQ(again.stored(), (std::map<std::string, double>{{"ACH_CONFIDENCE", 100.0}}));
}

TEST(GameCenterManagerTest, AnEntryUpdatedLocallyIsKeptOverTheOneLoadedAtSignIn) {
    Services s;
    // The service is signed in and filled directly, before any manager exists, so that it holds
    // 100 and 40 for the manager to load. Nobody waits for these answers, hence the null
    // completions.
    s.local->authenticate(nullptr);
    s.queue.pump();
    s.local->reportAchievement({"ACH_CONFIDENCE", 100.0}, nullptr);
    s.local->reportAchievement({"ACH_PERSISTENCE", 40.0}, nullptr);
    s.queue.pump();
    GameCenterManager manager(s.local);
    // Set locally before the service's own list arrives.
    manager.getAchievementForIdentifier("ACH_CONFIDENCE")->percentComplete = 20.0;
    manager.authenticateLocalPlayer();
    s.queue.pump();
    s.queue.pump();
    const auto& cache = manager.achievementsDictionary();
    // Merging goes by identifier. ACH_CONFIDENCE is in both lists and keeps the local 20 against
    // the service's 100; ACH_PERSISTENCE is known to the service alone and comes in with 40. That
    // makes two entries, not three.
    ASSERT_EQ(cache.size(), 2u);
    EXPECT_DOUBLE_EQ(cache.at("ACH_CONFIDENCE")->percentComplete, 20.0);
    EXPECT_DOUBLE_EQ(cache.at("ACH_PERSISTENCE")->percentComplete, 40.0);
}

TEST(GameCenterManagerTest, ASignInErrorClearsTheFlag) {
    Services s;
    auto scripted = std::make_shared<ScriptedServices>(s.library.path(), &s.queue);
    GameCenterManager manager(scripted);
    manager.authenticateLocalPlayer();
    s.queue.pump();
    ASSERT_TRUE(manager.IsPlayerAuthenticated());
    // The same manager signs in a second time and is refused, so the flag and the alias of the
    // first success must both go.
    scripted->error = "The player cancelled.";
    manager.authenticateLocalPlayer();
    s.queue.pump();
    EXPECT_FALSE(manager.IsPlayerAuthenticated());
    EXPECT_EQ(manager.getPlayerAliasUTF8String(), "");
}

// Hears the bridge's replies.
class Replies : public Quendal::MessageReceiver {
public:
    Replies() : MessageReceiver(Quendal::MC_ALL) {}
    bool messageRx(const Quendal::Message& message) override {
        heard.push_back(message.mID);
        // False leaves the message to the receivers after this one, so listening does not change
        // the outcome.
        return false;
    }
    std::vector<int> heard;
};

// The achievement and percentage are attached for id 0 alone; with other ids they are ignored.
void sendGameCenter(int id, const std::string& achievement = "", float percent = 0.0f) {
    Quendal::Message message(Quendal::MC_GENERAL, id);
    if (id == 0) {
        message.mProperties.setValueForKey("ach_identifier", Quendal::Property(achievement));
        message.mProperties.setValueForKey("ach_percent", Quendal::Property(percent));
    }
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

// The game's texts for one test, whatever table an earlier test of the
// process left; the earlier table is back afterwards.
class TextsForTheTest {
public:
    // The copy of the whole dictionary is taken before the body replaces the current language's
    // table. Other languages keep their texts meanwhile.
    explicit TextsForTheTest(std::map<std::string, std::string> texts) : mSaved(Quendal::TextManager::mDictionary) {
        Quendal::TextManager::mDictionary[Quendal::TextManager::mCurrentLanguage] = std::move(texts);
    }
    ~TextsForTheTest() { Quendal::TextManager::mDictionary = mSaved; }

private:
    std::map<Quendal::Language, std::map<std::string, std::string>> mSaved;
};

// The listing names an achievement by the game's text for it, and one the
// texts lack by its identifier.
TEST(AchievementsViewTest, UnauthenticatedTheGameHearsTwoAuthenticatedItGetsTheListing) {
    const TextsForTheTest texts(std::map<std::string, std::string>{{"ACH_CONFIDENCE", "Confidence"}});
    TestSupport::TempDir library;
    MainQueue& queue = MainQueue::shared();
    Tovik::TovikGameViewController controller{nullptr, nullptr, {"", library.path()}};
    // The service is set before the manager is created, so that it is there to be used.
    controller.setGameServices(std::make_shared<LocalGameServices>(library.path(), "Ada", &queue));
    controller.createGameCenterManager();
    Tovik::TovikGameMessageForwarder forwarder{&controller};
    Replies replies;
    // Recorded alerts are shared by the process. Clearing them lets the empty check and the later
    // count of one speak for this test alone.
    Tovik::Alerts::shared().clearRecorded();
    sendGameCenter(1);
    EXPECT_EQ(replies.heard, std::vector<int>{2});
    EXPECT_TRUE(Tovik::Alerts::shared().recorded().empty());

    replies.heard.clear();
    sendGameCenter(1023);
    // The 1024 comes back at once, while the sign-in itself still needs the queue to be pumped.
    EXPECT_EQ(replies.heard, std::vector<int>{1024});
    queue.pump();
    queue.pump();
    sendGameCenter(0, "ACH_CONFIDENCE", 100.0f);
    sendGameCenter(0, "ACH_PERSISTENCE", 40.0f);
    queue.pump();
    replies.heard.clear();
    sendGameCenter(1);
    // Once signed in, request 1 gets no message in reply. The view counts as shown straight away,
    // and its alert is looked for after the next pump.
    EXPECT_TRUE(replies.heard.empty());
    EXPECT_TRUE(controller.achievementsViewShown());
    queue.pump();
    ASSERT_EQ(Tovik::Alerts::shared().recorded().size(), 1u);
    const Tovik::Alerts::Record& shown = Tovik::Alerts::shared().recorded()[0];
    EXPECT_EQ(shown.alert.title, "Ada");
    EXPECT_NE(shown.alert.message.find("Confidence: 100 %"), std::string::npos) << shown.alert.message;
    EXPECT_NE(shown.alert.message.find("ACH_PERSISTENCE: 40 %"), std::string::npos) << shown.alert.message;
    // Closing it is the view's end.
    queue.pump();
    EXPECT_FALSE(controller.achievementsViewShown());
    Tovik::Alerts::shared().clearRecorded();
}

TEST(LocalGameServicesTest, ACorruptFileIsSetAsideAndTheServiceStartsEmpty) {
    TestSupport::TempDir library;
    MainQueue queue;
    // Three kinds of damage: JSON that breaks off, valid JSON whose top level is a list, and a
    // percentage given as text.
    for (const char* bytes : {"{\"achievements\": {\"A\": 10", "[1, 2]", "{\"achievements\": {\"A\": \"ten\"}}"}) {
        // Written before the service is made, because the results are checked straight after its
        // construction.
        library.write("game_services.json", bytes);
        LocalGameServices services(library.path(), "Ada", &queue);
        EXPECT_TRUE(services.stored().empty()) << bytes;
        EXPECT_FALSE(std::filesystem::exists(library / "game_services.json")) << bytes;
        int asideCount = 0;
        for (const auto& entry : std::filesystem::directory_iterator(library.path())) {
            // A search anchored at position 0 is a test for the prefix, so whatever follows it in
            // the name does not matter.
            if (entry.path().filename().string().rfind("game_services.json.corrupt-", 0) == 0) {
                ++asideCount;
                // Each copy is removed once counted, so the next kind of damage must again give
                // exactly one.
                std::filesystem::remove(entry.path());
            }
        }
        EXPECT_EQ(asideCount, 1) << bytes;
    }
}

}  // namespace
