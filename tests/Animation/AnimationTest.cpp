/*
 * Drives Animation by hand: play sets the mode, start offset and loop count, and update then
 * advances the clock, applies the tracks to their node and returns a bit mask of what happened in
 * that step. The same events reach a callback, which a recorder keeps so a test can compare both
 * routes. A second fixture builds animations from XML against a small skeleton and looks at what
 * is kept and what is dropped. Most tests use a track one second long, so a clock value past 1
 * means a wrap, a turn or the end.
 */
#include "AnimationTestSupport.h"

#include "Animation/Animation.h"
#include "Animation/AnimationCueAnimationTrack.h"
#include "Animation/NodeAnimationTrack.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SpriteAnimationTrack.h"
#include "Graphics/Sprite.h"
#include "Math/CurveManager.h"
#include "SceneGraph/Node.h"

#include <libxml/parser.h>

#include <gtest/gtest.h>

using namespace Quendal;
using namespace AnimationTestSupport;

namespace {

// One node whose local x follows the clock (x = t over [0, 1]), so the
// applied time can be read off the node.
class AnimationTest : public ::testing::Test {
protected:
    // Members are destroyed in reverse order, so the node, declared first, outlives the animation
    // whose track points at it. The track is handed to the animation and not deleted here. The y
    // curve has a single key and so stays at 0 while x runs.
    AnimationTest() : mAnimation("clock", nullptr) {
        NodeAnimationTrack* track = new NodeAnimationTrack(&mNode);
        track->setCurve(NodeTrackLocalPos(), line({{0.0f, 0.0f}, {1.0f, 1.0f}}), line({{0.0f, 0.0f}}));
        mAnimation.addNodeTrack(track);
        mAnimation.setEventCallback(mRecorder.callback());
    }

    Node mNode;
    Animation mAnimation;
    EventRecorder mRecorder;
};

}  // namespace

TEST_F(AnimationTest, LengthIsTheLongestTrack) {
    EXPECT_FLOAT_EQ(mAnimation.getLength(), 1.0f);
    // The curve is set before the track is attached, so addNodeTrack itself has to raise the
    // length from 1.0 to 2.5.
    NodeAnimationTrack* longer = new NodeAnimationTrack(&mNode);
    longer->setCurve(NodeTrackLocalAngle(), line({{0.0f, 0.0f}, {2.5f, 1.0f}}));
    mAnimation.addNodeTrack(longer);
    EXPECT_FLOAT_EQ(mAnimation.getLength(), 2.5f);
}

TEST_F(AnimationTest, LoopReportsTheMarkerThenWraps) {
    mAnimation.addMarker(0.95f, 7);
    mAnimation.play(APM_LOOP, 0.9f, -1, ABM_SET);
    // play has already reported AET_BEGAN, so the list is emptied to leave just the events of the
    // update.
    mRecorder.events.clear();

    // 0.9 + 0.2 = 1.1 crosses the marker at 0.95 and then the end at 1.0, so one call returns both
    // bits and the clock wraps to 0.1.
    EXPECT_EQ(mAnimation.update(0.2f, 1.0f, false), AET_MARKER | AET_LOOPED);
    EXPECT_NEAR(mAnimation.getTime(), 0.1f, 1e-5f);
    EXPECT_EQ(mAnimation.getLoopsDone(), 1);
    // The wrap resets the last passed marker to -1 for the new pass, while the list of markers
    // passed in this update still holds 7.
    EXPECT_EQ(mAnimation.getLastPassedMarker(), -1);
    EXPECT_EQ(mAnimation.getPassedMarkers(), std::vector<int>{7});
    EXPECT_EQ(mRecorder.kinds(), (std::vector<int>{AET_MARKER, AET_LOOPED}));
    EXPECT_EQ(mRecorder.events[0].marker, 7);
    EXPECT_NEAR(mNode.getLocalPosition().X, 0.1f, 1e-5f);
}

