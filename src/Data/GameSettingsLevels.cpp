// The level catalogue's questions about levels, packs, stars and scores,
// asked of database 1000 on every call (the screens ask while they are
// built, so nothing is cached). Level, pack and collectible names come from
// level files, the player's progress and the database itself, so they are
// always bound, never written into the SQL text. Every walk over rows names
// its order: SQLite promises none without ORDER BY.

#include "Data/GameSettings.h"

#include "Data/SharedNames.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"

namespace Tovik {

using Quendal::DatabaseIterator;
using Quendal::DatabaseManager;
using Quendal::DatabaseValue;
using Quendal::DatabaseValues;
using Quendal::MAIN_DATABASE_ID;
using Quendal::TextManager;

namespace {

// Positions in TK::LevelInfoColumns. They serve to build SQL text; values are read back by their
// place in each select, so reordering a select means changing its getters too.
enum LevelColumn {
    LI_ID = 0,
    LI_NAME = 1,
    LI_FILENAME = 2,
    LI_PACK_NAME = 3,
    LI_STARS = 4,
    LI_UNLOCKED = 5,
    LI_IGNORE_IN_STAR_COUNT = 13,
    LI_TYPE = 14,
    LI_AVAILABLE = 17,
    LI_IS_BONUS = 18,
};
// Positions in TK::LevelPackInfoColumns, used in the same way through pack().
enum PackColumn {
    LP_ID = 0,
    LP_STORYLINE = 1,
    LP_PACK_NAME = 2,
    LP_TITLE_TEXT = 6,
    LP_SUBTITLE_TEXT = 7,
    LP_IS_LEVEL_PACK = 12,
    LP_FB_ALBUM_NAME = 13,
};

const std::string& level(LevelColumn column) { return TK::LevelInfoColumns[column]; }
const std::string& pack(PackColumn column) { return TK::LevelPackInfoColumns[column]; }
// Also orders queries on LevelPackInfo, so the ID column has to carry the same name in both
// tables.
std::string byId() { return level(LI_ID) + " ASC"; }

// Levels of this pack are reported as secret by packAndLevelInfoFromLevelFilename.
const char* const SECRET_PACK_NAME = "LP_SECRET";

// Unlock classes of LevelInfo.Type.
const int LEVEL_TYPE_WHILE_AVAILABLE = 1;
const int LEVEL_TYPE_NEVER_BY_PROGRESS = 2;

// The listed packs of a storyline, as a condition on LevelPackInfo with the
// storyline as its one bound value.
std::string listedPacksWhere() {
    // Packs with a negative ID are the bonus packs, which levelShorthand labels with a word
    // instead of a number; they take no place in the numbering.
    return pack(LP_STORYLINE) + " = ? AND " + pack(LP_IS_LEVEL_PACK) + " = 1 AND " + pack(LP_ID) + " >= 0";
}

// The index in the returned vector is the pack position used elsewhere, so the ID order must stay:
// another order would renumber the packs on screen.
std::vector<std::string> listedPacks(int storyline) {
    std::vector<std::string> names;
    DatabaseIterator rows(MAIN_DATABASE_ID, pack(LP_PACK_NAME), "LevelPackInfo", listedPacksWhere(), byId(),
                          DatabaseValues{DatabaseValue(storyline)});
    while (rows.next()) names.push_back(rows.getStringAtIndex(0));
    return names;
}

// Place of the pack among the listed packs; their count when it is not one of them.
int packPlaceOrCount(int storyline, const std::string& packName, bool& found) {
    // With listed packs A, B and C, asking for B gives 1 with found true. Asking for an unlisted
    // pack gives 3 with found false, so a caller that needs -1 must test found.
    const std::vector<std::string> names = listedPacks(storyline);
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == packName) {
            found = true;
            return int(i);
        }
    }
    found = false;
    return int(names.size());
}

// Place of the level among its pack's levels; their count when it is absent.
// name receives the matching row's Name.
int levelPlaceOrCount(const std::string& packName, const std::string& levelFile, std::string* name) {
    // All rows of the pack are walked and the file is compared here rather than in SQL, because
    // the number of rows passed before the match is the answer.
    DatabaseIterator rows(MAIN_DATABASE_ID, level(LI_FILENAME) + ", " + level(LI_NAME), "LevelInfo",
                          level(LI_PACK_NAME) + " = ?", byId(), DatabaseValues{DatabaseValue(packName)});
    int place = 0;
    while (rows.next()) {
        if (rows.getStringAtIndex(0) == levelFile) {
            // Written only on a match; without one the caller's string stays as it was. Callers
            // that want just the place pass nullptr.
            if (name != nullptr) *name = rows.getStringAtIndex(1);
            return place;
        }
        ++place;
    }
    return place;
}

