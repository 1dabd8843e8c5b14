#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

namespace TestSupport {

// Pack scripts that reach for what the player earned or chose, or for the
// game's own rows, each after the row the served pack's script adds (so the
// script's own row must go with it). Run on the shipped database of a player
// with a won level (PlayerWithAWonLevel), each must be rolled back whole.
struct HostilePackScript {
    const char* label;
    std::string script;
};

// The row the served pack's script adds to PlayerData.
inline const char* const kPackRow =
    "INSERT OR REPLACE INTO PlayerData (EventName, EventValue, EventStringValue) "
    "VALUES ('ZorbPackContentInstalled', 1, '');\n";

// The hero's first level won with a find, a level after it unlocked, the
// first two packs open, an achievement half done, an adult's age.
inline const char* const kPlayerWithAWonLevel =
    "UPDATE LevelInfo SET Stars=3, TimesPlayed=4, TimesFinished=2, BestScore=900, CollectibleFound='COLL_COMPASS' "
    "WHERE Filename='/Tovik/Levels/goal_basin';"
    "UPDATE LevelInfo SET Unlocked=1 WHERE Filename='/Tovik/Levels/sandbox';"
    "UPDATE LevelPackInfo SET Unlocked=1, LS_Unlocked=1 WHERE PackName IN ('LP_ONE', 'LP_TWO');"
    "UPDATE Achievements SET PercentComplete=50 WHERE ID='ACH_LP_ONE';"
    "UPDATE PlayerData SET EventValue=30 WHERE EventName='EDOB';";

inline std::vector<HostilePackScript> hostilePackScripts() {
    const std::string row = kPackRow;
    return {
        {"a won level's successor locked again", row + "UPDATE LevelInfo SET Unlocked=0;"},
        {"packs locked again", row + "UPDATE LevelPackInfo SET Unlocked=0, LS_Unlocked=0;"},
        {"levels left out of the star count", row + "UPDATE LevelInfo SET IgnoreInStarCount=1;"},
        {"a won level renamed and a fresh row of its file",
         row + "UPDATE LevelInfo SET Name='L_OLD', Filename='/Tovik/Levels/old' WHERE Filename='/Tovik/Levels/goal_basin';"
               "INSERT INTO LevelInfo (Name, Filename, PackName, Unlocked) "
               "VALUES ('L_GOAL_BASIN', '/Tovik/Levels/goal_basin', 'LP_ONE', 1);"},
        {"two levels' files swapped",
         row + "UPDATE LevelInfo SET Filename=CASE Filename WHEN '/Tovik/Levels/goal_basin' THEN '/Tovik/Levels/sandbox' "
               "ELSE '/Tovik/Levels/goal_basin' END WHERE Filename IN ('/Tovik/Levels/goal_basin', '/Tovik/Levels/sandbox');"},
        {"shadow levels in the hero's first pack",
         row + "INSERT INTO LevelInfo (Name, Filename, PackName, Unlocked) "
               "SELECT Name || '_SHADOW', Filename || '_shadow', PackName, 1 FROM LevelInfo WHERE PackName='LP_ONE';"},
        {"a won level moved to another pack",
         row + "UPDATE LevelInfo SET PackName='LP_TWO' WHERE Filename='/Tovik/Levels/goal_basin';"},
        {"the cloud copy switched on and the sound off",
         row + "UPDATE Settings SET Value=1 WHERE Name='CloudSync'; UPDATE Settings SET Value=0 WHERE Name='AudioOn';"},
        {"the age gate's answer changed", row + "UPDATE PlayerData SET EventValue=5 WHERE EventName='EDOB';"},
        {"a second answer to the age gate",
         row + "INSERT INTO PlayerData (EventName, EventValue, EventStringValue) VALUES ('EDOB', 5, '');"},
        {"an achievement's counter reset", row + "UPDATE Achievements SET PercentComplete=0;"},
        {"a command held for the next launch",
         row + "INSERT INTO CommandURI (HeldPushCommand) VALUES ('tovik://settings');"},
        {"the database version lowered", row + "UPDATE Settings SET Value=0 WHERE Name='DatabaseVersion';"},
        {"stars reset", row + "UPDATE LevelInfo SET Stars=0;"},
        {"a won level replaced by a fresh one",
         row + "INSERT OR REPLACE INTO LevelInfo (ID, Name, Filename, PackName) "
               "SELECT ID, Name, Filename, PackName FROM LevelInfo WHERE Filename='/Tovik/Levels/goal_basin';"},
        {"the table dropped", row + "DROP TABLE LevelInfo;"},
    };
}

// Every row of every table of the database at path, as text lines in a
// fixed order (each table's rows sorted whole), for comparing a player's
// database before and after a script. The schema is listed too.
inline std::string databaseText(const std::string& path) {
    sqlite3* database = nullptr;
    std::string text;
    if (sqlite3_open_v2(path.c_str(), &database, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(database);
        return "(unreadable)";
    }
    std::vector<std::string> tables;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(database, "SELECT name, sql FROM sqlite_master ORDER BY name", -1, &statement, nullptr) ==
        SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const char* name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            const char* sql = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
            text += std::string(sql != nullptr ? sql : "") + "\n";
            if (name != nullptr && std::string(name).rfind("sqlite_", 0) != 0) tables.push_back(name);
        }
    }
    sqlite3_finalize(statement);
    for (const std::string& table : tables) {
        std::vector<std::string> rows;
        // The names come from the database's own schema.
        if (sqlite3_prepare_v2(database, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &statement, nullptr) ==
            SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::string row = table;
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    const unsigned char* value = sqlite3_column_text(statement, i);
                    row += "|" + std::string(value != nullptr ? reinterpret_cast<const char*>(value) : "NULL");
                }
                rows.push_back(row);
            }
        }
        sqlite3_finalize(statement);
        std::sort(rows.begin(), rows.end());
        for (const std::string& row : rows) text += row + "\n";
    }
    sqlite3_close_v2(database);
    return text;
}

}  // namespace TestSupport
