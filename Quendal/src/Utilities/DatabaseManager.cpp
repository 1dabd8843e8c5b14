#include "Utilities/DatabaseManager.h"

#include "IO/FileManager.h"
#include "Utilities/ContentScriptProcess.h"
#include "Utilities/Logger.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstring>
#include <ctime>
#include <memory>
#include <vector>

namespace Quendal {

std::map<int, sqlite3*> DatabaseManager::databaseMap;
std::multimap<std::string, SharedPtr<Callback>> DatabaseManager::mSqlScriptCallbacks;
std::multimap<std::string, SharedPtr<Callback>> DatabaseManager::mSqlScriptErrorCallbacks;
int DatabaseManager::mScriptReadsAnswered = 0;
std::map<int, std::vector<ContentScriptGuard::Table>> DatabaseManager::mContentRules;
std::map<int, std::unique_ptr<ContentScriptGuard>> DatabaseManager::mScriptGuards;
std::map<int, std::unique_ptr<DatabaseManager::ScriptBounds>> DatabaseManager::mScriptBounds;

const DatabaseManager::ScriptBudget DatabaseManager::kContentScriptBudget = {
    .steps = 10000000,
    .milliseconds = 500,
    .valueBytes = 64 * 1024,
    .rowsChanged = 10000,
    .growthBytes = 8 * 1024 * 1024,
    .scriptBytes = 1024 * 1024,
    .statements = 10000,
    .statementBytes = 64 * 1024,
    .heapBytes = 16 * 1024 * 1024,
};

namespace {

// SQLite's limits for SQL nobody here wrote, set while a content script
// runs. Each keeps one statement's own work short where no step count sees
// it: the parser's and code generator's, and a single function's call.
struct ContentLimit {
    int id;
    int value;
};
// Beside these, the budget's valueBytes (SQLITE_LIMIT_LENGTH) bounds one
// value or row, and its statementBytes (SQLITE_LIMIT_SQL_LENGTH) one
// statement's text.
const ContentLimit kContentLimits[] = {
    // A LIKE or GLOB pattern is matched in one step, in time that grows with
    // its length times the text's; the game's scripts match none.
    {.id = SQLITE_LIMIT_LIKE_PATTERN_LENGTH, .value = 50},
    // Nested expressions are parsed and coded recursively; a pack's row
    // nests a handful.
    {.id = SQLITE_LIMIT_EXPR_DEPTH, .value = 100},
    // A recursive query is two selects; rows come as VALUES, which this
    // does not count.
    {.id = SQLITE_LIMIT_COMPOUND_SELECT, .value = 8},
    {.id = SQLITE_LIMIT_FUNCTION_ARG, .value = 8},
    // ATTACH is refused outright; this keeps it refused whatever asks.
    {.id = SQLITE_LIMIT_ATTACHED, .value = 0},
    // Content creates no trigger; the schema's own fire one level deep.
    {.id = SQLITE_LIMIT_TRIGGER_DEPTH, .value = 10},
};
const size_t kContentLimitCount = sizeof kContentLimits / sizeof kContentLimits[0];

// Set from a signal handler: lock-free, so storing it is async-signal-safe.
std::atomic<bool> sStopContentScripts{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is stored from a signal handler");

}  // namespace

namespace {

// The processor time the calling thread has spent, in milliseconds: a
// budget's time is the script's own work, whatever else the machine does.
long long workMilliseconds() {
    timespec spent{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &spent);
    return static_cast<long long>(spent.tv_sec) * 1000 + spent.tv_nsec / 1000000;
}

}  // namespace

struct DatabaseManager::ScriptBounds {
    ScriptBudget budget;
    long long workDeadline = 0;  // in workMilliseconds()
    long long stepsLeft = 0;
    long long statementsLeft = 0;
    // What ran out, once something has; the script is stopped from then on.
    const char* spent = nullptr;
    // What the script held that content may not, once refused.
    const char* refused = nullptr;
    // The connection's own settings, given back when the script ends.
    int lengthBefore = 0;
    int statementLengthBefore = 0;
    int limitsBefore[kContentLimitCount] = {};
    long long maxPagesBefore = 0;
    long long pagesBefore = 0;
    long long pageSize = 0;
    sqlite3_int64 changesBefore = 0;
    // SQLite's own heap limits before the script's (0: none).
    sqlite3_int64 hardHeapBefore = 0;
    sqlite3_int64 softHeapBefore = 0;
};

namespace {

const char* const kPropDatabaseKey = "DatabaseKey";
const char* const kPropScriptPath = "ScriptPath";

typedef std::vector<SharedPtr<Callback>> CallbackList;

// Takes every registration of path out of callbacks, in registration order.
// Taking them out before anyone is called lets a callback start the same
// script again as a fresh run.
CallbackList takeRegistrations(std::multimap<std::string, SharedPtr<Callback>>& callbacks,
                               const std::string& path) {
    CallbackList taken;
    auto range = callbacks.equal_range(path);
    for (auto it = range.first; it != range.second; ++it) taken.push_back(it->second);
    callbacks.erase(range.first, range.second);
    return taken;
}

CallbackList registrationsOf(const std::multimap<std::string, SharedPtr<Callback>>& callbacks,
                             const std::string& path) {
    CallbackList found;
    auto range = callbacks.equal_range(path);
    for (auto it = range.first; it != range.second; ++it) found.push_back(it->second);
    return found;
}

// End of the statement that starts at begin, for a statement SQLite refused:
// its tail then points wherever parsing stopped. The first ";" after which
// the text is a complete statement is the end, so a ";" inside a string
// literal or a trigger body does not cut it. Each ";" costs a look at all
// the text before it, so a script with a budget asks it (mayGoOn) every so
// many; refused, the rest of the text is taken as the statement.
const char* endOfStatement(const char* begin, const char* end, const std::function<bool()>& mayGoOn) {
    std::string candidate;
    int looks = 0;
    for (const char* p = begin; p < end; ++p) {
        if (*p != ';') continue;
        if (mayGoOn && ++looks % 64 == 0 && !mayGoOn()) return end;
        candidate.assign(begin, p + 1);
        if (sqlite3_complete(candidate.c_str())) return p + 1;
    }
    return end;
}

// SQLite calls the progress handler once every this many instructions: a
// clock read that often costs nothing measurable, and a script overspends
// by at most this many steps.
const int kStepsPerCheck = 1000;

// The number a pragma answers, -1 when it answers none. The pragmas are
// our own constant text; a number in one is written by our own code, since
// a pragma takes no bound parameter.
long long pragmaNumber(sqlite3* database, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    long long value = -1;
    if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK && statement != nullptr &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    return value;
}

// What a statement fails with once its script has reached a bound of its budget.
bool isBoundReached(int result) {
    return result == SQLITE_INTERRUPT || result == SQLITE_TOOBIG || result == SQLITE_FULL || result == SQLITE_NOMEM;
}

// Installed while an update script's transaction is open.
int refuseTransactionEscapes(void*, int action, const char*, const char*, const char*, const char*) {
    switch (action) {
        case SQLITE_TRANSACTION:
        case SQLITE_SAVEPOINT:
        case SQLITE_ATTACH:
        case SQLITE_DETACH: return SQLITE_DENY;
        default: return SQLITE_OK;
    }
}

}  // namespace

bool DatabaseManager::openDatabase(const std::string& path, int key) {
    Logger::printf("Quendal", Logger::SEV_DEBUG, "opening database: %s", path.c_str());
    sqlite3* database = nullptr;
    // Read-write only: a missing file must fail, never become a new empty database.
    if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        Logger::printf("JDQ", Logger::SEV_FATAL, "Can't open database: %s %s\n",
                       database != nullptr ? sqlite3_errmsg(database) : "out of memory", path.c_str());
        sqlite3_close_v2(database);
        return false;
    }
    // Reopening a key replaces its connection; the earlier one would leak.
    closeDatabase(key);
    databaseMap[key] = database;
    // Every connection, not only the one open when a content script
    // started: a write on a connection opened since would otherwise fail at
    // once while a script holds the file, and be lost.
    sqlite3_busy_handler(database, &ContentScriptProcess::gameWriteWait, nullptr);
    Logger::printf("Quendal", Logger::SEV_DEBUG, "SQLite Library version: %s  libversion no: %d\n",
                   sqlite3_libversion(), sqlite3_libversion_number());
    return true;
}

std::string DatabaseManager::databaseFile(int key) {
    sqlite3* database = _getDatabase(key);
    const char* file = database != nullptr ? sqlite3_db_filename(database, "main") : nullptr;
    return file != nullptr ? file : "";
}

void DatabaseManager::closeDatabase(int key) {
    auto found = databaseMap.find(key);
    if (found == databaseMap.end()) return;
    // A script's budget goes with its connection.
    mScriptBounds.erase(key);
    // close_v2 waits for iterators still alive on the connection instead of
    // refusing and leaking it.
    sqlite3_close_v2(found->second);
    databaseMap.erase(found);
}

int DatabaseManager::firstEntryInMap() { return databaseMap.empty() ? -1 : databaseMap.begin()->first; }

sqlite3* DatabaseManager::_getDatabase(int key) {
    auto found = databaseMap.find(key);
    return found != databaseMap.end() ? found->second : nullptr;
}

bool DatabaseManager::queryDatabase(int key, const std::string& sql) { return queryDatabase(key, sql, DatabaseValues()); }

bool DatabaseManager::queryDatabase(int key, const std::string& sql, const DatabaseValues& values) {
    sqlite3* database = _getDatabase(key);
    if (database == nullptr) return false;
    sqlite3_stmt* statement = nullptr;
    int result = sqlite3_prepare_v2(database, sql.c_str(), static_cast<int>(sql.size()) + 1, &statement, nullptr);
    if (result == SQLITE_OK && statement != nullptr && !DatabaseValue::bindAll(statement, values)) {
        // bindAll has said what was wrong; SQLite itself saw no error.
        sqlite3_finalize(statement);
        return false;
    }
    bool done = false;
    if (result == SQLITE_OK && statement != nullptr) {
        result = sqlite3_step(statement);
        Logger::printf("Quendal", Logger::SEV_DEBUG, "result [%d]\n", result);
        done = result == SQLITE_DONE;
    }
    if (done) {
        Logger::printf("Quendal", Logger::SEV_DEBUG, "SUCCESS!\n");
    } else {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Database error: %s\n", sqlite3_errmsg(database));
    }
    sqlite3_finalize(statement);
    return done;
}

std::string DatabaseManager::constructQuery(const std::string& select, const std::string& from,
                                            const std::string& where, const std::string& orderBy) {
    std::string sql = "SELECT " + select + " FROM " + from;
    if (!where.empty()) sql += " WHERE " + where;
    if (!orderBy.empty()) sql += " ORDER BY " + orderBy;
    return sql;
}

std::string DatabaseManager::constructInsertQuery(const std::string& table, const std::string& columns,
                                                  const std::string& values) {
    std::string sql = "INSERT INTO " + table;
    if (!columns.empty()) sql += " (" + columns + ")";
    return sql + " VALUES (" + values + ")";
}

std::string DatabaseManager::constructUpdateQuery(const std::string& table, const std::string& set,
                                                  const std::string& where) {
    std::string sql = "UPDATE " + table + " SET " + set;
    if (!where.empty()) sql += " WHERE " + where;
    return sql;
}

std::string DatabaseManager::constructDeleteQuery(const std::string& table, const std::string& where) {
    std::string sql = "DELETE FROM " + table;
    if (!where.empty()) sql += " WHERE " + where;
    return sql;
}

bool DatabaseManager::insertEntry(int key, const std::string& table, const std::string& columns,
                                  const std::string& values) {
    return queryDatabase(key, constructInsertQuery(table, columns, values));
}

bool DatabaseManager::insertEntry(int key, const std::string& table, const std::string& columns,
                                  const std::string& valuesText, const DatabaseValues& values) {
    return queryDatabase(key, constructInsertQuery(table, columns, valuesText), values);
}

bool DatabaseManager::updateEntry(int key, const std::string& table, const std::string& set,
                                  const std::string& where) {
    return queryDatabase(key, constructUpdateQuery(table, set, where));
}

bool DatabaseManager::updateEntry(const std::string& table, const std::string& set, const std::string& where) {
    return updateEntry(firstEntryInMap(), table, set, where);
}

bool DatabaseManager::updateEntry(int key, const std::string& table, const std::string& set,
                                  const std::string& where, const DatabaseValues& values) {
    return queryDatabase(key, constructUpdateQuery(table, set, where), values);
}

bool DatabaseManager::clearTable(int key, const std::string& table) {
    return queryDatabase(key, constructDeleteQuery(table, ""));
}

int DatabaseManager::sumColAsInt(int key, const std::string& sql) { return sumColAsInt(key, sql, DatabaseValues()); }

int DatabaseManager::sumColAsInt(int key, const std::string& select, const std::string& from,
                                 const std::string& where) {
    return sumColAsInt(key, constructQuery(select, from, where, ""), DatabaseValues());
}

int DatabaseManager::sumColAsInt(const std::string& select, const std::string& from, const std::string& where) {
    return sumColAsInt(firstEntryInMap(), select, from, where);
}

int DatabaseManager::sumColAsInt(int key, const std::string& select, const std::string& from,
                                 const std::string& where, const DatabaseValues& values) {
    return sumColAsInt(key, constructQuery(select, from, where, ""), values);
}

int DatabaseManager::sumColAsInt(int key, const std::string& sql, const DatabaseValues& values) {
    DatabaseIterator rows(key, sql, values);
    long long sum = 0;
    // Read at full width: SQLite's own SUM is 64-bit, and a 32-bit read of it
    // would keep only its low half. Each row is clamped before it is added,
    // so that no count of rows can overflow the running sum either.
    while (rows.next()) sum += std::clamp<long long>(rows.getLongAtIndex(0), INT_MIN, INT_MAX);
    // Saturate rather than wrap: a damaged table must not turn a total negative.
    if (sum > INT_MAX) return INT_MAX;
    if (sum < INT_MIN) return INT_MIN;
    return static_cast<int>(sum);
}

// Counters are read back as ints: a sum past the int range stays at its
// edge instead of wrapping, however large a damaged row already is.
long long DatabaseManager::_saturatedCount(long long stored, long long addend) {
    const long long clamped = std::clamp<long long>(stored, INT_MIN, INT_MAX);
    return std::clamp<long long>(clamped + addend, INT_MIN, INT_MAX);
}

int DatabaseManager::numResults(int key, const std::string& select, const std::string& from,
                                const std::string& where) {
    return numResults(key, select, from, where, DatabaseValues());
}

int DatabaseManager::numResults(int key, const std::string& select, const std::string& from,
                                const std::string& where, const DatabaseValues& values) {
    DatabaseIterator rows(key, select, from, where, values);
    int count = 0;
    while (rows.next()) ++count;
    return count;
}

bool DatabaseManager::_firstValue(int key, const std::string& table, const std::string& column,
                                  const std::string& where, const DatabaseValues& values, long long& value) {
    DatabaseIterator rows(key, column, table, where, values);
    if (!rows.next()) return false;
    value = rows.getLongAtIndex(0);
    return true;
}

bool DatabaseManager::_updateColumn(int key, const std::string& table, const std::string& column, long long value,
                                    const std::string& where, const DatabaseValues& values) {
    // The value was read back from the row, so it is bound like any outside value.
    DatabaseValues all;
    all.reserve(values.size() + 1);
    all.push_back(DatabaseValue(value));
    all.insert(all.end(), values.begin(), values.end());
    return updateEntry(key, table, column + " = ?", where, all);
}

bool DatabaseManager::updateEntryViaAddition(int key, const std::string& table, const std::string& column,
                                             const int& addend, const std::string& where) {
    return updateEntryViaAddition(key, table, column, addend, where, DatabaseValues());
}

bool DatabaseManager::updateEntryViaAddition(int key, const std::string& table, const std::string& column,
                                             const int& addend, const std::string& where,
                                             const DatabaseValues& values) {
    long long stored = 0;
    if (!_firstValue(key, table, column, where, values, stored)) return false;
    // The write's own result: progress that was not stored must not be reported as stored.
    return _updateColumn(key, table, column, _saturatedCount(stored, addend), where, values);
}

bool DatabaseManager::updateEntryWithLargestValue(int key, const std::string& table, const std::string& column,
                                                  const int& value, const std::string& where) {
    return updateEntryWithLargestValue(key, table, column, value, where, DatabaseValues());
}

bool DatabaseManager::updateEntryWithLargestValue(int key, const std::string& table, const std::string& column,
                                                  const int& value, const std::string& where,
                                                  const DatabaseValues& values) {
    long long stored = 0;
    if (!_firstValue(key, table, column, where, values, stored)) return false;
    if (stored >= value) return false;
    return _updateColumn(key, table, column, value, where, values);
}

bool DatabaseManager::incrementValue(int key, const std::string& table, const std::string& column,
                                     const std::string& where) {
    return incrementValue(key, table, column, where, DatabaseValues());
}

bool DatabaseManager::incrementValue(int key, const std::string& table, const std::string& column,
                                     const std::string& where, const DatabaseValues& values) {
    long long stored = 0;
    if (!_firstValue(key, table, column, where, values, stored)) return false;
    if (stored == -1) return false;
    return _updateColumn(key, table, column, _saturatedCount(stored, 1), where, values);
}

void DatabaseManager::runSQL(int key, const std::string& scriptPath, SharedPtr<Callback> done,
                             SharedPtr<Callback> onError) {
    auto first = mSqlScriptCallbacks.lower_bound(scriptPath);
    const bool inProgress = first != mSqlScriptCallbacks.end() && first->first == scriptPath;
    if (inProgress && !done.isNull() && first->second == done) return;

    mSqlScriptCallbacks.insert(std::make_pair(scriptPath, done));
    mSqlScriptErrorCallbacks.insert(std::make_pair(scriptPath, onError));
    // A script already running picks the new callbacks up when it finishes.
    if (inProgress) return;

    // The requested path travels with the read: the file manager reports the
    // candidate it found, which may differ from what was asked for.
    PropertyList userData;
    userData.setValueForKey(kPropDatabaseKey, Property(key));
    userData.setValueForKey(kPropScriptPath, Property(scriptPath));
    const int answeredBefore = mScriptReadsAnswered;
    FileManager::getInstancePtr()->readFile(scriptPath, makeCallback(&DatabaseManager::_readSQL), userData,
                                            FileManager::PP_PLATFORM_TAGS);
    if (mScriptReadsAnswered == answeredBefore) {
        // The file manager drops requests when it has no handler at all.
        Logger::printf("Quendal", Logger::SEV_ERROR, "SQL script %s was not read: no file handler answered\n",
                       scriptPath.c_str());
        _finishScript(scriptPath, scriptPath, scriptPath, 1);
    }
}

void DatabaseManager::_readSQL(void* data) {
    FileManager::ReadFileCallbackParameters* read = static_cast<FileManager::ReadFileCallbackParameters*>(data);
    ++mScriptReadsAnswered;
    std::unique_ptr<char[]> buffer(read->buffer);
    read->buffer = nullptr;

    int key = -1;
    std::string scriptPath = read->path;
    if (read->userData != nullptr) {
        if (const Property* value = read->userData->getValueForKey(kPropDatabaseKey)) key = value->asInt();
        if (const Property* value = read->userData->getValueForKey(kPropScriptPath)) scriptPath = value->asString();
    }

    // A script that could not run counts as an error: callers advance their
    // database version on a zero count, and must not when nothing ran.
    int errorCount = 1;
    sqlite3* database = _getDatabase(key);
    if (database == nullptr) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "SQL script %s not run: no database open under key %d\n",
                       scriptPath.c_str(), key);
    } else if (read->result != FileManager::RC_SUCCESS) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "SQL script not found: %s\n", scriptPath.c_str());
    } else {
        const std::string text = buffer ? std::string(buffer.get(), read->length) : std::string();
        buffer.reset();
        errorCount = _runScript(database, scriptPath, text);
    }
    buffer.reset();
    _finishScript(scriptPath, read->path, read->actualPath, errorCount);
}