// The counted levels of one pack, or of a storyline's listed packs.
std::string countedWhere() { return level(LI_IGNORE_IN_STAR_COUNT) + " = 0 AND " + level(LI_PACK_NAME) + " = ?"; }
std::string countedInStorylineWhere() {
    // The subquery brings in the one placeholder of listedPacksWhere, so callers bind the
    // storyline and nothing else. A storyline without listed packs gives an empty set, which
    // matches no level.
    return level(LI_IGNORE_IN_STAR_COUNT) + " = 0 AND " + level(LI_PACK_NAME) + " IN (SELECT " +
           pack(LP_PACK_NAME) + " FROM LevelPackInfo WHERE " + listedPacksWhere() + ")";
}

// The row after the current level along the current pack. hasNext is the
// pack walk's own condition: it also holds on the pack's last level, where no
// row is taken and the other fields keep their starting values.
struct NextLevel {
    // True while currentLevelIndex is below the pack's row count, so it does not by itself promise
    // that a following row exists.
    bool hasNext = false;
    // True only when a following row was really read; check it before using name as a key.
    bool taken = false;
    std::string name;
    // The starting type 0 and available true pass opensByProgress, so on the last level the
    // outcome rests on hasNext alone.
    int type = 0;
    bool unlocked = false;
    bool available = true;
};

// nameColumn chooses what name receives: the Filename for finding the next level, the Name for
// updating its row.
NextLevel nextLevelInPack(LevelColumn nameColumn) {
    NextLevel next;
    const std::string select =
        level(nameColumn) + ", " + level(LI_TYPE) + ", " + level(LI_UNLOCKED) + ", " + level(LI_AVAILABLE);
    DatabaseIterator rows(MAIN_DATABASE_ID, select, "LevelInfo", level(LI_PACK_NAME) + " = ?", byId(),
                          DatabaseValues{DatabaseValue(GameSettings::currentLevelPackName)});
    int count = 0;
    while (rows.next()) {
        // The walk goes on after the match, since hasNext needs the full count. In a pack of 10,
        // index 8 takes the row at count 9. Index 9 takes none, yet 9 < 10 still sets hasNext.
        if (count == GameSettings::currentLevelIndex + 1) {
            next.taken = true;
            next.name = rows.getStringAtIndex(0);
            next.type = rows.getIntAtIndex(1);
            next.unlocked = rows.getBoolAtIndex(2);
            next.available = rows.getBoolAtIndex(3);
        }
        ++count;
    }
    // An empty or unknown pack counts 0 rows, so with index 0 the test 0 < 0 fails and nothing
    // follows.
    next.hasNext = GameSettings::currentLevelIndex < count;
    return next;
}

// Whether finishing the level before it may open it.
bool opensByProgress(const NextLevel& next) {
    // Type 2 is refused whatever Available says, type 1 passes only with Available set, and other
    // types pass regardless of it.
    return next.type != LEVEL_TYPE_NEVER_BY_PROGRESS && (next.type != LEVEL_TYPE_WHILE_AVAILABLE || next.available);
}

// Drops spaces and tabs at the end only, so that the localised bonus label sits directly against
// the dash.
std::string trimTrailingBlanks(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.pop_back();
    return text;
}

// Each item type owns three consecutive texture indices, and items of one type take them in turn
// by ID. baseName is matched against column 6 of the collectible table, and the two storylines
// that use this share the column layout.
int collectibleTextureIndex(const char* table, const std::string& baseName) {
    const std::string& id = TK::CollectibleInfoColumns[0];
    const std::string& type = TK::CollectibleInfoColumns[3];
    DatabaseIterator row(MAIN_DATABASE_ID, type + ", " + id, table, TK::CollectibleInfoColumns[6] + " = ?",
                         DatabaseValues{DatabaseValue(baseName)});
    if (!row.next()) return -1;
    const int itemType = row.getIntAtIndex(0);
    const int itemId = row.getIntAtIndex(1);
    // A stored type of -1 means no texture; going on would produce a negative index.
    if (itemType == -1) return -1;
    DatabaseIterator sameType(MAIN_DATABASE_ID, id, table, type + " = ?", id + " ASC",
                              DatabaseValues{DatabaseValue(itemType)});
    // Counts the items of the same type with a lower ID. For type 2 with four such items the
    // result is 2 * 3 + 4 % 3 = 7, the same index as for the item with one before it.
    int before = 0;
    while (sameType.next() && sameType.getIntAtIndex(0) != itemId) ++before;
    return itemType * 3 + before % 3;
}

}  // namespace

