#include "AnimationTestSupport.h"

#include "Animation/Animation.h"
#include "Animation/AnimationCueAnimationTrack.h"
#include "Animation/AnimationManager.h"
#include "Animation/NodeAnimationTrack.h"
#include "Animation/SpriteAnimationTrack.h"
#include "Graphics/Sprite.h"
#include "SceneGraph/Node.h"

#include <gtest/gtest.h>

using namespace Quendal;
using namespace AnimationTestSupport;

namespace {

// Animations over one node's local x: "ramp" x = 10 t over [0, 1], "low"
// x = 10 and "high" x = 30 (both one second long).
class AnimationManagerTest : public ::testing::Test {
protected:
    AnimationManagerTest() {
        add("ramp", line({{0.0f, 0.0f}, {1.0f, 10.0f}}));
        add("low", line({{0.0f, 10.0f}, {1.0f, 10.0f}}));
        add("high", line({{0.0f, 30.0f}, {1.0f, 30.0f}}));
        mManager.setCallback(2, mSecond.callback());
        mManager.setCallback(1, mFirst.callback());
    }

    Animation* add(const std::string& name, SharedPtr<Curve> x) {
        Animation* animation = mManager.createAnimation(name);
        NodeAnimationTrack* track = new NodeAnimationTrack(&mNode);
        track->setCurve(NodeTrackLocalPos(), x, line({{0.0f, 0.0f}}));
        animation->addNodeTrack(track);
        return animation;
    }

    float x() const { return mNode.getLocalPosition().X; }

    Node mNode;
    AnimationManager mManager;
    EventRecorder mFirst, mSecond;
};

}  // namespace

TEST_F(AnimationManagerTest, PlayReportsBeganToListenersInKeyOrder) {
    int order = 0, firstAt = -1, secondAt = -1;
    struct Probe {
        int* order;
        int* at;
        void hear(void*) { *at = (*order)++; }
    } one{&order, &firstAt}, two{&order, &secondAt};
    mManager.setCallback(1, makeCallback(&one, &Probe::hear));
    mManager.setCallback(2, makeCallback(&two, &Probe::hear));

    mManager.playAnimation("ramp", 0.5f, APM_ONCE, 0);
    EXPECT_EQ(firstAt, 0);
    EXPECT_EQ(secondAt, 1);
    EXPECT_FLOAT_EQ(x(), 5.0f);  // applied at once, at the offset
    EXPECT_TRUE(mManager.isCurrentAnimationPlaying());
}

TEST_F(AnimationManagerTest, UpdateReportsLoopFinishAndMarkers) {
    Animation* ramp = mManager.getAnimation("ramp");
    ramp->addMarker(0.3f, 11);
    ramp->addMarker(0.6f, 12);
    mManager.playAnimation("ramp", APM_LOOP, 1);
    mManager.update(0.7f);
    mManager.update(0.5f);  // wraps
    mManager.update(1.0f);  // last pass ends
    // The wrap rewinds the markers, so the last pass reports them again,
    // after its finish.
    EXPECT_EQ(mFirst.kinds(),
              (std::vector<int>{AET_BEGAN, AET_MARKER, AET_MARKER, AET_LOOPED, AET_FINISHED, AET_MARKER, AET_MARKER}));
    EXPECT_EQ(mFirst.events[1].marker, 11);
    EXPECT_EQ(mFirst.events[2].marker, 12);
    EXPECT_EQ(mFirst.events[6].marker, 12);
    EXPECT_FALSE(mManager.isCurrentAnimationPlaying());
    EXPECT_EQ(mFirst.events.back().animation, ramp);
}

TEST_F(AnimationManagerTest, PauseAndPlayCurrentAreReported) {
    mManager.pauseCurrentAnimation();  // nothing current: nothing happens
    EXPECT_TRUE(mFirst.events.empty());
    mManager.playAnimation("ramp", APM_LOOP, -1);
    mManager.pauseCurrentAnimation();
    EXPECT_FALSE(mManager.isCurrentAnimationPlaying());
    mManager.update(0.5f);
    EXPECT_FLOAT_EQ(x(), 0.0f);
    mManager.playCurrentAnimation();
    mManager.update(0.5f);
    EXPECT_FLOAT_EQ(x(), 5.0f);
    EXPECT_EQ(mFirst.kinds(), (std::vector<int>{AET_BEGAN, AET_PAUSED, AET_BEGAN}));
}

