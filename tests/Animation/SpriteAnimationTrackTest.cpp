/*
 * Checks how a SpriteAnimationTrack switches a sprite's animations as time is applied to it.
 * Events are added in time order, apply() fires those that have come due, and the results are read
 * back from the sprite's own animations and from the track's last fired index. A fired event stops
 * what the previous one started and gives back its playback mode, so the track carries state from
 * one apply() to the next. rewind() makes the events due again, and takeFiringState() moves that
 * state between tracks.
 */
#include "Animation/Animation.h"
#include "Animation/SpriteAnimationTrack.h"
#include "Graphics/Sprite.h"

#include <gtest/gtest.h>

#include <string>

using namespace Quendal;

namespace {

// A sprite with one-frame animations "a", "b", "c" and "spin" (no texture:
// nothing here is drawn). "spin" is a once-animation by its own setting.
class SpriteAnimationTrackTest : public ::testing::Test {
protected:
    SpriteAnimationTrackTest() : mSprite("hand", Vector2(), 0.0f, Vector2(1, 1), 0), mTrack(&mSprite) {
        for (const char* name : {"a", "b", "c", "spin"}) {
            SharedPtr<SpriteAnimation> animation(
                new SpriteAnimation(name, SharedPtr<Texture>(), Vector2(), Vector2(), Vector2(4, 4)));
            mSprite.addAnimation(animation);
        }
        mSprite.getAnimation("spin")->mPlaybackMode = SpriteAnimation::PM_ONCE;
    }

    SharedPtr<SpriteAnimation> animation(const char* name) { return mSprite.getAnimation(name); }

    // The sprite has to stay declared before the track: members are constructed in this order, and
    // mTrack is given the address of mSprite.
    Sprite mSprite;
    SpriteAnimationTrack mTrack;
};

}  // namespace

TEST_F(SpriteAnimationTrackTest, EventIsDueWithinATolerance) {
    mTrack.addSpriteAnimationEvent(1.0f, "a", false, 0.0f, false);
    // 0.01 short of the event is too early, while 0.000005 short counts as due, so the tolerance
    // lies between the two. Until something fires the index is -1.
    mTrack.apply(0.99f);
    EXPECT_EQ(mTrack.getLastFiredEvent(), -1);
    EXPECT_FALSE(animation("a")->isPlaying());
    mTrack.apply(0.999995f);
    EXPECT_EQ(mTrack.getLastFiredEvent(), 0);
    EXPECT_TRUE(animation("a")->isPlaying());
    EXPECT_EQ(mSprite.getCurrentAnimation(), animation("a"));
}

TEST_F(SpriteAnimationTrackTest, AJumpFiresEveryPassedEventInOrder) {
    mTrack.addSpriteAnimationEvent(0.0f, "a", false, 0.0f, false);
    mTrack.addSpriteAnimationEvent(1.0f, "b", false, 0.0f, false);
    mTrack.addSpriteAnimationEvent(2.0f, "c", false, 0.0f, false);
    mTrack.apply(2.5f);
    EXPECT_EQ(mTrack.getLastFiredEvent(), 2);
    EXPECT_FALSE(animation("a")->isPlaying());
    EXPECT_FALSE(animation("b")->isPlaying());
    EXPECT_TRUE(animation("c")->isPlaying());
    // Applied at 2.5, the event at 2 is 0.5 late, and the animation begins that far in.
    EXPECT_FLOAT_EQ(animation("c")->getCurrentTime(), 0.5f);  // started as late as it was due
    EXPECT_EQ(mTrack.getCurrent(), animation("c"));

    // Nothing fires twice until rewound.
    mTrack.apply(3.0f);
    EXPECT_TRUE(animation("c")->isPlaying());
    mTrack.rewind();
    // Only the event at 0 is due now. Firing it must also leave "c" stopped, although "c" was
    // started before the rewind.
    mTrack.apply(0.0f);
    EXPECT_EQ(mSprite.getCurrentAnimation(), animation("a"));
    EXPECT_FALSE(animation("c")->isPlaying());
}

