#pragma once

#include "Flow/ZQScreen.h"
#include "Messaging/MessageReceiver.h"

#include <utility>
#include <vector>

namespace Tovik {

// The profile page (528): progress reset, cloud synchronisation, the social
// login with its permission to post, the tweeting account and two developer
// buttons. Its rows appear as the shell reports which services it has, and
// disappear (fade, then shrink) on a logout, the rows below closing up.
//
// A row's timer: -1 hidden, 0 shown, (0, 1] disappearing (1 starts it), and
// kCollapsed once it has gone. A row changes only from the state it is
// expected to be in (shown from -1, hidden from 0), so a login answer during
// a logout's animation cannot bring the row back: only a new build can.
class Screen_SettingsProfile : public ZQScreen, public Quendal::MessageReceiver {
public:
    enum WidgetId {
        W_BACK = 100,
        W_RESET = 110,
        W_SOCIAL_LOGOUT = 120,
        W_TWEET_LOGOUT = 125,
        W_CLOUD_GROUP = 129,
        W_CLOUD_TOGGLE = 130,
        W_CLOUD_LABEL = 132,
        W_CLOUD_INFO = 133,
        W_POSTING_GROUP = 139,
        W_POSTING_TOGGLE = 140,
        W_POSTING_LABEL = 142,
        W_POSTING_INFO = 143,
        W_DEV_CLEAR_CLOUD = 1000,
        W_DEV_FOLDER_LOGOUT = 1001,
    };

    static constexpr float kHidden = -1.0f;
    static constexpr float kShown = 0.0f;
    static constexpr float kStartHiding = 1.0f;
    // Where a finished disappearance rests: below 0 and never exactly -1 or
    // 0, which would read as hidden-and-showable or shown.
    static constexpr float kCollapsed = -0.01f;

    Screen_SettingsProfile();
    ~Screen_SettingsProfile() override;

    void enter() override;
    // With cloud synchronisation on, asks the shell to fetch the cloud copy.
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& props) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    // Consumes 1008, 1068, 1098 and 1075 whatever their value.
    bool messageRx(const Quendal::Message& message) override;

    void _finishedLoadingWidgets(void* result);
    // Steps every disappearing row by dt, then stacks the rows top down.
    void _updateWidgetsUsingTimer(float dt);
    // The row of widget whose timer is exactly from gets to; false when there
    // is none.
    bool _changeRow(int widgetId, float from, float to);
    void _updateCloudButton();
    void _updateFacebookPostsToggle();

    // (widget, timer) in stacking order, filled once when the layout is built.
    std::vector<std::pair<Quendal::Widget*, float>> mRows;
    bool mBackKeyUsed = false;
};

}  // namespace Tovik
