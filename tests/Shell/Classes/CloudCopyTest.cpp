/*
 * Tests how a player's progress travels between the local database and a cloud folder by way of
 * the view controller. A Device opens a shipped database and a store of its own on the folder.
 * Tests drive it with broadcast messages and the application delegate's background and foreground
 * calls, then compare database rows with the text under the cloud's keys. The main database and
 * the serializer's memory are process-wide, so devices that share a folder live one after another,
 * with PlayerDataSerializer::resetAll between them. A second FolderKeyValueStore on the same
 * folder plays another device's writes.
 */
#include "Classes/TovikGameAppDelegate.h"
#include "Classes/TovikGameMessageForwarder.h"
#include "Classes/TovikGameViewController.h"
#include "Data/GameSettings.h"
#include "Data/PlayerDataSerializer.h"
#include "Messaging/BroadcastManager.h"
#include "Platform/MainQueue.h"
#include "Platform/NotificationCenter.h"
#include "System/FolderKeyValueStore.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "support/FrameStepper.h"
#include "support/StubScreenLoader.h"
#include "support/TempDir.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Quendal::Message;
using Quendal::Property;
using Quendal::PropertyList;
using Tovik::FolderKeyValueStore;
using Tovik::PlayerDataSerializer;
using Tovik::TovikGameViewController;

const int kDialogue = 506;

// An answer names the dialogue it belongs to: the sync question has ID 17, and yes (1014) or no
// (1015) is sent back with that ID. With the default of -1 the message carries no ID at all.
void sendCloudCopy(int id, int dialogueId = -1) {
    Message message(Quendal::MC_GENERAL, id);
    if (dialogueId >= 0) message.mProperties.setValueForKey("ID", Property(dialogueId));
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

// Puts a newline after the first column of each row, so a row that does not exist gives an empty
// text and cannot be taken for one holding zeros.
std::string rowsOf(const std::string& sql) {
    Quendal::DatabaseIterator rows(Quendal::MAIN_DATABASE_ID, sql);
    std::string text;
    while (rows.next()) text += rows.getStringAtIndex(0) + "\n";
    return text;
}

// Gives stars and the unlocked flag in one text: "2,1\n" is an unlocked level with two stars.
std::string levelRow(const std::string& name) {
    return rowsOf("SELECT Stars || ',' || Unlocked FROM LevelInfo WHERE Name = '" + name + "'");
}

// Counts what the controller writes, in front of the folder.
class CountingStore : public Tovik::CloudKeyValueStore {
public:
    // The folder store is shared with Device, which also polls and reads it directly. Calls made
    // that way are not counted here.
    explicit CountingStore(std::shared_ptr<FolderKeyValueStore> folder) : mFolder(std::move(folder)) {}
    bool stringForKey(const std::string& key, std::string* value) override { return mFolder->stringForKey(key, value); }
    void setString(const std::string& key, const std::string& value) override {
        ++sets;
        mFolder->setString(key, value);
    }
    bool synchronize() override {
        ++syncs;
        return mFolder->synchronize();
    }
    std::shared_ptr<FolderKeyValueStore> mFolder;
    int sets = 0;
    int syncs = 0;
};

// One device: its database, the cloud folder seen through its own store, a
// controller with the bridge in front, and a stand-in for the dialogue.
struct Device {
    explicit Device(const std::string& cloud, const std::string& sql = "") {
        // Drops what the serializer remembers of an earlier device, which would otherwise pass for
        // this one's state.
        PlayerDataSerializer::resetAll();
        // A constructor cannot use ASSERT, so the outcome is kept in ok for the test to check.
        ok = db.openShipped(sql);
        folder = std::make_shared<FolderKeyValueStore>(cloud, &queue);
        store = std::make_shared<CountingStore>(folder);
        // The store has to be set before initiCloudAvailability, which finds the cloud unavailable
        // when there is none.
        controller.setCloudStore(store);
        controller.initiCloudAvailability();
    }
    ~Device() { PlayerDataSerializer::resetAll(); }
    void background() { delegate.applicationDidEnterBackground(); }

    TestSupport::FrameStepper frames;
    TestSupport::StubScreenLoader standIns{{kDialogue}};
    TestSupport::TempDir library;
    TestSupport::TestDatabase db;
    bool ok = false;
    // A queue of the device's own, not the shared one. It is declared before the stores because
    // the folder store is given its address and has to be gone before it.
    Tovik::MainQueue queue;
    std::shared_ptr<FolderKeyValueStore> folder;
    std::shared_ptr<CountingStore> store;
    // Declared before the forwarder and the delegate, which hold its address, so it is destroyed
    // after them.
    TovikGameViewController controller{nullptr, nullptr, {"", library.path()}};
    Tovik::TovikGameMessageForwarder forwarder{&controller};
    Tovik::TovikGameAppDelegate delegate{&controller, {}};
};

// Another device's progress in the cloud: the shipped database with sql,
// sent as that device would on entering the background.
void seedCloud(const std::string& cloud, const std::string& sql) {
    // This device lives only for the call. Its destructor resets the serializer, and what remains
    // is the text in the folder.
    Device other(cloud, sql);
    ASSERT_TRUE(other.ok);
    // Sync is turned on first, so that entering the background sends the progress.
    Tovik::GameSettings::setCloudSyncSetting(true);
    other.background();
}

// The folder store keeps one file for each key, so this is the number of keys written.
int filesIn(const std::string& folder) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) count += entry.is_regular_file() ? 1 : 0;
    return count;
}

