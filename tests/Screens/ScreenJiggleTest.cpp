/*
 * Drives a jiggle on one push button in hand-picked time steps and compares the button's local
 * scale with the bounce curve, which is fetched separately through the curve manager. The scale
 * can follow the curve once the shipped content is added and the curve has been requested; the
 * second test does neither, so there just the time left changes.
 */
#include "Screens/ScreenJiggle.h"

#include "Graphics/GUI/Widget_PushButton.h"
#include "Math/CurveManager.h"
#include "World/GameConstants.h"
#include "support/ShippedContent.h"

#include <gtest/gtest.h>

namespace {

using Quendal::Vector2;
using Tovik::ScreenJiggle;

// The bounce curve as the jiggle reads it, asked of the curve manager apart.
float bounce(float progress) {
    Quendal::SharedPtr<Quendal::Curve> curve;
    Quendal::CurveManager::getManager()->getCurve(&curve, ScreenJiggle::kCurvePath);
    return curve->evaluate(progress);
}

TEST(ScreenJiggleTest, ScalesAlongTheBounceAndSettlesAtOne) {
    TestSupport::addShippedContent(1);
    ScreenJiggle jiggle;
    jiggle.requestCurve();
    ASSERT_TRUE(jiggle.curveLoaded());
    Quendal::Widget_PushButton button(7, Vector2(10, 10), Vector2(40, 40));
    jiggle.start(&button);
    EXPECT_EQ(jiggle.timeLeft(&button), TK::JIGGLE_DURATION);
    // Progress is the elapsed share of the half second a jiggle lasts: after 0.05 and 0.1 it is
    // 0.15 / 0.5 = 0.3. The last step runs past the end, and progress stops at 1.
    const struct {
        float dt;
        float progress;  // after the step
    } steps[] = {{0.05f, 0.1f}, {0.1f, 0.3f}, {0.1f, 0.5f}, {0.15f, 0.8f}, {0.5f, 1.0f}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.progress);
        jiggle.update(step.dt);
        const float v = (bounce(step.progress) - 1.0f) * TK::JIGGLE_CURVE_FACTOR;
        EXPECT_NEAR(button.getLocalScale().X, 1.0f + v, 1e-4f);
        EXPECT_NEAR(button.getLocalScale().Y, 1.0f - v, 1e-4f);
    }
    EXPECT_EQ(jiggle.timeLeft(&button), 0.0f);
    EXPECT_NEAR(button.getLocalScale().X, 1.0f, 1e-5f);

    // A second tap mid-jiggle starts it over; a finished one leaves the
    // widget alone.
    jiggle.start(&button);
    jiggle.update(0.2f);
    jiggle.start(&button);
    EXPECT_EQ(jiggle.timeLeft(&button), TK::JIGGLE_DURATION);
    jiggle.update(1.0f);
    // A scale no finished jiggle would write, so a further write in the next update would show.
    button.setLocalScale(Vector2(2, 2));
    jiggle.update(0.1f);
    EXPECT_EQ(button.getLocalScale().X, 2.0f);
}

TEST(ScreenJiggleTest, WithoutItsCurveOnlyTheTimesRunDown) {
    ScreenJiggle jiggle;  // never asked for its curve
    Quendal::Widget_PushButton button(7, Vector2(10, 10), Vector2(40, 40));
    jiggle.start(&button);
    jiggle.start(nullptr);
    jiggle.update(0.2f);
    EXPECT_NEAR(jiggle.timeLeft(&button), 0.3f, 1e-6f);
    EXPECT_EQ(button.getLocalScale().X, 1.0f);
}

}  // namespace
