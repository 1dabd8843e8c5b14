#pragma once

#include "Graphics/GUI/Widget.h"

namespace Quendal {

// How a widget manager reports to its owner, as a rule the screen. Both are
// called from inside the manager's update and touch calls; see WidgetManager
// for what a handler may do to the manager from there.
class WidgetManagerEventHandler {
public:
    virtual ~WidgetManagerEventHandler() = default;

    // A widget's update fired; ret is the frame's shared record.
    virtual void handleEvent(int widgetId, const Widget::WidgetActionRet& ret, Widget* widget) {
        (void)widgetId;
        (void)ret;
        (void)widget;
    }
    // A finger was taken or let go.
    virtual void handleFocus(Widget* widget, FocusEvent event) {
        (void)widget;
        (void)event;
    }
};

}  // namespace Quendal
