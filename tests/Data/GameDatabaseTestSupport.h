#pragma once

#include "Utilities/DatabaseManager.h"

#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

namespace TestSupport {

inline std::string readTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs the statements on the database file, creating it. False, with SQLite's
// message in error, when one fails.
inline bool runSqlOnFile(const std::string& path, const std::string& sql, std::string* error = nullptr) {
    sqlite3* database = nullptr;
    bool ok = sqlite3_open(path.c_str(), &database) == SQLITE_OK;
    char* message = nullptr;
    if (ok && sqlite3_exec(database, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        if (error != nullptr) *error = message != nullptr ? message : "";
        ok = false;
    }
    sqlite3_free(message);
    sqlite3_close(database);
    return ok;
}

// The game's schema (content/Tovik/Data/schema.sql) and then sql, in a fresh
// file opened as database 1000.
inline bool openSchemaDatabase(const std::string& path, const std::string& sql) {
    const std::string schema = readTextFile(std::string(TOVIK_SOURCE_DIR) + "/content/Tovik/Data/schema.sql");
    return !schema.empty() && runSqlOnFile(path, schema + sql) &&
           Quendal::DatabaseManager::openDatabase(path, Quendal::MAIN_DATABASE_ID);
}

#ifdef TOVIK_BUILT_DATABASE
// A copy of the database the build made, with sql run on it, opened as
// database 1000: tests change it freely.
inline bool openBuiltDatabaseCopy(const std::string& path, const std::string& sql) {
    std::error_code error;
    std::filesystem::copy_file(TOVIK_BUILT_DATABASE, path, std::filesystem::copy_options::overwrite_existing, error);
    return !error && runSqlOnFile(path, sql) && Quendal::DatabaseManager::openDatabase(path, Quendal::MAIN_DATABASE_ID);
}
#endif

}  // namespace TestSupport