TEST_F(AnimationTest, OnceStopsAtTheEndAndKeepsTheFinalPose) {
    mAnimation.play(APM_ONCE, 0.0f, 0, ABM_SET);
    EXPECT_EQ(mAnimation.update(0.6f, 1.0f, false), 0);
    EXPECT_EQ(mAnimation.update(0.6f, 1.0f, false), AET_FINISHED);
    EXPECT_FALSE(mAnimation.isPlaying());
    // The clock is not clamped to the length: 0.6 + 0.6 stays 1.2. The pose is still the final one
    // because the curve is constant after its last key.
    EXPECT_NEAR(mAnimation.getTime(), 1.2f, 1e-5f);
    EXPECT_FLOAT_EQ(mNode.getLocalPosition().X, 1.0f);

    // Stopped animations still apply their tracks.
    mNode.setLocalPosition(Vector2(5.0f, 5.0f));
    EXPECT_EQ(mAnimation.update(0.1f, 1.0f, false), 0);
    EXPECT_FLOAT_EQ(mNode.getLocalPosition().X, 1.0f);
    // The extra update after the end adds no second AET_FINISHED.
    EXPECT_EQ(mRecorder.kinds(), (std::vector<int>{AET_BEGAN, AET_FINISHED}));
}

TEST_F(AnimationTest, LoopCountRunsOutIntoFinished) {
    // The count is of wraps, not passes: 2 gives three passes in all, and running past the end
    // with none left finishes the animation.
    mAnimation.play(APM_LOOP, 0.0f, 2, ABM_SET);
    std::vector<int> bits;
    for (int i = 0; i < 4; ++i) bits.push_back(mAnimation.update(0.7f, 1.0f, false));
    // 0.7, 1.4 -> loop, 1.1 -> loop, 0.8 ... the third pass ends at 1.5.
    EXPECT_EQ(bits, (std::vector<int>{0, AET_LOOPED, AET_LOOPED, 0}));
    EXPECT_EQ(mAnimation.update(0.7f, 1.0f, false), AET_FINISHED);
    EXPECT_EQ(mAnimation.getLoopsDone(), 2);
    EXPECT_EQ(mAnimation.getLoopsRemaining(), 0);
}

TEST_F(AnimationTest, PingPongTurnsSilentlyAtTheEndAndLoopsAtTheStart) {
    mAnimation.play(APM_PINGPONG, 0.9f, 1, ABM_SET);
    // 0.9 + 0.2 = 1.1 is reflected at the end to 0.9 and the direction flips. No bit is returned,
    // since a ping-pong loop counts only once the clock is back at the start.
    EXPECT_EQ(mAnimation.update(0.2f, 1.0f, false), 0);
    EXPECT_NEAR(mAnimation.getTime(), 0.9f, 1e-5f);
    EXPECT_FALSE(mAnimation.isForward());

    // Running backward, 0.9 - 1.0 = -0.1 is reflected at the start to 0.1, which uses up the
    // single loop.
    EXPECT_EQ(mAnimation.update(1.0f, 1.0f, false), AET_LOOPED);
    EXPECT_NEAR(mAnimation.getTime(), 0.1f, 1e-5f);
    EXPECT_TRUE(mAnimation.isForward());
    EXPECT_EQ(mAnimation.getLoopsRemaining(), 0);

    EXPECT_EQ(mAnimation.update(1.0f, 1.0f, false), 0);             // turns at 1.1
    EXPECT_EQ(mAnimation.update(1.0f, 1.0f, false), AET_FINISHED);  // below 0, no loops left
    EXPECT_FALSE(mAnimation.isPlaying());
}

TEST_F(AnimationTest, ForcedFpsHoldsTheTracksOnWholeFrames) {
    mAnimation.setFramesPerSecond(10.0f);
    mAnimation.setForceFps(true);
    mAnimation.play(APM_LOOP, 0.0f, -1, ABM_SET);
    // At 10 frames per second 0.37 lies in frame 3 (3.7 rounded down), so the tracks are applied
    // at 0.3.
    mAnimation.update(0.37f, 1.0f, false);
    EXPECT_NEAR(mAnimation.getAppliedTime(), 0.3f, 1e-5f);
    EXPECT_NEAR(mNode.getLocalPosition().X, 0.3f, 1e-5f);
}

