/*
 * Starts a sprite's frame animations at set times along a skeletal animation's timeline. Events
 * are appended once, then apply is called with the current time and fires those that have come
 * due, moving mLastFiredEvent forward. Events must be added in rising time order, since apply
 * stops at the first one not yet due.
 */
#include "Animation/SpriteAnimationTrack.h"

#include "Animation/Animation.h"
#include "Graphics/Sprite.h"
#include "Utilities/Logger.h"

#include <cmath>
#include <cstdio>

namespace Quendal {

namespace {

// Events this close before their time count as due: clocks built from
// summed frame times land a hair short of the times written in files.
const float kEventTolerance = 0.00001f;

}  // namespace

SpriteAnimationTrack::SpriteAnimationTrack(Sprite* sprite) : mSprite(sprite) {}

void SpriteAnimationTrack::addSpriteAnimationEvent(float time, const std::string& animationName, bool loops,
                                                   float playOffset, bool singleFrame) {
    SpriteAnimationEvent event;
    event.time = time;
    event.playOffset = playOffset;
    event.animationName = animationName;
    event.loops = loops;
    event.singleFrame = singleFrame;
    mEvents.push_back(event);
    ++mEventCount;
}

float SpriteAnimationTrack::getLastEventTime() const { return mEvents.empty() ? 0.0f : mEvents.back().time; }

// Copies the progress but not the events. The position is an index, so both tracks need the same
// event order.
void SpriteAnimationTrack::takeFiringState(const SpriteAnimationTrack& other) {
    mLastFiredEvent = other.mLastFiredEvent;
    mCurrent = other.mCurrent;
    mSavedPlaybackMode = other.mSavedPlaybackMode;
    mRestoreSavedMode = other.mRestoreSavedMode;
}

const char* SpriteAnimationTrack::_animationName() const {
    return mAnimation != nullptr ? mAnimation->getName().c_str() : "";
}

// A long step may pass several events; they fire in turn, each stopping the one before.
void SpriteAnimationTrack::apply(float time) {
    while (mLastFiredEvent + 1 < mEventCount) {
        const SpriteAnimationEvent& next = mEvents[mLastFiredEvent + 1];
        // For an event at 0.5, a time of 0.499995 is already due, while 0.49998 has to wait.
        if (std::fabs(time - next.time) >= kEventTolerance && time <= next.time) return;
        if (mCurrent) {
            mCurrent->stop();
            if (mRestoreSavedMode)
                mCurrent->mPlaybackMode = static_cast<SpriteAnimation::PlaybackMode>(mSavedPlaybackMode);
        }
        mRestoreSavedMode = false;
        ++mLastFiredEvent;
        _fire(next, time);
    }
}

void SpriteAnimationTrack::_fire(const SpriteAnimationEvent& event, float time) {
    if (event.singleFrame) {
        mCurrent = mSprite->playAnimation(event.animationName, event.playOffset);
        if (mCurrent) {
            mCurrent->pause();
        } else {
            std::printf("MISSING SYMBOL ANIMATION: %s in Sprite '%s' in Animation '%s'\n", event.animationName.c_str(),
                        mSprite->getName(), _animationName());
        }
        return;
    }
    // Late firing is made up for: an event at 1.0 with offset 0.2, applied at 1.05, starts at
    // 0.25.
    mCurrent = mSprite->playAnimation(event.animationName, event.playOffset + (time - event.time));
    if (!mCurrent) {
        // A content fault: the animation file names a frame animation the
        // sprite file does not have. The sprite keeps what it showed.
        Logger::printf("Quendal", Logger::SEV_ERROR, "Sprite [%s] has no animation [%s] (animation [%s])\n",
                       mSprite->getName(), event.animationName.c_str(), _animationName());
        return;
    }
    if (event.loops) {
        // Looping is forced on the sprite's own animation, so its mode is saved for apply to put
        // back at the next event.
        mSavedPlaybackMode = mCurrent->mPlaybackMode;
        mCurrent->mPlaybackMode = SpriteAnimation::PM_LOOP;
        mRestoreSavedMode = true;
    }
}

}  // namespace Quendal
