#pragma once

#include "Flow/ZQScreen.h"

namespace Tovik {

// The pause menu (521) over the play screen. The play screen pushes it from
// its pause button, the back key and a deep push; the shell pushes it when
// the app is suspended during play or an advertisement comes and goes.
//
// It pauses the music on entering, asks the shell for a banner while it is
// up (1042, hidden again with 1043), shows the level's short name and the
// settings page's four audio switches, and offers resume (500), the level
// list or the challenges or collectibles the level came from (501), the hub
// (502), the next level (503, hidden on secret, bonus and challenge levels,
// the buttons below it closing up) and the collectibles (504). "IsBonus" 1
// and "IsSecret" 1 choose their own layouts; the secret one wins when both
// are set.
//
// Push commands that the deep-push handler held while the level was played
// are let through once, half a second after the overlay came up, whoever
// pushed it.
//
// mClosing is the overlay's one-shot back flag: set when a resume or a skip
// to the next level starts, it keeps a second press from running either
// again. The resume button lifts it first, so resume always pops; the pop it
// commits lands at the start of the next frame, before another button can be
// handled. Everything is ignored while the layout loads.
class Screen_MenuOverlay : public ZQScreen {
public:
    enum WidgetId {
        W_LEVEL_NAME = 100,
        W_SOUND = 110,
        W_VOICE = 112,
        W_SUBTITLES = 113,
        W_RESUME = 500,
        W_BACK = 501,
        W_HUB = 502,
        W_NEXT = 503,
        W_COLLECTIBLES = 504,
    };

    static constexpr const char* kLayout = "/Tovik/Data/SN_MenuOverlay.xml";
    static constexpr const char* kLayoutBonus = "/Tovik/Data/SN_MenuOverlay_Bonus.xml";
    static constexpr const char* kLayoutSecret = "/Tovik/Data/SN_MenuOverlay_Secret.xml";
    // Held push commands wait this long after the overlay came up.
    static constexpr float kResumePushDelay = 0.5f;

    Screen_MenuOverlay();
    ~Screen_MenuOverlay() override;

    void enter() override;
    void exit() override;
    void regainedTop() override;
    // Runs whether or not the overlay is on top.
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& props) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;

    // The layout this overlay loads, by its flags.
    const char* layoutPath() const;

    bool mIsBonus = false;
    bool mIsSecret = false;
    bool mBusy = false;
    float mShownTime = 0.0f;
    bool mResumePushPending = true;

private:
    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _hideAds();
    void _goBack();
    void _goNextLevel();
    void _hideNext();
    static void _clearLevelFlags();
    static void _resumeMusicIfPaused();
};

}  // namespace Tovik
