/*
 * Tests how PlayerDataSerializer turns the progress tables into six texts and merges such texts
 * back. Progress lives in three places here: the database rows, the serializer's own copy of the
 * records, and the achievements loaded into AchievementManager. initAndMergeLocalInfo takes the
 * rows into the copy, mergeRemoteInfo takes cloud texts into the copy and the rows, and the
 * serialize functions write the copy out. The copy outlives an open database, so a test that
 * changes databases or wants a clean start must call resetAll.
 */
#include "Achievements/AchievementManager.h"
#include "Data/GameDatabaseTestSupport.h"
#include "Data/PlayerDataSerializer.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

using Quendal::AchievementManager;
using Quendal::DatabaseIterator;
using Quendal::DatabaseManager;
using Quendal::Logger;
using Quendal::MAIN_DATABASE_ID;
using Tovik::PlayerDataSerializer;

namespace {

// Six cloud texts in the order mergeRemoteInfo takes them.
typedef std::array<std::string, 6> CloudTexts;

// These index a CloudTexts, and are also cast to PlayerDataSerializer::RecordKind below, so their
// order must agree with the merge arguments, with serialized() and with that enum.
enum { PACKS, LEVELS, ACHIEVEMENTS, COLLECTIBLES, CHALLENGES, EVIL_OBJECTS };

bool merge(const CloudTexts& t) { return PlayerDataSerializer::mergeRemoteInfo(t[0], t[1], t[2], t[3], t[4], t[5]); }

CloudTexts serialized() {
    return {PlayerDataSerializer::serializeLevelPackInfo(),    PlayerDataSerializer::serializeLevelInfo(),
            PlayerDataSerializer::serializeAchievementInfo(),  PlayerDataSerializer::serializeCollectibleInfo(),
            PlayerDataSerializer::serializeChallengeInfo(),    PlayerDataSerializer::serializeEvilObjectInfo()};
}

// The other five texts stay empty. An empty text changes nothing, so the result of merging this
// array depends on the one text alone.
CloudTexts only(int which, const std::string& text) {
    CloudTexts texts;
    texts[which] = text;
    return texts;
}

// Every progress column of the database as one text, to see what a merge wrote.
std::string progressOf(const std::string& sql) {
    // Only column 0 is read, so a query has to join its columns into one. The newline ends each
    // row, which lets a test search for a complete row such as "LP_TWO:1\n".
    DatabaseIterator rows(MAIN_DATABASE_ID, sql);
    std::string text;
    while (rows.next()) text += rows.getStringAtIndex(0) + "\n";
    return text;
}

// Every query is ordered by its key, so two results are equal exactly when the listed values are,
// whatever order the rows are stored in.
std::string progress() {
    return progressOf("SELECT PackName || ':' || Unlocked FROM LevelPackInfo ORDER BY PackName") +
           progressOf("SELECT Name || ':' || Stars || ',' || Unlocked || ',' || TimesFinished || ',' || BestScore || "
                      "',' || CollectibleFound FROM LevelInfo ORDER BY Name") +
           progressOf("SELECT ID || ':' || PercentComplete FROM Achievements ORDER BY ID") +
           progressOf("SELECT BaseName || ':' || Unlocked || HasViewed FROM CollectibleInfo ORDER BY BaseName") +
           progressOf("SELECT ID || ':' || Completed FROM ZorbChallengeInfo ORDER BY ID") +
           progressOf("SELECT Basename || ':' || Unlocked || HasViewed FROM EvilObjectInfo ORDER BY Basename");
}

// Gives stars, unlocked, finishes, best score and find, joined by commas in the field order of a
// level record. A missing level gives "(none)", which no stored row can look like.
std::string levelRow(const std::string& name) {
    DatabaseIterator row(MAIN_DATABASE_ID,
                         "SELECT Stars || ',' || Unlocked || ',' || TimesFinished || ',' || BestScore || ',' || "
                         "CollectibleFound FROM LevelInfo WHERE Name = ?",
                         Quendal::DatabaseValues{Quendal::DatabaseValue(name)});
    return row.next() ? row.getStringAtIndex(0) : "(none)";
}

// A missing achievement gives -1, so it can't be mistaken for one that stands at 0 percent.
double percentOf(const std::string& id) {
    DatabaseIterator row(MAIN_DATABASE_ID, "PercentComplete", "Achievements", "ID = ?",
                         Quendal::DatabaseValues{Quendal::DatabaseValue(id)});
    return row.next() ? row.getFloatAtIndex(0) : -1.0;
}

// A copy of the built database per test, with some progress stored.
class PlayerDataSerializerTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlayerDataSerializer::resetAll();
        ASSERT_TRUE(open("a.db", ""));
    }
    // The fixture's members are destroyed after TearDown, so the database is closed before mDir
    // goes away.
    void TearDown() override {
        DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
        PlayerDataSerializer::resetAll();
    }

    // Closes first because every database here is opened under the same id, and loops reopen the
    // same file name. The achievements are loaded again because AchievementManager is a singleton
    // and would otherwise still hold those of the previous database. The serializer's copy isn't
    // touched; callers reset it themselves.
    bool open(const std::string& name, const std::string& sql) {
        DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
        if (!TestSupport::openBuiltDatabaseCopy(mDir / name, sql)) return false;
        AchievementManager::getInstancePtr()->loadAchievements(MAIN_DATABASE_ID, "Achievements");
        return true;
    }

    TestSupport::TempDir mDir;
};

