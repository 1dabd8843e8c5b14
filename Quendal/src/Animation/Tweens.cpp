/*
 * Computes eased values between a start and an end, and translates between easing functions,
 * numeric types and family names. Each curve takes elapsed time t, start b, total change c and
 * duration d, giving b at t = 0 and b + c at t = d. Nothing is clamped, so callers must keep t
 * within 0 to d and d above zero.
 */
#include "Animation/Tweens.h"

namespace Quendal {
namespace Tweens {

namespace {

// Types 1 to 16 in order; type 0 (linear) lives outside the table.
const EasingFunction sEasingTable[16] = {
    quadraticEaseIn, quadraticEaseOut, quadraticEaseInOut, quadraticEaseOutIn,
    cubicEaseIn,     cubicEaseOut,     cubicEaseInOut,     cubicEaseOutIn,
    quarticEaseIn,   quarticEaseOut,   quarticEaseInOut,   quarticEaseOutIn,
    quinticEaseIn,   quinticEaseOut,   quinticEaseInOut,   quinticEaseOutIn,
};

// One named pair: "in" answers a negative direction, "out" a positive one.
struct Family {
    const char* name;
    EasingFunction in;
    EasingFunction out;
};

// The dual rows put the two-sided curves in the same slots: ease-in-out under "in", ease-out-in
// under "out".
const Family sFamilies[] = {
    {"quadratic", quadraticEaseIn, quadraticEaseOut},
    {"cubic", cubicEaseIn, cubicEaseOut},
    {"quartic", quarticEaseIn, quarticEaseOut},
    {"quintic", quinticEaseIn, quinticEaseOut},
    {"dual quadratic", quadraticEaseInOut, quadraticEaseOutIn},
    {"dual cubic", cubicEaseInOut, cubicEaseOutIn},
    {"dual quartic", quarticEaseInOut, quarticEaseOutIn},
    {"dual quintic", quinticEaseInOut, quinticEaseOutIn},
};

}  // namespace

// With b = 10, c = 20 and d = 2, t = 0.5 gives 15.
float linearTween(float t, float b, float c, float d) {
    return b + t * c / d;
}

float quadraticEaseIn(float t, float b, float c, float d) {
    float s = t / d;
    return b + c * s * s;
}

float quadraticEaseOut(float t, float b, float c, float d) {
    float s = t / d;
    return b + c * s * (2.0f - s);
}

float quadraticEaseInOut(float t, float b, float c, float d) {
    float h = t / (d * 0.5f);
    if (h < 1.0f) return b + 0.5f * c * h * h;
    return b - 0.5f * c * ((h - 1.0f) * (h - 3.0f) - 1.0f);
}

float quadraticEaseOutIn(float t, float b, float c, float d) {
    float h = t / (d * 0.5f);
    if (h < 1.0f) return b - 0.5f * c * h * (h - 2.0f);
    float k = h - 1.0f;
    return b + 0.5f * c * (k * k + 1.0f);
}

float cubicEaseIn(float t, float b, float c, float d) {
    float s = t / d;
    return b + c * s * s * s;
}

float cubicEaseOut(float t, float b, float c, float d) {
    float s = t / d - 1.0f;
    return b + c * (s * s * s + 1.0f);
}

float cubicEaseInOut(float t, float b, float c, float d) {
    float h = t / (d * 0.5f);
    if (h < 1.0f) return b + 0.5f * c * h * h * h;
    float k = h - 2.0f;
    return b + 0.5f * c * (k * k * k + 2.0f);
}

// An odd power keeps the sign of k, so one formula serves both halves; at a quarter of the time it
// gives 0.4375 of c.
float cubicEaseOutIn(float t, float b, float c, float d) {
    float k = t / (d * 0.5f) - 1.0f;
    return b + 0.5f * c * (k * k * k + 1.0f);
}

float quarticEaseIn(float t, float b, float c, float d) {
    float s = t / d;
    return b + c * s * s * s * s;
}

float quarticEaseOut(float t, float b, float c, float d) {
    float s = t / d - 1.0f;
    return b - c * (s * s * s * s - 1.0f);
}

float quarticEaseInOut(float t, float b, float c, float d) {
    float h = t / (d * 0.5f);
    if (h < 1.0f) return b + 0.5f * c * h * h * h * h;
    float k = h - 2.0f;
    return b - 0.5f * c * (k * k * k * k - 2.0f);
}

// The fourth power loses the sign of k, so the first half needs its own branch with the sign
// turned.
float quarticEaseOutIn(float t, float b, float c, float d) {
    float h = t / (d * 0.5f);
    float k = h - 1.0f;
    if (h < 1.0f) return b - 0.5f * c * (k * k * k * k - 1.0f);
    return b + 0.5f * c * (k * k * k * k + 1.0f);
}

float quinticEaseIn(float t, float b, float c, float d) {
    float s = t / d;
    return b + c * s * s * s * s * s;
}

float quinticEaseOut(float t, float b, float c, float d) {
    float s = t / d - 1.0f;
    return b + c * (s * s * s * s * s + 1.0f);
}

float quinticEaseInOut(float t, float b, float c, float d) {
    float h = t / (d * 0.5f);
    if (h < 1.0f) return b + 0.5f * c * h * h * h * h * h;
    float k = h - 2.0f;
    return b + 0.5f * c * (k * k * k * k * k + 2.0f);
}

float quinticEaseOutIn(float t, float b, float c, float d) {
    float k = t / (d * 0.5f) - 1.0f;
    return b + 0.5f * c * (k * k * k * k * k + 1.0f);
}

// Shifted by one because linear, type 0, has no slot; numbers outside the table also give linear.
EasingFunction getEasingFunctionForTweenType(int type) {
    if (type >= TT_QUADRATIC_EASE_IN && type <= TT_QUINTIC_EASE_OUT_IN) return sEasingTable[type - 1];
    return linearTween;
}

// The reverse lookup: cubicEaseIn sits at index 4 and returns type 5. A function not in the table
// counts as linear.
Type getTweenTypeForEasingFunction(EasingFunction function) {
    for (int i = 0; i < 16; ++i) {
        if (sEasingTable[i] == function) return static_cast<Type>(i + 1);
    }
    return TT_LINEAR;
}

// Direction 0 is linear whatever the family, and so is an unknown name. "dual cubic" with
// direction 1 gives cubicEaseOutIn.
EasingFunction getEasingFunctionForString(const std::string& family, int direction) {
    if (direction == 0) return linearTween;
    for (const Family& entry : sFamilies) {
        if (family == entry.name) return direction < 0 ? entry.in : entry.out;
    }
    return linearTween;
}

}  // namespace Tweens
}  // namespace Quendal