int DatabaseManager::runScriptText(int key, const std::string& scriptPath, const std::string& text) {
    sqlite3* database = _getDatabase(key);
    if (database == nullptr) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "SQL script %s not run: no database open under key %d\n",
                       scriptPath.c_str(), key);
        return 1;
    }
    return _runScript(database, scriptPath, text);
}

int DatabaseManager::_runScript(sqlite3* database, const std::string& scriptPath, const std::string& text) {
    const CallbackList errorCallbacks = registrationsOf(mSqlScriptErrorCallbacks, scriptPath);
    int errorCount = 0;
    ScriptBounds* bounds = _boundsOf(database);
    if (bounds != nullptr && static_cast<long long>(text.size()) > bounds->budget.scriptBytes) {
        Logger::printf("Quendal", Logger::SEV_ERROR,
                       "SQL script %s holds %zu bytes, more than a content script's %lld; not run\n",
                       scriptPath.c_str(), text.size(), bounds->budget.scriptBytes);
        bounds->spent = "bytes";
        return 1;
    }
    // SQLite stops reading at a zero byte; a script holding one is cut there.
    const size_t usable = std::strlen(text.c_str());
    // Read whole before any of it runs: what no bound reaches while SQLite
    // prepares a statement must not be prepared, and a script of too many
    // statements is refused whatever the time each takes.
    if (bounds != nullptr) {
        const ContentScriptGuard::Scanned scanned = ContentScriptGuard::scan(text.c_str(), usable);
        if (scanned.refused != nullptr) {
            Logger::printf("Quendal", Logger::SEV_ERROR, "SQL script %s uses %s, which a content script may not; not run\n",
                           scriptPath.c_str(), scanned.refused);
            bounds->refused = scanned.refused;
            return 1;
        }
        if (scanned.statements > bounds->budget.statements) {
            Logger::printf("Quendal", Logger::SEV_ERROR,
                           "SQL script %s holds %lld statements, more than a content script's %lld; not run\n",
                           scriptPath.c_str(), scanned.statements, bounds->budget.statements);
            bounds->spent = "statements";
            return 1;
        }
    }
    if (usable != text.size()) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "SQL script %s holds a zero byte; the rest is not run\n",
                       scriptPath.c_str());
        ++errorCount;
    }
    // A statement that fails may take the script's transaction with it
    // (SQLite rolls back the whole of it on an interrupt or a full disk);
    // any statement after that would write outside it, unchecked.
    const bool inTransaction = !sqlite3_get_autocommit(database);
    std::function<bool()> mayGoOn;
    if (bounds != nullptr) mayGoOn = [bounds] { return _withinBudget(*bounds); };
    const char* cursor = text.c_str();
    const char* end = cursor + usable;
    while (cursor < end) {
        if (bounds != nullptr && !_mayGoOn(*bounds, scriptPath, false)) {
            ++errorCount;
            break;
        }
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        // The length counts the zero after the text: given without it, SQLite
        // would copy all the rest of the script for every statement.
        int result = sqlite3_prepare_v2(database, cursor, static_cast<int>(end - cursor) + 1, &statement, &tail);
        const char* statementEnd =
            (result == SQLITE_OK && tail != nullptr) ? tail : endOfStatement(cursor, end, mayGoOn);
        if (statementEnd <= cursor) break;
        const std::string piece(cursor, statementEnd);
        cursor = statementEnd;
        // Whitespace and comments between statements prepare to nothing.
        if (result == SQLITE_OK && statement == nullptr) continue;
        // Named before the clock is looked at: a prepare that ran into the
        // memory bound may also have outlasted the time, and the memory is
        // what stopped it.
        if (bounds != nullptr && result == SQLITE_NOMEM && bounds->spent == nullptr) bounds->spent = "memory";
        if (bounds != nullptr && !_mayGoOn(*bounds, scriptPath, true)) {
            sqlite3_finalize(statement);
            ++errorCount;
            break;
        }

        Logger::printf("Quendal", Logger::SEV_DEBUG, "SQL query: %s\n", piece.c_str());
        const long long stepsLeftBefore = bounds != nullptr ? bounds->stepsLeft : 0;
        if (result == SQLITE_OK) {
            Logger::printf("Quendal", Logger::SEV_DEBUG, "SQL executing...\n");
            while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
                Logger::printf("Quendal", Logger::SEV_DEBUG, "SQL ret[%d]\n ", result);
            }
        }
        // The progress handler sees a statement's steps a thousand at a
        // time, counted afresh in each statement: what it did not see is
        // spent here, so the steps are the script's, however it is cut.
        if (bounds != nullptr && statement != nullptr) {
            const long long ran = sqlite3_stmt_status(statement, SQLITE_STMTSTATUS_VM_STEP, 0);
            bounds->stepsLeft = std::min(bounds->stepsLeft, stepsLeftBefore - ran);
        }
        SQLScriptErrorParameters error = {result, piece, sqlite3_errmsg(database), false, false};
        sqlite3_finalize(statement);
        if (result == SQLITE_DONE) continue;
        if (bounds != nullptr && result == SQLITE_NOMEM && bounds->spent == nullptr) bounds->spent = "memory";
        const bool goOn = _handleScriptError(scriptPath, errorCallbacks, error, errorCount);
        const bool transactionLost = inTransaction && sqlite3_get_autocommit(database);
        if ((bounds != nullptr && (isBoundReached(result) || bounds->spent != nullptr)) || transactionLost) {
            Logger::printf("Quendal", Logger::SEV_ERROR, "SQL script %s stopped: %s; nothing after it runs\n",
                           scriptPath.c_str(), transactionLost ? "its transaction ended" : "it reached its budget");
            break;
        }
        if (!goOn) break;
    }
    return errorCount;
}

