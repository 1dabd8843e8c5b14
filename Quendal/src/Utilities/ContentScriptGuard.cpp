#include "Utilities/ContentScriptGuard.h"

#include "Utilities/Logger.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>

namespace Quendal {

namespace {

const char* const kTag = "Quendal";

// SQLite's names are alike whatever their case.
std::string folded(const std::string& name) {
    std::string out = name;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

bool isInternal(const char* table) { return table != nullptr && folded(table).rfind("sqlite_", 0) == 0; }

const char* actionName(int action) {
    switch (action) {
        case SQLITE_DELETE: return "delete rows from";
        case SQLITE_DROP_TABLE:
        case SQLITE_DROP_TEMP_TABLE: return "drop the table";
        case SQLITE_ALTER_TABLE: return "alter the table";
        case SQLITE_CREATE_TABLE:
        case SQLITE_CREATE_TEMP_TABLE:
        case SQLITE_CREATE_INDEX:
        case SQLITE_CREATE_TEMP_INDEX:
        case SQLITE_CREATE_TRIGGER:
        case SQLITE_CREATE_TEMP_TRIGGER:
        case SQLITE_CREATE_VIEW:
        case SQLITE_CREATE_TEMP_VIEW:
        case SQLITE_CREATE_VTABLE: return "create";
        case SQLITE_PRAGMA: return "set the pragma";
        case SQLITE_TRANSACTION:
        case SQLITE_SAVEPOINT: return "begin or end a transaction";
        case SQLITE_ATTACH:
        case SQLITE_DETACH: return "attach or detach a database";
        case SQLITE_UPDATE: return "write the player's progress in";
        default: return "do this to";
    }
}

// A row's values, each with its type and length, so that no two different
// rows encode alike.
std::string encodedRow(sqlite3_stmt* statement, int columns) {
    std::string row;
    for (int i = 1; i <= columns; ++i) {
        const int type = sqlite3_column_type(statement, i);
        const unsigned char* text = sqlite3_column_text(statement, i);
        const int length = sqlite3_column_bytes(statement, i);
        row += std::to_string(type) + ":" + std::to_string(length) + ":";
        if (text != nullptr) row.append(reinterpret_cast<const char*>(text), size_t(length));
    }
    return row;
}

}  // namespace

ContentScriptGuard::ContentScriptGuard(std::vector<Column> progress) {
    for (const Column& c : progress) mProgress[c.table].push_back(c.column);
}

bool ContentScriptGuard::readMarkedColumns(const std::string& path, const std::string& mark,
                                           std::vector<Column>& columns) {
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        Logger::printf(kTag, Logger::SEV_ERROR, "cannot read the marked columns of %s: %s\n", path.c_str(),
                       database != nullptr ? sqlite3_errmsg(database) : "out of memory");
        sqlite3_close_v2(database);
        return false;
    }
    sqlite3_stmt* statement = nullptr;
    const char* sql =
        "SELECT m.name, c.name, c.type FROM sqlite_master AS m JOIN pragma_table_info(m.name) AS c "
        "WHERE m.type = 'table' ORDER BY m.rowid, c.cid";
    bool read = sqlite3_prepare_v2(database, sql, -1, &statement, nullptr) == SQLITE_OK;
    columns.clear();
    const std::string word = folded(mark);
    int result = SQLITE_ROW;
    while (read && (result = sqlite3_step(statement)) == SQLITE_ROW) {
        const unsigned char* table = sqlite3_column_text(statement, 0);
        const unsigned char* column = sqlite3_column_text(statement, 1);
        const unsigned char* type = sqlite3_column_text(statement, 2);
        if (table == nullptr || column == nullptr || type == nullptr) continue;
        const std::string declared = folded(reinterpret_cast<const char*>(type));
        const bool marked = declared.rfind(word, 0) == 0 &&
                            (declared.size() == word.size() || std::isspace((unsigned char)declared[word.size()]));
        if (marked) columns.push_back({reinterpret_cast<const char*>(table), reinterpret_cast<const char*>(column)});
    }
    read = read && result == SQLITE_DONE;
    if (!read)
        Logger::printf(kTag, Logger::SEV_ERROR, "cannot read the marked columns of %s: %s\n", path.c_str(),
                       sqlite3_errmsg(database));
    sqlite3_finalize(statement);
    sqlite3_close_v2(database);
    return read;
}

int ContentScriptGuard::authorize(void* guard, int action, const char* first, const char* second,
                                  const char* database, const char*) {
    return static_cast<const ContentScriptGuard*>(guard)->decide(action, first, second, database);
}

int ContentScriptGuard::decide(int action, const char* first, const char* second, const char* database) const {
    const bool main = database == nullptr || folded(database) == "main";
    bool allowed = false;
    switch (action) {
        // Reading is free; functions are SQLite's built-in ones (no
        // extension can be loaded through SQL).
        case SQLITE_SELECT:
        case SQLITE_READ:
        case SQLITE_FUNCTION:
        case SQLITE_RECURSIVE: allowed = true; break;
        case SQLITE_INSERT: allowed = main && !isInternal(first); break;
        case SQLITE_UPDATE:
            allowed = main && !isInternal(first) &&
                      !(first != nullptr && second != nullptr && isProgress(first, second));
            break;
        default: allowed = false;
    }
    if (!allowed) {
        // Dropping a table first asks to delete its row of the schema table.
        const char* what = isInternal(first) ? "change the schema in" : actionName(action);
        Logger::printf(kTag, Logger::SEV_ERROR, "a content script may not %s %s%s%s\n", what,
                       first != nullptr ? first : "", second != nullptr ? "." : "", second != nullptr ? second : "");
    }
    return allowed ? SQLITE_OK : SQLITE_DENY;
}

bool ContentScriptGuard::isProgress(const std::string& table, const std::string& column) const {
    const std::string t = folded(table), c = folded(column);
    for (const auto& [progressTable, progressColumns] : mProgress) {
        if (folded(progressTable) != t) continue;
        for (const std::string& name : progressColumns)
            if (folded(name) == c) return true;
    }
    return false;
}

// The names come from the shipped database's own schema, not from the
// script; quoted all the same, they can only ever name a column.
bool ContentScriptGuard::readRows(sqlite3* database, const std::string& table, const std::vector<std::string>& columns,
                                  std::map<int64_t, std::string>& rows) {
    std::string sql = "SELECT rowid";
    for (const std::string& column : columns) sql += ", " + quoted(column);
    sql += " FROM main." + quoted(table);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    rows.clear();
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW)
        rows[sqlite3_column_int64(statement, 0)] = encodedRow(statement, int(columns.size()));
    sqlite3_finalize(statement);
    return result == SQLITE_DONE;
}

void ContentScriptGuard::remember(sqlite3* database) {
    mBefore.clear();
    for (const auto& [table, columns] : mProgress) {
        // A table this database does not have holds no progress of the
        // player's; the script cannot make one (CREATE is refused).
        std::map<int64_t, std::string> rows;
        if (readRows(database, table, columns, rows)) mBefore[table] = std::move(rows);
    }
}

bool ContentScriptGuard::progressKept(sqlite3* database, std::string& changedTable) const {
    for (const auto& [table, before] : mBefore) {
        std::map<int64_t, std::string> after;
        bool kept = readRows(database, table, mProgress.at(table), after);
        for (auto row = before.begin(); kept && row != before.end(); ++row) {
            const auto found = after.find(row->first);
            kept = found != after.end() && found->second == row->second;
        }
        if (!kept) {
            changedTable = table;
            return false;
        }
    }
    return true;
}

}  // namespace Quendal
