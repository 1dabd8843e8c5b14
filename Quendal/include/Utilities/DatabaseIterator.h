#pragma once

#include "Math/Color.h"
#include "Utilities/DatabaseValue.h"

#include <string>

struct sqlite3_stmt;

namespace Quendal {

// Cursor over the rows of one SELECT. Without a statement (no connection under
// the key, or the SQL did not prepare) every getter returns its default, so a
// caller reading a missing or damaged database falls back instead of failing.
class DatabaseIterator {
public:
    DatabaseIterator(int key, const std::string& sql);
    DatabaseIterator(int key, const std::string& select, const std::string& from);
    DatabaseIterator(int key, const std::string& select, const std::string& from, const std::string& where);
    DatabaseIterator(int key, const std::string& select, const std::string& from, const std::string& where,
                     const std::string& orderBy);
    // On the default database (DatabaseManager::firstEntryInMap).
    DatabaseIterator(const std::string& select, const std::string& from, const std::string& where);

    // Bound forms: the "?" of sql (or of where, then orderBy) take values in order.
    DatabaseIterator(int key, const std::string& sql, const DatabaseValues& values);
    DatabaseIterator(int key, const std::string& select, const std::string& from, const std::string& where,
                     const DatabaseValues& values);
    DatabaseIterator(int key, const std::string& select, const std::string& from, const std::string& where,
                     const std::string& orderBy, const DatabaseValues& values);

    // Read-only form for SQL text that comes from content a download can
    // change: exactly one statement, which SQLite must call read-only, prepared
    // under an authorizer that refuses writes, ATTACH and PRAGMA. A refused
    // text is logged and behaves as a statement with no row.
    struct ReadOnly {};
    DatabaseIterator(int key, const std::string& sql, ReadOnly);

    ~DatabaseIterator();

    DatabaseIterator(const DatabaseIterator&) = delete;
    DatabaseIterator& operator=(const DatabaseIterator&) = delete;

    // Null for a key without a connection (no log) or SQL that does not prepare
    // or bind (logged).
    static sqlite3_stmt* queryDatabase(int key, const std::string& sql);
    static sqlite3_stmt* queryDatabase(int key, const std::string& sql, const DatabaseValues& values);
    // Null for a key without a connection or a text the read-only form refuses.
    static sqlite3_stmt* queryDatabaseReadOnly(int key, const std::string& sql);

    // True while a row is available.
    bool next();
    bool reset();

    int getIntAtIndex(int column) const;
    long long getLongAtIndex(int column) const;
    float getFloatAtIndex(int column) const;
    bool getBoolAtIndex(int column) const;
    std::string getStringAtIndex(int column) const;
    Color getColorAtIndex(int column) const;
    bool isNullAtIndex(int column) const;

private:
    sqlite3_stmt* mStatement = nullptr;
};

}  // namespace Quendal
