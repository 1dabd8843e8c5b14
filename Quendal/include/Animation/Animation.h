#pragma once

#include "Animation/AnimationTypes.h"
#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

#include <libxml/tree.h>

#include <string>
#include <vector>

namespace Quendal {

class AnimationCueAnimationTrack;
class AnimationManager;
class NodeAnimationTrack;
class NumericAnimationTrack;
class SkeletonActorCueAnimationTrack;
class Skeleton;
class SpriteAnimationTrack;

// A timed bundle of tracks run by one clock: node tracks move bones and
// sprites, sprite tracks start frame animations, numeric tracks drive plain
// numbers, cue tracks start other animations. Markers report when the clock
// passes given times. Skeletons read animations from their animations file;
// cut-scenes build them in code.
//
// An animation applies its tracks on every update, also while paused or
// stopped, so the last pose holds until something else moves the nodes.
class Animation {
public:
    struct Marker {
        float time;
        int id;
    };

    Animation(const std::string& name, AnimationManager* manager);
    // Own copies of every track; markers are not copied and the loops done
    // start again at 0. The manager cross-fades an animation into itself
    // through such a copy.
    Animation(const Animation& other);
    Animation& operator=(const Animation& other) = delete;
    ~Animation();

    // The playing state of other; tracks stay. Between two states of the same
    // animation the sprite tracks also take over how far they have fired.
    void copyProperties(const Animation& other);

    // The animation owns the tracks it is given.
    void addNodeTrack(NodeAnimationTrack* track);
    void addNumericTrack(NumericAnimationTrack* track);
    void addSpriteTrack(SpriteAnimationTrack* track);
    void addAnimationCueTrack(AnimationCueAnimationTrack* track);
    // Cut-scene cues for actors; the animation owns the track and lasts at least until its last cue.
    void addSkeletonActorCueTrack(SkeletonActorCueAnimationTrack* track);
    // Kept in time order; a marker at the time of others goes behind them.
    void addMarker(float time, int id);

    // Starts from offset. Offset 0 rewinds markers and event tracks; a later
    // offset counts the markers and cues before it as passed and starts the
    // sprite animations due at it. An unknown mode plays once (logged).
    void play(AnimationPlaybackMode mode, float offset, int loops, AnimationBlendMode blend);
    void play();
    void pause();

    // Advances the clock (when playing), handles the end, and applies the
    // tracks at the applied time with weight. Returns the event bits.
    int update(float dt, float weight, bool mirror);

    // The "Animation" element of an animations file, with node and sprite
    // names resolved in skeleton. Null (logged) without "name" or "fps".
    static Animation* createAnimationFromXmlNode(xmlNode* element, Skeleton* skeleton);

    // Tracks raise the length when their curves arrive.
    void _raiseLength(float length);
    int _checkForEventsAndHandleTime();

    const std::string& getName() const { return mName; }
    float getLength() const { return mLength; }
    float getTime() const { return mTime; }
    float getAppliedTime() const { return mAppliedTime; }
    bool isPlaying() const { return mPlaying; }
    bool isForward() const { return mForward; }
    int getLoopsDone() const { return mLoopsDone; }
    int getLoopsRemaining() const { return mLoopsRemaining; }
    int getLastPassedMarker() const { return mLastPassedMarker; }
    const std::vector<int>& getPassedMarkers() const { return mPassedMarkers; }
    const std::vector<Marker>& getMarkers() const { return mMarkers; }
    AnimationPlaybackMode getPlaybackMode() const { return mPlaybackMode; }
    AnimationBlendMode getBlendMode() const { return mBlendMode; }
    void setBlendMode(AnimationBlendMode mode) { mBlendMode = mode; }
    AnimationManager* getManager() const { return mManager; }
    void setManager(AnimationManager* manager) { mManager = manager; }
    void setEventCallback(SharedPtr<Callback> callback) { mEventCallback = callback; }
    float getFramesPerSecond() const { return mFramesPerSecond; }
    void setFramesPerSecond(float fps) { mFramesPerSecond = fps; }
    void setForceFps(bool force) { mForceFps = force; }
    bool getForceFps() const { return mForceFps; }
    bool getSpriteTracksSuppressed() const { return mSpriteTracksSuppressed; }
    void setSpriteTracksSuppressed(bool suppressed) { mSpriteTracksSuppressed = suppressed; }

    const std::vector<NodeAnimationTrack*>& getNodeTracks() const { return mNodeTracks; }
    const std::vector<SpriteAnimationTrack*>& getSpriteTracks() const { return mSpriteTracks; }
    const std::vector<NumericAnimationTrack*>& getNumericTracks() const { return mNumericTracks; }
    const std::vector<AnimationCueAnimationTrack*>& getCueTracks() const { return mCueTracks; }

    // Plain settings that cut-scene code tunes directly.
    float mSpeed = 1.0f;

private:
    void _fireEvent(AnimationEventType event, int markerId);
    void _rewindEventTracks();
    int _finish(int result);
    void _applyTracks(float weight, bool mirror);
    static void _readNodeTrack(Animation* animation, xmlNode* element, Skeleton* skeleton);
    static void _readSpriteTrack(Animation* animation, xmlNode* element, Skeleton* skeleton);

    std::string mName;
    std::vector<NumericAnimationTrack*> mNumericTracks;
    std::vector<NodeAnimationTrack*> mNodeTracks;
    std::vector<SpriteAnimationTrack*> mSpriteTracks;
    std::vector<AnimationCueAnimationTrack*> mCueTracks;
    std::vector<SkeletonActorCueAnimationTrack*> mActorCueTracks;
    std::vector<Marker> mMarkers;
    SharedPtr<Callback> mEventCallback;
    AnimationManager* mManager;
    AnimationBlendMode mBlendMode = ABM_SET;
    AnimationPlaybackMode mPlaybackMode = APM_ONCE;
    float mLength = 0.0f;
    float mTime = 0.0f;
    float mAppliedTime = 0.0f;
    float mFramesPerSecond = 0.0f;
    int mLoopsDone = 0;
    int mLoopsRemaining = 0;  // negative: without limit
    int mMarkerCount = 0;
    int mLastPassedMarker = -1;
    std::vector<int> mPassedMarkers;  // in the current update, in passing order
    bool mPlaying = false;
    bool mForward = true;
    bool mSpriteTracksSuppressed = false;
    bool mForceFps = false;
};

}  // namespace Quendal
