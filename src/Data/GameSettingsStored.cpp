// The settings that survive a restart: rows of the Settings (Name, Value)
// and PlayerData (EventName, EventValue) tables of database 1000. Every row
// exists in the shipped database; a reader that finds none answers its
// default, and a write to a missing row changes nothing, as an UPDATE does,
// except through the two writeOrAdd calls, which add the row.

#include "Data/GameSettings.h"

#include "Data/SharedNames.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"

namespace Tovik {

using Quendal::DatabaseIterator;
using Quendal::DatabaseManager;
using Quendal::DatabaseValue;
using Quendal::DatabaseValues;
using Quendal::MAIN_DATABASE_ID;

namespace {

const std::string& settingName() { return TK::SettingsColumns[0]; }
const std::string& settingValue() { return TK::SettingsColumns[1]; }
const std::string& eventName() { return TK::PlayerDataColumns[2]; }
const std::string& eventValue() { return TK::PlayerDataColumns[3]; }

// The row names are constants of this file and stay in the SQL text; the
// values written are bound.
void writeSetting(const char* name, int value) {
    DatabaseManager::updateEntry(MAIN_DATABASE_ID, "Settings", settingValue() + " = ?",
                                 settingName() + " = '" + name + "'", DatabaseValues{DatabaseValue(value)});
}

int readPlayerValue(const char* name, int fallback) {
    DatabaseIterator row(MAIN_DATABASE_ID, eventValue(), TK::PlayerDataColumns[0],
                         eventName() + " = '" + name + "'");
    return row.next() ? row.getIntAtIndex(0) : fallback;
}

void writePlayerValue(const char* name, int value) {
    DatabaseManager::updateEntry(MAIN_DATABASE_ID, TK::PlayerDataColumns[0], eventValue() + " = ?",
                                 eventName() + " = '" + name + "'", DatabaseValues{DatabaseValue(value)});
}

}  // namespace

// An older user database may lack a row the game writes now: an UPDATE
// alone would write nothing while the screen shows the change as done.
void GameSettings::writeOrAddPlayerValue(const char* name, int value) {
    if (DatabaseManager::numResults(MAIN_DATABASE_ID, eventName(), TK::PlayerDataColumns[0], eventName() + " = ?",
                                    DatabaseValues{DatabaseValue(std::string(name))}) > 0) {
        DatabaseManager::updateEntry(MAIN_DATABASE_ID, TK::PlayerDataColumns[0], eventValue() + " = ?",
                                     eventName() + " = ?",
                                     DatabaseValues{DatabaseValue(value), DatabaseValue(std::string(name))});
        return;
    }
    DatabaseManager::insertEntry(MAIN_DATABASE_ID, TK::PlayerDataColumns[0], eventName() + ", " + eventValue(), "?, ?",
                                 DatabaseValues{DatabaseValue(std::string(name)), DatabaseValue(value)});
}

void GameSettings::writeOrAddSetting(const char* name, int value) {
    if (DatabaseManager::numResults(MAIN_DATABASE_ID, settingName(), "Settings", settingName() + " = ?",
                                    DatabaseValues{DatabaseValue(std::string(name))}) > 0) {
        DatabaseManager::updateEntry(MAIN_DATABASE_ID, "Settings", settingValue() + " = ?", settingName() + " = ?",
                                     DatabaseValues{DatabaseValue(value), DatabaseValue(std::string(name))});
        return;
    }
    DatabaseManager::insertEntry(MAIN_DATABASE_ID, "Settings", settingName() + ", " + settingValue(), "?, ?",
                                 DatabaseValues{DatabaseValue(std::string(name)), DatabaseValue(value)});
}

int GameSettings::readSetting(const char* name, int fallback) {
    DatabaseIterator row(MAIN_DATABASE_ID, settingValue(), "Settings", settingName() + " = ?",
                         DatabaseValues{DatabaseValue(std::string(name))});
    return row.next() ? row.getIntAtIndex(0) : fallback;
}

void GameSettings::loadSettings() {}

bool GameSettings::getCloudSyncSetting() { return readSetting("CloudSync", 0) != 0; }

void GameSettings::setCloudSyncSetting(bool on) { writeSetting("CloudSync", on ? 1 : 0); }

bool GameSettings::hasPromptedForCloudSync() { return readPlayerValue("CloudSyncPrompted", 0) != 0; }

void GameSettings::setPromptedForCloudSync(bool prompted) { writePlayerValue("CloudSyncPrompted", prompted ? 1 : 0); }

int GameSettings::getAllowFacebookPublishing() { return readSetting("AllowFacebookPublishing", -1); }

void GameSettings::setAllowFacebookPublishing(int allow) { writeSetting("AllowFacebookPublishing", allow); }

int GameSettings::getZorbPackStateInDB() { return readPlayerValue("ZorbPackState", 0); }

int GameSettings::getAgentsPackStateInDB() { return readPlayerValue("AgentsPackState", 0); }

void GameSettings::setZorbPackStateInDB(int state) { writeOrAddPlayerValue("ZorbPackState", state); }

void GameSettings::setAgentsPackStateInDB(int state) { writeOrAddPlayerValue("AgentsPackState", state); }

}  // namespace Tovik