TEST_F(PlayerDataSerializerTest, SkipsRecordsThatAreNotOneKeyAndOneValue) {
    const std::string before = progress();
    // Each malformed text is tried as each of the six kinds. It covers no record at all, a key
    // without a value, one colon too many, and a colon with nothing on either side.
    for (const char* text : {"", ";", ";;", "LP_TWO", "LP_TWO:U:U;", ":", "a:b:c;1:C:x"}) {
        for (int which = PACKS; which <= EVIL_OBJECTS; ++which) {
            EXPECT_FALSE(merge(only(which, text))) << which << " '" << text << "'";
        }
    }
    // The copy must stay empty as well as the rows: a bad record kept there would be sent out
    // again by the next serialisation.
    EXPECT_EQ(CloudTexts(), serialized());
    EXPECT_EQ(before, progress());
}

TEST_F(PlayerDataSerializerTest, LevelRecordsRaiseTheirRowAndRefuseWhatNoGameStores) {
    // Each case merges one record into a row holding 1 star, locked, 2 finishes, score 5000 and
    // the find in stored. In "2,u,0x10,6000,0" the 2, 16 and 6000 each beat the row, u leaves it
    // locked, and the find 0 counts as none, giving "2,0,16,6000,COLL_LANTERN". A record may stop
    // after the finish count, and the score then keeps its value.
    const struct {
        const char* record;
        // What merge returns. It is true as well when only the serializer's copy changed:
        // "0,u,0,0,COLL_BELL" leaves the row alone but is still new to a copy that was just
        // emptied.
        bool changed;
        const char* row;  // L_SANDBOX afterwards
        // Tells a refused value, which is logged, from a key that matches no row, which is dropped
        // silently.
        bool logged;
        const char* stored = "COLL_LANTERN";  // the row's find before the merge
    } cases[] = {
        {.record = "L_SANDBOX:3,U,7", .changed = true, .row = "1,0,2,5000,COLL_LANTERN", .logged = false},
        {.record = "L_SANDBOX:3,U,7,900", .changed = true, .row = "3,1,7,5000,COLL_LANTERN", .logged = false},
        {.record = "L_SANDBOX:2,u,0x10,6000,0", .changed = true, .row = "2,0,16,6000,COLL_LANTERN", .logged = false},
        // A level holds one find: another device's fills it only where this one has none.
        {.record = "L_SANDBOX:0,u,0,0,COLL_BELL", .changed = true, .row = "1,0,2,5000,COLL_LANTERN", .logged = false},
        {.record = "L_SANDBOX:0,u,0,0,COLL_BELL", .changed = true, .row = "1,0,2,5000,COLL_BELL", .logged = false,
         .stored = ""},
        {.record = "L_SANDBOX:0,u,0,0,COLL_BELL", .changed = true, .row = "1,0,2,5000,COLL_BELL", .logged = false,
         .stored = "0"},
        {.record = "L_SANDBOX:0,u,0,0,0", .changed = true, .row = "1,0,2,5000,", .logged = false, .stored = ""},
        {.record = "L_SANDBOX:300,U,7,900,x", .changed = false, .row = "1,0,2,5000,COLL_LANTERN", .logged = true},
        {.record = "L_SANDBOX:-1,U,7,900,x", .changed = false, .row = "1,0,2,5000,COLL_LANTERN", .logged = true},
        {.record = "L_SANDBOX:2,U,-7,900,x", .changed = false, .row = "1,0,2,5000,COLL_LANTERN", .logged = true},
        {.record = "L_SANDBOX:2,U,7,-1,x", .changed = false, .row = "1,0,2,5000,COLL_LANTERN", .logged = true},
        {.record = "L_SANDBOX:2,U,7,99999999999,x", .changed = false, .row = "1,0,2,5000,COLL_LANTERN",
         .logged = true},
        // A key is bound, never written into the statement: this one names no level.
        {.record = "L_SANDBOX' OR '1'='1:3,U,9,9,x", .changed = false, .row = "1,0,2,5000,COLL_LANTERN",
         .logged = false},
        // A later version's record, with a field this one does not write.
        {.record = "L_SANDBOX:3,U,7,900,COLL_BELL,9", .changed = false, .row = "1,0,2,5000,COLL_LANTERN",
         .logged = true},
        // Finish counts up to the stated bound and not one more.
        {.record = "L_SANDBOX:2,U,1000000,900,0", .changed = true, .row = "2,1,1000000,5000,COLL_LANTERN",
         .logged = false},
        {.record = "L_SANDBOX:2,U,1000001,900,0", .changed = false, .row = "1,0,2,5000,COLL_LANTERN", .logged = true},
        // A collectible text that names no item of the game stays out of the row.
        {.record = "L_SANDBOX:2,U,7,900,\x01\x7fraw", .changed = true, .row = "2,1,7,5000,", .logged = false,
         .stored = ""},
        {.record = "L_SANDBOX:2,U,7,900,EVIL_KETTLE", .changed = true, .row = "2,1,7,5000,", .logged = false,
         .stored = ""},
        {.record = "L_SANDBOX:2,U,7,900,Kettle", .changed = true, .row = "2,1,7,5000,Kettle", .logged = false,
         .stored = ""},
        {.record = "L_SANDBOX:2,U,7,900,AGENTS_RADIO", .changed = true, .row = "2,1,7,5000,AGENTS_RADIO",
         .logged = false, .stored = ""},
    };
    // Read once before the loop: every case starts from the same built database and its UPDATE
    // names only L_SANDBOX, so the other rows must give this same text each time.
    const std::string othersSql =
        "SELECT Name || Stars || Unlocked || TimesFinished || BestScore || CollectibleFound FROM LevelInfo "
        "WHERE Name != 'L_SANDBOX' ORDER BY ID";
    const std::string others = progressOf(othersSql);
    const int savedSeverity = Logger::mMinimalSeverityToLog;
    // The refusals have to reach the log for the search for "refused" below, so the threshold is
    // set to errors here and put back after the loop.
    Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
    for (const auto& c : cases) {
        ASSERT_TRUE(open("a.db", ""));  // a fresh copy: the row as stored above
        ASSERT_TRUE(DatabaseManager::queryDatabase(
            MAIN_DATABASE_ID, "UPDATE LevelInfo SET Stars = 1, TimesFinished = 2, BestScore = 5000, "
                              "CollectibleFound = '" + std::string(c.stored) + "' WHERE Name = 'L_SANDBOX'"));
        // Without this the copy would still hold the larger values of an earlier case, and both
        // the result and the row would depend on the order of the cases.
        PlayerDataSerializer::resetAll();
        // Capturing starts after the setup, so only what the merge itself writes is searched.
        testing::internal::CaptureStderr();
        EXPECT_EQ(c.changed, merge(only(LEVELS, std::string(c.record) + ";"))) << c.record;
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.row, levelRow("L_SANDBOX")) << c.record;
        EXPECT_EQ(c.logged, log.find("refused") != std::string::npos) << c.record << "\n" << log;
        EXPECT_EQ(others, progressOf(othersSql)) << c.record << ": no other row changes";
    }
    Logger::mMinimalSeverityToLog = savedSeverity;
}

