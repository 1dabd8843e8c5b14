/*
 * Runs one animation: a clock, a sorted list of time markers and five kinds of track that the
 * animation owns and deletes. play sets the clock and the starting state of markers and event
 * tracks; update then moves the clock, fires markers, turns or wraps the time at the ends and
 * applies the tracks. Event tracks remember what they have fired, so a restart or loop has to
 * rewind them. Listeners are called in the middle of update, so a callback must not destroy the
 * animation. The XML readers build animations against a skeleton and skip content that does not
 * fit.
 */
#include "Animation/Animation.h"
#include "Animation/SkeletalAnimation/SkeletonActorCueAnimationTrack.h"

#include "Animation/AnimationCueAnimationTrack.h"
#include "Animation/NodeAnimationTrack.h"
#include "Animation/NumericAnimationTrack.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SpriteAnimationTrack.h"
#include "IO/XML.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

namespace Quendal {

Animation::Animation(const std::string& name, AnimationManager* manager) : mName(name), mManager(manager) {}

Animation::Animation(const Animation& other)
    : mSpeed(other.mSpeed),
      mName(other.mName),
      mEventCallback(other.mEventCallback),
      mManager(other.mManager),
      mBlendMode(other.mBlendMode),
      mPlaybackMode(other.mPlaybackMode),
      mLength(other.mLength),
      mTime(other.mTime),
      mAppliedTime(other.mAppliedTime),
      mFramesPerSecond(other.mFramesPerSecond),
      mLoopsDone(0),
      mLoopsRemaining(other.mLoopsRemaining),
      mMarkerCount(other.mMarkerCount),
      mLastPassedMarker(other.mLastPassedMarker),
      mPlaying(other.mPlaying),
      mForward(other.mForward),
      mSpriteTracksSuppressed(other.mSpriteTracksSuppressed),
      mForceFps(other.mForceFps) {
    // Each animation deletes its own tracks, so a copy needs clones. A cloned track must also be
    // pointed at this object, or it would still refer to the animation it was copied from.
    for (NumericAnimationTrack* track : other.mNumericTracks) {
        mNumericTracks.push_back(new NumericAnimationTrack(*track));
        mNumericTracks.back()->setAnimation(this);
    }
    for (NodeAnimationTrack* track : other.mNodeTracks) {
        mNodeTracks.push_back(new NodeAnimationTrack(*track));
        mNodeTracks.back()->setAnimation(this);
    }
    for (SpriteAnimationTrack* track : other.mSpriteTracks) {
        mSpriteTracks.push_back(new SpriteAnimationTrack(*track));
        mSpriteTracks.back()->setAnimation(this);
    }
    for (AnimationCueAnimationTrack* track : other.mCueTracks) {
        mCueTracks.push_back(new AnimationCueAnimationTrack(*track));
    }
    for (SkeletonActorCueAnimationTrack* track : other.mActorCueTracks) {
        mActorCueTracks.push_back(new SkeletonActorCueAnimationTrack(*track));
    }
}

Animation::~Animation() {
    for (NumericAnimationTrack* track : mNumericTracks) delete track;
    for (NodeAnimationTrack* track : mNodeTracks) delete track;
    for (SpriteAnimationTrack* track : mSpriteTracks) delete track;
    for (AnimationCueAnimationTrack* track : mCueTracks) delete track;
    for (SkeletonActorCueAnimationTrack* track : mActorCueTracks) delete track;
}

// Takes over settings and play state but keeps its own tracks. The names are compared before mName
// is overwritten: only if they match do the sprite tracks correspond by index, and then they also
// take over what has been fired, up to the end of the shorter list.
void Animation::copyProperties(const Animation& other) {
    bool sameAnimation = mName == other.mName;
    mName = other.mName;
    mLength = other.mLength;
    mEventCallback = other.mEventCallback;
    mManager = other.mManager;
    mBlendMode = other.mBlendMode;
    mPlaybackMode = other.mPlaybackMode;
    mTime = other.mTime;
    mAppliedTime = other.mAppliedTime;
    mSpeed = other.mSpeed;
    mFramesPerSecond = other.mFramesPerSecond;
    mLoopsDone = other.mLoopsDone;
    mLoopsRemaining = other.mLoopsRemaining;
    mMarkerCount = other.mMarkerCount;
    mLastPassedMarker = other.mLastPassedMarker;
    mPlaying = other.mPlaying;
    mForward = other.mForward;
    mSpriteTracksSuppressed = other.mSpriteTracksSuppressed;
    mForceFps = other.mForceFps;
    if (!sameAnimation) return;
    size_t count = std::min(mSpriteTracks.size(), other.mSpriteTracks.size());
    for (size_t i = 0; i < count; ++i) mSpriteTracks[i]->takeFiringState(*other.mSpriteTracks[i]);
}

// The length only grows, to the longest track added so far: a node track of 1.5 and a sprite track
// whose last event is at 2.0 give 2.0. The add methods read a track's length at that moment, so
// fill a track before adding it. Animation cue tracks do not count.
void Animation::_raiseLength(float length) { mLength = std::max(mLength, length); }

void Animation::addNodeTrack(NodeAnimationTrack* track) {
    track->setAnimation(this);
    mNodeTracks.push_back(track);
    _raiseLength(track->getTrackLength());
}

void Animation::addNumericTrack(NumericAnimationTrack* track) {
    track->setAnimation(this);
    mNumericTracks.push_back(track);
    _raiseLength(track->getTrackLength());
}

void Animation::addSpriteTrack(SpriteAnimationTrack* track) {
    track->setAnimation(this);
    mSpriteTracks.push_back(track);
    _raiseLength(track->getLastEventTime());
}

void Animation::addAnimationCueTrack(AnimationCueAnimationTrack* track) { mCueTracks.push_back(track); }

void Animation::addSkeletonActorCueTrack(SkeletonActorCueAnimationTrack* track) {
    mActorCueTracks.push_back(track);
    _raiseLength(track->getLength());
}

// Keeps markers sorted by time, which the check in update relies on; equal times stay in the order
// added. Add markers before playing: mLastPassedMarker is an index, and an insert in front of it
// does not shift it.
void Animation::addMarker(float time, int id) {
    auto behind = std::upper_bound(mMarkers.begin(), mMarkers.end(), time,
                                   [](float t, const Marker& marker) { return t < marker.time; });
    mMarkers.insert(behind, Marker{time, id});
    ++mMarkerCount;
}

// markerId is -1 for everything but a marker. The parameters live on the stack, so a callback must
// not keep the pointer.
void Animation::_fireEvent(AnimationEventType event, int markerId) {
    if (!mEventCallback) return;
    AnimationCallbackParameters parameters;
    parameters.animation = this;
    parameters.markerId = markerId;
    parameters.event = event;
    mEventCallback->invoke(&parameters);
}

void Animation::_rewindEventTracks() {
    for (SpriteAnimationTrack* track : mSpriteTracks) track->rewind();
    for (AnimationCueAnimationTrack* track : mCueTracks) track->rewind();
    for (SkeletonActorCueAnimationTrack* track : mActorCueTracks) track->rewind();
}

// Starts from offset. When looping, a loops value of 0 ends after one pass, 2 gives three passes
// and a negative value never runs out; APM_ONCE ignores it.
void Animation::play(AnimationPlaybackMode mode, float offset, int loops, AnimationBlendMode blend) {
    if (mode != APM_ONCE && mode != APM_LOOP && mode != APM_PINGPONG) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Animation [%s]: unknown playback mode %d, playing once\n",
                       mName.c_str(), static_cast<int>(mode));
        mode = APM_ONCE;
    }
    mTime = offset;
    mPlaying = true;
    mBlendMode = blend;
    mPlaybackMode = mode;
    mLoopsRemaining = loops;
    mLastPassedMarker = -1;
    if (offset == 0.0f) {
        _rewindEventTracks();
    } else {
        // Markers before offset count as passed, one exactly at offset does not. With markers at
        // 0.2, 0.5 and 0.9 and offset 0.5, index 0 is the last passed and the marker at 0.5 fires
        // on the next forward update.
        int count = std::min(mMarkerCount, static_cast<int>(mMarkers.size()));
        for (int i = 0; i < count && mMarkers[i].time < offset; ++i) mLastPassedMarker = i;
        // From the first event: the sprite animation due at offset is the one
        // that must show, whatever an earlier run had fired.
        for (SpriteAnimationTrack* track : mSpriteTracks) {
            track->rewind();
            track->apply(mTime);
        }
        for (AnimationCueAnimationTrack* track : mCueTracks) track->skipEventsBefore(mTime);
        for (SkeletonActorCueAnimationTrack* track : mActorCueTracks) track->skipCuesBefore(mTime);
    }
    _fireEvent(AET_BEGAN, -1);
}