TEST(CloudCopyTest, WithoutAStoreNothingIsAskedOrSent) {
    TestSupport::TestDatabase db;
    ASSERT_TRUE(db.openShipped());
    TestSupport::TempDir library;
    TovikGameViewController controller{nullptr, nullptr, {"", library.path()}};
    controller.initiCloudAvailability();
    EXPECT_FALSE(controller.iCloudAvailable());
    // These three calls must do nothing when no store is set. The prompt flag, still false
    // afterwards, shows that the player was not asked either.
    controller.getRemotePlayerData();
    controller.sendPlayerDataToCloud();
    controller.clearCloudData();
    EXPECT_FALSE(Tovik::GameSettings::hasPromptedForCloudSync());
}

TEST(CloudCopyTest, CloudDataWithSyncOffAsksOnceAndNeverAfterNo) {
    TestSupport::TempDir cloud;
    // The cloud gets two stars for a level that has none on the device under test, so a merge
    // would show in levelRow.
    seedCloud(cloud.path(), "UPDATE LevelInfo SET Stars = 2 WHERE Name = 'L_GOAL_BASIN';");
    Device device(cloud.path());
    ASSERT_TRUE(device.ok);
    sendCloudCopy(1046);
    device.frames.step();
    const auto asked = device.standIns.records(kDialogue);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0]->properties["DialogueType"].asInt(), 1);
    EXPECT_EQ(asked[0]->properties["ID"].asInt(), 17);
    EXPECT_FALSE(asked[0]->properties["Header"].asString().empty());
    EXPECT_TRUE(Tovik::GameSettings::hasPromptedForCloudSync());
    sendCloudCopy(1015, 17);
    EXPECT_FALSE(Tovik::GameSettings::getCloudSyncSetting());
    // Nothing merged while the player said no, whatever the cloud holds later.
    {
        FolderKeyValueStore other(cloud.path(), &device.queue);
        other.setString("LevelInfo", "L_GOAL_BASIN:3,U,1,90,;");
        other.synchronize();
    }
    // The store does notice the change, so the unchanged row further down is due to the player's
    // answer and not to a missed update.
    EXPECT_EQ(device.folder->pollForChanges(), std::vector<std::string>{"LevelInfo"});
    sendCloudCopy(1096);
    sendCloudCopy(1046);
    device.controller.getRemotePlayerData();
    // The frame gives a second question the chance to appear. The count of 1 then shows that
    // neither the messages nor the direct fetch asked again.
    device.frames.step();
    EXPECT_EQ(device.standIns.records(kDialogue).size(), 1u);
    // Neither the two stars seeded first nor the three written later have arrived.
    EXPECT_EQ(levelRow("L_GOAL_BASIN"), "0,1\n");
}

