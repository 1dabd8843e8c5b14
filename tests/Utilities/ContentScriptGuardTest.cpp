#include "Utilities/ContentScriptGuard.h"

#include "Utilities/ContentScriptTestSupport.h"
#include "Utilities/DatabaseManager.h"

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
// part of a longer word. Statements are counted as the script runner cuts
// them: a ";" inside a text, a name or a comment ends none, and nothing but
// white space and comments is no statement.
TEST(ContentScriptGuardScanTest, KeywordsAndStatementsAreFoundWhereSQLiteWouldReadThem) {
    struct Case {
        const char* label;
        const char* sql;
        const char* keyword;  // null: none
        long long statements;
    } cases[] = {
        {.label = "upper case", .sql = "WITH a(x) AS (SELECT 1) SELECT x FROM a;", .keyword = "WITH", .statements = 1},
        {.label = "mixed case after a newline",
         .sql = "SELECT 1;\n\twItH a(x) AS (SELECT 1) SELECT 1;",
         .keyword = "WITH",
         .statements = 2},
        {.label = "right after a comment", .sql = "/**/WITH a(x) AS (SELECT 1) SELECT 1", .keyword = "WITH", .statements = 1},
        {.label = "after a text with a doubled quote",
         .sql = "SELECT 'it''s;';with a(x) AS (SELECT 1) SELECT 1;",
         .keyword = "WITH",
         .statements = 2},
        {.label = "after a line comment",
         .sql = "-- a comment;\nWITH a(x) AS (SELECT 1) SELECT 1;",
         .keyword = "WITH",
         .statements = 1},
        {.label = "inside a text", .sql = "INSERT INTO Events (Name) VALUES ('with;');", .keyword = nullptr, .statements = 1},
        {.label = "as quoted names",
         .sql = "SELECT \"with;\", [with;], `with;` FROM t",
         .keyword = nullptr,
         .statements = 1},
        {.label = "in comments", .sql = "SELECT 1; -- with;\nSELECT /* with; */ 2;", .keyword = nullptr, .statements = 2},
        {.label = "in an unclosed comment", .sql = "SELECT 1; /* with;", .keyword = nullptr, .statements = 1},
        {.label = "in an unclosed text", .sql = "SELECT 'with;", .keyword = nullptr, .statements = 1},
        {.label = "part of longer words",
         .sql = "SELECT withheld, without, _with, with$, with2 FROM t;",
         .keyword = nullptr,
         .statements = 1},
        {.label = "joined to a multi-byte character",
         .sql = "SELECT \xc3\xa9with, with\xc3\xa9 FROM t;",
         .keyword = nullptr,
         .statements = 1},
        {.label = "empty statements", .sql = " ; ;\n/* */; -- x\n;SELECT 1;;", .keyword = nullptr, .statements = 1},
        {.label = "nothing", .sql = "", .keyword = nullptr, .statements = 0},
    };
    for (const Case& c : cases) {
        const ContentScriptGuard::Scanned scanned = ContentScriptGuard::scan(c.sql, std::strlen(c.sql));
        EXPECT_STREQ(scanned.refusedKeyword, c.keyword) << c.label;
        EXPECT_EQ(scanned.statements, c.statements) << c.label;
    }
}
