#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct sqlite3;

namespace Quendal {

// What an SQL script that came as content (a story pack's, a content
// archive's) may do to the game database: add rows, and change the columns
// content owns. It may not write a column of the player's progress, nor
// delete a row, empty or drop a table, change the schema, set a pragma,
// leave its transaction or reach another database file.
//
// Two checks, because SQLite's authorizer sees what a statement names but
// not every row it removes: "INSERT OR REPLACE" names no DELETE, yet
// replacing a level's row resets its stars. So the authorizer refuses
// statements as they are prepared (the refused statement fails with
// SQLITE_AUTH, naming what it tried), and the progress of every row that
// was there before the script is compared with what it holds afterwards,
// before the commit. Rows the script added are its own content.
//
// Which columns are progress is the database schema's to say (the game
// marks them in its CREATE TABLE text); this class only holds the list.
class ContentScriptGuard {
public:
    struct Column {
        std::string table;
        std::string column;
    };

    explicit ContentScriptGuard(std::vector<Column> progress);

    // The columns of the database file at path whose declared type begins
    // with the word mark (as "PROGRESS INTEGER"), in schema order. False,
    // logged, when the file cannot be read.
    static bool readMarkedColumns(const std::string& path, const std::string& mark, std::vector<Column>& columns);

    // SQLite's authorizer callback; guard is a ContentScriptGuard.
    static int authorize(void* guard, int action, const char* first, const char* second, const char* database,
                         const char* trigger);
    // SQLITE_OK or SQLITE_DENY for one of the authorizer's questions.
    int decide(int action, const char* first, const char* second, const char* database) const;

    // Keeps the progress columns of every row, before the script runs.
    void remember(sqlite3* database);
    // True when every remembered row is still there with the same progress;
    // otherwise names the first table where it is not.
    bool progressKept(sqlite3* database, std::string& changedTable) const;

private:
    // The progress columns of each table, in the order read.
    std::map<std::string, std::vector<std::string>> mProgress;
    // Table -> rowid -> its progress values, encoded.
    std::map<std::string, std::map<int64_t, std::string>> mBefore;

    bool isProgress(const std::string& table, const std::string& column) const;
    static bool readRows(sqlite3* database, const std::string& table, const std::vector<std::string>& columns,
                         std::map<int64_t, std::string>& rows);
};

}  // namespace Quendal
