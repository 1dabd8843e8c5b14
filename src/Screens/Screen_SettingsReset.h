#pragma once

#include "Flow/ZQScreen.h"
#include "Messaging/MessageReceiver.h"
#include "Screens/ScreenJiggle.h"

#include <cstdint>
#include <string>

namespace Tovik {

// The page that erases all progress (529), behind the profile page. A pad of
// eleven buttons (110..120, pad index = id - 110) guards it with two
// three-tap codes: RESET_ORDER opens a yes/no question, VERSION_ORDER the
// debug menu with the version shown. A yes has the shell put the shipped
// database in place of the player's (1032), clears achievement progress,
// logs out of the social services, stores the age again, forgets the level
// and tells the player; dismissing that notice stores the language again and
// three frames later the page goes back to the profile.
//
// The lock lives only as long as the page: leaving and coming back starts it
// idle.
class Screen_SettingsReset : public ZQScreen, public Quendal::MessageReceiver {
public:
    enum WidgetId {
        W_BACK = 100,
        W_PAD_FIRST = 110,
        W_PAD_LAST = 120,
        W_EXPLANATION = 200,
        W_NOTE = 201,
    };
    enum Sequence { SEQ_IDLE = 0, SEQ_RESET = 1, SEQ_VERSION = 2 };

    // The two codes, as pad indexes.
    static const uint32_t RESET_ORDER[3];
    static const uint32_t VERSION_ORDER[3];

    static const int kConfirmDialogueId = 0;
    static const int kNoticeDialogueId = 1;

    Screen_SettingsReset();
    ~Screen_SettingsReset() override;

    void enter() override;
    void exit() override;
    void regainedTop() override;
    void loadPropertyList(const Quendal::PropertyList& props) override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    // Ignored once it has acted, and while the countdown back runs.
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    // Consumes the confirmation's yes (1014, "ID" 0) and the notice's
    // dismissal (1016, "ID" 1); nothing else.
    bool messageRx(const Quendal::Message& message) override;

    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _padTapped(uint32_t index);
    void _sequenceCompleted(int sequence);
    void _resetGame();
    // The note's text with "%c" replaced by the reset code, named by the
    // captions of its pad buttons.
    std::string _codeNote(const std::string& format) const;

    int mSequence = SEQ_IDLE;
    int mMatched = 0;         // taps of the current sequence entered right, 0..3
    int mBackCountdown = -1;  // frames left before going back; -1: not counting
    bool mBackKeyUsed = false;
    ScreenJiggle mJiggle;
};

}  // namespace Tovik