TEST(CloudCopyTest, YesTurnsSyncOnAndMergesAtOnce) {
    TestSupport::TempDir cloud;
    seedCloud(cloud.path(), "UPDATE LevelInfo SET Stars = 2 WHERE Name = 'L_GOAL_BASIN';"
                            "UPDATE LevelInfo SET Unlocked = 1 WHERE Name = 'L_SANDBOX';");
    Device device(cloud.path());
    ASSERT_TRUE(device.ok);
    sendCloudCopy(1046);
    device.frames.step();
    ASSERT_EQ(device.standIns.records(kDialogue).size(), 1u);
    sendCloudCopy(1014, 17);
    EXPECT_TRUE(Tovik::GameSettings::getCloudSyncSetting());
    // Nothing is sent or stepped between the answer and these rows, so the merge happens while
    // 1014 is handled. The first level takes the cloud's two stars over its own none; the second
    // gains only its unlocking.
    EXPECT_EQ(levelRow("L_GOAL_BASIN"), "2,1\n");
    EXPECT_EQ(levelRow("L_SANDBOX"), "0,1\n");
}

TEST(CloudCopyTest, AnEmptyCloudMergesNothingAndTheNextBackgroundWritesSixRecords) {
    TestSupport::TempDir cloud;
    // Sync is switched on in the database itself, so the fetch at load has no question to ask.
    Device device(cloud.path(), "UPDATE Settings SET Value = 1 WHERE Name = 'CloudSync';"
                                "UPDATE LevelInfo SET Stars = 1 WHERE Name = 'L_GOAL_BASIN';");
    ASSERT_TRUE(device.ok);
    ASSERT_TRUE(Tovik::GameSettings::getCloudSyncSetting());
    sendCloudCopy(1046);
    // Fetching from an empty folder must not create keys: nothing is written until the device goes
    // to the background.
    EXPECT_EQ(device.store->sets, 0);
    EXPECT_EQ(filesIn(cloud.path()), 0);
    device.background();
    // One synchronize covers all six keys.
    EXPECT_EQ(device.store->syncs, 1);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(cloud.path())) names.push_back(entry.path().filename());
    // The directory iterator gives its entries in no fixed order, so the names are sorted before
    // they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"AchievementInfo", "ChallengeInfo", "CollectibleInfo", "EvilObjectInfo",
                                               "LevelInfo", "LevelPackInfo"}));
}

TEST(CloudCopyTest, AChangeBeforeTheGameLoadedWaitsForTheFetchAtLoad) {
    TestSupport::TempDir cloud;
    Device device(cloud.path(), "UPDATE Settings SET Value = 1 WHERE Name = 'CloudSync';");
    ASSERT_TRUE(device.ok);
    {
        // Another device writes while this one is still booting.
        FolderKeyValueStore other(cloud.path(), &device.queue);
        PlayerDataSerializer::resetAll();
        // The second text holds the level records; the empty ones bring nothing. In a record the
        // name is followed by the stars and, for an unlocked level, U, so this one ends up as the
        // row "3,1".
        PlayerDataSerializer::mergeRemoteInfo("", "L_SANDBOX:3,U,1,500,;", "", "", "", "");
        // That merge raised this database too; put it back, as the other device's is not this one.
        ASSERT_TRUE(device.db.run("UPDATE LevelInfo SET Stars = 0, Unlocked = 0, TimesFinished = 0, BestScore = 0 "
                                  "WHERE Name = 'L_SANDBOX';"));
        // The row is already back at zero, so the three stars in this text come from what the
        // serializer remembers of the merge. That is why resetAll has to wait until the text has
        // been written.
        other.setString("LevelInfo", PlayerDataSerializer::serializeLevelInfo());
        other.synchronize();
        PlayerDataSerializer::resetAll();
    }
    EXPECT_EQ(device.folder->pollForChanges(), std::vector<std::string>{"LevelInfo"});
    // 1046 has not yet told the controller that the game is loaded, so this call must merge
    // nothing. The row stays "0,0" until the fetch that 1046 starts picks the change up.
    device.controller.remotePlayerDataChanged({});
    EXPECT_EQ(levelRow("L_SANDBOX"), "0,0\n");
    sendCloudCopy(1046);
    EXPECT_EQ(levelRow("L_SANDBOX"), "3,1\n");
}

