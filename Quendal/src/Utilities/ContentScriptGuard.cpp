#include "Utilities/ContentScriptGuard.h"

#include "Utilities/Logger.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>

namespace Quendal {

namespace {

const char* const kTag = "Quendal";

// SQLite's classes of characters are ASCII's, whatever the process's locale
// (the desktop shell sets the user's): a byte past 0x7F is never a letter,
// a digit or a space to it.
bool isAsciiLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isAsciiHexDigit(unsigned char c) { return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
char asciiLower(unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); }

// SQLite's names are alike whatever their ASCII case.
std::string folded(const std::string& name) {
    std::string out = name;
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return asciiLower(c); });
    return out;
}

bool sameName(const std::string& a, const char* b) { return b != nullptr && folded(a) == folded(b); }

bool named(const std::vector<std::string>& names, const char* name) {
    return std::any_of(names.begin(), names.end(), [name](const std::string& n) { return sameName(n, name); });
}

std::string quoted(const std::string& name) {
    std::string out = "\"";
    for (char c : name) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    return out + "\"";
}

// The SQL functions a content script may call: those the game's own and
// its packs' scripts use, each taking time in step with the length of what
// it is given, so that one call on the longest value a script may make
// stays short. Matching (LIKE, GLOB), searching (instr, replace) and the
// like take time that grows with their arguments' lengths multiplied, all
// within one step of the script, where no step count sees it.
const char* const kContentFunctions[] = {"coalesce", "count", "hex", "randomblob", "sum", "zeroblob"};

// Keywords a content script may not use. Each is refused before its
// statement is prepared, because preparing is where it costs: SQLite calls
// no progress handler and hears no interrupt while it prepares.
// - WITH: a common table expression is copied into every place that reads
//   it as the statement is prepared, so a chain of them, each reading the
//   one before twice, doubles the time and memory of the prepare with every
//   link (seventeen links of a kilobyte held the game for minutes). Neither
//   the game's own content SQL nor the packs' scripts use one.
const char* const kRefusedKeywords[] = {"WITH"};

// The white space SQLite's tokenizer starts a token of white space at.
bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// A byte that continues a word, as SQLite's tokenizer has it, within what a
// content script may hold: ASCII letters, digits, "_" and "$" (a "$" only
// starts a parameter).
bool isWordByte(unsigned char c) { return isAsciiLetter(c) || isAsciiDigit(c) || c == '_' || c == '$'; }

// What a content script may not hold as a byte outside its texts and quoted
// names (comments included), null for a byte it may. SQLite takes a UTF-8
// byte-order mark at the start of a token as white space, and every other
// byte past 0x7F as part of a name; it reads a vertical tab within a run of
// white space as more of it, and refuses other control characters. None of
// them is needed to write content, and each is one more way to read a
// script otherwise than SQLite does.
const char* refusedByte(const char* p, const char* end) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == 0xEF && end - p >= 3 && static_cast<unsigned char>(p[1]) == 0xBB && static_cast<unsigned char>(p[2]) == 0xBF)
        return "a byte-order mark";
    if (c >= 0x80) return "a character outside ASCII";
    if ((c < 0x20 && !isSpace(c)) || c == 0x7F) return "a control character";
    return nullptr;
}

// The end of the quoted text or name that opens at begin (', ", ` or [),
// after its closing quote; a doubled quote stands for itself, except in
// [...], which ends at the first "]". Unclosed, it runs to end (SQLite
// refuses it there).
const char* endOfQuoted(const char* begin, const char* end) {
    const char close = *begin == '[' ? ']' : *begin;
    for (const char* p = begin + 1; p < end; ++p) {
        if (*p != close) continue;
        if (close != ']' && p + 1 < end && p[1] == close) {
            ++p;
            continue;
        }
        return p + 1;
    }
    return end;
}

