/*
 * Runs DatabaseManager and DatabaseIterator against real SQLite files and checks both what each
 * call returns and what is left in the file. The fixture builds a small Scores table with SQLite
 * itself, opens it under KEY, and closes whatever connections a test leaves behind. Tests write
 * through the manager and read back through an iterator, so a write that reports success without
 * taking effect is caught. Script tests pass callbacks to runSQL and collect its final reports in
 * one static list, which is emptied before each test. Several expected numbers depend on the four
 * starting rows and on the writes made earlier in the same test.
 */
#include "Utilities/DatabaseManager.h"

#include "Utilities/Logger.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Quendal;

namespace {

// The updateEntry overload without a key is checked by reading back through KEY, so KEY has to
// stay the main database's id.
const int KEY = MAIN_DATABASE_ID;

// Each test gets its own folder holding a real database file made with
// SQLite directly, so the manager is only ever asked to open, never create.
class DatabaseManagerTest : public ::testing::Test {
protected:
    // The order matters: the file has to exist before openDatabase, which refuses a missing one. A
    // failed assertion here keeps the test body from running on a half-made fixture.
    void SetUp() override {
        mSavedSeverity = Logger::mMinimalSeverityToLog;
        Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
        // With an empty folder name the path below would become /game.db, at the root of the file
        // system.
        ASSERT_FALSE(mFolder.empty());
        mDatabasePath = mFolder + "/game.db";
        // Many expectations rest on these rows. The values sum to 3 + 4 + 9999 - 1 = 10005, the -1
        // of 'locked' marks a counter that incrementValue leaves alone, and the NULLs exercise the
        // iterator's defaults.
        makeDatabase(mDatabasePath,
                     "CREATE TABLE Scores (Name TEXT, Value INTEGER, Ratio REAL, Tint TEXT);"
                     "INSERT INTO Scores VALUES ('alpha', 3, 0.5, '10 20 30');"
                     "INSERT INTO Scores VALUES ('beta', 4, 1.5, NULL);"
                     "INSERT INTO Scores VALUES ('gamma', 9999, NULL, NULL);"
                     "INSERT INTO Scores VALUES ('locked', -1, NULL, NULL);");
        ASSERT_TRUE(DatabaseManager::openDatabase(mDatabasePath, KEY));
        sDone.clear();
    }

    void TearDown() override {
        // The iterator steps on before closeDatabase receives the key, because closing takes that
        // entry out of the map and an iterator still standing on it would be invalid.
        for (auto it = DatabaseManager::databaseMap.begin(); it != DatabaseManager::databaseMap.end();)
            DatabaseManager::closeDatabase((it++)->first);
        Logger::mMinimalSeverityToLog = mSavedSeverity;
    }

    // An assertion that fails in here returns from this helper only, not from the test that called
    // it. The statements are checked with EXPECT so that the error text is still freed and the
    // connection closed when one fails.
    static void makeDatabase(const std::string& path, const char* sql) {
        sqlite3* database = nullptr;
        ASSERT_EQ(SQLITE_OK, sqlite3_open(path.c_str(), &database));
        char* error = nullptr;
        EXPECT_EQ(SQLITE_OK, sqlite3_exec(database, sql, nullptr, nullptr, &error)) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(database);
    }

