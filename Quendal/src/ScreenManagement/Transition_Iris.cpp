/*
 * Closes a ring of square blades over the screen like a camera iris, then opens it again. The
 * blades are anchored on a circle through the screen's corners; update derives one shared angle
 * and scale from the _stepCover stage, and draw turns and sizes every blade by them.
 */
#include "ScreenManagement/Transition_Iris.h"

#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/TextureManager.h"
#include "Utilities/Logger.h"
#include "Utilities/PropertyList.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Quendal {

namespace {
const float kDegreesToRadians = 0.017453292f;
// Longest time one update may advance, so a slow frame delays the iris rather than making it jump:
// a step of 0.5 s counts as 1/30 s.
const float kMaxStep = 1.0f / 30.0f;
}  // namespace

// Half the screen diagonal; a 320 x 480 screen gives about 288.
float Transition_Iris::_radius() {
    return (ScreenCoord::sScreenSize * 0.5f).length();
}

// Spreads the anchors evenly, so six blades stand 60 degrees apart. The list is rebuilt from
// scratch, which lets setup call this again once the blade count changes.
void Transition_Iris::_placeBlades() {
    mBlades.clear();
    const float radius = _radius();
    const Vector2 centre = ScreenCoord(0.5f, 0.5f).toScreen();
    for (int i = 0; i < mBladeCount; ++i) {
        const float a = 2.0f * float(M_PI) * float(i) / float(mBladeCount);
        const Vector2 offset(radius * std::cos(a), radius * std::sin(a));
        mBlades.push_back({.anchor = centre + offset, .angle = std::atan2(offset.Y, offset.X)});
    }
}

void Transition_Iris::setup(float duration) {
    _resetCover(duration);
    _placeBlades();
}

void Transition_Iris::setup(float duration, const PropertyList& properties) {
    Transition::setup(duration, properties);
    if (const Property* pause = properties.getValueForKey(tk_pauseLength)) mPauseLength = pause->asFloat();
    if (const Property* count = properties.getValueForKey(tk_irisBladeCount)) {
        const int blades = count->asInt();
        // A count out of range keeps the blades already placed by the plain setup.
        if (blades < MIN_BLADES || blades > MAX_BLADES) {
            Logger::printf("Quendal", Logger::SEV_ERROR,
                           "Transition_Iris: irisBladeCount '%s' needs %d to %d blades; keeping %d\n",
                           count->asString().c_str(), MIN_BLADES, MAX_BLADES, mBladeCount);
        } else {
            mBladeCount = blades;
            _placeBlades();
        }
    }
    if (const Property* name = properties.getValueForKey(tk_irisTextureName)) {
        mTexture = TextureManager::getManager()->getTexture(name->asString());
    }
    if (const Property* angle = properties.getValueForKey(tk_irisMaxAngle)) mMaxAngle = angle->asFloat();
    _readFlag(properties, tk_irisIn, mTransitionIn);
    _readFlag(properties, tk_irisOut, mTransitionOut);
}

unsigned Transition_Iris::update(float dt) {
    // The comparison also turns a NaN step into 0.
    const CoverStep step = _stepCover(dt > 0.0f ? std::min(dt, kMaxStep) : 0.0f);
    // Angle, scale and caption keep the values of the last step before the end.
    if (step.stage == CS_DONE) return step.phase;
    // The pause is uncovering at 0: the blades stay shut.
    const float t = step.stage == CS_PAUSED ? 0.0f : std::clamp(step.progress, 0.0f, 1.0f);
    if (step.stage == CS_COVERING) {
        mCurrentAngle = t * mMaxAngle;
        mCurrentScale = mOpenScale + t * (mClosedScale - mOpenScale);
    } else if (step.stage == CS_COVERED) {
        mCurrentAngle = mMaxAngle;
        mCurrentScale = mClosedScale;
    } else {
        mCurrentAngle = mMaxAngle - t * mMaxAngle;
        mCurrentScale = mClosedScale + t * (mOpenScale - mClosedScale);
    }
    _blendCaption(step);
    return step.phase;
}

void Transition_Iris::draw() {
    _beginCoverDraw(true);
    const float side = _radius() * mCurrentScale;
    const float half = side * 0.5f;
    for (size_t i = 0; i < mBlades.size(); ++i) {
        const BladeInfo& blade = mBlades[i];
        // The blade's own angle is in radians, while the shared one is in degrees.
        const float r = blade.angle + mCurrentAngle * kDegreesToRadians;
        // The square hangs from its corner at the anchor and turns about it.
        const Vector2 centre = blade.anchor + Vector2(half * std::cos(r) - half * std::sin(r),
                                                      half * std::sin(r) + half * std::cos(r));
        if (mTexture) {
            // The extra quarter turn changes only how the picture lies; a square covers the same
            // area either way.
            mSpriteBatch.drawQuad(mTexture, centre, r + float(M_PI) / 2.0f, Vector2(side, side), mBladeUV,
                                  mBladeColors);
        } else {
            // Neighbouring blades get different greys so their edges show. Blade 7 gets 240, and
            // blade 8 wraps round to 0.
            const uint8_t grey = uint8_t((128 + 16 * i) % 256);
            mSpriteBatch.drawQuadColored(centre, r, Vector2(side, side), Color(grey, grey, grey, 255));
        }
    }
    _endCoverDraw();
}

}  // namespace Quendal