// Markers are kept sorted by time, and those with equal times stay in the order they were added,
// hence 2, 1, 3.
TEST_F(AnimationTest, MarkersKeepTimeOrderAndAnOffsetPassesEarlierOnes) {
    mAnimation.addMarker(0.5f, 1);
    mAnimation.addMarker(0.2f, 2);
    mAnimation.addMarker(0.5f, 3);
    std::vector<int> ids;
    for (const Animation::Marker& m : mAnimation.getMarkers()) ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<int>{2, 1, 3}));

    mAnimation.play(APM_ONCE, 0.5f, 0, ABM_SET);
    // This is an index into the sorted markers, not an id: 0 is the marker with id 2. A marker
    // exactly at the start offset does not count as passed yet.
    EXPECT_EQ(mAnimation.getLastPassedMarker(), 0);  // only the one below 0.5
    // Both markers at 0.5 are passed in this step. They share one bit in the result, so the ids
    // have to be read from the list.
    EXPECT_EQ(mAnimation.update(0.1f, 1.0f, false), AET_MARKER);
    EXPECT_EQ(mAnimation.getPassedMarkers(), (std::vector<int>{1, 3}));
}

TEST_F(AnimationTest, PausedAnimationHoldsItsClock) {
    mAnimation.play(APM_LOOP, 0.0f, -1, ABM_SET);
    mAnimation.update(0.25f, 1.0f, false);
    mAnimation.pause();
    mAnimation.update(0.5f, 1.0f, false);
    EXPECT_FLOAT_EQ(mAnimation.getTime(), 0.25f);
    // Without arguments play resumes from the held 0.25 instead of restarting, and it reports
    // AET_BEGAN again.
    mAnimation.play();
    mAnimation.update(0.5f, 1.0f, false);
    EXPECT_FLOAT_EQ(mAnimation.getTime(), 0.75f);
    EXPECT_EQ(mRecorder.kinds(), (std::vector<int>{AET_BEGAN, AET_PAUSED, AET_BEGAN}));
}

TEST_F(AnimationTest, CopyOwnsItsTracksAndStartsWithoutMarkers) {
    mAnimation.addMarker(0.5f, 4);
    mAnimation.play(APM_LOOP, 0.0f, -1, ABM_SET);
    mAnimation.update(1.2f, 1.0f, false);
    ASSERT_EQ(mAnimation.getLoopsDone(), 1);

    // The clock stands at 1.2 - 1.0 = 0.2 after one loop. The copy takes over that time but counts
    // its loops from zero.
    Animation copy(mAnimation);
    EXPECT_EQ(copy.getName(), "clock");
    EXPECT_EQ(copy.getLoopsDone(), 0);
    EXPECT_TRUE(copy.getMarkers().empty());
    EXPECT_NEAR(copy.getTime(), mAnimation.getTime(), 1e-6f);
    ASSERT_EQ(copy.getNodeTracks().size(), 1u);
    // The track is a new object that drives the same node and points back to the copy. Sharing the
    // pointer would leave two animations owning one track.
    EXPECT_NE(copy.getNodeTracks()[0], mAnimation.getNodeTracks()[0]);
    EXPECT_EQ(copy.getNodeTracks()[0]->getNode(), &mNode);
    EXPECT_EQ(copy.getNodeTracks()[0]->getAnimation(), &copy);
    // Without its markers the copy runs past 0.5 silently.
    EXPECT_EQ(copy.update(0.4f, 1.0f, false), 0);
}

TEST_F(AnimationTest, UnknownPlaybackModeFromContentPlaysOnce) {
    testing::internal::CaptureStderr();
    // A mode outside the enum is reported on stderr and replaced by APM_ONCE, so running to 1.5
    // finishes instead of looping.
    mAnimation.play(static_cast<AnimationPlaybackMode>(5), 0.0f, 0, ABM_SET);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("unknown playback mode"), std::string::npos);
    EXPECT_EQ(mAnimation.getPlaybackMode(), APM_ONCE);
    EXPECT_EQ(mAnimation.update(1.5f, 1.0f, false), AET_FINISHED);
}

namespace {

// An animation element read against a small code-built skeleton.
class AnimationXmlTest : public ::testing::Test {
protected:
    // The bone and the sprite are handed to the skeleton and never deleted here; the raw pointers
    // are kept for comparison.
    AnimationXmlTest() : mSkeleton("rig", 1) {
        mArm = new Bone("arm", 2);
        mSkeleton.addRootBone(mArm);
        mHand = new Sprite("hand", Vector2(), 0.0f, Vector2(1, 1), 0);
        mSkeleton.addSpriteAsChildToBone(mArm, mHand, 1);
    }