TEST(CloudCopyTest, ClearingLeavesLocalProgressAndTheNextBackgroundSendsItAgain) {
    TestSupport::TempDir cloud;
    Device device(cloud.path(), "UPDATE Settings SET Value = 1 WHERE Name = 'CloudSync';"
                                "UPDATE LevelInfo SET Stars = 3 WHERE Name = 'L_GOAL_BASIN';");
    ASSERT_TRUE(device.ok);
    sendCloudCopy(1046);
    device.background();
    std::string level;
    ASSERT_TRUE(device.folder->stringForKey("LevelInfo", &level));
    ASSERT_NE(level.find("L_GOAL_BASIN:3"), std::string::npos);
    sendCloudCopy(1117);
    EXPECT_EQ(levelRow("L_GOAL_BASIN"), "3,1\n");
    // A store apart from the device's, so the checks read what has reached the folder.
    FolderKeyValueStore reader(cloud.path(), &device.queue);
    // Clearing empties the text but keeps the key, so the read still succeeds.
    ASSERT_TRUE(reader.stringForKey("LevelInfo", &level));
    EXPECT_EQ(level, "");
    // The progress has not changed since the last send. It goes out again only because clearing
    // also makes the controller forget that it was sent; otherwise the key would stay empty.
    device.background();
    ASSERT_TRUE(reader.stringForKey("LevelInfo", &level));
    EXPECT_NE(level.find("L_GOAL_BASIN:3"), std::string::npos);
}

TEST(CloudCopyTest, TwoDevicesOnOneFolderConvergeAndASecondCycleSendsNothing) {
    TestSupport::TempDir cloud;
    TestSupport::TempDir keep;
    const std::string aFile = keep / "a.db";
    {
        Device a(cloud.path(), "UPDATE Settings SET Value = 1 WHERE Name = 'CloudSync';"
                               "UPDATE LevelInfo SET Stars = 3, Unlocked = 1 WHERE Name = 'L_GOAL_BASIN';");
        ASSERT_TRUE(a.ok);
        sendCloudCopy(1046);
        a.background();
        // The main database is about to be taken over by B, so A's is copied to a file that can be
        // opened again later. It is copied after the background call, with A's progress already
        // sent.
        std::filesystem::copy_file(a.db.path(), aFile);
    }
    {
        Device b(cloud.path(), "UPDATE Settings SET Value = 1 WHERE Name = 'CloudSync';"
                               "UPDATE LevelInfo SET Stars = 2, Unlocked = 1 WHERE Name = 'L_SANDBOX';");
        ASSERT_TRUE(b.ok);
        sendCloudCopy(1046);
        // B now holds both results: A's three stars from the cloud and its own two, which A's text
        // did not lower.
        EXPECT_EQ(levelRow("L_GOAL_BASIN"), "3,1\n");
        EXPECT_EQ(levelRow("L_SANDBOX"), "2,1\n");
        b.background();
        // Nothing changed since: the next background writes nothing.
        const int sets = b.store->sets;
        // A whole foreground and background cycle, so that a fetch which finds nothing new is also
        // shown not to cause a write.
        b.delegate.applicationWillEnterForeground();
        b.background();
        EXPECT_EQ(b.store->sets, sets);
    }
    // A wakes up to the change B sent.
    Quendal::DatabaseManager::closeDatabase(Quendal::MAIN_DATABASE_ID);
    PlayerDataSerializer::resetAll();
    // A Device would open a freshly shipped database, so A is put together by hand here around its
    // copied file.
    ASSERT_TRUE(Quendal::DatabaseManager::openDatabase(aFile, Quendal::MAIN_DATABASE_ID));
    TestSupport::TempDir library;
    Tovik::MainQueue queue;
    TovikGameViewController a{nullptr, nullptr, {"", library.path()}};
    a.setCloudStore(std::make_shared<FolderKeyValueStore>(cloud.path(), &queue));
    a.initiCloudAvailability();
    // There is no forwarder in front of this controller to receive 1046, so the loaded state is
    // set directly.
    a.setGameHasLoaded(true);
    a.getRemotePlayerData();
    EXPECT_EQ(levelRow("L_GOAL_BASIN"), "3,1\n");
    EXPECT_EQ(levelRow("L_SANDBOX"), "2,1\n");
    // No Device owns this connection, so the test closes it and resets the serializer itself.
    Quendal::DatabaseManager::closeDatabase(Quendal::MAIN_DATABASE_ID);
    PlayerDataSerializer::resetAll();
}