// Which cloud texts show a later version's records, which the shell then
// leaves in the cloud: only a level record with more fields than this
// version writes. A text cut short, a record of another shape and a value
// out of range are this version's, damaged; what could be read still merges.
// The verdict is per kind and lasts until the next merge of that kind.
TEST_F(PlayerDataSerializerTest, OnlyALevelRecordWithMoreFieldsMarksItsTextAsALaterVersions) {
    // A level record has five fields: stars, unlocked, finishes, score and find. A sixth, as in
    // "3,U,7,900,COLL_BELL,future", marks the text as a later version's, while 4 stars in five
    // fields are just refused. The final semicolon may be missing: "L_SANDBOX:1,U,1,1," still
    // reads as a whole record, but "LP_THR" has no value and is dropped.
    const struct {
        int which;
        const char* text;
        bool later;
        const char* merged;  // the kind's serialisation afterwards; nullptr: not checked
    } cases[] = {
        {.which = PACKS, .text = "", .later = false, .merged = ""},
        {.which = PACKS, .text = "LP_TWO:U;LP_THREE:u;", .later = false, .merged = nullptr},
        {.which = PACKS, .text = "LP_TWO:U;LP_THR", .later = false, .merged = "LP_TWO:U;"},
        {.which = COLLECTIBLES, .text = "COLL_MAP:UV;\x01\x02;", .later = false, .merged = "COLL_MAP:UV;"},
        {.which = COLLECTIBLES, .text = "COLL_MAP:UV;a:b:c;", .later = false, .merged = "COLL_MAP:UV;"},
        {.which = LEVELS, .text = "L_SANDBOX:3,U,7,900,COLL_BELL;", .later = false, .merged = nullptr},
        {.which = LEVELS, .text = "L_SANDBOX:3,U,7,900,COLL_BELL,future;", .later = true, .merged = ""},
        {.which = LEVELS, .text = "L_SANDBOX:4,U,7,900,;", .later = false, .merged = ""},
        {.which = LEVELS, .text = "L_SANDBOX:1,U,1,1,", .later = false, .merged = "L_SANDBOX:1,U,1,1,;"},
        // A record naming no level here is left out, whatever its shape.
        {.which = LEVELS, .text = "L_GONE:3,U,7,900,COLL_BELL,future;", .later = false, .merged = ""},
        {.which = ACHIEVEMENTS, .text = "ACH_ONE_BONUS:300;", .later = false, .merged = ""},
        {.which = CHALLENGES, .text = "2:C;", .later = false, .merged = nullptr},
    };
    const int savedSeverity = Logger::mMinimalSeverityToLog;
    // Several cases hold values that are refused. The log isn't examined in this test, so the
    // threshold is raised to keep those messages out of the output.
    Logger::mMinimalSeverityToLog = Logger::SEV_FATAL;
    for (const auto& c : cases) {
        PlayerDataSerializer::resetAll();
        // The result is ignored because the database isn't reopened between cases: rows raised by
        // an earlier case stay raised. The serialisation checked below comes from the copy alone,
        // which was just emptied, so it shows this case's records only.
        merge(only(c.which, c.text));
        // Goes through all six kinds, so a mark set on the wrong kind fails just like a missing
        // one.
        for (int kind = PACKS; kind <= EVIL_OBJECTS; ++kind) {
            EXPECT_EQ(PlayerDataSerializer::isRemoteOfLaterVersion(PlayerDataSerializer::RecordKind(kind)),
                      kind == c.which && c.later)
                << c.text << " kind " << kind;
        }
        if (c.merged != nullptr) {
            EXPECT_EQ(serialized()[c.which], c.merged) << c.text;
        }
    }
    merge(only(LEVELS, "L_SANDBOX:3,U,7,900,COLL_BELL,future;"));
    // The mark has to be there first, or the check after the next merge would pass without having
    // seen it cleared.
    ASSERT_TRUE(PlayerDataSerializer::isRemoteOfLaterVersion(PlayerDataSerializer::RK_LEVELS));
    merge(only(LEVELS, "L_SANDBOX:3,U,7,900,COLL_BELL;"));
    EXPECT_FALSE(PlayerDataSerializer::isRemoteOfLaterVersion(PlayerDataSerializer::RK_LEVELS))
        << "this version's text again";
    merge(only(LEVELS, "L_SANDBOX:3,U,7,900,COLL_BELL,future;"));
    PlayerDataSerializer::resetAll();
    EXPECT_FALSE(PlayerDataSerializer::isRemoteOfLaterVersion(PlayerDataSerializer::RK_LEVELS)) << "forgotten by resetAll";
    Logger::mMinimalSeverityToLog = savedSeverity;
}