TEST_F(AnimationManagerTest, CrossFadeWithNothingPlayingReportsBeganTwice) {
    mManager.crossFade("high", 0.4f, 0.5f, APM_LOOP, -1);
    EXPECT_EQ(mFirst.kinds(), (std::vector<int>{AET_BEGAN, AET_BEGAN}));
    EXPECT_EQ(mManager.getCurrentAnimation()->getName(), "high");
    EXPECT_EQ(mManager.getFadingAnimation(), nullptr);
    EXPECT_FLOAT_EQ(mManager.getCurrentAnimation()->getTime(), 0.0f);
}

TEST_F(AnimationManagerTest, CrossFadeWeighsBothAnimations) {
    mManager.playAnimation("low", APM_LOOP, -1);
    mManager.crossFade("high", 0.0f, 0.5f, APM_LOOP, -1);
    EXPECT_EQ(mManager.getFadingAnimation()->getName(), "low");
    mManager.update(0.25f);
    EXPECT_FLOAT_EQ(x(), 20.0f);  // halfway between 10 and 30
    mManager.update(0.125f);
    EXPECT_FLOAT_EQ(x(), 25.0f);

    mManager.update(0.2f);  // the fade ends; nothing is applied in that update
    EXPECT_EQ(mManager.getFadingAnimation(), nullptr);
    EXPECT_EQ(mManager.getCurrentAnimation()->getBlendMode(), ABM_SET);
    mManager.update(0.1f);
    EXPECT_FLOAT_EQ(x(), 30.0f);
    EXPECT_EQ(mFirst.kinds(), (std::vector<int>{AET_BEGAN, AET_BEGAN}));
}

TEST_F(AnimationManagerTest, CrossFadeIntoItselfRunsAPrivateCopy) {
    Animation* ramp = mManager.getAnimation("ramp");
    mManager.playAnimation("ramp", APM_LOOP, -1);
    mManager.update(0.4f);
    mManager.crossFade("ramp", 0.0f, 0.5f, APM_LOOP, -1);
    ASSERT_TRUE(mManager.isCurrentACopy());
    EXPECT_NE(mManager.getCurrentAnimation(), ramp);
    EXPECT_EQ(mManager.getFadingAnimation(), ramp);

    mManager.update(0.25f);
    // The old run at 0.65 (x 6.5) weighs 0.5, the restart at 0.25 (x 2.5) too.
    EXPECT_NEAR(x(), 4.5f, 1e-4f);

    mManager.update(0.3f);  // ends the fade: the registered animation takes over the restart
    EXPECT_FALSE(mManager.isCurrentACopy());
    EXPECT_EQ(mManager.getCurrentAnimation(), ramp);
    EXPECT_NEAR(ramp->getTime(), 0.25f, 1e-5f);
    mManager.update(0.1f);
    EXPECT_NEAR(x(), 3.5f, 1e-4f);
}

TEST_F(AnimationManagerTest, CrossFadeAwayFromACopyFoldsItBack) {
    mManager.playAnimation("ramp", APM_LOOP, -1);
    mManager.crossFade("ramp", 0.0f, 0.5f, APM_LOOP, -1);
    mManager.update(0.2f);
    mManager.crossFade("high", 0.0f, 0.5f, APM_LOOP, -1);
    EXPECT_FALSE(mManager.isCurrentACopy());
    EXPECT_EQ(mManager.getFadingAnimation(), mManager.getAnimation("ramp"));
    EXPECT_NEAR(mManager.getFadingAnimation()->getTime(), 0.2f, 1e-5f);  // the copy's state
    mManager.update(0.25f);
    EXPECT_NEAR(x(), 0.5f * 4.5f + 0.5f * 30.0f, 1e-4f);
}

TEST_F(AnimationManagerTest, UnknownNamesAreLoggedAndChangeNothing) {
    mManager.playAnimation("low", APM_LOOP, -1);
    testing::internal::CaptureStderr();
    EXPECT_EQ(mManager.getAnimation("none"), nullptr);
    mManager.playAnimation("none", APM_LOOP, -1);
    mManager.crossFade("none", 0.0f, 0.5f, APM_LOOP, -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("No animation [none]"), std::string::npos);
    EXPECT_EQ(mManager.getCurrentAnimation()->getName(), "low");
    EXPECT_EQ(mManager.getFadingAnimation(), nullptr);
}

