#pragma once

#include "Flow/ZQScreen.h"
#include "Messaging/MessageReceiver.h"

namespace Quendal {
class Widget_Label;
class Widget_Toggle;
}  // namespace Quendal

namespace Tovik {

// The settings page (526), over the menu backdrop: four switches (sound
// effects, music, voice, subtitles), each stored in the Settings table and
// heard at once, and the ways to the language picker, the profile page and
// the credits.
//
// The switches' own on-state is only a displayed copy: GameSettings::soundOn
// and its three siblings decide which way a flip goes, so the page and the
// pause menu (which shares the three statics below) can never disagree with
// the sound system.
class Screen_Settings : public ZQScreen, public Quendal::MessageReceiver {
public:
    enum WidgetId {
        W_BACK = 100,
        W_SOUND = 110,
        W_MUSIC = 111,
        W_VOICE = 112,
        W_SUBTITLES = 113,
        W_LANGUAGE = 120,
        W_PROFILE = 121,
        W_CREDITS = 122,
        W_LABEL_OFFSET = 200,  // a switch's ON/OFF label is its id + this
    };

    Screen_Settings();
    ~Screen_Settings() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    // "ReloadFonts": the fonts at once; "QueryVOSK": the content check after
    // the build. Only the keys' presence counts.
    void loadPropertyList(const Quendal::PropertyList& props) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    bool messageRx(const Quendal::Message& message) override;

    void _buildUI();
    void _finishedLoadingWidgets(void* result);

    // Each switch 110..113 found in widgets shows its static, and its label.
    static void _updateAudioButtons(Quendal::WidgetManager* widgets);
    // The label reads the localised "ON" (right-aligned) or "OFF"
    // (left-aligned) by the switch's state. Nothing without a switch; a
    // missing label is skipped.
    static void _updateToggleLabel(Quendal::Widget_Toggle* toggle, Quendal::Widget_Label* label);
    // Flips the switch widgetId (110..113; other ids do nothing) the way its
    // static says: the sound system, the analytics event, the stored row and
    // the display, in that order. startMusic: turning music on starts the
    // current storyline's music group.
    static void _handleAudioToggles(int widgetId, Quendal::WidgetManager* widgets, bool startMusic);

    bool mQueryContentService = false;
    bool mBackKeyUsed = false;
};

}  // namespace Tovik