// A record naming no row of this device (a pack not installed here, another
// catalogue's level, filler) is left out of the copy, so what this device
// sends is its own progress and fits the store whatever another device wrote.
TEST_F(PlayerDataSerializerTest, ARecordNewToTheCopyStillReachesItsRowAndOneNamingNoRowHereIsLeftOut) {
    // Hostile keys are bound like any other: they match no row.
    EXPECT_TRUE(merge({"LP_TWO:U;LP_THREE:;LP_GONE:U;LP_X' OR '1'='1:U;",
                       "L_SANDBOX:2,U,3,400,COLL_BELL;L_GONE:3,U,1,1,x;L_GONE_LATER:3,U,1,1,x,7;",
                       "ACH_CONFIDENCE:10;ACH_GONE:40;", "COLL_MAP:UV;COLL_BELL:uV;C' OR '1'='1:UV;",
                       "0x2:C;99:C;-1:C;", "Kettle:Uv;E' OR '1'='1:UV;"}));
    // The copy holds one record per key that has a row here, in key order, so COLL_BELL comes
    // before COLL_MAP although it arrived second. LP_THREE has an empty value and gives no record.
    // The challenge key 0x2 is read as a number and written back as 2, while 99 and -1 match no
    // challenge.
    EXPECT_EQ(serialized(), (CloudTexts{"LP_TWO:U;", "L_SANDBOX:2,U,3,400,COLL_BELL;", "ACH_CONFIDENCE:10;",
                                        "COLL_BELL:uV;COLL_MAP:UV;", "2:C;", "Kettle:Uv;"}));
    EXPECT_FALSE(PlayerDataSerializer::isRemoteOfLaterVersion(PlayerDataSerializer::RK_LEVELS))
        << "a later version's shape on a record naming no level marks nothing";
    // The built database has seven packs unlocked and LP_TWO makes eight, so neither LP_THREE nor
    // the keys without a row unlocked anything.
    EXPECT_EQ(8, DatabaseManager::sumColAsInt(MAIN_DATABASE_ID, "Unlocked", "LevelPackInfo", "")) << "one pack more";
    EXPECT_EQ("2,1,3,400,COLL_BELL", levelRow("L_SANDBOX"));
    EXPECT_EQ("LP_ONE:1\nLP_TWO:1\n", progressOf("SELECT PackName || ':' || Unlocked FROM LevelPackInfo WHERE "
                                                 "Unlocked = 1 AND PackName IN ('LP_ONE', 'LP_TWO', 'LP_THREE') ORDER BY ID"));
    // The two digits are Unlocked and HasViewed. COLL_BELL arrived as uV, viewed but not unlocked,
    // and must end as 01: the flags are merged separately.
    EXPECT_EQ("COLL_BELL:01\nCOLL_MAP:11\n", progressOf("SELECT BaseName || ':' || Unlocked || HasViewed FROM "
                                                        "CollectibleInfo WHERE Unlocked + HasViewed > 0 ORDER BY 1"));
    EXPECT_EQ("2\n7\n8\n9\n", progressOf("SELECT ID FROM ZorbChallengeInfo WHERE Completed = 1 ORDER BY ID"))
        << "2 merged; 7 to 9 ship won";
    // RADIO is unlocked in the built database already; only Kettle comes from the merge.
    EXPECT_EQ("Kettle:10\nRADIO:10\n", progressOf("SELECT Basename || ':' || Unlocked || HasViewed FROM "
                                                  "EvilObjectInfo WHERE Unlocked + HasViewed > 0 ORDER BY 1"));
    // LP_TWO and challenge 2 are in the copy already, and the other keys have no row. Dropped
    // records must not count as a change, or every fetch would report one.
    EXPECT_FALSE(merge({"LP_TWO:U;LP_GONE:U;", "L_GONE:3,U,1,1,x;", "", "", "2:C;99:C;", ""}))
        << "nothing new the second time";
}

