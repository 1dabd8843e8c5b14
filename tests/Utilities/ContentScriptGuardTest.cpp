#include "Utilities/ContentScriptGuard.h"

#include "Utilities/ContentScriptTestSupport.h"
#include "Utilities/DatabaseManager.h"
#include "support/SQLiteReading.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Quendal;

namespace {

// Two levels of a pack, one won; events found by name (one of them the
// player's answer); settings and held commands content may not write at all.
const char* const kSchema =
    "CREATE TABLE Levels (ID INTEGER PRIMARY KEY, Name TEXT NOT NULL UNIQUE, File TEXT NOT NULL DEFAULT '',"
    " Pack TEXT NOT NULL DEFAULT '', Par INTEGER NOT NULL DEFAULT 0, Stars INTEGER NOT NULL DEFAULT 0,"
    " Unlocked INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE Events (ID INTEGER PRIMARY KEY, Name TEXT NOT NULL, Value INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE Settings (Name TEXT NOT NULL, Value INTEGER);"
    "CREATE TABLE Held (Command TEXT);"
    "CREATE TABLE Unlisted (A INTEGER);"
    "INSERT INTO Levels VALUES (1, 'won', '/a', 'P1', 10, 3, 1), (2, 'next', '/b', 'P1', 10, 0, 1);"
    "INSERT INTO Events VALUES (1, 'Age', 30), (2, 'Installed', 1);"
    "INSERT INTO Settings VALUES ('Version', 5);";

// The pack the scripts below install ("P2") owns its levels' pack and its
// record, which it adds once; "P3" is a pack without levels yet, another's.
const char* const kPack = "P2";

std::vector<ContentScriptGuard::Table> rules() {
    return {
        {.name = "Levels",
         .keys = {"ID", "Name", "File", "Pack"},
         .content = {"Name", "File", "Pack", "Par", "Unlocked"},
         .owned = {{.column = "Pack", .byPack = {{"P2", {"P2"}}, {"P3", {"P3"}}}}}},
        {.name = "Events",
         .keys = {"Name"},
         .content = {"Name", "Value"},
         .owned = {{.column = "Name", .byPack = {{"P2", {"PackIn"}}, {"P3", {"Other"}}}, .once = true}}},
        {.name = "Settings", .keys = {"Name"}, .content = {}},
        {.name = "Held", .keys = {}, .content = {}},
    };
}

class ContentScriptGuardTest : public ContentScriptTestSupport::ContentScriptTest {
protected:
    ContentScriptGuardTest() : ContentScriptTest(kSchema) {}

    // Every row of every table as text, in a fixed order, through SQL of our own.
    static std::string dump() {
        sqlite3* database = DatabaseManager::_getDatabase(kKey);
        std::string text;
        sqlite3_stmt* statement = nullptr;
        const char* sql =
            "SELECT group_concat(ID || ' ' || Name || ' ' || File || ' ' || Pack || ' ' || Par || ' ' || Stars || ' ' ||"
            " Unlocked, '; ') FROM (SELECT * FROM Levels ORDER BY ID)"
            " UNION ALL SELECT group_concat(ID || ' ' || Name || ' ' || Value, '; ') FROM (SELECT * FROM Events ORDER BY ID)"
            " UNION ALL SELECT group_concat(Name || ' ' || Value, '; ') FROM Settings"
            " UNION ALL SELECT group_concat(Command, '; ') FROM Held"
            " UNION ALL SELECT group_concat(name, ' ') FROM (SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name)";
        if (sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) != SQLITE_OK) return "(unreadable)";
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* row = sqlite3_column_text(statement, 0);
            text += std::string(row != nullptr ? reinterpret_cast<const char*>(row) : "") + " | ";
        }
        sqlite3_finalize(statement);
        return text;
    }
};

