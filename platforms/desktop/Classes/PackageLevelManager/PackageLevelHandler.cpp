/*
 * Stores albums and photos received as JSON in two SQLite tables and answers lookups by id or by
 * part of a name. Saves turn each field into text with textOf and write through execute_internal;
 * lookups step a Statement and copy its rows out. Both reach the store through database_internal,
 * which opens it on first use, so the documents folder has to be set before that. A failed open is
 * remembered until the folder is set again. Missing values are kept as the text "(null)", not as
 * an absent field.
 */
#include "PackageLevelHandler.h"

#include "Platform/JsonBounds.h"
#include "Utilities/Logger.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdint>
#include <vector>

namespace Tovik {

using Quendal::Logger;

// Guards gInstance and gDocumentsFolder. It is not recursive, so code holding it must not call
// database_internal, which takes it to read the folder.
std::mutex PackageLevelHandler::sLock;

namespace {

const char* const kPackageLevelHandlerTag = "PackageLevelHandler";
const char* const kStoreFile = "ValmoranConcept.sqlite";
const char* const kNull = "(null)";

PackageLevelHandler* gInstance = nullptr;
std::string gDocumentsFolder;

// One prepared statement with its values bound in order, finalised on scope exit.
class Statement {
public:
    // A failed prepare leaves mStatement null and binds nothing; step() then returns SQLITE_ERROR,
    // so callers handle it like any failed step. SQLite numbers parameters from 1, hence the
    // starting index.
    Statement(sqlite3* database, const char* sql, std::initializer_list<std::string> values) {
        if (database == nullptr || sqlite3_prepare_v2(database, sql, -1, &mStatement, nullptr) != SQLITE_OK) {
            if (database != nullptr) mError = sqlite3_errmsg(database);
            return;
        }
        int index = 1;
        for (const std::string& value : values) {
            // SQLITE_TRANSIENT makes SQLite copy the text, so the temporary strings in the list
            // need not outlive the constructor.
            sqlite3_bind_text(mStatement, index++, value.c_str(), int(value.size()), SQLITE_TRANSIENT);
        }
    }
    // Finalising a null statement does nothing, so a failed prepare needs no special case.
    ~Statement() { sqlite3_finalize(mStatement); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool valid() const { return mStatement != nullptr; }
    // SQLITE_ROW, SQLITE_DONE or an error code.
    int step() { return mStatement == nullptr ? SQLITE_ERROR : sqlite3_step(mStatement); }
    // Valid only after step() has returned SQLITE_ROW; columns count from 0, unlike parameters.
    // The text is copied because SQLite's pointer ends with the next step or the finalise. A NULL
    // column reads as "(null)".
    std::string text(int column) const {
        const unsigned char* value = sqlite3_column_text(mStatement, column);
        return value == nullptr ? kNull : reinterpret_cast<const char*>(value);
    }
    const std::string& error() const { return mError; }

private:
    sqlite3_stmt* mStatement = nullptr;
    // Keeps the message from a failed prepare, the one case where there is no statement left to
    // step.
    std::string mError;
};

// Callers may pass null when they do not want the message.
void reportError(std::string* error, const std::string& message) {
    if (error != nullptr) *error = message;
}

}  // namespace

PackageLevelHandler* PackageLevelHandler::getInstance() {
    std::lock_guard<std::mutex> lock(sLock);
    if (gInstance == nullptr) gInstance = new PackageLevelHandler();
    return gInstance;
}

// Closing the open store makes the next query open the one in the new folder. It also clears a
// remembered failure, so setting the folder again is how to retry an open.
void PackageLevelHandler::setApplicationDocumentsDirectory(const std::string& folder) {
    std::lock_guard<std::mutex> lock(sLock);
    gDocumentsFolder = folder;
    if (gInstance != nullptr) gInstance->close_internal();
}

std::string PackageLevelHandler::applicationDocumentsDirectory() {
    std::lock_guard<std::mutex> lock(sLock);
    return gDocumentsFolder;
}

PackageLevelHandler::~PackageLevelHandler() {
    close_internal();
}

// Runs with sLock held when the folder changes, so it must not take that lock itself. Resetting
// both fields returns the handler to its unopened state.
void PackageLevelHandler::close_internal() {
    if (mDatabase != nullptr) sqlite3_close(mDatabase);
    mDatabase = nullptr;
    mOpenFailed = false;
}

// Returns the open handle, or null if the store cannot be opened. After one failure it returns
// null at once, without trying the disk or logging again for each query.
sqlite3* PackageLevelHandler::database_internal() {
    if (mDatabase != nullptr || mOpenFailed) return mDatabase;
    const std::string folder = applicationDocumentsDirectory();
    const std::string path = folder + "/" + kStoreFile;
    struct stat info;
    // Creates only the last directory of the path, with access for its owner alone; a missing
    // parent makes the open below fail.
    if (!folder.empty() && stat(folder.c_str(), &info) != 0) mkdir(folder.c_str(), 0700);
    // IF NOT EXISTS lets this run on each open without disturbing rows already stored.
    const char* schema =
        "CREATE TABLE IF NOT EXISTS LevelPackage (packageId TEXT, packageName TEXT);"
        "CREATE TABLE IF NOT EXISTS Level (levelId TEXT, packageId TEXT, levelName TEXT, packageName TEXT, "
        "numberOfLikes TEXT, userLikes TEXT);";
    char* message = nullptr;
    // The order matters: an empty folder must stop the chain before the open, since the path would
    // then be a file in the root directory. The schema can run only on an opened handle.
    if (folder.empty() ||
        sqlite3_open_v2(path.c_str(), &mDatabase, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK ||
        sqlite3_exec(mDatabase, schema, nullptr, nullptr, &message) != SQLITE_OK) {
        Logger::printf(kPackageLevelHandlerTag, Logger::SEV_ERROR, "Unresolved error %s, %s\n",
                       folder.empty()         ? "no Documents folder"
                       : mDatabase != nullptr ? sqlite3_errmsg(mDatabase)
                                              : "",
                       path.c_str());
        sqlite3_free(message);
        // SQLite can hand back a handle even when opening fails, and it still has to be closed.
        // The log line above reads its message from that handle, so closing comes after it.
        if (mDatabase != nullptr) sqlite3_close(mDatabase);
        mDatabase = nullptr;
        mOpenFailed = true;
    }
    return mDatabase;
}

// Runs a statement that yields no wanted rows and returns true once it reaches SQLITE_DONE. An
// UPDATE or DELETE that matches nothing therefore counts as success. If the store is not open it
// returns false and leaves error untouched.
bool PackageLevelHandler::execute_internal(const char* sql, std::initializer_list<std::string> values,
                                           std::string* error) {
    sqlite3* database = database_internal();
    if (database == nullptr) return false;
    Statement statement(database, sql, values);
    int result = statement.step();
    while (result == SQLITE_ROW) result = statement.step();
    if (result != SQLITE_DONE) {
        // An invalid statement failed in prepare and saved its message then; otherwise the message
        // comes from the failed step.
        const std::string message = statement.valid() ? sqlite3_errmsg(database) : statement.error();
        Logger::printf(kPackageLevelHandlerTag, Logger::SEV_ERROR, "Error deleting - error:%s\n", message.c_str());
        reportError(error, message);
        return false;
    }
    return true;
}

// Turns one field into the text that is stored. Strings are kept without quotes, a number such as
// 12 becomes "12", and a missing key, a null or a non-object parent becomes "(null)".
std::string PackageLevelHandler::textOf(const nlohmann::json& object, const char* key) {
    if (!object.is_object() || !object.contains(key)) return kNull;
    // Indexing a const object needs a key that exists, which the check above ensures.
    const nlohmann::json& value = object[key];
    if (value.is_string()) return value.get<std::string>();
    if (value.is_null()) return kNull;
    // Handled before dump, which would write "true"; resetUserLikes looks for the digit 1.
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    // Writing a value out recurses once per level: a deep one is measured
    // first (without recursion) and stored as a missing value.
    if (JsonBounds::valueNesting(value, kMaxValueDepth) > kMaxValueDepth) {
        Logger::printf(kPackageLevelHandlerTag, Logger::SEV_ERROR,
                       "the service's \"%s\" is nested deeper than %d; kept as %s\n", key, kMaxValueDepth, kNull);
        return kNull;
    }
    // The replace handler substitutes invalid UTF-8, where the default one would throw.
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// --- Saving ---------------------------------------------------------------------

void PackageLevelHandler::clearLevelPackages() {
    execute_internal("DELETE FROM LevelPackage", {});
}

void PackageLevelHandler::clearLevels() {
    execute_internal("DELETE FROM Level", {});
}

void PackageLevelHandler::saveLevelPackages(const nlohmann::json& albums) {
    if (!albums.is_array()) return;
    // An empty array leaves the stored albums alone, while a filled one replaces them all.
    if (!albums.empty()) clearLevelPackages();
    for (const nlohmann::json& album : albums) {
        const std::string id = textOf(album, "object_id");
        const std::string name = textOf(album, "name");
        Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "SAVE LevelPack ID: %s\n", id.c_str());
        Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "SAVE LevelPack NAME: %s\n", name.c_str());
        // The table has no unique key, so an album listed twice gives two rows.
        execute_internal("INSERT INTO LevelPackage (packageId, packageName) VALUES (?, ?)", {id, name});
    }
}

// Inserts a photo that is not stored yet, or refreshes the likes of one that is. An existing row
// keeps its caption and album even if the photo now carries others.
void PackageLevelHandler::saveLevel(const nlohmann::json& photo) {
    const std::string id = textOf(photo, "object_id");
    // A reference: copying a value recurses once per level, as writing it out does.
    static const nlohmann::json kNone;
    // Without like_info this refers to a null value, for which textOf gives "(null)" for both like
    // fields.
    const nlohmann::json& likeInfo =
        photo.is_object() && photo.contains("like_info") ? photo["like_info"] : kNone;
    if (existLevelIDWithLevelId(id)) {
        updateLevelInfo(likeInfo, id);
        return;
    }
    const std::string name = textOf(photo, "caption");
    const std::string pack = textOf(photo, "album_object_id");
    const std::string likes = textOf(likeInfo, "like_count");
    const std::string userLikes = textOf(likeInfo, "user_likes");
    Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "SAVE Level ID: %s\n", id.c_str());
    Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "SAVE Level NAME: %s\n", name.c_str());
    Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "SAVE Pack ID: %s\n", pack.c_str());
    Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "SAVE Number of Likes: %s\n", likes.c_str());
    Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "SAVE User Likes: %s\n", userLikes.c_str());
    execute_internal(
        "INSERT INTO Level (levelId, packageId, levelName, packageName, numberOfLikes, userLikes) "
        "VALUES (?, ?, ?, NULL, ?, ?)",
        {id, pack, name, likes, userLikes});
}

