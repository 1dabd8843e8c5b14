/*
 * Slides a picture of the current screen away while a mask slides in, then slides the mask out
 * while a picture of the next screen follows it. The screens are rendered into a texture by
 * _setPositions, once for each half, so the moving picture is a still. It keeps its own clock and
 * states instead of using _stepCover, but returns the same phases 1 to 4. draw relies on the state
 * and the positions having been changed together by update.
 */
#include "ScreenManagement/Transition_Slide.h"

#include "Graphics/GraphicsGL.h"
#include "Graphics/QuadHelper.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/RenderTexture2D.h"
#include "Graphics/Textures/TextureManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/PropertyList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Quendal {

namespace {

const Color kTransparent(0, 0, 0, 0);
const Color kWhite(255, 255, 255, 255);

void loadIdentityMatrices() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

}  // namespace

Transition_Slide::Transition_Slide() {
    const float scale = PlatformManager::getInstancePtr()->screenScale;
    // The texture is sized in pixels: whole points times the screen scale, so 320 points at scale
    // 2 become 640. At least one pixel per side is requested below.
    mPixelWidth = int(float(int(ScreenCoord::sScreenSize.X)) * scale);
    mPixelHeight = int(float(int(ScreenCoord::sScreenSize.Y)) * scale);
    mTarget = createRenderTexture2D(unsigned(std::max(mPixelWidth, 1)), unsigned(std::max(mPixelHeight, 1)),
                                    TIMC_R4G4B4A4);
    // _drawPicture samples the texture only up to these coordinates.
    mUExtent = mTarget->getMaxUV().X;
    mVExtent = mTarget->getMaxUV().Y;

    const GraphicsGL::Procs& procs = GraphicsGL::getProcs();
    // Stays 0 when the check function or the framebuffer is absent, and that is logged as a
    // failure too.
    GLenum status = 0;
    if (procs.glCheckFramebufferStatusOES != nullptr && mTarget->getFramebuffer() != 0) {
        // The check works on the bound framebuffer, so the target is bound briefly and the
        // previous one restored.
        const int previous = GraphicsGL::getState().boundFramebuffer;
        GraphicsGL::bindFramebuffer(int(mTarget->getFramebuffer()));
        status = procs.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
        GraphicsGL::bindFramebuffer(previous);
    }
    if (status != GL_FRAMEBUFFER_COMPLETE_OES) {
        Logger::printf("JDQ", Logger::SEV_FATAL, "failed to make complete framebuffer object %x", status);
    }
    mMaskSize = ScreenCoord::sScreenSize;
}

// The render target deletes its framebuffer and texture with itself.
Transition_Slide::~Transition_Slide() {}

void Transition_Slide::_reset(float duration) {
    mElapsed = 0.0f;
    mDuration = duration;
    mState = SS_COVERING;
}

void Transition_Slide::setup(float duration) {
    _reset(duration);
    mMaskSize = ScreenCoord::sScreenSize;
    mMaskColor = Color(0, 0, 0, 255);
    mCurrentFontColor = kTransparent;
    _setPositions(true);
}

void Transition_Slide::setup(float duration, const PropertyList& properties) {
    Transition::setup(duration, properties);
    mMaskSize = ScreenCoord::sScreenSize;
    mMaskColor = Color(0, 0, 0, 255);
    mCurrentFontColor = kTransparent;
    if (const Property* mask = properties.getValueForKey(tk_slideMaskTexture)) {
        mMaskTexture = TextureManager::getManager()->getTexture(mask->asString());
    }
    if (const Property* size = properties.getValueForKey(tk_slideMaskSize)) mMaskSize = size->asVector2();
    if (const Property* color = properties.getValueForKey(tk_color)) mMaskColor = color->asColor();
    if (const Property* direction = properties.getValueForKey(tk_slideDirection)) mDirection = direction->asInt();
    _readFlag(properties, tk_slideIn, mTransitionIn);
    _readFlag(properties, tk_slideOut, mTransitionOut);
    _reset(duration);
    // Start and end points depend on the mask size and direction, so they are worked out again now
    // that the properties are read. This also renders the picture again.
    _setPositions(true);
}

// Sets both paths for one half of the transition and takes a new picture of the screens. With
// direction 0 and screen and mask both 320 wide, travel is 320: in the intro the picture leaves to
// the left as the mask arrives from the right; afterwards the mask leaves to the left and the new
// picture follows. Directions 1, 2 and 3 move right, up and down.
void Transition_Slide::_setPositions(bool intro) {
    const Vector2 centre = ScreenCoord(0.5f, 0.5f).toScreen();
    const Vector2 screen = ScreenCoord::sScreenSize;
    Vector2 travel;
    switch (mDirection) {
        case 0: travel = Vector2(screen.X / 2 + mMaskSize.X / 2, 0.0f); break;
        case 1: travel = Vector2(-(screen.X / 2 + mMaskSize.X / 2), 0.0f); break;
        case 2: travel = Vector2(0.0f, screen.Y / 2 + mMaskSize.Y / 2); break;
        case 3: travel = Vector2(0.0f, -(screen.Y / 2 + mMaskSize.Y / 2)); break;
        default: break;
    }
    // Any other direction leaves the old positions in place, but the picture is still taken.
    if (mDirection >= 0 && mDirection <= 3) {
        if (intro) {
            mPictureStart = centre;
            mPictureEnd = centre - travel;
            mMaskStart = centre + travel;
            mMaskEnd = centre;
        } else {
            mPictureStart = centre + travel;
            mPictureEnd = centre;
            mMaskStart = centre;
            mMaskEnd = centre - travel;
        }
    }
    _renderGameScreenToTexture();
}