// Resumes from the current time without rewinding or skipping anything, as the counterpart of
// pause.
void Animation::play() {
    mPlaying = true;
    _fireEvent(AET_BEGAN, -1);
}

void Animation::pause() {
    mPlaying = false;
    _fireEvent(AET_PAUSED, -1);
}

// Returns the event bits of this step combined with OR: marker, looped, finished. While paused the
// time stands still, but the tracks are still applied, so the pose keeps taking part in blending.
int Animation::update(float dt, float weight, bool mirror) {
    mPassedMarkers.clear();
    int result = 0;
    if (mPlaying) {
        mTime += mForward ? dt * mSpeed : -(dt * mSpeed);
        result = _checkForEventsAndHandleTime();
        if (mForceFps && mFramesPerSecond > 0.0f) {
            // Snaps only the applied time to whole frames: at 12 fps, 0.30 becomes floor(3.6) / 12
            // = 0.25. mTime keeps the exact value, so the rounding does not add up over updates.
            mAppliedTime = std::floor(mTime * mFramesPerSecond) / mFramesPerSecond;
        } else {
            mAppliedTime = mTime;
        }
    }
    _applyTracks(weight, mirror);
    return result;
}

void Animation::_applyTracks(float weight, bool mirror) {
    for (NumericAnimationTrack* track : mNumericTracks) track->apply(mBlendMode, mAppliedTime, weight, 1.0f, mirror);
    for (NodeAnimationTrack* track : mNodeTracks) track->apply(mBlendMode, mAppliedTime, weight, 1.0f, mirror);
    // Sprite and cue tracks are given no weight, so a low blend weight does not hold their events
    // back.
    if (!mSpriteTracksSuppressed) {
        for (SpriteAnimationTrack* track : mSpriteTracks) track->apply(mAppliedTime);
    }
    // By index: a cue may start another animation of the manager, which
    // reaches back into this one when it is the same.
    for (size_t i = 0; i < mCueTracks.size(); ++i) mCueTracks[i]->apply(mAppliedTime);
    for (size_t i = 0; i < mActorCueTracks.size(); ++i) mActorCueTracks[i]->apply(mAppliedTime);
}