// Overwrites both like columns, so a field absent from likeInfo replaces the stored value with
// "(null)". An unknown id changes no row.
void PackageLevelHandler::updateLevelInfo(const nlohmann::json& likeInfo, const std::string& levelId) {
    const std::string likes = textOf(likeInfo, "like_count");
    const std::string userLikes = textOf(likeInfo, "user_likes");
    Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "SAVE Level ID: %s\n", levelId.c_str());
    Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "SAVE Number of Likes: %s\n", likes.c_str());
    Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "SAVE User Likes: %s\n", userLikes.c_str());
    execute_internal("UPDATE Level SET numberOfLikes = ?, userLikes = ? WHERE levelId = ?", {likes, userLikes, levelId});
}

// Reads like_count from the top level of info, not from a like_info object inside it, and leaves
// userLikes as it was.
void PackageLevelHandler::updateLevelWithLevelID(const std::string& levelId, const nlohmann::json& info) {
    const std::string likes = textOf(info, "like_count");
    Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "SAVE Number of Likes: %s\n", likes.c_str());
    execute_internal("UPDATE Level SET numberOfLikes = ? WHERE levelId = ?", {likes, levelId});
}

// Only rows whose text contains a 1 change: "1" becomes "0", while "0" and "(null)" stay as they
// are.
void PackageLevelHandler::resetUserLikes() {
    execute_internal("UPDATE Level SET userLikes = '0' WHERE instr(userLikes, '1') > 0", {});
}

