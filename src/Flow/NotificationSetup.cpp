/*
 * Wires the notification layer into its callbacks and fills it with notice kinds.
 * setUpNotificationsAndVoice hooks the layer up first, empties it, then creates each kind, runs it
 * through configure and hands it to addNotification, and ends with setUpVoice. configure gives
 * both kinds the same entrance, and setUpVoice walks the threshold table row by row.
 */
#include "Flow/NotificationSetup.h"

#include "Achievements/AchievementManager.h"
#include "Flow/HDAssetsNotification.h"
#include "Flow/Notification.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/VoiceController.h"
#include "Math/CurveManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Callback.h"
#include "World/GameConstants.h"

namespace Tovik {

namespace {

const char* const kScaleCurve = "/Tovik/Curves/zero_to_one_with_bounce.xml";
const char* const kColorCurve = "/Tovik/Curves/ease_in_out.xml";
const float kNoticeClockSpeed = 2.0f;

// Both kinds enter alike: they grow in with a bounce while fading up, and
// leave by playing that backwards.
void configure(Notification& notice) {
    Quendal::CurveManager* curves = Quendal::CurveManager::getManager();
    Notification::NotificationTransitionBehavior& in = notice.mInBehavior;
    curves->getCurve(&in.mScaleX, kScaleCurve);
    curves->getCurve(&in.mScaleY, kScaleCurve);
    curves->getCurve(&in.mColorFactor, kColorCurve);
    in.mStartPosition = Quendal::Vector2(0.0f, 0.0f);
    in.mBaseScale = Quendal::Vector2(1.0f, 1.0f);
    in.mBackgroundColor = Quendal::Color::White;
    in.mTextColor = Quendal::Color::White;
    // Comes after the getCurve calls, since the length is the latest last-key time over the curves
    // that are set; run earlier on a new notice it would be 0.
    in.calcTransitionLength();
    // A fresh behaviour holds no curves and a length of 0, and the assignment also drops any
    // curves the notice had before.
    notice.mOutBehavior = Notification::NotificationTransitionBehavior();
    notice.mClockSpeed = kNoticeClockSpeed;
}

struct ThresholdRange {
    int type;
    int min;
    int max;
};

const ThresholdRange kBootThresholds[] = {
    {.type = TK::VL_LevelIntro, .min = 3, .max = 6},
    {.type = TK::VL_LevelWin, .min = 2, .max = 4},
    {.type = TK::VL_LevelFail, .min = 4, .max = 8},
    {.type = TK::VL_IdleBark, .min = 1, .max = 1},
    {.type = TK::VL_LevelIntro_Bonus, .min = 1, .max = 1},
    {.type = TK::VL_LevelWin_Bonus, .min = 1, .max = 1},
    {.type = TK::VL_LevelFail_Bonus, .min = 1, .max = 1},
};

}  // namespace

void setUpNotificationsAndVoice() {
    NotificationSingleton* layer = NotificationSingleton::getInstancePtr();
    Quendal::ScreenManager::mPostUpdateCallback = Quendal::makeCallback(layer, &NotificationSingleton::update);
    Quendal::ScreenManager::mPostDrawCallback = Quendal::makeCallback(layer, &NotificationSingleton::draw);
    Quendal::ScreenManager::mTouchFirstResponderCallback =
        Quendal::makeCallback(layer, &NotificationSingleton::touchFirstResponder);
    Quendal::AchievementManager::getInstancePtr()->mNoticeCallback =
        Quendal::makeCallback(layer, &NotificationSingleton::notifyAchievement);
    layer->registerForSubtitles();

    // Must come before the registrations: addNotification refuses a name it already holds, so a
    // second call would keep the old kinds and leave the new objects without an owner.
    layer->clearNotifications();
    Notification* standard = new Notification();
    standard->mLayoutPath = "/Tovik/Data/Notifications/Standard_Notification.xml";
    configure(*standard);
    // The layer owns the object from here on and deletes it in clearNotifications.
    layer->addNotification("standard", standard);
    HDAssetsNotification* hd = new HDAssetsNotification();
    hd->mLayoutPath = "/Tovik/Data/Notifications/HD_Assets_notification.xml";
    // Only this kind names its label and group; the standard one keeps the default ids of -1.
    hd->mLabelWidgetId = 1;
    hd->mGroupWidgetId = HDAssetsNotification::kGroupWidgetId;
    configure(*hd);
    layer->addNotification("hd_assets", hd);

    setUpVoice();
}

void setUpVoice() {
    VoiceController* voice = VoiceController::getInstancePtr();
    voice->init("VoiceInfo");
    for (const ThresholdRange& range : kBootThresholds) voice->setEventThresholdRange(range.type, range.min, range.max);
}

}  // namespace Tovik