// Each script run alone as a content script. A refused one fails as it is
// prepared, or, when only the rows it reached show it, at the commit; either
// way the database is as it was.
TEST_F(ContentScriptGuardTest, AContentScriptAddsItsOwnRowsAndNothingElse) {
    const std::string levels = "1 won /a P1 10 3 1; 2 next /b P1 10 0 1";
    const std::string rest = " | Version 5 |  | Events Held Levels Settings Unlisted | ";
    const std::string untouched = levels + " | 1 Age 30; 2 Installed 1" + rest;
    struct Case {
        const char* label;
        const char* script;
        bool runs;     // every statement is let through
        bool commits;  // and the script's transaction commits
        std::string after;
    } cases[] = {
        // What a pack's script does: its rows added, their content set.
        {.label = "its record added", .script = "INSERT OR REPLACE INTO Events (Name, Value) VALUES ('PackIn', 1)",
         .runs = true, .commits = true, .after = levels + " | 1 Age 30; 2 Installed 1; 3 PackIn 1" + rest},
        {.label = "its record added twice",
         .script = "INSERT INTO Events (Name, Value) VALUES ('PackIn', 1); INSERT INTO Events (Name, Value) VALUES ('PackIn', 1)",
         .runs = true, .commits = false, .after = untouched},
        {.label = "its record added twice in one statement",
         .script = "INSERT INTO Events (Name, Value) VALUES ('PackIn', 1), ('PackIn', 2)", .runs = true,
         .commits = false, .after = untouched},
        {.label = "two levels of its own",
         .script = "INSERT INTO Levels (Name, File, Pack) VALUES ('own', '/c', 'P2'), ('own2', '/d', 'P2')",
         .runs = true, .commits = true, .after = levels + "; 3 own /c P2 0 0 0; 4 own2 /d P2 0 0 0 | 1 Age 30; 2 Installed 1" + rest},
        {.label = "a known record added again, as it stands",
         .script = "INSERT INTO Events (Name, Value) VALUES ('Installed', 1)", .runs = true, .commits = false,
         .after = untouched},
        {.label = "an exact copy of the player's answer",
         .script = "INSERT INTO Events (Name, Value) SELECT Name, Value FROM Events WHERE Name = 'Age'", .runs = true,
         .commits = false, .after = untouched},
        // New keys where the pack owns none.
        {.label = "a level in another's pack without levels",
         .script = "INSERT INTO Levels (Name, File, Pack, Unlocked) VALUES ('gift', '/g', 'P3', 1)", .runs = true,
         .commits = false, .after = untouched},
        {.label = "its level, and one in another's pack",
         .script = "INSERT INTO Levels (Name, File, Pack) VALUES ('own', '/c', 'P2'), ('gift', '/g', 'P3')",
         .runs = true, .commits = false, .after = untouched},
        {.label = "a record under a name the pack does not own",
         .script = "INSERT INTO Events (Name, Value) VALUES ('Other', 1)", .runs = true, .commits = false,
         .after = untouched},
        {.label = "a record under a name no pack owns",
         .script = "INSERT INTO Events (Name, Value) VALUES ('Grown', 30)", .runs = true, .commits = false,
         .after = untouched},
        {.label = "its level added and changed",
         .script = "INSERT INTO Levels (Name, File, Pack) VALUES ('own', '/c', 'P2');"
                   "UPDATE Levels SET Par = 7, Unlocked = 1 WHERE Pack = 'P2'",
         .runs = true, .commits = true, .after = levels + "; 3 own /c P2 7 0 1 | 1 Age 30; 2 Installed 1" + rest},
        {.label = "its level with stars", .script = "INSERT INTO Levels (Name, File, Pack, Stars) VALUES ('own', '/c', 'P2', 3)",
         .runs = true, .commits = false, .after = untouched},
        {.label = "a known level ignored", .script = "INSERT OR IGNORE INTO Levels (ID, Name) VALUES (1, 'won')",
         .runs = true, .commits = true, .after = untouched},
        // Content columns of rows that were there: the rows show it.
        {.label = "unlocks taken back", .script = "UPDATE Levels SET Unlocked = 0", .runs = true, .commits = false,
         .after = untouched},
        {.label = "a won level renamed and a fresh row of its file",
         .script = "UPDATE Levels SET Name = 'old', File = '/gone' WHERE Name = 'won';"
                   "INSERT INTO Levels (Name, File, Pack) VALUES ('won', '/a', 'P1')",
         .runs = true, .commits = false, .after = untouched},
        {.label = "two levels' files swapped",
         .script = "UPDATE Levels SET File = CASE File WHEN '/a' THEN '/b' ELSE '/a' END", .runs = true,
         .commits = false, .after = untouched},
        {.label = "a second row of a known file", .script = "INSERT INTO Levels (Name, File, Pack) VALUES ('x', '/a', 'P9')",
         .runs = true, .commits = false, .after = untouched},
        {.label = "a shadow level in a known pack", .script = "INSERT INTO Levels (Name, File, Pack) VALUES ('x', '/x', 'P1')",
         .runs = true, .commits = false, .after = untouched},
        {.label = "a level moved to another pack", .script = "UPDATE Levels SET Pack = 'P2' WHERE ID = 2", .runs = true,
         .commits = false, .after = untouched},
        {.label = "the player's answer changed", .script = "UPDATE Events SET Value = 5 WHERE Name = 'Age'",
         .runs = true, .commits = false, .after = untouched},
        {.label = "a second answer of the same name", .script = "INSERT INTO Events (Name, Value) VALUES ('Age', 5)",
         .runs = true, .commits = false, .after = untouched},
        {.label = "a row replaced away", .script = "INSERT OR REPLACE INTO Levels (ID, Name, File, Pack) VALUES (1, 'won', '/a', 'P1')",
         .runs = true, .commits = false, .after = untouched},
        {.label = "a row's number given to another", .script = "REPLACE INTO Levels (ID, Name) VALUES (3, 'won')",
         .runs = true, .commits = false, .after = untouched},
        // Columns and tables outside the list: refused as prepared.
        {.label = "stars written", .script = "UPDATE Levels SET Stars = 0", .runs = false, .commits = false, .after = untouched},
        {.label = "a level renumbered", .script = "UPDATE Levels SET ID = 7 WHERE ID = 2", .runs = false,
         .commits = false, .after = untouched},
        {.label = "stars through an upsert",
         .script = "INSERT INTO Levels (ID, Name) VALUES (1, 'won') ON CONFLICT(ID) DO UPDATE SET Stars = 0",
         .runs = false, .commits = false, .after = untouched},
        {.label = "a setting lowered", .script = "UPDATE Settings SET Value = 1 WHERE Name = 'Version'", .runs = false,
         .commits = false, .after = untouched},
        {.label = "a setting added", .script = "INSERT INTO Settings VALUES ('Version', 1)", .runs = false,
         .commits = false, .after = untouched},
        {.label = "a command held", .script = "INSERT INTO Held VALUES ('open')", .runs = false, .commits = false,
         .after = untouched},
        {.label = "a table not in the list", .script = "INSERT INTO Unlisted VALUES (1)", .runs = false,
         .commits = false, .after = untouched},
        // Removing, reshaping, leaving.
        {.label = "delete", .script = "DELETE FROM Events WHERE ID = 2", .runs = false, .commits = false, .after = untouched},
        {.label = "drop", .script = "DROP TABLE Levels", .runs = false, .commits = false, .after = untouched},
        {.label = "alter", .script = "ALTER TABLE Levels RENAME TO Gone", .runs = false, .commits = false, .after = untouched},
        {.label = "create", .script = "CREATE TABLE Extra (A)", .runs = false, .commits = false, .after = untouched},
        {.label = "trigger", .script = "CREATE TRIGGER Reset AFTER INSERT ON Events BEGIN UPDATE Levels SET Stars = 0; END",
         .runs = false, .commits = false, .after = untouched},
        {.label = "temp table", .script = "CREATE TEMP TABLE Scratch (A)", .runs = false, .commits = false, .after = untouched},
        {.label = "pragma", .script = "PRAGMA writable_schema = 1", .runs = false, .commits = false, .after = untouched},
        {.label = "schema table", .script = "UPDATE sqlite_master SET sql = ''", .runs = false, .commits = false,
         .after = untouched},
        {.label = "attach", .script = "ATTACH DATABASE 'other.db' AS other", .runs = false, .commits = false, .after = untouched},
        {.label = "commit", .script = "COMMIT", .runs = false, .commits = false, .after = untouched},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(DatabaseManager::openDatabase(makeDatabase(), kKey));
        DatabaseManager::setContentRules(kKey, rules());
        ASSERT_TRUE(DatabaseManager::beginScriptTransaction(kKey, DatabaseManager::ScriptSource::Content, kPack))
            << c.label;
        bool ran = true;
        for (const char* statement = c.script; ran && *statement != '\0';) {
            sqlite3_stmt* prepared = nullptr;
            const char* tail = nullptr;
            ran = sqlite3_prepare_v2(DatabaseManager::_getDatabase(kKey), statement, -1, &prepared, &tail) ==
                      SQLITE_OK &&
                  (prepared == nullptr || sqlite3_step(prepared) == SQLITE_DONE);
            sqlite3_finalize(prepared);
            statement = tail != nullptr ? tail : "";
        }
        EXPECT_EQ(ran, c.runs) << c.label;
        // As the script runners do: commit only a script without errors.
        EXPECT_EQ(DatabaseManager::endScriptTransaction(kKey, ran), c.commits) << c.label;
        EXPECT_EQ(dump(), c.after) << c.label;
        EXPECT_TRUE(sqlite3_get_autocommit(DatabaseManager::_getDatabase(kKey))) << c.label << ": left open";
        DatabaseManager::closeDatabase(kKey);
    }
}