bool DatabaseManager::_handleScriptError(const std::string& scriptPath, const std::vector<SharedPtr<Callback>>& callbacks,
                                         SQLScriptErrorParameters& error, int& errorCount) {
    Logger::printf("Quendal", Logger::SEV_DEBUG, "SQL ERROR! [%s]\n", error.errorMessage.c_str());
    for (const SharedPtr<Callback>& callback : callbacks) {
        if (!callback.isNull()) callback->invoke(&error);
    }
    if (!error.handled) {
        Logger::printf("Quendal", Logger::SEV_DEBUG, "SQL ignoring error\n");
        Logger::printf("Quendal", Logger::SEV_ERROR, "SQL script %s: %s in: %s\n", scriptPath.c_str(),
                       error.errorMessage.c_str(), error.statement.c_str());
        ++errorCount;
    }
    if (!error.continueScript) {
        Logger::printf("Quendal", Logger::SEV_DEBUG, "SQL not continuing after error, aborting!\n");
        return false;
    }
    return true;
}

void DatabaseManager::_finishScript(const std::string& scriptPath, const std::string& deliveredPath,
                                    const std::string& actualPath, int errorCount) {
    const CallbackList doneCallbacks = takeRegistrations(mSqlScriptCallbacks, scriptPath);
    takeRegistrations(mSqlScriptErrorCallbacks, scriptPath);
    SQLScriptDoneParameters finished = {deliveredPath, actualPath, errorCount};
    for (const SharedPtr<Callback>& callback : doneCallbacks) {
        if (!callback.isNull()) callback->invoke(&finished);
    }
}

