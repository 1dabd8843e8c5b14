#include "Data/ContentScriptRules.h"

#include "Data/SharedNames.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "support/HostilePackScripts.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

using Quendal::DatabaseManager;

namespace {

const int kKey = Quendal::MAIN_DATABASE_ID;

// A script as the shell runs a pack's (the villain's story pack unless
// told): one transaction under the game's rules, committed only when every
// statement ran. True when it committed.
bool runAsPackScript(const std::string& path, const std::string& script,
                     const std::string& pack = Tovik::kVillainStoryPack) {
    if (!DatabaseManager::openDatabase(path, kKey)) return false;
    DatabaseManager::setContentRules(kKey, Tovik::contentScriptRules());
    bool committed = false;
    if (DatabaseManager::beginScriptTransaction(kKey, DatabaseManager::ScriptSource::Content, pack)) {
        sqlite3* database = DatabaseManager::_getDatabase(kKey);
        bool ran = true;
        for (const char* statement = script.c_str(); ran && *statement != '\0';) {
            sqlite3_stmt* prepared = nullptr;
            const char* tail = nullptr;
            ran = sqlite3_prepare_v2(database, statement, -1, &prepared, &tail) == SQLITE_OK &&
                  (prepared == nullptr || sqlite3_step(prepared) == SQLITE_DONE);
            sqlite3_finalize(prepared);
            statement = tail != nullptr ? tail : "";
        }
        committed = DatabaseManager::endScriptTransaction(kKey, ran);
    }
    DatabaseManager::closeDatabase(kKey);
    return committed;
}

class ContentScriptRulesTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSavedSeverity = Quendal::Logger::mMinimalSeverityToLog;
        Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
    }
    void TearDown() override { Quendal::Logger::mMinimalSeverityToLog = mSavedSeverity; }
    int mSavedSeverity = 0;
};

// Every hostile script on a player's shipped database is rolled back whole:
// the database reads as it did, row for row.
TEST_F(ContentScriptRulesTest, EveryHostilePackScriptLeavesThePlayersDatabaseAsItWas) {
    for (const TestSupport::HostilePackScript& hostile : TestSupport::hostilePackScripts()) {
        TestSupport::TestDatabase database;
        ASSERT_TRUE(database.openShipped(TestSupport::kPlayerWithAWonLevel + hostile.save)) << hostile.label;
        database.close();
        const std::string before = TestSupport::databaseText(database.path());
        EXPECT_FALSE(runAsPackScript(database.path(), hostile.script)) << hostile.label;
        EXPECT_EQ(TestSupport::databaseText(database.path()), before) << hostile.label;
    }
}

