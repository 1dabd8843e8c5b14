#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Rect.h"
#include "Math/Vector2.h"

#include <vector>

namespace Quendal {

class Camera;
class CameraController;
class PropertyList;
class SpriteBatch;
class Transition;

// A sequence of full-screen comic panels seen through the strip's own camera.
// Each panel pans from a start framing to an end framing (with pauses before
// and after), may play sounds at set times and shake the camera once, and may
// leave through an engine transition, under whose cover the next panel comes.
// The strip advances by itself when a pan is over, or earlier on a tap.
//
// Panels sit side by side one screen width apart along the world's x axis;
// the world's y axis points up, so panels are drawn mirrored in y.
//
// Panel keys of addPanel, all optional: "Size" (Vector2, the screen size),
// "StartRect" and "EndRect" (Rect: the camera's centre relative to the panel
// and the width shown; the whole screen), "PrePause" (0), "Duration" (5),
// "PostPause" (0), "Transition" (an engine transition id, -1 none),
// "TransitionLength" (1), "SoundIndex<n>" and "SoundDelay<n>" from n = 0 up
// to the first missing index (a sound group, and seconds after the panel
// began, 0 when missing), "CameraShake" (1 or 2: one half-shake) and
// "CameraShakeDelay" (0).
class ComicStrip {
public:
    ComicStrip();
    // Deletes the camera, its controller and any running transition.
    ~ComicStrip();
    ComicStrip(const ComicStrip&) = delete;
    ComicStrip& operator=(const ComicStrip&) = delete;

    void addPanel(SharedPtr<Texture> texture, const PropertyList& properties);
    // Shows the next panel; false when none is left.
    bool advancePanel();
    // True once the last panel is shown and the camera has stopped.
    bool update(float dt);
    // The shown panel and the two after it, then any running transition over
    // them. The caller starts the batch and flushes it.
    void draw(SpriteBatch& batch);
    // A tap: ignored (false) while a transition runs; otherwise skips the
    // rest of the pan, through the panel's transition when it has one.
    // False too on the last panel when it has no transition.
    bool handleTouch();

    // The panel shown is mNextPanel - 1.
    int mNextPanel = 0;
    int mPanelCount = 0;

    std::vector<SharedPtr<Texture>> mTextures;
    std::vector<Vector2> mPositions;
    std::vector<Vector2> mSizes;
    std::vector<Rect> mStartRects;
    std::vector<Rect> mEndRects;
    std::vector<float> mPrePauses;
    std::vector<float> mDurations;
    std::vector<float> mPostPauses;
    std::vector<int> mTransitionIds;
    std::vector<float> mTransitionLengths;
    std::vector<int> mSoundCounts;
    std::vector<int> mShakeKinds;
    std::vector<float> mShakeDelays;

    // Every panel's sounds in panel order.
    std::vector<int> mSoundIndices;
    std::vector<float> mSoundDelays;

    float mPanelTime = 0.0f;
    // Where the shown panel's sounds start in the lists, and how many played.
    int mFirstSound = 0;
    int mSoundsPlayed = 0;

    Camera* mCamera = nullptr;
    CameraController* mController = nullptr;
    // Null when none runs.
    Transition* mTransition = nullptr;

private:
    // The shown panel's transition, or the next panel when it has none or
    // the engine does not know its id; false when neither is left.
    bool _leavePanel();
    void _updateTransition(float dt);
    void _playSounds();
    void _shakeCamera();
};

}  // namespace Quendal