// --- Lookups ----------------------------------------------------------------------

std::optional<std::string> PackageLevelHandler::getLevelPackageIDWithIdOrName(const std::string& idOrName,
                                                                              std::string* error) {
    // An empty text is inside every name, so it would pick whichever album
    // sorts first: a level of a pack the screen never named.
    if (idOrName.empty()) {
        Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "fetchedObjects: () for an empty pack id\n");
        return std::nullopt;
    }
    sqlite3* database = database_internal();
    if (database == nullptr) return std::nullopt;
    // The name test ignores ASCII case and accepts a match anywhere, so "sky" finds "Blue Sky".
    // Unlike LIKE, instr gives % and _ no special meaning. The argument is listed twice because
    // each plain ? takes its own value.
    Statement statement(database,
                        "SELECT packageId FROM LevelPackage WHERE packageId = ? OR "
                        "instr(lower(packageName), lower(?)) > 0 ORDER BY packageId ASC",
                        {idOrName, idOrName});
    // Only the first row is read, so among several matches the lowest packageId wins. Ids compare
    // as text: "10" sorts before "9".
    const int result = statement.step();
    if (result != SQLITE_ROW) {
        // No match and a failure both return nullopt; only a failed step writes to error.
        if (result != SQLITE_DONE) reportError(error, sqlite3_errmsg(database));
        Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "fetchedObjects: ()\n");
        return std::nullopt;
    }
    const std::string id = statement.text(0);
    Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "fetchedObjects: (%s, ...)\n", id.c_str());
    Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "packageID: %s\n", id.c_str());
    return id;
}

