/*
 * Gives screen transitions their common parts: settings read from properties, timing, a caption,
 * and the batch and projection used for drawing. A transition is set up with a duration, stepped
 * by update and shown by draw. In the standard model _stepCover turns elapsed time into a stage
 * with its progress, plus the phase number that update hands back: 1 while covering, 2 once when
 * covered, 3 while pausing or uncovering, 4 when done. _resetCover has to run before the first
 * step, as it clears the clock and the two flags that order the covered frames.
 */
#include "ScreenManagement/Transition.h"

#include "Graphics/Fonts/FontManager.h"
#include "Graphics/Fonts/TextRenderer.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/ScreenCoord.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cmath>

namespace Quendal {

const std::string Transition::tk_color = "color";
const std::string Transition::tk_pauseLength = "pauseLength";
const std::string Transition::tk_fontName = "fontName";
const std::string Transition::tk_fontText = "fontText";
const std::string Transition::tk_fontPos = "fontPosition";
const std::string Transition::tk_fontScale = "fontScale";
const std::string Transition::tk_fontColor = "fontColor";
const std::string Transition::tk_fontJustification = "fontJustification";
const std::string Transition::tk_blockDimensions = "blockDimensions";
const std::string Transition::tk_irisBladeCount = "irisBladeCount";
const std::string Transition::tk_irisTextureName = "irisTextureName";
const std::string Transition::tk_irisMaxAngle = "irisMaxAngle";
const std::string Transition::tk_slideMaskTexture = "slideMaskTexture";
const std::string Transition::tk_slideMaskSize = "slideMaskSize";
const std::string Transition::tk_slideDirection = "slideDirection";
const std::string Transition::tk_wipeDirection = "wipeDirection";
const std::string Transition::tk_wipeDirectionIn = "wipeDirectionIn";
const std::string Transition::tk_wipeDirectionOut = "wipeDirectionOut";
const std::string Transition::tk_highestWidgetIndex = "highestWidgetIndex";
const std::string Transition::tk_numScreensInStack = "numScreensInStack";
const std::string Transition::tk_slideDirectionIn = "startPos";
const std::string Transition::tk_slideDirectionOut = "startPos";
const std::string Transition::tk_slideStagger = "slideStagger";
const std::string Transition::tk_blockIn = "blockIn";
const std::string Transition::tk_blockOut = "blockOut";
const std::string Transition::tk_fadeIn = "fadeIn";
const std::string Transition::tk_fadeOut = "fadeOut";
const std::string Transition::tk_irisIn = "irisIn";
const std::string Transition::tk_irisOut = "irisOut";
const std::string Transition::tk_slideIn = "slideIn";
const std::string Transition::tk_slideOut = "slideOut";
const std::string Transition::tk_wipeIn = "wipeIn";
const std::string Transition::tk_wipeOut = "wipeOut";
const std::string Transition::tk_widgetSlideIn = "widgetSlideIn";
const std::string Transition::tk_widgetSlideOut = "widgetSlideOut";

Transition::Transition() : mFontPosition(ScreenCoord(0.5f, 0.5f).toScreen()) {}

Transition::~Transition() {}

void Transition::setup(float) {}

// The plain setup goes first because it resets state, the pause length included, that the
// properties then override. A missing key leaves the value that reset gave. The caption keys count
// only when a font name is present.
void Transition::setup(float duration, const PropertyList& properties) {
    setup(duration);
    if (const Property* pause = properties.getValueForKey(tk_pauseLength)) mPauseLength = pause->asFloat();
    if (const Property* color = properties.getValueForKey(tk_color)) mColor = color->asColor();
    if (properties.keyExists(tk_fontName)) _readCaption(properties);
}

// Expects tk_fontName to be present, as the caller has checked; its value is used without a null
// test. The other keys are optional and fall back to defaults.
void Transition::_readCaption(const PropertyList& properties) {
    const std::string& fontName = properties.getValueForKey(tk_fontName)->asString();
    mFont = FontManager::getInstancePtr()->getFont(fontName);
    // A missing font is not fatal: the remaining fields are still filled in, and _drawFont skips
    // the caption while mFont is null.
    if (mFont == nullptr) {
        Logger::printf("Quendal", Logger::SEV_WARN, "Transition caption font \"%s\" is not loaded; no caption\n",
                       fontName.c_str());
    }
    const Property* text = properties.getValueForKey(tk_fontText);
    mFontText = text != nullptr ? text->asString() : std::string();
    const Property* position = properties.getValueForKey(tk_fontPos);
    mFontPosition = ScreenCoord(position != nullptr ? position->asVector2() : Vector2(0.5f, 0.5f), Vector2::Zero)
                        .toScreen();
    const Property* scale = properties.getValueForKey(tk_fontScale);
    mFontScale = scale != nullptr ? scale->asFloat() : 1.0f;
    // Centre is the fallback, so a missing or unknown justification stays centred. The value is
    // lowercased first, so "Left" and "LEFT" both match.
    mFontJustification = SpriteBatch::JUSTIFY_CENTER;
    if (const Property* justification = properties.getValueForKey(tk_fontJustification)) {
        const std::string value = StringHelper::toLower(justification->asString());
        if (value == "left") mFontJustification = SpriteBatch::JUSTIFY_LEFT;
        if (value == "right") mFontJustification = SpriteBatch::JUSTIFY_RIGHT;
    }
    // The caption starts with all four channels at zero, not only alpha, because premultiplied
    // blending adds the colour channels whatever the alpha is.
    mFontStartColor = Color(0, 0, 0, 0);
    mCurrentFontColor = Color(0, 0, 0, 0);
    const Property* color = properties.getValueForKey(tk_fontColor);
    mFontColor = color != nullptr ? color->asColor() : Color(255, 255, 255, 255);
}

// 4 is the same phase that _stepCover returns for CS_DONE, so a transition without its own update
// is finished on its first step.
unsigned Transition::update(float) {
    return 4;
}

void Transition::draw() {}

void Transition::_drawFont() {
    if (mFont == nullptr) return;
    TextRenderer::drawString(mSpriteBatch, mFont, mFontText, mFontPosition, 0.0f, mFontScale, mCurrentFontColor,
                             mFontJustification);
}

// ---------------------------------------------------------------------------
// The standard timing model

void Transition::_resetCover(float duration) {
    mElapsed = 0.0f;
    mPauseLength = 0.0f;
    mDuration = duration;
    mCoverShown = false;
    mCoveredReported = false;
}

// Splits the time into covering (half the duration), the pause, and uncovering (the other half).
// With duration 1 and pause 0.5, covering ends at 0.5, the pause at 1.0 and uncovering at 1.5; at
// 1.25 the progress is (1.25 - 0.5 - 0.5) / 0.5 = 0.5. One huge step still yields phase 1 with a
// full cover, then 2, and only then 4, though phase 3 may be skipped.
Transition::CoverStep Transition::_stepCover(float dt) {
    // Time never runs backwards here: a negative or non-finite step would
    // give progress below zero, or infinite where the duration is zero.
    if (!std::isfinite(dt) || dt < 0.0f) dt = 0.0f;
    mElapsed += dt;
    const float half = mDuration / 2.0f;
    if (!mCoveredReported) {
        // With a zero duration this test fails at once, and later the done or paused test catches
        // every case, so neither division by half sees a zero.
        if (mElapsed < half) return {1, CS_COVERING, mElapsed / half};
        // One fully covered frame is drawn before the report, so the screens
        // are never exchanged under a cover nobody has seen.
        if (!mCoverShown) {
            mCoverShown = true;
            return {1, CS_COVERED, 1.0f};
        }
        // From here on the covered branch is closed until the next _resetCover, so phase 2 is
        // returned exactly once per run.
        mCoveredReported = true;
        return {2, CS_COVERED, 1.0f};
    }
    // Tested before the pause and uncovering, which keeps the uncovering progress below 1.
    if (mElapsed >= mDuration + mPauseLength) return {4, CS_DONE, 1.0f};
    if (mElapsed < half + mPauseLength) return {3, CS_PAUSED, 0.0f};
    return {3, CS_UNCOVERING, (mElapsed - mPauseLength - half) / half};
}

// Fades the caption in with the cover, holds it through the covered frames and the pause, and
// fades it out again. It needs the step just returned by _stepCover.
void Transition::_blendCaption(const CoverStep& step) {
    const float t = std::clamp(step.progress, 0.0f, 1.0f);
    switch (step.stage) {
        case CS_COVERING: mCurrentFontColor = _blendColor(mFontStartColor, mFontColor, t); break;
        case CS_COVERED:
        case CS_PAUSED: mCurrentFontColor = mFontColor; break;
        case CS_UNCOVERING: mCurrentFontColor = _blendColor(mFontColor, mFontStartColor, t); break;
        case CS_DONE: mCurrentFontColor = mFontStartColor; break;
    }
}

// Expects t from 0 to 1; outside that range a channel could leave 0..255. The difference is taken
// as int, so it may be negative, and the cast truncates toward zero: at t = 0.5, 0 to 255 gives
// 127 and 255 to 0 gives 128. At t = 1 the result is exactly b.
Color Transition::_blendColor(const Color& a, const Color& b, float t) {
    auto channel = [t](uint8_t from, uint8_t to) { return from + static_cast<int>(t * (to - from)); };
    return Color(channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b), channel(a.a, b.a));
}

// An absent key keeps the flag as it was; a present one sets it for 1 and clears it for any other
// number.
void Transition::_readFlag(const PropertyList& properties, const std::string& key, bool& flag) {
    if (const Property* value = properties.getValueForKey(key)) flag = value->asInt() == 1;
}

// ---------------------------------------------------------------------------
// Drawing

void Transition::_beginCoverDraw(bool premultipliedBlending) {
    if (premultipliedBlending) GraphicsGL::setAlphaBlending(true, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    mSpriteBatch.start(SpriteBatch::BM_OPTIMAL_LAYERED);
    // Whole points, as the cover's cells and panels are laid out in them.
    // Depth -1..1 rather than a near plane in front: the batch's vertices sit
    // at z = 0 and would be clipped.
    const float width = static_cast<float>(static_cast<int>(ScreenCoord::sScreenSize.X));
    const float height = static_cast<float>(static_cast<int>(ScreenCoord::sScreenSize.Y));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0.0f, width, height, 0.0f, -1.0f, 1.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void Transition::_endCoverDraw() {
    // The caption is queued after the cover's quads and before the flush, so it goes out in the
    // same batch, on top of them.
    _drawFont();
    mSpriteBatch.flush();
}

}  // namespace Quendal
