// Starting a level or a pack: the current-level members from the catalogue,
// the lock and the pre-level show, the analytics event, then the play screen.

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Data/SharedNames.h"
#include "Flow/ScreenSettings.h"
#include "Math/Vector2.h"
#include "Messaging/BroadcastManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"

namespace Tovik {

using Quendal::DatabaseIterator;
using Quendal::DatabaseValue;
using Quendal::DatabaseValues;
using Quendal::MAIN_DATABASE_ID;
using Quendal::PropertyList;
using Quendal::ScreenManager;

namespace {

const char* const kGameSettingsLaunchTag = "SVK";

enum { LI_ID = 0, LI_FILENAME = 2, LI_PACK_NAME = 3 };

bool isCatalogued(const std::string& levelFile) {
    return Quendal::DatabaseManager::numResults(MAIN_DATABASE_ID, TK::LevelInfoColumns[LI_ID], "LevelInfo",
                                                TK::LevelInfoColumns[LI_FILENAME] + " = ?",
                                                DatabaseValues{DatabaseValue(levelFile)}) > 0;
}

const char* analyticsContext(int storyline) {
    if (storyline == 1001) return "zorb";
    if (storyline == 1002) return "agents";
    return "tovik";
}

void logLevelStart() {
    Quendal::Message event(Quendal::MC_GENERAL, MID_LogAnalyticsEvent);
    event.mProperties.setValueForKey("Event", "game_action");
    event.mProperties.setValueForKey("player_id", "NULL");
    event.mProperties.setValueForKey("context", analyticsContext(GameSettings::currentStoryline));
    event.mProperties.setValueForKey("action", "game_start");
    event.mProperties.setValueForKey("type", GameSettings::currentLevelPackName);
    event.mProperties.setValueForKey("level", GameSettings::currentLevelIndex + 1);
    Quendal::BroadcastManager::getInstancePtr()->messageTx(event);
}

PropertyList levelProperties(const std::string& levelFile) {
    PropertyList props;
    props.setValueForKey("Level", levelFile + ".png");
    props.setValueForKey("CameraSize", Quendal::Vector2(64.0f, 96.0f));
    props.setValueForKey("CameraPos", Quendal::Vector2(0.0f, 0.0f));
    return props;
}

// The pre-level show plays before the first level of the villain and agents
// stories; the show's end calls goPlayLevel again, which then plays it.
bool startsWithPreoff(int storyline, const std::string& levelFile) {
    if (storyline != 1001 && storyline != 1002) return false;
    if (GameSettings::currentLevelPackIndex != 0 || GameSettings::currentLevelIndex != 0) return false;
    if (GameSettings::mAtPreoff) {
        GameSettings::mAtPreoff = false;
        return false;
    }
    ScreenSettings::goPreoff(0);
    GameSettings::mAtPreoff = true;
    GameSettings::mLevelAfterPreoff = levelFile;
    return true;
}

}  // namespace

void GameSettings::goPlayLevel(const std::string& levelFile, bool playIfLocked, int challengeId) {
    if (!isCatalogued(levelFile)) {
        Quendal::Logger::printf(kGameSettingsLaunchTag, Quendal::Logger::SEV_ERROR,
                                "GameSettings::goPlayLevel - '%s' is not a catalogued level\n", levelFile.c_str());
        return;
    }
    // The second call, after the story's opening show, keeps the stack the
    // first one found.
    if (!mAtPreoff) ScreenSettings::rememberLaunchStack();
    mCurrentLevelFileName = levelFile;
    mCurrentLevelPlayIfLocked = playIfLocked;
    mCurrentLevelChallengeID = challengeId;
    // A challenge is played only by its own id: a level started without one
    // is a level, whatever challenge was played before it.
    if (challengeId <= 0) currentLevelIsChallenge = false;

    int storyline = 0;
    bool unlocked = true;
    packAndLevelInfoFromLevelFilename(levelFile, currentLevelPackName, currentLevelPackIndex,
                                      currentLevelPackFacebookName, currentLevelName, currentLevelIndex, storyline,
                                      currentLevelIsBonus, currentLevelIsSecret, unlocked);
    currentStoryline = storyline;
    currentLevelChallengeID = challengeId;
    if (currentLevelIsSecret) {
        currentLevelPackIndex = -1;
        currentLevelIndex = -1;
    }
    if (!unlocked && !playIfLocked) {
        ScreenSettings::goChapterSelect(false, PropertyList());
        return;
    }
    if (startsWithPreoff(storyline, levelFile)) return;

    logLevelStart();
    PropertyList props = levelProperties(levelFile);
    if (currentLevelIsChallenge) {
        // Its own row, not the first one on its level: two challenges may
        // share a level, and each has its own text, requirement and counts.
        bool available = false;
        std::string challengeLevel;
        std::string requirements;
        if (getChallengeInfo(challengeId, available, challengeLevel, requirements)) {
            props.setValueForKey("LevelRequirements", requirements);
        } else {
            Quendal::Logger::printf(kGameSettingsLaunchTag, Quendal::Logger::SEV_ERROR,
                                    "GameSettings::goPlayLevel - no challenge %d; playing '%s' as a level\n",
                                    challengeId, levelFile.c_str());
            currentLevelIsChallenge = false;
            currentLevelChallengeID = -1;
        }
    }
    // A level played as itself offers the challenge on its file (the banner).
    if (!currentLevelIsChallenge) getChallengeAvailability(-1, levelFile);
    ScreenSettings::goGame(props);

    // A running level is replaced: the revealed play screen goes and a new
    // one comes with this level's properties (a revealed one would replay the
    // old level). Only when goGame revealed one, so that a launch never leaves
    // two play screens; the pop is forced for the same reason. No commit of
    // its own: these land in the flush that goGame's transition covers.
    if (ScreenManager::getScreenWithName(ST_Game) != nullptr && !ScreenManager::isScreenInQueue(ST_Game)) {
        ScreenManager::popScreen(true);
        ScreenManager::pushScreen(ST_Game, props);
    }
}

void GameSettings::goPlayPack(const std::string& packName, int packPosition, bool& wentToLevelSelect) {
    currentLevelPackName = packName;
    currentLevelPackIndex = packPosition;
    wentToLevelSelect = true;
    if (packPosition != -1) {
        DatabaseIterator first(MAIN_DATABASE_ID, TK::LevelInfoColumns[LI_FILENAME], "LevelInfo",
                               TK::LevelInfoColumns[LI_PACK_NAME] + " = ?", TK::LevelInfoColumns[LI_ID] + " ASC",
                               DatabaseValues{DatabaseValue(packName)});
        if (first.next()) {
            goPlayLevel(first.getStringAtIndex(0), true, -1);
            wentToLevelSelect = false;
            return;
        }
    }
    ScreenSettings::goLevelSelect(true, PropertyList());
}

}  // namespace Tovik
