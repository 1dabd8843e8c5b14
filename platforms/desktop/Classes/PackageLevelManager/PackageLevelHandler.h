#pragma once

#include "Level.h"
#include "LevelPackage.h"

#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace Tovik {

// The cache of the game page's albums and photos behind the level likes:
// albums as level packages, photos as levels with their like count and the
// player's own like, so that a screen is answered at once and the network is
// asked only for what is missing. One process-wide instance over the SQLite
// file "ValmoranConcept.sqlite" in the player's Documents folder, tables
// LevelPackage(packageId, packageName) and Level(levelId, packageId,
// levelName, packageName, numberOfLikes, userLikes), every column text.
//
// Ids come from the network and names from the game: every value is bound.
// Ids match exactly, the existence checks included: with substrings a photo
// "12" would pass for stored once "123" is, and never be saved, and a pack
// "100" would pass for cached once pack "1000"'s levels are. Names and
// captions match as case-insensitive substrings; an empty text matches no
// name or caption (it is inside every one). A lookup sorts by the id's text
// and takes the first. Main thread only, apart from getInstance.
//
// A store that cannot be opened logs "Unresolved error" and serves nothing:
// its lookups answer none or false and its saves do nothing.
class PackageLevelHandler {
public:
    static PackageLevelHandler* getInstance();
    // The folder of the store; the boot sets the player's, tests a temporary
    // one. A store already open is closed, and the next use opens the new one.
    static void setApplicationDocumentsDirectory(const std::string& folder);
    static std::string applicationDocumentsDirectory();

    // A list of albums ({"object_id", "name"}); an empty one keeps the packages.
    void saveLevelPackages(const nlohmann::json& albums);
    // One photo ({"object_id", "caption", "album_object_id", "like_info":
    // {"like_count", "user_likes"}}): a known id is updated, nothing inserted.
    void saveLevel(const nlohmann::json& photo);
    void updateLevelInfo(const nlohmann::json& likeInfo, const std::string& levelId);
    // The like count alone ({"like_count"}); the player's own like stays.
    void updateLevelWithLevelID(const std::string& levelId, const nlohmann::json& info);
    void resetUserLikes();
    void clearLevelPackages();
    void clearLevels();

    // error: the store's message when the lookup itself failed.
    std::optional<std::string> getLevelPackageIDWithIdOrName(const std::string& idOrName,
                                                             std::string* error = nullptr);
    bool existLevelsWithLevelPackageId(const std::string& packageId, std::string* error = nullptr);
    bool existLevelIDWithLevelId(const std::string& levelId, std::string* error = nullptr);
    std::optional<std::string> getLevelIDWithLevelName(const std::string& levelName, const std::string& packageId,
                                                       std::string* error = nullptr);
    std::optional<Level> getLevelObjectWithLevelName(const std::string& levelName, const std::string& packageId,
                                                     std::string* error = nullptr);
    std::optional<Level> getLevelObjectWithLevelId(const std::string& levelId, std::string* error = nullptr);

    // Lists, sorted by their id's text. Every package; the levels of a pack
    // (its id whole, or a substring of the name in the pack's own record:
    // a level's packageName is never filled); the levels with an id (whole)
    // or a name containing the text.
    std::vector<LevelPackage> fetchLevelPackages(std::string* error = nullptr);
    std::vector<Level> fetchLevelsWithPackageIdOrName(const std::string& idOrName, std::string* error = nullptr);
    std::vector<Level> fetchLevelsWithLevelIdOrName(const std::string& idOrName, std::string* error = nullptr);

    // The text a value of the service is stored as: numbers in decimal,
    // "(null)" for a missing value or one nested deeper than kMaxValueDepth.
    static std::string textOf(const nlohmann::json& object, const char* key);
    static const int kMaxValueDepth = 16;

private:
    PackageLevelHandler() = default;
    ~PackageLevelHandler();

    sqlite3* database_internal();
    void close_internal();
    bool execute_internal(const char* sql, std::initializer_list<std::string> values, std::string* error = nullptr);
    std::optional<Level> firstLevel_internal(const std::string& levelName, const std::string& packageId,
                                             std::string* error);
    // The levels a statement selects (its columns in Level's order), at most
    // limit of them, sorted as the statement says.
    std::vector<Level> levels_internal(const char* sql, std::initializer_list<std::string> values, size_t limit,
                                       std::string* error);

    sqlite3* mDatabase = nullptr;
    bool mOpenFailed = false;
    std::string mFolder;

    static std::mutex sLock;
};

}  // namespace Tovik