// A level text that holds a later version's record may hold a star in a
// form only that version reads: sends leave it as it is, logged once, while
// every other key is written; once the cloud holds this version's text,
// sends write it again. A text of this version that cannot be read whole (cut
// short, bytes that are no record) is written by the first send, from its
// readable records and the device's progress.
TEST(CloudCopyTest, OnlyALaterVersionsKeyIsLeftAsItIsAndADamagedOneIsWrittenAgain) {
    // In the first text the last record has one more field, the 7, after the comma with which this
    // version's records end, and that marks it as a later version's. The second breaks off before
    // its closing ';', so only the record before it can be used. kept says whether the cloud's
    // text must come through the sends unchanged.
    const struct {
        const char* name;
        const char* text;
        bool kept;
        const char* merged;  // a record of the text the written one holds; nullptr: none
    } cases[] = {
        {.name = "a later version", .text = "L_SANDBOX:3,U,1,900,;L_GOAL_BASIN:3,U,4,900,,7;", .kept = true,
         .merged = nullptr},
        {.name = "cut short", .text = "L_SANDBOX:3,U,1,900,;L_GOAL_BASIN:3,U,4,9", .kept = false,
         .merged = "L_SANDBOX:3,U,1,900,;"},
        {.name = "no records", .text = "\x01\x02\x7f garbage", .kept = false, .merged = nullptr},
    };
    const int savedSeverity = Quendal::Logger::mMinimalSeverityToLog;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestSupport::TempDir cloud;
        {
            Tovik::MainQueue queue;
            FolderKeyValueStore other(cloud.path(), &queue);
            other.setString("LevelInfo", c.text);
            other.synchronize();
        }
        Device device(cloud.path(), "UPDATE Settings SET Value = 1 WHERE Name = 'CloudSync';"
                                    "UPDATE LevelInfo SET Stars = 1, Unlocked = 1 WHERE Name = 'L_DIG_TO_GOAL';");
        ASSERT_TRUE(device.ok);
        // Lets warnings through while stderr is captured, because the test counts a line of the
        // log. The saved level is put back straight after the capture.
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_WARN;
        testing::internal::CaptureStderr();
        sendCloudCopy(1046);
        device.background();
        // More progress here: another send, which must keep a later version's text too.
        ASSERT_TRUE(device.db.run("UPDATE LevelInfo SET Stars = 2 WHERE Name = 'L_DIG_TO_GOAL';"));
        device.delegate.applicationWillEnterForeground();
        device.background();
        const std::string log = testing::internal::GetCapturedStderr();
        Quendal::Logger::mMinimalSeverityToLog = savedSeverity;

        FolderKeyValueStore reader(cloud.path(), &device.queue);
        std::string level, packs;
        ASSERT_TRUE(reader.stringForKey("LevelInfo", &level));
        ASSERT_TRUE(reader.stringForKey("LevelPackInfo", &packs)) << "the other keys are sent";
        // More than one synchronize shows that both stays in the background sent, so the key was
        // met twice and a single log line means something.
        EXPECT_GT(device.store->syncs, 1);
        const std::string line = "cloud key 'LevelInfo' holds a later version's records";
        const size_t first = log.find(line);
        if (!c.kept) {
            EXPECT_EQ(first, std::string::npos) << log;
            // Two stars, not one: the text is the one from the second send, after the row was
            // raised.
            EXPECT_NE(level.find("L_DIG_TO_GOAL:2,U"), std::string::npos) << level;
            // A closing ';' means that the last record is whole, unlike in the text cut short.
            EXPECT_EQ(level.back(), ';');
            if (c.merged != nullptr) {
                EXPECT_NE(level.find(c.merged), std::string::npos) << level;
                EXPECT_EQ(levelRow("L_SANDBOX"), "3,1\n") << "the readable record merged";
            }
            continue;
        }
        EXPECT_EQ(level, c.text);
        EXPECT_NE(first, std::string::npos) << log;
        // The search starts one past the first find, so it would hit a second copy of the line.
        EXPECT_EQ(log.find(line, first + 1), std::string::npos) << "logged once\n" << log;

        // This version's text again: the next fetch merges it and the send writes this version's text.
        {
            FolderKeyValueStore other(cloud.path(), &device.queue);
            other.setString("LevelInfo", "L_SANDBOX:2,U,1,900,;");
            other.synchronize();
        }
        // The local progress is moved on once more, so the third star in the written text can only
        // come from the send below.
        ASSERT_TRUE(device.db.run("UPDATE LevelInfo SET Stars = 3 WHERE Name = 'L_DIG_TO_GOAL';"));
        device.delegate.applicationWillEnterForeground();
        device.background();
        ASSERT_TRUE(reader.stringForKey("LevelInfo", &level));
        EXPECT_NE(level.find("L_DIG_TO_GOAL:3,U"), std::string::npos) << level;
        EXPECT_NE(level.find("L_SANDBOX:"), std::string::npos) << level;
    }
}