    // The caller owns the returned animation. The document is freed before returning, so the
    // animation must not keep pointers into it.
    Animation* read(const std::string& xml) {
        xmlDocPtr document = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr, 0);
        Animation* animation = Animation::createAnimationFromXmlNode(xmlDocGetRootElement(document), &mSkeleton);
        xmlFreeDoc(document);
        return animation;
    }

    Skeleton mSkeleton;
    Bone* mArm;
    Sprite* mHand;
};

}  // namespace

TEST_F(AnimationXmlTest, ReadsTracksAndSkipsWhatTheSkeletonLacks) {
    CurveManager* curves = CurveManager::getManager();
    // Curves placed in the shared manager under these names are found by the path attributes
    // below, so no curve file is needed. They are erased at the end to keep them out of other
    // tests.
    curves->mCurves["anim-test-angle"].curve = line({{0.0f, 0.0f}, {1.5f, 1.0f}});
    curves->mCurves["anim-test-x"].curve = line({{0.0f, 0.0f}, {0.5f, 3.0f}});

    testing::internal::CaptureStderr();
    // The arm keeps its angle channel, while the tracks for leg and foot are dropped because the
    // skeleton has neither. Of the four sprite events two remain: the one at 1 follows the one at
    // 2 and is out of order, and the last has no time.
    Animation* animation = read(
        "<Animation name=\"wave\" fps=\"12\" forceFPS=\"yes\">"
        "<NodeAnimationTrack node=\"arm\" angleRelCurvePath=\"anim-test-angle\""
        " posXRelCurvePath=\"anim-test-x\"/>"  // no y curve: the position channel is dropped
        "<NodeAnimationTrack node=\"leg\" angleRelCurvePath=\"anim-test-angle\"/>"
        "<SpriteAnimationTrack sprite=\"hand\">"
        "<SpriteAnimationEvent time=\"0\" animationName=\"open\"/>"
        "<SpriteAnimationEvent time=\"2\" animationName=\"shut\" loops=\"true\" playOffset=\"0.25\"/>"
        "<SpriteAnimationEvent time=\"1\" animationName=\"late\"/>"
        "<SpriteAnimationEvent animationName=\"untimed\"/>"
        "</SpriteAnimationTrack>"
        "<SpriteAnimationTrack sprite=\"foot\"><SpriteAnimationEvent time=\"0\" "
        "animationName=\"x\"/></SpriteAnimationTrack>"
        "</Animation>");
    std::string log = testing::internal::GetCapturedStderr();

    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->getName(), "wave");
    EXPECT_FLOAT_EQ(animation->getFramesPerSecond(), 12.0f);
    EXPECT_TRUE(animation->getForceFps());
    ASSERT_EQ(animation->getNodeTracks().size(), 1u);
    EXPECT_EQ(animation->getNodeTracks()[0]->getNode(), mArm);
    // Equality, not a bit test, shows that the position channel left no bit behind.
    EXPECT_EQ(animation->getNodeTracks()[0]->getChannels(), NodeAnimationTrack::CHANNEL_ANGLE);
    ASSERT_EQ(animation->getSpriteTracks().size(), 1u);
    const auto& events = animation->getSpriteTracks()[0]->getEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].animationName, "shut");
    EXPECT_TRUE(events[1].loops);
    EXPECT_FLOAT_EQ(events[1].playOffset, 0.25f);
    EXPECT_FLOAT_EQ(animation->getLength(), 2.0f);  // the last sprite event beats the 1.5 curve
    EXPECT_NE(log.find("no node [leg]"), std::string::npos);
    EXPECT_NE(log.find("Node: [rig]"), std::string::npos);  // the tree, for whoever fixes the file
    EXPECT_NE(log.find("channel skipped"), std::string::npos);
    EXPECT_NE(log.find("comes before"), std::string::npos);
    delete animation;

    curves->mCurves.erase("anim-test-angle");
    curves->mCurves.erase("anim-test-x");
}

TEST_F(AnimationXmlTest, RefusesAnAnimationWithoutNameOrFps) {
    // The capture just keeps the expected messages out of the test output. Both reads return null,
    // so there is nothing to delete.
    testing::internal::CaptureStderr();
    EXPECT_EQ(read("<Animation name=\"a\"/>"), nullptr);
    EXPECT_EQ(read("<Animation fps=\"30\"/>"), nullptr);
    testing::internal::GetCapturedStderr();
}