// One step is enough, since a first row already proves that the pack has a level. False can also
// mean that the query failed or the store is not open.
bool PackageLevelHandler::existLevelsWithLevelPackageId(const std::string& packageId, std::string* error) {
    sqlite3* database = database_internal();
    if (database == nullptr) return false;
    Statement statement(database, "SELECT levelId FROM Level WHERE packageId = ? ORDER BY levelId ASC", {packageId});
    const int result = statement.step();
    if (result != SQLITE_ROW && result != SQLITE_DONE) reportError(error, sqlite3_errmsg(database));
    return result == SQLITE_ROW;
}

// saveLevel uses this to choose between update and insert. A failed lookup also answers false,
// which leads it to the insert.
bool PackageLevelHandler::existLevelIDWithLevelId(const std::string& levelId, std::string* error) {
    sqlite3* database = database_internal();
    if (database == nullptr) return false;
    Statement statement(database, "SELECT levelId FROM Level WHERE levelId = ? ORDER BY levelId ASC", {levelId});
    const int result = statement.step();
    if (result != SQLITE_ROW && result != SQLITE_DONE) reportError(error, sqlite3_errmsg(database));
    return result == SQLITE_ROW;
}

// Shared reader for the level queries. The SELECT must list its six columns in the order of
// Level's fields, because they are copied by position.
std::vector<Level> PackageLevelHandler::levels_internal(const char* sql, std::initializer_list<std::string> values,
                                                        size_t limit, std::string* error) {
    std::vector<Level> levels;
    sqlite3* database = database_internal();
    if (database == nullptr) return levels;
    Statement statement(database, sql, values);
    int result = statement.step();
    // A row is stored before the next step, and the limit is tested after it. With limit 1 and two
    // matches, the loop ends holding one level and result at SQLITE_ROW.
    for (; result == SQLITE_ROW && levels.size() < limit; result = statement.step()) {
        levels.push_back(Level{statement.text(0), statement.text(1), statement.text(2), statement.text(3),
                               statement.text(4), statement.text(5)});
    }
    // SQLITE_ROW here means the limit was reached, so it is not an error.
    if (result != SQLITE_ROW && result != SQLITE_DONE) {
        reportError(error, statement.valid() ? sqlite3_errmsg(database) : statement.error());
        // A failure part-way drops the rows already read, so callers get a complete answer or an
        // empty one.
        levels.clear();
    }
    Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "fetchedObjects: (%u levels)\n",
                   unsigned(levels.size()));
    return levels;
}

std::optional<Level> PackageLevelHandler::getLevelObjectWithLevelId(const std::string& levelId, std::string* error) {
    std::vector<Level> levels = levels_internal(
        "SELECT levelId, packageId, levelName, packageName, numberOfLikes, userLikes FROM Level "
        "WHERE levelId = ? ORDER BY levelId ASC",
        {levelId}, 1, error);
    if (levels.empty()) return std::nullopt;
    Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "levelID: %s\n", levels[0].levelId.c_str());
    return levels[0];
}