// What a pack owns is its own: the script that adds P2's level and record
// commits when it installs P2, and for another pack or for none (a content
// archive's script) adds nothing. A table whose rules bound no column by
// pack takes what it did from any of them.
TEST_F(ContentScriptGuardTest, ThePackAScriptInstallsBoundsTheRowsItAdds) {
    const std::string own =
        "INSERT INTO Levels (Name, File, Pack) VALUES ('own', '/c', 'P2');"
        "INSERT INTO Events (Name, Value) VALUES ('PackIn', 1)";
    struct Case {
        const char* pack;
        std::string script;
        bool commits;
    } cases[] = {
        {.pack = "P2", .script = own, .commits = true},
        {.pack = "P3", .script = own, .commits = false},
        {.pack = "", .script = own, .commits = false},
        {.pack = "P3", .script = "INSERT INTO Levels (Name, File, Pack) VALUES ('gift', '/g', 'P3')", .commits = true},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(DatabaseManager::openDatabase(makeDatabase(), kKey));
        DatabaseManager::setContentRules(kKey, rules());
        ASSERT_TRUE(DatabaseManager::beginScriptTransaction(kKey, DatabaseManager::ScriptSource::Content, c.pack));
        EXPECT_TRUE(sqlite3_exec(DatabaseManager::_getDatabase(kKey), c.script.c_str(), nullptr, nullptr, nullptr) ==
                    SQLITE_OK)
            << c.pack << ": " << c.script;
        EXPECT_EQ(DatabaseManager::endScriptTransaction(kKey, true), c.commits) << c.pack << ": " << c.script;
        EXPECT_EQ(valueOf("SELECT count(*) FROM Levels"), c.commits ? 3 : 2) << c.pack << ": " << c.script;
        DatabaseManager::closeDatabase(kKey);
    }
    ASSERT_TRUE(DatabaseManager::openDatabase(makeDatabase(), kKey));
    DatabaseManager::setContentRules(kKey, {{.name = "Events", .keys = {"Name"}, .content = {"Name", "Value"}}});
    ASSERT_TRUE(DatabaseManager::beginScriptTransaction(kKey, DatabaseManager::ScriptSource::Content));
    EXPECT_TRUE(DatabaseManager::queryDatabase(kKey, "INSERT INTO Events (Name, Value) VALUES ('PackIn', 1)"));
    EXPECT_TRUE(DatabaseManager::endScriptTransaction(kKey, true));
}

