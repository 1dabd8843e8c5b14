/*
 * Checks a track that writes a curve's value into a caller's int or float, first directly through
 * apply and then driven by an Animation. The track keeps a pointer to its target, so results are
 * read back from the test's own variable.
 */
#include "AnimationTestSupport.h"

#include "Animation/Animation.h"
#include "Animation/NumericAnimationTrack.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace AnimationTestSupport;

TEST(NumericAnimationTrackTest, DrivesFloatAndIntTargets) {
    // Weight scales the curve value and does not blend it with the old one: setting at weight 0.5
    // gives 0.5 * 2.7 = 1.35, with nothing left of the 5. Mirroring negates the value, so the
    // mirrored add gives 5 - 2.7 = 2.3.
    struct Case {
        bool isInt;
        AnimationBlendMode mode;
        bool mirror;
        float weight;
        float before;
        float after;
    } cases[] = {
        {true, ABM_SET, true, 1.0f, 5.0f, -2.0f},  // 2.7 truncated, then negated
        {true, ABM_SET, false, 1.0f, 5.0f, 2.0f},   {true, ABM_ADD, false, 1.0f, 5.0f, 7.0f},
        {false, ABM_SET, false, 0.5f, 5.0f, 1.35f}, {false, ABM_ADD, true, 1.0f, 5.0f, 2.3f},
    };
    for (const Case& c : cases) {
        NumericAnimationTrack track;
        track.setCurve(line({{0.0f, 2.7f}}));
        float f = c.before;
        int i = static_cast<int>(c.before);
        if (c.isInt) {
            track.setTarget(&i);
        } else {
            track.setTarget(&f);
        }
        track.apply(c.mode, 0.0f, c.weight, 1.0f, c.mirror);
        if (c.isInt) {
            EXPECT_EQ(i, static_cast<int>(c.after)) << &c - cases;
        } else {
            EXPECT_NEAR(f, c.after, 1e-5f) << &c - cases;
        }
    }
}

TEST(NumericAnimationTrackTest, AnimationRunsItAndItsLengthCounts) {
    float value = 0.0f;
    Animation animation("fade", nullptr);
    NumericAnimationTrack* track = new NumericAnimationTrack();
    track->setCurve(line({{0.0f, 0.0f}, {2.0f, 1.0f}}));
    track->setTarget(&value);
    animation.addNumericTrack(track);
    EXPECT_FLOAT_EQ(animation.getLength(), 2.0f);
    EXPECT_EQ(track->getAnimation(), &animation);

    animation.play(APM_ONCE, 0.0f, 0, ABM_SET);
    // One second into the two-second line from 0 to 1 gives 0.5.
    animation.update(1.0f, 1.0f, false);
    EXPECT_NEAR(value, 0.5f, 1e-5f);

    // A copy keeps the target but belongs to no animation.
    NumericAnimationTrack copy(*track);
    EXPECT_EQ(copy.getAnimation(), nullptr);
    EXPECT_EQ(copy.getValueType(), NumericAnimationTrack::VALUE_FLOAT);
    // This write lands in the same variable, so the copy shares the target pointer.
    copy.apply(ABM_SET, 2.0f, 1.0f, 1.0f, false);
    EXPECT_FLOAT_EQ(value, 1.0f);
}

TEST(NumericAnimationTrackTest, WithoutATargetNothingIsWritten) {
    NumericAnimationTrack track;
    track.setCurve(line({{0.0f, 1.0f}}));
    // Getting past this call without a crash is part of the check, as there is no variable to look
    // at.
    track.apply(ABM_SET, 0.0f, 1.0f, 1.0f, false);
    NumericAnimationTrack copy(track);
    EXPECT_EQ(copy.getValueType(), NumericAnimationTrack::VALUE_NONE);
}
