#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"

#include "Utilities/ContentScriptTestSupport.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <condition_variable>
#include <ctime>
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
    "INSERT INTO Levels VALUES (1, 'won', 3);"
    // Rows to join for the scripts' work, now that a script may not make
    // them with WITH: 0 to 99.
    "CREATE TABLE Numbers (N INTEGER NOT NULL);"
    "WITH RECURSIVE r(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM r WHERE x < 99) INSERT INTO Numbers SELECT x FROM r;";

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

// Numbers joined with itself copies times, as "Numbers n0, Numbers n1, ...".
std::string numbersJoined(int copies) {
    std::string out;
    for (int i = 0; i < copies; ++i) out += (i ? ", Numbers n" : "Numbers n") + std::to_string(i);
    return out;
}

// links common table expressions, each reading the one before twice: SQLite
// copies each into both places that read it as it prepares the statement.
// hint: "" or " NOT MATERIALIZED".
std::string doublingChain(int links, const char* hint) {
    std::string out = "WITH a0(x) AS (SELECT 1)";
    for (int i = 1; i <= links; ++i)
        out += ", a" + std::to_string(i) + "(x) AS" + hint + " (SELECT 1 FROM a" + std::to_string(i - 1) + " AS p, a" +
               std::to_string(i - 1) + " AS q)";
    return out + " SELECT count(*) FROM a" + std::to_string(links) + ";\n";
}

// The same doubling with no function and no join: each link reads the one
// before in two scalar subqueries.
std::string doublingSubqueries(int links) {
    std::string out = "WITH c0(x) AS (SELECT 1)";
    for (int i = 1; i <= links; ++i) {
        const std::string before = "c" + std::to_string(i - 1);
        out += ", c" + std::to_string(i) + "(x) AS (SELECT (SELECT x FROM " + before + " LIMIT 1) + (SELECT x FROM " +
               before + " LIMIT 1))";
    }
    return out + " SELECT x FROM c" + std::to_string(links) + ";\n";
}

