#include "Screens/ScreenJiggle.h"

#include "Graphics/GUI/Widget.h"
#include "Math/Curve.h"
#include "World/GameConstants.h"

#include <algorithm>

namespace Tovik {

const char* const ScreenJiggle::kCurvePath = "/Tovik/Curves/one_to_one_bounce_fade.xml";

float ScreenJiggle::offset(const Quendal::Curve* curve, float secondsLeft) {
    if (curve == nullptr) return 0.0f;
    const float x = secondsLeft > 0.0f ? std::min(1.0f, secondsLeft / TK::JIGGLE_DURATION) : 0.0f;
    return (curve->evaluate(1.0f - x) - 1.0f) * TK::JIGGLE_CURVE_FACTOR;
}

void ScreenJiggle::apply(Quendal::Widget* widget, float v) {
    if (widget == nullptr) return;
    const Quendal::Vector2 target(1.0f + v, 1.0f - v);
    widget->applyScaleOffset(target - widget->getLocalScale());
}

}  // namespace Tovik
