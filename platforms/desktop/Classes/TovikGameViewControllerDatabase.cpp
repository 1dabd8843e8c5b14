// The player's copy of the game database: the first copy from the bundle,
// one versioned update step at a time, and the reset. The title menu drives
// these through the bridge (1027, 1029, 1032) while database 1000 is closed
// between steps; each step opens and closes it itself.
//
// Nothing here ever deletes a player's progress it could not read: an
// unreadable copy is set aside under a dated name before the fresh copy
// goes in, and a copy that is merely busy (another process holds its lock)
// is left for the next launch.
#include "TovikGameViewController.h"

#include "Data/ContentScriptRules.h"
#include "Data/GameSettings.h"
#include "Data/SharedNames.h"
#include "DatabaseCallbackClass.h"
#include "Graphics/ZipUtilities.h"
#include "Platform/AtomicFile.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

using Quendal::DatabaseManager;
using Quendal::Logger;
using Quendal::MAIN_DATABASE_ID;

namespace Tovik {

namespace {

const char* const kTovikGameViewControllerDatabaseTag = "JDQ";
const char* const kVersionName = "DatabaseVersion";
const char* const kUpdateScripts = "/Tovik/Data/UpdateScripts/";
// SQLite's files beside a database; a hot journal left beside a new copy
// would be played back into it.
const char* const kCompanions[] = {"-journal", "-wal", "-shm"};

// Unreadable: the file does not open, is no database, or has no version row.
// Busy: another connection holds a lock; the file may be perfectly good.
enum class VersionState { Known, Unreadable, Busy };

struct DatabaseVersion {
    VersionState state = VersionState::Unreadable;
    int version = -1;
};

enum class VersionLog { None, UpdateStep, Counting };

bool exists_internal(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Opens path as database 1000, reads the version row and closes it again.
DatabaseVersion readVersion_internal(const std::string& path, VersionLog log) {
    DatabaseVersion result;
    if (!exists_internal(path) || !DatabaseManager::openDatabase(path, MAIN_DATABASE_ID)) return result;
    const std::string& select = TK::SettingsColumns[1];
    const std::string where = TK::SettingsColumns[0] + " = ?";
    if (log == VersionLog::UpdateStep)
        Logger::printf(kTovikGameViewControllerDatabaseTag, Logger::SEV_DEBUG, "select %s, where %s\n", select.c_str(),
                       where.c_str());
    else if (log == VersionLog::Counting)
        std::printf("select %s, where %s\n", select.c_str(), where.c_str());
    {
        Quendal::DatabaseIterator rows(MAIN_DATABASE_ID, select, "Settings", where,
                                       Quendal::DatabaseValues{Quendal::DatabaseValue(kVersionName)});
        if (rows.next()) {
            result = {VersionState::Known, rows.getIntAtIndex(0)};
        } else {
            const int code = sqlite3_errcode(DatabaseManager::_getDatabase(MAIN_DATABASE_ID)) & 0xff;
            if (code == SQLITE_BUSY || code == SQLITE_LOCKED) result.state = VersionState::Busy;
        }
    }
    DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
    if (log == VersionLog::UpdateStep)
        Logger::printf(kTovikGameViewControllerDatabaseTag, Logger::SEV_DEBUG, "user version: %i\n", result.version);
    else if (log == VersionLog::Counting)
        std::printf("new val %i\n", result.version);
    return result;
}

// Puts a fresh copy of the shipped database at userDatabase, which does not
// exist (any companion files there are orphans). The copy lands whole or
// not at all.
bool copyShipped_internal(const std::string& shippedDatabase, const std::string& userDatabase) {
    for (const char* companion : kCompanions) std::remove((userDatabase + companion).c_str());
    std::string bytes;
    errno = 0;
    if (!AtomicFile::read(shippedDatabase, bytes) || !AtomicFile::write(userDatabase, bytes)) {
        std::printf("ERROR!  could not copy bundle database to user folder! {%s}\n",
                    std::strerror(errno != 0 ? errno : EIO));
        return false;
    }
    return true;
}

// Moves an unreadable copy (and its companions, so SQLite still pairs them)
// to "tovik.db.corrupt-<seconds>", never overwriting an earlier one.
bool setAside_internal(const std::string& userDatabase) {
    const std::string base = userDatabase + ".corrupt-" + std::to_string(static_cast<long long>(std::time(nullptr)));
    std::string aside = base;
    for (int n = 2; exists_internal(aside); ++n) aside = base + "-" + std::to_string(n);
    if (std::rename(userDatabase.c_str(), aside.c_str()) != 0) {
        Logger::printf(kTovikGameViewControllerDatabaseTag, Logger::SEV_ERROR,
                       "could not set the unreadable database %s aside: %s\n", userDatabase.c_str(),
                       std::strerror(errno));
        return false;
    }
    for (const char* companion : kCompanions) {
        if (exists_internal(userDatabase + companion))
            std::rename((userDatabase + companion).c_str(), (aside + companion).c_str());
    }
    Logger::printf(kTovikGameViewControllerDatabaseTag, Logger::SEV_ERROR, "unreadable database set aside as %s\n",
                   aside.c_str());
    return true;
}

void logShippedUnreadable_internal(const std::string& shippedDatabase) {
    Logger::printf(kTovikGameViewControllerDatabaseTag, Logger::SEV_ERROR,
                   "shipped database %s is unreadable; the player's database is left as it is\n",
                   shippedDatabase.c_str());
}

// Runs update_db_<from>_<from+1>.sql on the open database 1000 in one
// transaction; its archive description only once that committed.
//
// The script is the bundle's own, read from the bundle by its real path: the
// game's files are also looked up in the content folder, where a download's
// archive unpacks, and a script found there would otherwise run under the
// update's rules rather than those of content. A step whose script the
// bundle lacks is not run (tried again at the next launch).
void runStep_internal(int from) {
    const std::string step = std::to_string(from) + "_" + std::to_string(from + 1);
    const std::string name = std::string(kUpdateScripts) + "update_db_" + step + ".sql";
    const std::string script = GameSettings::ContentBasePath + name;
    if (GameSettings::ContentBasePath.empty() || !std::filesystem::is_regular_file(script)) {
        Logger::printf(kTovikGameViewControllerDatabaseTag, Logger::SEV_ERROR,
                       "update script %s is not in the bundle; the step is not run\n", name.c_str());
        return;
    }
    // The callbacks below live on this stack: a run of the same script
    // already under way would keep them past this call.
    if (DatabaseManager::mSqlScriptCallbacks.count(script) != 0) {
        Logger::printf(kTovikGameViewControllerDatabaseTag, Logger::SEV_ERROR, "update script %s is already running\n",
                       script.c_str());
        return;
    }
    if (!DatabaseManager::beginScriptTransaction(MAIN_DATABASE_ID, DatabaseManager::ScriptSource::Program)) return;
    DatabaseCallbackClass callbacks;
    std::printf("attempting to run update script: %s\n", name.c_str());
    DatabaseManager::runSQL(MAIN_DATABASE_ID, script,
                            Quendal::makeCallback(&callbacks, &DatabaseCallbackClass::databaseCompletedCallback),
                            Quendal::makeCallback(&callbacks, &DatabaseCallbackClass::databaseErrorCallback));
    const bool succeeded = callbacks.finished() && callbacks.flag() == 0;
    if (!DatabaseManager::endScriptTransaction(MAIN_DATABASE_ID, succeeded)) {
        Logger::printf(kTovikGameViewControllerDatabaseTag, Logger::SEV_ERROR,
                       "update %s failed with %d error(s); rolled back, tried again at the next launch\n", step.c_str(),
                       callbacks.flag());
        return;
    }
    Quendal::ZipUtilities::LoadArchiveDescription(std::string(kUpdateScripts) + "vosk_update_" + step + ".xml",
                                                  GameSettings::UserStoreBasePath + "/VOSK/Content", false);
}

}  // namespace

bool TovikGameViewController::databasePaths(std::string* userDatabase, std::string* shippedDatabase) {
    if (GameSettings::UserStoreBasePath.empty() || GameSettings::ContentBasePath.empty()) {
        Logger::printf(kTovikGameViewControllerDatabaseTag, Logger::SEV_ERROR,
                       "database request before the user store and content folders are set\n");
        return false;
    }
    *userDatabase = GameSettings::UserStoreBasePath + "/tovik.db";
    *shippedDatabase = GameSettings::ContentBasePath + "/Tovik/Data/tovik.db";
    return true;
}

int TovikGameViewController::getDatabaseUpdateSteps(const std::string& userDatabase,
                                                     const std::string& shippedDatabase) {
    const DatabaseVersion user = readVersion_internal(userDatabase, VersionLog::Counting);
    const DatabaseVersion shipped = readVersion_internal(shippedDatabase, VersionLog::Counting);
    if (user.state == VersionState::Busy) {
        Logger::printf(kTovikGameViewControllerDatabaseTag, Logger::SEV_ERROR,
                       "database %s is busy; no update steps now\n", userDatabase.c_str());
        return 0;
    }
    if (user.state != VersionState::Known || shipped.state != VersionState::Known) return 1;
    return shipped.version - user.version;
}

void TovikGameViewController::updateDatabaseAt(const std::string& userDatabase, const std::string& shippedDatabase) {
    // The steps go one after another, each with its archive's scripts: a
    // step's script must find the rows the earlier step's archive added.
    // The title menu waits for them between its steps with the game
    // drawing; this is for any other caller.
    Quendal::ZipUtilities::waitForScripts();
    // 1. First run: the shipped copy, when it can be read at all.
    if (!exists_internal(userDatabase)) {
        if (readVersion_internal(shippedDatabase, VersionLog::None).state != VersionState::Known) {
            logShippedUnreadable_internal(shippedDatabase);
            return;
        }
        copyShipped_internal(shippedDatabase, userDatabase);
        return;
    }

    // 2-3. Both versions; nothing to do when the player's copy is current.
    const DatabaseVersion user = readVersion_internal(userDatabase, VersionLog::UpdateStep);
    const DatabaseVersion shipped = readVersion_internal(shippedDatabase, VersionLog::None);
    if (shipped.state != VersionState::Known) {
        logShippedUnreadable_internal(shippedDatabase);
        return;
    }
    if (user.state == VersionState::Busy) {
        Logger::printf(kTovikGameViewControllerDatabaseTag, Logger::SEV_ERROR,
                       "database %s is busy; left alone until the next launch\n", userDatabase.c_str());
        return;
    }
    if (user.state == VersionState::Known && user.version >= shipped.version) return;

    // 4. One step up from the player's version; an earlier version's tablet content goes first.
    if (user.state == VersionState::Known) deleteOldHDAssets();
    if (user.state == VersionState::Known && DatabaseManager::openDatabase(userDatabase, MAIN_DATABASE_ID)) {
        runStep_internal(user.version);
        DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
        return;
    }

    // 5. Unreadable (or it would not open again): a fresh copy, the old one kept.
    if (setAside_internal(userDatabase)) copyShipped_internal(shippedDatabase, userDatabase);
}

void TovikGameViewController::protectPlayersRows() {
    DatabaseManager::setContentRules(MAIN_DATABASE_ID, contentScriptRules());
}

void TovikGameViewController::resetDatabaseAt(const std::string& userDatabase, const std::string& shippedDatabase) {
    DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
    if (readVersion_internal(shippedDatabase, VersionLog::None).state != VersionState::Known) {
        // Without a shipped copy to start again from, the player keeps theirs.
        logShippedUnreadable_internal(shippedDatabase);
    } else {
        std::remove(userDatabase.c_str());
        for (const char* companion : kCompanions) std::remove((userDatabase + companion).c_str());
        updateDatabaseAt(userDatabase, shippedDatabase);
    }
    DatabaseManager::openDatabase(userDatabase, MAIN_DATABASE_ID);
}

}  // namespace Tovik
