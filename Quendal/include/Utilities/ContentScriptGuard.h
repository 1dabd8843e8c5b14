#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace Quendal {

// What an SQL script that came as content (a story pack's, a content
// archive's) may do to a database: add rows to the tables its rules name,
// and change the columns those rules call content, in rows it added. Every
// row that was there before it ran is the player's or the game's and stays
// as it was.
//
// The rules are one positive list, and they are the game's knowledge, not
// the engine's: which tables content may add to, which of their columns it
// may set, and by which columns the game finds a table's rows. A table the
// rules do not name, a column they do not call content, deleting, dropping,
// creating or altering, a pragma, a BEGIN / COMMIT of its own and an ATTACH
// fail the statement as it is prepared (SQLite's authorizer answers
// SQLITE_DENY and the statement fails with SQLITE_AUTH, naming what it tried).
//
// The authorizer sees the columns an UPDATE names, not the rows it reaches,
// and "INSERT OR REPLACE" removes rows without asking to delete. So the rows
// of every table in the rules are also kept before the script runs and
// compared with what the table holds afterwards, before the commit, the way
// the game reads them: for each key column and each value it held before,
// the rows the game would find by that value are exactly the rows it found
// before (so a row renamed, two rows' keys swapped, a second row of a known
// file or a level slipped into a known pack all show), and every row that
// was there is still there. Never by rowid alone: the game finds most rows
// by a name or a file, not by SQLite's numbering, and a REPLACE gives a row's
// number to another.
//
// A row the script added holds what it set in the content columns and the
// defaults everywhere else: a level of its own comes without stars.
//
// Rows are compared whole: every declared column, except a rowid alias
// (an INTEGER PRIMARY KEY) that the rules do not name as a key. A row found
// by its name alone is then the same row whatever number it was given, so a
// pack script run again for the same pack (its record added once more, as it
// stands) changes nothing the game reads.
class ContentScriptGuard {
public:
    struct Table {
        std::string name;
        // The columns the game finds this table's rows by ("rowid" when the
        // game reads SQLite's own numbering). None: each row is compared
        // whole with every row that was there.
        std::vector<std::string> keys;
        // What a script may set in the rows it adds. None: the script may
        // not write the table at all.
        std::vector<std::string> content;
    };

    explicit ContentScriptGuard(std::vector<Table> rules);

    // SQLite's authorizer callback; guard is a ContentScriptGuard.
    static int authorize(void* guard, int action, const char* first, const char* second, const char* database,
                         const char* trigger);
    // SQLITE_OK or SQLITE_DENY for one of the authorizer's questions.
    int decide(int action, const char* first, const char* second, const char* database) const;

    // Keeps the rows of every table of the rules, before the script runs.
    // A table the database lacks holds nothing to keep (and the script cannot
    // make it); one that cannot be read, or lacks a key the rules name, makes
    // rowsKept refuse any script, logged.
    void remember(sqlite3* database);
    // True when every remembered table still holds the rows the game would
    // find by each of its keys; otherwise names the first table and key where
    // it does not.
    bool rowsKept(sqlite3* database, std::string& changed) const;

private:
    // One table's rows as read: each row's encoded values, and the encoded
    // value of each key column of each row.
    struct Rows {
        std::vector<std::string> rows;
        std::vector<std::vector<std::string>> keyValues;  // [key][row]
        // Whether each row holds its defaults in every column the rules do
        // not call content (as a row a script added must).
        std::vector<bool> asAdded;
    };

    std::vector<Table> mRules;
    std::map<std::string, Rows> mBefore;
    // The tables that could not be read before the script.
    std::vector<std::string> mUnreadable;

    const Table* _rule(const char* table) const;
    static bool _readRows(sqlite3* database, const Table& rule, Rows& rows);
    static std::map<std::string, std::set<std::string>> _rowsByKey(const Rows& rows, size_t key);
};

}  // namespace Quendal