    std::string writeScript(const std::string& name, const std::string& text) {
        const std::string path = mFolder + "/" + name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the script is complete on disk before runSQL reads it.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Gives the first column of the first row, or -12345 when there is none. That value differs
    // from the -1 stored in 'locked' and from the -1 the iterator gives without a statement, so a
    // missing row can't pass for either.
    static int intAt(const std::string& sql) {
        DatabaseIterator rows(KEY, sql);
        return rows.next() ? rows.getIntAtIndex(0) : -12345;
    }

    // Stores a copy of the parameters, so the tests can look at them after runSQL has returned
    // without relying on the pointer it passed.
    static void onDone(void* data) { sDone.push_back(*static_cast<DatabaseManager::SQLScriptDoneParameters*>(data)); }

    // Static because onDone is a static callback with no fixture to reach. It outlives each test,
    // which is why SetUp clears it.
    static std::vector<DatabaseManager::SQLScriptDoneParameters> sDone;

    int mSavedSeverity = 0;
    TestSupport::TempDir mDir;
    // Initialised from mDir, so it has to be declared after it: members are initialised in the
    // order of their declaration.
    const std::string mFolder = mDir.path();
    std::string mDatabasePath;
};

std::vector<DatabaseManager::SQLScriptDoneParameters> DatabaseManagerTest::sDone;

TEST_F(DatabaseManagerTest, OpensOnlyExistingFilesAndKeysConnections) {
    const std::string missing = mFolder + "/missing.db";
    EXPECT_FALSE(DatabaseManager::openDatabase(missing, 7));
    EXPECT_FALSE(std::filesystem::exists(missing)) << "opening must never create the file";
    EXPECT_EQ(KEY, DatabaseManager::firstEntryInMap());

    EXPECT_TRUE(DatabaseManager::openDatabase(mDatabasePath, 5));
    // KEY was opened first and is still open, yet 5 is reported: the answer follows the order of
    // the map, not the order of opening.
    EXPECT_EQ(5, DatabaseManager::firstEntryInMap());
    // Reopening a key on another file replaces the connection.
    const std::string other = mFolder + "/other.db";
    makeDatabase(other, "CREATE TABLE Other (X INTEGER); INSERT INTO Other VALUES (42);");
    EXPECT_TRUE(DatabaseManager::openDatabase(other, 5));
    // Only the second file has a table Other, so reading 42 shows that key 5 now leads to that
    // file.
    EXPECT_EQ(42, DatabaseManager::sumColAsInt(5, "X", "Other", ""));

    DatabaseManager::closeDatabase(5);
    // Closing a key that is already closed must do nothing; in particular KEY's connection has to
    // survive it.
    DatabaseManager::closeDatabase(5);
    EXPECT_EQ(KEY, DatabaseManager::firstEntryInMap());
    DatabaseManager::closeDatabase(KEY);
    // -1 stands for an empty map.
    EXPECT_EQ(-1, DatabaseManager::firstEntryInMap());
}

// Each builder has to drop the keyword together with its empty part: no WHERE without a condition,
// no ORDER BY without an order, no parentheses without column names.
TEST_F(DatabaseManagerTest, TextBuildersLeaveOutEmptyParts) {
    struct Case {
        std::string built;
        const char* expected;
    };
    const Case cases[] = {
        {DatabaseManager::constructQuery("A, B", "T", "", ""), "SELECT A, B FROM T"},
        {DatabaseManager::constructQuery("A", "T", "B = 1", "A ASC"), "SELECT A FROM T WHERE B = 1 ORDER BY A ASC"},
        {DatabaseManager::constructQuery("A", "T", "", "A"), "SELECT A FROM T ORDER BY A"},
        {DatabaseManager::constructInsertQuery("T", "", "1, 2"), "INSERT INTO T VALUES (1, 2)"},
        {DatabaseManager::constructInsertQuery("T", "A, B", "?, ?"), "INSERT INTO T (A, B) VALUES (?, ?)"},
        {DatabaseManager::constructUpdateQuery("T", "A = 1", ""), "UPDATE T SET A = 1"},
        {DatabaseManager::constructUpdateQuery("T", "A = 1", "B = 2"), "UPDATE T SET A = 1 WHERE B = 2"},
        {DatabaseManager::constructDeleteQuery("T", ""), "DELETE FROM T"},
        {DatabaseManager::constructDeleteQuery("T", "A = 1"), "DELETE FROM T WHERE A = 1"},
    };
    for (const Case& test : cases) EXPECT_EQ(test.expected, test.built);
}

TEST_F(DatabaseManagerTest, QueryDatabaseRunsOnlyStatementsWithoutRows) {
    EXPECT_TRUE(DatabaseManager::queryDatabase(KEY, "UPDATE Scores SET Value = 5 WHERE Name = 'alpha'"));
    EXPECT_EQ(5, intAt("SELECT Value FROM Scores WHERE Name = 'alpha'"));
    EXPECT_FALSE(DatabaseManager::queryDatabase(KEY, "SELECT Value FROM Scores")) << "a row is reported as an error";
    EXPECT_FALSE(DatabaseManager::queryDatabase(KEY, "UPDATE Nowhere SET X = 1"));
    EXPECT_FALSE(DatabaseManager::queryDatabase(KEY, "UPDATE Scores SET Value = ?")) << "an unbound ? is refused";
    EXPECT_FALSE(DatabaseManager::queryDatabase(3, "UPDATE Scores SET Value = 1"));
    // Still 5, so neither the update with the unbound value nor the one on the unopened key 3
    // touched this row.
    EXPECT_EQ(5, intAt("SELECT Value FROM Scores WHERE Name = 'alpha'"));

    EXPECT_TRUE(DatabaseManager::insertEntry(KEY, "Scores", "Name, Value", "'delta', 7"));
    // This overload takes no key; the read on the next line shows that it wrote to the main
    // database.
    EXPECT_TRUE(DatabaseManager::updateEntry("Scores", "Value = 8", "Name = 'delta'"));
    EXPECT_EQ(8, intAt("SELECT Value FROM Scores WHERE Name = 'delta'"));
    EXPECT_TRUE(DatabaseManager::clearTable(KEY, "Scores"));
    EXPECT_EQ(0, DatabaseManager::numResults(KEY, "Name", "Scores", ""));
}

TEST_F(DatabaseManagerTest, IteratorReadsTypedColumnsInOrder) {
    // Value > 0 drops 'locked', and the descending order gives gamma (9999), beta (4), alpha (3),
    // the order in which the rows are checked below.
    DatabaseIterator rows(KEY, "Name, Value, Ratio, Tint", "Scores", "Value > 0", "Value DESC");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ("gamma", rows.getStringAtIndex(0));
    EXPECT_TRUE(rows.isNullAtIndex(2));
    EXPECT_EQ("", rows.getStringAtIndex(3)) << "NULL text reads as the empty string";
    ASSERT_TRUE(rows.next());
    EXPECT_EQ("beta", rows.getStringAtIndex(0));
    EXPECT_EQ(4, rows.getIntAtIndex(1));
    EXPECT_EQ(4LL, rows.getLongAtIndex(1));
    EXPECT_FLOAT_EQ(1.5f, rows.getFloatAtIndex(2));
    EXPECT_TRUE(rows.getBoolAtIndex(1));
    ASSERT_TRUE(rows.next());
    // The text '10 20 30' holds three components; the fourth, 255, is filled in by the reader.
    EXPECT_EQ(Color(10, 20, 30, 255), rows.getColorAtIndex(3));
    EXPECT_FALSE(rows.isNullAtIndex(3));
    EXPECT_FALSE(rows.next());

    // The rows were already used up here, so reset has to bring the iterator back to before the
    // first row, and next() gives gamma again.
    EXPECT_TRUE(rows.reset());
    ASSERT_TRUE(rows.next());
    EXPECT_EQ("gamma", rows.getStringAtIndex(0));
}

// An iterator can lack a statement because its key has no connection or because its SQL does not
// compile. Both must behave alike, so callers can read without checking first: no rows, -1 for
// numbers, false, empty text, white, and NULL.
TEST_F(DatabaseManagerTest, IteratorWithoutStatementGivesDefaults) {
    const char* reasons[] = {"no connection", "bad SQL"};
    DatabaseIterator noConnection(99, "Name", "Scores");
    DatabaseIterator badSql(KEY, "Name", "NoSuchTable");
    DatabaseIterator* iterators[] = {&noConnection, &badSql};
    for (int i = 0; i < 2; ++i) {
        DatabaseIterator& rows = *iterators[i];
        EXPECT_FALSE(rows.next()) << reasons[i];
        // Resetting succeeds even though there is nothing to rewind.
        EXPECT_TRUE(rows.reset()) << reasons[i];
        EXPECT_EQ(-1, rows.getIntAtIndex(0)) << reasons[i];
        EXPECT_EQ(-1LL, rows.getLongAtIndex(0)) << reasons[i];
        EXPECT_FLOAT_EQ(-1.0f, rows.getFloatAtIndex(0)) << reasons[i];
        EXPECT_FALSE(rows.getBoolAtIndex(0)) << reasons[i];
        EXPECT_EQ("", rows.getStringAtIndex(0)) << reasons[i];
        EXPECT_EQ(Color::White, rows.getColorAtIndex(0)) << reasons[i];
        EXPECT_TRUE(rows.isNullAtIndex(0)) << reasons[i];
    }
    // The totals give 0 here, not the -1 of the single getters, so a missing connection looks like
    // an empty table.
    EXPECT_EQ(0, DatabaseManager::numResults(99, "Name", "Scores", ""));
    EXPECT_EQ(0, DatabaseManager::sumColAsInt(99, "Value", "Scores", ""));
}

TEST_F(DatabaseManagerTest, AggregatesSumAndCountRows) {
    EXPECT_EQ(3 + 4 + 9999 - 1, DatabaseManager::sumColAsInt(KEY, "Value", "Scores", ""));
    // This form adds up the first column over the rows the query returns: 3 + 4 = 7.
    EXPECT_EQ(7, DatabaseManager::sumColAsInt(KEY, "SELECT Value FROM Scores WHERE Value BETWEEN 3 AND 4"));
    EXPECT_EQ(0, DatabaseManager::sumColAsInt(KEY, "Value", "Scores", "Value > 100000"));
    // Below 4 are alpha (3) and locked (-1), hence 2.
    EXPECT_EQ(2, DatabaseManager::numResults(KEY, "Name", "Scores", "Value < 4"));
    EXPECT_EQ(4, DatabaseManager::numResults(KEY, "Name", "Scores", ""));
}

TEST_F(DatabaseManagerTest, ReadModifyWriteUpdates) {
    EXPECT_TRUE(DatabaseManager::incrementValue(KEY, "Scores", "Value", "Name = 'gamma'"));
    EXPECT_EQ(10000, intAt("SELECT Value FROM Scores WHERE Name = 'gamma'"));
    // A stored -1 is not counted up to 0: the call reports false and the row keeps its value.
    EXPECT_FALSE(DatabaseManager::incrementValue(KEY, "Scores", "Value", "Name = 'locked'"));
    EXPECT_EQ(-1, intAt("SELECT Value FROM Scores WHERE Name = 'locked'"));
    EXPECT_FALSE(DatabaseManager::incrementValue(KEY, "Scores", "Value", "Name = 'nobody'"));

    // Only a strictly larger value is written. Beta holds 4, so offering 4 or 2 returns false and
    // changes nothing, while 6 is stored.
    EXPECT_FALSE(DatabaseManager::updateEntryWithLargestValue(KEY, "Scores", "Value", 4, "Name = 'beta'"));
    EXPECT_FALSE(DatabaseManager::updateEntryWithLargestValue(KEY, "Scores", "Value", 2, "Name = 'beta'"));
    EXPECT_EQ(4, intAt("SELECT Value FROM Scores WHERE Name = 'beta'"));
    EXPECT_TRUE(DatabaseManager::updateEntryWithLargestValue(KEY, "Scores", "Value", 6, "Name = 'beta'"));
    EXPECT_EQ(6, intAt("SELECT Value FROM Scores WHERE Name = 'beta'"));

    // A negative amount subtracts: 3 - 2 = 1.
    EXPECT_TRUE(DatabaseManager::updateEntryViaAddition(KEY, "Scores", "Value", -2, "Name = 'alpha'"));
    EXPECT_EQ(1, intAt("SELECT Value FROM Scores WHERE Name = 'alpha'"));
    EXPECT_FALSE(DatabaseManager::updateEntryViaAddition(KEY, "Scores", "Value", 1, "Name = 'nobody'"));
}

// Stored counters at the edge of an int (a damaged file, a merge of the
// largest counts): totals and additions stay at the edge, never wrap.
TEST_F(DatabaseManagerTest, SumsAndAdditionsOfLargeCountersSaturate) {
    ASSERT_TRUE(DatabaseManager::queryDatabase(KEY, "UPDATE Scores SET Value = 2147483647 WHERE Name IN ('alpha', 'beta')"));
    // Here the rows are added up one by one: 2147483647 twice, then 9999 and -1, which is beyond
    // an int and has to end at its largest value.
    EXPECT_EQ(2147483647, DatabaseManager::sumColAsInt(KEY, "Value", "Scores", ""));
    // SQLite adds in 64 bits and returns one row of 4294977292, so this checks the narrowing of a
    // single large value rather than the adding.
    EXPECT_EQ(2147483647, DatabaseManager::sumColAsInt(KEY, "SELECT SUM(Value) FROM Scores")) << "SQLite's own sum";
    ASSERT_TRUE(DatabaseManager::queryDatabase(KEY, "UPDATE Scores SET Value = -2147483648 WHERE Name IN ('alpha', 'beta')"));
    // SQLite's sum is -4294957298, below the smallest int. That limit is written as -2147483647 -
    // 1 because 2147483648 on its own does not fit an int.
    EXPECT_EQ(-2147483647 - 1, DatabaseManager::sumColAsInt(KEY, "SELECT SUM(Value) FROM Scores"));

    ASSERT_TRUE(DatabaseManager::queryDatabase(KEY, "UPDATE Scores SET Value = 2147483646 WHERE Name = 'alpha'"));
    // 2147483646 + 100 would wrap in an int; the stored result has to be 2147483647. The increment
    // below then starts from the edge itself, still succeeds and leaves the value there.
    EXPECT_TRUE(DatabaseManager::updateEntryViaAddition(KEY, "Scores", "Value", 100, "Name = 'alpha'"));
    EXPECT_EQ(2147483647, intAt("SELECT Value FROM Scores WHERE Name = 'alpha'"));
    EXPECT_TRUE(DatabaseManager::incrementValue(KEY, "Scores", "Value", "Name = 'alpha'"));
    EXPECT_EQ(2147483647, intAt("SELECT Value FROM Scores WHERE Name = 'alpha'"));
    ASSERT_TRUE(DatabaseManager::queryDatabase(KEY, "UPDATE Scores SET Value = 9223372036854775807 WHERE Name = 'alpha'"));
    // The stored value is the largest 64-bit integer, so adding 1 would overflow even in 64 bits.
    // The row ends at the largest int instead.
    EXPECT_TRUE(DatabaseManager::updateEntryViaAddition(KEY, "Scores", "Value", 1, "Name = 'alpha'"));
    EXPECT_EQ(2147483647, intAt("SELECT Value FROM Scores WHERE Name = 'alpha'"));
}

TEST_F(DatabaseManagerTest, AdditionReportsAFailedWrite) {
    // A row that can be read but not written: the result must say so.
    ASSERT_TRUE(DatabaseManager::queryDatabase(
        KEY, "CREATE TRIGGER Frozen BEFORE UPDATE ON Scores BEGIN SELECT RAISE(ABORT, 'frozen'); END"));
    // The trigger aborts every update on Scores but leaves reads alone, so each of these calls
    // finds its row and fails only at the write. ABORT undoes the statement, and alpha keeps its
    // 3.
    EXPECT_FALSE(DatabaseManager::updateEntryViaAddition(KEY, "Scores", "Value", 1, "Name = 'alpha'"));
    EXPECT_FALSE(DatabaseManager::updateEntryWithLargestValue(KEY, "Scores", "Value", 50, "Name = 'alpha'"));
    EXPECT_FALSE(DatabaseManager::incrementValue(KEY, "Scores", "Value", "Name = 'alpha'"));
    EXPECT_EQ(3, intAt("SELECT Value FROM Scores WHERE Name = 'alpha'"));
}

TEST_F(DatabaseManagerTest, BoundValuesKeepQuotesAndSemicolonsAsData) {
    // Holds both kinds of quote, a semicolon and a comment mark. Pasted into the SQL text it would
    // end the string early; bound, it has to come back unchanged.
    const std::string hostile = "O'Brien\"; DROP TABLE Scores; --";
    ASSERT_TRUE(DatabaseManager::insertEntry(KEY, "Scores", "Name, Value", "?, ?",
                                             {DatabaseValue(hostile), DatabaseValue(1)}));
    const DatabaseValues byName = {DatabaseValue(hostile)};

    DatabaseIterator rows(KEY, "Name", "Scores", "Name = ?", byName);
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(hostile, rows.getStringAtIndex(0));
    // The four starting rows and the new one: the DROP TABLE inside the name was stored as text
    // and not run.
    EXPECT_EQ(5, DatabaseManager::numResults(KEY, "Name", "Scores", ""));

    // The values fill the placeholders from left to right across the whole statement, so the one
    // for SET comes before the one for WHERE.
    EXPECT_TRUE(DatabaseManager::updateEntry(KEY, "Scores", "Value = ?", "Name = ?", {DatabaseValue(20), byName[0]}));
    EXPECT_TRUE(DatabaseManager::incrementValue(KEY, "Scores", "Value", "Name = ?", byName));
    EXPECT_TRUE(DatabaseManager::updateEntryViaAddition(KEY, "Scores", "Value", 10, "Name = ?", byName));
    // The row went from 20 to 21 by the increment and to 31 by the addition, so 31 is not larger
    // and is refused, while 32 is written.
    EXPECT_FALSE(DatabaseManager::updateEntryWithLargestValue(KEY, "Scores", "Value", 31, "Name = ?", byName));
    EXPECT_TRUE(DatabaseManager::updateEntryWithLargestValue(KEY, "Scores", "Value", 32, "Name = ?", byName));
    EXPECT_EQ(32, DatabaseManager::sumColAsInt(KEY, "Value", "Scores", "Name = ?", byName));
    EXPECT_EQ(1, DatabaseManager::numResults(KEY, "Name", "Scores", "Name = ?", byName));
    EXPECT_TRUE(DatabaseManager::queryDatabase(KEY, "DELETE FROM Scores WHERE Name = ?", byName));
    EXPECT_EQ(4, DatabaseManager::numResults(KEY, "Name", "Scores", ""));

    EXPECT_FALSE(DatabaseManager::queryDatabase(KEY, "DELETE FROM Scores WHERE Name = ?", {}))
        << "a missing value is refused, not bound as NULL";
    // One value too many is refused as well: the statement has no placeholder, and without the
    // refusal it would empty the table.
    EXPECT_FALSE(DatabaseManager::queryDatabase(KEY, "DELETE FROM Scores", byName));
}

TEST_F(DatabaseManagerTest, DamagedFileFailsQuietlyAndChangesNothing) {
    const std::string damaged = mFolder + "/damaged.db";
    std::ofstream(damaged, std::ios::binary) << std::string(2048, 'x');
    // The result is left unchecked, because SQLite may open a file without reading its header and
    // notice the damage only at the first statement. What counts is that the later calls fail.
    DatabaseManager::openDatabase(damaged, 9);
    EXPECT_FALSE(DatabaseManager::queryDatabase(9, "UPDATE Scores SET Value = 1"));
    EXPECT_EQ(0, DatabaseManager::numResults(9, "Name", "Scores", ""));
    EXPECT_FALSE(DatabaseManager::incrementValue(9, "Scores", "Value", ""));
    DatabaseIterator rows(9, "SELECT 1 FROM Scores");
    EXPECT_FALSE(rows.next());
    DatabaseManager::closeDatabase(9);
    std::ifstream in(damaged, std::ios::binary);
    // The file has to keep its exact bytes; a failed use must not turn it into a fresh database.
    EXPECT_EQ(std::string(2048, 'x'), std::string(std::istreambuf_iterator<char>(in), {}));
}

// --- scripts ---

TEST_F(DatabaseManagerTest, ScriptRunsEveryStatementIncludingSemicolonsInStrings) {
    // Splitting this at every semicolon would break it: they also stand in a string, in a comment
    // and inside the trigger's body. The trigger is created after the first note, so only the
    // second note fires it and alpha goes from 3 to 4.
    const std::string path = writeScript("update_db_1_2.sql",
                                         "CREATE TABLE Notes (Text TEXT);\n"
                                         "INSERT INTO Notes VALUES ('one; two');\n"
                                         "-- a comment; with a semicolon\n"
                                         "CREATE TRIGGER NoteCount AFTER INSERT ON Notes BEGIN\n"
                                         "  UPDATE Scores SET Value = Value + 1 WHERE Name = 'alpha';\n"
                                         "END;\n"
                                         "INSERT INTO Notes VALUES ('it''s');\n");
    DatabaseManager::runSQL(KEY, path, makeCallback(&DatabaseManagerTest::onDone), SharedPtr<Callback>());

    // Checked straight after the call: runSQL runs the script and calls the done callback before
    // it returns.
    ASSERT_EQ(1u, sDone.size());
    EXPECT_EQ(0, sDone[0].errorCount);
    EXPECT_EQ(path, sDone[0].scriptPath);
    EXPECT_EQ(path, sDone[0].actualPath);
    DatabaseIterator notes(KEY, "Text", "Notes", "", "rowid");
    ASSERT_TRUE(notes.next());
    EXPECT_EQ("one; two", notes.getStringAtIndex(0));
    ASSERT_TRUE(notes.next());
    EXPECT_EQ("it's", notes.getStringAtIndex(0));
    EXPECT_EQ(4, intAt("SELECT Value FROM Scores WHERE Name = 'alpha'"));
    // A finished script must leave no callbacks behind, or a later run of the same path would be
    // taken for one still in progress.
    EXPECT_TRUE(DatabaseManager::mSqlScriptCallbacks.empty());
    EXPECT_TRUE(DatabaseManager::mSqlScriptErrorCallbacks.empty());
}

// An error callback whose answer each case chooses. It sets a flag only when told to, so the other
// cases test the values runSQL itself starts with.
struct ErrorPolicy {
    ErrorPolicy(bool continueScript, bool handled) : setContinue(continueScript), setHandled(handled) {}
    bool setContinue;
    bool setHandled;
    int calls = 0;
    std::string statement;
    int code = 0;
    void onError(void* data) {
        auto* error = static_cast<DatabaseManager::SQLScriptErrorParameters*>(data);
        ++calls;
        // Copied out, so the test can compare the statement and the code after the run.
        statement = error->statement;
        code = error->sqliteCode;
        EXPECT_FALSE(error->errorMessage.empty());
        if (setContinue) error->continueScript = true;
        if (setHandled) error->handled = true;
    }
};

// The two flags act separately: continueScript decides whether the third statement runs, handled
// whether the error is counted. With continue alone the script goes on and still reports 1 error.
TEST_F(DatabaseManagerTest, FailingStatementStopsOrContinuesAsTheErrorCallbackSays) {
    struct Case {
        const char* name;
        bool withHandler;
        bool setContinue;
        bool setHandled;
        int expectedErrors;
        bool thirdRan;
    };
    const Case cases[] = {
        {"no error callback", false, false, false, 1, false},
        {"callback leaves the error alone", true, false, false, 1, false},
        {"continue only", true, true, false, 1, true},
        {"continue and handled", true, true, true, 0, true},
    };
    const std::string path = writeScript("three.sql",
                                         "UPDATE Scores SET Value = 100 WHERE Name = 'alpha';\n"
                                         "UPDATE NoSuchTable SET X = 1;\n"
                                         "UPDATE Scores SET Value = 200 WHERE Name = 'beta';\n");
    for (const Case& test : cases) {
        // All cases share one database. Zeroing the values first means that a 100 or 200 found
        // afterwards comes from this case's run.
        ASSERT_TRUE(DatabaseManager::queryDatabase(KEY, "UPDATE Scores SET Value = 0"));
        sDone.clear();
        ErrorPolicy policy(test.setContinue, test.setHandled);
        SharedPtr<Callback> onError;
        if (test.withHandler) onError = makeCallback(&policy, &ErrorPolicy::onError);

        DatabaseManager::runSQL(KEY, path, makeCallback(&DatabaseManagerTest::onDone), onError);

        ASSERT_EQ(1u, sDone.size()) << test.name;
        EXPECT_EQ(test.expectedErrors, sDone[0].errorCount) << test.name;
        EXPECT_EQ(100, intAt("SELECT Value FROM Scores WHERE Name = 'alpha'")) << test.name;
        EXPECT_EQ(test.thirdRan ? 200 : 0, intAt("SELECT Value FROM Scores WHERE Name = 'beta'")) << test.name;
        if (test.withHandler) {
            EXPECT_EQ(1, policy.calls) << test.name;
            // The leading newline is the one after the first statement's semicolon: each
            // statement's text starts right where the previous one ended.
            EXPECT_EQ("\nUPDATE NoSuchTable SET X = 1;", policy.statement) << test.name;
            EXPECT_EQ(SQLITE_ERROR, policy.code) << test.name;
        }
    }
}

TEST_F(DatabaseManagerTest, ScriptThatCannotRunStillCallsDoneWithAnError) {
    const std::string missing = mFolder + "/update_db_2_3.sql";
    DatabaseManager::runSQL(KEY, missing, makeCallback(&DatabaseManagerTest::onDone), SharedPtr<Callback>());
    ASSERT_EQ(1u, sDone.size());
    EXPECT_EQ(1, sDone[0].errorCount) << "a missing script must not look like one that ran";

    const std::string script = writeScript("ok.sql", "UPDATE Scores SET Value = 77 WHERE Name = 'alpha';\n");
    // No connection is open under 42. The script file exists, so the error comes from the key
    // alone.
    DatabaseManager::runSQL(42, script, makeCallback(&DatabaseManagerTest::onDone), SharedPtr<Callback>());
    ASSERT_EQ(2u, sDone.size());
    EXPECT_EQ(1, sDone[1].errorCount) << "no connection under the key";
    EXPECT_TRUE(DatabaseManager::mSqlScriptCallbacks.empty());

    // The same script then runs normally once its key is open.
    DatabaseManager::runSQL(KEY, script, makeCallback(&DatabaseManagerTest::onDone), SharedPtr<Callback>());
    ASSERT_EQ(3u, sDone.size());
    EXPECT_EQ(0, sDone[2].errorCount);
    EXPECT_EQ(77, intAt("SELECT Value FROM Scores WHERE Name = 'alpha'"));
}

TEST_F(DatabaseManagerTest, RunningTheSameScriptAgainWhileInProgressJoinsIt) {
    const std::string path = writeScript("join.sql",
                                         "UPDATE NoSuchTable SET X = 1;\n"
                                         "UPDATE Scores SET Value = Value + 1 WHERE Name = 'alpha';\n");
    SharedPtr<Callback> done = makeCallback(&DatabaseManagerTest::onDone);
    // Calls runSQL for the same path from inside the error callback, which is a moment when the
    // script is certain to be in progress.
    struct Rejoiner {
        std::string path;
        SharedPtr<Callback> done;
        void onError(void* data) {
            auto* error = static_cast<DatabaseManager::SQLScriptErrorParameters*>(data);
            error->continueScript = true;
            error->handled = true;
            // Same done callback: ignored. A new one: joins and hears the end.
            DatabaseManager::runSQL(MAIN_DATABASE_ID, path, done, SharedPtr<Callback>());
            DatabaseManager::runSQL(MAIN_DATABASE_ID, path, makeCallback(&DatabaseManagerTest::onDone),
                                    SharedPtr<Callback>());
        }
    } rejoiner{path, done};

    // The first statement fails and the callback asks for the script twice more. The second
    // statement still runs once, 3 + 1 = 4; starting the script afresh would add to alpha again.
    DatabaseManager::runSQL(KEY, path, done, makeCallback(&rejoiner, &Rejoiner::onError));

    EXPECT_EQ(2u, sDone.size()) << "the original and the joined callback, once each";
    EXPECT_EQ(4, intAt("SELECT Value FROM Scores WHERE Name = 'alpha'")) << "the script ran once";
    EXPECT_TRUE(DatabaseManager::mSqlScriptCallbacks.empty());
}

}  // namespace

// Counter texts come from rows a downloaded script can change: the read-only
// form refuses anything but one plain SELECT and leaves the file as it was.
TEST_F(DatabaseManagerTest, ReadOnlyIteratorRunsOneSelectAndRefusesTheRest) {
    struct Case {
        const char* name;
        const char* sql;
        bool accepted;
    };
    const Case cases[] = {
        {.name = "a count", .sql = "SELECT COUNT(*) FROM Scores WHERE Value > 0", .accepted = true},
        {.name = "a closing semicolon", .sql = "SELECT 42;  ", .accepted = true},
        {.name = "update", .sql = "UPDATE Scores SET Value = 0", .accepted = false},
        {.name = "delete", .sql = "DELETE FROM Scores", .accepted = false},
        {.name = "insert", .sql = "INSERT INTO Scores (Name) VALUES ('x')", .accepted = false},
        {.name = "attach", .sql = "ATTACH DATABASE '/tmp/tovik-other.db' AS other", .accepted = false},
        {.name = "pragma", .sql = "PRAGMA user_version = 7", .accepted = false},
        {.name = "pragma read", .sql = "PRAGMA table_info(Scores)", .accepted = false},
        {.name = "a second statement", .sql = "SELECT 1; DELETE FROM Scores", .accepted = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The inner scope destroys the iterator before the checks below, so they run without
            // its statement still open.
            DatabaseIterator it(KEY, c.sql, DatabaseIterator::ReadOnly{});
            ASSERT_EQ(c.accepted, it.next());
            if (c.accepted) {
                // Both accepted queries give a positive number: three rows have a value above 0,
                // and the other selects 42.
                EXPECT_GT(it.getIntAtIndex(0), 0);
            }
        }
        // Nothing ran: every row is still there with its value, and no
        // version was written.
        EXPECT_EQ(DatabaseManager::sumColAsInt(KEY, "SELECT SUM(Value) FROM Scores"), 3 + 4 + 9999 - 1);
        // The sum alone would miss the insert case: its row has a NULL value, which SUM skips. The
        // count would go from 4 to 5.
        EXPECT_EQ(DatabaseManager::sumColAsInt(KEY, "SELECT COUNT(*) FROM Scores"), 4);
        EXPECT_EQ(DatabaseManager::sumColAsInt(KEY, "PRAGMA user_version"), 0);
        // One row means only the main file is connected; an ATTACH that got through would add a
        // second.
        EXPECT_EQ(DatabaseManager::sumColAsInt(KEY, "SELECT COUNT(*) FROM pragma_database_list"), 1);
    }
    // The authorizer is lifted again: ordinary statements still write.
    EXPECT_TRUE(DatabaseManager::queryDatabase(KEY, "UPDATE Scores SET Value = 5 WHERE Name = 'alpha'"));
}
