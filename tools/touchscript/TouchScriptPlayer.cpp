/*
 * Replays the steps of a script on a widget manager and gathers what the manager calls back as
 * text lines. The player is itself the event handler: play feeds touches and updates in, and
 * handleEvent and handleFocus write to the report through _say. mHeading holds a touch step's
 * title until something happens under it, so touches without any effect leave no line.
 */
#include "TouchScriptPlayer.h"

#include "ScriptProbe.h"

#include <cstdio>

namespace TouchScriptTool {

namespace {

const float kFrameTime = 1.0f / 60.0f;

const char* focusName(Quendal::FocusEvent event) {
    // Indexed by the enum value, so the order must follow Quendal::FocusEvent, with FE_LOST last.
    static const char* names[] = {"FE_DOWN_ACCEPTED", "FE_ENTERED", "FE_RELEASED_ON_LEAVE", "FE_RELEASED_ON_MOVE",
                                  "FE_RELEASED_ON_HOLD", "FE_UP", "FE_LOST"};
    return (event >= 0 && event <= Quendal::FE_LOST) ? names[event] : "?";
}

std::string pointText(const Quendal::Vector2& p) {
    char text[64];
    std::snprintf(text, sizeof(text), "(%g, %g)", double(p.X), double(p.Y));
    return text;
}

}  // namespace

// The script is kept by reference and must outlive the player. Widgets are added in the body, when
// the report members declared after mManager already exist.
TouchScriptPlayer::TouchScriptPlayer(const TouchScript& script)
    : mScript(script), mManager(this, script.screenSize) {
    mManager.mMultiTouch = script.multiTouch;
    for (const ProbeSetup& setup : script.widgets) mManager.addWidget(new ScriptProbe(setup), setup.priority);
}

void TouchScriptPlayer::play() {
    for (const Step& step : mScript.steps) _playStep(step);
}

void TouchScriptPlayer::_playStep(const Step& step) {
    const std::string finger = " f" + std::to_string(step.finger);
    switch (step.kind) {
        case Step::DOWN:
            _heading("down" + finger + " " + pointText(step.position));
            mManager.touchDown(step.finger, step.position);
            break;
        case Step::MOVE:
            _heading("move" + finger + " " + pointText(step.position));
            mManager.touchMoved(step.finger, step.position, Quendal::Vector2());
            break;
        case Step::UP:
            _heading("up" + finger);
            mManager.touchUp(step.finger, Quendal::Vector2());
            break;
        case Step::FRAME:
            for (int i = 0; i < step.count; ++i) {
                // Every frame is reported, quiet or not, so counts line up.
                mReport.push_back("frame " + std::to_string(++mFrame));
                // Drops the heading of a touch step that stayed quiet. Otherwise a "down f1 (10,
                // 20)" nobody answered would be printed below "frame 1" by that frame's first
                // event.
                mHeading.clear();
                mManager.update(kFrameTime);
            }
            break;
        case Step::CLEAR:
            _heading("clear");
            mManager._clearFingers();
            break;
    }
}

void TouchScriptPlayer::_heading(const std::string& text) {
    mHeading = text;
}

void TouchScriptPlayer::_say(const std::string& line) {
    if (!mHeading.empty()) {
        mReport.push_back(mHeading);
        mHeading.clear();
    }
    mReport.push_back("  " + line);
}

// The lift count a probe puts in the result isn't printed, only the widget's id.
void TouchScriptPlayer::handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet&, Quendal::Widget*) {
    _say("event w" + std::to_string(widgetId));
}

void TouchScriptPlayer::handleFocus(Quendal::Widget* widget, Quendal::FocusEvent event) {
    _say("focus w" + std::to_string(widget->getWidgetNameAsInt()) + " " + focusName(event));
}

void TouchScriptPlayer::draw(Quendal::SpriteBatch& batch) {
    mManager.drawAll(batch);
}

}  // namespace TouchScriptTool
