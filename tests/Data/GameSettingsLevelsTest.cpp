#include "Data/GameSettings.h"

#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

using Quendal::DatabaseManager;
using Quendal::MAIN_DATABASE_ID;
using Tovik::GameSettings;

namespace {

// A catalogue of two packs in a real database file: a hero pack listing two
// levels and a level whose pack row is missing.
class GameSettingsLevelsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/tovik-levels-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(pattern));
        mFolder = pattern;
        const std::string path = mFolder + "/game.db";
        sqlite3* database = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &database));
        const char* sql =
            "CREATE TABLE LevelPackInfo (ID INTEGER, Storyline INTEGER, PackName TEXT);"
            "CREATE TABLE LevelInfo (ID INTEGER, Name TEXT, Filename TEXT, PackName TEXT);"
            "INSERT INTO LevelPackInfo VALUES (0, 1000, 'LP_ONE'), (1, 1002, 'LP_AGENTS');"
            "INSERT INTO LevelInfo VALUES (1, 'A', '/Tovik/Levels/a', 'LP_ONE'),"
            " (2, 'B', '/Tovik/Levels/b', 'LP_AGENTS'), (3, 'C', '/Tovik/Levels/c', 'LP_GONE'),"
            " (4, 'Q', '/Tovik/Levels/it''s', 'LP_AGENTS');";
        ASSERT_EQ(SQLITE_OK, sqlite3_exec(database, sql, nullptr, nullptr, nullptr));
        sqlite3_close(database);
        ASSERT_TRUE(DatabaseManager::openDatabase(path, MAIN_DATABASE_ID));
    }
    void TearDown() override {
        DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
        std::filesystem::remove_all(mFolder);
    }
    std::string mFolder;
};

TEST_F(GameSettingsLevelsTest, StorylineComesFromTheLevelsPack) {
    const struct {
        const char* level;
        int storyline;
    } cases[] = {
        {"/Tovik/Levels/a", 1000},
        {"/Tovik/Levels/b", 1002},
        {"/Tovik/Levels/c", -1},            // its pack is not listed
        {"/Tovik/Levels/editor_made", -1},  // not in the catalogue
        {"/Tovik/Levels/it's", 1002},       // quotes are data
        {"/Tovik/Levels/a' OR '1'='1", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(GameSettings::storylineFromLevelFilename(c.level), c.storyline) << c.level;
}

TEST(GameSettingsLevelsNoDatabaseTest, WithoutADatabaseNoLevelHasAStoryline) {
    EXPECT_EQ(GameSettings::storylineFromLevelFilename("/Tovik/Levels/a"), -1);
}

}  // namespace
