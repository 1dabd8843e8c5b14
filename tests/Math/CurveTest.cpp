/*
 * Checks how curves built from XML text, and a few built key by key, evaluate inside and outside
 * their keys. Most tests write a small document with the support helpers, load it as a curve and
 * compare samples with values worked out by hand. The looping tests draw one straight line with
 * different curve kinds, so a single table of expected numbers serves them and a difference points
 * to the kind. The rest cover segment lookup, faulty content, easing, handles and key ranges.
 */
#include "CurveTestSupport.h"

#include "Math/CurveBezier.h"
#include "Math/CurveHermite.h"
#include "Math/CurveLinear.h"
#include "Math/CurveTweenedLinear.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Quendal;
using namespace CurveTestSupport;

namespace {

// Every kind drawn as the straight line from (0, 0) to (1, 10): Hermite with
// tangents of the slope, Bezier with handles a third of the way along.
const char* const kLinearKeys = "<Key position=\"0\" value=\"0\"/><Key position=\"1\" value=\"10\"/>";
// A key is five tokens: position, value, tangent in, tangent out and continuity. Both tangents
// equal the slope of 10, which makes the cubic a straight line.
const char* const kHermiteKeys = "0 0 10 10 Smooth 1 10 10 10 Smooth";
// Handles are absolute points, not offsets from their key: the second key's left handle is (0.667,
// 6.667), a third of the way back from (1, 10).
const char* const kBezierKeys =
    "<Key position=\"0\" value=\"0\" handle_left=\"-0.3333333 -3.333333\" handle_right=\"0.3333333 3.333333\"/>"
    "<Key position=\"1\" value=\"10\" handle_left=\"0.6666667 6.666667\" handle_right=\"1.333333 13.33333\"/>";

// Anything other than "hermite" or "bezier" uses the plain keys, which suits "tweenedlinear"
// because a key without a tween eases linearly. A misspelt kind reaches the loader and gives a
// null curve.
SharedPtr<Curve> lineOfKind(const std::string& kind, const std::string& pre, const std::string& post) {
    if (kind == "hermite") return curveFromXml(hermiteXml(kHermiteKeys, pre, post));
    if (kind == "bezier") return curveFromXml(linearXml("Bezier", kBezierKeys, pre, post));
    return curveFromXml(linearXml(kind, kLinearKeys, pre, post));
}

}  // namespace

// The line's value is ten times its time, so results are easy to trace. At 1.25, Cycle reads time
// 0.25 and gives 2.5, CycleOffset adds one rise of 10 for 12.5, and Oscillate runs backwards and
// reads 0.75 for 7.5. At 2.5, CycleOffset adds two rises to 5 and gives 25.
TEST(CurveTest, EveryKindLoopsTheSameWayOutsideItsKeys) {
    struct Case {
        const char* loop;
        float x;
        float expected;
    };
    // Post-loop beyond the last key and pre-loop before the first.
    const Case post[] = {{"Constant", 3.0f, 10.0f}, {"Cycle", 1.25f, 2.5f}, {"CycleOffset", 1.25f, 12.5f},
                         {"Oscillate", 1.25f, 7.5f}, {"Oscillate", 2.25f, 2.5f}, {"CycleOffset", 2.5f, 25.0f}};
    // Before the first key, -0.25 lies three quarters into cycle -1. Cycle gives 7.5, CycleOffset
    // takes off one rise for -2.5, and Oscillate mirrors to 0.25 for 2.5. At -1.25 the mirroring
    // has been undone again, which gives 7.5.
    const Case pre[] = {{"Constant", -3.0f, 0.0f}, {"Cycle", -0.25f, 7.5f}, {"CycleOffset", -0.25f, -2.5f},
                        {"Oscillate", -0.25f, 2.5f}, {"Oscillate", -1.25f, 7.5f}};
    for (const char* kind : {"linear", "tweenedlinear", "hermite", "bezier"}) {
        for (const Case& c : post) {
            // The opposite side stays Constant, so a result can only come from the loop being
            // tested.
            SharedPtr<Curve> curve = lineOfKind(kind, "Constant", c.loop);
            ASSERT_FALSE(curve.isNull()) << kind;
            EXPECT_NEAR(curve->evaluate(0.5f), 5.0f, 1e-4f) << kind;
            // The last key's own position still belongs to the curve. Cycle must give 10 here and
            // not wrap round to 0.
            EXPECT_NEAR(curve->evaluate(1.0f), 10.0f, 1e-4f) << kind;
            EXPECT_NEAR(curve->evaluate(c.x), c.expected, 1e-4f) << kind << " post " << c.loop << " at " << c.x;
        }
        for (const Case& c : pre) {
            SharedPtr<Curve> curve = lineOfKind(kind, c.loop, "Constant");
            EXPECT_NEAR(curve->evaluate(c.x), c.expected, 1e-4f) << kind << " pre " << c.loop << " at " << c.x;
        }
    }
}

