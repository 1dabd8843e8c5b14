#pragma once

// A widget for the widget-manager tests: answers its finger slots as told,
// writes every slot call into a shared log, fires once after each lifted
// finger, and draws a coloured quad (counting its draws) when given a colour.

#include "Graphics/GUI/Widget.h"
#include "Graphics/GUI/WidgetManagerEventHandler.h"
#include "Graphics/SpriteBatch.h"
#include "Math/Color.h"

#include <string>
#include <vector>

namespace GuiTest {

using Quendal::Color;
using Quendal::FingerInfo;
using Quendal::FocusEvent;
using Quendal::Vector2;
using Quendal::Widget;

typedef std::vector<std::string> Log;

// Answers of the finger slots; the release defaults are the base widget's.
struct ProbeAnswers {
    bool takesDown = false;
    bool takesEntered = false;
    bool letsGoMoved = true;
    bool letsGoStayed = true;
    bool letsGoLeft = true;
};

inline const char* focusName(FocusEvent event) {
    static const char* names[] = {"DOWN_ACCEPTED", "ENTERED", "RELEASED_ON_LEAVE", "RELEASED_ON_MOVE",
                                  "RELEASED_ON_HOLD", "UP", "LOST"};
    return (event >= 0 && event < 7) ? names[event] : "?";
}

class ProbeWidget : public Widget {
public:
    ProbeWidget(int id, Vector2 position, Vector2 size, ProbeAnswers answers, Log* log)
        : Widget(id, 0, position, size, Quendal::WO_PORTRAIT, 1), mAnswers(answers), mLog(log) {}

    bool acceptNewFingerDown(int fingerId, FingerInfo*) override {
        return _note("acceptDown", fingerId, mAnswers.takesDown);
    }
    bool acceptNewFingerEntered(int fingerId, FingerInfo*) override {
        return _note("acceptEntered", fingerId, mAnswers.takesEntered);
    }
    bool releaseFingerMoved(int fingerId, FingerInfo*) override {
        return _note("releaseMoved", fingerId, mAnswers.letsGoMoved);
    }
    bool releaseFingerStayed(int fingerId, FingerInfo*) override {
        return _note("releaseStayed", fingerId, mAnswers.letsGoStayed);
    }
    bool releaseFingerLeft(int fingerId, FingerInfo*) override {
        return _note("releaseLeft", fingerId, mAnswers.letsGoLeft);
    }
    void releaseFingerUp(int fingerId, FingerInfo*) override {
        _note("releaseUp", fingerId, true);
        mFirePending = true;
    }
    void notifyFingerLost(int fingerId, FingerInfo*) override { _note("notifyLost", fingerId, true); }
    void reset() override {
        if (mLog != nullptr) mLog->push_back("reset w" + std::to_string(getWidgetNameAsInt()));
    }
    bool update(float, WidgetActionRet& ret) override {
        if (!mFirePending) return false;
        mFirePending = false;
        ret.valInt1 = getWidgetNameAsInt();
        return true;
    }
    void draw(Quendal::SpriteBatch* batch) override {
        ++mDrawCount;
        if (mHasColor) batch->drawQuadColored(getLayer(), getWorldPosition() + mDrawOffset, 0.0f, getSize(), mColor);
    }

    void setFillColor(const Color& color) {
        mColor = color;
        mHasColor = true;
    }

    ProbeAnswers mAnswers;
    int mDrawCount = 0;
    bool mFirePending = false;

private:
    bool _note(const char* slot, int fingerId, bool answer) {
        if (mLog != nullptr) {
            mLog->push_back(std::string(slot) + " w" + std::to_string(getWidgetNameAsInt()) + " f" +
                            std::to_string(fingerId));
        }
        return answer;
    }

    Log* mLog;
    Color mColor;
    bool mHasColor = false;
};

// Writes focus changes and fired events into the same log as the probes, so
// one list shows the order of everything.
class LoggingHandler : public Quendal::WidgetManagerEventHandler {
public:
    explicit LoggingHandler(Log* log) : mLog(log) {}

    void handleEvent(int widgetId, const Widget::WidgetActionRet& ret, Widget*) override {
        mLog->push_back("event w" + std::to_string(widgetId));
        mLastRet = ret;
    }
    void handleFocus(Widget* widget, FocusEvent event) override {
        mLog->push_back(std::string("focus w") + std::to_string(widget->getWidgetNameAsInt()) + " " +
                        focusName(event));
    }

    Widget::WidgetActionRet mLastRet;

private:
    Log* mLog;
};

}  // namespace GuiTest