// A level holds one find. Another device's find fills it where this device
// has none, and never replaces one it has, in the row or in the copy it
// sends, whether the tables are read before the first fetch or after; a text
// that names no item of the game reaches neither. Merging the same text
// again changes nothing, so two devices with different finds settle.
TEST_F(PlayerDataSerializerTest, AFindIsTakenFromTheCloudOnlyWhereThisDeviceHasNone) {
    const struct {
        const char* name;
        const char* stored;  // L_SANDBOX's find on this device
        const char* cloud;   // the find of the cloud's record
        bool fetchFirst;     // the first fetch merges before the tables are read
        const char* after;   // the row's find and the copy's afterwards
    } cases[] = {
        {.name = "two finds", .stored = "COLL_COMPASS", .cloud = "COLL_SPYGLASS", .fetchFirst = false,
         .after = "COLL_COMPASS"},
        {.name = "two finds, fetched first", .stored = "COLL_COMPASS", .cloud = "COLL_SPYGLASS", .fetchFirst = true,
         .after = "COLL_COMPASS"},
        {.name = "none here", .stored = "", .cloud = "COLL_SPYGLASS", .fetchFirst = false, .after = "COLL_SPYGLASS"},
        {.name = "none here, fetched first", .stored = "0", .cloud = "COLL_SPYGLASS", .fetchFirst = true,
         .after = "COLL_SPYGLASS"},
        {.name = "none there", .stored = "COLL_COMPASS", .cloud = "0", .fetchFirst = true, .after = "COLL_COMPASS"},
        {.name = "no item", .stored = "", .cloud = "COLL_NOTHING", .fetchFirst = true, .after = ""},
    };
    const int savedSeverity = Logger::mMinimalSeverityToLog;
    Logger::mMinimalSeverityToLog = Logger::SEV_FATAL;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(open("a.db", "UPDATE LevelInfo SET Stars = 1, TimesFinished = 1, CollectibleFound = '" +
                                     std::string(c.stored) + "' WHERE Name = 'L_SANDBOX';"));
        // Each case reopens the database, but the copy would still carry the find of the case
        // before, and a find that is present is never replaced.
        PlayerDataSerializer::resetAll();
        const CloudTexts cloud = only(LEVELS, "L_SANDBOX:2,U,3,400," + std::string(c.cloud) + ";");
        // With fetchFirst the cloud text meets an empty copy and the tables are read afterwards.
        // Otherwise the copy already knows this device's find when the text arrives. Both orders
        // have to end the same.
        if (!c.fetchFirst) PlayerDataSerializer::initAndMergeLocalInfo();
        merge(cloud);
        PlayerDataSerializer::initAndMergeLocalInfo();
        const std::string found = std::string(",") + c.after;
        // The cloud's 2 stars and 3 finishes beat the stored 1 and 1, and the level is unlocked
        // with score 400. These numbers are the same in every case, so only the find differs.
        EXPECT_EQ(levelRow("L_SANDBOX"), "2,1,3,400" + found);
        const std::string levels = serialized()[LEVELS];
        // The semicolons on both sides pin the record from its key to the end of its find, so an
        // empty find has to appear as "400,;" and not as the start of a longer name.
        EXPECT_NE(levels.find(";L_SANDBOX:2,U,3,400" + found + ";"), std::string::npos) << levels;
        // A cloud find that lost to a stored one must not be reported as a change, although the
        // two texts still differ.
        EXPECT_FALSE(merge(cloud)) << "the same text again";
        EXPECT_FALSE(PlayerDataSerializer::initAndMergeLocalInfo()) << "the same tables again";
    }
    Logger::mMinimalSeverityToLog = savedSeverity;
}

