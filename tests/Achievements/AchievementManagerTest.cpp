/*
 * Tests the achievement manager against a real SQLite file: loading rows, reporting progress,
 * listing for publishing, resetting and resending. The fixture writes a three-row table with plain
 * SQLite calls, reopens the file through DatabaseManager and loads the manager from it. The effect
 * of a report can then be seen in four places: the stored row, the manager's copy in memory, the
 * message an UnlockRecorder hears and the notice a NoticeRecorder gets. Manager, text tables, log
 * level and open database are shared state, so SetUp prepares them before each test and TearDown
 * releases or restores what must not carry over.
 */
#include "Achievements/AchievementManager.h"

#include "Achievements/Message_AchievementUnlocked.h"
#include "Messaging/MessageReceiver.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace Quendal;

namespace {

// Opening, loading, the direct queries and closing must all use this one key, or they would not
// meet on the same database.
const int KEY = MAIN_DATABASE_ID;

// Hears broadcasts as a registered receiver, so a test has to create it before the report it wants
// to observe. It registers for MC_ALL and therefore filters by both message ID and category.
class UnlockRecorder : public MessageReceiver {
public:
    UnlockRecorder() : MessageReceiver(MC_ALL) {}
    bool messageRx(const Message& message) override {
        if (message.mID == Message_AchievementUnlocked::MID_AchievementUnlocked && message.mCategory == MC_GENERAL) {
            mUnlocks.emplace_back(message.mProperties["ach_identifier"].asString(),
                                  message.mProperties["ach_percent"].asFloat());
        }
        return false;
    }
    std::vector<std::pair<std::string, float>> mUnlocks;
};

struct NoticeRecorder {
    void onNotice(void* data) {
        // The parameters are copied by value, so a test can read them after the callback has
        // returned.
        mNotices.push_back(*static_cast<AchievementManager::AchievementNotificationParameters*>(data));
    }
    std::vector<AchievementManager::AchievementNotificationParameters> mNotices;
};

class AchievementManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log threshold is static, so the old value is kept for TearDown to put back.
        mSavedSeverity = Logger::mMinimalSeverityToLog;
        Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
        ASSERT_FALSE(mFolder.empty());
        const std::string path = mFolder + "/tovik.db";
        sqlite3* database = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &database));
        // Rows go in with sorting groups 3, 1, 2, so insertion order cannot pass for sorted order.
        // The doubled quote is SQL escaping: the stored ID is ACH_O'QUOTE. Only ACH_FIRST starts
        // with progress, at 100.
        ASSERT_EQ(SQLITE_OK,
                  sqlite3_exec(database,
                               "CREATE TABLE Achievements (ID TEXT, Hidden INTEGER, PreEarnedDescription TEXT,"
                               " EarnedDescription TEXT, Image TEXT, Points INTEGER, PercentComplete REAL,"
                               " SortingGroup INTEGER, FacebookDescription TEXT, LevelFile TEXT);"
                               "INSERT INTO Achievements VALUES ('ACH_LATE', 1, 'LATE_PRE', 'LATE_DONE', 'late.png',"
                               " 20, 0, 3, 'Late on the wall', NULL);"
                               "INSERT INTO Achievements VALUES ('ACH_FIRST', 0, 'FIRST_PRE', 'FIRST_DONE',"
                               " 'first.png', 10, 100, 1, 'First on the wall', NULL);"
                               "INSERT INTO Achievements VALUES ('ACH_O''QUOTE', 0, 'Q_PRE', 'Q_DONE',"
                               " '../../secret.png', 5, 0, 2, '', NULL);",
                               nullptr, nullptr, nullptr));
        // The setup connection is finished before DatabaseManager opens the same file under KEY.
        sqlite3_close(database);
        ASSERT_TRUE(DatabaseManager::openDatabase(path, KEY));

        TextManager::clearTables();
        TextManager::mCurrentLanguage = ENGLISH_NTSC;
        // Of the three achievements only ACH_LATE gets a title here; ACH_O'QUOTE has none, which
        // lets a test see the text used for a missing entry.
        TextManager::mDictionary[ENGLISH_NTSC]["ACHIEVEMENT_UNLOCKED_PREFIX"] = "Unlocked:";
        TextManager::mDictionary[ENGLISH_NTSC]["ACH_LATE"] = "Better Late";

        mManager = AchievementManager::getInstancePtr();
        mManager->mImageFolder = "/Tovik/Textures/Achievements/";
        // The callback must be in place before a test reports with notify set; it points into this
        // fixture object.
        mManager->mNoticeCallback = makeCallback(&mNotices, &NoticeRecorder::onNotice);
        mManager->loadAchievements(KEY, "Achievements");
    }

    void TearDown() override {
        // The manager is not destroyed with the fixture, so its callback has to be dropped before
        // mNotices goes away.
        mManager->mNoticeCallback = SharedPtr<Callback>();
        DatabaseManager::closeDatabase(KEY);
        TextManager::clearTables();
        Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // Reads the row with its own query, so a test sees what was written and not what the manager
    // remembers. The ID is bound as a parameter, so a quote in it needs no escaping. A missing row
    // gives -100, which no test expects.
    static float storedPercent(const std::string& id) {
        DatabaseIterator row(KEY, "PercentComplete", "Achievements", "ID = ?", {DatabaseValue(id)});
        return row.next() ? row.getFloatAtIndex(0) : -100.0f;
    }

    int mSavedSeverity = 0;
    TestSupport::TempDir mDir;
    // Initialised from mDir, so it must stay declared after it: members are constructed in
    // declaration order.
    const std::string mFolder = mDir.path();
    AchievementManager* mManager = nullptr;
    NoticeRecorder mNotices;
};

