/*
 * Holds the game's global state as static members: the current level and pack, screen-flow flags,
 * sound switches, language, age and base paths. The values live for the whole process, so what one
 * screen sets stays until something overwrites it. resetToDefaults puts each of them, except the
 * constant language table, back to the value it is defined with here. Nothing in this code locks
 * or announces a change.
 */
#include "Data/GameSettings.h"

namespace Tovik {

int GameSettings::currentStoryline = 1000;
std::string GameSettings::currentLevelPackName;
// -1 cannot be a valid zero-based index, so it can stand for no pack. currentLevelIndex starts at
// 0 instead, so its value alone does not tell an unset level from a first one.
int GameSettings::currentLevelPackIndex = -1;
std::string GameSettings::currentLevelPackFacebookName;
std::string GameSettings::currentLevelName;
int GameSettings::currentLevelIndex = 0;
std::string GameSettings::mCurrentLevelFileName;
bool GameSettings::mCurrentLevelPlayIfLocked = true;
// Separate from currentLevelChallengeID below: setting one leaves the other as it was, and a reset
// returns both to -1.
int GameSettings::mCurrentLevelChallengeID = -1;
bool GameSettings::currentLevelIsBonus = false;
bool GameSettings::currentLevelIsBonusInWorld = false;
bool GameSettings::currentLevelIsSecret = false;
bool GameSettings::currentLevelIsChallenge = false;
int GameSettings::currentLevelChallengeID = -1;
int GameSettings::currentChallengeStoryLine = -1;
std::string GameSettings::selectedLevelPackName;
int GameSettings::lastChallengeAttempt = -1;
bool GameSettings::mAtPreoff = false;
std::string GameSettings::mLevelAfterPreoff;
int GameSettings::currentEvilAgentIndex = -1;
std::string GameSettings::currentEvilAgentName;
std::string GameSettings::lastCollectedObjName;
std::list<std::string> GameSettings::mLevelList;

bool GameSettings::game2collectible = false;
bool GameSettings::game2challenge = false;
bool GameSettings::challenge2game = false;
bool GameSettings::going2ChallengeScreen = false;
bool GameSettings::going2ChallengeFromResult = false;
bool GameSettings::tovikLevel2Challenge = false;
bool GameSettings::changeStoryline = false;

bool GameSettings::didExplode = false;
bool GameSettings::stopVO = false;
bool GameSettings::ignorePauseMenu = false;
bool GameSettings::AllowDeviceRotation = true;
int GameSettings::CurrentDeviceOrientation = 2;
int GameSettings::currentSKU = 0;
int GameSettings::TargetFramerate = 1;
float GameSettings::desiredTextLineHeight = 21.0f;
bool GameSettings::isTakingScreenShot = false;
bool GameSettings::shouldIgnoreFingure = false;
bool GameSettings::showFingerTexture = false;
bool GameSettings::isAgentV = false;
bool GameSettings::appWasUpdated = false;
bool GameSettings::mHasEvent = false;
int GameSettings::mCurrentEventType = 0;
bool GameSettings::minionAtlasDidExist = true;
bool GameSettings::dialogOpen = false;

bool GameSettings::soundOn = true;
bool GameSettings::musicOn = true;
bool GameSettings::voiceOn = true;
bool GameSettings::subtitlesOn = true;

// Order matters to code that uses a position in this table: 0 is ENGLISH_NTSC, 7 is JAPANESE and
// 14, the last, is PORTUGUESE_BRAZILIAN. The size comes from mLanguageCount, so an extra entry
// without raising the count does not compile, while a count raised alone leaves zero-valued
// entries at the end.
const Quendal::Language GameSettings::mLanguageList[GameSettings::mLanguageCount] = {
    Quendal::ENGLISH_NTSC,
    Quendal::FRENCH_NTSC,
    Quendal::ITALIAN,
    Quendal::GERMAN,
    Quendal::DUTCH,
    Quendal::SPANISH_NTSC,
    Quendal::CASTILIANSPANISH,
    Quendal::JAPANESE,
    Quendal::CHINESE_SIMPLIFIED,
    Quendal::CHINESE_TRADITIONAL,
    Quendal::RUSSIAN,
    Quendal::KOREAN,
    Quendal::CZECH,
    Quendal::POLISH,
    Quendal::PORTUGUESE_BRAZILIAN,
};

int GameSettings::systemLanguage = 0;
bool GameSettings::checkForVOSKVO = false;
bool GameSettings::finishChangingLanguage = true;

// -1 is no possible age, so it differs from an entered 0. aboveMinAge is stored separately and
// does not follow from this value by itself; code that changes the age has to update both.
int GameSettings::currentAge = -1;
bool GameSettings::aboveMinAge = false;
bool GameSettings::enabledFeatures[GameSettings::mEnabledFeatureCount] = {false, false, false, false, false};

std::string GameSettings::ContentBasePath;
std::string GameSettings::UserStoreBasePath;
std::string GameSettings::promotionSuffix;

// The defaults are written out a second time here, so a new member or a changed initial value must
// be entered in both places, or a reset state will differ from a fresh start.
void GameSettings::resetToDefaults() {
    currentStoryline = 1000;
    currentLevelPackName.clear();
    currentLevelPackIndex = -1;
    currentLevelPackFacebookName.clear();
    currentLevelName.clear();
    currentLevelIndex = 0;
    mCurrentLevelFileName.clear();
    mCurrentLevelPlayIfLocked = true;
    mCurrentLevelChallengeID = -1;
    currentLevelIsBonus = false;
    currentLevelIsBonusInWorld = false;
    currentLevelIsSecret = false;
    currentLevelIsChallenge = false;
    currentLevelChallengeID = -1;
    currentChallengeStoryLine = -1;
    selectedLevelPackName.clear();
    lastChallengeAttempt = -1;
    mAtPreoff = false;
    mLevelAfterPreoff.clear();
    currentEvilAgentIndex = -1;
    currentEvilAgentName.clear();
    lastCollectedObjName.clear();
    mLevelList.clear();

    game2collectible = false;
    game2challenge = false;
    challenge2game = false;
    going2ChallengeScreen = false;
    going2ChallengeFromResult = false;
    tovikLevel2Challenge = false;
    changeStoryline = false;

    didExplode = false;
    stopVO = false;
    ignorePauseMenu = false;
    AllowDeviceRotation = true;
    CurrentDeviceOrientation = 2;
    currentSKU = 0;
    TargetFramerate = 1;
    desiredTextLineHeight = 21.0f;
    isTakingScreenShot = false;
    shouldIgnoreFingure = false;
    showFingerTexture = false;
    isAgentV = false;
    appWasUpdated = false;
    mHasEvent = false;
    mCurrentEventType = 0;
    minionAtlasDidExist = true;
    dialogOpen = false;

    soundOn = true;
    musicOn = true;
    voiceOn = true;
    subtitlesOn = true;

    systemLanguage = 0;
    checkForVOSKVO = false;
    finishChangingLanguage = true;

    currentAge = -1;
    aboveMinAge = false;
    // The loop variable is a reference; a plain bool would clear copies and leave the array as it
    // was.
    for (bool& feature : enabledFeatures) feature = false;

    // The base paths go too, so they must be set again after a reset before anything builds a path
    // from them.
    ContentBasePath.clear();
    UserStoreBasePath.clear();
    promotionSuffix.clear();
}

// The suffix is stored without its underscore: "Title" with suffix "Promo" gives "Title_Promo",
// and with no suffix the name comes back unchanged. It goes at the very end, so "Title.png" would
// become "Title.png_Promo"; pass names without an extension, and only once, since a second call
// appends it again.
std::string GameSettings::appendPromotion(const std::string& name) {
    if (promotionSuffix.empty()) return name;
    return name + "_" + promotionSuffix;
}

}  // namespace Tovik
