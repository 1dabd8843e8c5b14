// One update step of the player's database with the input as its script:
// a generated copy at version 1, a shipped database at version 2, and the
// step run as the title menu's 1029 runs it (one transaction, errors
// reported, the copy left whole either way).

#include "FuzzSupport.h"
#include "FuzzTarget.h"

#include "Classes/TovikGameViewController.h"
#include "Data/GameSettings.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

void makeDatabase(const std::string& path, int version) {
    for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::remove((path + suffix).c_str());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK) {
        const std::string sql =
            "CREATE TABLE Settings (Name TEXT PRIMARY KEY, Value INTEGER);"
            "CREATE TABLE Progress (Level INTEGER, Stars INTEGER);"
            "INSERT INTO Progress VALUES (1, 3);"
            "INSERT INTO Settings VALUES ('DatabaseVersion', " +
            std::to_string(version) + ");";
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    }
    sqlite3_close(db);
}

std::string firstText(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    std::string text = "(none)";
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW) {
        const unsigned char* value = sqlite3_column_text(statement, 0);
        text = value != nullptr ? reinterpret_cast<const char*>(value) : "(null)";
    }
    sqlite3_finalize(statement);
    return text;
}

// Whatever the script, the player's copy opens as a sound database afterwards
// (a step either commits or rolls back as one transaction).
bool copyIsWhole(const std::string& path) {
    sqlite3* db = nullptr;
    const bool whole = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
                       firstText(db, "PRAGMA integrity_check") == "ok";
    sqlite3_close(db);
    if (!whole) std::fprintf(stderr, "database_update_step: the copy %s is not whole\n", path.c_str());
    return whole;
}

}  // namespace

TOVIK_FUZZ_TARGET(database_update_step) {
    Fuzz::setUpContent();
    static const std::string store = [] {
        const std::string folder = Fuzz::realPath("/Fuzz/UpdateStep");
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(Fuzz::realPath("/Tovik/Data/UpdateScripts"));
        makeDatabase(folder + "/shipped.db", 2);
        return folder;
    }();
    Tovik::GameSettings::UserStoreBasePath = store;
    const std::string user = store + "/tovik.db";
    makeDatabase(user, 1);
    // Where the file manager finds the step's script first.
    const std::string script = Fuzz::realPath("/Tovik/Data/UpdateScripts/update_db_1_2.sql");
    std::FILE* out = std::fopen(script.c_str(), "wb");
    if (out == nullptr) return 0;
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    Tovik::TovikGameViewController controller(nullptr, nullptr, {"", store});
    controller.updateDatabaseAt(user, store + "/shipped.db");
    return copyIsWhole(user) ? 0 : 1;
}