TEST_F(PlayerDataSerializerTest, AchievementProgressIsWrittenBackOnlyOverASmallerPercentage) {
    // The starting values 10, 100 and 99 give one row well below its incoming value, one that is
    // complete, and one just short of that.
    ASSERT_TRUE(open("a.db", "UPDATE Achievements SET PercentComplete = 10 WHERE ID = 'ACH_CONFIDENCE';"
                             "UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_EFFICIENT_CUT';"
                             "UPDATE Achievements SET PercentComplete = 99 WHERE ID = 'ACH_PERSISTENCE';"));
    const int savedSeverity = Logger::mMinimalSeverityToLog;
    Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
    testing::internal::CaptureStderr();
    // Progress travels as a whole number from 0 to 255, each step being 0.3921569 percent. Both
    // 256 and -1 fall outside and are refused, and ACH_GONE names no achievement here. The valid
    // records in the same text must still be merged.
    EXPECT_TRUE(merge(only(ACHIEVEMENTS, "ACH_CONFIDENCE:128;ACH_EFFICIENT_CUT:255;ACH_PERSISTENCE:255;"
                                         "ACH_QUICK_FINISH:256;ACH_TEN_FILES:-1;ACH_GONE:40;")));
    const std::string log = testing::internal::GetCapturedStderr();
    Logger::mMinimalSeverityToLog = savedSeverity;

    // 128 steps make 128 * 0.3921569 = 50.196 percent, which is above the stored 10 and so is
    // written. The tolerance is there because the value was computed as a float and is read back
    // as a double.
    EXPECT_NEAR(50.19608307, percentOf("ACH_CONFIDENCE"), 1e-7);
    // The loaded achievement has to be raised together with its row, or the running game would go
    // on showing the old percentage.
    EXPECT_FLOAT_EQ(128 * 0.3921569f, AchievementManager::getInstancePtr()->getAchievement("ACH_CONFIDENCE")->mPercentComplete);
    EXPECT_EQ(100.0, percentOf("ACH_EFFICIENT_CUT")) << "a stored 100 is never rewritten";
    // 255 * 0.3921569 comes out as a float just above 100. It replaces the stored 99, but by plain
    // comparison it would also beat an exact 100, which is why the complete row above is checked
    // separately.
    EXPECT_NEAR(100.00000763, percentOf("ACH_PERSISTENCE"), 1e-7);
    EXPECT_EQ(0.0, percentOf("ACH_QUICK_FINISH"));
    EXPECT_EQ(0.0, percentOf("ACH_TEN_FILES"));
    EXPECT_NE(std::string::npos, log.find("'ACH_QUICK_FINISH' refused")) << log;
    EXPECT_NE(std::string::npos, log.find("'ACH_TEN_FILES' refused")) << log;
    EXPECT_EQ("ACH_CONFIDENCE:128;ACH_EFFICIENT_CUT:255;ACH_PERSISTENCE:255;",
              PlayerDataSerializer::serializeAchievementInfo())
        << "no achievement of this device's: left out";

    // 100 is below the 128 held in the copy, so nothing changes and the row keeps the percentage
    // it was given above.
    EXPECT_FALSE(merge(only(ACHIEVEMENTS, "ACH_CONFIDENCE:100;"))) << "the copy keeps the larger";
    EXPECT_NEAR(50.19608307, percentOf("ACH_CONFIDENCE"), 1e-7);
}

