#pragma once

// Plays a parsed touch script against a widget manager of probes and reports
// every focus change and fired event, frame by frame, as text lines.

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/WidgetManagerEventHandler.h"
#include "TouchScript.h"

#include <string>
#include <vector>

namespace TouchScriptTool {

class TouchScriptPlayer : public Quendal::WidgetManagerEventHandler {
public:
    explicit TouchScriptPlayer(const TouchScript& script);

    // Runs every step; the report grows by one line per step that says
    // something ("frame 3", "up f1") followed by its indented events.
    void play();
    // Adds the widgets and the finger markers to a started batch.
    void draw(Quendal::SpriteBatch& batch);

    const std::vector<std::string>& report() const { return mReport; }
    Quendal::WidgetManager& manager() { return mManager; }

    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    void handleFocus(Quendal::Widget* widget, Quendal::FocusEvent event) override;

private:
    void _playStep(const Step& step);
    void _heading(const std::string& text);
    // Writes the pending heading, if any, then the indented line.
    void _say(const std::string& line);

    const TouchScript& mScript;
    Quendal::WidgetManager mManager;
    std::vector<std::string> mReport;
    std::string mHeading;  // printed before the first event under it
    int mFrame = 0;
};

}  // namespace TouchScriptTool