TEST(CurveTest, LinearLoopFollowsTheEndTangents) {
    // Linear curves derive tangentIn as minus the first slope, so pre-linear
    // climbs back up; Hermite keys keep the tangents the file gives.
    struct Case {
        const char* kind;
        float before;
        float after;
    };
    // Beyond the ends the value follows the end key's tangent. After the last key, 10 + 10 * (3 -
    // 1) = 30. Before the first it is 0 - tangentIn * 1, so a tangentIn of -10 gives 10 and
    // Hermite's 10 gives -10.
    const Case cases[] = {{"linear", 10.0f, 30.0f}, {"tweenedlinear", 10.0f, 30.0f}, {"hermite", -10.0f, 30.0f}};
    for (const Case& c : cases) {
        SharedPtr<Curve> curve = lineOfKind(c.kind, "Linear", "Linear");
        EXPECT_NEAR(curve->evaluate(-1.0f), c.before, 1e-4f) << c.kind;
        EXPECT_NEAR(curve->evaluate(3.0f), c.after, 1e-4f) << c.kind;
    }
    SharedPtr<Curve> linear = lineOfKind("linear", "Constant", "Constant");
    EXPECT_FLOAT_EQ(linear->mKeys[0].getTangentIn(), -10.0f);
    EXPECT_FLOAT_EQ(linear->mKeys[1].getTangentOut(), 10.0f);
}

// A negative time always counts one cycle further down, even on an exact boundary: -0.5 gives -1,
// and -1 gives -2 where a plain floor would give -1. Code that uses the cycle number to mirror or
// offset depends on this.
TEST(CurveTest, CalcCycleRoundsNegativeCyclesDown) {
    SharedPtr<Curve> curve = lineOfKind("linear", "Cycle", "Cycle");
    EXPECT_EQ(curve->calcCycle(1.5f), 1.0f);
    EXPECT_EQ(curve->calcCycle(-0.5f), -1.0f);
    EXPECT_EQ(curve->calcCycle(-1.0f), -2.0f);
    EXPECT_EQ(curve->calcCycle(0.25f), 0.0f);
}

TEST(CurveTest, FindSegmentGivesTheFractionAndStaysOnTheLastKeyBeyondIt) {
    SharedPtr<Curve> curve = curveFromXml(linearXml(
        "linear", "<Key position=\"0\" value=\"0\"/><Key position=\"2\" value=\"1\"/><Key position=\"4\" value=\"3\"/>"));
    // -1 is no valid index, so the checks below prove that both outputs were written.
    int previous = -1;
    int next = -1;
    // Time 3 is halfway between the keys at 2 and 4, so the fraction is 0.5 and the value 1 + 0.5
    // * (3 - 1) = 2. Past the end both indices name the last key, so neither runs off the array.
    EXPECT_FLOAT_EQ(curve->findSegment(3.0f, previous, next), 0.5f);
    EXPECT_EQ(previous, 1);
    EXPECT_EQ(next, 2);
    EXPECT_FLOAT_EQ(curve->findSegment(4.5f, previous, next), 1.0f);
    EXPECT_EQ(previous, 2);
    EXPECT_EQ(next, 2);
    EXPECT_FLOAT_EQ(curve->evaluate(3.0f), 2.0f);
    EXPECT_FLOAT_EQ(curve->getLastTime(), 4.0f);
}

