#pragma once

// Plays a finger script through a real widget manager and writes what a
// screen would see, frame by frame, as text lines: "frame N", then every
// focus change ("focus w3 DOWN_ACCEPTED") and fired event
// ("event w3 b0 i1=1 i2=1 f1=100 f2=200") in the order they came, then the
// row's own sample of widget state when it gives one. Touches between frames
// can also focus or fire (a lift ends an owned finger at once). Tables of
// cases compare the lines.

#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/WidgetManagerEventHandler.h"

#include "ProbeWidget.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace GuiTest {

struct Touch {
    enum Kind { DOWN, MOVE, UP, FRAME, CALL };
    Kind kind = FRAME;
    int finger = 1;
    Vector2 at;
    int frames = 1;
    std::function<void()> call;
};

inline Touch touch(Touch::Kind kind, int finger, Vector2 at) {
    Touch t;
    t.kind = kind;
    t.finger = finger;
    t.at = at;
    return t;
}
inline Touch down(float x, float y, int finger = 1) {
    return touch(Touch::DOWN, finger, Vector2(x, y));
}
inline Touch move(float x, float y, int finger = 1) {
    return touch(Touch::MOVE, finger, Vector2(x, y));
}
inline Touch up(int finger = 1) {
    return touch(Touch::UP, finger, Vector2());
}
inline Touch frame(int count = 1) {
    Touch t;
    t.frames = count;
    return t;
}
// Runs between frames, as a screen's own code would.
inline Touch call(std::function<void()> what) {
    Touch t;
    t.kind = Touch::CALL;
    t.call = std::move(what);
    return t;
}

// Shortest text for a float: "4", "-0.5", "0.333333".
inline std::string num(float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", double(value));
    return text;
}

class FingerScript : public Quendal::WidgetManagerEventHandler {
public:
    FingerScript() : mManager(this, Vector2(320, 480)) { mManager.mMultiTouch = true; }

    // The manager owns the widget.
    template <class W>
    W* add(W* widget, int priority = 0) {
        mManager.addWidget(widget, priority);
        return widget;
    }

    const Log& play(const std::vector<Touch>& script) {
        for (const Touch& touch : script) {
            switch (touch.kind) {
                case Touch::DOWN: mManager.touchDown(touch.finger, touch.at); break;
                case Touch::MOVE: mManager.touchMoved(touch.finger, touch.at, Vector2()); break;
                case Touch::UP: mManager.touchUp(touch.finger, Vector2()); break;
                case Touch::CALL: touch.call(); break;
                case Touch::FRAME:
                    for (int i = 0; i < touch.frames; ++i) _frame();
                    break;
            }
        }
        return mLog;
    }

    void handleEvent(int widgetId, const Widget::WidgetActionRet& ret, Widget*) override {
        mLog.push_back("event w" + std::to_string(widgetId) + " b" + std::to_string(int(ret.valBool)) +
                       " i1=" + std::to_string(ret.valInt1) + " i2=" + std::to_string(ret.valInt2) +
                       " f1=" + num(ret.valFloat1) + " f2=" + num(ret.valFloat2));
        mEvents.push_back(ret);
    }
    void handleFocus(Widget* widget, FocusEvent event) override {
        mLog.push_back("focus w" + std::to_string(widget->getWidgetNameAsInt()) + " " + focusName(event));
    }

    Quendal::WidgetManager mManager;
    float mDt = 1.0f / 60.0f;
    // Written after each frame when set.
    std::function<std::string()> mSample;
    Log mLog;
    std::vector<Widget::WidgetActionRet> mEvents;
    int mFrame = 0;

private:
    void _frame() {
        mLog.push_back("frame " + std::to_string(++mFrame));
        mManager.update(mDt);
        if (mSample) mLog.push_back(mSample());
    }
};

// Compares line by line so a failure names the first line that differs.
inline void expectLines(const Log& got, const Log& expected) {
    for (size_t i = 0; i < got.size() && i < expected.size(); ++i) {
        EXPECT_EQ(got[i], expected[i]) << "line " << i;
        if (got[i] != expected[i]) break;
    }
    EXPECT_EQ(got.size(), expected.size());
    if (got != expected) {
        std::string all;
        for (const std::string& line : got) all += "  " + line + "\n";
        ADD_FAILURE() << "whole log:\n" << all;
    }
}

}  // namespace GuiTest
