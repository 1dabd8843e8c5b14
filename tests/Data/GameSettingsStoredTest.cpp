/*
 * Checks that cloud sync, the sync prompt, Facebook publishing and the two pack states are read
 * from and written to the Settings and PlayerData tables, and that currentSKU resets. Each table
 * test opens its own database file first, then compares what GameSettings answers with what the
 * rows hold. The setters only change rows that already exist, so the same calls are tried against
 * empty tables, filled tables and no database at all.
 */
#include "Data/GameDatabaseTestSupport.h"
#include "Data/GameSettings.h"
#include "Utilities/DatabaseManager.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using Quendal::DatabaseManager;
using Quendal::MAIN_DATABASE_ID;
using Tovik::GameSettings;

namespace {

class GameSettingsStoredTest : public ::testing::Test {
protected:
    // The database and the GameSettings fields are static and outlive the fixture, so both are put
    // back here, or the next test would start from this one's values.
    void TearDown() override {
        DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
        GameSettings::resetToDefaults();
    }

    static int rows(const char* table) { return DatabaseManager::numResults(MAIN_DATABASE_ID, "*", table, ""); }

    TestSupport::TempDir mDir;
};

// Empty tables: every reader answers its default, and a write has no row to
// change, so the next read still does.
TEST_F(GameSettingsStoredTest, EmptyTablesGiveDefaultsAndKeepThem) {
    ASSERT_TRUE(TestSupport::openSchemaDatabase(mDir / "game.db", ""));
    GameSettings::loadSettings();
    // The first pass reads before any write; the second reads after the three setters ran, so a
    // setter that inserted a row or kept its value in memory would show there.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        EXPECT_FALSE(GameSettings::getCloudSyncSetting());
        EXPECT_FALSE(GameSettings::hasPromptedForCloudSync());
        EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), -1);
        EXPECT_EQ(GameSettings::getZorbPackStateInDB(), 0);
        EXPECT_EQ(GameSettings::getAgentsPackStateInDB(), 0);
        GameSettings::setCloudSyncSetting(true);
        GameSettings::setPromptedForCloudSync(true);
        GameSettings::setAllowFacebookPublishing(1);
    }
    EXPECT_EQ(rows("Settings"), 0);
    EXPECT_EQ(rows("PlayerData"), 0);
}

TEST_F(GameSettingsStoredTest, FullTablesReadAndWrite) {
    ASSERT_TRUE(TestSupport::openSchemaDatabase(
        mDir / "game.db",
        "INSERT INTO Settings (Name, Value) VALUES ('CloudSync', 1), ('AllowFacebookPublishing', 0),"
        " ('MusicOn', 1);"
        "INSERT INTO PlayerData (EventName, EventValue) VALUES ('CloudSyncPrompted', 0), ('ZorbPackState', 1),"
        " ('AgentsPackState', 2), ('EDOB', 0);"));
    EXPECT_TRUE(GameSettings::getCloudSyncSetting());
    EXPECT_FALSE(GameSettings::hasPromptedForCloudSync());
    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), 0);
    EXPECT_EQ(GameSettings::getZorbPackStateInDB(), 1);
    EXPECT_EQ(GameSettings::getAgentsPackStateInDB(), 2);

    // Every setting takes both a raised and a lowered value. Facebook goes from the seeded 0 to 1,
    // -1 and back to 0, so -1 can be stored as well as being the answer for a missing row.
    const struct {
        bool cloud, prompted;
        int facebook;
    } writes[] = {{false, true, 1}, {true, false, -1}, {false, false, 0}};
    for (const auto& w : writes) {
        GameSettings::setCloudSyncSetting(w.cloud);
        GameSettings::setPromptedForCloudSync(w.prompted);
        GameSettings::setAllowFacebookPublishing(w.facebook);
        EXPECT_EQ(GameSettings::getCloudSyncSetting(), w.cloud);
        EXPECT_EQ(GameSettings::hasPromptedForCloudSync(), w.prompted);
        EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), w.facebook);
    }
    // Each write touched its own row only.
    EXPECT_EQ(DatabaseManager::sumColAsInt(MAIN_DATABASE_ID, "Value", "Settings", "Name = 'MusicOn'"), 1);
    EXPECT_EQ(GameSettings::getZorbPackStateInDB(), 1);
    // Three and four are the seeded row counts, so the nine writes updated rows and added none.
    EXPECT_EQ(rows("Settings"), 3);
    EXPECT_EQ(rows("PlayerData"), 4);
}

TEST_F(GameSettingsStoredTest, WithoutADatabaseTheDefaultsHold) {
    // Nothing is opened in this test. The write has nowhere to go, and the -1 read below shows
    // that it isn't remembered either.
    GameSettings::setAllowFacebookPublishing(1);
    EXPECT_FALSE(GameSettings::getCloudSyncSetting());
    EXPECT_EQ(GameSettings::getAllowFacebookPublishing(), -1);
    EXPECT_EQ(GameSettings::getAgentsPackStateInDB(), 0);
}

TEST_F(GameSettingsStoredTest, EditionStartsUnsetAndResets) {
    EXPECT_EQ(GameSettings::currentSKU, 0);
    GameSettings::currentSKU = 2;
    GameSettings::resetToDefaults();
    EXPECT_EQ(GameSettings::currentSKU, 0);
}

}  // namespace
