#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/Textures/Texture.h"
#include "ScreenManagement/Transition.h"

namespace Quendal {

class RenderTexture2D;

// TT_SLIDE: renders the current screens into a texture and slides that
// picture off the screen while a mask slides in behind it; once the screens
// are exchanged it renders them again and slides them in while the mask
// slides out. Directions: 0 leftward, 1 rightward, 2 upward, 3 downward.
//
// The slide owns a render target from construction to destruction and draws
// the screen stack into it (ScreenManager::draw with the screens only) at
// every setup and when the uncovering starts, so it must be made and set up
// with a GL context current. It keeps no pause.
class Transition_Slide : public Transition {
public:
    enum SlideState {
        SS_COVERING = 0,
        SS_COVERED_REPORTED = 1,
        SS_UNCOVERING = 2,
    };

    // Builds the render target; an incomplete framebuffer is logged at FATAL
    // and the slide goes on with whatever its texture holds.
    Transition_Slide();
    ~Transition_Slide() override;
    Transition_Slide(const Transition_Slide&) = delete;
    Transition_Slide& operator=(const Transition_Slide&) = delete;

    void setup(float duration) override;
    void setup(float duration, const PropertyList& properties) override;
    // Prints one line per update to standard output.
    unsigned update(float dt) override;
    void draw() override;

    SharedPtr<RenderTexture2D> mTarget;
    // The screen in pixels, and the part of the power-of-two texture it uses.
    int mPixelWidth = 0;
    int mPixelHeight = 0;
    float mUExtent = 0.0f;
    float mVExtent = 0.0f;
    int mDirection = 2;
    // Set while the slide draws the screens into its texture; draw does nothing then.
    bool mRendering = false;
    Vector2 mPictureStart;
    Vector2 mPictureEnd;
    Vector2 mMaskStart;
    Vector2 mMaskEnd;
    SharedPtr<Texture> mMaskTexture;
    Vector2 mMaskSize;
    Color mMaskColor = Color(0, 0, 0, 255);
    int mState = SS_COVERING;

    void _renderGameScreenToTexture();

private:
    void _reset(float duration);
    // Intro: the old picture leaves and the mask arrives; outro: the new
    // picture arrives and the mask leaves. Each renders the screens.
    void _setPositions(bool intro);
    // The picture and the mask for the progress k (0..1) of the current half.
    void _drawPicture(float k);
    void _drawMask(float k);
};

}  // namespace Quendal