// A cloud that changes under every read while the player's own progress
// moves on too (another device and this one both playing) would keep fetch,
// merge and send calling each other; the cycle is cut.
class RestlessStore : public Tovik::CloudKeyValueStore {
public:
    explicit RestlessStore(TestSupport::TestDatabase& db) : mDb(db) {}
    bool stringForKey(const std::string& key, std::string* value) override {
        // The other keys are reported as absent, so the level text is the only one that changes
        // from read to read.
        if (key != "LevelInfo") return false;
        // A read alters both sides: the local best score rises by one and the text gets the next
        // number, "L_GOAL_BASIN:0,U,1,0,;" first and then the same with 2. A comparison made after
        // a read therefore finds something new again.
        mDb.run("UPDATE LevelInfo SET BestScore = BestScore + 1 WHERE Name = 'L_SANDBOX';");
        *value = "L_GOAL_BASIN:0,U," + std::to_string(++reads) + ",0,;";
        return true;
    }
    // Writes are counted and dropped, so a text that was sent does not come back on the next read
    // and the two sides cannot come to agree.
    void setString(const std::string&, const std::string&) override { ++sets; }
    bool synchronize() override { return true; }
    TestSupport::TestDatabase& mDb;
    int reads = 0;
    int sets = 0;
};

TEST(CloudCopyTest, ACloudThatNeverSettlesIsSentToAtMostThreeTimesPerFetch) {
    TestSupport::TestDatabase db;
    ASSERT_TRUE(db.openShipped("UPDATE Settings SET Value = 1 WHERE Name = 'CloudSync';"));
    PlayerDataSerializer::resetAll();
    TestSupport::TempDir library;
    auto store = std::make_shared<RestlessStore>(db);
    TovikGameViewController controller{nullptr, nullptr, {"", library.path()}};
    controller.setCloudStore(store);
    controller.initiCloudAvailability();
    controller.getRemotePlayerData();
    EXPECT_EQ(controller.cloudSendsThisCall(), TovikGameViewController::kMaxCloudSendsPerCall);
    // A send writes all six keys, so sets is six times the number of sends: 18 for a limit of 3.
    EXPECT_EQ(store->sets, 6 * TovikGameViewController::kMaxCloudSendsPerCall);
    // The next call starts its own count.
    controller.getRemotePlayerData();
    // The store's count runs on over both calls, so twice the first figure means that the second
    // call was again allowed the full number of sends.
    EXPECT_EQ(store->sets, 12 * TovikGameViewController::kMaxCloudSendsPerCall);
    PlayerDataSerializer::resetAll();
}

}  // namespace