std::string GameSettings::levelShorthand(int packPosition, int levelPosition, int, bool bonus, bool withLevelWord) {
    // -1 is the only value refused. The count that packPlaceOrCount gives for an unlisted pack
    // gets through, which the overload below relies on for bonus packs.
    if (packPosition == -1 || levelPosition == -1) return std::string();
    std::string packPart = std::to_string(packPosition + 1);
    // Replaces the pack number, so it must come before the level word is put in front. The level
    // number after the dash is kept for bonus levels too.
    if (bonus) packPart = trimTrailingBlanks(TextManager::getString("BONUS_LEVEL_ABR"));
    if (withLevelWord) packPart = TextManager::getString("LEVEL") + " " + packPart;
    return packPart + TextManager::getString("DASH") + std::to_string(levelPosition + 1);
}

std::string GameSettings::levelShorthand(const std::string& levelFile, bool withLevelWord) {
    DatabaseIterator levelRow(MAIN_DATABASE_ID, level(LI_PACK_NAME), "LevelInfo", level(LI_FILENAME) + " = ?",
                              DatabaseValues{DatabaseValue(levelFile)});
    if (!levelRow.next()) return "ERR";
    const std::string packName = levelRow.getStringAtIndex(0);
    DatabaseIterator packRow(MAIN_DATABASE_ID, pack(LP_STORYLINE) + ", " + pack(LP_ID), "LevelPackInfo",
                             pack(LP_PACK_NAME) + " = ?", DatabaseValues{DatabaseValue(packName)});
    if (!packRow.next()) return "ERR";
    const int storyline = packRow.getIntAtIndex(0);
    // A negative pack ID marks a bonus pack here; the level's own IsBonus column is not consulted.
    const bool bonus = packRow.getIntAtIndex(1) < 0;
    bool listed = false;
    // A bonus pack is never listed, so this yields the count of listed packs and not -1. The
    // number is then replaced by the bonus label, whereas -1 would have emptied the whole label.
    const int packPosition = packPlaceOrCount(storyline, packName, listed);
    const int levelPosition = levelPlaceOrCount(packName, levelFile, nullptr);
    return levelShorthand(packPosition, levelPosition, 0, bonus, withLevelWord);
}

// Fills the outputs in two stages, first from the level's row and then from its pack's row.
// Callers should set defaults beforehand, because either lookup may fail. levelFile is read again
// at the end, after packName was written, so the two must not be the same string.
void GameSettings::packAndLevelInfoFromLevelFilename(const std::string& levelFile, std::string& packName,
                                                     int& packPosition, std::string& packSocialName,
                                                     std::string& levelName, int& levelPosition, int& storyline,
                                                     bool& isBonus, bool& isSecret, bool& unlocked) {
    const std::string select = level(LI_PACK_NAME) + ", " + level(LI_UNLOCKED) + ", " + level(LI_IS_BONUS);
    DatabaseIterator levelRow(MAIN_DATABASE_ID, select, "LevelInfo", level(LI_FILENAME) + " = ?",
                              DatabaseValues{DatabaseValue(levelFile)});
    if (!levelRow.next()) return;
    packName = levelRow.getStringAtIndex(0);
    unlocked = levelRow.getBoolAtIndex(1);
    isBonus = levelRow.getBoolAtIndex(2);
    // Decided by the pack's name alone, so it is set even when the pack has no row.
    isSecret = packName == SECRET_PACK_NAME;

    DatabaseIterator packRow(MAIN_DATABASE_ID, pack(LP_STORYLINE) + ", " + pack(LP_FB_ALBUM_NAME), "LevelPackInfo",
                             pack(LP_PACK_NAME) + " = ?", DatabaseValues{DatabaseValue(packName)});
    if (!packRow.next()) return;
    storyline = packRow.getIntAtIndex(0);
    packSocialName = packRow.getStringAtIndex(1);
    bool listed = false;
    const int place = packPlaceOrCount(storyline, packName, listed);
    // Unlike levelShorthand, this turns an unlisted pack's count into -1, so bonus packs are
    // reported without a position.
    packPosition = listed ? place : -1;
    // Also fills levelName, from the row whose Filename matches.
    levelPosition = levelPlaceOrCount(packName, levelFile, &levelName);
}

