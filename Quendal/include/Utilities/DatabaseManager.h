#pragma once

#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"
#include "Utilities/ContentScriptGuard.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseValue.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace Quendal {

// The game keeps exactly one connection open, the user's copy of the game
// database, under this key.
const int MAIN_DATABASE_ID = 1000;

// Static layer over SQLite. Connections live under keys the caller chooses.
//
// SQL text is built only from constants of our own code: table and column
// names from the shared name constants, fixed clauses. Any other value goes
// through the bound forms (the overloads taking DatabaseValues), whose text
// holds a plain "?" per value; values bind in the order the "?" appear.
class DatabaseManager {
public:
    // Handed to each error callback of a script; all callbacks of one
    // statement share the record, so later ones see what earlier ones set.
    struct SQLScriptErrorParameters {
        int sqliteCode;
        std::string statement;
        std::string errorMessage;
        bool continueScript;  // set true to let the script go on
        bool handled;         // set true so the error is not counted
    };

    // Handed to each done callback once the script has finished or failed.
    struct SQLScriptDoneParameters {
        std::string scriptPath;
        std::string actualPath;
        int errorCount;
    };

    // Opens an existing file read-write; never creates one.
    static bool openDatabase(const std::string& path, int key);
    static void closeDatabase(int key);
    // The file of the connection under key; "" when none is open.
    static std::string databaseFile(int key);
    // Smallest open key, -1 when none is open: the database of the calls without a key.
    static int firstEntryInMap();

    // One statement that returns no rows; true when it ran to completion.
    static bool queryDatabase(int key, const std::string& sql);
    static bool queryDatabase(int key, const std::string& sql, const DatabaseValues& values);

    // SQL text builders for constant clauses; an empty optional part is left out.
    static std::string constructQuery(const std::string& select, const std::string& from, const std::string& where,
                                      const std::string& orderBy);
    static std::string constructInsertQuery(const std::string& table, const std::string& columns,
                                            const std::string& values);
    static std::string constructUpdateQuery(const std::string& table, const std::string& set,
                                            const std::string& where);
    static std::string constructDeleteQuery(const std::string& table, const std::string& where);

    static bool insertEntry(int key, const std::string& table, const std::string& columns, const std::string& values);
    // valuesText holds the placeholders, e.g. "?, ?, ?".
    static bool insertEntry(int key, const std::string& table, const std::string& columns,
                            const std::string& valuesText, const DatabaseValues& values);
    static bool updateEntry(int key, const std::string& table, const std::string& set, const std::string& where);
    static bool updateEntry(const std::string& table, const std::string& set, const std::string& where);
    // The "?" of set bind first, then those of where.
    static bool updateEntry(int key, const std::string& table, const std::string& set, const std::string& where,
                            const DatabaseValues& values);
    static bool clearTable(int key, const std::string& table);

    // Sum of column 0 read as int over all rows; 0 without rows or connection.
    static int sumColAsInt(int key, const std::string& sql);
    static int sumColAsInt(int key, const std::string& select, const std::string& from, const std::string& where);
    static int sumColAsInt(const std::string& select, const std::string& from, const std::string& where);
    static int sumColAsInt(int key, const std::string& sql, const DatabaseValues& values);
    static int sumColAsInt(int key, const std::string& select, const std::string& from, const std::string& where,
                           const DatabaseValues& values);

    static int numResults(int key, const std::string& select, const std::string& from, const std::string& where);
    static int numResults(int key, const std::string& select, const std::string& from, const std::string& where,
                          const DatabaseValues& values);

    // Read-modify-write on the first row that where selects. The where values
    // (bound forms) are used for both the read and the write.
    static bool updateEntryViaAddition(int key, const std::string& table, const std::string& column,
                                       const int& addend, const std::string& where);
    static bool updateEntryViaAddition(int key, const std::string& table, const std::string& column,
                                       const int& addend, const std::string& where, const DatabaseValues& values);
    // Writes value only when it is larger than the stored one.
    static bool updateEntryWithLargestValue(int key, const std::string& table, const std::string& column,
                                            const int& value, const std::string& where);
    static bool updateEntryWithLargestValue(int key, const std::string& table, const std::string& column,
                                            const int& value, const std::string& where,
                                            const DatabaseValues& values);
    // Adds one unless the stored value is -1, which marks a counter that must not move.
    static bool incrementValue(int key, const std::string& table, const std::string& column,
                               const std::string& where);
    static bool incrementValue(int key, const std::string& table, const std::string& column, const std::string& where,
                               const DatabaseValues& values);

