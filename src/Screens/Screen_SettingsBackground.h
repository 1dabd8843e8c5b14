#pragma once

#include "Flow/ZQScreen.h"
#include "Messaging/MessageReceiver.h"

namespace Tovik {

// An animated backdrop for the settings pages (527): a scrolling label over
// which two more layers are drawn, the second multiplied into it. It starts
// the menu music when none plays. The loader builds it and the navigation
// rules look for it on the stack, but no rule pushes it today: the settings
// pages slide over the menu backdrop.
class Screen_SettingsBackground : public ZQScreen, public Quendal::MessageReceiver {
public:
    static const int W_SCROLLER = 10;

    Screen_SettingsBackground();
    ~Screen_SettingsBackground() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    // Only remembers that it was pressed; the backdrop never leads anywhere.
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    bool messageRx(const Quendal::Message& message) override;

    void _finishedLoadingWidgets(void* result);

    bool mBackKeyUsed = false;
};

}  // namespace Tovik
