/*
 * Hands a list of typed values to a prepared SQLite statement, one per parameter. bindAll checks
 * the statement and the count first, then lets each value choose the sqlite3 call for its own
 * type. The first failure is logged and stops the loop, so parameters bound before it keep their
 * values.
 */
#include "Utilities/DatabaseValue.h"

#include "Utilities/Logger.h"

#include <sqlite3.h>

namespace Quendal {

bool DatabaseValue::bindAll(sqlite3_stmt* statement, const std::vector<DatabaseValue>& values) {
    if (statement == nullptr) return false;
    const int parameterCount = sqlite3_bind_parameter_count(statement);
    if (parameterCount != static_cast<int>(values.size())) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Database error: %d values for %d parameters in %s\n",
                       static_cast<int>(values.size()), parameterCount, sqlite3_sql(statement));
        return false;
    }
    for (int i = 0; i < parameterCount; ++i) {
        // SQLite numbers parameters from 1, so values[0] goes to parameter 1.
        const int result = values[i]._bind(statement, i + 1);
        if (result != SQLITE_OK) {
            Logger::printf("Quendal", Logger::SEV_ERROR, "Database error: %s\n", sqlite3_errstr(result));
            return false;
        }
    }
    return true;
}

int DatabaseValue::_bind(sqlite3_stmt* statement, int index) const {
    switch (mType) {
        case DV_INT:
            return sqlite3_bind_int64(statement, index, mInt);
        case DV_FLOAT:
            return sqlite3_bind_double(statement, index, mFloat);
        case DV_TEXT:
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so mText need not
            // outlive the statement.
            return sqlite3_bind_text(statement, index, mText.data(), static_cast<int>(mText.size()),
                                     SQLITE_TRANSIENT);
        case DV_NULL:
            break;
    }
    return sqlite3_bind_null(statement, index);
}

}  // namespace Quendal
