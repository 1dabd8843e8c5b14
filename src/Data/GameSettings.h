#pragma once

#include "Text/Language.h"

#include <list>
#include <string>
#include <vector>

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

    // Persisted settings (GameSettingsStored.cpp): rows of the Settings and
    // PlayerData tables of database 1000. A reader that finds no row returns
    // the default named; a write to a missing row changes nothing.
    static void loadSettings();  // does nothing; kept for the shell's start-up
    static bool getCloudSyncSetting();  // false without a row
    static void setCloudSyncSetting(bool on);
    static bool hasPromptedForCloudSync();  // false without a row
    static void setPromptedForCloudSync(bool prompted);
    static int getAllowFacebookPublishing();  // -1: not asked, or no row
    static void setAllowFacebookPublishing(int allow);
    // The villain and agents story packs: 1 needs download, 2 installed, 0
    // without a row.
    static int getZorbPackStateInDB();
    static int getAgentsPackStateInDB();
    // Adds the row when it is missing.
    static void setZorbPackStateInDB(int state);
    static void setAgentsPackStateInDB(int state);
    // The value of a PlayerData (EventName, EventValue) or Settings (Name,
    // Value) row, the row added when it is missing; both bound.
    static void writeOrAddPlayerValue(const char* name, int value);
    static void writeOrAddSetting(const char* name, int value);
    // A Settings row's value, or fallback without the row.
    static int readSetting(const char* name, int fallback);

    // Level catalogue (GameSettingsLevels.cpp), asked of database 1000 afresh
    // on every call. Level files are virtual paths without extension, as the
    // catalogue's Filename. Positions count from 0: a pack's among the listed
    // packs of its storyline (ID 0 and above, IsLevelPack 1, in ID order), a
    // level's among its pack's levels in ID order.

    // "1-2": pack and level position + 1 around the localised "DASH"; a bonus
    // level shows the localised "BONUS_LEVEL_ABR" for the pack; withLevelWord
    // puts the localised "LEVEL" in front. Empty when a position is -1.
    static std::string levelShorthand(int packPosition, int levelPosition, int ignored, bool bonus,
                                      bool withLevelWord);
    // The same label found from the catalogue; "ERR" when the level or its
    // pack is missing.
    static std::string levelShorthand(const std::string& levelFile, bool withLevelWord);
    // Without a level row no output is touched; without its pack row only
    // the level's own outputs are. packPosition is -1 for a pack that is not
    // listed.
    static void packAndLevelInfoFromLevelFilename(const std::string& levelFile, std::string& packName,
                                                  int& packPosition, std::string& packSocialName,
                                                  std::string& levelName, int& levelPosition, int& storyline,
                                                  bool& isBonus, bool& isSecret, bool& unlocked);
    // The storyline of the level's pack, -1 when the level or its pack is
    // not listed.
    static int storylineFromLevelFilename(const std::string& levelFile);
    // Localised "title: subtitle" of the index-th pack (ID 0 and above) of
    // the storyline, "BAD INDEX!" when there is none.
    static std::string getChapterTitle(int index, int storyline);
    // Localised "title: subtitle" of the pack, empty when it is missing. The
    // separator is " : " in FRENCH_PAL.
    static std::string getChapterTitle(const std::string& packName);
    // The gallery texture of a collectible of the current storyline, -1 when
    // there is none.
    static int getCollectibleTextureIndex(const std::string& baseName);
    // The icon picture a collectible's own row names (its IconTexture), empty
    // when the current storyline keeps no such row for it. Rows outnumber
    // the texture indices, so two finds may share an index; the row is the
    // one place that tells them apart.
    static std::string getCollectibleIconTexture(const std::string& baseName);

    // The next level along the current pack (currentLevelPackName, after
    // currentLevelIndex): its file (empty past the pack's last level), and
    // whether finishing this level opens it. Levels of Type 2 never open
    // this way, Type 1 only while Available.
    static void getNextLevelPath(std::string& levelFile);
    static bool unlockNextLevel();
    static bool nextLevelUnlockable();
    static bool onLastLevelInPack();
    static bool onLastPackInStory();

    // Stars won and possible, over the counted levels (IgnoreInStarCount 0)
    // of a storyline's listed packs or of one pack. A storyline without
    // listed packs holds none.
    static int getStarCount(int storyline);
    static int getTotalStarCount(int storyline);
    static int getTotalLevelCount(int storyline, bool unused);
    static int getStarCountForChapter(const std::string& packName);
    static int getTotalStarCountForChapter(const std::string& packName);
    static int getLevelCountForChapter(const std::string& packName);

    // Time score, star score, overflow score and their total.
    static std::vector<int> calculateScores(int elapsed, int par, int stars, int overflow);

    // Level launch. Every way into a level goes through these two: they fill
    // the current-level members from the catalogue, decide whether the level
    // may be played, put the story's pre-level show in front of its first
    // level and hand the level to the play screen. Defined with the screen
    // flow (src/Flow/GameSettingsLaunch.cpp), which they drive. A level file
    // the catalogue does not hold is refused (logged) and changes nothing.
    static void goPlayLevel(const std::string& levelFile, bool playIfLocked, int challengeId);
    static void goPlayPack(const std::string& packName, int packPosition, bool& wentToLevelSelect);
    // The play screen calls it when a level has loaded: asks the shell for
    // the level's social likes.
    static void levelStarted();

    // Challenges (GameSettingsChallenges.cpp). The villain story's table is
    // asked first; an id is looked up in both tables, a level name with id -1.
    static bool getChallengeAvailability(int id, const std::string& levelName);
    static std::string getChallengeRequirements(int id, const std::string& levelName);
    // Whether either table holds the id; the outputs are left as they were without it.
    static bool getChallengeInfo(int id, bool& available, std::string& levelName, std::string& requirements);
    static std::string getChallengeDescription(int id, bool& available);  // "ERR" without a row

    // Languages, sound, fonts and atlases (GameSettingsAssets.cpp).
    static void setCurrentLanguage(Quendal::Language language);
    // The language after the current one in mLanguageList, wrapping; the
    // first for a language not in it.
    static void nextLanguage();
    static void setLanguageInDB();
    static bool languageIsSupported(Quendal::Language& language);
    // Restarts the sound manager and applies the stored audio switches; a
    // failed start changes nothing.
    static void reinitializeSoundManager();
    // Registers the fonts and inline glyphs of the current language, unless
    // the registered fonts already have its face. Defined with the
    // notification layer it refreshes (src/Flow/GameSettingsFonts.cpp).
    static void reloadGameFonts();
    // soundOn, musicOn, voiceOn and subtitlesOn, and the three volumes, from
    // their Settings rows (on without a row), as the title menu reads them;
    // after the database was replaced under a running game
    // (src/Flow/GameSettingsSwitches.cpp).
    static void reloadStoredSwitches();
    static void loadEvilMinionAtlases();
    // The file-exists answer of loadEvilMinionAtlases.
    static void loadEvilMinionAtlasesAtlasExistsCallback(void* data);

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
    static int currentSKU;  // the edition, set by the shell at start-up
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