    // Reads an SQL file through the file manager and runs it statement by
    // statement. onError may let the script continue after a failed statement
    // and may mark the error handled; done always runs once the script ends,
    // with the number of errors no callback handled (a script that cannot be
    // read, or a key without a connection, counts as one). A script run in
    // an open transaction stops at a statement that ended it (SQLite rolls
    // the whole transaction back after an interrupt or a full disk), whatever
    // onError asks: what came after would be written outside it, unchecked.
    static void runSQL(int key, const std::string& scriptPath, SharedPtr<Callback> done, SharedPtr<Callback> onError);
    // The same run on text already read (a content script's process reads
    // its file itself): no callbacks, the script stops at its first failed
    // statement; answers the number of errors.
    static int runScriptText(int key, const std::string& scriptPath, const std::string& text);

    // Who wrote a script decides what it may do. The game's own update
    // steps come with the program and may change the schema; a script that
    // came as content (a story pack's, a content archive's) runs under
    // ContentScriptGuard: it adds rows where the rules let it and changes
    // only those, never a row that was there before it.
    enum class ScriptSource { Program, Content };

    // What content scripts run on the database under key may write, and by
    // which keys its rows are found (ContentScriptGuard::Table); the rules
    // stay across closing and opening the key. A content script on a key
    // with none set is not run.
    static void setContentRules(int key, const std::vector<ContentScriptGuard::Table>& rules);

    // An update script runs between these two, so it changes the database
    // as a whole or not at all: begin opens a transaction on key and, until
    // end, refuses any statement that would end it early (BEGIN, COMMIT,
    // ROLLBACK, SAVEPOINT) or reach another database file (ATTACH, DETACH),
    // and for content what ContentScriptGuard refuses; a refused statement
    // fails with SQLITE_AUTH and counts as a script error. end commits when
    // asked and rolls back otherwise, when a content script changed a row
    // that was there before it, or when the commit fails (SQLite may
    // already have rolled back after an I/O or disk-full error); true only
    // when the commit held.
    //
    // A content script also runs within ScriptBudget: it is stopped once it
    // has spent its steps or its time (the statement running then fails with
    // SQLITE_INTERRUPT), no value or row it makes may pass valueBytes (it
    // fails with SQLITE_TOOBIG), and the database may not grow by more than
    // growthBytes (SQLITE_FULL). A script stopped by its budget runs no
    // further statement, whatever its error callbacks ask, and end rolls it
    // back, as it does one that changed more rows than rowsChanged.
    //
    // ownRows, when given, is called after every check has passed and before
    // the commit, inside the script's transaction and outside its guard and
    // budget: the program's own rows that go with the script (a pack's
    // installed state) then hold exactly when the script's rows do. Its
    // false rolls everything back.
    //
    // pack names what a content script installs (a story pack), for the
    // rules' rows owned by pack (ContentScriptGuard::Table::owned); a script
    // run for no pack adds no row the rules bound that way.
    //
    // budget is what a content script may spend (ScriptBudget, below); the
    // transaction keeps its own copy, so nothing the game holds changes it.
    struct ScriptBudget;
    static bool beginScriptTransaction(int key, ScriptSource source, const std::string& pack = std::string());
    static bool beginScriptTransaction(int key, ScriptSource source, const std::string& pack,
                                       const ScriptBudget& budget);
    static bool endScriptTransaction(int key, bool commit, const std::function<bool()>& ownRows = nullptr);

