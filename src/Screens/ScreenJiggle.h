#pragma once

#include "Containers/SharedPtr.h"
#include "Math/Curve.h"

#include <map>

namespace Quendal {
class Widget;
}

namespace Tovik {

// The squash-and-stretch a tapped button gives on the menu screens (the list
// screens, the reset pad). A tap sets the widget's time to
// TK::JIGGLE_DURATION; each update the time falls towards 0 and the widget's
// local scale becomes (1 + v, 1 - v), v = (c - 1) x TK::JIGGLE_CURVE_FACTOR,
// c the bounce curve at 1 - time / JIGGLE_DURATION. The curve ends at 1, so a
// finished jiggle leaves the widget at scale (1, 1).
//
// The map is keyed by the widget pointer and holds it without owning it: the
// screen that owns the widgets owns this too and drops both together, so an
// entry never outlives its widget. A widget tapped again mid-jiggle starts
// over. Until the curve file has been read, update only counts the times down.
class ScreenJiggle {
public:
    static constexpr const char* kCurvePath = "/Tovik/Curves/one_to_one_bounce_fade.xml";

    // Asks the curve manager for the bounce curve; a file that cannot be read
    // leaves the jiggle without a curve (widgets keep their scale).
    void requestCurve();
    void start(Quendal::Widget* widget);
    void update(float dt);
    void clear() { mTimes.clear(); }

    // Seconds left of the widget's jiggle; 0 when it has none.
    float timeLeft(const Quendal::Widget* widget) const;
    bool curveLoaded() const { return mCurveLoaded; }

    void _curveLoaded(void* params);

private:
    std::map<Quendal::Widget*, float> mTimes;
    Quendal::SharedPtr<Quendal::Curve> mCurve;
    bool mCurveLoaded = false;
};

}  // namespace Tovik
