// catalogue: prints a storyline's level catalogue as the game sees it, through
// the game's own catalogue queries, to check the database content by eye.
//
//   catalogue <storyline> [<database> [<content folder>]]
//
// The database defaults to the one the build made, the content folder (for
// the English pack titles of /Tovik/Script/ZQ.txt) to the source tree's. For
// every pack of the storyline: its position (or "-" when it is not listed),
// name, title and earned/possible stars; under it each level's label, file
// and the next level along the pack; last the storyline's stars. The database
// is only read.

#include "Data/GameSettings.h"
#include "IO/FH_StandardFileSystem.h"
#include "IO/FileManager.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using Quendal::DatabaseIterator;
using Quendal::DatabaseValue;
using Quendal::DatabaseValues;
using Quendal::MAIN_DATABASE_ID;
using Tovik::GameSettings;

namespace {

struct Pack {
    int id;
    std::string name;
    bool listed;
};

// Listed packs first, in the order that gives their positions, then the rest.
std::vector<Pack> packsOf(int storyline) {
    std::vector<Pack> packs;
    DatabaseIterator rows(MAIN_DATABASE_ID, "ID, PackName, IsLevelPack", "LevelPackInfo", "Storyline = ?",
                          "IsLevelPack = 1 AND ID >= 0 DESC, ID ASC", DatabaseValues{DatabaseValue(storyline)});
    while (rows.next()) {
        const int id = rows.getIntAtIndex(0);
        packs.push_back({id, rows.getStringAtIndex(1), id >= 0 && rows.getIntAtIndex(2) == 1});
    }
    return packs;
}

void printLevels(const Pack& pack) {
    DatabaseIterator rows(MAIN_DATABASE_ID, "Filename, IsBonus", "LevelInfo", "PackName = ?", "ID ASC",
                          DatabaseValues{DatabaseValue(pack.name)});
    GameSettings::currentLevelPackName = pack.name;
    for (int index = 0; rows.next(); ++index) {
        const std::string file = rows.getStringAtIndex(0);
        GameSettings::currentLevelIndex = index;
        GameSettings::currentLevelIsBonus = rows.getBoolAtIndex(1);
        std::string next;
        GameSettings::getNextLevelPath(next);
        if (GameSettings::currentLevelIsBonus) next = "(bonus level)";
        std::printf("    %-6s %-40s next: %s\n", GameSettings::levelShorthand(file, false).c_str(), file.c_str(),
                    next.empty() ? "(end of pack)" : next.c_str());
    }
}

void printStoryline(int storyline) {
    GameSettings::currentStoryline = storyline;
    int position = 0;
    for (const Pack& pack : packsOf(storyline)) {
        const std::string place = pack.listed ? std::to_string(position++) : "-";
        std::printf("%2s %-18s %-40s stars %d/%d\n", place.c_str(), pack.name.c_str(),
                    GameSettings::getChapterTitle(pack.name).c_str(), GameSettings::getStarCountForChapter(pack.name),
                    GameSettings::getTotalStarCountForChapter(pack.name));
        printLevels(pack);
    }
    std::printf("storyline %d: stars %d/%d\n", storyline, GameSettings::getStarCount(storyline),
                GameSettings::getTotalStarCount(storyline));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: catalogue <storyline> [<database> [<content folder>]]\n");
        return 2;
    }
    const int storyline = std::atoi(argv[1]);
    const std::string database = argc > 2 ? argv[2] : TOVIK_BUILT_DATABASE;
    const std::string content = argc > 3 ? argv[3] : TOVIK_CONTENT_DIR;

    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    Quendal::FileManager::getInstancePtr()->getDefaultHandler()->addBasePath(content, 0);
    Quendal::TextManager::loadScriptFromTSV("/Tovik/Script/ZQ.txt", {Quendal::ENGLISH_NTSC});
    if (!Quendal::DatabaseManager::openDatabase(database, MAIN_DATABASE_ID)) {
        std::fprintf(stderr, "%s: cannot open\n", database.c_str());
        return 1;
    }
    printStoryline(storyline);
    Quendal::DatabaseManager::closeDatabase(MAIN_DATABASE_ID);
    return 0;
}
