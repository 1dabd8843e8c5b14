#include "Utilities/DatabaseManager.h"

#include "Utilities/ContentScriptTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace Quendal;

// A namespace of its own: the names stay this file's in a unity build.
namespace ContentScriptBudget {
namespace {

const char* const kSchema =
    "CREATE TABLE Levels (ID INTEGER PRIMARY KEY, Name TEXT NOT NULL, Stars PROGRESS INTEGER NOT NULL DEFAULT 0);"
    "CREATE TABLE Events (ID INTEGER PRIMARY KEY, Name TEXT, Value INTEGER NOT NULL DEFAULT 0);"
    "INSERT INTO Levels VALUES (1, 'won', 3);";

// The player's level is read by its name and no script may touch it; a
// pack's script may add events.
const std::vector<Quendal::ContentScriptGuard::Table> kRules = {
    {.name = "Levels", .keys = {"Name"}, .content = {}},
    {.name = "Events", .keys = {"ID"}, .content = {"Name", "Value"}},
};

// Lets every failed statement go on, as the shell's script callbacks do:
// only the budget may stop a script early.
void keepGoing(void* data) {
    auto* error = static_cast<DatabaseManager::SQLScriptErrorParameters*>(data);
    error->continueScript = true;
}

int sErrors = -1;
void onDone(void* data) { sErrors = static_cast<DatabaseManager::SQLScriptDoneParameters*>(data)->errorCount; }

// Interrupts the connection once a bound far beyond the budget has passed,
// so that a script nothing else stops fails the test instead of hanging it.
class Watchdog {
public:
    Watchdog(sqlite3* database, std::chrono::seconds after)
        : mThread([this, database, after] {
              std::unique_lock<std::mutex> lock(mMutex);
              if (!mDone.wait_for(lock, after, [this] { return mStopped; })) sqlite3_interrupt(database);
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStopped = true;
        }
        mDone.notify_all();
        mThread.join();
    }

private:
    std::mutex mMutex;
    std::condition_variable mDone;
    bool mStopped = false;
    std::thread mThread;
};

class ContentScriptBudgetTest : public ContentScriptTestSupport::ContentScriptTest {
protected:
    ContentScriptBudgetTest() : ContentScriptTest(kSchema) {}
};

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// One statement that adds a row holding a text of length characters: its
// own text is length + kEventText bytes.
const int kEventText = 49;
std::string eventOfLength(int length) {
    return "INSERT INTO Events (Name, Value) VALUES ('" + std::string(size_t(length), 'p') + "', 7);\n";
}

// A text of 2^doublings 'a's, made without calling a function.
std::string doubledText(const char* name, int doublings) {
    return std::string(name) + "(i, x) AS (SELECT 0, 'a' UNION ALL SELECT i + 1, x || x FROM " + name +
           " WHERE i < " + std::to_string(doublings) + ")";
}

// Each script run as a pack's is: in its content transaction, with every
// failed statement let go on. One that reaches a bound ends within the
// budget's time, leaves the file as it was and commits nothing, not even
// what it wrote before the bound or asks for after it.
TEST_F(ContentScriptBudgetTest, AScriptEndsAtItsBoundAndLeavesTheDatabaseAsItWas) {
    const std::string before = "INSERT INTO Events (Name, Value) VALUES ('PackIn', 1);\n";
    const std::string after = "INSERT INTO Events (Name, Value) VALUES ('After', 1);\n";
    struct Case {
        const char* label;
        std::string script;
        bool commits;
        long long eventsAfter;
    } cases[] = {
        {.label = "a pack's own rows",
         .script = before + "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r WHERE x < 300) "
                            "INSERT INTO Events (Name, Value) SELECT 'Level ' || x || ' ' || hex(randomblob(40)), x FROM r;\n",
         .commits = true,
         .eventsAfter = 301},
        {.label = "an endless recursive query",
         .script = before + "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) SELECT count(*) FROM r;\n" +
                   after,
         .commits = false,
         .eventsAfter = 0},
        {.label = "an endless insert",
         .script = before + "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r) "
                            "INSERT INTO Events (Name, Value) SELECT 'e', x FROM r;\n" + after,
         .commits = false,
         .eventsAfter = 0},
        {.label = "one value of 100 MB of zeros",
         .script = before + "INSERT INTO Events (Name, Value) VALUES (zeroblob(100000000), 2);\n" + after,
         .commits = false,
         .eventsAfter = 0},
        {.label = "one value of 100 MB at random",
         .script = before + "UPDATE Events SET Name = randomblob(100000000);\n" + after,
         .commits = false,
         .eventsAfter = 0},
        {.label = "24 MB in rows of 60 KB",
         .script = before + "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r WHERE x < 400) "
                            "INSERT INTO Events (Name, Value) SELECT randomblob(60000), x FROM r;\n" + after,
         .commits = false,
         .eventsAfter = 0},
        // SQLite counts each statement's steps afresh: about 1,900 here,
        // 11 million in all, where a count by statement would see 6 million.
        {.label = "6,000 statements of 1,900 steps",
         .script = before + repeated("WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r WHERE x < 110) "
                                     "SELECT count(*) FROM r;\n",
                                     6000),
         .commits = false,
         .eventsAfter = 0},
        // Each statement takes a few hundred steps, too few for the progress
        // handler, and some milliseconds: only a look at the clock between
        // statements stops the script within its time.
        {.label = "300 statements of 500 steps and milliseconds each",
         .script = before + repeated("WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r WHERE x < 25) "
                                     "SELECT count(hex(randomblob(30000))) FROM r;\n",
                                     300),
         .commits = false,
         .eventsAfter = 0},
        // The GLOB: a class of 49,000 characters matched against
        // 65,000 in one call, which no step count sees.
        {.label = "one GLOB of a long class",
         .script = before + "SELECT printf('%.*c',65000,'z') GLOB '*['||printf('%.*c',49000,'a')||']b';\n" + after,
         .commits = false,
         .eventsAfter = 0},
        {.label = "150 instr() calls on texts under the value bound",
         .script = before + "WITH RECURSIVE " + doubledText("s", 14) +
                   ", v(h, n) AS (SELECT x || x || x, x || 'b' FROM s WHERE i = 14) SELECT " +
                   repeated("instr(h, n) + ", 149) + "instr(h, n) FROM v;\n" + after,
         .commits = false,
         .eventsAfter = 0},
        {.label = "a LIKE", .script = before + "SELECT 'abc' LIKE 'a%';\n" + after, .commits = false, .eventsAfter = 0},
        // The script's own bounds: 1 MiB, 10,000 statements, 64 KiB a statement.
        {.label = "a script of 1 MiB",
         .script = before + repeated(eventOfLength(52000), 19) +
                   eventOfLength(1024 * 1024 - int(before.size()) - 19 * (52000 + kEventText) - kEventText),
         .commits = true,
         .eventsAfter = 21},
        {.label = "a script of 1 MiB and a byte",
         .script = before + repeated(eventOfLength(52000), 19) +
                   eventOfLength(1024 * 1024 + 1 - int(before.size()) - 19 * (52000 + kEventText) - kEventText),
         .commits = false,
         .eventsAfter = 0},
        {.label = "10,001 statements",
         .script = before + repeated("SELECT 1;\n", 10000),
         .commits = false,
         .eventsAfter = 0},
        {.label = "a statement of 64 KiB",
         .script = before + eventOfLength(64 * 1024 - kEventText),
         .commits = true,
         .eventsAfter = 2},
        {.label = "a statement of 64 KiB and a byte",
         .script = before + eventOfLength(64 * 1024 - kEventText + 1),
         .commits = false,
         .eventsAfter = 0},
        {.label = "20,000 small rows",
         .script = before + "WITH RECURSIVE r(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM r WHERE x < 20000) "
                            "INSERT INTO Events (Name, Value) SELECT 'e', x FROM r;\n",
         .commits = false,
         .eventsAfter = 0},
    };
    // The budget's half second, and a second for a loaded machine.
    const double allowedSeconds = 1.5;
    for (const Case& c : cases) {
        const std::string path = makeDatabase();
        const auto sizeBefore = std::filesystem::file_size(path);
        ASSERT_TRUE(DatabaseManager::openDatabase(path, kKey));
        DatabaseManager::setContentRules(kKey, kRules);
        const std::string script = mDir / "script.sql";
        std::ofstream(script, std::ios::binary | std::ios::trunc) << c.script;
        sErrors = -1;
        const auto started = std::chrono::steady_clock::now();
        bool committed = false;
        {
            Watchdog watchdog(DatabaseManager::_getDatabase(kKey), std::chrono::seconds(30));
            ASSERT_TRUE(DatabaseManager::beginScriptTransaction(kKey, DatabaseManager::ScriptSource::Content))
                << c.label;
            DatabaseManager::runSQL(kKey, script, makeCallback(&onDone), makeCallback(&keepGoing));
            committed = DatabaseManager::endScriptTransaction(kKey, sErrors == 0);
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        std::printf("%s: %.3f s\n", c.label, seconds);
        EXPECT_EQ(committed, c.commits) << c.label;
        EXPECT_LT(seconds, allowedSeconds) << c.label;
        EXPECT_EQ(valueOf("SELECT count(*) FROM Events"), c.eventsAfter) << c.label;
        EXPECT_EQ(valueOf("SELECT Stars FROM Levels WHERE Name = 'won'"), 3) << c.label;
        EXPECT_TRUE(sqlite3_get_autocommit(DatabaseManager::_getDatabase(kKey))) << c.label << ": left open";
        DatabaseManager::closeDatabase(kKey);
        if (!c.commits) {
            EXPECT_EQ(std::filesystem::file_size(path), sizeBefore) << c.label;
        }
    }
}

// The connection has its own limits back once the script has ended: the
// game's own writes and queries after a pack's script are as large as they
// ever were.
TEST_F(ContentScriptBudgetTest, TheGamesOwnWritesAreNotBoundAfterTheScript) {
    ASSERT_TRUE(DatabaseManager::openDatabase(makeDatabase(), kKey));
    DatabaseManager::setContentRules(kKey, kRules);
    sqlite3* database = DatabaseManager::_getDatabase(kKey);
    const int limits[] = {SQLITE_LIMIT_LENGTH,       SQLITE_LIMIT_SQL_LENGTH,      SQLITE_LIMIT_LIKE_PATTERN_LENGTH,
                          SQLITE_LIMIT_EXPR_DEPTH,   SQLITE_LIMIT_COMPOUND_SELECT, SQLITE_LIMIT_FUNCTION_ARG,
                          SQLITE_LIMIT_ATTACHED,     SQLITE_LIMIT_TRIGGER_DEPTH};
    std::vector<int> before;
    for (int limit : limits) before.push_back(sqlite3_limit(database, limit, -1));
    const long long maxPages = valueOf("PRAGMA max_page_count");
    ASSERT_TRUE(DatabaseManager::beginScriptTransaction(kKey, DatabaseManager::ScriptSource::Content));
    EXPECT_FALSE(DatabaseManager::queryDatabase(kKey, "INSERT INTO Events (Name) VALUES (zeroblob(1000000))"));
    EXPECT_FALSE(DatabaseManager::endScriptTransaction(kKey, false));
    for (size_t i = 0; i < std::size(limits); ++i)
        EXPECT_EQ(sqlite3_limit(database, limits[i], -1), before[i]) << "limit " << limits[i];
    EXPECT_EQ(valueOf("PRAGMA max_page_count"), maxPages);
    EXPECT_TRUE(DatabaseManager::queryDatabase(kKey, "INSERT INTO Events (Name) VALUES (zeroblob(1000000))"));
}

}  // namespace
}  // namespace ContentScriptBudget
