/*
 * Runs one SQL query and steps through its rows, reading columns by zero-based index. Construction
 * compiles the statement through one of two paths: an ordinary one that can bind values, or a
 * read-only one that refuses other statements. Either leaves a null statement on failure, so the
 * object then acts as an empty result and the getters return fixed defaults. A caller has to get
 * true from next() before reading columns, and the statement is released on destruction.
 */
#include "Utilities/DatabaseIterator.h"

#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"

#include <sqlite3.h>

namespace Quendal {

namespace {

// The message belongs to the connection's most recent call, so log it before making another SQLite
// call there.
void logStatementError(sqlite3* database) {
    Logger::printf("Quendal", Logger::SEV_ERROR, "Database error: %s\n", sqlite3_errmsg(database));
}

// Everything a plain SELECT needs (reads, functions, the SELECT itself)
// passes; anything that could change the file or reach another one does not.
int readOnlyAuthorizer(void* /*userData*/, int action, const char*, const char*, const char*, const char*) {
    switch (action) {
        case SQLITE_SELECT:
        case SQLITE_READ:
        case SQLITE_FUNCTION:
        case SQLITE_RECURSIVE: return SQLITE_OK;
        default: return SQLITE_DENY;
    }
}

}  // namespace

DatabaseIterator::DatabaseIterator(int key, const std::string& sql, ReadOnly)
    : mStatement(queryDatabaseReadOnly(key, sql)) {}

DatabaseIterator::DatabaseIterator(int key, const std::string& sql) : DatabaseIterator(key, sql, DatabaseValues()) {}

// The parts are pasted into the SQL as they are, for example "a" and "t" become "SELECT a FROM t";
// outside values belong in the overloads that take DatabaseValues.
DatabaseIterator::DatabaseIterator(int key, const std::string& select, const std::string& from)
    : DatabaseIterator(key, DatabaseManager::constructQuery(select, from, "", ""), DatabaseValues()) {}

DatabaseIterator::DatabaseIterator(int key, const std::string& select, const std::string& from,
                                   const std::string& where)
    : DatabaseIterator(key, DatabaseManager::constructQuery(select, from, where, ""), DatabaseValues()) {}

DatabaseIterator::DatabaseIterator(int key, const std::string& select, const std::string& from,
                                   const std::string& where, const std::string& orderBy)
    : DatabaseIterator(key, DatabaseManager::constructQuery(select, from, where, orderBy), DatabaseValues()) {}

// Uses the open database with the lowest key. With none open the key is -1, no connection is found
// and the iterator is empty.
DatabaseIterator::DatabaseIterator(const std::string& select, const std::string& from, const std::string& where)
    : DatabaseIterator(DatabaseManager::firstEntryInMap(), DatabaseManager::constructQuery(select, from, where, ""),
                       DatabaseValues()) {}

DatabaseIterator::DatabaseIterator(int key, const std::string& sql, const DatabaseValues& values)
    : mStatement(queryDatabase(key, sql, values)) {}

DatabaseIterator::DatabaseIterator(int key, const std::string& select, const std::string& from,
                                   const std::string& where, const DatabaseValues& values)
    : DatabaseIterator(key, DatabaseManager::constructQuery(select, from, where, ""), values) {}

DatabaseIterator::DatabaseIterator(int key, const std::string& select, const std::string& from,
                                   const std::string& where, const std::string& orderBy,
                                   const DatabaseValues& values)
    : DatabaseIterator(key, DatabaseManager::constructQuery(select, from, where, orderBy), values) {}

// closeDatabase uses sqlite3_close_v2, so an iterator may outlive the closing of its key;
// finalizing here lets the connection finally go.
DatabaseIterator::~DatabaseIterator() {
    if (mStatement != nullptr) sqlite3_finalize(mStatement);
}

sqlite3_stmt* DatabaseIterator::queryDatabase(int key, const std::string& sql) {
    return queryDatabase(key, sql, DatabaseValues());
}

sqlite3_stmt* DatabaseIterator::queryDatabase(int key, const std::string& sql, const DatabaseValues& values) {
    sqlite3* database = DatabaseManager::_getDatabase(key);
    if (database == nullptr) return nullptr;
    sqlite3_stmt* statement = nullptr;
    // The length includes the terminating zero, which spares SQLite a copy of the text.
    const int result =
        sqlite3_prepare_v2(database, sql.c_str(), static_cast<int>(sql.size()) + 1, &statement, nullptr);
    // Blank or comment-only SQL prepares with SQLITE_OK but yields no statement, so both
    // conditions are tested.
    if (result != SQLITE_OK || statement == nullptr) {
        logStatementError(database);
        sqlite3_finalize(statement);
        return nullptr;
    }
    if (!DatabaseValue::bindAll(statement, values)) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

sqlite3_stmt* DatabaseIterator::queryDatabaseReadOnly(int key, const std::string& sql) {
    sqlite3* database = DatabaseManager::_getDatabase(key);
    if (database == nullptr) return nullptr;
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    // SQLite consults the authorizer while compiling, so it is installed just around the prepare.
    // Left in place, it would refuse later writes on this shared connection.
    sqlite3_set_authorizer(database, readOnlyAuthorizer, nullptr);
    const int result = sqlite3_prepare_v2(database, sql.c_str(), static_cast<int>(sql.size()), &statement, &tail);
    sqlite3_set_authorizer(database, nullptr, nullptr);
    if (result != SQLITE_OK || statement == nullptr) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Read-only statement refused (%s): %s\n",
                       sqlite3_errmsg(database), sql.c_str());
        sqlite3_finalize(statement);
        return nullptr;
    }
    // Only blanks and a closing semicolon may follow the one statement.
    for (const char* c = tail; c != nullptr && *c != '\0'; ++c) {
        // For "SELECT 1; SELECT 2" the tail is " SELECT 2": the blank is skipped and the "S"
        // refuses the whole text. A comment after the semicolon is refused too.
        if (*c == ';' || *c == ' ' || *c == '\t' || *c == '\n' || *c == '\r') continue;
        Logger::printf("Quendal", Logger::SEV_ERROR, "Read-only statement refused (more than one): %s\n",
                       sql.c_str());
        sqlite3_finalize(statement);
        return nullptr;
    }
    // Asks the compiled statement itself, independently of the action codes the authorizer saw.
    if (sqlite3_stmt_readonly(statement) == 0) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Read-only statement refused (writes): %s\n", sql.c_str());
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

// Stop at the first false: stepping again after the end makes SQLite restart the query from its
// first row.
bool DatabaseIterator::next() {
    if (mStatement == nullptr) return false;
    const int result = sqlite3_step(mStatement);
    if (result == SQLITE_ROW) return true;
    // A damaged file shows up here rather than at open time: say so, then
    // behave as the end of the rows.
    if (result != SQLITE_DONE) logStatementError(sqlite3_db_handle(mStatement));
    return false;
}

// Rewinds to before the first row and keeps the bound values. False can also report that the
// preceding step failed.
bool DatabaseIterator::reset() {
    if (mStatement == nullptr) return true;
    return sqlite3_reset(mStatement) == SQLITE_OK;
}

// A column holding SQL NULL reads as 0, while -1 comes from a missing statement or a stored -1.
// Values beyond 32 bits keep just their low half: 4294967297 reads as 1.
int DatabaseIterator::getIntAtIndex(int column) const {
    if (mStatement == nullptr) return -1;
    return sqlite3_column_int(mStatement, column);
}

long long DatabaseIterator::getLongAtIndex(int column) const {
    if (mStatement == nullptr) return -1;
    return sqlite3_column_int64(mStatement, column);
}

float DatabaseIterator::getFloatAtIndex(int column) const {
    if (mStatement == nullptr) return -1.0f;
    return static_cast<float>(sqlite3_column_double(mStatement, column));
}

bool DatabaseIterator::getBoolAtIndex(int column) const {
    if (mStatement == nullptr) return false;
    return sqlite3_column_int(mStatement, column) != 0;
}

std::string DatabaseIterator::getStringAtIndex(int column) const {
    if (mStatement == nullptr) return std::string();
    // Fetch the text before its byte count, since this call may convert the value and the count
    // must describe the converted form.
    const unsigned char* text = sqlite3_column_text(mStatement, column);
    if (text == nullptr) return std::string();
    // The explicit length keeps any zero bytes inside the value.
    return std::string(reinterpret_cast<const char*>(text), sqlite3_column_bytes(mStatement, column));
}

Color DatabaseIterator::getColorAtIndex(int column) const {
    if (mStatement == nullptr) return Color::White;
    return Color::parseColorFromString(getStringAtIndex(column));
}

bool DatabaseIterator::isNullAtIndex(int column) const {
    if (mStatement == nullptr) return true;
    // Ask this before reading the same column with a getter: once SQLite has converted a value,
    // its reported type is undefined.
    return sqlite3_column_type(mStatement, column) == SQLITE_NULL;
}

}  // namespace Quendal