// The end of the parameter that starts at begin ("?", ":", "@", "#" or "$"),
// as SQLite reads it: "?" and its digits; or a name, then "::" and more of
// it, or "(" and everything up to a ")" or white space, quotes and comment
// marks included (":a(/*)" is one token).
const char* endOfParameter(const char* begin, const char* end) {
    const char* p = begin + 1;
    if (*begin == '?') {
        while (p < end && isAsciiDigit(static_cast<unsigned char>(*p))) ++p;
        return p;
    }
    bool named = false;
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (isWordByte(c) || c >= 0x80) {
            named = true;
            ++p;
        } else if (c == '(' && named) {
            ++p;
            while (p < end && !isSpace(static_cast<unsigned char>(*p)) && *p != '\v' && *p != ')') ++p;
            return p < end && *p == ')' ? p + 1 : p;
        } else if (c == ':' && p + 1 < end && p[1] == ':') {
            p += 2;
        } else {
            break;
        }
    }
    return p;
}

// The end of the number that starts at begin (a digit, or "." before one),
// as SQLite reads it: a hexadecimal number ends at its last hex digit, so
// what follows is a token of its own ("0x1with" is 0x1 and WITH); a decimal
// one takes the word bytes that follow into one token, which SQLite refuses.
const char* endOfNumber(const char* begin, const char* end) {
    const char* p = begin;
    if (end - p >= 3 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && isAsciiHexDigit(static_cast<unsigned char>(p[2]))) {
        p += 3;
        while (p < end && isAsciiHexDigit(static_cast<unsigned char>(*p))) ++p;
        return p;
    }
    while (p < end && isAsciiDigit(static_cast<unsigned char>(*p))) ++p;
    if (p < end && *p == '.') {
        ++p;
        while (p < end && isAsciiDigit(static_cast<unsigned char>(*p))) ++p;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* exponent = p + 1;
        if (exponent < end && (*exponent == '+' || *exponent == '-')) ++exponent;
        if (exponent < end && isAsciiDigit(static_cast<unsigned char>(*exponent))) {
            p = exponent;
            while (p < end && isAsciiDigit(static_cast<unsigned char>(*p))) ++p;
        }
    }
    while (p < end && isWordByte(static_cast<unsigned char>(*p))) ++p;
    return p;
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
        case SQLITE_INSERT: return "add rows to";
        case SQLITE_UPDATE: return "write";
        default: return "do this to";
    }
}

// One value with its type and length, so that no two different values (nor
// rows of them) encode alike.
void appendValue(std::string& out, sqlite3_stmt* statement, int column) {
    const int type = sqlite3_column_type(statement, column);
    const unsigned char* text = sqlite3_column_text(statement, column);
    const int length = sqlite3_column_bytes(statement, column);
    out += std::to_string(type) + ":" + std::to_string(length) + ":";
    if (text != nullptr) out.append(reinterpret_cast<const char*>(text), size_t(length));
}

// A value of the rules, encoded as appendValue encodes one read.
std::string encoded(int type, const std::string& text) {
    return std::to_string(type) + ":" + std::to_string(text.size()) + ":" + text;
}

struct Declared {
    std::string name;
    // The text of its DEFAULT clause; none given reads as NULL.
    bool hasDefault = false;
    std::string defaultText;
};

// The declared columns of table in the main database, and which one (if
// any) is its rowid alias. False when the table cannot be read; an absent
// table has no columns.
bool declaredColumns(sqlite3* database, const std::string& table, std::vector<Declared>& columns,
                     std::string& rowidAlias) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database,
                           "SELECT name, type, pk, dflt_value FROM pragma_table_info(?1, 'main') ORDER BY cid", -1,
                           &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    sqlite3_bind_text(statement, 1, table.c_str(), int(table.size()), SQLITE_TRANSIENT);
    columns.clear();
    rowidAlias.clear();
    int keyParts = 0;
    std::string integerKey;
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        const unsigned char* name = sqlite3_column_text(statement, 0);
        const unsigned char* type = sqlite3_column_text(statement, 1);
        const unsigned char* dflt = sqlite3_column_text(statement, 3);
        if (name == nullptr) continue;
        Declared column;
        column.name = reinterpret_cast<const char*>(name);
        column.hasDefault = dflt != nullptr;
        if (dflt != nullptr) column.defaultText = reinterpret_cast<const char*>(dflt);
        columns.push_back(column);
        if (sqlite3_column_int(statement, 2) > 0) {
            ++keyParts;
            if (type != nullptr && folded(reinterpret_cast<const char*>(type)) == "integer") integerKey = column.name;
        }
    }
    sqlite3_finalize(statement);
    // Only a primary key of one column declared exactly INTEGER is the rowid.
    if (keyParts == 1) rowidAlias = integerKey;
    return result == SQLITE_DONE;
}