// ?1 is bound once and used in each place it appears. A name can match several packs, and the
// levels of all of them are returned. An empty argument skips the name test and matches only an
// empty packageId.
std::vector<Level> PackageLevelHandler::fetchLevelsWithPackageIdOrName(const std::string& idOrName,
                                                                       std::string* error) {
    // A level's own packageName is never filled: the name is the pack's,
    // found through its record.
    return levels_internal(
        "SELECT levelId, packageId, levelName, packageName, numberOfLikes, userLikes FROM Level "
        "WHERE packageId = ?1 OR (?1 <> '' AND packageId IN (SELECT packageId FROM LevelPackage "
        "WHERE instr(lower(packageName), lower(?1)) > 0)) ORDER BY levelId ASC",
        {idOrName}, SIZE_MAX, error);
}

// Matches a whole id or any part of a caption, ignoring ASCII case. The test for an empty argument
// keeps it from matching each caption, leaving only the id comparison.
std::vector<Level> PackageLevelHandler::fetchLevelsWithLevelIdOrName(const std::string& idOrName,
                                                                     std::string* error) {
    return levels_internal(
        "SELECT levelId, packageId, levelName, packageName, numberOfLikes, userLikes FROM Level "
        "WHERE levelId = ?1 OR (?1 <> '' AND instr(lower(levelName), lower(?1)) > 0) ORDER BY levelId ASC",
        {idOrName}, SIZE_MAX, error);
}

// An empty list can mean no albums, a failed query or a store that is not open; only the failed
// query writes to error.
std::vector<LevelPackage> PackageLevelHandler::fetchLevelPackages(std::string* error) {
    std::vector<LevelPackage> packages;
    sqlite3* database = database_internal();
    if (database == nullptr) return packages;
    Statement statement(database, "SELECT packageId, packageName FROM LevelPackage ORDER BY packageId ASC", {});
    int result = statement.step();
    for (; result == SQLITE_ROW; result = statement.step()) {
        packages.push_back(LevelPackage{statement.text(0), statement.text(1)});
    }
    // This loop has no limit, so anything other than SQLITE_DONE is a failure.
    if (result != SQLITE_DONE) {
        reportError(error, statement.valid() ? sqlite3_errmsg(database) : statement.error());
        packages.clear();
    }
    Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "fetchedObjects: (%u packages)\n",
                   unsigned(packages.size()));
    return packages;
}

// Finds a level by part of its caption within one pack. The pack must be given by its exact id; a
// pack name can be turned into one with getLevelPackageIDWithIdOrName.
std::optional<Level> PackageLevelHandler::firstLevel_internal(const std::string& levelName,
                                                              const std::string& packageId, std::string* error) {
    // An empty name is inside every caption: it would answer whichever
    // level of the pack sorts first.
    if (levelName.empty()) {
        Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "fetchedObjects: () for an empty level name\n");
        return std::nullopt;
    }
    sqlite3* database = database_internal();
    if (database == nullptr) return std::nullopt;
    // Values bind in the order of the question marks: the pack first, then the name, the reverse
    // of this method's parameters.
    Statement statement(database,
                        "SELECT levelId, packageId, levelName, packageName, numberOfLikes, userLikes FROM Level "
                        "WHERE packageId = ? AND instr(lower(levelName), lower(?)) > 0 ORDER BY levelId ASC",
                        {packageId, levelName});
    const int result = statement.step();
    if (result != SQLITE_ROW) {
        if (result != SQLITE_DONE) reportError(error, sqlite3_errmsg(database));
        Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "fetchedObjects: ()\n");
        return std::nullopt;
    }
    // Copied out while the statement is still on its row, so the result does not depend on it
    // afterwards.
    Level level{statement.text(0), statement.text(1), statement.text(2),
                statement.text(3), statement.text(4), statement.text(5)};
    Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "fetchedObjects: (%s, ...)\n", level.levelId.c_str());
    Logger::printf(kPackageLevelHandlerTag, Logger::SEV_DEBUG, "levelID: %s\n", level.levelId.c_str());
    return level;
}

// Uses the same search as getLevelObjectWithLevelName, so both pick the same level when several
// captions match.
std::optional<std::string> PackageLevelHandler::getLevelIDWithLevelName(const std::string& levelName,
                                                                        const std::string& packageId,
                                                                        std::string* error) {
    std::optional<Level> level = firstLevel_internal(levelName, packageId, error);
    if (!level) return std::nullopt;
    return level->levelId;
}

std::optional<Level> PackageLevelHandler::getLevelObjectWithLevelName(const std::string& levelName,
                                                                      const std::string& packageId,
                                                                      std::string* error) {
    return firstLevel_internal(levelName, packageId, error);
}

}  // namespace Tovik
