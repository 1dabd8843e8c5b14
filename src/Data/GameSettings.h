#pragma once

#include "Text/Language.h"

#include <list>
#include <string>

namespace Tovik {

// The running game's shared state: which storyline, pack and level are being
// played and how they were reached, sound switches, paths, languages, age
// gates and the flags one screen leaves for the next. Everything is static and
// read and written directly from every part of the game on the main thread;
// there is no locking and no change notice. Nothing here is saved as such:
// what must survive a restart lives in the database's Settings and PlayerData
// tables.
class GameSettings {
public:
    GameSettings() = delete;

    // Puts every member back to its start-up value (tests run many games in one
    // process).
    static void resetToDefaults();

    // The name unchanged while promotionSuffix is empty, else name + "_" + suffix.
    static std::string appendPromotion(const std::string& name);

    // Level catalogue (GameSettingsLevels.cpp). The storyline of the level's
    // pack in database 1000, -1 when the level (a path without extension, as
    // the catalogue's Filename) or its pack is not listed.
    static int storylineFromLevelFilename(const std::string& levelFile);

    // Fluid textures. Defined with the fluids (src/World/FluidTextures.cpp),
    // whose descriptions they fill: load puts the colour and alpha textures
    // into every fluid description; reload re-reads both images into the same
    // texture objects after the GL context was lost.
    static void loadFluidTextures();
    static void reloadFluidTextures();

    // Current level and pack.
    static int currentStoryline;  // TK::StorylineType
    static std::string currentLevelPackName;
    static int currentLevelPackIndex;  // -1: none, or a secret level
    static std::string currentLevelPackFacebookName;
    static std::string currentLevelName;
    static int currentLevelIndex;  // starts at 0, not -1
    static std::string mCurrentLevelFileName;
    static bool mCurrentLevelPlayIfLocked;
    static int mCurrentLevelChallengeID;
    static bool currentLevelIsBonus;
    static bool currentLevelIsBonusInWorld;
    static bool currentLevelIsSecret;
    static bool currentLevelIsChallenge;
    static int currentLevelChallengeID;
    static int currentChallengeStoryLine;
    static std::string selectedLevelPackName;
    static int lastChallengeAttempt;
    static bool mAtPreoff;
    static std::string mLevelAfterPreoff;
    static int currentEvilAgentIndex;
    static std::string currentEvilAgentName;
    static std::string lastCollectedObjName;
    static std::list<std::string> mLevelList;

    // Navigation flags: set by one screen, cleared by the screen it leads to.
    static bool game2collectible;
    static bool game2challenge;
    static bool challenge2game;
    static bool going2ChallengeScreen;
    static bool going2ChallengeFromResult;
    static bool tovikLevel2Challenge;
    static bool changeStoryline;

    // Play time.
    static bool didExplode;
    static bool stopVO;
    static bool ignorePauseMenu;
    static bool AllowDeviceRotation;
    static int CurrentDeviceOrientation;
    static int TargetFramerate;  // 1; 0 while running at the reduced frame rate
    static float desiredTextLineHeight;
    static bool isTakingScreenShot;
    static bool shouldIgnoreFingure;
    static bool showFingerTexture;
    static bool isAgentV;
    static bool appWasUpdated;
    static bool mHasEvent;
    static int mCurrentEventType;  // position in TK::TimebasedEventTypes
    static bool minionAtlasDidExist;
    static bool dialogOpen;

    // Sound.
    static bool soundOn;
    static bool musicOn;
    static bool voiceOn;
    static bool subtitlesOn;

    // Languages offered, in menu order.
    static constexpr int mLanguageCount = 15;
    static const Quendal::Language mLanguageList[mLanguageCount];
    static int systemLanguage;
    static bool checkForVOSKVO;
    static bool finishChangingLanguage;

    // Age and features.
    static int currentAge;
    static bool aboveMinAge;
    static constexpr int mEnabledFeatureCount = 5;
    static bool enabledFeatures[mEnabledFeatureCount];

    // Paths and names.
    static std::string ContentBasePath;
    static std::string UserStoreBasePath;
    static std::string promotionSuffix;
};

}  // namespace Tovik