TEST_F(AchievementManagerTest, LoadsRowsInSortingOrder) {
    const std::vector<Achievement>& all = mManager->getAchievements();
    ASSERT_EQ(3u, all.size());
    EXPECT_EQ("ACH_FIRST", all[0].mID);
    EXPECT_EQ("ACH_O'QUOTE", all[1].mID);
    EXPECT_EQ("ACH_LATE", all[2].mID);

    const Achievement* late = mManager->getAchievement("ACH_LATE");
    ASSERT_NE(nullptr, late);
    EXPECT_EQ("LATE_PRE", late->mPreEarnedDescription);
    EXPECT_EQ("LATE_DONE", late->mEarnedDescription);
    EXPECT_EQ("Late on the wall", late->mSocialDescription);
    EXPECT_EQ("/Tovik/Textures/Achievements/late.png", late->mImage);
    EXPECT_EQ(20, late->mPoints);
    EXPECT_TRUE(late->mHidden);
    EXPECT_FLOAT_EQ(100.0f, mManager->getAchievement("ACH_FIRST")->mPercentComplete);
    // The refused name leaves the folder alone as the image path; the row itself still loads.
    EXPECT_EQ("/Tovik/Textures/Achievements/", mManager->getAchievement("ACH_O'QUOTE")->mImage)
        << "an image name that climbs out of the folder is refused";
    EXPECT_EQ(nullptr, mManager->getAchievement("ACH_NONE"));
}

TEST_F(AchievementManagerTest, ReportStoresBroadcastsAndRefusesUnchanged) {
    UnlockRecorder recorder;

    // Each channel is checked right after the call, so storing, broadcasting and the notice all
    // have to be done before reportAchievement returns.
    EXPECT_TRUE(mManager->reportAchievement("ACH_LATE", 50.0f, true));
    EXPECT_FLOAT_EQ(50.0f, storedPercent("ACH_LATE"));
    EXPECT_FLOAT_EQ(50.0f, mManager->getAchievement("ACH_LATE")->mPercentComplete);
    ASSERT_EQ(1u, recorder.mUnlocks.size());
    EXPECT_EQ("ACH_LATE", recorder.mUnlocks[0].first);
    EXPECT_FLOAT_EQ(50.0f, recorder.mUnlocks[0].second);
    ASSERT_EQ(1u, mNotices.mNotices.size());
    // The text is the prefix entry, a space and the entry found under the achievement's ID.
    EXPECT_EQ("Unlocked: Better Late", mNotices.mNotices[0].text);
    EXPECT_FLOAT_EQ(3.0f, mNotices.mNotices[0].duration);

    EXPECT_FALSE(mManager->reportAchievement("ACH_LATE", 50.0f, true)) << "unchanged";
    EXPECT_FALSE(mManager->reportAchievement("ACH_NONE", 10.0f, true)) << "unknown";
    EXPECT_EQ(1u, recorder.mUnlocks.size());
    EXPECT_EQ(1u, mNotices.mNotices.size());

    // Lower progress is a change like any other; without notify only the notice is skipped.
    EXPECT_TRUE(mManager->reportAchievement("ACH_LATE", 33.3f, false));
    EXPECT_FLOAT_EQ(33.3f, storedPercent("ACH_LATE"));
    EXPECT_EQ(2u, recorder.mUnlocks.size());
    EXPECT_EQ(1u, mNotices.mNotices.size());
    EXPECT_FLOAT_EQ(0.0f, storedPercent("ACH_O'QUOTE"));
    EXPECT_FLOAT_EQ(100.0f, storedPercent("ACH_FIRST")) << "only the reported row is written";
}