void DatabaseManager::setContentRules(int key, const std::vector<ContentScriptGuard::Table>& rules) {
    mContentRules[key] = rules;
}

bool DatabaseManager::beginScriptTransaction(int key, ScriptSource source, const std::string& pack) {
    return beginScriptTransaction(key, source, pack, kContentScriptBudget);
}

bool DatabaseManager::beginScriptTransaction(int key, ScriptSource source, const std::string& pack,
                                             const ScriptBudget& budget) {
    sqlite3* database = _getDatabase(key);
    const auto rules = mContentRules.find(key);
    if (source == ScriptSource::Content && rules == mContentRules.end()) {
        Logger::printf("Quendal", Logger::SEV_ERROR,
                       "Content script not run: what content may write on database %d is not known\n", key);
        return false;
    }
    // A content script takes the write lock before its guard reads: a
    // deferred transaction that has read cannot wait for the lock when it
    // first writes (SQLite fails that upgrade at once, past any busy
    // handler), so a write of another connection there would refuse a
    // legitimate script rather than make it wait or yield.
    const char* const begin = source == ScriptSource::Content ? "BEGIN IMMEDIATE" : "BEGIN";
    if (database == nullptr || !queryDatabase(key, begin)) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Update script not run: no transaction on database %d\n", key);
        return false;
    }
    if (source == ScriptSource::Program) {
        sqlite3_set_authorizer(database, refuseTransactionEscapes, nullptr);
        return true;
    }
    auto guard = std::make_unique<ContentScriptGuard>(rules->second, pack);
    guard->remember(database);
    // The budget starts after the guard's own reading, and before the guard
    // refuses the pragmas it needs.
    if (!_armBudget(key, database, budget)) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Content script not run: its budget could not be set\n");
        _disarmBudget(key, database);
        queryDatabase(key, "ROLLBACK");
        return false;
    }
    sqlite3_set_authorizer(database, ContentScriptGuard::authorize, guard.get());
    mScriptGuards[key] = std::move(guard);
    return true;
}

