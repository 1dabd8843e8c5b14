/*
 * Runs a page of stacked rows, all but the first hidden until a service answers that it is there.
 * enter() loads the layout; _finishedLoadingWidgets() fills mRows and then broadcasts four
 * requests, whose answers come back through messageRx() and can turn hidden rows on. A logout in
 * handleEvent() starts a row's timer, and update() steps it frame by frame. Both paths meet in
 * _changeRow() and _updateWidgetsUsingTimer(), so mRows alone says what state a row is in.
 */
#include "Screens/Screen_SettingsProfile.h"

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/Screen_MenuBackground.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Graphics/ScreenCoord.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Screen_Settings.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>

namespace Tovik {

using Quendal::PropertyList;
using Quendal::Vector2;
using Quendal::Widget;
using Quendal::Widget_Group;

namespace {

const char* const kScreenSettingsProfileTag = "Screen_SettingsProfile";
const char* const kSettingsProfileLayout = "/Tovik/Data/SN_SettingsProfile.xml";
const float kSettingsProfilePi = 3.14159265358979f;

// Sends a bare id on MC_GENERAL, the channel this screen also listens on, so the answers can reach
// messageRx().
void settingsProfileBroadcast(int id) {
    Quendal::BroadcastManager::getInstancePtr()->messageTx(Quendal::Message(Quendal::MC_GENERAL, id));
}

// Null for a missing widget as well as for one that is no group, so a single test at the caller
// covers both.
Widget_Group* asGroup(Widget* widget) {
    return widget != nullptr && widget->mWidgetType == Quendal::WT_GROUP ? static_cast<Widget_Group*>(widget) : nullptr;
}

// Needs a widget that exists; the rows passed in come from mRows, which takes in found widgets
// only.
void setRowVisible(Widget* widget, bool visible) {
    if (Widget_Group* group = asGroup(widget)) {
        group->setVisible(visible);
    } else {
        widget->mVisible = visible;
    }
}

void placeRow(Widget* widget, const Vector2& position) {
    if (Widget_Group* group = asGroup(widget)) {
        group->setLocalPosition(position);  // carries the members
    } else {
        widget->setLocalPosition(position);
    }
}

// One step of a disappearing row: faded out over its first half second,
// shrunk to nothing over the second.
float stepHidingRow(Widget* widget, float timer, float dt) {
    // The exact comparison holds until time is first taken off, because timer is still the
    // constant _changeRow() stored. Disabling the row ends its taps and lets the button show its
    // disabled colours, which the fade below writes.
    if (timer == Screen_SettingsProfile::kStartHiding) widget->setEnabled(false);
    const float t = timer - dt;
    // Runs from 1 to 0 while t goes from 1 to 0.5: t = 0.75 gives a = 0.5 and c = 127. The ends
    // are clamped, since t goes on falling below 0.5.
    const float a = 2.0f * (t - 0.5f);
    const int c = a <= 0.0f ? 0 : a >= 1.0f ? 255 : int(a * 255.0f);
    // The posting row is a group, so it skips the fade: it keeps its looks for the first half
    // second and then shrinks.
    if (widget->mWidgetType == Quendal::WT_PUSH_BUTTON) {
        auto* button = static_cast<Quendal::Widget_PushButton*>(widget);
        button->mDisabledColor = Quendal::Color(c, c, c, c);
        button->mDisabledTextColor = Quendal::Color(c, c, c, c);
    }
    const float u = 2.0f * t;
    // Half a sine wave eases the scale: 1 for t from 0.5 up, 0.5 at t = 0.25 and 0 at t = 0.
    // Without the clamp of u to 1, the row would start at scale 0 and grow while it fades.
    const float s =
        u <= 0.0f ? 0.0f : 0.5f * std::sin(std::min(u, 1.0f) * kSettingsProfilePi - kSettingsProfilePi * 0.5f) + 0.5f;
    widget->setLocalScale(Vector2(s, s));
    // A result of exactly 0 would read as shown and bring the row back at full size, so the end is
    // stored as kCollapsed.
    return t > 0.0f ? t : Screen_SettingsProfile::kCollapsed;
}

}  // namespace

Screen_SettingsProfile::Screen_SettingsProfile()
    : ZQScreen(ST_SettingsProfile), Quendal::MessageReceiver(Quendal::MC_GENERAL) {}

Screen_SettingsProfile::~Screen_SettingsProfile() = default;

void Screen_SettingsProfile::loadPropertyList(const PropertyList&) {}

void Screen_SettingsProfile::enter() {
    // The cast yields null when no such backdrop is found, and the page then opens without
    // touching it. The type is set first so that enter() runs with it in place.
    if (auto* backdrop = dynamic_cast<Screen_MenuBackground*>(
            Quendal::ScreenManager::getScreenWithName(ST_MenuBackground))) {
        backdrop->setScreenType(ST_Hub);
        backdrop->enter();
    }
    Quendal::WidgetHelper::loadWidgetsXML(
        kSettingsProfileLayout, mWidgetMgr,
        Quendal::makeCallback(this, &Screen_SettingsProfile::_finishedLoadingWidgets));
}

// Gets a pointer to an int, where 1 means success. On failure mRows stays empty and no request
// goes out, so update() has nothing to stack.
void Screen_SettingsProfile::_finishedLoadingWidgets(void* result) {
    if (result == nullptr || *static_cast<int*>(result) != 1) {
        Quendal::Logger::printf(kScreenSettingsProfileTag, Quendal::Logger::SEV_ERROR, "layout %s did not load\n",
                                kSettingsProfileLayout);
        return;
    }
    const float wrapScale = Quendal::TextManager::mCurrentLanguage == Quendal::RUSSIAN ? 0.7f : 1.0f;
    for (int id : {W_CLOUD_INFO, W_POSTING_INFO}) {
        Widget* label = mWidgetMgr->getWidget(id);
        if (label != nullptr && label->mWidgetType == Quendal::WT_LABEL) {
            ScreenSettings::wrapTextInLabel(static_cast<Quendal::Widget_Label*>(label), wrapScale);
        }
    }
    // Members are found by number: group 129 takes 130 to 133, and group 139 takes 140 to 143. Ids
    // the layout lacks are passed over.
    for (int groupId : {W_CLOUD_GROUP, W_POSTING_GROUP}) {
        Widget_Group* group = asGroup(mWidgetMgr->getWidget(groupId));
        if (group == nullptr) continue;
        for (int member = groupId + 1; member <= groupId + 4; ++member) {
            if (Widget* widget = mWidgetMgr->getWidget(member)) group->addWidget(widget);
        }
    }
    // This is the order on the page from top to bottom. The first row anchors the others and is
    // not moved itself; a row that waits for an answer starts hidden.
    const std::pair<int, float> rows[] = {{W_RESET, kShown},
                                          {W_SOCIAL_LOGOUT, kHidden},
                                          {W_TWEET_LOGOUT, kHidden},
                                          {W_CLOUD_GROUP, kHidden},
                                          {W_POSTING_GROUP, kHidden}};
    mRows.clear();
    for (const auto& [id, timer] : rows) {
        if (Widget* widget = mWidgetMgr->getWidget(id)) {
            mRows.emplace_back(widget, timer);
        } else {
            Quendal::Logger::printf(kScreenSettingsProfileTag, Quendal::Logger::SEV_ERROR, "layout %s lacks row %d\n",
                                    kSettingsProfileLayout, id);
        }
    }
    // A step of no time: it applies the start states and stacks the rows without moving a timer.
    _updateWidgetsUsingTimer(0.0f);
    for (int id : {W_DEV_CLEAR_CLOUD, W_DEV_FOLDER_LOGOUT}) {
        if (Widget* widget = mWidgetMgr->getWidget(id)) widget->mVisible = false;
    }
    // Asked last, because an answer that came before mRows was filled would find no row to show
    // and be lost.
    settingsProfileBroadcast(MID_RequestCloudAvailable);
    settingsProfileBroadcast(MID_RequestDropboxLoggedIn);
    settingsProfileBroadcast(MID_RequestFacebookLoggedIn);
    settingsProfileBroadcast(MID_RequestTwitterLoggedIn);
}

void Screen_SettingsProfile::exit() {
    if (GameSettings::getCloudSyncSetting()) settingsProfileBroadcast(MID_FetchCloudPlayerData);
}

void Screen_SettingsProfile::update(float dt, bool) {
    mWidgetMgr->update(dt);
    // The timers hold during a screen transition, so a disappearing row goes on from where it was
    // afterwards.
    if (!Quendal::ScreenManager::isTransitioning()) _updateWidgetsUsingTimer(dt);
}

void Screen_SettingsProfile::draw(int layer) {
    if (layer == 1) _drawWidgets();
}

void Screen_SettingsProfile::backKeyPressed() {
    // Nothing here clears the flag, so a second press does not ask for the settings page again.
    if (mBackKeyUsed) return;
    mBackKeyUsed = true;
    ScreenSettings::goSettings(false, PropertyList());
}

// Scale and visibility are set again on each call, so changing a timer is enough to switch a row.
// A kCollapsed row matches no branch and keeps the scale of 0 from its last step.
void Screen_SettingsProfile::_updateWidgetsUsingTimer(float dt) {
    for (auto& [widget, timer] : mRows) {
        if (timer == kHidden) {
            widget->setLocalScale(Vector2(0.0f, 0.0f));
            setRowVisible(widget, false);
        } else if (timer == kShown) {
            widget->setLocalScale(Vector2(1.0f, 1.0f));
            setRowVisible(widget, true);
        } else if (timer > 0.0f) {
            timer = stepHidingRow(widget, timer, dt);
        }
    }
    if (mRows.empty()) return;
    // Top down from the first row: each row takes its scaled height and a
    // margin on both sides, so a collapsed row takes no room.
    const float screenHeight = Quendal::ScreenCoord::sScreenSize.Y;
    // The first row stays put, so each call sums from the same point. With a screen height of 1000
    // and rows 100 high at full scale, a first row at 200 puts the next at 200 + 60 + 60 = 320. A
    // row at scale 0.5 adds 30 on each side instead of 60.
    float y = mRows.front().first->getLocalPosition().Y;
    for (size_t i = 0; i < mRows.size(); ++i) {
        Widget* row = mRows[i].first;
        const float half = 0.5f * row->mBaseSize.Y * row->getWorldScale().Y;
        const float margin = 0.01f * screenHeight * row->getLocalScale().Y;
        if (i > 0) {
            y += half + margin;
            placeRow(row, Vector2(row->getLocalPosition().X, y));
        }
        y += half + margin;
    }
}

// Testing floats for equality works because the named constants are stored unchanged. A row part
// way through its animation matches neither kHidden nor kShown, so it is left alone.
bool Screen_SettingsProfile::_changeRow(int widgetId, float from, float to) {
    Widget* widget = mWidgetMgr->getWidget(widgetId);
    for (auto& [row, timer] : mRows) {
        if (row == widget && timer == from) {
            timer = to;
            return true;
        }
    }
    return false;
}

// Without a toggle there is nothing to do; a label that is missing or of another type is passed on
// as null.
void Screen_SettingsProfile::_updateCloudButton() {
    Widget* toggle = mWidgetMgr->getWidget(W_CLOUD_TOGGLE);
    Widget* label = mWidgetMgr->getWidget(W_CLOUD_LABEL);
    if (toggle == nullptr || toggle->mWidgetType != Quendal::WT_TOGGLE) return;
    Screen_Settings::_updateToggleLabel(
        static_cast<Quendal::Widget_Toggle*>(toggle),
        label != nullptr && label->mWidgetType == Quendal::WT_LABEL ? static_cast<Quendal::Widget_Label*>(label)
                                                                    : nullptr);
}

void Screen_SettingsProfile::_updateFacebookPostsToggle() {
    Widget* toggle = mWidgetMgr->getWidget(W_POSTING_TOGGLE);
    Widget* label = mWidgetMgr->getWidget(W_POSTING_LABEL);
    if (toggle == nullptr || toggle->mWidgetType != Quendal::WT_TOGGLE) return;
    Screen_Settings::_updateToggleLabel(
        static_cast<Quendal::Widget_Toggle*>(toggle),
        label != nullptr && label->mWidgetType == Quendal::WT_LABEL ? static_cast<Quendal::Widget_Label*>(label)
                                                                    : nullptr);
}

void Screen_SettingsProfile::handleEvent(int widgetId, const Widget::WidgetActionRet& ret, Widget*) {
    switch (widgetId) {
        case W_BACK: backKeyPressed(); return;
        case W_RESET: ScreenSettings::goSettingsReset(true); return;
        case W_SOCIAL_LOGOUT:
            settingsProfileBroadcast(MID_FacebookLogout);
            // With -1 stored, messageRx() leaves the posting row hidden at a later login answer; 0
            // and 1 are the off and on that let it show.
            GameSettings::setAllowFacebookPublishing(-1);
            _changeRow(W_SOCIAL_LOGOUT, kShown, kStartHiding);
            _changeRow(W_POSTING_GROUP, kShown, kStartHiding);
            return;
        case W_TWEET_LOGOUT:
            settingsProfileBroadcast(MID_TwitterLogout);
            _changeRow(W_TWEET_LOGOUT, kShown, kStartHiding);
            return;
        case W_CLOUD_TOGGLE:
            GameSettings::setCloudSyncSetting(ret.valBool);
            _updateCloudButton();
            return;
        case W_POSTING_TOGGLE:
            // Flips the stored value without looking at ret: 1 becomes 0, while 0 and also -1
            // become 1.
            GameSettings::setAllowFacebookPublishing(GameSettings::getAllowFacebookPublishing() != 1 ? 1 : 0);
            _updateFacebookPostsToggle();
            return;
        case W_DEV_CLEAR_CLOUD:
            settingsProfileBroadcast(MID_ClearCloudData);
            return;
        case W_DEV_FOLDER_LOGOUT:
            settingsProfileBroadcast(MID_DropboxLogout);
            return;
        default: return;
    }
}

bool Screen_SettingsProfile::messageRx(const Quendal::Message& message) {
    const PropertyList& props = message.mProperties;
    // A missing key counts as no, and is tested first so that it is never read.
    auto isOne = [&props](const char* key) { return props.keyExists(key) && props[key].asInt() == 1; };
    switch (message.mID) {
        case MID_NotifyDropboxLoggedIn:
            Quendal::logMessageRx(kScreenSettingsProfileTag, message);
            if (isOne("loggedIn")) {
                if (Widget* button = mWidgetMgr->getWidget(W_DEV_FOLDER_LOGOUT)) button->mVisible = true;
            }
            return true;
        case MID_NotifyTwitterLoggedIn:
            Quendal::logMessageRx(kScreenSettingsProfileTag, message);
            // The rows are stacked again only if this one changed; a repeated answer leaves the
            // page as it is.
            if (isOne("isLoggedInTwitter") && _changeRow(W_TWEET_LOGOUT, kHidden, kShown)) {
                _updateWidgetsUsingTimer(0.0f);
            }
            return true;
        case MID_NotifyCloudAvailable:
            Quendal::logMessageRx(kScreenSettingsProfileTag, message);
            if (isOne("iCloudAvailable")) {
                if (_changeRow(W_CLOUD_GROUP, kHidden, kShown)) _updateWidgetsUsingTimer(0.0f);
                // Runs even if the row was shown already: the toggle takes the stored setting
                // first, then its label is brought into line.
                Widget* toggle = mWidgetMgr->getWidget(W_CLOUD_TOGGLE);
                if (toggle != nullptr && toggle->mWidgetType == Quendal::WT_TOGGLE) {
                    static_cast<Quendal::Widget_Toggle*>(toggle)->setOn(GameSettings::getCloudSyncSetting());
                }
                _updateCloudButton();
            }
            return true;
        case MID_NotifyFacebookLoggedIn:
            Quendal::logMessageRx(kScreenSettingsProfileTag, message);
            if (isOne("isLoggedIn")) {
                if (_changeRow(W_SOCIAL_LOGOUT, kHidden, kShown)) _updateWidgetsUsingTimer(0.0f);
                const int posting = GameSettings::getAllowFacebookPublishing();
                // A login alone does not show the posting row: after the -1 of a logout, only the
                // logout button appears.
                if (posting >= 0) {
                    if (_changeRow(W_POSTING_GROUP, kHidden, kShown)) _updateWidgetsUsingTimer(0.0f);
                    Widget* toggle = mWidgetMgr->getWidget(W_POSTING_TOGGLE);
                    if (toggle != nullptr && toggle->mWidgetType == Quendal::WT_TOGGLE) {
                        static_cast<Quendal::Widget_Toggle*>(toggle)->setOn(posting == 1);
                    }
                    _updateFacebookPostsToggle();
                }
            }
            return true;
        default: return false;
    }
}

}  // namespace Tovik
