#pragma once

#include <string>

namespace Quendal {

// Easing functions of one shape: t the time elapsed in the segment, b the
// start value, c the total change, d the duration. Each gives b at t = 0 and
// b + c at t = d. Tweened-linear curves keep one per key and store it in
// binary collections by its type number, so the numbers below are a file
// format and must never be renumbered.
namespace Tweens {

typedef float (*EasingFunction)(float t, float b, float c, float d);

enum Type {
    TT_LINEAR = 0,
    TT_QUADRATIC_EASE_IN = 1,
    TT_QUADRATIC_EASE_OUT = 2,
    TT_QUADRATIC_EASE_IN_OUT = 3,
    TT_QUADRATIC_EASE_OUT_IN = 4,
    TT_CUBIC_EASE_IN = 5,
    TT_CUBIC_EASE_OUT = 6,
    TT_CUBIC_EASE_IN_OUT = 7,
    TT_CUBIC_EASE_OUT_IN = 8,
    TT_QUARTIC_EASE_IN = 9,
    TT_QUARTIC_EASE_OUT = 10,
    TT_QUARTIC_EASE_IN_OUT = 11,
    TT_QUARTIC_EASE_OUT_IN = 12,
    TT_QUINTIC_EASE_IN = 13,
    TT_QUINTIC_EASE_OUT = 14,
    TT_QUINTIC_EASE_IN_OUT = 15,
    TT_QUINTIC_EASE_OUT_IN = 16,
};

float linearTween(float t, float b, float c, float d);
float quadraticEaseIn(float t, float b, float c, float d);
float quadraticEaseOut(float t, float b, float c, float d);
float quadraticEaseInOut(float t, float b, float c, float d);
float quadraticEaseOutIn(float t, float b, float c, float d);
float cubicEaseIn(float t, float b, float c, float d);
float cubicEaseOut(float t, float b, float c, float d);
float cubicEaseInOut(float t, float b, float c, float d);
float cubicEaseOutIn(float t, float b, float c, float d);
float quarticEaseIn(float t, float b, float c, float d);
float quarticEaseOut(float t, float b, float c, float d);
float quarticEaseInOut(float t, float b, float c, float d);
float quarticEaseOutIn(float t, float b, float c, float d);
float quinticEaseIn(float t, float b, float c, float d);
float quinticEaseOut(float t, float b, float c, float d);
float quinticEaseInOut(float t, float b, float c, float d);
float quinticEaseOutIn(float t, float b, float c, float d);

// Types 1 to 16 give their function; anything else, 0 included, the linear tween.
EasingFunction getEasingFunctionForTweenType(int type);
// 0 for the linear tween and for any function that is not one of ours.
Type getTweenTypeForEasingFunction(EasingFunction function);
// family as curve files name it ("quadratic", "dual cubic", ...), matched
// exactly; direction < 0 eases in (in-out for the dual families), > 0 eases
// out (out-in), 0 or an unknown family is linear.
EasingFunction getEasingFunctionForString(const std::string& family, int direction);

}  // namespace Tweens
}  // namespace Quendal
