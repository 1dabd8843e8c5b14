/*
 * Runs a notice that first offers a download and then turns into that download's progress display.
 * Messages set mHDState, and update moves the timed states on before it hands over to the base
 * class, whose own mState separately covers entering, showing and leaving. mHDClock times the
 * current HD state, so starting a timed state includes setting it to zero. The colours saved once
 * the layout has loaded are what the text fades scale from.
 */
#include "Flow/HDAssetsNotification.h"

#include "Data/GameMessages.h"
#include "Flow/NotificationSingleton.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Messaging/BroadcastManager.h"
#include "Text/TextManager.h"

#include <algorithm>

namespace Tovik {

using Quendal::Color;
using Quendal::Widget;
using Quendal::Widget_Label;
using Quendal::Widget_PushButton;

namespace {

// The values are the ids that getWidget looks up in the loaded layout, so the two have to change
// together. Id 0 has no name here, though widgetsLoaded groups that widget too.
enum HDWidget {
    HW_TITLE = 2,
    HW_TEXT = 1,
    HW_DOWNLOAD = 3,
    HW_CLOSE = 4,
    HW_PROGRESS = 5,
    HW_DOWNLOADING = 6,
    HW_DOWNLOADING_EXTRA = 7,
};

// Each fade step of the offer and the progress takes this long.
const float kFadeSeconds = 0.5f;

// The tint of a button or a progress bar, the background of a label; other
// kinds keep theirs.
void setTint(Widget* widget, const Color& color) {
    // Callers pass getWidget's result straight in, so a widget the layout lacks is skipped here.
    // The type is tested before each static_cast, which checks nothing itself.
    if (widget == nullptr) return;
    if (widget->mWidgetType == Quendal::WT_PROGRESS_BAR) static_cast<Quendal::Widget_ProgressBar*>(widget)->setColor(color);
    if (widget->mWidgetType == Quendal::WT_PUSH_BUTTON) static_cast<Widget_PushButton*>(widget)->mColor = color;
    if (widget->mWidgetType == Quendal::WT_LABEL) static_cast<Widget_Label*>(widget)->mBGBlendColor = color;
}

void setTextColor(Widget* widget, const Color& color) {
    if (widget == nullptr) return;
    if (widget->mWidgetType == Quendal::WT_PUSH_BUTTON) static_cast<Widget_PushButton*>(widget)->mTextColor = color;
    if (widget->mWidgetType == Quendal::WT_LABEL) static_cast<Widget_Label*>(widget)->mTextColor = color;
}

// Falls back to white for a missing widget or one of another kind, so the saved colours have a
// value whatever the layout holds.
Color textColorOf(Widget* widget) {
    if (widget != nullptr && widget->mWidgetType == Quendal::WT_PUSH_BUTTON)
        return static_cast<Widget_PushButton*>(widget)->mTextColor;
    if (widget != nullptr && widget->mWidgetType == Quendal::WT_LABEL)
        return static_cast<Widget_Label*>(widget)->mTextColor;
    return Color::White;
}

void setVisible(Widget* widget, bool visible) {
    if (widget != nullptr) widget->mVisible = visible;
}

void setProgress(Widget* widget, float value) {
    if (widget != nullptr && widget->mWidgetType == Quendal::WT_PROGRESS_BAR)
        static_cast<Quendal::Widget_ProgressBar*>(widget)->updateValue(value);
}

void setLabelText(Widget* widget, const std::string& text) {
    if (widget == nullptr || widget->mWidgetType != Quendal::WT_LABEL) return;
    Widget_Label* label = static_cast<Widget_Label*>(widget);
    // _refreshTexts comes here on every update, so the text is set only when it differs.
    if (label->getText() != text) label->setText(text);
}

}  // namespace

HDAssetsNotification::HDAssetsNotification() : Quendal::MessageReceiver(Quendal::MC_GENERAL) {
    // Has to be set before the layout loads: _finishedLoadingWidgets uses it to find mGroup just
    // before it calls widgetsLoaded.
    mGroupWidgetId = kGroupWidgetId;
}

HDAssetsNotification::~HDAssetsNotification() = default;

void HDAssetsNotification::widgetsLoaded() {
    Quendal::WidgetManager& widgets = *mWidgetManager;
    // Taken before a fade can run, because the fades overwrite the widgets' own text colours. Both
    // are saved even when the layout has no group.
    mSavedButtonTextColor = textColorOf(widgets.getWidget(HW_DOWNLOAD));
    mSavedLabelTextColor = textColorOf(widgets.getWidget(HW_TEXT));
    if (mGroup == nullptr) return;
    // Only the offer's widgets join the group here; the progress widgets follow when the download
    // has finished. The casts give the list one type, since a braced list mixing an enum with a
    // plain 0 cannot be deduced.
    for (int id : {int(HW_TEXT), 0, int(HW_CLOSE), int(HW_TITLE), int(HW_DOWNLOAD)}) {
        Widget* member = widgets.getWidget(id);
        if (member != nullptr) mGroup->addWidget(member);
    }
    // Starts hidden. _applyTransitionBehavior shows the group again when the transition has a
    // scale curve, and so does MID_ShowNotifications.
    mGroup->setVisible(false);
}

// Brings the buttons and the text back to full colour, and leaves the bar and its label hidden and
// transparent so that a later fade-in starts from nothing.
void HDAssetsNotification::_restoreOffer() {
    Quendal::WidgetManager& widgets = *mWidgetManager;
    Widget* download = widgets.getWidget(HW_DOWNLOAD);
    setTint(download, Color::White);
    setTextColor(download, mSavedButtonTextColor);
    setVisible(download, true);
    Widget* close = widgets.getWidget(HW_CLOSE);
    setTint(close, Color::White);
    setVisible(close, true);
    Widget* text = widgets.getWidget(HW_TEXT);
    setTextColor(text, mSavedLabelTextColor);
    setVisible(text, true);
    Widget* downloading = widgets.getWidget(HW_DOWNLOADING);
    setVisible(downloading, false);
    setTextColor(downloading, Color(0, 0, 0, 0));
    Widget* progress = widgets.getWidget(HW_PROGRESS);
    setVisible(progress, false);
    setTint(progress, Color(0, 0, 0, 0));
    setProgress(progress, 0.0f);
    mDownloadProgress = 0.0f;
    mHDState = HD_OFFER;
    mHDClock = 0.0f;
}

void HDAssetsNotification::goNotify(const std::string& text, float duration) {
    // This applies to every state but the offer, so a call during a download also drops the
    // progress shown and sets it back to zero.
    if (mHDState != HD_OFFER) _restoreOffer();
    // Unlike the base version, the text is neither fitted nor required to have a label: the notice
    // enters either way.
    if (mLabel != nullptr) mLabel->setText(text);
    _startEntering(duration);
}

int HDAssetsNotification::update(float dt) {
    // Runs before the base update, so a goToNextState made here takes effect in the same call. The
    // value returned is the base state, not mHDState.
    _updateHDState(dt);
    _refreshTexts();
    return Notification::update(dt);
}

void HDAssetsNotification::_updateHDState(float dt) {
    Quendal::WidgetManager& widgets = *mWidgetManager;
    switch (mHDState) {
        case HD_HIDING_OFFER: {
            // The factor 2 is one over kFadeSeconds and has to follow it. At a clock of 0.25 a is
            // 0.5, so the offer is drawn at half colour.
            const float a = std::min(1.0f, 2.0f * mHDClock);
            const Color fading = scaleColor(Color::White, 1.0f - a);
            setTint(widgets.getWidget(HW_DOWNLOAD), fading);
            setTint(widgets.getWidget(HW_CLOSE), fading);
            setTextColor(widgets.getWidget(HW_DOWNLOAD), scaleColor(mSavedButtonTextColor, 1.0f - a));
            setTextColor(widgets.getWidget(HW_TEXT), scaleColor(mSavedLabelTextColor, 1.0f - a));
            setTextColor(widgets.getWidget(HW_TITLE), scaleColor(mSavedLabelTextColor, 1.0f - a));
            mHDClock += dt;
            if (mHDClock >= kFadeSeconds) {
                mHDState = HD_SHOWING_PROGRESS;
                mHDClock = 0.0f;
                // The last step drawn may fall short of a full fade, as the clock moves in steps
                // of dt; hiding the widgets removes what is left.
                for (int id : {HW_DOWNLOAD, HW_CLOSE, HW_TEXT, HW_TITLE}) setVisible(widgets.getWidget(id), false);
                for (int id : {HW_DOWNLOADING, HW_PROGRESS, HW_DOWNLOADING_EXTRA}) {
                    setVisible(widgets.getWidget(id), true);
                    // All four channels at zero is what scaleColor gives for a factor of 0, so the
                    // widgets become visible without a flash. On a label this clears the
                    // background, and the next state fades in only its text.
                    setTint(widgets.getWidget(id), Color(0, 0, 0, 0));
                    setTextColor(widgets.getWidget(id), Color(0, 0, 0, 0));
                }
            }
            break;
        }
        case HD_SHOWING_PROGRESS: {
            const float a = std::min(1.0f, 2.0f * mHDClock);
            setTint(widgets.getWidget(HW_PROGRESS), scaleColor(Color::White, a));
            setTextColor(widgets.getWidget(HW_DOWNLOADING), scaleColor(mSavedLabelTextColor, a));
            setTextColor(widgets.getWidget(HW_DOWNLOADING_EXTRA), scaleColor(mSavedLabelTextColor, a));
            mHDClock += dt;
            if (mHDClock >= kFadeSeconds) mHDState = HD_DOWNLOADING;
            break;
        }
        case HD_FINISHED:
            mHDClock += dt;
            // The clock was zeroed by the finish message, so the first update with a positive dt
            // dismisses the notice.
            if (mHDClock > 0.0f) {
                mHDState = HD_DISMISSED;
                goToNextState();
                // Transition scales go to the group when there is one, so the progress widgets
                // join it as the notice moves on.
                if (mGroup != nullptr) {
                    for (int id : {HW_PROGRESS, HW_DOWNLOADING_EXTRA, HW_DOWNLOADING}) {
                        Widget* member = widgets.getWidget(id);
                        if (member != nullptr) mGroup->addWidget(member);
                    }
                }
            }
            break;
        default: break;
    }
}

void HDAssetsNotification::_refreshTexts() {
    Quendal::WidgetManager& widgets = *mWidgetManager;
    setLabelText(widgets.getWidget(HW_TITLE), Quendal::TextManager::getString("HD_ASSETS"));
    Widget* download = widgets.getWidget(HW_DOWNLOAD);
    if (download != nullptr && download->mWidgetType == Quendal::WT_PUSH_BUTTON) {
        Widget_PushButton* button = static_cast<Widget_PushButton*>(download);
        const std::string caption = Quendal::TextManager::getString("DOWNLOAD");
        // The font is resized only after a real change of caption, not on every update.
        if (button->mCaption != caption) {
            button->mCaption = caption;
            button->_resizeFont();
        }
    }
    setLabelText(widgets.getWidget(HW_DOWNLOADING), Quendal::TextManager::getString("DOWNLOADING"));
}

void HDAssetsNotification::handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Widget* widget) {
    (void)ret;
    (void)widget;
    if (widgetId == HW_DOWNLOAD) {
        // The press only asks. The offer stays as it is until MID_DownloadAlertAccepted comes
        // back.
        Quendal::Message ask(Quendal::MC_GENERAL, MID_ShowDownloadAlert);
        Quendal::BroadcastManager::getInstancePtr()->messageTx(ask);
    } else if (widgetId == HW_CLOSE) {
        goToNextState();
    }
}