int Animation::_finish(int result) {
    // Cleared before the event, so that a callback may call play again without being overruled.
    mPlaying = false;
    _fireEvent(AET_FINISHED, -1);
    return result | AET_FINISHED;
}

int Animation::_checkForEventsAndHandleTime() {
    int result = 0;
    // mMarkerCount can be larger than the list, because copying takes the count without the
    // markers; the smaller number keeps the index in range.
    int markerCount = std::min(mMarkerCount, static_cast<int>(mMarkers.size()));
    // One long step can pass several markers, which fire in time order. In ping-pong the index is
    // not reset at the far end, so markers fire on the way out only.
    while (mLastPassedMarker + 1 < markerCount && mTime >= mMarkers[mLastPassedMarker + 1].time) {
        ++mLastPassedMarker;
        int id = mMarkers[mLastPassedMarker].id;
        mPassedMarkers.push_back(id);
        result |= AET_MARKER;
        _fireEvent(AET_MARKER, id);
    }

    if (mTime > mLength) {
        if (mPlaybackMode == APM_PINGPONG) {
            // The overshoot is mirrored: with length 2.0, a time of 2.3 becomes 1.7. This is only
            // half a cycle, so no loop is counted and no event fired until the time is back below
            // 0.
            mTime = 2.0f * mLength - mTime;
            mForward = false;
            return result;
        }
        if (mPlaybackMode == APM_ONCE) return _finish(result);
        assert(mPlaybackMode == APM_LOOP);
        if (mLoopsRemaining == 0) return _finish(result);
        // Keeps the overshoot so that looping does not drift: with length 2.0, a time of 2.3
        // continues at 0.3.
        mTime -= mLength;
    } else if (mTime < 0.0f) {
        // Only ping-pong runs backwards by itself; a negative speed in another mode can trip this
        // assert.
        assert(mPlaybackMode == APM_PINGPONG);
        if (mLoopsRemaining == 0) return _finish(result);
        mTime = -mTime;
        mForward = true;
    } else {
        return result;
    }

    ++mLoopsDone;
    // A negative count is left alone, which makes the playback endless.
    if (mLoopsRemaining > 0) --mLoopsRemaining;
    _fireEvent(AET_LOOPED, -1);
    // The new cycle starts with nothing passed, so a marker inside the overshoot fires on the next
    // update.
    mLastPassedMarker = -1;
    _rewindEventTracks();
    return result | AET_LOOPED;
}

// Returns a new animation that the caller owns, or null when the element is null or lacks a name
// or fps. It has no manager yet, and its length comes from the tracks read. Other child elements
// are ignored.
Animation* Animation::createAnimationFromXmlNode(xmlNode* element, Skeleton* skeleton) {
    if (element == nullptr) return nullptr;
    std::string name;
    float fps = 0.0f;
    if (!XML::ok(XML::readString(element, "name", name)) || !XML::ok(XML::readFloat(element, "fps", fps))) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Animation [%s] needs \"name\" and \"fps\"; skipped\n",
                       name.c_str());
        return nullptr;
    }
    Animation* animation = new Animation(name, nullptr);
    animation->mFramesPerSecond = fps;
    animation->mForceFps = XML::parseBool(element, "forceFPS");
    for (xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (XML::isElement(child, "NodeAnimationTrack")) {
            _readNodeTrack(animation, child, skeleton);
        } else if (XML::isElement(child, "SpriteAnimationTrack")) {
            _readSpriteTrack(animation, child, skeleton);
        }
    }
    return animation;
}