TEST_F(SpriteAnimationTrackTest, LoopingEventGivesTheModeBackWhenStopped) {
    mTrack.addSpriteAnimationEvent(0.0f, "spin", true, 0.0f, false);
    mTrack.addSpriteAnimationEvent(1.0f, "a", false, 0.0f, false);
    mTrack.apply(0.0f);
    // The event's loop flag overrides the once-mode set in the fixture. The track has to remember
    // the old mode, because the next event puts it back.
    EXPECT_EQ(animation("spin")->mPlaybackMode, SpriteAnimation::PM_LOOP);
    mTrack.apply(1.0f);
    EXPECT_EQ(animation("spin")->mPlaybackMode, SpriteAnimation::PM_ONCE);
    EXPECT_FALSE(animation("spin")->isPlaying());
}

TEST_F(SpriteAnimationTrackTest, SingleFrameEventsPauseAtTheirOffset) {
    mTrack.addSpriteAnimationEvent(0.0f, "b", false, 0.75f, true);
    mTrack.addSpriteAnimationEvent(0.5f, "gone", false, 0.0f, true);
    // The event is 0.25 late here. Adding that to the offset would give 1.0, so 0.75 shows that a
    // single-frame event ignores lateness.
    mTrack.apply(0.25f);
    EXPECT_FALSE(animation("b")->isPlaying());
    EXPECT_FLOAT_EQ(animation("b")->getCurrentTime(), 0.75f);  // no lateness added
    EXPECT_EQ(mSprite.getCurrentAnimation(), animation("b"));

    Animation owner("wave", nullptr);
    mTrack.setAnimation(&owner);
    // A missing single-frame animation is reported on stdout, with the owner's name taken from
    // setAnimation(). The ordinary event in the next test reports on stderr instead.
    testing::internal::CaptureStdout();
    mTrack.apply(0.5f);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "MISSING SYMBOL ANIMATION: gone in Sprite 'hand' in Animation 'wave'\n");
    EXPECT_TRUE(mTrack.getCurrent().isNull());
}

TEST_F(SpriteAnimationTrackTest, MissingAnimationIsLoggedAndSkipped) {
    mTrack.addSpriteAnimationEvent(0.0f, "a", true, 0.0f, false);
    mTrack.addSpriteAnimationEvent(0.5f, "nowhere", false, 0.0f, false);
    mTrack.addSpriteAnimationEvent(1.0f, "b", false, 0.0f, false);
    mTrack.apply(0.0f);
    testing::internal::CaptureStderr();
    // The event that finds no animation still ends the one before it, so "a" stops, and the track
    // goes on to "b" at 1.
    mTrack.apply(0.6f);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no animation [nowhere]"), std::string::npos);
    EXPECT_FALSE(animation("a")->isPlaying());
    EXPECT_EQ(animation("a")->mPlaybackMode, SpriteAnimation::PM_LOOP);  // its own mode, given back
    mTrack.apply(1.0f);
    EXPECT_TRUE(animation("b")->isPlaying());
}

TEST_F(SpriteAnimationTrackTest, TakingOverAnotherStateStopsWhatThatOneStarted) {
    mTrack.addSpriteAnimationEvent(0.0f, "spin", true, 0.0f, false);
    mTrack.addSpriteAnimationEvent(1.0f, "a", false, 0.0f, false);
    // Both tracks act on the same sprite. The copy fires event 0 and so is the one that knows
    // "spin" was in once-mode before. mTrack must take over that knowledge along with the index,
    // or it could not restore the mode when its event at 1 fires.
    SpriteAnimationTrack ahead(mTrack);
    ahead.apply(0.0f);
    ASSERT_EQ(animation("spin")->mPlaybackMode, SpriteAnimation::PM_LOOP);

    mTrack.takeFiringState(ahead);
    EXPECT_EQ(mTrack.getLastFiredEvent(), 0);
    mTrack.apply(1.0f);
    EXPECT_FALSE(animation("spin")->isPlaying());
    EXPECT_EQ(animation("spin")->mPlaybackMode, SpriteAnimation::PM_ONCE);
}
