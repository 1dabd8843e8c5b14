/*
 * Checks the easing functions and the two ways of looking them up, by type number and by family
 * name with a direction. A function takes the elapsed time, the start value, the change in value
 * and the duration, in that order. One table, kAll, serves both the test of the end points and the
 * test of the numbering. Lookups that find nothing fall back to linearTween.
 */
#include "Animation/Tweens.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace Quendal::Tweens;

namespace {

struct Named {
    const char* name;
    EasingFunction function;
    bool symmetricPair;  // in-out or out-in: passes the midpoint at half time
};

// The order matters: a row's index is its tween type number, which the round-trip test relies on
// through kAll[type]. That test runs from 0 to 16, so its limit has to follow the length of this
// table.
const Named kAll[] = {
    {"linearTween", linearTween, true},
    {"quadraticEaseIn", quadraticEaseIn, false},
    {"quadraticEaseOut", quadraticEaseOut, false},
    {"quadraticEaseInOut", quadraticEaseInOut, true},
    {"quadraticEaseOutIn", quadraticEaseOutIn, true},
    {"cubicEaseIn", cubicEaseIn, false},
    {"cubicEaseOut", cubicEaseOut, false},
    {"cubicEaseInOut", cubicEaseInOut, true},
    {"cubicEaseOutIn", cubicEaseOutIn, true},
    {"quarticEaseIn", quarticEaseIn, false},
    {"quarticEaseOut", quarticEaseOut, false},
    {"quarticEaseInOut", quarticEaseInOut, true},
    {"quarticEaseOutIn", quarticEaseOutIn, true},
    {"quinticEaseIn", quinticEaseIn, false},
    {"quinticEaseOut", quinticEaseOut, false},
    {"quinticEaseInOut", quinticEaseInOut, true},
    {"quinticEaseOutIn", quinticEaseOutIn, true},
};

}  // namespace

TEST(TweensTest, EveryFunctionStartsAtBEndsAtBPlusCAndDualsPassTheMidpoint) {
    for (const Named& tween : kAll) {
        SCOPED_TRACE(tween.name);
        // The third argument is a change, not an end value: starting at 3 with a change of 4 over
        // 2 gives 3 at time 0, 3 + 4 = 7 at time 2 and 3 + 4 / 2 = 5 halfway.
        EXPECT_FLOAT_EQ(tween.function(0.0f, 3.0f, 4.0f, 2.0f), 3.0f);
        EXPECT_NEAR(tween.function(2.0f, 3.0f, 4.0f, 2.0f), 7.0f, 1e-5f);
        if (tween.symmetricPair) {
            EXPECT_NEAR(tween.function(1.0f, 3.0f, 4.0f, 2.0f), 5.0f, 1e-5f);
        }
    }
}

TEST(TweensTest, ShapesAtKnownPoints) {
    struct Case {
        EasingFunction function;
        float t;
        float expected;
    };
    // With start 0, change 1 and duration 1 the result is the plain curve. cubicEaseOut at 0.5 is
    // 1 - 0.5^3 = 0.875. The paired forms squeeze one curve into each half: cubicEaseOutIn at 0.25
    // is half of that, 0.4375, and at 0.75 it is 0.5 + 0.125 / 2 = 0.5625.
    const Case cases[] = {
        {quadraticEaseIn, 0.5f, 0.25f},
        {quadraticEaseOut, 0.5f, 0.75f},
        {cubicEaseOutIn, 0.25f, 0.4375f},
        {cubicEaseIn, 0.5f, 0.125f},
        {cubicEaseOut, 0.5f, 0.875f},
        {quarticEaseIn, 0.5f, 0.0625f},
        {quarticEaseOut, 0.5f, 0.9375f},
        {quinticEaseIn, 0.5f, 0.03125f},
        {quinticEaseOut, 0.5f, 0.96875f},
        // Half of each half: in-out eases in on the first half, out on the second.
        {quadraticEaseInOut, 0.25f, 0.125f},
        {quadraticEaseInOut, 0.75f, 0.875f},
        {quadraticEaseOutIn, 0.25f, 0.375f},
        {quadraticEaseOutIn, 0.75f, 0.625f},
        {cubicEaseInOut, 0.25f, 0.0625f},
        {cubicEaseOutIn, 0.75f, 0.5625f},
        {quarticEaseInOut, 0.25f, 0.03125f},
        {quarticEaseInOut, 0.75f, 0.96875f},
        {quarticEaseOutIn, 0.25f, 0.46875f},
        {quarticEaseOutIn, 0.75f, 0.53125f},
        {quinticEaseInOut, 0.25f, 0.015625f},
        {quinticEaseOutIn, 0.25f, 0.484375f},
        {linearTween, 0.3f, 0.3f},
    };
    for (const Case& c : cases) {
        // A function pointer has no readable name to print, so a failure is labelled with the type
        // number, which is the row in kAll.
        SCOPED_TRACE(getTweenTypeForEasingFunction(c.function));
        SCOPED_TRACE(c.t);
        EXPECT_NEAR(c.function(c.t, 0.0f, 1.0f, 1.0f), c.expected, 1e-6f);
    }
}

TEST(TweensTest, TypeNumbersRoundTripAndOutOfRangeIsLinear) {
    for (int type = 0; type <= 16; ++type) {
        EasingFunction function = getEasingFunctionForTweenType(type);
        EXPECT_EQ(function, kAll[type].function) << type;
        EXPECT_EQ(getTweenTypeForEasingFunction(function), type);
    }
    EXPECT_EQ(getEasingFunctionForTweenType(17), linearTween);
    EXPECT_EQ(getEasingFunctionForTweenType(-1), linearTween);
    // A lambda without captures converts to a plain function pointer. This one is not among the
    // numbered functions, so TT_LINEAR can mean either linearTween or an unknown function.
    EasingFunction foreign = [](float, float b, float, float) { return b; };
    EXPECT_EQ(getTweenTypeForEasingFunction(foreign), TT_LINEAR);
}

TEST(TweensTest, FamilyNamesAreExactAndDirectionPicksTheEnd) {
    struct Case {
        const char* family;
        int direction;
        EasingFunction expected;
    };
    // Only the sign of the direction counts: -5 acts like -1, and 2 like 1. Negative picks
    // ease-in, or in-out for the dual families; positive picks ease-out or out-in; 0 gives linear.
    // Case and the space after "dual" have to match.
    const Case cases[] = {
        {"quadratic", -1, quadraticEaseIn},   {"quadratic", 1, quadraticEaseOut},
        {"quadratic", 0, linearTween},        {"Quadratic", -1, linearTween},
        {"cubic", -5, cubicEaseIn},           {"quartic", 2, quarticEaseOut},
        {"quintic", -1, quinticEaseIn},       {"dual quadratic", -1, quadraticEaseInOut},
        {"dual cubic", 3, cubicEaseOutIn},    {"dual quartic", -1, quarticEaseInOut},
        {"dual quintic", 1, quinticEaseOutIn}, {"dualcubic", 1, linearTween},
        {"", 1, linearTween},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getEasingFunctionForString(c.family, c.direction), c.expected)
            << c.family << " " << c.direction;
    }
}
