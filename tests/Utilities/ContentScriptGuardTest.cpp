#include "Utilities/ContentScriptGuard.h"

#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>
#include <vector>

using namespace Quendal;

namespace {

const int kGuardKey = MAIN_DATABASE_ID;

// A won level (3 stars, a find) and an event row; Par is content, Stars and
// Found are progress, marked as the game's schema marks its own (the mark is
// a whole word, of any case).
const char* const kSchema =
    "CREATE TABLE Levels (ID INTEGER PRIMARY KEY, Name TEXT NOT NULL UNIQUE, Par INTEGER NOT NULL DEFAULT 0,"
    " Stars PROGRESS INTEGER NOT NULL DEFAULT 0, Found Progress TEXT NOT NULL DEFAULT '');"
    "CREATE TABLE Events (ID INTEGER PRIMARY KEY, Name TEXT NOT NULL, Value INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE Tally (Progressive PROGRESSIVE INTEGER);"
    "INSERT INTO Levels VALUES (1, 'won', 10, 3, 'gem');"
    "INSERT INTO Events VALUES (1, 'Old', 1);";

class ContentScriptGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        mSavedSeverity = Logger::mMinimalSeverityToLog;
        Logger::mMinimalSeverityToLog = Logger::SEV_FATAL;
    }
    void TearDown() override {
        DatabaseManager::closeDatabase(kGuardKey);
        Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    std::string makeDatabase() {
        const std::string path = mDir / ("game" + std::to_string(mMade++) + ".db");
        sqlite3* database = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &database));
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(database, kSchema, nullptr, nullptr, nullptr));
        sqlite3_close(database);
        return path;
    }

    // The rows as text, in a fixed order, through SQL of our own.
    static std::string dump() {
        sqlite3* database = DatabaseManager::_getDatabase(kGuardKey);
        std::string text;
        sqlite3_stmt* statement = nullptr;
        const char* sql =
            "SELECT group_concat(ID || ' ' || Name || ' ' || Par || ' ' || Stars || ' ' || Found, '; ') FROM "
            "(SELECT * FROM Levels ORDER BY ID) UNION ALL SELECT group_concat(ID || ' ' || Name, '; ') FROM Events "
            "UNION ALL SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name)";
        if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) != SQLITE_OK) return "(unreadable)";
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* row = sqlite3_column_text(statement, 0);
            text += std::string(row != nullptr ? reinterpret_cast<const char*>(row) : "") + " | ";
        }
        sqlite3_finalize(statement);
        return text;
    }

    TestSupport::TempDir mDir;
    int mMade = 0;
    int mSavedSeverity = 0;
};

TEST_F(ContentScriptGuardTest, TheMarkedColumnsAreReadFromTheSchema) {
    std::vector<ContentScriptGuard::Column> columns;
    ASSERT_TRUE(ContentScriptGuard::readMarkedColumns(makeDatabase(), "PROGRESS", columns));
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(columns[0].table + "." + columns[0].column, "Levels.Stars");
    EXPECT_EQ(columns[1].table + "." + columns[1].column, "Levels.Found");
    EXPECT_FALSE(ContentScriptGuard::readMarkedColumns(mDir / "missing.db", "PROGRESS", columns));
}