// Goes from the file to its pack and from the pack to its storyline, as the level's row is asked
// only for the pack name. The pack need not be a listed one: any row with its name will do.
int GameSettings::storylineFromLevelFilename(const std::string& levelFile) {
    DatabaseIterator levelRow(MAIN_DATABASE_ID, level(LI_PACK_NAME), "LevelInfo", level(LI_FILENAME) + " = ?",
                              DatabaseValues{DatabaseValue(levelFile)});
    if (!levelRow.next()) return -1;
    const std::string packName = levelRow.getStringAtIndex(0);
    DatabaseIterator packRow(MAIN_DATABASE_ID, pack(LP_STORYLINE), "LevelPackInfo", pack(LP_PACK_NAME) + " = ?",
                             DatabaseValues{DatabaseValue(packName)});
    if (!packRow.next()) return -1;
    return packRow.getIntAtIndex(0);
}

std::string GameSettings::getChapterTitle(int index, int storyline) {
    // A negative index skips the query and falls through to the same answer as one past the end.
    if (index >= 0) {
        // Does not ask for IsLevelPack 1 as listedPacksWhere does, so packs without that mark
        // count here. The index can therefore differ from a pack position.
        DatabaseIterator rows(MAIN_DATABASE_ID, pack(LP_PACK_NAME), "LevelPackInfo",
                              pack(LP_ID) + " >= 0 AND " + pack(LP_STORYLINE) + " = ?", byId(),
                              DatabaseValues{DatabaseValue(storyline)});
        for (int i = 0; rows.next(); ++i) {
            if (i == index) return getChapterTitle(rows.getStringAtIndex(0));
        }
    }
    return "BAD INDEX!";
}

std::string GameSettings::getChapterTitle(const std::string& packName) {
    DatabaseIterator row(MAIN_DATABASE_ID, pack(LP_TITLE_TEXT) + ", " + pack(LP_SUBTITLE_TEXT), "LevelPackInfo",
                         pack(LP_PACK_NAME) + " = ?", DatabaseValues{DatabaseValue(packName)});
    if (!row.next()) return std::string();
    // The texts in the row are keys that getString translates, so the separator has to follow the
    // current language as well.
    const char* separator = TextManager::mCurrentLanguage == Quendal::FRENCH_PAL ? " : " : ": ";
    return TextManager::getString(row.getStringAtIndex(0)) + separator +
           TextManager::getString(row.getStringAtIndex(1));
}

int GameSettings::getCollectibleTextureIndex(const std::string& baseName) {
    // Each storyline keeps its collectibles in its own table; a storyline without one here gives
    // -1.
    switch (currentStoryline) {
        case 1000:
            return collectibleTextureIndex("CollectibleInfo", baseName);
        case 1002:
            return collectibleTextureIndex("AgentsCollectibleInfo", baseName);
        case 1001: {
            DatabaseIterator row(MAIN_DATABASE_ID, TK::EvilObjectInfoColumns[0], "EvilObjectInfo",
                                 TK::EvilObjectInfoColumns[1] + " = ?", DatabaseValues{DatabaseValue(baseName)});
            // In this storyline the index comes straight from the ID, without types: ID 1 gives 0
            // and ID 5 gives 4.
            return row.next() ? row.getIntAtIndex(0) - 1 : -1;
        }
        default:
            return -1;
    }
}

std::string GameSettings::getCollectibleIconTexture(const std::string& baseName) {
    const char* table = currentStoryline == 1000 ? "CollectibleInfo"
                        : currentStoryline == 1002 ? "AgentsCollectibleInfo"
                                                   : nullptr;
    // Storyline 1001 ends here too: its EvilObjectInfo table is not asked for icons.
    if (table == nullptr) return std::string();
    DatabaseIterator row(MAIN_DATABASE_ID, TK::CollectibleInfoColumns[4], table, TK::CollectibleInfoColumns[6] + " = ?",
                         DatabaseValues{DatabaseValue(baseName)});
    return row.next() ? row.getStringAtIndex(0) : std::string();
}

void GameSettings::getNextLevelPath(std::string& levelFile) {
    // After a bonus level the caller's string is left untouched, not emptied.
    if (currentLevelIsBonus) return;
    const NextLevel next = nextLevelInPack(LI_FILENAME);
    // Three outcomes: the next file when it may open, an empty string on the pack's last level,
    // and no change when the next level does not open by progress. A caller has to set levelFile
    // beforehand to tell the last case apart.
    if (next.hasNext && opensByProgress(next)) levelFile = next.name;
}