// The served pack's script adds its row once, also when it runs again for
// the same pack (the pack downloaded anew); the villain's pack fills its own
// chapter listed without levels, with a voice line. The same levels from the
// agents' pack, or from a script run for no pack (a content archive's), and
// a chapter of the pack's own beside the shipped ones, stay out.
TEST_F(ContentScriptRulesTest, APacksOwnRowsGoIn) {
    TestSupport::TestDatabase database;
    ASSERT_TRUE(database.openShipped(TestSupport::kPlayerWithAWonLevel));
    database.close();
    EXPECT_TRUE(runAsPackScript(database.path(), TestSupport::kPackRow));
    EXPECT_TRUE(runAsPackScript(database.path(), TestSupport::kPackRow));
    const std::string own =
        "INSERT INTO LevelInfo (Name, Filename, PackName, Unlocked, ParTime) VALUES "
        "('L_OWN_1', '/Tovik/Levels/own_1', 'LP_ZORB_THREE', 1, 60), "
        "('L_OWN_2', '/Tovik/Levels/own_2', 'LP_ZORB_THREE', 0, 60);"
        "UPDATE LevelInfo SET ParTime = 75 WHERE PackName = 'LP_ZORB_THREE';"
        "INSERT INTO VoiceInfo (Filename, Character, LineType) VALUES ('own_hello', 'Zorb', 'Intro');";
    const std::string before = TestSupport::databaseText(database.path());
    EXPECT_FALSE(runAsPackScript(database.path(), own, Tovik::kAgentsStoryPack));
    EXPECT_FALSE(runAsPackScript(database.path(), own, ""));
    EXPECT_FALSE(runAsPackScript(database.path(), "INSERT INTO LevelPackInfo (ID, Storyline, PackName, Unlocked, "
                                                  "TitleText) VALUES (90, 1900, 'LP_OWN', 1, 'T');"));
    EXPECT_EQ(TestSupport::databaseText(database.path()), before);
    EXPECT_TRUE(runAsPackScript(database.path(), own));
    // Its own level, but with stars the player never earned.
    EXPECT_FALSE(runAsPackScript(database.path(), "INSERT INTO LevelInfo (Name, Filename, PackName, Stars) "
                                                  "VALUES ('L_OWN_3', '/Tovik/Levels/own_3', 'LP_ZORB_THREE', 3);"));
    const std::string text = TestSupport::databaseText(database.path());
    EXPECT_EQ(text.find("L_OWN_3"), std::string::npos);
    EXPECT_EQ(text.find("LP_OWN"), std::string::npos);
    size_t records = 0;
    for (size_t at = text.find("|ZorbPackContentInstalled|"); at != std::string::npos;
         at = text.find("|ZorbPackContentInstalled|", at + 1))
        ++records;
    EXPECT_EQ(records, 1u);
    EXPECT_NE(text.find("|L_OWN_2|/Tovik/Levels/own_2|LP_ZORB_THREE|0|0|0|0|75|"), std::string::npos);
    EXPECT_NE(text.find("|own_hello|Zorb|Intro|"), std::string::npos);
}

// The list names every table of the game, so a new table is decided on
// rather than left to the authorizer alone; it lets content set no column
// the schema marks as the player's progress; and every column it names is
// one of its table's.
TEST_F(ContentScriptRulesTest, TheRulesCoverEveryTableAndNoProgressColumn) {
    TestSupport::TestDatabase database;
    ASSERT_TRUE(database.openShipped());
    sqlite3* connection = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_open_v2(database.path().c_str(), &connection, SQLITE_OPEN_READONLY, nullptr));
    const auto rules = Tovik::contentScriptRules();
    auto columnsOf = [connection](const std::string& table) {
        std::vector<std::pair<std::string, std::string>> columns;  // name, declared type
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(connection, "SELECT name, type FROM pragma_table_info(?1)", -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(statement) == SQLITE_ROW)
            columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                                 reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
        sqlite3_finalize(statement);
        return columns;
    };
    sqlite3_stmt* tables = nullptr;
    ASSERT_EQ(SQLITE_OK, sqlite3_prepare_v2(connection, "SELECT name FROM sqlite_master WHERE type = 'table'", -1,
                                            &tables, nullptr));
    while (sqlite3_step(tables) == SQLITE_ROW) {
        const std::string table = reinterpret_cast<const char*>(sqlite3_column_text(tables, 0));
        EXPECT_TRUE(std::any_of(rules.begin(), rules.end(), [&](const auto& r) { return r.name == table; })) << table;
    }
    sqlite3_finalize(tables);
    for (const auto& rule : rules) {
        const auto columns = columnsOf(rule.name);
        EXPECT_FALSE(columns.empty()) << rule.name;
        auto find = [&](const std::string& name) {
            return std::find_if(columns.begin(), columns.end(), [&](const auto& c) { return c.first == name; });
        };
        for (const std::string& key : rule.keys) EXPECT_TRUE(key == "rowid" || find(key) != columns.end()) << rule.name << "." << key;
        for (const std::string& column : rule.content) {
            const auto found = find(column);
            ASSERT_NE(found, columns.end()) << rule.name << "." << column;
            EXPECT_NE(found->second.rfind(TK::ProgressColumnMark, 0), 0u) << rule.name << "." << column;
        }
    }
    sqlite3_close_v2(connection);
}

}  // namespace