// Each statement run alone as a content script. A refused one fails as it
// is prepared, or, when only the rows it removed show it (a REPLACE), at the
// commit; either way the database is as it was.
TEST_F(ContentScriptGuardTest, AContentScriptAddsAndChangesContentButNeverProgress) {
    const std::string untouched = "1 won 10 3 gem | 1 Old | Events Levels Tally | ";
    struct Case {
        const char* statement;
        bool runs;        // the statement itself is let through
        bool commits;     // and the script's transaction commits
        std::string after;
    } cases[] = {
        // What a pack's script does: its rows added, its content changed.
        {"INSERT OR REPLACE INTO Events (Name, Value) VALUES ('PackIn', 1)", true, true,
         "1 won 10 3 gem | 1 Old; 2 PackIn | Events Levels Tally | "},
        {"INSERT INTO Levels (Name, Par) VALUES ('new', 5)", true, true,
         "1 won 10 3 gem; 2 new 5 0  | 1 Old | Events Levels Tally | "},
        {"UPDATE Levels SET Par = 12 WHERE ID = 1", true, true, "1 won 12 3 gem | 1 Old | Events Levels Tally | "},
        {"INSERT OR IGNORE INTO Levels (ID, Name) VALUES (1, 'won')", true, true, untouched},
        {"UPDATE Tally SET Progressive = 1", true, true, untouched},
        {"INSERT INTO Events (Name, Value) SELECT Name, Stars FROM Levels", true, true,
         "1 won 10 3 gem | 1 Old; 2 won | Events Levels Tally | "},
        // The player's progress, written or replaced away.
        {"UPDATE Levels SET Stars = 0", false, false, untouched},
        {"UPDATE levels SET found = '' WHERE ID = 1", false, false, untouched},
        {"INSERT INTO Levels (ID, Name) VALUES (1, 'won') ON CONFLICT(ID) DO UPDATE SET Stars = 0", false, false,
         untouched},
        {"INSERT OR REPLACE INTO Levels (ID, Name, Par) VALUES (1, 'won', 10)", true, false, untouched},
        {"REPLACE INTO Levels (ID, Name) VALUES (2, 'won')", true, false, untouched},
        {"UPDATE OR REPLACE Levels SET ID = 7", true, false, untouched},
        // Removing, reshaping, leaving.
        {"DELETE FROM Levels", false, false, untouched},
        {"DELETE FROM Events WHERE ID = 1", false, false, untouched},
        {"DROP TABLE Levels", false, false, untouched},
        {"ALTER TABLE Levels RENAME TO Gone", false, false, untouched},
        {"CREATE TABLE Extra (A)", false, false, untouched},
        {"CREATE TRIGGER Reset AFTER INSERT ON Events BEGIN UPDATE Levels SET Stars = 0; END", false, false, untouched},
        {"CREATE TEMP TABLE Scratch (A)", false, false, untouched},
        {"PRAGMA writable_schema = 1", false, false, untouched},
        {"UPDATE sqlite_master SET sql = ''", false, false, untouched},
        {"ATTACH DATABASE 'other.db' AS other", false, false, untouched},
        {"COMMIT", false, false, untouched},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(DatabaseManager::openDatabase(makeDatabase(), kGuardKey));
        std::vector<ContentScriptGuard::Column> progress;
        ASSERT_TRUE(ContentScriptGuard::readMarkedColumns(mDir / ("game" + std::to_string(mMade - 1) + ".db"),
                                                          "PROGRESS", progress));
        DatabaseManager::setProgressColumns(kGuardKey, progress);
        ASSERT_TRUE(DatabaseManager::beginScriptTransaction(kGuardKey, DatabaseManager::ScriptSource::Content))
            << c.statement;
        const bool ran = DatabaseManager::queryDatabase(kGuardKey, c.statement);
        EXPECT_EQ(ran, c.runs) << c.statement;
        // As the script runners do: commit only a script without errors.
        EXPECT_EQ(DatabaseManager::endScriptTransaction(kGuardKey, ran), c.commits) << c.statement;
        EXPECT_EQ(dump(), c.after) << c.statement;
        EXPECT_TRUE(sqlite3_get_autocommit(DatabaseManager::_getDatabase(kGuardKey))) << c.statement << ": left open";
        DatabaseManager::closeDatabase(kGuardKey);
    }
}

// The game's own update steps may reshape the schema; only the transaction
// and other database files stay out of their reach. A content script on a
// database whose progress columns were never given is not run at all.
TEST_F(ContentScriptGuardTest, TheProgramsStepsAreFreeAndUnknownProgressRunsNoContent) {
    ASSERT_TRUE(DatabaseManager::openDatabase(makeDatabase(), kGuardKey));
    ASSERT_TRUE(DatabaseManager::beginScriptTransaction(kGuardKey, DatabaseManager::ScriptSource::Program));
    EXPECT_TRUE(DatabaseManager::queryDatabase(kGuardKey, "ALTER TABLE Levels ADD COLUMN Extra INTEGER"));
    EXPECT_TRUE(DatabaseManager::queryDatabase(kGuardKey, "UPDATE Levels SET Stars = 2"));
    EXPECT_FALSE(DatabaseManager::queryDatabase(kGuardKey, "COMMIT"));
    EXPECT_TRUE(DatabaseManager::endScriptTransaction(kGuardKey, true));

    const int unknown = kGuardKey + 1;
    ASSERT_TRUE(DatabaseManager::openDatabase(makeDatabase(), unknown));
    EXPECT_FALSE(DatabaseManager::beginScriptTransaction(unknown, DatabaseManager::ScriptSource::Content));
    EXPECT_TRUE(sqlite3_get_autocommit(DatabaseManager::_getDatabase(unknown)));
    DatabaseManager::closeDatabase(unknown);
}

}  // namespace