// "*" repeated stars times over a join of copies tables: each star spreads
// into every column of the join as the statement is prepared, some
// kilobytes of SQLite's memory a column, before any limit on columns is
// looked at.
std::string spreadStars(int stars, const char* table, int copies) {
    std::string out = "SELECT *";
    for (int i = 1; i < stars; ++i) out += ",*";
    out += " FROM ";
    for (int i = 0; i < copies; ++i) out += std::string(i ? ", " : "") + table + " t" + std::to_string(i);
    return out + ";\n";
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
        // What the log names as having stopped it, where that is the point.
        const char* stoppedBy = nullptr;
        // A case that tells the steps from the time runs with a minute of
        // time, which a loaded machine may otherwise spend first.
        bool untimed = false;
    } cases[] = {
        {.label = "a pack's own rows",
         .script = before + "INSERT INTO Events (Name, Value) SELECT 'Level ' || hex(randomblob(40)), n0.N "
                            "FROM " + numbersJoined(2) + " LIMIT 300;\n",
         .commits = true,
         .eventsAfter = 301},
        {.label = "an endless query",
         .script = before + "SELECT count(*) FROM " + numbersJoined(7) + ";\n" + after,
         .commits = false,
         .eventsAfter = 0,
         .stoppedBy = "ran out of its steps",
         .untimed = true},
        {.label = "an endless insert",
         .script = before + "INSERT INTO Events (Name, Value) SELECT 'e', n0.N FROM " + numbersJoined(7) + ";\n" +
                   after,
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
         .script = before + "INSERT INTO Events (Name, Value) SELECT randomblob(60000), n0.N FROM " + numbersJoined(2) +
                   " LIMIT 400;\n" + after,
         .commits = false,
         .eventsAfter = 0},
        // SQLite counts each statement's steps afresh: 49,678 each here, of
        // which the progress handler sees 49,000, so that the budget is
        // reached at the 202nd statement by their sum and never by the
        // handler's count (9.95 million for all 203).
        {.label = "203 statements of 49,678 steps",
         .script = before + repeated("SELECT sum(n0.N) FROM " + numbersJoined(3) + " WHERE n1.N < 82 AND n2.N < 1;\n", 203),
         .commits = false,
         .eventsAfter = 0,
         .stoppedBy = "ran out of its steps",
         .untimed = true},
        // Each statement takes a few hundred steps, too few for the progress
        // handler, and some milliseconds: only a look at the clock between
        // statements stops the script within its time.
        {.label = "300 statements of a few hundred steps and milliseconds each",
         .script = before + repeated("SELECT count(hex(randomblob(30000))) FROM Numbers WHERE N < 30;\n",
                                     300),
         .commits = false,
         .eventsAfter = 0,
         .stoppedBy = "ran out of its time"},
        // The GLOB: a class of 49,000 characters matched against
        // 65,000 in one call, which no step count sees.
        {.label = "one GLOB of a long class",
         .script = before + "SELECT printf('%.*c',65000,'z') GLOB '*['||printf('%.*c',49000,'a')||']b';\n" + after,
         .commits = false,
         .eventsAfter = 0,
         .stoppedBy = "may not call glob()"},
        {.label = "90 instr() calls on texts under the value bound",
         .script = before + "SELECT " + repeated("instr(h, n) + ", 89) +
                   "instr(h, n) FROM (SELECT hex(zeroblob(24000)) AS h, hex(zeroblob(16000)) || 'b' AS n);\n" + after,
         .commits = false,
         .eventsAfter = 0,
         .stoppedBy = "may not call instr()"},
        {.label = "a LIKE", .script = before + "SELECT 'abc' LIKE 'a%';\n" + after, .commits = false, .eventsAfter = 0},
        // The script's own bounds: 1 MiB, 10,000 statements, 64 KiB a statement.
        // A bound on its size, not its time: a loaded machine took most of a
        // second for it, which a pack's script has in its own process.
        {.label = "a script of 1 MiB",
         .script = before + repeated(eventOfLength(52000), 19) +
                   eventOfLength(1024 * 1024 - int(before.size()) - 19 * (52000 + kEventText) - kEventText),
         .commits = true,
         .eventsAfter = 21,
         .untimed = true},
        {.label = "a script of 1 MiB and a byte",
         .script = before + repeated(eventOfLength(52000), 19) +
                   eventOfLength(1024 * 1024 + 1 - int(before.size()) - 19 * (52000 + kEventText) - kEventText),
         .commits = false,
         .eventsAfter = 0,
         .stoppedBy = "more than a content script's"},
        {.label = "10,001 statements",
         .script = before + repeated("SELECT 1;\n", 10000),
         .commits = false,
         .eventsAfter = 0,
         .stoppedBy = "ran out of its statements"},
        {.label = "a statement of 64 KiB",
         .script = before + eventOfLength(64 * 1024 - kEventText),
         .commits = true,
         .eventsAfter = 2},
        {.label = "a statement of 64 KiB and a byte",
         .script = before + eventOfLength(64 * 1024 - kEventText + 1),
         .commits = false,
         .eventsAfter = 0},
        {.label = "20,000 small rows",
         .script = before + "INSERT INTO Events (Name, Value) SELECT 'e', n0.N FROM " + numbersJoined(3) +
                   " LIMIT 20000;\n",
         .commits = false,
         .eventsAfter = 0},
        // Statements that grow as they are prepared, where no step is
        // counted and no stop is heard: a script using WITH is not run at
        // all, and anything else stops at the bound on SQLite's memory.
        {.label = "17 links of common tables, not materialised",
         .script = before + doublingChain(17, " NOT MATERIALIZED") + after,
         .commits = false,
         .eventsAfter = 0,
         .stoppedBy = "uses WITH, which a content script may not"},
        {.label = "22 links of common tables",
         .script = before + doublingChain(22, "") + after,
         .commits = false,
         .eventsAfter = 0,
         .stoppedBy = "uses WITH, which a content script may not"},
        {.label = "22 links of scalar subqueries",
         .script = before + doublingSubqueries(22) + after,
         .commits = false,
         .eventsAfter = 0,
         .stoppedBy = "uses WITH, which a content script may not"},
        {.label = "a WITH after a comment, in lower case",
         .script = before + "/* with */ with a(x) AS (SELECT 1) SELECT x FROM a;\n",
         .commits = false,
         .eventsAfter = 0,
         .stoppedBy = "uses WITH, which a content script may not"},
        {.label = "\"with\" as text and in comments",
         .script = before + "INSERT INTO Events (Name, Value) VALUES ('with', 2); -- with\n/* WITH */\n",
         .commits = true,
         .eventsAfter = 2},
        {.label = "30,000 stars over a join of 60 tables",
         .script = before + spreadStars(30000, "Events", 60) + after,
         .commits = false,
         .eventsAfter = 0,
         .stoppedBy = "ran out of its memory"},
    };
    // The budget's half second of work, and a second for what the script
    // did before its budget was armed and after it ran out. Work, not the
    // clock: a loaded machine stretches the clock, not the budget.
    const double allowedSeconds = 1.5;
    auto workSeconds = [] {
        timespec spent{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
        return static_cast<double>(spent.tv_sec) + static_cast<double>(spent.tv_nsec) / 1e9;
    };
    for (const Case& c : cases) {
        const std::string path = makeDatabase();
        const auto sizeBefore = std::filesystem::file_size(path);
        ASSERT_TRUE(DatabaseManager::openDatabase(path, kKey));
        DatabaseManager::setContentRules(kKey, kRules);
        const std::string script = mDir / "script.sql";
        std::ofstream(script, std::ios::binary | std::ios::trunc) << c.script;
        sErrors = -1;
        const double started = workSeconds();
        bool committed = false;
        {
            Watchdog watchdog(DatabaseManager::_getDatabase(kKey), std::chrono::seconds(30));
            DatabaseManager::ScriptBudget budget = DatabaseManager::kContentScriptBudget;
            if (c.untimed) budget.milliseconds = 60000;
            Logger::mMinimalSeverityToLog = Logger::SEV_ERROR;
            testing::internal::CaptureStderr();
            EXPECT_TRUE(
                DatabaseManager::beginScriptTransaction(kKey, DatabaseManager::ScriptSource::Content, "", budget))
                << c.label;
            DatabaseManager::runSQL(kKey, script, makeCallback(&onDone), makeCallback(&keepGoing));
            committed = DatabaseManager::endScriptTransaction(kKey, sErrors == 0);
        }
        const std::string log = testing::internal::GetCapturedStderr();
        Logger::mMinimalSeverityToLog = Logger::SEV_FATAL;
        if (c.stoppedBy != nullptr) {
            EXPECT_NE(log.find(c.stoppedBy), std::string::npos) << c.label << "\n" << log;
        }
        const double seconds = workSeconds() - started;
        std::printf("%s: %.3f s of work\n", c.label, seconds);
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
    const sqlite3_int64 hardHeap = sqlite3_hard_heap_limit64(-1), softHeap = sqlite3_soft_heap_limit64(-1);
    ASSERT_TRUE(DatabaseManager::beginScriptTransaction(kKey, DatabaseManager::ScriptSource::Content));
    EXPECT_FALSE(DatabaseManager::queryDatabase(kKey, "INSERT INTO Events (Name) VALUES (zeroblob(1000000))"));
    EXPECT_FALSE(DatabaseManager::endScriptTransaction(kKey, false));
    for (size_t i = 0; i < std::size(limits); ++i)
        EXPECT_EQ(sqlite3_limit(database, limits[i], -1), before[i]) << "limit " << limits[i];
    EXPECT_EQ(valueOf("PRAGMA max_page_count"), maxPages);
    EXPECT_EQ(sqlite3_hard_heap_limit64(-1), hardHeap);
    EXPECT_EQ(sqlite3_soft_heap_limit64(-1), softHeap);
    EXPECT_TRUE(DatabaseManager::queryDatabase(kKey, "INSERT INTO Events (Name) VALUES (zeroblob(1000000))"));
}

}  // namespace
}  // namespace ContentScriptBudget
