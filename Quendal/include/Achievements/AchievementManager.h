#pragma once

#include "Achievements/Achievement.h"
#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

#include <map>
#include <string>
#include <vector>

namespace Quendal {

class DatabaseIterator;

// The game's achievements, loaded from a table of the game database. Progress
// is written through to the database at once and announced on the message
// bus (Message_AchievementUnlocked) for the platform's achievement service.
class AchievementManager {
public:
    // Columns of the achievements table.
    enum AchievementDBField {
        ADB_ID = 0,
        ADB_HIDDEN,
        ADB_PRE_EARNED_DESCRIPTION,
        ADB_EARNED_DESCRIPTION,
        ADB_IMAGE,
        ADB_POINTS,
        ADB_PERCENT_COMPLETE,
        ADB_SORTING_GROUP,
        ADB_FACEBOOK_DESCRIPTION,
        ADB_FIELD_COUNT,
    };
    static const char* const AchievementDBFieldNames[ADB_FIELD_COUNT];

    // Handed to the notice callback on an unlock.
    struct AchievementNotificationParameters {
        std::string text;
        float duration;
    };

    static AchievementManager* getInstancePtr();

    // Replaces whatever was loaded before with the table's rows, sorted by
    // their sorting group.
    void loadAchievements(int databaseKey, const std::string& table);

    // Stores a changed percentage (memory and database), broadcasts it and,
    // with notify, raises the unlock notice. False for an unknown id or an
    // unchanged percentage; then nothing is sent.
    bool reportAchievement(const std::string& id, float percent, bool notify);
    void resetAchievementProgress();
    // Announces again every achievement with progress, for a platform service
    // that needs to be told after signing in.
    void sendAchievementsToPlatform();
    void clearCompletedAchievementsToPublishToFacebook();

    // In load order.
    const std::vector<Achievement>& getAchievements() const { return mAchievements; }
    // Null for an id that was not loaded.
    const Achievement* getAchievement(const std::string& id) const;
    // The table by id, in ascending id order (the developer's achievements
    // test pages through it in that order).
    const std::map<std::string, Achievement*>& getAchievementMap() const { return mAchievementMap; }
    // How long the unlock notice stays up, passed with every notice.
    float getNoticeDuration() const { return mNoticeDuration; }
    void setNoticeDuration(float seconds) { mNoticeDuration = seconds; }
    // Reported since the last clear, in the order reported.
    const std::vector<Achievement*>& getCompletedAchievementsToPublishToFacebook() const {
        return mCompletedAchievementsToPublish;
    }

    std::string mImageFolder;
    SharedPtr<Callback> mNoticeCallback;

private:
    AchievementManager() = default;

    void _setDBPercentComplete(const std::string& id, float percent);
    void _addAchievementFromRow(const DatabaseIterator& row);

    // Points into mAchievements, which therefore never grows after a load.
    std::map<std::string, Achievement*> mAchievementMap;
    std::vector<Achievement> mAchievements;
    int mDatabaseKey = -1;
    std::string mTableName;
    float mNoticeDuration = 3.0f;
    std::vector<Achievement*> mCompletedAchievementsToPublish;
};

}  // namespace Quendal