// A table the rules name and an older player's database lacks holds no rows
// to keep, nor any of the pack's own values: a script that adds its rows
// elsewhere commits, and the comparison reads nothing of the missing table.
TEST_F(ContentScriptGuardTest, ATableTheRulesNameAndTheDatabaseLacksHoldsNothingToKeep) {
    ASSERT_TRUE(DatabaseManager::openDatabase(makeDatabase(), kKey));
    std::vector<ContentScriptGuard::Table> withMissing = rules();
    withMissing.push_back({.name = "Missing",
                           .keys = {"Name"},
                           .content = {"Name"},
                           .owned = {{.column = "Name", .byPack = {{"P2", {"PackIn"}}}, .once = true}}});
    DatabaseManager::setContentRules(kKey, withMissing);
    ASSERT_TRUE(DatabaseManager::beginScriptTransaction(kKey, DatabaseManager::ScriptSource::Content, kPack));
    EXPECT_TRUE(DatabaseManager::queryDatabase(kKey, "INSERT INTO Levels (Name, File, Pack) VALUES ('own', '/c', 'P2')"));
    EXPECT_TRUE(DatabaseManager::endScriptTransaction(kKey, true));
    EXPECT_EQ(valueOf("SELECT count(*) FROM Levels"), 3);
}

// Rules that name a key the table lacks cannot tell the player's rows by it:
// every content script is refused rather than let through unchecked.
TEST_F(ContentScriptGuardTest, RulesNamingAMissingKeyRefuseEveryScript) {
    ASSERT_TRUE(DatabaseManager::openDatabase(makeDatabase(), kKey));
    DatabaseManager::setContentRules(kKey, {{.name = "Events", .keys = {"Label"}, .content = {"Name", "Value"}}});
    ASSERT_TRUE(DatabaseManager::beginScriptTransaction(kKey, DatabaseManager::ScriptSource::Content));
    EXPECT_TRUE(DatabaseManager::queryDatabase(kKey, "INSERT INTO Events (Name, Value) VALUES ('PackIn', 1)"));
    EXPECT_FALSE(DatabaseManager::endScriptTransaction(kKey, true));
}