bool HDAssetsNotification::messageRx(const Quendal::Message& message) {
    Quendal::logMessageRx("HDAssetsNotification", message);
    switch (message.mID) {
        case MID_DownloadAlertAccepted:
            mHDState = HD_HIDING_OFFER;
            mHDClock = 0.0f;
            return true;
        case MID_NotifyDownloadProgress:
            // A message without the key keeps the last value. The bar is updated even while
            // hidden, so it fades in at the latest progress.
            if (message.mProperties.keyExists("downloadProgress")) {
                mDownloadProgress = message.mProperties["downloadProgress"].asFloat();
                setProgress(mWidgetManager->getWidget(HW_PROGRESS), mDownloadProgress);
            }
            return true;
        case MID_NotifyDownloadFinished:
            mHDState = HD_FINISHED;
            mHDClock = 0.0f;
            // A download that brought nothing leaves the menu as it is; a
            // sender that does not say reloads, as every finished one did.
            if (!message.mProperties.keyExists("newContent") || message.mProperties["newContent"].asInt() != 0)
                NotificationSingleton::getInstancePtr()->mReloadTopScreen = true;
            return false;
        case MID_HideNotifications:
            if (mGroup != nullptr) mGroup->setVisible(false);
            return false;
        case MID_ShowNotifications:
            if (mGroup != nullptr) mGroup->setVisible(true);
            return false;
        case MID_AdvanceNotification:
            // An advance is ignored while in HD_DOWNLOADING, yet still answered with true.
            if (mHDState != HD_DOWNLOADING) goToNextState();
            return true;
        default: return false;
    }
}

}  // namespace Tovik
