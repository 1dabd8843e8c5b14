#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/WidgetManagerEventHandler.h"
#include "Graphics/SpriteBatch.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Messaging/MessageReceiver.h"

#include <map>
#include <memory>
#include <queue>
#include <string>
#include <vector>

namespace Quendal {
class Texture;
class WidgetManager;
class Widget_Label;
class Widget_ProgressBar;
}  // namespace Quendal

namespace Tovik {

class Notification;

// The layer drawn over every screen: queues and shows the pop-up notices
// (achievements, the high-resolution asset offer), shows voice-line subtitles
// at the bottom of the screen in the speaker's colour, shows the progress of
// the voice-over download, and drives the voice controller every frame.
//
// It is no screen: the boot hooks update, draw and touchFirstResponder into
// the screen manager's post-update, post-draw and first-responder hooks and
// registers the notice kinds. Priorities work two ways on purpose: a notice
// with a smaller number sends the one on screen out at once, while among
// waiting notices the larger number is shown first.
//
// Main thread only; the banner-height answer arrives inside the request's
// broadcast.
class NotificationSingleton : public Quendal::WidgetManagerEventHandler, public Quendal::MessageReceiver {
public:
    struct NotificationData {
        std::string text;
        float duration = 0.0f;  // seconds; negative stays until dismissed
        int priority = 0;
        std::string kind;
    };

    struct NotificationCompare {
        bool operator()(const NotificationData& a, const NotificationData& b) const {
            return a.priority < b.priority;
        }
    };

    static const int kNoPriority = 100000000;

    static NotificationSingleton* getInstancePtr();
    // Drops every kind and notice and puts every member back to its value
    // after construction (tests; the layer lives for the process).
    void resetToDefaults();

    // Takes ownership; false (and the kind deleted by nobody) when the key exists.
    bool addNotification(const std::string& kind, Notification* notification);
    void clearNotifications();
    void notify(const std::string& text, const std::string& kind, float duration, int priority);
    // A file's path as a notice names it: at most kNoticePathLength
    // characters (not bytes: a letter is never split), cut in its middle
    // ("/home/de...switches.xml"). A notice wraps between words, and a whole
    // path is one word wider than the notice: the text was shrunk to fit
    // it, to a few unreadable points.
    static std::string pathForNotice(const std::string& path);
    static constexpr size_t kNoticePathLength = 24;
    // The achievement manager's notice hook (AchievementNotificationParameters).
    void notifyAchievement(void* data);

    // Screen manager hooks: dt as float*, nothing, TouchFirstResponderParameters*.
    void update(void* data);
    void draw(void* data);
    void touchFirstResponder(void* data);

    void registerForSubtitles();
    // The sound manager's subtitle hook (SubtitlePlayedParameters).
    void subtitleCallback(void* data);
    void showSubtitle(const std::string& text, float duration, const Quendal::Color& color);
    void hideSubtitle();
    // A held subtitle stays as it is, its time frozen, until released: the
    // line it belongs to is paused under an overlay.
    void holdSubtitle(bool held) { mSubtitleHeld = held; }
    bool isSubtitleHeld() const { return mSubtitleHeld; }

    void showVODownloadProgress();
    void notifyVODownloadProgress(float progress);
    void notifyVODownloadSucceeded();
    void notifyVODownloadFailed();
    // A stopped download: the panel's shown flag and its clock back to 0.
    void hideVODownloadProgress();
    void adjustVONotificationTextSize();

    void reloadFont();
    void reloadWidgets();
    void setBusyTexture(const std::string& name);
    // Offered to the shell: the indicator slides in while set.
    void setBusy(bool busy);

    bool messageRx(const Quendal::Message& message) override;

