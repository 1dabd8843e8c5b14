/*
 * Fades the screen to a full colour and back with one quad the size of the screen. Each update
 * blends that quad's colour, and the caption's, from the stage and progress given by _stepCover,
 * and draw paints the result.
 */
#include "ScreenManagement/Transition_Fade.h"

#include "Graphics/ScreenCoord.h"

#include <algorithm>

namespace Quendal {

void Transition_Fade::setup(float duration) {
    _resetCover(duration);
    // Drops the caption of an earlier setup; the version with properties loads a new one
    // afterwards if a font is named.
    mFont = nullptr;
    mCurrentFontColor = Color(0, 0, 0, 0);
    mCenter = ScreenCoord(0.5f, 0.5f).toScreen();
    mSize = ScreenCoord::sScreenSize;
    mAngle = 0.0f;
    mClearColor = Color(0, 0, 0, 0);
    // Both ends are black, so only alpha moves: halfway through covering it is 127.
    mFullColor = Color(0, 0, 0, 255);
    mCurrentColor = mClearColor;
}

void Transition_Fade::setup(float duration, const PropertyList& properties) {
    Transition::setup(duration, properties);
    _readFlag(properties, tk_fadeIn, mTransitionIn);
    _readFlag(properties, tk_fadeOut, mTransitionOut);
}

unsigned Transition_Fade::update(float dt) {
    const CoverStep step = _stepCover(dt);
    const float t = std::min(1.0f, step.progress);
    const Color transparent(0, 0, 0, 0);
    switch (step.stage) {
        case CS_COVERING:
            mCurrentColor = _blendColor(mClearColor, mFullColor, t);
            mCurrentFontColor = _blendColor(transparent, mFontColor, t);
            break;
        case CS_COVERED:
            mCurrentColor = mFullColor;
            mCurrentFontColor = mFontColor;
            break;
        // The covered stage always comes first, so the full colours are already in place.
        case CS_PAUSED: break;
        case CS_UNCOVERING:
            mCurrentColor = _blendColor(mFullColor, mClearColor, t);
            mCurrentFontColor = _blendColor(mFontColor, transparent, t);
            break;
        case CS_DONE: mCurrentColor = mClearColor; break;
    }
    return step.phase;
}

void Transition_Fade::draw() {
    _beginCoverDraw(true);
    mSpriteBatch.drawQuadColored(mCenter, mAngle, mSize, mCurrentColor);
    _endCoverDraw();
}

}  // namespace Quendal