bool GameSettings::unlockNextLevel() {
    // Bonus levels and challenges stand outside the pack's sequence, so finishing one opens
    // nothing.
    if (currentLevelIsBonus || currentLevelIsChallenge) return false;
    // Asks for the Name rather than the Filename because the update below finds its row by Name.
    const NextLevel next = nextLevelInPack(LI_NAME);
    if (!next.hasNext || !opensByProgress(next)) return false;
    // On the pack's last level there is nothing to open. An update by the
    // empty name would open every level of the pack whose Name is empty.
    if (!next.taken) return true;
    // The pack is part of the key, so a level of the same Name in another pack stays as it is.
    // Updating a level that is already open is harmless, and the answer is true then as well.
    DatabaseManager::updateEntry(MAIN_DATABASE_ID, "LevelInfo", level(LI_UNLOCKED) + " = 1",
                                 level(LI_NAME) + " = ? AND " + level(LI_PACK_NAME) + " = ?",
                                 DatabaseValues{DatabaseValue(next.name), DatabaseValue(currentLevelPackName)});
    return true;
}

bool GameSettings::nextLevelUnlockable() {
    if (currentLevelIsBonus) return false;
    const NextLevel next = nextLevelInPack(LI_NAME);
    // A level that is already unlocked counts even when its type never opens by progress. On the
    // pack's last level this is true as well; onLastLevelInPack tells that case apart.
    return next.hasNext && (next.unlocked || opensByProgress(next));
}

bool GameSettings::onLastLevelInPack() {
    // No pack has been entered yet, and the level index starts at 0, so it cannot show this by
    // itself.
    if (currentLevelPackName.empty()) return false;
    const int levels = DatabaseManager::numResults(MAIN_DATABASE_ID, level(LI_ID), "LevelInfo",
                                                   level(LI_PACK_NAME) + " = ?",
                                                   DatabaseValues{DatabaseValue(currentLevelPackName)});
    // The index counts from 0: in a pack of 10 levels, index 9 is the last.
    return levels == currentLevelIndex + 1;
}

bool GameSettings::onLastPackInStory() {
    // Positions count from 0, so these stand for four packs in storyline 1002, three in 1001 and
    // nine otherwise. They are fixed here and not read from the catalogue, so a change in the
    // number of listed packs needs a change here. A position of -1 never matches.
    const int lastPack = currentStoryline == 1002 ? 3 : currentStoryline == 1001 ? 2 : 8;
    return currentLevelPackIndex == lastPack;
}

// Sums over the same condition that getTotalLevelCount counts with, so stars won and stars
// possible speak of the same levels. Keep the two conditions alike.
int GameSettings::getStarCount(int storyline) {
    return DatabaseManager::sumColAsInt(MAIN_DATABASE_ID, level(LI_STARS), "LevelInfo", countedInStorylineWhere(),
                                        DatabaseValues{DatabaseValue(storyline)});
}

// Each counted level can give three stars: 40 levels make 120.
int GameSettings::getTotalStarCount(int storyline) { return 3 * getTotalLevelCount(storyline, false); }

int GameSettings::getTotalLevelCount(int storyline, bool) {
    return DatabaseManager::numResults(MAIN_DATABASE_ID, level(LI_ID), "LevelInfo", countedInStorylineWhere(),
                                       DatabaseValues{DatabaseValue(storyline)});
}

// Takes the pack by name alone, so it also answers for bonus and secret packs that the storyline
// totals leave out.
int GameSettings::getStarCountForChapter(const std::string& packName) {
    return DatabaseManager::sumColAsInt(MAIN_DATABASE_ID, level(LI_STARS), "LevelInfo", countedWhere(),
                                        DatabaseValues{DatabaseValue(packName)});
}

int GameSettings::getTotalStarCountForChapter(const std::string& packName) {
    // Uses the same three stars for each level as the storyline total; the two factors must change
    // together.
    return 3 * getLevelCountForChapter(packName);
}

int GameSettings::getLevelCountForChapter(const std::string& packName) {
    return DatabaseManager::numResults(MAIN_DATABASE_ID, level(LI_ID), "LevelInfo", countedWhere(),
                                       DatabaseValues{DatabaseValue(packName)});
}

std::vector<int> GameSettings::calculateScores(int elapsed, int par, int stars, int overflow) {
    // Each unit under par earns 20, and going over par costs nothing. With par 100, elapsed 70,
    // two stars and overflow 15, the scores are 600, 1000 and 300, total 1900. With elapsed 120
    // the time score is 0.
    const int timeScore = par - elapsed >= 0 ? (par - elapsed) * 20 : 0;
    const int starScore = stars * 500;
    const int overflowScore = overflow * 20;
    // Callers pick the values by position, so the order is part of the contract, with the total
    // last.
    return {timeScore, starScore, overflowScore, timeScore + starScore + overflowScore};
}

}  // namespace Tovik