    // Read by tests and tools.
    Notification* getCurrent() const { return mCurrent; }
    const std::string& getCurrentKind() const { return mCurrentKind; }
    int getCurrentPriority() const { return mCurrentPriority; }
    size_t getQueuedCount() const { return mQueue.size(); }
    // The notice shown next, or null with none waiting.
    const NotificationData* getNextQueued() const { return mQueue.empty() ? nullptr : &mQueue.top(); }
    Notification* getKind(const std::string& kind) const;
    bool isSubtitleHidden() const { return mSubtitleHidden; }
    float getSubtitleRemaining() const { return mSubtitleRemaining; }
    const std::string& getLastSubtitleText() const { return mLastSubtitleText; }
    int getBannerHeight() const { return mBannerHeight; }
    Quendal::Widget_Label* getSubtitleLabel() const { return mSubtitleLabel; }
    Quendal::Widget_Label* getVOLabel() const { return mVOLabel; }
    bool isVOPanelVisible() const;
    bool isVODownloading() const { return mVODownloading; }
    float getVOProgress() const { return mVOProgress; }
    Quendal::Widget_ProgressBar* getVOBar() const { return mVOBar; }
    const Quendal::Vector2& getBusyPosition() const { return mBusyPosition; }
    Quendal::Color speakerColor(const std::string& speaker) const;

    // Set when the asset download finished: the top menu screen is rebuilt
    // at the next chance.
    bool mReloadTopScreen = false;

private:
    NotificationSingleton();
    ~NotificationSingleton() override;
    NotificationSingleton(const NotificationSingleton&) = delete;
    NotificationSingleton& operator=(const NotificationSingleton&) = delete;

    void _buildSubtitleWidgets();
    void _buildVOPanel();
    void _startNextNotice();
    void _updateBusy(float dt);
    void _updateVOPanel(float dt);
    void _updateSubtitle(float dt);
    void _drawBusy();
    void _drawVOPanel();
    void _setVOPanelVisible(bool visible);
    void _reloadTopScreenIfDue();
    bool _ageGateOnTop() const;

    std::priority_queue<NotificationData, std::vector<NotificationData>, NotificationCompare> mQueue;
    std::map<std::string, Notification*> mKinds;
    Notification* mCurrent = nullptr;
    std::string mCurrentKind;
    int mCurrentPriority = kNoPriority;

    Quendal::SpriteBatch mSpriteBatch;

    // Busy indicator: a square of 5% of the screen width in the top right corner.
    Quendal::SharedPtr<Quendal::Texture> mBusyTexture;
    float mBusySize = 0.0f;
    Quendal::Vector2 mBusyShownPosition;
    Quendal::Vector2 mBusyHiddenPosition;
    Quendal::Vector2 mBusyPosition;
    float mBusyAngle = 0.0f;
    bool mBusy = false;
    float mBusyClock = 1.0f;

    // Subtitle.
    std::unique_ptr<Quendal::WidgetManager> mSubtitleWidgets;
    Quendal::Widget_Label* mSubtitleLabel = nullptr;
    float mSubtitleRemaining = 0.0f;
    float mSubtitleTotal = 0.0f;
    Quendal::Color mSubtitleColor = Quendal::Color(0, 0, 0, 255);
    float mSubtitleBackgroundAlpha = 0.0f;
    float mSubtitleTextAlpha = 0.0f;
    float mSubtitleMinTime = 1.5f;
    bool mSubtitleHidden = false;
    bool mSubtitleHeld = false;
    float mSubtitleDurationFactor = 0.95f;
    int mBannerHeight = 0;
    std::string mLastSubtitleText;

    // Voice-over download panel.
    std::unique_ptr<Quendal::WidgetManager> mVOWidgets;
    Quendal::Widget_Label* mVOLabel = nullptr;
    Quendal::Widget_ProgressBar* mVOBar = nullptr;
    Quendal::Widget_Label* mVOFrame = nullptr;
    bool mVODownloading = false;
    float mVOClock = 0.0f;
    float mVOProgress = 0.0f;

    std::map<std::string, Quendal::Color> mSpeakerColors;
};

}  // namespace Tovik