    // What a content script may spend and add, all of it the whole
    // script's, whatever number of statements it is cut into. The game runs
    // every content script (a story pack's, a content archive's) in a
    // process of its own (ContentScriptProcess), which hands its transaction
    // a longer time under its budget of work; the half second here is for a
    // script run within a program that has no other bound. The time is the
    // processor time of the thread that runs the script, not the wall
    // clock's: the script's work, however loaded the machine. The steps (SQLite's virtual
    // machine instructions) stop a runaway script at the same point on every
    // machine, usually before the time (ten million took a fifth of a second
    // on a loaded build machine); the packs' own scripts take a few thousand.
    // The time and steps are looked at before each statement and every
    // thousand steps within one; what no step count sees (one call of a
    // function on long values) is kept short by the functions content may
    // call (ContentScriptGuard) and SQLite's limits for untrusted SQL, set
    // while the script runs.
    //
    // The sizes are far above any row of the shipped database and anything
    // a pack adds (a few hundred rows of short text). The whole shipped
    // database is written by about 45 KiB of SQL in some sixty statements,
    // the longest 4.4 KiB: a script may be twenty times that (1 MiB) in
    // 10,000 statements, each statement (its comments included) up to 64 KiB.
    //
    // Preparing a statement is the one phase no step count, clock or stop
    // reaches: SQLite calls no progress handler and hears no interrupt while
    // it prepares. What grows there is kept out (ContentScriptGuard's refused
    // keywords) and, for whatever else might, SQLite's memory is bounded
    // while the script runs: heapBytes above what it held when the script
    // began. A prepare that would pass it fails at once (SQLITE_NOMEM) and
    // stops the script like any other bound. The bound is the whole
    // process's, as SQLite keeps it, and is given back when the script ends;
    // the script's process uses SQLite for nothing else. The process's
    // bound on its processor time ends a prepare this bound does not reach. 16 MiB is several times what a script may need (the
    // page caches of the database and of its temporary tables and a sort's
    // memory, two megabytes each, and a statement's program), and small
    // enough that a prepare growing at tens of megabytes a second (a "*"
    // spread over a join of many columns, thousands of times in one
    // statement) ends within the budget's time.
    struct ScriptBudget {
        long long steps;
        int milliseconds;
        int valueBytes;
        long long rowsChanged;
        long long growthBytes;
        long long scriptBytes;
        long long statements;
        int statementBytes;
        long long heapBytes;
    };
    // The budget of every content script the game runs; a test that tells
    // one bound from another passes its own to beginScriptTransaction.
    static const ScriptBudget kContentScriptBudget;

    // Stops the content script running now at its next look at its budget,
    // and every one after it: the program is ending, and a script must not
    // hold its last frames. Safe in a signal handler (it only stores a flag).
    static void stopContentScripts();

    // The connection under key, null when none is open.
    static sqlite3* _getDatabase(int key);

    static std::map<int, sqlite3*> databaseMap;
    static std::multimap<std::string, SharedPtr<Callback>> mSqlScriptCallbacks;
    static std::multimap<std::string, SharedPtr<Callback>> mSqlScriptErrorCallbacks;

private:
    static void _readSQL(void* data);
    static int _runScript(sqlite3* database, const std::string& scriptPath, const std::string& text);
    static bool _handleScriptError(const std::string& scriptPath, const std::vector<SharedPtr<Callback>>& callbacks,
                                   SQLScriptErrorParameters& error, int& errorCount);
    static void _finishScript(const std::string& scriptPath, const std::string& deliveredPath,
                              const std::string& actualPath, int errorCount);
    static bool _firstValue(int key, const std::string& table, const std::string& column, const std::string& where,
                            const DatabaseValues& values, long long& value);
    static bool _updateColumn(int key, const std::string& table, const std::string& column, long long value,
                              const std::string& where, const DatabaseValues& values);
    // stored + addend kept inside the int range.
    static long long _saturatedCount(long long stored, long long addend);

    // Number of script reads the file manager has answered, so runSQL can
    // tell when a request was dropped without an answer.
    static int mScriptReadsAnswered;
    static std::map<int, std::vector<ContentScriptGuard::Table>> mContentRules;
    // The guard of the content script running on each key.
    static std::map<int, std::unique_ptr<ContentScriptGuard>> mScriptGuards;

    // The budget of the content script running on a connection, and what it
    // has spent; SQLite's progress handler holds its address.
    struct ScriptBounds;
    static std::map<int, std::unique_ptr<ScriptBounds>> mScriptBounds;
    static ScriptBounds* _boundsOf(sqlite3* database);
    static bool _armBudget(int key, sqlite3* database, const ScriptBudget& budget);
    // False, logged, when the script overspent; the connection's own limits return.
    static bool _disarmBudget(int key, sqlite3* database);
    static int _spendSteps(void* bounds);
    // False once the script has spent a bound (marked on it): its time,
    // its steps, or the program's end. Cheap enough for every statement.
    static bool _withinBudget(ScriptBounds& bounds);
    // Before the script's next piece, and again once it is known to be a
    // statement (which counts one of the budget's): false, logged, when the
    // script may run nothing further.
    static bool _mayGoOn(ScriptBounds& bounds, const std::string& scriptPath, bool statement);
};

}  // namespace Quendal
