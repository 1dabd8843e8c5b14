#pragma once

#include "Flow/ZQScreen.h"

namespace Quendal {
class ComicStrip;
}

namespace Tovik {

// A short story told as a comic page (507): eight panels cut from six
// full-screen pictures, panned and held one after another by the engine's
// strip viewer. A finger coming down advances the strip; the strip ends,
// and the level select follows, when the last panel has been shown, or at
// a tap the strip refuses (a panel transition running, or no panel left).
// The back key pops the page instead.
class Screen_ComicStrip : public ZQScreen {
public:
    enum WidgetId { W_FINGERS = 0, W_RESTACK = 1 };
    static constexpr const char* kLayout = "/Tovik/Data/SN_ComicStrip.xml";

    // Adds the eight panels and starts the first.
    Screen_ComicStrip();
    ~Screen_ComicStrip() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& props) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;

    // Once: the level select.
    void endStrip();
    void _buildUI();
    // Whether a level below the strip draws (enter turns it off, exit on).
    void _drawLevelBelow(bool on);

    Quendal::ComicStrip* mStrip = nullptr;  // owned
    bool mEnded = false;
    bool mBackKeyUsed = false;
};

}  // namespace Tovik