bool DatabaseManager::endScriptTransaction(int key, bool commit, const std::function<bool()>& ownRows) {
    sqlite3* database = _getDatabase(key);
    std::unique_ptr<ContentScriptGuard> guard;
    if (auto found = mScriptGuards.find(key); found != mScriptGuards.end()) {
        guard = std::move(found->second);
        mScriptGuards.erase(found);
    }
    if (database == nullptr) {
        mScriptBounds.erase(key);
        return false;
    }
    sqlite3_set_authorizer(database, nullptr, nullptr);
    if (!_disarmBudget(key, database)) commit = false;
    // A transaction that ended early cannot be committed; what ownRows wrote
    // then would stand alone.
    if (commit && sqlite3_get_autocommit(database)) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "a script's transaction ended before its end; not committed\n");
        commit = false;
    }
    std::string changed;
    if (commit && guard && !guard->rowsKept(database, changed)) {
        Logger::printf("Quendal", Logger::SEV_ERROR,
                       "a content script changed rows it did not add: %s; rolled back\n", changed.c_str());
        commit = false;
    }
    if (commit && ownRows && !ownRows()) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "the rows that go with a script were not written; rolled back\n");
        commit = false;
    }
    if (commit && queryDatabase(key, "COMMIT")) return true;
    if (!sqlite3_get_autocommit(database)) queryDatabase(key, "ROLLBACK");
    return false;
}

