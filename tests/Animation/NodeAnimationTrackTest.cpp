/*
 * Applies tracks straight to nodes at a chosen time, mostly without an Animation, and reads the
 * result back from the node. A track holds curves for position, scale and angle, and a bit for
 * each channel that has been set decides which of them it writes. Curves are either built in code
 * or loaded by name through the shared CurveManager, and loading can also lengthen the animation
 * the track belongs to.
 */
#include "AnimationTestSupport.h"

#include "Animation/Animation.h"
#include "Animation/NodeAnimationTrack.h"
#include "Math/CurveManager.h"
#include "SceneGraph/Node.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace AnimationTestSupport;

// Applied angles lie above -pi and up to and including pi. So 4.0 becomes about -2.283, -pi
// becomes pi, and 20.0 needs three full turns taken off to reach about 1.150. Mirroring flips the
// sign: 4.0 ends at about 2.283.
TEST(NodeAnimationTrackTest, AngleIsWrappedIntoHalfOpenTurnAndMirrored) {
    struct Case {
        float curveValue;
        bool mirror;
        float applied;
    } cases[] = {
        {4.0f, false, 4.0f - 6.2831855f},
        {-3.1415927f, false, 3.1415927f},
        {3.1415927f, false, 3.1415927f},
        {-4.0f, false, -4.0f + 6.2831855f},
        {1.0f, true, -1.0f},
        {4.0f, true, 6.2831855f - 4.0f},
        {20.0f, false, 20.0f - 3.0f * 6.2831855f},
    };
    for (const Case& c : cases) {
        Node node;
        NodeAnimationTrack track(&node);
        track.setCurve(NodeTrackLocalAngle(), line({{0.0f, c.curveValue}}));
        track.apply(ABM_SET, 0.0f, 1.0f, 1.0f, c.mirror);
        EXPECT_NEAR(node.getLocalAngle(), c.applied, 1e-5f) << c.curveValue << (c.mirror ? " mirrored" : "");
    }

    // A broken curve with an absurd value still ends, inside the half-open turn.
    Node node;
    // At 1e12 neighbouring floats are 65536 apart, so subtracting one turn at a time would never
    // change the value and such a loop would not end.
    NodeAnimationTrack track(&node);
    track.setCurve(NodeTrackLocalAngle(), line({{0.0f, 1.0e12f}}));
    track.apply(ABM_SET, 0.0f, 1.0f, 1.0f, false);
    EXPECT_GT(node.getLocalAngle(), -3.1415927f);
    EXPECT_LE(node.getLocalAngle(), 3.1415927f);
}

TEST(NodeAnimationTrackTest, SetReplacesAndAddOffsetsEveryChannelByWeight) {
    Node node;
    node.setLocalPosition(Vector2(1.0f, 2.0f));
    node.setLocalScale(Vector2(1.0f, 1.0f));
    node.setLocalAngle(0.5f);
    NodeAnimationTrack track(&node);
    track.setCurve(NodeTrackLocalPos(), line({{0.0f, 0.0f}, {1.0f, 20.0f}}), line({{0.0f, 0.0f}}));
    track.setCurve(NodeTrackLocalScale(), line({{0.0f, 2.0f}}), line({{0.0f, 4.0f}}));
    track.setCurve(NodeTrackLocalAngle(), line({{0.0f, 1.0f}}));
    // All three channel bits are set. The length is that of the longest curve; curves with a
    // single key at 0 add nothing to it.
    EXPECT_EQ(track.getChannels(), 7);
    EXPECT_FLOAT_EQ(track.getTrackLength(), 1.0f);

    // Curve x at 0.5 is 10: weight 0.5 moves the node by 5.
    track.apply(ABM_ADD, 0.5f, 0.5f, 1.0f, false);
    EXPECT_EQ(node.getLocalPosition(), Vector2(6.0f, 2.0f));
    // Half of the curve values 2 and 4 is added to the scale of 1, giving 2 and 3. The angle goes
    // from 0.5 to 1.0 in the same way.
    EXPECT_EQ(node.getLocalScale(), Vector2(2.0f, 3.0f));
    EXPECT_FLOAT_EQ(node.getLocalAngle(), 1.0f);

    // ABM_SET ignores the weight of 0.5: the curve values 10, 2, 4 and 1 replace what the node had
    // in full.
    track.apply(ABM_SET, 0.5f, 0.5f, 2.0f, false);
    EXPECT_EQ(node.getLocalPosition(), Vector2(10.0f, 0.0f));
    EXPECT_EQ(node.getLocalScale(), Vector2(2.0f, 4.0f));
    EXPECT_FLOAT_EQ(node.getLocalAngle(), 1.0f);

    // The world transform follows: the node's position is a child's origin.
    Node child;
    node.addChild(&child);
    child.setLocalPosition(Vector2(1.0f, 0.0f));
    // The child's offset of 1 is scaled by 2 and turned by 1 radian before the node's x of 10 is
    // added, about 11.08.
    EXPECT_NEAR(child.getWorldPosition().X, 10.0f + 2.0f * std::cos(1.0f), 1e-4f);
    // The child is a local that is destroyed before the node, so it is detached while both still
    // exist.
    node.removeChild(&child);
}

