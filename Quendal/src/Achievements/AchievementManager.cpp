/*
 * Keeps the achievements of one database table in memory and writes progress back to it.
 * loadAchievements comes first: it records the key and table that later writes use, fills
 * mAchievements from the rows, then builds mAchievementMap, whose pointers lead into that
 * container. reportAchievement finds an entry through the map, changes and stores its percentage,
 * then tells listeners by broadcast and, on request, by callback. It also puts a pointer on the
 * publish list, so a reload empties list and map along with the rows.
 */
#include "Achievements/AchievementManager.h"

#include "Achievements/Message_AchievementUnlocked.h"
#include "Messaging/BroadcastManager.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

namespace Quendal {

// Indexed by AchievementDBField, so the order here has to follow that enum.
const char* const AchievementManager::AchievementDBFieldNames[ADB_FIELD_COUNT] = {
    "ID",     "Hidden",          "PreEarnedDescription", "EarnedDescription",  "Image",
    "Points", "PercentComplete", "SortingGroup",         "FacebookDescription",
};

namespace {

// The order the load query selects its columns in.
const AchievementManager::AchievementDBField kLoadColumns[] = {
    AchievementManager::ADB_ID,
    AchievementManager::ADB_HIDDEN,
    AchievementManager::ADB_PRE_EARNED_DESCRIPTION,
    AchievementManager::ADB_EARNED_DESCRIPTION,
    AchievementManager::ADB_FACEBOOK_DESCRIPTION,
    AchievementManager::ADB_IMAGE,
    AchievementManager::ADB_POINTS,
    AchievementManager::ADB_PERCENT_COMPLETE,
};
// Positions in the result row, which must match kLoadColumns entry for entry. They are not
// AchievementDBField values: FacebookDescription stands last in the name table but is selected
// fifth, so COL_SOCIAL is 4.
enum { COL_ID, COL_HIDDEN, COL_PRE_EARNED, COL_EARNED, COL_SOCIAL, COL_IMAGE, COL_POINTS, COL_PERCENT };

}  // namespace

AchievementManager* AchievementManager::getInstancePtr() {
    static AchievementManager instance;
    return &instance;
}

void AchievementManager::loadAchievements(int databaseKey, const std::string& table) {
    mDatabaseKey = databaseKey;
    mTableName = table;
    // Everything that points into the old rows goes with them.
    mAchievementMap.clear();
    mCompletedAchievementsToPublish.clear();
    mAchievements.clear();

    std::string select;
    for (AchievementDBField field : kLoadColumns) {
        if (!select.empty()) select += ", ";
        select += AchievementDBFieldNames[field];
    }
    const std::string orderBy = std::string(AchievementDBFieldNames[ADB_SORTING_GROUP]) + " ASC";
    DatabaseIterator rows(databaseKey, select, table, "", orderBy);
    while (rows.next()) _addAchievementFromRow(rows);

    // Pointers are taken only once all rows are in, because a push_back could move the elements.
    // If two rows share an ID, the later one takes the map entry.
    for (Achievement& achievement : mAchievements) mAchievementMap[achievement.mID] = &achievement;
}

void AchievementManager::_addAchievementFromRow(const DatabaseIterator& row) {
    Achievement achievement;
    achievement.mID = row.getStringAtIndex(COL_ID);
    achievement.mPreEarnedDescription = row.getStringAtIndex(COL_PRE_EARNED);
    achievement.mEarnedDescription = row.getStringAtIndex(COL_EARNED);
    achievement.mSocialDescription = row.getStringAtIndex(COL_SOCIAL);
    const std::string image = row.getStringAtIndex(COL_IMAGE);
    achievement.mImage = mImageFolder;
    // An empty or refused name leaves mImage as the bare folder. The folder is joined in here, so
    // mImageFolder must be set before loading.
    if (image.empty() || StringHelper::isSafeRelativePath(image)) {
        achievement.mImage += image;
    } else {
        // The name becomes a texture path: keep the achievement, drop the picture.
        Logger::printf("Quendal", Logger::SEV_ERROR, "Achievement %s: image name \"%s\" refused\n",
                       achievement.mID.c_str(), image.c_str());
    }
    achievement.mPoints = row.getIntAtIndex(COL_POINTS);
    achievement.mPercentComplete = row.getFloatAtIndex(COL_PERCENT);
    achievement.mHidden = row.getBoolAtIndex(COL_HIDDEN);
    mAchievements.push_back(achievement);
}

const Achievement* AchievementManager::getAchievement(const std::string& id) const {
    auto found = mAchievementMap.find(id);
    return found != mAchievementMap.end() ? found->second : nullptr;
}

// Returns true only when a known achievement's percentage changes. The comparison is exact, so
// reporting the same value twice causes no second write, message or notice.
bool AchievementManager::reportAchievement(const std::string& id, float percent, bool notify) {
    auto found = mAchievementMap.find(id);
    if (found == mAchievementMap.end()) return false;
    Achievement* achievement = found->second;
    if (achievement->mPercentComplete == percent) return false;

    achievement->mPercentComplete = percent;
    _setDBPercentComplete(id, percent);
    // Memory is updated before the broadcast, so a listener that calls getAchievement already sees
    // the new percentage.
    BroadcastManager::getInstancePtr()->messageTx(Message_AchievementUnlocked(id, percent));

    if (notify && !mNoticeCallback.isNull()) {
        // The notice lives on the stack, so the callback may use the pointer only during the call.
        AchievementNotificationParameters notice = {
            TextManager::getString("ACHIEVEMENT_UNLOCKED_PREFIX") + " " + TextManager::getString(id),
            mNoticeDuration};
        mNoticeCallback->invoke(&notice);
    }
    mCompletedAchievementsToPublish.push_back(achievement);
    return true;
}

void AchievementManager::_setDBPercentComplete(const std::string& id, float percent) {
    // The id was read back from the table, so it is bound rather than quoted
    // into the statement; a failed write leaves the new value in memory.
    const std::string set = std::string(AchievementDBFieldNames[ADB_PERCENT_COMPLETE]) + " = ?";
    // Values are bound in the order of the question marks: the percentage for SET, then the ID for
    // WHERE.
    const std::string where = std::string(AchievementDBFieldNames[ADB_ID]) + " = ?";
    if (!DatabaseManager::updateEntry(mDatabaseKey, mTableName, set, where,
                                      {DatabaseValue(percent), DatabaseValue(id)})) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Achievement %s: progress %f not written to the database\n",
                       id.c_str(), percent);
    }
}

void AchievementManager::resetAchievementProgress() {
    for (auto& entry : mAchievementMap) {
        entry.second->mPercentComplete = 0.0f;
        _setDBPercentComplete(entry.first, 0.0f);
    }
}

// Repeats the broadcast for progress already made, without touching the database, so listeners
// must accept a percentage they have heard before.
void AchievementManager::sendAchievementsToPlatform() {
    for (const auto& entry : mAchievementMap) {
        if (entry.second->mPercentComplete > 0.0f) {
            BroadcastManager::getInstancePtr()->messageTx(
                Message_AchievementUnlocked(entry.first, entry.second->mPercentComplete));
        }
    }
}

void AchievementManager::clearCompletedAchievementsToPublishToFacebook() { mCompletedAchievementsToPublish.clear(); }

}  // namespace Quendal