TEST(CurveTest, HermiteReadsFiveTokenKeysAndHoldsStepKeys) {
    SharedPtr<Curve> smooth = curveFromXml(hermiteXml("0 0 0 0 Smooth 1 1 0 0 Smooth"));
    ASSERT_EQ(smooth->mKeys.size(), 2u);
    EXPECT_EQ(smooth->mKeys[1].getPosition(), 1.0f);
    EXPECT_EQ(smooth->mKeys[1].getContinuity(), CC_SMOOTH);
    // Flat tangents: the smoothstep 3t^2 - 2t^3.
    EXPECT_NEAR(smooth->evaluate(0.25f), 0.15625f, 1e-6f);

    // A step key holds its value until the next key's position is reached: 2 up to 0.99, then 5 at
    // exactly 1. The line break among the keys shows that any white space separates tokens.
    SharedPtr<Curve> step = curveFromXml(hermiteXml("0 2 0 0 Step 1 5 0 0 Smooth\n 2 7 0 0 Smooth"));
    ASSERT_EQ(step->mKeys.size(), 3u);
    EXPECT_EQ(step->evaluate(0.0f), 2.0f);
    EXPECT_EQ(step->evaluate(0.99f), 2.0f);
    EXPECT_EQ(step->evaluate(1.0f), 5.0f);
    // Calls the segment function directly with fraction 1, which must give the next key's value
    // even though the first key is a step.
    EXPECT_EQ(HermiteCurve::Hermite(step->mKeys[0], step->mKeys[1], 1.0f), 5.0f);
}

// A faulty key costs just that key, while a missing or unknown type costs the whole curve and
// gives null. One capture spans all the cases, so the messages are looked up together at the end.
TEST(CurveTest, ContentFaultsAreLoggedAndSkipped) {
    testing::internal::CaptureStderr();
    // A key at the previous position and a trailing incomplete key are dropped.
    SharedPtr<Curve> hermite = curveFromXml(hermiteXml("0 0 0 0 Smooth 0 4 0 0 Smooth 1 1 0 0 Smooth 2 2"));
    ASSERT_FALSE(hermite.isNull());
    EXPECT_EQ(hermite->mKeys.size(), 2u);
    EXPECT_TRUE(curveFromXml("<XnaContent><Asset><Keys>0 0 0 0 Smooth</Keys></Asset></XnaContent>").isNull());
    EXPECT_TRUE(curveFromXml("<XnaContent><Asset Type=\"Framework:Texture\"/></XnaContent>").isNull());
    EXPECT_TRUE(curveFromXml("<Curve type=\"spline\"><Keys/></Curve>").isNull());
    EXPECT_TRUE(curveFromXml("<Curve><Keys/></Curve>").isNull());
    // The middle key has no position and is dropped, and its neighbours remain.
    SharedPtr<Curve> linear = curveFromXml(linearXml(
        "Linear", "<Key position=\"0\" value=\"1\"/><Key value=\"3\"/><Key position=\"1\" value=\"2\"/>"));
    EXPECT_EQ(linear->mKeys.size(), 2u);
    // The first key lacks its right handle, so only the second survives.
    SharedPtr<Curve> bezier = curveFromXml(linearXml(
        "bezier", "<Key position=\"0\" value=\"0\" handle_left=\"0 0\"/>"
                  "<Key position=\"1\" value=\"1\" handle_left=\"1 1\" handle_right=\"1 1\"/>"));
    EXPECT_EQ(bezier->mKeys.size(), 1u);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("does not have 'Type' attribute"), std::string::npos);
    EXPECT_NE(log.find("XML is not Curve asset type!  It is Framework:Texture."), std::string::npos);
    EXPECT_NE(log.find("Unknown curve type [spline]"), std::string::npos);
}

TEST(CurveTest, OtherRootsAndAnAssetlessFileGiveNoKeys) {
    EXPECT_EQ(Curve::loadFromXml(nullptr), nullptr);
    EXPECT_TRUE(curveFromXml("<Sprite/>").isNull());
    // The right root without an asset gives a real curve without keys, not null, and evaluating it
    // must return 0 without touching a key.
    SharedPtr<Curve> empty = curveFromXml("<XnaContent/>");
    ASSERT_FALSE(empty.isNull());
    EXPECT_EQ(empty->mKeys.size(), 0u);
    EXPECT_EQ(empty->evaluate(3.0f), 0.0f);
}

