#pragma once

// What SQLite itself reads in an SQL script, statement by statement as the
// script runner cuts it: the statements it prepares, the parameters they
// hold, the common table expressions it compiles. The oracle that
// ContentScriptGuard::scan is held to, in its test and its fuzz target:
// where SQLite prepared a common table expression or a parameter, the scan
// must have refused the script.
//
// Nothing is run: each statement is prepared on a scratch database of the
// caller's schema, then finalised, so a statement that needs what an earlier
// one would have made fails to prepare, and the reading goes on after it as
// the runner does, at the first ";" that completes a statement.
//
// A common table expression that a statement reads is compiled under its own
// name, which SQLite gives the authorizer as the context of everything that
// body asks (the argument it gives a view's or a trigger's name otherwise).
// One that nothing reads is never compiled and costs nothing to prepare; it
// is not seen here. The schema must hold no view and no trigger, and the
// reading lets no view or trigger be made, so any context is a common table.

#include <sqlite3.h>

#include <cstring>
#include <string>

namespace TestSupport {

struct SQLiteReading {
    // The statements that prepared to something (not white space and
    // comments alone), and whether every statement prepared.
    long long statements = 0;
    bool everyStatementPrepared = true;
    // The name of the first common table expression SQLite compiled (in a
    // statement that then prepared or not: the cost is in the compiling),
    // and a parameter of the first prepared statement that holds any (its
    // last named one, "?" when none is named); empty when there was none.
    std::string commonTable;
    std::string parameter;
};

namespace SQLiteReadingDetail {

inline int noteContexts(void* reading, int action, const char*, const char*, const char*, const char* context) {
    switch (action) {
        // Made, they would give the statements after them contexts of their own.
        case SQLITE_CREATE_VIEW:
        case SQLITE_CREATE_TEMP_VIEW:
        case SQLITE_CREATE_TRIGGER:
        case SQLITE_CREATE_TEMP_TRIGGER: return SQLITE_DENY;
        default: break;
    }
    std::string& commonTable = static_cast<SQLiteReading*>(reading)->commonTable;
    if (context != nullptr && commonTable.empty()) commonTable = context;
    return SQLITE_OK;
}

}  // namespace SQLiteReadingDetail

// script is read up to its first zero byte, as the runner reads it.
inline SQLiteReading readAsSQLite(const char* schema, const std::string& script) {
    SQLiteReading reading;
    sqlite3* database = nullptr;
    if (sqlite3_open(":memory:", &database) != SQLITE_OK ||
        sqlite3_exec(database, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        sqlite3_close(database);
        reading.everyStatementPrepared = false;
        return reading;
    }
    sqlite3_set_authorizer(database, &SQLiteReadingDetail::noteContexts, &reading);
    const std::string text(script.c_str());
    const char* cursor = text.c_str();
    const char* const end = cursor + text.size();
    while (cursor < end) {
        sqlite3_stmt* statement = nullptr;
        const char* tail = nullptr;
        const int result = sqlite3_prepare_v2(database, cursor, int(end - cursor) + 1, &statement, &tail);
        if (result == SQLITE_OK && statement != nullptr) {
            ++reading.statements;
            // "?3" is the third parameter, the two before it nameless.
            const int parameters = sqlite3_bind_parameter_count(statement);
            for (int i = parameters; i >= 1 && reading.parameter.empty(); --i) {
                const char* name = sqlite3_bind_parameter_name(statement, i);
                if (name != nullptr || i == 1) reading.parameter = name != nullptr ? name : "?";
            }
        }
        sqlite3_finalize(statement);
        if (result == SQLITE_OK && tail != nullptr && tail > cursor) {
            cursor = tail;
            continue;
        }
        if (result == SQLITE_OK) break;
        reading.everyStatementPrepared = false;
        const char* next = end;
        std::string candidate;
        for (const char* p = cursor; p < end; ++p) {
            if (*p != ';') continue;
            candidate.assign(cursor, p + 1);
            if (sqlite3_complete(candidate.c_str())) {
                next = p + 1;
                break;
            }
        }
        cursor = next;
    }
    sqlite3_close(database);
    return reading;
}

}  // namespace TestSupport
