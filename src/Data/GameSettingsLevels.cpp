// The level catalogue's questions about levels and packs, asked of database
// 1000. Level and pack names come from level files and the database itself,
// so they are always bound, never written into the SQL text.

#include "Data/GameSettings.h"

#include "Data/SharedNames.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"

namespace Tovik {

using Quendal::DatabaseIterator;
using Quendal::DatabaseValue;
using Quendal::DatabaseValues;
using Quendal::MAIN_DATABASE_ID;

namespace {

const std::string& levelColumn(int i) { return TK::LevelInfoColumns[i]; }
const std::string& packColumn(int i) { return TK::LevelPackInfoColumns[i]; }

}  // namespace

int GameSettings::storylineFromLevelFilename(const std::string& levelFile) {
    DatabaseIterator level(MAIN_DATABASE_ID, levelColumn(3), "LevelInfo", levelColumn(2) + " = ?",
                           DatabaseValues{DatabaseValue(levelFile)});
    if (!level.next()) return -1;
    const std::string packName = level.getStringAtIndex(0);
    DatabaseIterator pack(MAIN_DATABASE_ID, packColumn(1), "LevelPackInfo", packColumn(2) + " = ?",
                          DatabaseValues{DatabaseValue(packName)});
    if (!pack.next()) return -1;
    return pack.getIntAtIndex(0);
}

}  // namespace Tovik