TEST_F(AchievementManagerTest, IdWithQuoteIsWrittenToItsOwnRow) {
    EXPECT_TRUE(mManager->reportAchievement("ACH_O'QUOTE", 100.0f, true));
    EXPECT_FLOAT_EQ(100.0f, storedPercent("ACH_O'QUOTE"));
    // With no dictionary entry for the ID, the title part is the ID itself followed by *S*.
    EXPECT_EQ("Unlocked: ACH_O'QUOTE*S*", mNotices.mNotices.at(0).text);
}

// Listing does not depend on the notify flag: ACH_LATE is reported without it and is listed. The
// list keeps the order of the reports; sorting groups would put ACH_O'QUOTE (2) before ACH_LATE
// (3).
TEST_F(AchievementManagerTest, ReportedAchievementsAreListedForPublishing) {
    mManager->reportAchievement("ACH_LATE", 100.0f, false);
    // The table already holds 100 for this row, so the report changes nothing.
    mManager->reportAchievement("ACH_FIRST", 100.0f, false);  // unchanged: not listed
    mManager->reportAchievement("ACH_O'QUOTE", 100.0f, true);
    const std::vector<Achievement*>& listed = mManager->getCompletedAchievementsToPublishToFacebook();
    ASSERT_EQ(2u, listed.size());
    EXPECT_EQ("ACH_LATE", listed[0]->mID);
    EXPECT_EQ("ACH_O'QUOTE", listed[1]->mID);
    mManager->clearCompletedAchievementsToPublishToFacebook();
    EXPECT_TRUE(mManager->getCompletedAchievementsToPublishToFacebook().empty());
}

TEST_F(AchievementManagerTest, ResetAndResendToPlatform) {
    UnlockRecorder recorder;
    mManager->reportAchievement("ACH_LATE", 40.0f, false);
    // Drops the broadcast of the 40 percent report itself, so the count below covers only the
    // resend.
    recorder.mUnlocks.clear();

    mManager->sendAchievementsToPlatform();
    ASSERT_EQ(2u, recorder.mUnlocks.size()) << "only achievements with progress, in id order";
    EXPECT_EQ("ACH_FIRST", recorder.mUnlocks[0].first);
    EXPECT_EQ("ACH_LATE", recorder.mUnlocks[1].first);

    recorder.mUnlocks.clear();
    mManager->resetAchievementProgress();
    EXPECT_TRUE(recorder.mUnlocks.empty()) << "a reset announces nothing";
    for (const char* id : {"ACH_FIRST", "ACH_LATE", "ACH_O'QUOTE"}) {
        EXPECT_FLOAT_EQ(0.0f, storedPercent(id)) << id;
        EXPECT_FLOAT_EQ(0.0f, mManager->getAchievement(id)->mPercentComplete) << id;
    }
    // With every percentage back at 0, a resend has nothing left to announce.
    mManager->sendAchievementsToPlatform();
    EXPECT_TRUE(recorder.mUnlocks.empty());
}

TEST_F(AchievementManagerTest, MissingDatabaseLoadsNothingAndLostWriteKeepsMemory) {
    // The connection goes away after loading: progress still counts in memory.
    DatabaseManager::closeDatabase(KEY);
    // True here means the progress was accepted in memory; the row can't be written with the
    // connection closed.
    EXPECT_TRUE(mManager->reportAchievement("ACH_LATE", 70.0f, false));
    EXPECT_FLOAT_EQ(70.0f, mManager->getAchievement("ACH_LATE")->mPercentComplete);

    // Loading without a database empties the manager instead of keeping the old rows, so the
    // report below fails because its ID is now unknown.
    mManager->loadAchievements(KEY, "Achievements");
    EXPECT_TRUE(mManager->getAchievements().empty());
    EXPECT_TRUE(mManager->getCompletedAchievementsToPublishToFacebook().empty());
    EXPECT_FALSE(mManager->reportAchievement("ACH_LATE", 80.0f, true));
}

}  // namespace