TEST_F(PlayerDataSerializerTest, LocalTablesBecomeRecordsInKeyOrderAndResetEmptiesThem) {
    ASSERT_TRUE(open("a.db", "UPDATE Achievements SET PercentComplete = 50 WHERE ID = 'ACH_CONFIDENCE';"
                             "UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_EFFICIENT_CUT';"
                             "UPDATE EvilObjectInfo SET HasViewed = 1 WHERE Basename = 'Lamp';"
                             "UPDATE ZorbChallengeInfo SET Completed = 1 WHERE ID = 3;"
                             "UPDATE LevelInfo SET Stars = 3, TimesFinished = 4, BestScore = 9000, "
                             "CollectibleFound = 'COLL_COMPASS' WHERE Name = 'L_GOAL_BASIN';"));
    EXPECT_TRUE(PlayerDataSerializer::initAndMergeLocalInfo());
    const CloudTexts texts = serialized();
    // Position 0 means that the text begins with these records. A capital letter stands for a flag
    // that is set and a small one for a flag that is not, so U is unlocked and u is locked.
    EXPECT_EQ(0u, texts[PACKS].find("LP_AGENTS_BONUS:U;LP_AGENTS_FOUR:u;LP_AGENTS_ONE:U;")) << texts[PACKS];
    // Levels never played are written too, with zeros and an empty find after the last comma.
    EXPECT_EQ(0u, texts[LEVELS].find("L_AGENTS_BONUS_PILLAR:0,u,0,0,;L_AGENTS_BONUS_SLOPE:0,u,0,0,;")) << texts[LEVELS];
    EXPECT_NE(std::string::npos, texts[LEVELS].find(";L_GOAL_BASIN:3,U,4,9000,COLL_COMPASS;")) << texts[LEVELS];
    // 50 percent lies at about 127.5 of 255 steps and is written as 127, so a percentage can lose
    // a little when it is sent. Achievements still at 0 get a record as well.
    EXPECT_EQ(0u, texts[ACHIEVEMENTS].find("ACH_ALL_BONUSES:0;ACH_ALL_FILES:0;ACH_CONFIDENCE:127;"
                                           "ACH_EFFICIENT_CUT:255;"))
        << texts[ACHIEVEMENTS];
    EXPECT_EQ("COLL_ANCHOR:uv;COLL_BELL:uv;COLL_BUCKET:uv;COLL_COMPASS:uv;COLL_CUP:uv;COLL_KETTLE:uv;COLL_LANTERN:uv;COLL_MAP:uv;"
              "COLL_SPYGLASS:uv;COLL_TROWEL:uv;",
              texts[COLLECTIBLES]);
    EXPECT_EQ("1:c;2:c;3:C;7:C;8:C;9:C;", texts[CHALLENGES]) << "7 to 9 ship won";
    // Lamp was only marked as viewed, so it reads uV; RADIO is unlocked in the built database but
    // not viewed, so it reads Uv.
    EXPECT_EQ("Bellows:uv;Clock:uv;Kettle:uv;Lamp:uV;RADIO:Uv;Toaster:uv;", texts[EVIL_OBJECTS]);
    EXPECT_FALSE(PlayerDataSerializer::initAndMergeLocalInfo()) << "nothing new the second time";

    PlayerDataSerializer::resetAll();
    EXPECT_EQ(CloudTexts(), serialized());
}

