/*
 * Lets a finger drag a handle along a track and reports a value in steps. Internally mValue is a
 * fraction of the track; getValue and setValue translate it to and from the range mMinValue to
 * mMaxValue. Finger handlers go through _setValue, which raises mChanged, and the next update
 * passes the change to the linked scroll set and to its caller. setHandleSize fixes mTrackLength,
 * on which both dragging and the handle's place depend.
 */
#include "Graphics/GUI/Widget_Slider.h"

#include "Graphics/GUI/Widget_ScrollableSet.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>

namespace Quendal {

namespace {
const char* kWidgetSliderTag = "Quendal";
const float kSliderPi = 3.14159265f;
const Color kDisabledColor(96, 96, 96, 96);

// The whole steps in q, cut towards zero; NaN gives none and values beyond
// int stop at its ends, so a range far wider than its step stays defined.
float wholeSteps(float q) {
    const float limit = 2147483520.0f;  // the largest float below 2^31
    if (!(q == q)) return 0.0f;
    if (q >= limit) return limit;
    if (q <= -limit) return -limit;
    return float(int(q));
}
}  // namespace

Widget_Slider::Widget_Slider(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_SLIDER, position, size, WO_PORTRAIT, 1) {
    init();
}

Widget_Slider::~Widget_Slider() = default;

void Widget_Slider::init() {
    mFinger = nullptr;
    mGrabOffset = Vector2();
    mValue = 0.0f;
    // As a drag keeps mValue between 0 and 1, a limit of 1 lets the handle cross the whole track
    // at once.
    mMaxChange = 1.0f;
    mChanged = false;
    mHandleAngle = 0.0f;
    mShowSteps = false;
    mStepSize = Vector2(1, 1);
    // Rounds a part step up: a range of 10 with step 3 gives 4 intervals. The range and step must
    // already hold their values when init runs.
    mStepCount = int(std::ceil((mMaxValue - mMinValue) / mStep));
}

void Widget_Slider::setBGTexture(SharedPtr<Texture> texture) {
    mBGTexture = texture;
}

void Widget_Slider::setHandleTexture(SharedPtr<Texture> texture) {
    mHandleTexture = texture;
}

void Widget_Slider::setStepTexture(SharedPtr<Texture> texture) {
    mStepTexture = texture;
    mShowSteps = true;
}

void Widget_Slider::setLineTexture(SharedPtr<Texture> texture) {
    mLineTexture = texture;
}

bool Widget_Slider::setStep(float step) {
    // Every reading divides by the step; NaN fails the test too.
    if (!(step > 0.0f)) {
        Logger::printf(kWidgetSliderTag, Logger::SEV_ERROR, "Widget_Slider %d: step %f refused, keeping %f\n",
                       getWidgetNameAsInt(), step, mStep);
        return false;
    }
    mStep = step;
    return true;
}

void Widget_Slider::setHandleSize(Vector2 size) {
    mHandleSize = size;
    // The handle's centre stops half a handle from each end: a width of 200 and a handle of 40
    // leave 160 of travel.
    mTrackLength = getSize().X - size.X;
}

void Widget_Slider::setStepSize(Vector2 size) {
    mStepSize = size;
}

float Widget_Slider::getValue() const {
    const float value = mMinValue + mValue * (mMaxValue - mMinValue);
    if (!(mStep > 0.0f)) return value;
    // With a range of 0 to 10 and step 2, an mValue of 0.57 stands for 5.7, which holds 2 whole
    // steps and reads as 4.
    return mStep * wholeSteps(value / mStep);
}

void Widget_Slider::setValue(float value) {
    const float range = mMaxValue - mMinValue;
    if (range == 0.0f || !(mStep > 0.0f)) return;
    // Cuts to whole steps before storing: 7 with step 2 in a range of 0 to 10 is kept as 0.6.
    // mChanged is not raised, so a value set from code causes no report by itself.
    mValue = (mStep * wholeSteps(value / mStep) - mMinValue) / range;
}

Vector2 Widget_Slider::_getHandleCentre() {
    const float range = mMaxValue - mMinValue;
    // Uses the stepped value rather than mValue, so the handle jumps from step to step while the
    // finger moves smoothly.
    const float fraction = range != 0.0f ? (getValue() - mMinValue) / range : 0.0f;
    const float angle = _getAngle();
    return getWorldPosition() + Vector2(std::cos(angle), std::sin(angle)) * ((fraction - 0.5f) * mTrackLength);
}

void Widget_Slider::draw(SpriteBatch* batch) {
    const float angle = _getAngle();
    const Color color = mEnabled ? Color::White : kDisabledColor;
    const int layer = getLayer();
    if (mBGTexture) batch->drawQuad(layer, mBGTexture, getWorldPosition() + mDrawOffset, angle, getSize(), color);
    if (mShowSteps) _drawSteps(batch, angle, color);
    if (mHandleTexture) {
        batch->drawQuad(layer, mHandleTexture, _getHandleCentre() + mDrawOffset, angle + mHandleAngle, mHandleSize,
                        color);
    }
}

void Widget_Slider::_drawSteps(SpriteBatch* batch, float angle, const Color& color) {
    // A slider linked to a single page has no interval to mark.
    if (mStepCount < 1) return;
    const int layer = getLayer();
    const Vector2 along = Vector2(std::cos(angle), std::sin(angle)) * mTrackLength;
    const Vector2 centre = getWorldPosition();
    const Vector2 first = centre + along * -0.5f;
    const Vector2 last = centre + along * 0.5f;
    if (mLineTexture) {
        batch->drawQuad(layer, mLineTexture, (first + last) * 0.5f, angle,
                        Vector2(last.X - first.X, mStepSize.Y / 3.0f), color);
    }
    if (!mStepTexture) return;
    // Takes one mark more than there are intervals: 4 intervals put marks at 0, 0.25, 0.5, 0.75
    // and 1 of the track.
    for (int i = 0; i <= mStepCount; ++i) {
        const Vector2 mark = centre + along * (float(i) / float(mStepCount) - 0.5f);
        batch->drawQuad(layer, mStepTexture, mark, angle, mStepSize, color);
    }
}

void Widget_Slider::reset() {
    mFinger = nullptr;
}

bool Widget_Slider::update(float, WidgetActionRet& ret) {
    if (!mChanged) return false;
    if (mScrollSet != nullptr) mScrollSet->sliderMoved(this);
    mChanged = false;
    ret.valFloat1 = getValue();
    return true;
}

bool Widget_Slider::acceptNewFingerDown(int, FingerInfo* info) {
    if (!mEnabled || mFinger != nullptr) return false;
    mFinger = info;
    // Remembers where the handle was taken, so that a finger 5 off its centre stays 5 off and the
    // handle does not jump to it.
    mGrabOffset = info->position - _getHandleCentre();
    // A touch that missed the handle brings the handle under the finger.
    if (std::fabs(mGrabOffset.X) > mHandleSize.X || std::fabs(mGrabOffset.Y) > mHandleSize.Y) {
        mGrabOffset = Vector2();
    }
    _setValue();
    return true;
}

bool Widget_Slider::acceptNewFingerEntered(int, FingerInfo*) {
    return false;
}

bool Widget_Slider::releaseFingerMoved(int, FingerInfo* info) {
    if (mFinger != nullptr) {
        mFinger = info;
        _setValue();
    }
    return false;
}

bool Widget_Slider::releaseFingerStayed(int fingerId, FingerInfo* info) {
    // A resting finger is treated as a moving one: with a small mMaxChange the handle needs
    // further calls to catch up with it.
    return releaseFingerMoved(fingerId, info);
}

void Widget_Slider::releaseFingerUp(int, FingerInfo*) {
    mFinger = nullptr;
}

bool Widget_Slider::releaseFingerLeft(int, FingerInfo* info) {
    if (mFinger == nullptr) return true;
    // Keeps following a finger that strays off the track.
    mFinger = info;
    _setValue();
    return false;
}

void Widget_Slider::notifyFingerLost(int, FingerInfo*) {
    mFinger = nullptr;
}

void Widget_Slider::_setValue() {
    if (mFinger == nullptr) return;
    // A handle as wide as the slider leaves no track to slide along.
    if (!(mTrackLength > 0.0f)) return;
    float theta = 0.0f;
    switch (mOrientation) {
        case WO_PORTRAIT_DOWN:
            theta = -kSliderPi;
            break;
        case WO_PORTRAIT: theta = 0.0f; break;
        case WO_LANDSCAPE_DOWN:
            theta = -1.5f * kSliderPi;
            break;
        case WO_LANDSCAPE_UP:
            theta = -0.5f * kSliderPi;
            break;
    }
    const Vector2 d = mFinger->position - mGrabOffset - getWorldPosition();
    // theta turns the offset so that its X runs along the track: d.X for WO_PORTRAIT, -d.Y for
    // WO_LANDSCAPE_DOWN, d.Y for WO_LANDSCAPE_UP. With a track of 160, a finger 40 past the centre
    // gives e = 0.5 and a value of 0.75; beyond the ends the value is held at 0 or 1.
    const float e = std::clamp((d.X * std::cos(theta) - d.Y * std::sin(theta)) / (mTrackLength / 2.0f), -1.0f, 1.0f);
    float value = e * 0.5f + 0.5f;
    // Limits the change per call: going from 0.2 towards 0.9 with an mMaxChange of 0.1 stops at
    // 0.3.
    if (std::fabs(value - mValue) > mMaxChange) value = mValue + (value > mValue ? mMaxChange : -mMaxChange);
    mValue = value;
    mChanged = true;
}

}  // namespace Quendal
