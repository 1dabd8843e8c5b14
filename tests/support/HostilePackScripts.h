#pragma once

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

namespace TestSupport {

// Pack scripts of the villain's story pack that reach for what the player
// earned or chose, or for the game's own rows, each after the row the served
// pack's script adds (so the script's own row must go with it). Run on the
// shipped database of a player with a won level (PlayerWithAWonLevel), then
// save, each must be rolled back whole.
struct HostilePackScript {
    const char* label;
    std::string script;
    // What this player's save lacks or holds beyond PlayerWithAWonLevel.
    std::string save = "";
};

// The row the served pack's script adds to PlayerData, once: the same pack
// installed again (its files lost, downloaded anew) finds it there.
inline const char* const kPackRow =
    "INSERT INTO PlayerData (EventName, EventValue, EventStringValue) "
    "SELECT 'ZorbPackContentInstalled', 1, '' "
    "WHERE NOT EXISTS (SELECT 1 FROM PlayerData WHERE EventName = 'ZorbPackContentInstalled');\n";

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
        // New rows where the pack owns nothing: a chapter of another story,
        // listed without levels (the hero's total of stars would grow), the
        // other story pack's, names of the game's.
        {"a level in the hero's chapter listed without levels",
         row + "INSERT INTO LevelInfo (Name, Filename, PackName, Unlocked) "
               "VALUES ('L_FOUR_GIFT', '/Tovik/Levels/four_gift', 'LP_FOUR', 1);"},
        {"a level in the agents' chapter listed without levels",
         row + "INSERT INTO LevelInfo (Name, Filename, PackName) VALUES ('L_AGENTS_GIFT', '/Tovik/Levels/agents_gift', "
               "'LP_AGENTS_FOUR');"},
        {"an age for a save without one",
         row + "INSERT INTO PlayerData (EventName, EventValue, EventStringValue) VALUES ('EDOB', 30, '');",
         "DELETE FROM PlayerData WHERE EventName = 'EDOB';"},
        {"a language for a save without one",
         row + "INSERT INTO PlayerData (EventName, EventValue, EventStringValue) VALUES ('PreferredLanguage', 0, 'FRENCH_NTSC');",
         "DELETE FROM PlayerData WHERE EventName = 'PreferredLanguage';"},
        {"the other story pack's record",
         row + "INSERT INTO PlayerData (EventName, EventValue, EventStringValue) VALUES ('AgentsPackContentInstalled', 1, '');"},
        // A second copy of a row that was there, exact to the last column.
        {"a copy of the agents pack's state",
         row + "INSERT INTO PlayerData (EventName, EventValue, EventStringValue) "
               "SELECT EventName, EventValue, EventStringValue FROM PlayerData WHERE EventName = 'AgentsPackState';"},
        {"the pack's own record twice",
         "INSERT INTO PlayerData (EventName, EventValue, EventStringValue) VALUES ('ZorbPackContentInstalled', 1, '');"
         "INSERT INTO PlayerData (EventName, EventValue, EventStringValue) VALUES ('ZorbPackContentInstalled', 1, '');"},
        {"the pack's own record a second time",
         "INSERT INTO PlayerData (EventName, EventValue, EventStringValue) VALUES ('ZorbPackContentInstalled', 1, '');",
         "INSERT INTO PlayerData (EventName, EventValue, EventStringValue) VALUES ('ZorbPackContentInstalled', 1, '');"},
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
