#pragma once

#include "Flow/ZQScreen.h"
#include "Messaging/MessageReceiver.h"

#include <string>

namespace Tovik {

// The debug menu (505): a panel (group 400) that slides in over the current
// screens with development shortcuts on the player's progress, one toggle
// each (420..430, texts in labels 440..450). Nothing happens until apply
// (460) runs every switched-on shortcut, in order, and rebuilds the screens
// below; 470 switches the language and rebuilds everything; back (461 or the
// key) slides the panel out and pops the menu, once the panel is at rest.
// The version variant ("ShowVersion" 1) shows the build information and the
// database version in label 500.
//
// Opened by ScreenSettings::goDebugMenu.
class Screen_DebugMenu : public ZQScreen, public Quendal::MessageReceiver {
public:
    enum WidgetId {
        W_PANEL = 400,
        W_TITLE = 410,
        W_FIRST_TOGGLE = 420,
        W_RESET_DATABASE = 420,
        W_UNLOCK_LEVELS = 421,
        W_THREE_STARS = 422,
        W_STORY_COMPLETE = 423,
        W_STORY_UNLOCK = 424,
        W_FINGER_DOT = 425,
        W_BONUS_LEVELS = 426,
        W_LAST_TOGGLE = 430,
        W_FIRST_TEXT = 440,
        W_LAST_TEXT = 450,
        W_APPLY = 460,
        W_BACK = 461,
        W_NEXT_LANGUAGE = 470,
        W_VERSION = 500,
    };

    static constexpr const char* kLayout = "/Tovik/Data/SN_DebugMenu.xml";
    static constexpr const char* kVersionLayout = "/Tovik/Data/SN_DebugMenu_Version.xml";
    static constexpr float kSlideTime = 0.25f;

    Screen_DebugMenu();
    ~Screen_DebugMenu() override;

    void loadPropertyList(const Quendal::PropertyList& props) override;
    void enter() override;
    void exit() override {}
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    bool messageRx(const Quendal::Message& message) override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    void backKeyPressed() override;

    // The shortcut text of a toggle's label (440..448) in a storyline.
    static std::string shortcutText(int labelId, int storyline);
    // The slide's ease of a timer value: 0 at rest, 1 a quarter second out.
    static float ease(float timer);

    void _finishedLoadingWidgets(void* result);
    void _showVersion(const Quendal::PropertyList& answer);
    void _slide(float dt);
    void _apply();
    bool _isOn(int toggleId);

    float mSlideTimer = kSlideTime;
    bool mShowVersion = false;
    bool mLeaving = false;
};

}  // namespace Tovik