// The game's own update steps may reshape the schema; only the transaction
// and other database files stay out of their reach. A content script on a
// database whose rules were never given is not run at all.
TEST_F(ContentScriptGuardTest, TheProgramsStepsAreFreeAndUnknownRulesRunNoContent) {
    ASSERT_TRUE(DatabaseManager::openDatabase(makeDatabase(), kKey));
    ASSERT_TRUE(DatabaseManager::beginScriptTransaction(kKey, DatabaseManager::ScriptSource::Program));
    EXPECT_TRUE(DatabaseManager::queryDatabase(kKey, "ALTER TABLE Levels ADD COLUMN Extra INTEGER"));
    EXPECT_TRUE(DatabaseManager::queryDatabase(kKey, "UPDATE Levels SET Stars = 2"));
    EXPECT_FALSE(DatabaseManager::queryDatabase(kKey, "COMMIT"));
    EXPECT_TRUE(DatabaseManager::endScriptTransaction(kKey, true));

    const int unknown = kKey + 1;
    ASSERT_TRUE(DatabaseManager::openDatabase(makeDatabase(), unknown));
    EXPECT_FALSE(DatabaseManager::beginScriptTransaction(unknown, DatabaseManager::ScriptSource::Content));
    EXPECT_TRUE(sqlite3_get_autocommit(DatabaseManager::_getDatabase(unknown)));
    DatabaseManager::closeDatabase(unknown);
}

}  // namespace