// Only position has curves here, so the scale of 3 and the default angle must survive a
// full-weight ABM_SET.
TEST(NodeAnimationTrackTest, ChannelsWithoutBitsAreLeftAlone) {
    Node node;
    node.setLocalScale(Vector2(3.0f, 3.0f));
    NodeAnimationTrack track(&node);
    track.setCurve(NodeTrackLocalPos(), line({{0.0f, 7.0f}}), line({{0.0f, 8.0f}}));
    track.apply(ABM_SET, 0.0f, 1.0f, 1.0f, true);
    EXPECT_EQ(node.getLocalPosition(), Vector2(7.0f, 8.0f));  // mirroring touches angles only
    EXPECT_EQ(node.getLocalScale(), Vector2(3.0f, 3.0f));
    EXPECT_FLOAT_EQ(node.getLocalAngle(), 0.0f);
}

TEST(NodeAnimationTrackTest, CurvesByNameRaiseTheAttachedAnimationsLength) {
    CurveManager* curves = CurveManager::getManager();
    curves->mCurves["node-track-test-x"].curve = line({{0.0f, 0.0f}, {3.0f, 1.0f}});
    curves->mCurves["node-track-test-y"].curve = line({{0.0f, 0.0f}, {1.0f, 1.0f}});

    Node node;
    Animation animation("a", nullptr);
    NodeAnimationTrack* track = new NodeAnimationTrack(&node);
    // The track is attached while still empty, so the length can only grow if loadCurve passes the
    // new value on to the animation.
    animation.addNodeTrack(track);
    EXPECT_FLOAT_EQ(animation.getLength(), 0.0f);
    track->loadCurve(NodeTrackLocalPos(), "node-track-test-x", "node-track-test-y");
    EXPECT_FLOAT_EQ(track->getTrackLength(), 3.0f);
    EXPECT_FLOAT_EQ(animation.getLength(), 3.0f);

    track->apply(ABM_SET, 1.5f, 1.0f, 1.0f, false);
    // Halfway through the x curve of length 3 gives 0.5, while y is past its last key at 1 and
    // holds 1.0.
    EXPECT_NEAR(node.getLocalPosition().X, 0.5f, 1e-5f);
    EXPECT_NEAR(node.getLocalPosition().Y, 1.0f, 1e-5f);

    curves->mCurves.erase("node-track-test-x");
    curves->mCurves.erase("node-track-test-y");
}

TEST(NodeAnimationTrackTest, CurveFilesAreReadOnceAndUnsafeNamesRefused) {
    addFixtureRoot();
    Node a, b;
    NodeAnimationTrack first(&a), second(&b);
    first.loadCurve(NodeTrackLocalAngle(), "/Animations/Curves/lift_angle.xml");
    second.loadCurve(NodeTrackLocalAngle(), "/Animations/Curves/lift_angle.xml");
    EXPECT_FLOAT_EQ(first.getTrackLength(), 1.0f);
    EXPECT_FLOAT_EQ(second.getTrackLength(), 1.0f);
    second.apply(ABM_SET, 0.5f, 1.0f, 1.0f, false);
    // Half of the one-second curve gives a quarter of pi, read through the second track to load
    // the file.
    EXPECT_NEAR(b.getLocalAngle(), 0.7853982f, 1e-5f);

    testing::internal::CaptureStderr();
    NodeAnimationTrack refused(&a);
    refused.loadCurve(NodeTrackLocalAngle(), "/Animations/../../secret.xml");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("refused"), std::string::npos);
    // A nonzero start angle makes the next apply visible. The refused load still leaves the angle
    // channel active, so 2.0 is overwritten with 0 instead of being left alone.
    a.setLocalAngle(2.0f);
    refused.apply(ABM_SET, 0.5f, 1.0f, 1.0f, false);
    EXPECT_FLOAT_EQ(a.getLocalAngle(), 0.0f);  // the keyless default curve
}