void Transition_Slide::_renderGameScreenToTexture() {
    // While this is set draw returns at once, so the transition cannot paint itself into its own
    // picture if the screens' drawing comes back to it.
    mRendering = true;
    // bind remembers the framebuffer, viewport and matrices in use and
    // unbind puts them back.
    mTarget->bind();
    GraphicsGL::setViewport(0, 0, mPixelWidth, mPixelHeight);
    // Cleared to transparent black, so areas no screen paints stay see-through in the picture.
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    loadIdentityMatrices();
    ScreenManager::draw(DM_SCREENS);
    mTarget->unbind();
    mRendering = false;
}

// Returns 1 for the first half, 2 once, 3 from then on and 4 at the end. With a duration of 2 the
// caption fades in from 0.5 to 1.0 and out from 1.0 to 1.5. A zero duration gives 2, 3 and 4 in
// turn without reaching either division by quarter.
unsigned Transition_Slide::update(float dt) {
    mElapsed += dt;
    std::printf("elapsed: %f  current_time: %f\n", double(dt), double(mElapsed));
    const float half = mDuration / 2.0f;
    const float quarter = mDuration / 4.0f;
    if (mElapsed < half) {
        if (mElapsed > quarter) {
            const float t = std::min(1.0f, (mElapsed - quarter) / quarter);
            mCurrentFontColor = Color(int(t * mFontColor.r), int(t * mFontColor.g), int(t * mFontColor.b),
                                      int(t * mFontColor.a));
        }
        return 1;
    }
    if (mState == SS_COVERING) {
        // Only reports; the new picture has to wait for the next update, because the old screens
        // are still in place now.
        mState = SS_COVERED_REPORTED;
        return 2;
    }
    if (mState == SS_COVERED_REPORTED) {
        // ScreenManager has exchanged the screens in this update's flush.
        mState = SS_UNCOVERING;
        // Goes with the state change above: draw takes its time origin from the state and its path
        // from these positions.
        _setPositions(false);
        return 3;
    }
    if (mElapsed >= mDuration) return 4;
    mCurrentFontColor = _blendColor(mFontColor, kTransparent, std::min(1.0f, (mElapsed - half) / quarter));
    return 3;
}

void Transition_Slide::draw() {
    if (mRendering) return;
    const float half = mDuration / 2.0f;
    const float u = mState == SS_UNCOVERING ? mElapsed - half : mElapsed;
    // Cosine easing from 0 to 1, slow at both ends: a quarter of the way through a half gives
    // about 0.15, the middle 0.5. With no duration everything is at its end point.
    const float k = half > 0.0f ? 0.5f - 0.5f * std::cos(float(M_PI) * u / half) : 1.0f;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Depth -1..1 as everywhere in the engine: the quads sit at z = 0.
    glOrthof(0.0f, ScreenCoord::sScreenSize.X, ScreenCoord::sScreenSize.Y, 0.0f, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // The picture goes first so that the mask lies over it, and the caption comes last.
    _drawPicture(k);
    _drawMask(k);
    if (mFont != nullptr) {
        mSpriteBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
        _drawFont();
        mSpriteBatch.flush();
    }
}

void Transition_Slide::_drawPicture(float k) {
    const Vector2 centre = mPictureStart + (mPictureEnd - mPictureStart) * k;
    QuadHelper::drawQuad(mTarget->name_, centre, 0.0f, ScreenCoord::sScreenSize, Rect(0.0f, 0.0f, mUExtent, mVExtent),
                         kWhite);
}

void Transition_Slide::_drawMask(float k) {
    const Vector2 centre = mMaskStart + (mMaskEnd - mMaskStart) * k;
    // Without a texture the mask is a plain rectangle; mMaskColor has no effect on a textured one.
    if (!mMaskTexture) {
        QuadHelper::drawQuadColored(centre, 0.0f, mMaskSize, mMaskColor);
        return;
    }
    // Flipped vertically: textures are stored bottom row first.
    QuadHelper::drawQuad(mMaskTexture->name_, centre, 0.0f, Vector2(mMaskSize.X, -mMaskSize.Y),
                         mMaskTexture->getUVRect(), kWhite);
}

}  // namespace Quendal