TEST(CurveTest, TweenedKeysEaseByFamilyAndTruncatedDirection) {
    struct Case {
        const char* attributes;
        float atHalf;
    };
    // At half time a quadratic ease in gives 0.5 * 0.5 * 10 = 2.5 and an ease out gives 7.5. With
    // "nan" the first key is dropped, leaving a single key whose value 10 holds everywhere.
    const Case cases[] = {
        {"tween=\"quadratic\" tweenValue=\"-1\"", 2.5f},  // eases in
        {"tween=\"quadratic\" tweenValue=\"1\"", 7.5f},   // eases out
        {"tween=\"quadratic\" tweenValue=\"0.5\"", 5.0f}, // truncates to 0: linear
        {"", 5.0f},
        // Values past an int keep their sign; one that is no number drops the key.
        {"tween=\"quadratic\" tweenValue=\"1e30\"", 7.5f},
        {"tween=\"quadratic\" tweenValue=\"-1e30\"", 2.5f},
        {"tween=\"quadratic\" tweenValue=\"inf\"", 7.5f},
        {"tween=\"quadratic\" tweenValue=\"nan\"", 10.0f},
    };
    for (const Case& c : cases) {
        SharedPtr<Curve> curve = curveFromXml(linearXml(
            "TweenedLinear", std::string("<Key position=\"0\" value=\"0\" ") + c.attributes +
                                 "/><Key position=\"1\" value=\"10\"/>"));
        EXPECT_NEAR(curve->evaluate(0.5f), c.atHalf, 1e-5f) << c.attributes;
    }
    auto tweened = static_pointer_cast<TweenedLinearCurve>(curveFromXml(linearXml(
        "tweenedlinear", "<Key position=\"1\" value=\"2\"/><Key position=\"3\" value=\"-4\"/>")));
    ASSERT_EQ(tweened->mDurations.size(), 2u);
    // Each entry describes the way to the next key: -4 - 2 = -6 over 3 - 1 = 2. The last key has
    // no successor and gets a change of 0 over a duration of 1, so dividing by it stays possible.
    EXPECT_EQ(tweened->mDurations[0].valueChange, -6.0f);
    EXPECT_EQ(tweened->mDurations[0].duration, 2.0f);
    EXPECT_EQ(tweened->mDurations[1].valueChange, 0.0f);
    EXPECT_EQ(tweened->mDurations[1].duration, 1.0f);
}

TEST(CurveTest, BezierUsesTheSegmentFractionAsParameter) {
    // Handles above the line bow the curve: y(0.5) = 3/4 * 8 + 1/8 * 10.
    SharedPtr<Curve> curve = curveFromXml(linearXml(
        "BEZIER", "<Key position=\"0\" value=\"0\" handle_left=\"0 0\" handle_right=\"0 8\"/>"
                  "<Key position=\"1\" value=\"10\" handle_left=\"1 8\" handle_right=\"1 10\"/>"));
    EXPECT_NEAR(curve->evaluate(0.5f), 7.25f, 1e-5f);
    EXPECT_EQ(curve->mKeys[1].getRightHandle(), Vector2(1.0f, 10.0f));
    // The inner handles reach 8, which lies within the end values, so the range is 0 to 10.
    Vector2 range = curve->getMinMaxNonTimeValue();
    EXPECT_EQ(range, Vector2(0.0f, 10.0f));
}

TEST(CurveTest, KeysGrowPastTheFirstCapacityAndRangesFollowThem) {
    auto curve = SharedPtr<Curve>(new LinearCurve());
    for (int i = 0; i < 9; ++i) EXPECT_TRUE(curve->addCurveKey(CurveKey(i * 0.5f, static_cast<float>(i * i))));
    // The last key already sits at (9 - 1) * 0.5 = 4. Positions must keep rising, so a second key
    // there is refused and the count stays at 9.
    EXPECT_FALSE(curve->addCurveKey(CurveKey(4.0f, 1.0f)));
    // These keys didn't come through the XML loader, so the test asks for the tangents itself.
    curve->computeTangents();
    EXPECT_EQ(curve->mKeys.size(), 9u);
    EXPECT_FLOAT_EQ(curve->mTimeRange, 4.0f);
    EXPECT_FLOAT_EQ(curve->mInvTimeRange, 0.25f);
    EXPECT_EQ(curve->getMinMaxKeyPosition(), Vector2(0.0f, 4.0f));
    EXPECT_EQ(curve->getMinMaxKeyValue(), Vector2(0.0f, 64.0f));
    // 3.75 is halfway between the keys at 3.5 and 4, whose values are 49 and 64, hence 56.5.
    EXPECT_FLOAT_EQ(curve->evaluate(3.75f), 56.5f);
    // A single key has no range: its value everywhere.
    LinearCurve single;
    single.addCurveKey(CurveKey(2.0f, 7.0f));
    // Cycling normally relies on the span between first and last key, which is 0 here. Time 9 lies
    // past the only key, so this covers the case where dividing by the span would fail.
    single.mPostLoop = CLT_CYCLE;
    EXPECT_EQ(single.evaluate(9.0f), 7.0f);
}