DatabaseManager::ScriptBounds* DatabaseManager::_boundsOf(sqlite3* database) {
    for (const auto& [key, bounds] : mScriptBounds)
        if (_getDatabase(key) == database) return bounds.get();
    return nullptr;
}

bool DatabaseManager::_armBudget(int key, sqlite3* database, const ScriptBudget& budget) {
    auto bounds = std::make_unique<ScriptBounds>();
    bounds->budget = budget;
    bounds->pageSize = pragmaNumber(database, "PRAGMA main.page_size");
    bounds->pagesBefore = pragmaNumber(database, "PRAGMA main.page_count");
    bounds->maxPagesBefore = pragmaNumber(database, "PRAGMA main.max_page_count");
    if (bounds->pageSize <= 0 || bounds->pagesBefore < 0 || bounds->maxPagesBefore <= 0) return false;
    // The file may not grow past this while the script runs, so a script
    // that would fill the disk fails at the bound instead, long before.
    const long long pages = bounds->pagesBefore + bounds->budget.growthBytes / bounds->pageSize;
    if (pragmaNumber(database, "PRAGMA main.max_page_count = " + std::to_string(pages)) != pages) return false;
    bounds->lengthBefore = sqlite3_limit(database, SQLITE_LIMIT_LENGTH, bounds->budget.valueBytes);
    bounds->statementLengthBefore = sqlite3_limit(database, SQLITE_LIMIT_SQL_LENGTH, bounds->budget.statementBytes);
    for (size_t i = 0; i < kContentLimitCount; ++i)
        bounds->limitsBefore[i] = sqlite3_limit(database, kContentLimits[i].id, kContentLimits[i].value);
    bounds->changesBefore = sqlite3_total_changes64(database);
    // Lowering the hard limit lowers the soft one with it; both come back.
    bounds->softHeapBefore = sqlite3_soft_heap_limit64(-1);
    bounds->hardHeapBefore = sqlite3_hard_heap_limit64(-1);
    sqlite3_int64 heapLimit = sqlite3_memory_used() + bounds->budget.heapBytes;
    if (bounds->hardHeapBefore > 0) heapLimit = std::min(heapLimit, bounds->hardHeapBefore);
    sqlite3_hard_heap_limit64(heapLimit);
    bounds->stepsLeft = bounds->budget.steps;
    bounds->statementsLeft = bounds->budget.statements;
    bounds->workDeadline = workMilliseconds() + bounds->budget.milliseconds;
    sqlite3_progress_handler(database, kStepsPerCheck, &DatabaseManager::_spendSteps, bounds.get());
    mScriptBounds[key] = std::move(bounds);
    return true;
}

