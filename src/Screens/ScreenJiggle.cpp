/*
 * Squashes and stretches tapped widgets along a curve: start gives a widget its full time, and
 * each update lowers the times and sets the scales. Both share one map, and the curve applies once
 * _curveLoaded has accepted it.
 */
#include "Screens/ScreenJiggle.h"

#include "Graphics/GUI/Widget.h"
#include "Math/CurveManager.h"
#include "Utilities/Callback.h"
#include "World/GameConstants.h"

#include <algorithm>

namespace Tovik {

void ScreenJiggle::requestCurve() {
    Quendal::CurveManager::getManager()->getCurve(&mCurve, kCurvePath,
                                                  Quendal::makeCallback(this, &ScreenJiggle::_curveLoaded));
}

void ScreenJiggle::_curveLoaded(void* params) {
    // The manager answers every request for a path with that path; another
    // name here is not ours.
    const auto* loaded = static_cast<const Quendal::CurveLoadedParameters*>(params);
    if (loaded != nullptr && loaded->name == kCurvePath && loaded->curve) mCurveLoaded = true;
}

void ScreenJiggle::start(Quendal::Widget* widget) {
    if (widget != nullptr) mTimes[widget] = TK::JIGGLE_DURATION;
}

float ScreenJiggle::timeLeft(const Quendal::Widget* widget) const {
    auto found = mTimes.find(const_cast<Quendal::Widget*>(widget));
    return found == mTimes.end() ? 0.0f : found->second;
}

void ScreenJiggle::update(float dt) {
    for (auto& [widget, time] : mTimes) {
        // Finished entries stay in the map at 0 and are passed over.
        if (time <= 0.0f) continue;
        time = std::max(time - dt, 0.0f);
        if (!mCurveLoaded) continue;
        // Half the time left gives 0.5; the last update gives exactly 1.
        const float progress = 1.0f - std::min(time / TK::JIGGLE_DURATION, 1.0f);
        const float v = (mCurve->evaluate(progress) - 1.0f) * TK::JIGGLE_CURVE_FACTOR;
        const Quendal::Vector2 target(1.0f + v, 1.0f - v);
        // The offset is a difference: at scale 1.1 with target 1.05 it is -0.05.
        widget->applyScaleOffset(target - widget->getLocalScale());
    }
}

}  // namespace Tovik