// Two installs trade their texts each way: both end at the better of every
// value, nothing is lowered, and trading again changes nothing.
TEST_F(PlayerDataSerializerTest, TwoDatabasesTradingTextsBothEndAtTheMaximum) {
    // Neither side is ahead everywhere: for L_SANDBOX this one has more stars and finishes, but
    // the other has the better score. Copying one side's whole row over the other would therefore
    // lose something.
    const std::string sideA =
        "UPDATE LevelPackInfo SET Unlocked = 1 WHERE PackName = 'LP_TWO';"
        "UPDATE LevelInfo SET Stars = 3, Unlocked = 1, TimesFinished = 9, BestScore = 100 WHERE Name = 'L_SANDBOX';"
        "UPDATE LevelInfo SET Stars = 1, Unlocked = 1, TimesFinished = 1, BestScore = 7000, "
        "CollectibleFound = 'COLL_LANTERN' WHERE Name = 'L_FIRST_GOAL';"
        "UPDATE Achievements SET PercentComplete = 50 WHERE ID = 'ACH_CONFIDENCE';"
        "UPDATE CollectibleInfo SET Unlocked = 1 WHERE BaseName = 'COLL_MAP';"
        "UPDATE ZorbChallengeInfo SET Completed = 1 WHERE ID = 1;"
        "UPDATE EvilObjectInfo SET HasViewed = 1 WHERE Basename = 'Clock';";
    const std::string sideB =
        "UPDATE LevelPackInfo SET Unlocked = 1 WHERE PackName = 'LP_ZORB_TWO';"
        "UPDATE LevelInfo SET Stars = 2, Unlocked = 1, TimesFinished = 2, BestScore = 900 WHERE Name = 'L_SANDBOX';"
        "UPDATE LevelInfo SET Stars = 2, Unlocked = 1, TimesFinished = 4, BestScore = 300 WHERE Name = 'L_FIRST_GOAL';"
        "UPDATE Achievements SET PercentComplete = 20 WHERE ID = 'ACH_CONFIDENCE';"
        "UPDATE Achievements SET PercentComplete = 100 WHERE ID = 'ACH_ALL_FILES';"
        "UPDATE CollectibleInfo SET HasViewed = 1 WHERE BaseName = 'COLL_MAP';"
        "UPDATE ZorbChallengeInfo SET Completed = 1 WHERE ID = 2;"
        "UPDATE EvilObjectInfo SET Unlocked = 1 WHERE Basename = 'Clock';";
    // Each side's own texts, from its own tables.
    ASSERT_TRUE(open("a.db", sideA));
    PlayerDataSerializer::initAndMergeLocalInfo();
    const CloudTexts textsA = serialized();
    // The serializer keeps a single copy whatever database is open. Without this reset the texts
    // of side B would already contain side A's progress.
    PlayerDataSerializer::resetAll();
    ASSERT_TRUE(open("b.db", sideB));
    PlayerDataSerializer::initAndMergeLocalInfo();
    const CloudTexts textsB = serialized();
    PlayerDataSerializer::resetAll();

    std::string merged[2];
    // Crossed on purpose: a.db receives the texts of B, and b.db those of A.
    const CloudTexts* other[2] = {&textsB, &textsA};
    const char* names[2] = {"a.db", "b.db"};
    for (int side = 0; side < 2; ++side) {
        DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
        // Opens the existing file directly, because the fixture's open() would start again from a
        // new copy of the built database and lose the side's own progress.
        ASSERT_TRUE(DatabaseManager::openDatabase(mDir / names[side], MAIN_DATABASE_ID));
        AchievementManager::getInstancePtr()->loadAchievements(MAIN_DATABASE_ID, "Achievements");
        PlayerDataSerializer::resetAll();
        // The side's own rows go into the copy first, as on a device that has read its tables
        // before it fetches.
        PlayerDataSerializer::initAndMergeLocalInfo();
        EXPECT_TRUE(merge(*other[side])) << names[side];
        EXPECT_FALSE(merge(*other[side])) << names[side] << ": a second merge changes nothing";
        merged[side] = progress();
        // Three stars and nine finishes come from side A and the score of 900 from side B, so each
        // field is decided on its own. Neither side has a find here, hence the newline right after
        // the last comma.
        EXPECT_NE(std::string::npos, merged[side].find("L_SANDBOX:3,1,9,900,\n")) << names[side];
        EXPECT_NE(std::string::npos, merged[side].find("L_FIRST_GOAL:2,1,4,7000,COLL_LANTERN\n")) << names[side];
        EXPECT_NE(std::string::npos, merged[side].find("LP_TWO:1\n")) << names[side];
        EXPECT_NE(std::string::npos, merged[side].find("LP_ZORB_TWO:1\n")) << names[side];
        // Side A had the collectible unlocked and side B had it viewed; both flags end up set on
        // both sides.
        EXPECT_NE(std::string::npos, merged[side].find("COLL_MAP:11\n")) << names[side];
        EXPECT_NE(std::string::npos, merged[side].find("Clock:11\n")) << names[side];
        // Compared in steps, not in percent, since the rows differ: A keeps 50, while B gets 127 *
        // 0.3921569, about 49.80. Both give 127 when converted back, so trading again finds
        // nothing new.
        EXPECT_EQ(127, PlayerDataSerializer::progressFromPercent(float(percentOf("ACH_CONFIDENCE")))) << names[side];
        EXPECT_EQ(255, PlayerDataSerializer::progressFromPercent(float(percentOf("ACH_ALL_FILES")))) << names[side];
        EXPECT_EQ("1\n2\n7\n8\n9\n", progressOf("SELECT ID FROM ZorbChallengeInfo WHERE Completed = 1 ORDER BY ID"));
    }
    // Side A keeps its own 50 for the achievement (nothing lowered); B holds
    // the same progress written back from it.
    DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
    // The loop ended with b.db open, so a.db is opened again to read its row. The 127 that A would
    // take from its own copy is worth less than 50, and writing it back would have lowered the
    // stored value.
    ASSERT_TRUE(DatabaseManager::openDatabase(mDir / "a.db", MAIN_DATABASE_ID));
    EXPECT_EQ(50.0, percentOf("ACH_CONFIDENCE"));
}

}  // namespace