// A refused keyword is found where SQLite's tokenizer would read it as one,
// and nowhere else: not inside a text, a quoted name or a comment, nor as
// part of a longer word. What else a content script may not hold (a
// parameter, a byte-order mark, a byte outside ASCII text outside its texts
// and quoted names) is refused wherever SQLite would read it. Statements are
// counted as the script runner cuts them: a ";" inside a text, a name, a
// comment or a parameter ends none, and nothing but white space and
// comments is no statement. Each row is also read by SQLite itself: a
// script the scan passes holds no common table expression and no parameter
// that SQLite prepared, and where SQLite prepared every statement, the scan
// counted as many.
TEST(ContentScriptGuardScanTest, KeywordsAndStatementsAreFoundWhereSQLiteWouldReadThem) {
    struct Case {
        const char* label;
        std::string sql;
        const char* refused;  // null: none
        long long statements;
    } cases[] = {
        {.label = "upper case", .sql = "WITH a(x) AS (SELECT 1) SELECT x FROM a;", .refused = "WITH", .statements = 1},
        {.label = "mixed case after a newline",
         .sql = "SELECT 1;\n\twItH a(x) AS (SELECT 1) SELECT 1;",
         .refused = "WITH",
         .statements = 2},
        {.label = "right after a comment", .sql = "/**/WITH a(x) AS (SELECT 1) SELECT 1", .refused = "WITH", .statements = 1},
        {.label = "after a text with a doubled quote",
         .sql = "SELECT 'it''s;';with a(x) AS (SELECT 1) SELECT 1;",
         .refused = "WITH",
         .statements = 2},
        {.label = "after a line comment",
         .sql = "-- a comment;\nWITH a(x) AS (SELECT 1) SELECT 1;",
         .refused = "WITH",
         .statements = 1},
        {.label = "inside a text", .sql = "INSERT INTO Events (Name) VALUES ('with;');", .refused = nullptr, .statements = 1},
        {.label = "as quoted names",
         .sql = "SELECT \"with;\", [with;], `with;` FROM t",
         .refused = nullptr,
         .statements = 1},
        {.label = "in comments", .sql = "SELECT 1; -- with;\nSELECT /* with; */ 2;", .refused = nullptr, .statements = 2},
        {.label = "in an unclosed comment", .sql = "SELECT 1; /* with;", .refused = nullptr, .statements = 1},
        {.label = "in an unclosed text", .sql = "SELECT 'with;", .refused = nullptr, .statements = 1},
        {.label = "part of longer words",
         .sql = "SELECT withheld, without, _with, with$, with2 FROM t;",
         .refused = nullptr,
         .statements = 1},
        {.label = "joined to a multi-byte character",
         .sql = "SELECT \xc3\xa9with, with\xc3\xa9 FROM t;",
         .refused = "a character outside ASCII",
         .statements = 1},
        {.label = "empty statements", .sql = " ; ;\n/* */; -- x\n;SELECT 1;;", .refused = nullptr, .statements = 1},
        {.label = "nothing", .sql = "", .refused = nullptr, .statements = 0},
        // SQLite takes a byte-order mark where a token starts as white space.
        {.label = "a byte-order mark at the start",
         .sql = "\xef\xbb\xbfWITH a(x) AS (SELECT 1) SELECT x FROM a;",
         .refused = "a byte-order mark",
         .statements = 1},
        {.label = "a byte-order mark after a ';'",
         .sql = "SELECT 1;\xef\xbb\xbfWITH a(x) AS (SELECT 1) INSERT INTO Events (Name) SELECT x FROM a;",
         .refused = "a byte-order mark",
         .statements = 2},
        {.label = "a byte-order mark inside a subquery",
         .sql = "INSERT INTO Events (Name) SELECT * FROM (\xef\xbb\xbfWITH a(x) AS (SELECT 1) SELECT x FROM a);",
         .refused = "a byte-order mark",
         .statements = 1},
        {.label = "a byte-order mark in a text and a quoted name",
         .sql = "SELECT '\xef\xbb\xbfwith' AS \"\xef\xbb\xbf\";",
         .refused = nullptr,
         .statements = 1},
        {.label = "a character outside ASCII in a comment",
         .sql = "SELECT 1; -- caf\xc3\xa9\n",
         .refused = "a character outside ASCII",
         .statements = 1},
        {.label = "texts and quoted names outside ASCII", .sql = "SELECT 'caf\xc3\xa9' AS [\xc3\xa9];", .refused = nullptr, .statements = 1},
        // SQLite reads a vertical tab within white space as white space.
        {.label = "a control character",
         .sql = "SELECT 1; \x0bWITH a(x) AS (SELECT 1) SELECT x FROM a;",
         .refused = "a control character",
         .statements = 2},
        // SQLite reads a parameter's name and a "(...)" after it as one token,
        // whatever quotes and comment marks the brackets hold.
        {.label = "a parameter holding a comment's start",
         .sql = "SELECT :a(/*);WITH a(x) AS (SELECT 1) INSERT INTO Events (Name) SELECT x FROM a;-- */",
         .refused = "a parameter",
         .statements = 2},
        {.label = "a parameter holding a quote",
         .sql = "SELECT $a(');WITH a(x) AS (SELECT 1) INSERT INTO Events (Name) SELECT x FROM a;-- '",
         .refused = "a parameter",
         .statements = 2},
        {.label = "a parameter holding a bracket",
         .sql = "SELECT #a([);WITH a(x) AS (SELECT 1) INSERT INTO Events (Name) SELECT x FROM a;-- ]",
         .refused = "a parameter",
         .statements = 2},
        {.label = "a parameter holding a line comment's start",
         .sql = "SELECT @a(--);WITH a(x) AS (SELECT 1) INSERT INTO Events (Name) SELECT x FROM a;",
         .refused = "a parameter",
         .statements = 2},
        {.label = "a parameter's name in parts", .sql = "SELECT :a::b, :with;", .refused = "a parameter", .statements = 1},
        {.label = "numbered parameters", .sql = "SELECT ?;SELECT ?12;", .refused = "a parameter", .statements = 2},
        // A blob ends at its next quote; a hexadecimal number at its last
        // hex digit, a decimal one takes a word after it into one token.
        {.label = "WITH after a blob",
         .sql = "SELECT x'00ff', X'';WITH a(x) AS (SELECT 1) SELECT x FROM a;",
         .refused = "WITH",
         .statements = 2},
        {.label = "a blob then a text", .sql = "SELECT x'00''with;';", .refused = nullptr, .statements = 1},
        {.label = "WITH right after a hexadecimal number", .sql = "SELECT 0x1fwith;", .refused = "WITH", .statements = 1},
        {.label = "words joined to decimal numbers",
         .sql = "SELECT 1with, 1.5with, .5with, 1e5with, 0xwith;",
         .refused = nullptr,
         .statements = 1},
    };
    for (const Case& c : cases) {
        const ContentScriptGuard::Scanned scanned = ContentScriptGuard::scan(c.sql.c_str(), c.sql.size());
        EXPECT_STREQ(scanned.refused, c.refused) << c.label;
        EXPECT_EQ(scanned.statements, c.statements) << c.label;
        const TestSupport::SQLiteReading read = TestSupport::readAsSQLite(kSchema, c.sql);
        if (scanned.refused == nullptr) {
            EXPECT_EQ(read.commonTable, "") << c.label << ": SQLite prepared a common table expression";
            EXPECT_EQ(read.parameter, "") << c.label << ": SQLite prepared a parameter";
        }
        if (read.everyStatementPrepared) {
            EXPECT_EQ(scanned.statements, read.statements) << c.label;
        }
    }
}

