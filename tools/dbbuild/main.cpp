// dbbuild: makes the shipped game database from readable SQL text.
//
//   dbbuild <out.db> <file.sql> [<file.sql> ...]
//
// Every statement of every file runs, in the order given, inside one
// transaction on a fresh database beside <out.db>, which replaces <out.db>
// only once everything has run. A statement that fails stops the build: its
// file, line and text are printed with SQLite's message, and no database is
// left behind, so the build runs the tool again on the next attempt instead
// of shipping what an earlier, different text produced.
//
// The build runs it as
//   dbbuild <build>/content/Tovik/Data/tovik.db content/Tovik/Data/schema.sql <the other .sql files>

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

bool readText(const std::string& path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    text = bytes.str();
    return true;
}

// Where a statement really starts: past blanks and "--" comments, so the
// line printed for a failure is the statement's own.
size_t statementStart(const std::string& text, size_t from, size_t end) {
    size_t at = from;
    while (at < end) {
        if (std::isspace(static_cast<unsigned char>(text[at]))) {
            ++at;
        } else if (text.compare(at, 2, "--") == 0) {
            while (at < end && text[at] != '\n') ++at;
        } else {
            break;
        }
    }
    return at;
}

int lineOf(const std::string& text, size_t offset) {
    int line = 1;
    for (size_t i = 0; i < offset && i < text.size(); ++i) line += text[i] == '\n';
    return line;
}

void reportFailure(const std::string& path, const std::string& text, size_t from, size_t end, const char* message) {
    const size_t start = statementStart(text, from, end);
    std::fprintf(stderr, "%s:%d: statement failed: %s\n  %s\n", path.c_str(), lineOf(text, start), message,
                 text.substr(start, end - start).c_str());
}

// Runs the file's statements one by one. SQLite's tail pointer tells where
// each statement ends, so the text is never split by hand.
bool runFile(sqlite3* database, const std::string& path) {
    std::string text;
    if (!readText(path, text)) {
        std::fprintf(stderr, "%s: cannot read\n", path.c_str());
        return false;
    }
    const char* begin = text.c_str();
    const char* next = begin;
    while (*next != '\0') {
        const char* current = next;
        sqlite3_stmt* statement = nullptr;
        const int prepared = sqlite3_prepare_v2(database, current, -1, &statement, &next);
        const size_t from = size_t(current - begin);
        if (prepared != SQLITE_OK) {
            // A statement that does not prepare leaves no tail: show it up to
            // its first ";", which is where it ends unless a text holds one.
            const size_t semicolon = text.find(';', statementStart(text, from, text.size()));
            reportFailure(path, text, from, semicolon == std::string::npos ? text.size() : semicolon + 1,
                          sqlite3_errmsg(database));
            return false;
        }
        if (statement == nullptr) continue;  // blanks or comments only
        int stepped = SQLITE_ROW;
        while (stepped == SQLITE_ROW) stepped = sqlite3_step(statement);
        if (stepped != SQLITE_DONE) {
            reportFailure(path, text, from, size_t(next - begin), sqlite3_errmsg(database));
            sqlite3_finalize(statement);
            return false;
        }
        sqlite3_finalize(statement);
    }
    return true;
}

bool build(const std::string& target, int count, char** files) {
    sqlite3* database = nullptr;
    if (sqlite3_open_v2(target.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "%s: cannot create: %s\n", target.c_str(), sqlite3_errmsg(database));
        sqlite3_close(database);
        return false;
    }
    bool ok = sqlite3_exec(database, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK;
    for (int i = 0; ok && i < count; ++i) ok = runFile(database, files[i]);
    if (ok && sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: cannot commit: %s\n", target.c_str(), sqlite3_errmsg(database));
        ok = false;
    }
    return sqlite3_close(database) == SQLITE_OK && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: dbbuild <out.db> <file.sql> [<file.sql> ...]\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    const std::filesystem::path fresh = out.string() + ".new";
    std::error_code ignored;
    std::filesystem::remove(out, ignored);
    std::filesystem::remove(fresh, ignored);
    std::filesystem::create_directories(out.parent_path().empty() ? "." : out.parent_path(), ignored);

    if (!build(fresh.string(), argc - 2, argv + 2)) {
        std::filesystem::remove(fresh, ignored);
        return 1;
    }
    std::error_code moved;
    std::filesystem::rename(fresh, out, moved);
    if (moved) {
        std::fprintf(stderr, "%s: cannot move into place: %s\n", out.c_str(), moved.message().c_str());
        std::filesystem::remove(fresh, ignored);
        return 1;
    }
    return 0;
}
