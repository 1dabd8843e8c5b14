#pragma once

#include "Flow/Notification.h"
#include "Messaging/MessageReceiver.h"

namespace Tovik {

// The "hd_assets" notice: offers the high-resolution asset download with a
// download and a close button, and once the player has accepted (through the
// shell's confirmation) shows the download's progress in its place.
//
// Its own states, beside the notice's: 0 the offer, 1 the offer fading out,
// 2 the progress fading in, 3 downloading, 4 finished, 5 dismissed. Steps 1
// and 2 take half a second each. The next goNotify brings the offer back.
//
// Layout widgets by id: 0 and 2 labels (2 the title), 1 the text label, 3 the
// download button, 4 the close button, 5 the progress bar, 6 the
// "downloading" label, 7 an element faded with 6, 10 the group.
class HDAssetsNotification : public Notification, public Quendal::MessageReceiver {
public:
    enum HDState {
        HD_OFFER = 0,
        HD_HIDING_OFFER = 1,
        HD_SHOWING_PROGRESS = 2,
        HD_DOWNLOADING = 3,
        HD_FINISHED = 4,
        HD_DISMISSED = 5,
    };

    static const int kGroupWidgetId = 10;

    HDAssetsNotification();
    ~HDAssetsNotification() override;

    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    int update(float dt) override;
    void goNotify(const std::string& text, float duration) override;
    void widgetsLoaded() override;
    bool messageRx(const Quendal::Message& message) override;

    int getHDState() const { return mHDState; }
    float getDownloadProgress() const { return mDownloadProgress; }

private:
    void _restoreOffer();
    void _updateHDState(float dt);
    void _refreshTexts();

    Quendal::Color mSavedButtonTextColor = Quendal::Color::White;
    Quendal::Color mSavedLabelTextColor = Quendal::Color::White;
    int mHDState = HD_OFFER;
    float mHDClock = 0.0f;
    // The progress bar's value, as the shell last sent it.
    float mDownloadProgress = 0.0f;
};

}  // namespace Tovik