TEST_F(AnimationManagerTest, AddingUnderAUsedNameDeletesTheOldAnimation) {
    // A sprite animation the old animation's track holds tells when it is gone.
    Sprite sprite("s", Vector2(), 0.0f, Vector2(1, 1), 0);
    SharedPtr<SpriteAnimation> shown(
        new SpriteAnimation("show", SharedPtr<Texture>(), Vector2(), Vector2(), Vector2()));
    sprite.addAnimation(shown);
    Animation* old = mManager.getAnimation("low");
    SpriteAnimationTrack* track = new SpriteAnimationTrack(&sprite);
    track->addSpriteAnimationEvent(0.0f, "show", false, 0.0f, false);
    old->addSpriteTrack(track);
    mManager.playAnimation("low", APM_LOOP, -1);
    int held = shown.useCount();

    mManager.createAnimation("low");
    EXPECT_EQ(shown.useCount(), held - 1);
    EXPECT_EQ(mManager.getCurrentAnimation(), nullptr);  // nothing runs a deleted animation
    mManager.update(0.1f);
    EXPECT_NE(mManager.getAnimation("low"), old);
}

// Replacing either side of a running fade leaves the other one running alone.
TEST(AnimationManagerReplaceTest, ReplacingAnAnimationInAFadeLeavesTheOtherRunning) {
    struct Case {
        const char* label;
        const char* from;
        const char* to;
        const char* replaced;
        const char* running;  // the name the current animation has afterwards
        float x;              // what the next update applies
    };
    const Case cases[] = {
        {.label = "current replaced", .from = "low", .to = "high", .replaced = "high", .running = "low", .x = 10.0f},
        {.label = "fading replaced", .from = "low", .to = "high", .replaced = "low", .running = "high", .x = 30.0f},
        {.label = "faded into itself", .from = "ramp", .to = "ramp", .replaced = "ramp", .running = "ramp", .x = 2.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Node node;
        AnimationManager manager;
        auto add = [&](const std::string& name, SharedPtr<Curve> x) {
            NodeAnimationTrack* track = new NodeAnimationTrack(&node);
            track->setCurve(NodeTrackLocalPos(), x, line({{0.0f, 0.0f}}));
            manager.createAnimation(name)->addNodeTrack(track);
        };
        add("ramp", line({{0.0f, 0.0f}, {1.0f, 10.0f}}));
        add("low", line({{0.0f, 10.0f}, {1.0f, 10.0f}}));
        add("high", line({{0.0f, 30.0f}, {1.0f, 30.0f}}));
        add("top", line({{0.0f, 40.0f}, {1.0f, 40.0f}}));
        manager.playAnimation(c.from, APM_LOOP, -1);
        manager.crossFade(c.to, 0.0f, 0.5f, APM_LOOP, -1);
        manager.update(0.1f);
        add(c.replaced, line({{0.0f, -50.0f}}));

        ASSERT_NE(manager.getCurrentAnimation(), nullptr);
        EXPECT_EQ(manager.getFadingAnimation(), nullptr);
        EXPECT_EQ(manager.getCurrentAnimation()->getName(), c.running);
        EXPECT_EQ(manager.getCurrentAnimation()->getBlendMode(), ABM_SET);
        manager.update(0.1f);
        EXPECT_NEAR(node.getLocalPosition().X, c.x, 1e-4f);
        // A later fade still runs from here.
        manager.crossFade("top", 0.0f, 0.5f, APM_LOOP, -1);
        manager.update(0.6f);
        manager.update(0.1f);
        EXPECT_FLOAT_EQ(node.getLocalPosition().X, 40.0f);
    }
}

TEST_F(AnimationManagerTest, CueTrackStartsAnotherAnimation) {
    Animation* director = mManager.createAnimation("director");
    AnimationCueAnimationTrack* cues = new AnimationCueAnimationTrack(&mManager);
    cues->mEvents.push_back({0.5f, "high", APM_LOOP, -1});
    cues->mEventCount = 1;
    director->addAnimationCueTrack(cues);
    NodeAnimationTrack* hold = new NodeAnimationTrack(&mNode);
    hold->setCurve(NodeTrackLocalAngle(), line({{0.0f, 0.0f}, {2.0f, 0.0f}}));
    director->addNodeTrack(hold);

    mManager.playAnimation("director", APM_ONCE, 0);
    mManager.update(0.5f);  // exactly at the cue: not past it
    EXPECT_EQ(mManager.getCurrentAnimation(), director);
    mManager.update(0.1f);
    EXPECT_EQ(mManager.getCurrentAnimation()->getName(), "high");
    EXPECT_FLOAT_EQ(x(), 30.0f);
    EXPECT_EQ(cues->mLastFiredEvent, 0);
}

TEST_F(AnimationManagerTest, CueInsideAPrivateCopyMayReplaceIt) {
    Animation* director = mManager.createAnimation("director");
    AnimationCueAnimationTrack* cues = new AnimationCueAnimationTrack(&mManager);
    cues->mEvents.push_back({0.1f, "high", APM_LOOP, -1});
    cues->mEventCount = 1;
    director->addAnimationCueTrack(cues);
    NodeAnimationTrack* hold = new NodeAnimationTrack(&mNode);
    hold->setCurve(NodeTrackLocalAngle(), line({{0.0f, 0.0f}, {1.0f, 0.0f}}));
    director->addNodeTrack(hold);

    mManager.playAnimation("director", APM_LOOP, -1);
    mManager.crossFade("director", 0.0f, 0.5f, APM_LOOP, -1);
    ASSERT_TRUE(mManager.isCurrentACopy());
    // The copy's cue plays "high", which drops the copy while it is still
    // inside its own update; the sanitizers watch the rest of that update.
    mManager.update(0.2f);
    EXPECT_FALSE(mManager.isCurrentACopy());
    EXPECT_EQ(mManager.getCurrentAnimation()->getName(), "high");
}

TEST_F(AnimationManagerTest, ListenerMayRemoveItselfWhileCalled) {
    struct Leaver {
        AnimationManager* manager;
        int heard = 0;
        void hear(void*) {
            ++heard;
            manager->removeCallback(0);
        }
    } leaver{&mManager};
    mManager.setCallback(0, makeCallback(&leaver, &Leaver::hear));
    mManager.playAnimation("ramp", APM_ONCE, 0);
    mManager.playAnimation("ramp", APM_ONCE, 0);
    EXPECT_EQ(leaver.heard, 1);
    EXPECT_EQ(mFirst.events.size(), 2u);
    EXPECT_EQ(mSecond.events.size(), 2u);
}

// A listener that holds its registration: the callback ends with it, whichever
// of the listener and the manager goes first. The listener is heap-allocated,
// as a screen is, so a call into it after it went is a use after free.
struct HandleHolder {
    EventRecorder recorder;
    Registration registration;
};

TEST_F(AnimationManagerTest, AListenersRegistrationEndsWithItAndSparesTheOthers) {
    auto* listener = new HandleHolder;
    listener->registration = mManager.listen(5, listener->recorder.callback());
    mManager.playAnimation("ramp", APM_ONCE, 0);
    EXPECT_EQ(listener->recorder.kinds(), std::vector<int>({AET_BEGAN}));
    EXPECT_TRUE(listener->registration.isActive());
    delete listener;
    mManager.playAnimation("low", APM_ONCE, 0);
    // The others still hear every event.
    EXPECT_EQ(mFirst.kinds(), std::vector<int>({AET_BEGAN, AET_BEGAN}));
    EXPECT_EQ(mSecond.kinds(), std::vector<int>({AET_BEGAN, AET_BEGAN}));
}

// A listener gone, another at its key: the first one's handle must not take
// the newcomer's callback with it.
TEST_F(AnimationManagerTest, ARegistrationLeavesAListenerThatTookItsKeySince) {
    HandleHolder earlier, later;
    earlier.registration = mManager.listen(7, earlier.recorder.callback());
    later.registration = mManager.listen(7, later.recorder.callback());
    earlier.registration.revoke();
    EXPECT_FALSE(earlier.registration.isActive());
    mManager.playAnimation("ramp", APM_ONCE, 0);
    EXPECT_TRUE(earlier.recorder.events.empty());
    EXPECT_EQ(later.recorder.kinds(), std::vector<int>({AET_BEGAN}));
}

// The character manager may flush a character before a screen that listens to
// it goes: the screen's handle then has nothing to revoke, and touches nothing.
TEST(AnimationManagerRegistrationTest, AHandleOutlivingItsManagerRevokesNothing) {
    HandleHolder listener;
    auto* manager = new AnimationManager;
    listener.registration = manager->listen(1, listener.recorder.callback());
    Registration moved = std::move(listener.registration);
    EXPECT_FALSE(listener.registration.isActive());
    EXPECT_TRUE(moved.isActive());
    delete manager;
    EXPECT_FALSE(moved.isActive());
    moved.revoke();  // a freed manager touched here is reported by the sanitizer
}
