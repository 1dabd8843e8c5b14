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
// defaults everywhere else: a level of its own comes without stars. Where
// the rules bound a column by pack (Table::owned), every row it added holds
// there one of the values the rules give the pack the script installs: the
// keys a script adds are bounded, not only those that were there.
//
// Rows are compared whole: every declared column, except a rowid alias
// (an INTEGER PRIMARY KEY) that the rules do not name as a key. They are
// counted, not only told apart: a second copy of a row that was there is a
// row the game finds twice (two answers to one question), so it is a change
// like any other, also when the copy is of the pack's own earlier record. A
// pack script that may run again for the same pack adds its record only
// where it is not yet there.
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
        // The values the rows a script adds may hold in column, by the pack
        // the script installs (the name its runner gives beginScript-
        // Transaction): a pack's own level chapters, its own records. A pack
        // given none, or a script run for no pack, adds no row to the table.
        struct Owned {
            std::string column;
            std::map<std::string, std::vector<std::string>> byPack;
            // Each value in one row at most once the script ran: one the
            // game reads a single answer by (a pack's record of itself). Two
            // rows a script adds with one value are refused, as one it adds
            // beside a row that held the value is.
            bool once = false;
        };
        std::vector<Owned> owned = {};
    };

    // pack: the name the script installs its content as (empty: none), by
    // which the rules' Owned lists are read.
    ContentScriptGuard(std::vector<Table> rules, std::string pack);

    // What a content script's text holds, read before any of it is
    // prepared, since preparing is what must not happen to a statement that
    // uses a refused keyword. What it may hold is a positive list, read as
    // SQLite's tokenizer reads it, with ASCII's classes of characters
    // whatever the locale: outside its texts and quoted names only ASCII
    // text (letters, digits, punctuation, space, tab, line ends), no
    // parameter ("?", "?1", ":a", "@a", "#a", "$a": SQLite reads ":a(/*)"
    // as one token, quotes and comment marks in it), and no byte-order mark
    // (SQLite's white space where a token starts, a word's byte to a reader
    // that does not know it). Words are found where SQLite finds them: a
    // word inside a text, a quoted name or a comment is none, nor is one
    // part of a longer word; "0x1with" is a number and WITH.
    struct Scanned {
        // The first thing the script holds that a content script may not: a
        // refused keyword in its canonical spelling ("WITH"), or "a
        // parameter", "a byte-order mark", "a character outside ASCII", "a
        // control character"; null when it holds none.
        const char* refused = nullptr;
        // Its statements: each ";" that ends something other than white
        // space and comments, and what follows the last. A ";" inside a
        // trigger's body counts too; content may create no trigger.
        long long statements = 0;
    };
    static Scanned scan(const char* sql, size_t length);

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
    // True when every remembered table still holds each row it held, as
    // many times, finds by each of its keys the rows it found, and every row
    // added holds the pack's own values where the rules bound it, each once
    // where they say once; otherwise names the first table and what changed
    // there.
    bool rowsKept(sqlite3* database, std::string& changed) const;

private:
    // One table's rows as read: each row's encoded values, and the encoded
    // value of each key column and each owned column of each row.
    struct Rows {
        std::vector<std::string> rows;
        std::vector<std::vector<std::string>> keyValues;    // [key][row]
        std::vector<std::vector<std::string>> ownedValues;  // [owned][row]
        // Whether each row holds its defaults in every column the rules do
        // not call content (as a row a script added must).
        std::vector<bool> asAdded;
    };

    std::vector<Table> mRules;
    std::string mPack;
    std::map<std::string, Rows> mBefore;
    // The tables that could not be read before the script.
    std::vector<std::string> mUnreadable;

    const Table* _rule(const char* table) const;
    static bool _readRows(sqlite3* database, const Table& rule, Rows& rows);
    static std::map<std::string, std::multiset<std::string>> _rowsByKey(const Rows& rows, size_t key);
    // Whether row of after, added by the script, holds the pack's own value
    // in every column the rule bounds.
    bool _ownRow(const Table& rule, const Rows& after, size_t row) const;
};

}  // namespace Quendal