int DatabaseManager::_spendSteps(void* data) {
    ScriptBounds* bounds = static_cast<ScriptBounds*>(data);
    if (bounds->spent == nullptr) bounds->stepsLeft -= kStepsPerCheck;
    // Non-zero interrupts the statement.
    return _withinBudget(*bounds) ? 0 : 1;
}

bool DatabaseManager::_withinBudget(ScriptBounds& bounds) {
    if (bounds.spent != nullptr) return false;
    if (sStopContentScripts.load(std::memory_order_relaxed)) bounds.spent = "time: the program is ending";
    else if (bounds.stepsLeft < 0) bounds.spent = "steps";
    else if (workMilliseconds() >= bounds.workDeadline) bounds.spent = "time";
    return bounds.spent == nullptr;
}

bool DatabaseManager::_mayGoOn(ScriptBounds& bounds, const std::string& scriptPath, bool statement) {
    if (statement && bounds.spent == nullptr && --bounds.statementsLeft < 0) bounds.spent = "statements";
    if (_withinBudget(bounds)) return true;
    Logger::printf("Quendal", Logger::SEV_ERROR, "SQL script %s stopped: it reached its budget; nothing after it runs\n",
                   scriptPath.c_str());
    return false;
}

void DatabaseManager::stopContentScripts() { sStopContentScripts.store(true, std::memory_order_relaxed); }

