// The play screen's outcome: the win and the loss, the results popup and its
// analytics, the records of the level's row, the achievements of progress
// and the reloads of a retry or the next level.
//
// Every value that comes from the catalogue or the level (file names, pack
// and level names, collectible names, challenge ids) is bound, never spliced
// into the SQL text: a collectible called "Al's lamp" is data, not syntax.

#include "Achievements/AchievementManager.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Data/SharedNames.h"
#include "Flow/ScreenSettings.h"
#include "Flow/Screen_Game.h"
#include "Flow/VoiceController.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Messaging/BroadcastManager.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Sound/SoundManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/World.h"

#include <cmath>

namespace Tovik {

using Quendal::DatabaseIterator;
using Quendal::DatabaseManager;
using Quendal::DatabaseValue;
using Quendal::DatabaseValues;
using Quendal::Logger;
using Quendal::MAIN_DATABASE_ID;
using Quendal::Property;
using Quendal::PropertyList;
using Quendal::Widget;

namespace {

const char* const kScreenGameOutcomeTag = "SVK";

// The values are indices into TK::LevelInfoColumns. They must follow any change in that table's
// order, or the queries would silently read and write other columns.
enum LevelColumn {
    LI_NAME = 1,
    LI_FILENAME = 2,
    LI_PACK_NAME = 3,
    LI_STARS = 4,
    LI_UNLOCKED = 5,
    LI_TIMES_PLAYED = 6,
    LI_TIMES_FINISHED = 7,
    LI_PAR_TIME = 8,
    LI_BEST_SCORE = 9,
    LI_COLLECTIBLE_FOUND = 10,
    LI_PLAY_TIME = 11,
    LI_TIMES_RETRIED = 12,
    LI_IGNORE_IN_STAR_COUNT = 13,
    LI_IS_BONUS = 18,
};
const std::string& level(LevelColumn column) { return TK::LevelInfoColumns[column]; }
// Builds a column name followed by a placeholder. It serves as a condition in the WHERE clauses
// and once as the assignment that stores the collectible.
std::string levelIs(LevelColumn column) { return level(column) + "=?"; }

// These accessors index the tables in TK in the same way. The collectible columns are used for
// both CollectibleInfo and AgentsCollectibleInfo, so the two tables have to share those names.
const std::string& collectibleId() { return TK::CollectibleInfoColumns[0]; }
const std::string& collectibleUnlocked() { return TK::CollectibleInfoColumns[1]; }
const std::string& collectibleBaseName() { return TK::CollectibleInfoColumns[6]; }
const std::string& evilBasename() { return TK::EvilObjectInfoColumns[1]; }
const std::string& evilUnlocked() { return TK::EvilObjectInfoColumns[4]; }
const std::string& challengeId() { return TK::ChallengeInfoColumns[0]; }
const std::string& challengeCompleted() { return TK::ChallengeInfoColumns[2]; }
const std::string& challengeTimesPlayed() { return TK::ChallengeInfoColumns[5]; }
const std::string& challengeTimesCompleted() { return TK::ChallengeInfoColumns[6]; }

const char* const kBonusPack = "LP_BONUS";

// The win sounds of the hero stories by stars: fewer than 2, 2, 3.
int winSoundGroup(int storyline, int stars) {
    // Storyline 1002 with 3 stars gives 133 + 2 = 135. With no stars the inner max turns -1 into
    // 0, so the base group is used.
    const int base = storyline == 1002 ? 133 : 130;
    return base + std::min(2, std::max(0, stars - 1));
}

void report(const std::string& id) { Quendal::AchievementManager::getInstancePtr()->reportAchievement(id, 100, true); }

}  // namespace

// LevelInfo stores file names without their extension, while mLevelPath carries it. Every lookup
// by file name has to go through this key.
std::string Screen_Game::_levelFileKey() const { return Quendal::StringHelper::removeExtension(mLevelPath); }

// False while there is no world, so it can be asked during a restart.
bool Screen_Game::_isBonusLevel() const { return mWorld != nullptr && mWorld->mBonusLevel; }

// Broadcasts one game event. The type is left out when empty and the message when null, and the
// level goes out counted from one.
void Screen_Game::_sendAnalytics(const std::string& action, const std::string& type, const Property* message) {
    Quendal::Message event(Quendal::MC_GENERAL, MID_LogAnalyticsEvent);
    PropertyList& p = event.mProperties;
    p.setValueForKey("Event", "game_action");
    p.setValueForKey("player_id", "NULL");
    p.setValueForKey("context", GameSettings::currentLevelPackName);
    p.setValueForKey("action", action);
    if (!type.empty()) p.setValueForKey("type", type);
    p.setValueForKey("level", GameSettings::currentLevelIndex + 1);
    if (message != nullptr) p.setValueForKey("message", *message);
    Quendal::BroadcastManager::getInstancePtr()->messageTx(event);
}

void Screen_Game::_gameWon() {
    // update calls this each frame while the state reports a win. The results push sets
    // mOutcomeTime back to zero, so mHasWon is needed to keep the win from starting again.
    if (mOutcomeTime != 0.0f || mHasWon) return;
    const int storyline = GameSettings::currentStoryline;
    // Storyline 1001 takes no part here: its draw layers stay as they are and no win sound is
    // played.
    if (storyline == 1002 || storyline == 1000) {
        if (storyline == 1002) {
            mWorld->mAgentDrawLayer = 0;
        } else {
            mWorld->mHeroDrawLayer = 0;
        }
        Quendal::SoundManager::getInstancePtr()->playSoundFromGroup(winSoundGroup(storyline, mStars), 1.0f, 1.0f);
    }
    mHasWon = true;
    mHintFade = 0.25f;
    if (!mCameFromEditor) {
        if (Widget* pause = _widget(200)) pause->setEnabled(false);
        if (Widget* banner = _widget(mBannerWidgetId)) banner->setEnabled(false);
    }
}

// Starts the loss once, with the same guard against repeated calls as _gameWon. It hides the
// slider, turns the camera to the character and disables the buttons, so that neither a pause nor
// a retry by 210 interferes.
void Screen_Game::_gameLost() {
    if (mOutcomeTime != 0.0f || mHasLost) return;
    mSliderShown = false;
    _focusOnCharacter(true);
    // Only presses made after the latest loss count towards the persistence achievement.
    mRetryPressCount = 0;
    mHasLost = true;
    mFailAnimationDone = true;
    mIsTalking = false;
    for (int id : {210, 200, mBannerWidgetId}) {
        if (Widget* w = _widget(id)) w->setEnabled(false);
    }
}

// Records the finished level, works out the scores and hands both to the results screen. The steps
// are ordered around _updateDatabase, which overwrites the old records and clears the counters
// that the results still need.
void Screen_Game::_pushLevelResultsScreen() {
    // Has to come before the database update, which adds this count to the row's finishes.
    ++mFinishCount;
    int previousStars = 0;
    std::string previousFound;
    const bool challenge = mChallengeRow.played;
    // The old stars and collectible must be read before the update replaces them, or nothing could
    // ever look like a first time. A challenge has no such lookup and keeps the empty defaults.
    if (!challenge) {
        DatabaseIterator rows(MAIN_DATABASE_ID, level(LI_STARS) + "," + level(LI_COLLECTIBLE_FOUND), "LevelInfo",
                              levelIs(LI_FILENAME), DatabaseValues{DatabaseValue(_levelFileKey())});
        while (rows.next()) {
            previousStars = rows.getIntAtIndex(0);
            previousFound = rows.getStringAtIndex(1);
        }
    }
    // The flush clears the counters and the collectible's name is kept for
    // the results, so the play time is taken first.
    const float playTime = mPlayTime;
    const std::string collected = mCollectedName;
    if (challenge) {
        _updateDatabaseChallengeInfo();
    } else {
        _updateDatabase(true);
    }
    // Runs after the level's own row has been written, so the finish is on record by then.
    GameSettings::unlockNextLevel();

    GameState* state = mWorld->mGameState;
    const int overflow = state != nullptr ? state->getGoalOverflow() : 0;
    // The entries are time, stars, overflow and, as _updateDatabase uses it, the total at index 3.
    // On the normal path mParTime was just refreshed from the row.
    const std::vector<int> scores = GameSettings::calculateScores(int(playTime), mParTime, mStars, overflow);

    PropertyList results;
    results.setValueForKey("ScoreTime", scores[0]);
    results.setValueForKey("ScoreStars", scores[1]);
    results.setValueForKey("ScoreOverflow", scores[2]);
    results.setValueForKey("Stars", mStars);
    // Cuts towards zero: a par of 60 and a time of 47.5 give 12, and a time of 62.5 gives -2, so a
    // slow run yields a negative bonus.
    results.setValueForKey("BonusTime", int(std::trunc(float(mParTime) - playTime)));
    results.setValueForKey("IsHighScore", mIsNewBestScore ? 1 : 0);
    results.setValueForKey("IsBonus", _isBonusLevel() ? 1 : 0);
    results.setValueForKey("IsSecret", GameSettings::currentLevelIsSecret ? 1 : 0);
    // True only when the record held fewer than three stars and this run earned three.
    results.setValueForKey("IsFirstTrignome", previousStars < 3 && mStars == 3 ? 1 : 0);
    // An empty string and "0" both mean that nothing was found in this level before.
    const bool firstFound = (previousFound.empty() || previousFound == "0") && !collected.empty();
    results.setValueForKey("IsFirstCollectible", firstFound ? 1 : 0);
    results.setValueForKey("LocationTag", mWorld->getWorldlocationTag());
    if (GameSettings::currentStoryline == 1001) {
        results.setValueForKey("EvilAgentName", GameSettings::currentEvilAgentName);
    }
    if (GameSettings::currentLevelIsSecret || _isBonusLevel()) results.setValueForKey("AttemptPackUnlock", 0);
    if (!collected.empty()) results.setValueForKey("CollectibleID", collected);
    results.setValueForKey("TovikHeadUp", mTovikHeadUp ? 1 : 0);

    if (!collected.empty()) {
        const Property name(collected);
        _sendAnalytics("success", "collectible", &name);
    }
    const Property starScore(scores[1]);
    _sendAnalytics("success", "score_stars", &starScore);
    const Property timeScore(scores[0]);
    _sendAnalytics("success", "score_time", &timeScore);
    // Storyline 1001 sends no overflow score, although the value is still part of the results.
    if (GameSettings::currentStoryline != 1001) {
        const Property overflowScore(scores[2]);
        _sendAnalytics("success", "score_overflow", &overflowScore);
    }

    // A level tried from the editor opens no results screen and reports no achievements. It only
    // writes its outcome into label 110.
    if (!mCameFromEditor) {
        if (GameSettings::currentStoryline == 1000) {
            _checkProgressAchievements();
            // Takes the saved time, because the database update has already set mPlayTime to zero.
            _checkOneTimeAchievements(playTime);
            mWorld->checkOneTimeAchievements();
        }
        ScreenSettings::goLevelResults(results);
    } else if (auto* label = dynamic_cast<Quendal::Widget_Label*>(_widget(110))) {
        label->mTextColor = Quendal::Color::White;
        label->mVisible = true;
        // The overflow is what came in beyond the goal, so 3 too many reads as 23/20.
        label->setText("LEVEL WON! (" + std::to_string(overflow + 20) + "/20)");
    }
    // Together with mSuspended this ends the outcome sequence, so update does not push the results
    // a second time. regainedTop lifts the suspension.
    mOutcomeTime = 0.0f;
    mSuspended = true;
    mResultsPushed = true;
}

// Adds the counters to the level's row and then zeroes them, so a later flush adds only what is
// new. With won set it also stores stars, best score and collectible.
void Screen_Game::_updateDatabase(bool won) {
    mIsNewBestScore = false;
    // Without a path there is no row to write to. Returning here leaves the counters untouched, so
    // they go to the first level that is set.
    if (mLevelPath.empty()) return;
    const std::string where = levelIs(LI_FILENAME);
    const DatabaseValues key{DatabaseValue(_levelFileKey())};
    DatabaseManager::updateEntryViaAddition(MAIN_DATABASE_ID, "LevelInfo", level(LI_TIMES_PLAYED), mLoadCount, where,
                                            key);
    DatabaseManager::updateEntryViaAddition(MAIN_DATABASE_ID, "LevelInfo", level(LI_TIMES_FINISHED), mFinishCount,
                                            where, key);
    // Whole seconds are stored, so 47.9 adds 47.
    DatabaseManager::updateEntryViaAddition(MAIN_DATABASE_ID, "LevelInfo", level(LI_PLAY_TIME), int(mPlayTime), where,
                                            key);
    DatabaseManager::updateEntryViaAddition(MAIN_DATABASE_ID, "LevelInfo", level(LI_TIMES_RETRIED), mRetryCount,
                                            where, key);
    if (won) {
        // Keeps the better result: two stars do not replace a recorded three.
        DatabaseManager::updateEntryWithLargestValue(MAIN_DATABASE_ID, "LevelInfo", level(LI_STARS), mStars, where,
                                                     key);
        mParTime = 0;
        {
            // The braces end the iterator's life before the writes that follow. Without a row the
            // par time stays 0.
            DatabaseIterator row(MAIN_DATABASE_ID, level(LI_PAR_TIME), "LevelInfo", where, key);
            if (row.next()) mParTime = row.getIntAtIndex(0);
        }
        GameState* state = mWorld != nullptr ? mWorld->mGameState : nullptr;
        const int overflow = state != nullptr ? state->getGoalOverflow() : 0;
        // Must be worked out before mPlayTime is cleared at the end. The return of the update
        // below tells whether the total beat the recorded best.
        const int total = GameSettings::calculateScores(int(mPlayTime), mParTime, mStars, overflow)[3];
        mIsNewBestScore = DatabaseManager::updateEntryWithLargestValue(MAIN_DATABASE_ID, "LevelInfo",
                                                                       level(LI_BEST_SCORE), total, where, key);

        if (!mCollectedName.empty()) {
            const DatabaseValues name{DatabaseValue(mCollectedName)};
            const std::string unlocked = "=1";
            // Each storyline keeps its collectibles in a table of its own. The row is found by the
            // collected name, which is bound once and shared by the three branches.
            switch (GameSettings::currentStoryline) {
                case 1001:
                    DatabaseManager::updateEntry(MAIN_DATABASE_ID, "EvilObjectInfo", evilUnlocked() + unlocked,
                                                 evilBasename() + "=?", name);
                    GameSettings::lastCollectedObjName = mCollectedName;
                    break;
                case 1002:
                    DatabaseManager::updateEntry(MAIN_DATABASE_ID, "AgentsCollectibleInfo",
                                                 collectibleUnlocked() + unlocked, collectibleBaseName() + "=?",
                                                 name);
                    break;
                default:
                    DatabaseManager::updateEntry(MAIN_DATABASE_ID, "CollectibleInfo",
                                                 collectibleUnlocked() + unlocked, collectibleBaseName() + "=?",
                                                 name);
                    break;
            }
            // Two placeholders are filled in the order they stand in the statement: the
            // collectible's name for the assignment, then the file key for the condition.
            DatabaseManager::updateEntry(MAIN_DATABASE_ID, "LevelInfo", levelIs(LI_COLLECTIBLE_FOUND), where,
                                         DatabaseValues{DatabaseValue(mCollectedName), DatabaseValue(_levelFileKey())});
        }
    }
    mLoadCount = mFinishCount = mRetryCount = 0;
    mPlayTime = 0.0f;
}

// The counterpart of _updateDatabase for a challenge. The table follows the storyline kept in
// mChallengeRow and not the current setting, which may already belong to another level.
void Screen_Game::_updateDatabaseChallengeInfo() {
    const char* table = mChallengeRow.storyline == 1002 ? "AgentsChallengeInfo" : "ZorbChallengeInfo";
    const std::string where = challengeId() + "=?";
    const DatabaseValues id{DatabaseValue(mChallengeRow.id)};
    DatabaseManager::updateEntryViaAddition(MAIN_DATABASE_ID, table, challengeTimesPlayed(), mLoadCount, where, id);
    DatabaseManager::updateEntryViaAddition(MAIN_DATABASE_ID, table, challengeTimesCompleted(), mFinishCount, where,
                                            id);
    // Written only after a finish. A run that was given up leaves the mark as it was, so a
    // completed challenge stays completed.
    if (mFinishCount > 0) DatabaseManager::updateEntry(MAIN_DATABASE_ID, table, challengeCompleted() + "=1", where, id);
    mLoadCount = mFinishCount = 0;
}

// Saves what a level has gathered when it is left without going through the results. won is false,
// so stars, score and collectible stay untouched.
void Screen_Game::_flushCounters() {
    if (mChallengeRow.played) {
        _updateDatabaseChallengeInfo();
    } else {
        _updateDatabase(false);
    }
}

// Switches to another level. Setting the same path again changes nothing and lets the counters run
// on.
void Screen_Game::_setLevel(const std::string& levelPath) {
    if (levelPath == mLevelPath) return;
    // Has to come first: mLevelPath and mChallengeRow still name the level that the counters
    // belong to, and the lines below replace both.
    _flushCounters();
    mLevelPath = levelPath;
    // A copy, because GameSettings can move on to the next challenge before this level's counters
    // are written.
    mChallengeRow = {.played = GameSettings::currentLevelIsChallenge,
                     .id = GameSettings::currentLevelChallengeID,
                     .storyline = GameSettings::currentChallengeStoryLine};
}

// Goes through all rows of the current pack. One row without a finish withholds the first
// achievement, and the second needs three stars per row on average, 30 for a pack of ten.
void Screen_Game::_checkProgressAchievements() {
    const std::string& pack = GameSettings::currentLevelPackName;
    DatabaseIterator rows(MAIN_DATABASE_ID, level(LI_TIMES_FINISHED) + "," + level(LI_STARS), "LevelInfo",
                          levelIs(LI_PACK_NAME), DatabaseValues{DatabaseValue(pack)});
    int count = 0;
    int stars = 0;
    bool allFinished = true;
    while (rows.next()) {
        ++count;
        if (rows.getIntAtIndex(0) <= 0) allFinished = false;
        stars += rows.getIntAtIndex(1);
    }
    // A pack without rows is not finished: there is nothing to have played.
    if (count == 0) return;
    if (allFinished) report("ACH_" + pack);
    if (stars >= 3 * count) report("ACH_TRIGNOME_" + pack);
}

// Runs after the database update, so its queries already include the level just finished.
void Screen_Game::_checkOneTimeAchievements(float playTime) {
    if (GameSettings::currentLevelPackIndex == TK::QUICKFINISH_ACHIEVEMENT_LEVEL_PACK_INDEX &&
        GameSettings::currentLevelIndex == TK::QUICKFINISH_ACHIEVEMENT_LEVEL_INDEX &&
        GameSettings::currentStoryline == TK::QUICKFINISH_ACHIEVEMENT_STORYLINE &&
        playTime <= TK::QUICKFINISH_ACHIEVEMENT_TIME) {
        report("ACH_QUICK_FINISH");
    }

    const int total = DatabaseManager::numResults(MAIN_DATABASE_ID, collectibleId(), "CollectibleInfo", "");
    const int found =
        DatabaseManager::numResults(MAIN_DATABASE_ID, collectibleId(), "CollectibleInfo", collectibleUnlocked() + "=1");
    // The check on the total keeps an empty table, where 0 equals 0, from counting as complete.
    if (total > 0 && found == total) report("ACH_ALL_FILES");
    if (found > 9) report("ACH_TEN_FILES");
    // Tests for exactly one, so it is reported only while a single file is unlocked.
    if (found == 1) report("ACH_FIRST_FILE");

    int timesPlayed = 0;
    {
        DatabaseIterator row(MAIN_DATABASE_ID, level(LI_TIMES_PLAYED), "LevelInfo", levelIs(LI_NAME),
                             DatabaseValues{DatabaseValue(GameSettings::currentLevelName)});
        if (row.next()) timesPlayed = row.getIntAtIndex(0);
    }
    // Either many retry presses or seven recorded plays of this level will do. The plays are
    // looked up by level name here, not by file key.
    if (mRetryPressCount >= TK::RETRY_ACHIEVEMENT_PRESSED_COUNT || timesPlayed >= 7) report("ACH_PERSISTENCE");

    // One unlocked level earns the first bonus achievement. The second needs every row finished,
    // and at least one row, so an empty pack does not earn it.
    int bonusRows = 0;
    bool bonusUnlocked = false;
    bool bonusUnfinished = false;
    {
        DatabaseIterator rows(MAIN_DATABASE_ID, level(LI_UNLOCKED) + "," + level(LI_TIMES_FINISHED), "LevelInfo",
                              levelIs(LI_PACK_NAME), DatabaseValues{DatabaseValue(kBonusPack)});
        while (rows.next()) {
            ++bonusRows;
            if (rows.getIntAtIndex(0) > 0) bonusUnlocked = true;
            if (rows.getIntAtIndex(1) <= 0) bonusUnfinished = true;
        }
    }
    if (bonusUnlocked) report("ACH_ONE_BONUS");
    if (bonusRows > 0 && !bonusUnfinished) report("ACH_ALL_BONUSES");
    // Used up by the check above, so the next level starts its own count.
    mRetryPressCount = 0;
}

// Replaces any running fade with a new one. This class owns the fade: it is deleted here or in
// update when it is done. The pointer stays null if the loader supplies no transition.
void Screen_Game::_startRestartFade(float duration) {
    delete mRestartFade;
    Quendal::TransitionLoaderParameters fade;
    fade.id = Quendal::TT_FADE;
    Quendal::TransitionLoader::transitionFromNameDefault(&fade);
    mRestartFade = fade.transition;
    if (mRestartFade != nullptr) mRestartFade->setup(duration, PropertyList());
    // Left over from an earlier fade, the flag would make the next update rebuild the level before
    // the new fade has covered the screen.
    mRestartCovered = false;
}

// Only prepares the retry and starts the fade. The world is deleted and loaded again in update
// once the screen is covered, using the unchanged mLevelPath.
void Screen_Game::replayLevel(bool quickly) {
    VoiceController* voices = VoiceController::getInstancePtr();
    if (voices->voiceIsPlaying()) voices->stopVoices();
    mLevelActive = false;
    mFirstAttempt = false;
    // Added to the row's retries by the next _updateDatabase.
    ++mRetryCount;
    mSuspended = false;
    _startRestartFade(quickly ? 0.25f : 0.01f);
    // A fail line keeps playing over the retry.
    if (!mHasLost) voices->stopVoices();
    mIsReplay = true;
}

// Moves on to the next level of the pack, or to the payoff after the last one. As with a retry,
// the load itself happens in update under the fade. Before that, GameSettings and mLevelPath must
// both name the new level.
void Screen_Game::nextLevel(bool withFade, bool) {
    mLevelActive = false;
    mFirstAttempt = true;
    mLevelRequirements = "";
    // The end of the pack leaves for another screen and returns before any fade starts or the path
    // changes. Storyline 1002 has an intro before the payoff of its first pack.
    if (GameSettings::onLastLevelInPack()) {
        if (GameSettings::currentStoryline == 1002 && GameSettings::currentLevelPackIndex == 0) {
            ScreenSettings::goPayoffIntro(0);
        } else {
            ScreenSettings::goPayoff(GameSettings::currentLevelPackIndex);
        }
        return;
    }
    if (GameSettings::currentLevelName == "NULL") return;
    // The level on screen is left here, with what it counted; the reload
    // under the fade counts the next one.
    std::string next;
    // An index of -1 means that the level has no place in a pack's order, so GameSettings is asked
    // for the path instead of the table.
    if (GameSettings::currentLevelIndex == -1) {
        next = mLevelPath;  // kept when there is no next
        GameSettings::getNextLevelPath(next);
    } else {
        GameSettings::unlockNextLevel();
        // The pack's levels play in ID order; without ORDER BY SQLite may
        // hand the rows back in any order.
        DatabaseIterator rows(MAIN_DATABASE_ID,
                              level(LI_NAME) + ", " + level(LI_FILENAME) + ", " + level(LI_PAR_TIME) + ", " +
                                  level(LI_IGNORE_IN_STAR_COUNT) + ", " + level(LI_IS_BONUS),
                              "LevelInfo", levelIs(LI_PACK_NAME), TK::LevelInfoColumns[0] + " ASC",
                              DatabaseValues{DatabaseValue(GameSettings::currentLevelPackName)});
        // Rows are counted from zero: after the level with index 4 the loop skips rows 0 to 4 and
        // takes the sixth row.
        const int wanted = GameSettings::currentLevelIndex + 1;
        int index = 0;
        std::string fileName;
        while (rows.next()) {
            if (index++ != wanted) continue;
            GameSettings::currentLevelName = rows.getStringAtIndex(0);
            fileName = rows.getStringAtIndex(1);
            GameSettings::mCurrentLevelFileName = fileName;
            GameSettings::currentLevelIndex = wanted;
            // The table holds the bare name, so the extension is added for loading. _levelFileKey
            // takes it off again for queries.
            next = fileName + ".png";
            break;
        }
        if (next.empty()) {
            Logger::printf(kScreenGameOutcomeTag, Logger::SEV_WARN, "pack '%s' has no level after %d\n",
                           GameSettings::currentLevelPackName.c_str(), wanted - 1);
        }
        GameSettings::getChallengeAvailability(-1, fileName);
        if (Widget* banner = _widget(mBannerWidgetId)) {
            // Ids below 1 stand for no challenge, and the banner is hidden.
            if (GameSettings::currentLevelChallengeID < 1) {
                banner->mVisible = false;
            } else {
                banner->mVisible = true;
                // A home of (0, 0) is taken as not set, and the banner's present position is used.
                // The start lies one and a half banner heights away in Y, so a banner 40 high is
                // offset by 60.
                mBannerEnd = (mBannerHome.X == 0.0f && mBannerHome.Y == 0.0f) ? banner->getLocalPosition() : mBannerHome;
                mBannerStart = mBannerEnd + Quendal::Vector2(0.0f, 1.5f * banner->getSize().Y);
                mBannerTime = -1.0f;
            }
        }
    }
    // Saves the counters of the level being left before taking the new path. It has to run before
    // the covered fade makes update load from mLevelPath.
    _setLevel(next);
    // Without a fade a tiny duration is used and not none, so the reload still takes the same path
    // through update.
    _startRestartFade(withFade ? TK::DEFAULT_TRANSITION_FADE_LENGTH : 0.001f);
    mSuspended = false;
    mSliderShown = false;
    _setWidgetVisible(110, false);
}

}  // namespace Tovik