// Binds the value a column's DEFAULT clause gives: NULL, a number or a
// quoted text. False for anything else (an expression), which no row can
// then be said to hold.
bool bindDefault(sqlite3_stmt* statement, int index, const Declared& column) {
    const std::string& text = column.defaultText;
    if (!column.hasDefault || folded(text) == "null") return sqlite3_bind_null(statement, index) == SQLITE_OK;
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
        std::string value;
        for (size_t i = 1; i + 1 < text.size(); ++i) {
            if (text[i] == '\'' && text[i + 1] == '\'') ++i;
            value += text[i];
        }
        return sqlite3_bind_text(statement, index, value.c_str(), int(value.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    char* end = nullptr;
    const long long whole = std::strtoll(text.c_str(), &end, 10);
    if (!text.empty() && *end == '\0') return sqlite3_bind_int64(statement, index, whole) == SQLITE_OK;
    const double real = std::strtod(text.c_str(), &end);
    if (!text.empty() && *end == '\0') return sqlite3_bind_double(statement, index, real) == SQLITE_OK;
    return false;
}

}  // namespace

ContentScriptGuard::ContentScriptGuard(std::vector<Table> rules, std::string pack)
    : mRules(std::move(rules)), mPack(std::move(pack)) {}

ContentScriptGuard::Scanned ContentScriptGuard::scan(const char* sql, size_t length) {
    Scanned scanned;
    bool inStatement = false;
    const char* p = sql;
    const char* const end = sql + length;
    // Bytes outside texts and quoted names are checked as they are passed,
    // comments' included.
    auto refuse = [&scanned](const char* what) {
        if (scanned.refused == nullptr) scanned.refused = what;
    };
    auto passBytes = [&](const char* upTo) {
        for (; p < upTo; ++p)
            if (const char* what = refusedByte(p, end)) refuse(what);
    };
    while (p < end) {
        const unsigned char c = static_cast<unsigned char>(*p);
        if (const char* what = refusedByte(p, end)) {
            refuse(what);
            ++p;
            continue;
        }
        if (c == '-' && p + 1 < end && p[1] == '-') {
            const char* line = p;
            while (line < end && *line != '\n') ++line;
            passBytes(line);
            continue;
        }
        // "/*" as the script's last two bytes is a "/" to SQLite.
        if (c == '/' && end - p >= 3 && p[1] == '*') {
            const char* close = p + 2;
            while (close + 1 < end && !(close[0] == '*' && close[1] == '/')) ++close;
            passBytes(close + 1 < end ? close + 2 : end);
            continue;
        }
        if (isSpace(c)) {
            ++p;
            continue;
        }
        if (c == ';') {
            if (inStatement) ++scanned.statements;
            inStatement = false;
            ++p;
            continue;
        }
        inStatement = true;
        if ((c == 'x' || c == 'X') && p + 1 < end && p[1] == '\'') {
            // A blob ends at the next quote, with no doubled quote in it.
            const char* close = p + 2;
            while (close < end && *close != '\'') ++close;
            p = close < end ? close + 1 : end;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            p = endOfQuoted(p, end);
        } else if (c == '?' || c == ':' || c == '@' || c == '#' || c == '$') {
            refuse("a parameter");
            p = endOfParameter(p, end);
        } else if (isAsciiDigit(c) || (c == '.' && p + 1 < end && isAsciiDigit(static_cast<unsigned char>(p[1])))) {
            p = endOfNumber(p, end);
        } else if (isWordByte(c)) {
            const char* word = p;
            while (p < end && isWordByte(static_cast<unsigned char>(*p))) ++p;
            const std::string found = folded(std::string(word, p));
            for (const char* keyword : kRefusedKeywords)
                if (folded(keyword) == found) refuse(keyword);
        } else {
            ++p;
        }
    }
    if (inStatement) ++scanned.statements;
    return scanned;
}

int ContentScriptGuard::authorize(void* guard, int action, const char* first, const char* second,
                                  const char* database, const char*) {
    return static_cast<const ContentScriptGuard*>(guard)->decide(action, first, second, database);
}

const ContentScriptGuard::Table* ContentScriptGuard::_rule(const char* table) const {
    if (table == nullptr || isInternal(table)) return nullptr;
    for (const Table& rule : mRules)
        if (sameName(rule.name, table)) return &rule;
    return nullptr;
}

int ContentScriptGuard::decide(int action, const char* first, const char* second, const char* database) const {
    const bool main = database == nullptr || folded(database) == "main";
    const Table* rule = main ? _rule(first) : nullptr;
    bool allowed = false;
    switch (action) {
        // Reading is free.
        case SQLITE_SELECT:
        case SQLITE_READ:
        case SQLITE_RECURSIVE: allowed = true; break;
        // SQLite's built-in functions (no extension can be loaded through
        // SQL), and of those only the listed; second is the function's name.
        case SQLITE_FUNCTION:
            if (std::any_of(std::begin(kContentFunctions), std::end(kContentFunctions),
                            [second](const char* listed) { return sameName(listed, second); }))
                return SQLITE_OK;
            Logger::printf(kTag, Logger::SEV_ERROR, "a content script may not call %s()\n",
                           second != nullptr ? second : "");
            return SQLITE_DENY;
        case SQLITE_INSERT: allowed = rule != nullptr && !rule->content.empty(); break;
        case SQLITE_UPDATE: allowed = rule != nullptr && named(rule->content, second); break;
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

// The column names come from the database's own schema and the game's rules,
// never from the script; quoted all the same, they can only name a column.
// Each row also says whether the columns content may not set hold their
// defaults, as a row the script added must.
bool ContentScriptGuard::_readRows(sqlite3* database, const Table& rule, Rows& rows) {
    rows = Rows();
    std::vector<Declared> columns;
    std::string rowidAlias;
    if (!declaredColumns(database, rule.name, columns, rowidAlias)) return false;
    if (columns.empty()) return true;
    std::vector<std::string> compared;
    std::vector<const Declared*> fixed;
    for (const Declared& column : columns) {
        const bool alias = column.name == rowidAlias;
        if (!alias || named(rule.keys, column.name.c_str())) compared.push_back(column.name);
        if (!alias && !named(rule.content, column.name.c_str())) fixed.push_back(&column);
    }
    std::vector<std::string> selected = rule.keys;
    for (const Table::Owned& owned : rule.owned) selected.push_back(owned.column);
    std::string sql = "SELECT ";
    for (const std::string& key : selected) {
        const bool declared = std::any_of(columns.begin(), columns.end(),
                                          [&key](const Declared& c) { return sameName(key, c.name.c_str()); });
        if (!sameName(key, "rowid") && !declared) {
            Logger::printf(kTag, Logger::SEV_ERROR, "the rules' column %s.%s is not in the database\n",
                           rule.name.c_str(), key.c_str());
            return false;
        }
        sql += (sameName(key, "rowid") ? std::string("rowid") : quoted(key)) + ", ";
    }
    for (const std::string& column : compared) sql += quoted(column) + ", ";
    sql += "(1";
    for (size_t i = 0; i < fixed.size(); ++i) sql += " AND " + quoted(fixed[i]->name) + " IS ?" + std::to_string(i + 1);
    sql += ") FROM main." + quoted(rule.name);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return false;
    }
    bool defaultsKnown = true;
    for (size_t i = 0; i < fixed.size(); ++i)
        defaultsKnown = bindDefault(statement, int(i + 1), *fixed[i]) && defaultsKnown;
    const int keys = int(selected.size());
    rows.keyValues.resize(rule.keys.size());
    rows.ownedValues.resize(rule.owned.size());
    int result;
    while ((result = sqlite3_step(statement)) == SQLITE_ROW) {
        for (int k = 0; k < keys; ++k) {
            std::string value;
            appendValue(value, statement, k);
            const size_t at = size_t(k);
            if (at < rule.keys.size()) rows.keyValues[at].push_back(std::move(value));
            else rows.ownedValues[at - rule.keys.size()].push_back(std::move(value));
        }
        std::string row;
        for (int c = 0; c < int(compared.size()); ++c) appendValue(row, statement, keys + c);
        rows.rows.push_back(std::move(row));
        rows.asAdded.push_back(defaultsKnown && sqlite3_column_int(statement, keys + int(compared.size())) != 0);
    }
    sqlite3_finalize(statement);
    return result == SQLITE_DONE;
}

void ContentScriptGuard::remember(sqlite3* database) {
    mBefore.clear();
    mUnreadable.clear();
    for (const Table& rule : mRules) {
        Rows rows;
        if (_readRows(database, rule, rows)) {
            mBefore[rule.name] = std::move(rows);
        } else {
            Logger::printf(kTag, Logger::SEV_ERROR, "cannot read %s before a content script\n", rule.name.c_str());
            mUnreadable.push_back(rule.name);
        }
    }
}

std::map<std::string, std::multiset<std::string>> ContentScriptGuard::_rowsByKey(const Rows& rows, size_t key) {
    std::map<std::string, std::multiset<std::string>> found;
    for (size_t i = 0; i < rows.rows.size(); ++i) found[rows.keyValues[key][i]].insert(rows.rows[i]);
    return found;
}

bool ContentScriptGuard::_ownRow(const Table& rule, const Rows& after, size_t row) const {
    for (size_t o = 0; o < rule.owned.size(); ++o) {
        const auto own = rule.owned[o].byPack.find(mPack);
        if (own == rule.owned[o].byPack.end()) return false;
        const std::string& value = after.ownedValues[o][row];
        if (std::none_of(own->second.begin(), own->second.end(),
                         [&value](const std::string& v) { return encoded(SQLITE_TEXT, v) == value; }))
            return false;
    }
    return true;
}

bool ContentScriptGuard::rowsKept(sqlite3* database, std::string& changed) const {
    if (!mUnreadable.empty()) {
        changed = mUnreadable.front() + " (unreadable)";
        return false;
    }
    for (const Table& rule : mRules) {
        const auto before = mBefore.find(rule.name);
        if (before == mBefore.end()) continue;
        Rows after;
        if (!_readRows(database, rule, after)) {
            changed = rule.name + " (unreadable)";
            return false;
        }
        // Each row that was there accounts for one row now; the rows left
        // over are the script's, a second copy of a row that was there too.
        std::map<std::string, size_t> held;
        for (const std::string& row : before->second.rows) ++held[row];
        std::vector<size_t> added;
        for (size_t i = 0; i < after.rows.size(); ++i) {
            const auto found = held.find(after.rows[i]);
            if (found != held.end() && found->second > 0) --found->second;
            else added.push_back(i);
        }
        for (const auto& [row, left] : held) {
            if (left > 0) {
                changed = rule.name + " (a row it held)";
                return false;
            }
        }
        for (size_t i : added) {
            if (!after.asAdded[i]) {
                changed = rule.name + " (a column of an added row that is not content)";
                return false;
            }
            if (!_ownRow(rule, after, i)) {
                changed = rule.name + " (a row added outside what the pack " + mPack + " owns)";
                return false;
            }
        }
        // Counted over the whole table: the rows added with one value, and
        // any row that held it before.
        // A table the database lacks read as no rows, and no values of them.
        for (size_t o = 0; o < rule.owned.size() && o < after.ownedValues.size(); ++o) {
            if (!rule.owned[o].once) continue;
            std::map<std::string, size_t> holding;
            for (const std::string& value : after.ownedValues[o]) ++holding[value];
            for (size_t i : added) {
                if (holding[after.ownedValues[o][i]] > 1) {
                    changed = rule.name + " (a second row of the pack's own " + rule.owned[o].column + ", which it adds once)";
                    return false;
                }
            }
        }
        for (size_t k = 0; k < rule.keys.size(); ++k) {
            const auto found = _rowsByKey(before->second, k);
            const auto now = _rowsByKey(after, k);
            for (const auto& [value, rows] : found) {
                const auto nowFound = now.find(value);
                if (nowFound == now.end() || nowFound->second != rows) {
                    changed = rule.name + " (the rows found by " + rule.keys[k] + ")";
                    return false;
                }
            }
        }
    }
    return true;
}

}  // namespace Quendal
