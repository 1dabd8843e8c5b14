#pragma once

// The small screen widgetreplay plays with, built in code as a game screen
// would: a three-page set linked to a slider, a scrolled list, a toggle, a
// timed button given 3 s, a progress bar that follows the slider and a
// canvas. It answers the widget manager as the screen's handler and writes
// every event it hears as a text line.

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/WidgetManagerEventHandler.h"

#include <string>
#include <vector>

namespace Quendal {
class Widget_ProgressBar;
class Widget_ScrollableSet;
class Widget_Slider;
}  // namespace Quendal

namespace WidgetReplay {

// Widget ids, as the printed events name them.
enum DemoIds {
    kSetId = 1,
    kSliderId = 2,
    kListId = 3,
    kToggleId = 4,
    kTimedId = 5,
    kBarId = 6,
    kCanvasId = 7,
    kFirstPageId = 10,
    kPageButtonId = 20,
    kListGroupId = 30,
    kFirstRowId = 31,
};

class DemoScreen : public Quendal::WidgetManagerEventHandler {
public:
    DemoScreen();

    // Textures come from the content folder through the texture manager, so
    // a GL context must be current.
    void build();
    // One manager update; the progress bar then follows the slider.
    void update(float dt);
    // "set off=-100 page=1 slider=0.5": the state printed after each frame.
    std::string describe() const;

    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    void handleFocus(Quendal::Widget* widget, Quendal::FocusEvent event) override;

    // Lines heard since the last call, emptied by it.
    std::vector<std::string> takeLines();

    Quendal::WidgetManager mManager;

private:
    void _buildPages();
    void _buildList();

    Quendal::Widget_ScrollableSet* mSet = nullptr;
    Quendal::Widget_Slider* mSlider = nullptr;
    Quendal::Widget_ProgressBar* mBar = nullptr;
    std::vector<std::string> mLines;
};

}  // namespace WidgetReplay