bool DatabaseManager::_disarmBudget(int key, sqlite3* database) {
    auto found = mScriptBounds.find(key);
    if (found == mScriptBounds.end()) return true;
    const std::unique_ptr<ScriptBounds> bounds = std::move(found->second);
    mScriptBounds.erase(found);
    sqlite3_progress_handler(database, 0, nullptr, nullptr);
    sqlite3_hard_heap_limit64(bounds->hardHeapBefore);
    sqlite3_soft_heap_limit64(bounds->softHeapBefore);
    if (bounds->lengthBefore > 0) sqlite3_limit(database, SQLITE_LIMIT_LENGTH, bounds->lengthBefore);
    if (bounds->statementLengthBefore > 0)
        sqlite3_limit(database, SQLITE_LIMIT_SQL_LENGTH, bounds->statementLengthBefore);
    for (size_t i = 0; i < kContentLimitCount; ++i)
        sqlite3_limit(database, kContentLimits[i].id, bounds->limitsBefore[i]);
    const ScriptBudget& budget = bounds->budget;
    bool kept = true;
    if (bounds->spent != nullptr) {
        Logger::printf("Quendal", Logger::SEV_ERROR,
                       "a content script ran out of its %s (%lld steps, %d ms, %lld bytes, %lld statements, "
                       "%lld bytes of memory); rolled back\n",
                       bounds->spent, budget.steps, budget.milliseconds, budget.scriptBytes, budget.statements,
                       budget.heapBytes);
        kept = false;
    }
    if (bounds->refused != nullptr) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "a content script used %s; rolled back\n", bounds->refused);
        kept = false;
    }
    const long long changed = sqlite3_total_changes64(database) - bounds->changesBefore;
    if (changed > budget.rowsChanged) {
        Logger::printf("Quendal", Logger::SEV_ERROR,
                       "a content script changed %lld rows, more than its %lld; rolled back\n", changed,
                       budget.rowsChanged);
        kept = false;
    }
    const long long pages = pragmaNumber(database, "PRAGMA main.page_count");
    const long long grown = (pages - bounds->pagesBefore) * bounds->pageSize;
    if (pages < 0 || grown > budget.growthBytes) {
        Logger::printf("Quendal", Logger::SEV_ERROR,
                       "a content script grew the database by %lld bytes, more than its %lld; rolled back\n", grown,
                       budget.growthBytes);
        kept = false;
    }
    if (bounds->maxPagesBefore > 0)
        pragmaNumber(database, "PRAGMA main.max_page_count = " + std::to_string(bounds->maxPagesBefore));
    return kept;
}

}  // namespace Quendal
