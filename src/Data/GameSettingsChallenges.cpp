// Challenge lookups over the villain and agents stories' challenge tables,
// and the level-start message. Level names and ids are bound, never written
// into the SQL text.

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Data/SharedNames.h"
#include "Messaging/BroadcastManager.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"

namespace Tovik {

using Quendal::DatabaseIterator;
using Quendal::DatabaseValue;
using Quendal::DatabaseValues;
using Quendal::MAIN_DATABASE_ID;

namespace {

enum ChallengeColumn { CH_ID = 0, CH_AVAILABLE = 1, CH_LEVEL_NAME = 3, CH_REQUIREMENTS = 4, CH_DESC = 7 };

const char* const kZorbTable = "ZorbChallengeInfo";
const char* const kAgentsTable = "AgentsChallengeInfo";

const std::string& column(ChallengeColumn c) { return TK::ChallengeInfoColumns[c]; }

// The table of currentChallengeStoryLine: the agents story's for 1002, else the villain story's.
const char* currentTable() { return GameSettings::currentChallengeStoryLine == 1002 ? kAgentsTable : kZorbTable; }

// A row by id, or (id -1) by level name.
std::string rowWhere(int id) { return column(id == -1 ? CH_LEVEL_NAME : CH_ID) + " = ?"; }
DatabaseValues rowKey(int id, const std::string& levelName) {
    return DatabaseValues{id == -1 ? DatabaseValue(levelName) : DatabaseValue(id)};
}

}  // namespace

void GameSettings::levelStarted() {
    Quendal::Message likes(Quendal::MC_GENERAL, MID_RequestLevelLikes);
    likes.mProperties.setValueForKey("LevelID", currentLevelIndex + 1);
    likes.mProperties.setValueForKey("LevelPackID", currentLevelPackFacebookName);
    Quendal::BroadcastManager::getInstancePtr()->messageTx(likes);
}

bool GameSettings::getChallengeAvailability(int id, const std::string& levelName) {
    if (id == -1 && levelName.empty()) return false;
    // A level without a challenge offers none, not the one found last.
    if (id == -1) currentLevelChallengeID = -1;
    const int storylines[] = {1001, 1002};
    const char* tables[] = {kZorbTable, kAgentsTable};
    for (int i = 0; i < 2; ++i) {
        // Of two challenges on one level the lower id is offered, whatever
        // order SQLite hands the rows back in.
        DatabaseIterator row(MAIN_DATABASE_ID, column(CH_AVAILABLE) + ", " + column(CH_ID), tables[i], rowWhere(id),
                             column(CH_ID) + " ASC", rowKey(id, levelName));
        if (!row.next()) continue;
        if (id == -1) {
            currentChallengeStoryLine = storylines[i];
            currentLevelChallengeID = row.getIntAtIndex(1);
        }
        return row.getBoolAtIndex(0);
    }
    return false;
}

std::string GameSettings::getChallengeRequirements(int id, const std::string& levelName) {
    if (id == -1 && levelName.empty()) return std::string();
    DatabaseIterator row(MAIN_DATABASE_ID, column(CH_REQUIREMENTS), currentTable(), rowWhere(id),
                         rowKey(id, levelName));
    return row.next() ? row.getStringAtIndex(0) : std::string();
}

bool GameSettings::getChallengeInfo(int id, bool& available, std::string& levelName, std::string& requirements) {
    const int storylines[] = {1001, 1002};
    const char* tables[] = {kZorbTable, kAgentsTable};
    bool found = false;
    for (int i = 0; i < 2; ++i) {
        DatabaseIterator row(MAIN_DATABASE_ID,
                             column(CH_AVAILABLE) + ", " + column(CH_LEVEL_NAME) + ", " + column(CH_REQUIREMENTS),
                             tables[i], column(CH_ID) + " = ?", DatabaseValues{DatabaseValue(id)});
        if (!row.next()) continue;
        available = row.getBoolAtIndex(0);
        levelName = row.getStringAtIndex(1);
        requirements = row.getStringAtIndex(2);
        currentChallengeStoryLine = storylines[i];
        found = true;
    }
    return found;
}

std::string GameSettings::getChallengeDescription(int id, bool& available) {
    available = true;
    DatabaseIterator row(MAIN_DATABASE_ID, column(CH_DESC) + ", " + column(CH_AVAILABLE), currentTable(),
                         column(CH_ID) + " = ?", DatabaseValues{DatabaseValue(id)});
    if (!row.next()) return "ERR";
    available = row.getBoolAtIndex(1);
    return Quendal::TextManager::getString(row.getStringAtIndex(0));
}

}  // namespace Tovik
