#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Color.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"

#include <libxml/tree.h>

#include <map>
#include <string>
#include <vector>

namespace Quendal {

class SpriteAnimation;

// What the load callback of an animation receives.
struct SpriteAnimationLoadedParameters {
    int result = 0;  // the atlas load's result, 1 on success
    SpriteAnimation* animation = nullptr;
};

// What the animation's own event callback receives from play, pause and stop.
// The animation is referenced, not owned.
struct SpriteAnimationEventParameters {
    SpriteAnimation* animation = nullptr;
    int event = 0;
    int markerId = -1;
};

// A list of frames cut from one texture atlas, played at a fixed frame rate
// once, looping or ping-pong, with optional time markers. Loaded from an
// "Animation" element of a .sprite file.
//
// Timing rules worth knowing: a step that lands exactly on time 0 counts as
// wrapping (a loop jumps to its end, a once-animation to its last frame); at
// most one marker is reported per step, in place of a loop or end event of
// the same step; a looping animation loops until stopped, whatever its loop
// count says.
class SpriteAnimation {
public:
    enum PlaybackMode {
        PM_ONCE = 0,
        PM_LOOP = 1,
        PM_PINGPONG = 2,
    };

    // Step results; the bit values of the engine's animation events.
    enum Event {
        EVENT_NONE = 0,
        EVENT_BEGAN = 1,
        EVENT_PAUSED = 2,
        EVENT_STOPPED = 4,  // stopped, or a once-animation reached its end
        EVENT_LOOPED = 8,   // wrapped round, or turned round in ping-pong
        EVENT_MARKER = 32,
    };

    struct AnimationFrame {
        Vector2 offset;  // from the sprite origin, before scaling
        Vector2 size;
        float angle = 0.0f;  // added to the sprite's angle
        Color color = Color::White;
        SharedPtr<Texture> texture;  // the frame image, a subtexture of the atlas
    };

    // A frame as the file gives it, kept until the atlas has loaded.
    struct FrameImport {
        std::string textureName;
        Vector2 offset;
        Vector2 scale{1.0f, 1.0f};
        float angle = 0.0f;
        Color color = Color::White;
    };

    struct AnimationMarker {
        int id = 0;
    };

    SpriteAnimation();
    // One frame of texture at size, named name; the two middle vectors are unused.
    SpriteAnimation(const std::string& name, SharedPtr<Texture> texture, Vector2, Vector2, Vector2 size);

    // Reads the element and asks for its atlas; done hears the outcome. False
    // (logged, done not called) when a required attribute is missing or
    // unusable: the caller skips the animation.
    bool loadFromXML(xmlNode* animationElement, SharedPtr<Callback> done);
    void _loadedAtlas(void* atlasLoadedRecord);
    static PlaybackMode _parsePlaybackMode(const std::string& text);

    void play(float offset);
    void play(float offset, PlaybackMode mode, int loops);
    void pause();
    void stop();
    // Advances by dt and returns the step's event; markerOut gets the id of
    // a marker passed in this step.
    int update(float dt, int& markerOut);
    // Replaces a marker at the same time; the cursor returns to the first marker.
    void addMarkerEvent(float time, int id);

    // The current frame placed at pos/angle/scale; outputs untouched without frames.
    void projectCurrentFrame(const Vector2& pos, float angle, const Vector2& scale, Vector2& outPos, float& outAngle,
                             Vector2& outSize, Rect& outUV, bool screenSpace) const;
    Vector2 getFrameSize() const;
    Color getCurrentFrameColor() const;

    const std::string& getName() const { return mName; }
    bool isPlaying() const { return mPlaying; }
    float getFramesPerSecond() const { return mFramesPerSecond; }
    int getFrameCount() const { return static_cast<int>(mFrames.size()); }
    const std::vector<AnimationFrame>& getFrames() const { return mFrames; }
    int getCurrentFrameIndex() const { return mCurrentFrame; }
    float getCurrentTime() const { return mCurrentTime; }
    int getDirection() const { return mDirection; }
    float getLength() const { return mLength; }
    // Play speed: multiplies the time each update advances (1 by default; 0 holds the frame).
    void setSpeed(float speed) { mSpeed = speed; }
    float getSpeed() const { return mSpeed; }
    int getLoopCount() const { return mLoopCount; }
    int getLoopsRemaining() const { return mLoopsRemaining; }
    const SharedPtr<Texture>& getTexture() const { return mTexture; }
    void setEventCallback(SharedPtr<Callback> callback) { mEventCallback = callback; }

    // Sprite tracks of skeletal animations switch the mode directly.
    PlaybackMode mPlaybackMode = PM_LOOP;

private:
    SpriteAnimation(const SpriteAnimation&) = delete;
    SpriteAnimation& operator=(const SpriteAnimation&) = delete;

    void _readFrame(xmlNode* frame, const std::string& basePath);
    void _applyAlphaPercent(const std::string& text, Color& c) const;
    void _appendFrame(const FrameImport& import, int repeat);
    const AnimationFrame& _currentFrame() const;
    int _frameAt(float position) const;
    void _reportEvent(int event);

    std::string mName = "NO_NAME";
    bool mPlaying = false;
    float mFramesPerSecond = 1.0f;
    std::vector<AnimationFrame> mFrames;
    int mCurrentFrame = 0;
    float mCurrentTime = 0.0f;
    int mDirection = 1;
    float mSpeed = 1.0f;
    float mLength = 0.0f;
    int mLoopCount = -1;
    int mLoopsRemaining = -1;
    SharedPtr<Texture> mTexture;
    std::map<float, AnimationMarker> mMarkers;
    std::map<float, AnimationMarker>::iterator mMarkerCursor;
    SharedPtr<Callback> mEventCallback;
    std::vector<FrameImport> mFrameImports;
    SharedPtr<Callback> mLoadCallback;
};

}  // namespace Quendal