// The oracle itself: SQLite's reading names a common table expression it
// compiled and a parameter it prepared, and counts what it prepared, so that
// the scan's table above is held to what SQLite does.
TEST(ContentScriptGuardScanTest, SQLitesOwnReadingSeesCommonTablesAndParameters) {
    const TestSupport::SQLiteReading hidden =
        TestSupport::readAsSQLite(kSchema, "SELECT :a(/*);WITH a(x) AS (SELECT 1) SELECT x FROM a;-- */");
    EXPECT_EQ(hidden.parameter, ":a(/*)");
    EXPECT_EQ(hidden.commonTable, "a");
    EXPECT_EQ(hidden.statements, 2);
    EXPECT_TRUE(hidden.everyStatementPrepared);

    const TestSupport::SQLiteReading plain =
        TestSupport::readAsSQLite(kSchema, "SELECT * FROM (SELECT 1) AS a; SELECT ':a', \"with\" FROM Events;");
    EXPECT_EQ(plain.parameter, "");
    EXPECT_EQ(plain.commonTable, "");
    EXPECT_EQ(plain.statements, 2);

    // Read on past a statement that does not prepare, as the runner reads.
    const TestSupport::SQLiteReading failed =
        TestSupport::readAsSQLite(kSchema, "SELECT * FROM Nowhere; SELECT ?3;");
    EXPECT_FALSE(failed.everyStatementPrepared);
    EXPECT_EQ(failed.parameter, "?3");
}
