/*
 * Runs a countdown that a tap starts and another tap pauses. acceptNewFingerDown flips mActive and
 * raises mPressed; update then takes dt off mTimeLeft, reports the state and, at zero, disables
 * the button. Starting again after that needs both a new setTimeLeft and setEnabled(true). draw
 * shows the time left as a ring and the time spent as a dimmed pie.
 */
#include "Graphics/GUI/Widget_TimedButton.h"

#include "Graphics/CircleHelper.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"

namespace Quendal {

namespace {
const float kTimedButtonRadToDeg = 57.29578f;
const Color kBlinkColor(102, 102, 0, 102);
const int kBlinkPeriod = 16;
const int kBlinkOnFrames = 3;  // counter values 0..2 of each period
}  // namespace

Widget_TimedButton::Widget_TimedButton(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_TIMED_BUTTON, position, size, WO_PORTRAIT, 1) {}

Widget_TimedButton::~Widget_TimedButton() = default;

void Widget_TimedButton::setActiveTexture(SharedPtr<Texture> texture) {
    mActiveTexture = texture;
    if (mActiveTexture) mActiveUV = mActiveTexture->getUVRect();
}

void Widget_TimedButton::setInactiveTexture(SharedPtr<Texture> texture) {
    mInactiveTexture = texture;
    if (mInactiveTexture) mInactiveUV = mInactiveTexture->getUVRect();
}

void Widget_TimedButton::setTimeLeft(float seconds) {
    mTimeLeft = seconds > 0.0f ? seconds : 0.0f;
}

float Widget_TimedButton::_getFractionLeft() const {
    // A layout that gives no countdown length leaves mMaxTime at 0.
    return mMaxTime > 0.0f ? mTimeLeft / mMaxTime : 0.0f;
}

void Widget_TimedButton::setEnabled(bool enabled) {
    mButtonEnabled = enabled;
    // mTimeLeft is kept, so once the button is enabled again a tap resumes the countdown from
    // there.
    if (!enabled) mActive = false;
}

void Widget_TimedButton::reset() {
    mPressed = false;
}

bool Widget_TimedButton::update(float dt, WidgetActionRet& ret) {
    // A tap that pauses clears mActive, so mPressed has to let this update through for the press
    // to be reported.
    if (!mActive && !mPressed) return false;
    ret.valBool = mPressed;
    mPressed = false;
    mTimeLeft -= dt;
    // With 0.01 left, a dt of 0.016 ends at exactly 0 rather than below it; a NaN time ends the
    // countdown too.
    if (!(mTimeLeft > 0.0f)) {
        mTimeLeft = 0.0f;
        mButtonEnabled = false;
        mActive = false;
    }
    // Counts updates, not time, so the blink shows for 3 updates out of 16.
    mBlinkCounter = (mBlinkCounter + 1) % kBlinkPeriod;
    ret.valInt1 = mActive ? 1 : 0;
    ret.valFloat1 = mTimeLeft;
    ret.valFloat2 = _getFractionLeft();
    return true;
}

bool Widget_TimedButton::acceptNewFingerDown(int, FingerInfo*) {
    if (!mButtonEnabled) return false;
    if (mActive) {
        mActive = false;
        mPressed = true;
    } else if (mTimeLeft > 0.0f) {
        mActive = true;
        mPressed = true;
    }
    return true;
}

void Widget_TimedButton::draw(SpriteBatch* batch) {
    const SharedPtr<Texture>& texture = mButtonEnabled ? mActiveTexture : mInactiveTexture;
    const Vector2 centre = getWorldPosition() + mDrawOffset;
    const float width = getSize().X;
    const float angle = _getAngle();
    const float degrees = angle * kTimedButtonRadToDeg;
    const float fraction = _getFractionLeft();
    if (texture) {
        // The pie is drawn at once and the quad at the flush, so the ring lies behind the button.
        if (mButtonEnabled) {
            CircleHelper::drawFilledCircleSegment(centre, degrees, width / 2.0f + 4.0f, fraction * 360.0f, false,
                                                  mRingColor);
        }
        batch->drawQuad(getLayer(), texture, centre, angle, getSize(), mButtonEnabled ? mActiveUV : mInactiveUV,
                        Color::White);
        // Sends the quad out now so that the blink and the dimming below land on top of it, then
        // reopens the batch for whatever is drawn next.
        batch->flush();
        batch->start(SpriteBatch::BM_OPTIMAL_LAYERED);
    }
    if (!mButtonEnabled) return;
    if (mActive && mBlinkCounter < kBlinkOnFrames) {
        CircleHelper::drawFilledCircleSegment(centre, degrees, width / 2.0f, 360.0f, true, kBlinkColor);
    }
    // Covers the share already spent: with a quarter of the time left, the ring spans 90 degrees
    // and this pie 270.
    CircleHelper::drawFilledCircleSegment(centre, degrees + 180.0f, width / 2.0f, (1.0f - fraction) * 360.0f, true,
                                          mDimColor);
}

}  // namespace Quendal