void Animation::_readNodeTrack(Animation* animation, xmlNode* element, Skeleton* skeleton) {
    std::string nodeName;
    if (!XML::ok(XML::readString(element, "node", nodeName))) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Animation [%s]: node track without \"node\"; skipped\n",
                       animation->mName.c_str());
        return;
    }
    // Without a skeleton no node can be found, so the track is skipped as for an unknown name.
    Node* node = skeleton != nullptr ? skeleton->getNode(nodeName) : nullptr;
    if (node == nullptr) {
        // Content that does not match its skeleton: show what the skeleton
        // has, and go on without the track.
        if (skeleton != nullptr) PCSNode::printTree(skeleton);
        Logger::printf("Quendal", Logger::SEV_ERROR, "Animation [%s]: no node [%s] in the skeleton; track skipped\n",
                       animation->mName.c_str(), nodeName.c_str());
        return;
    }
    NodeAnimationTrack* track = new NodeAnimationTrack(node);
    std::string first, second;
    if (XML::ok(XML::readString(element, "angleRelCurvePath", first))) track->loadCurve(NodeTrackLocalAngle(), first);
    static const char* const pairs[2][2] = {{"posXRelCurvePath", "posYRelCurvePath"},
                                            {"scaleXRelCurvePath", "scaleYRelCurvePath"}};
    for (int i = 0; i < 2; ++i) {
        // Position and scale need both axes. An X path without its Y path is reported below, while
        // a Y path alone is passed over silently here.
        if (!XML::ok(XML::readString(element, pairs[i][0], first))) continue;
        if (!XML::ok(XML::readString(element, pairs[i][1], second))) {
            Logger::printf("Quendal", Logger::SEV_ERROR,
                           "Animation [%s], node [%s]: \"%s\" without \"%s\"; channel skipped\n",
                           animation->mName.c_str(), nodeName.c_str(), pairs[i][0], pairs[i][1]);
            continue;
        }
        if (i == 0) {
            track->loadCurve(NodeTrackLocalPos(), first, second);
        } else {
            track->loadCurve(NodeTrackLocalScale(), first, second);
        }
    }
    animation->addNodeTrack(track);
}

void Animation::_readSpriteTrack(Animation* animation, xmlNode* element, Skeleton* skeleton) {
    std::string spriteName;
    if (!XML::ok(XML::readString(element, "sprite", spriteName))) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "Animation [%s]: sprite track without \"sprite\"; skipped\n",
                       animation->mName.c_str());
        return;
    }
    Sprite* sprite = skeleton != nullptr ? skeleton->getSprite(spriteName) : nullptr;
    // A sprite that cannot be found drops the track without a log entry, unlike a missing node.
    if (sprite == nullptr) return;
    SpriteAnimationTrack* track = new SpriteAnimationTrack(sprite);
    for (xmlNode* child = element->children; child != nullptr; child = child->next) {
        if (!XML::isElement(child, "SpriteAnimationEvent")) continue;
        float time = 0.0f, playOffset = 0.0f;
        std::string animationName;
        if (!XML::ok(XML::readFloat(child, "time", time)) || !XML::ok(XML::readString(child, "animationName", animationName))) {
            Logger::printf("Quendal", Logger::SEV_ERROR,
                           "Animation [%s], sprite [%s]: event needs \"time\" and \"animationName\"; skipped\n",
                           animation->mName.c_str(), spriteName.c_str());
            continue;
        }
        // The first event may have any time, and equal times are accepted. For events at 0.5, 0.2
        // and 0.8 the second is dropped and the third kept.
        if (!track->getEvents().empty() && time < track->getLastEventTime()) {
            // Events fire in order; one out of order would hold back every
            // event after it.
            Logger::printf("Quendal", Logger::SEV_ERROR,
                           "Animation [%s], sprite [%s]: event at %f comes before the one above it; skipped\n",
                           animation->mName.c_str(), spriteName.c_str(), time);
            continue;
        }
        // playOffset is optional, so the result of the read is ignored; the offset starts at 0.
        XML::ok(XML::readFloat(child, "playOffset", playOffset));
        track->addSpriteAnimationEvent(time, animationName, XML::parseBool(child, "loops"), playOffset,
                                       XML::parseBool(child, "singleFrame"));
    }
    animation->addSpriteTrack(track);
}

}  // namespace Quendal
