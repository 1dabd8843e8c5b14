#include "Graphics/GUI/Widget_ScrollableSet.h"

#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>

namespace Quendal {

namespace {
const char* kWidgetScrollableSetTag = "Quendal";
const float kScrollableSetPi = 3.14159265f;
}  // namespace

Widget_ScrollableSet::Widget_ScrollableSet(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_SCROLLABLE_SET, position, size, WO_PORTRAIT, 1) {
    mDistanceBetween = 0.7f * getSize().X;
    // A set of no finite width has no page spacing.
    if (!std::isfinite(mDistanceBetween)) mDistanceBetween = 0.0f;
}

void Widget_ScrollableSet::draw(SpriteBatch*) {}

void Widget_ScrollableSet::addGroup(Widget_Group* page) {
    if (page == nullptr) return;
    const Vector2 at = getWorldPosition();
    const float x = at.X + mDistanceBetween * float(mPageCount);
    page->setLocalPosition(Vector2(x, at.Y + page->getLocalPosition().Y));
    mPages.push_back(page);
    mPageHomeX.push_back(int(page->getWorldPosition().X));
    ++mPageCount;
}

int Widget_ScrollableSet::_clampIndex(int index) const {
    if (index <= 0) return 0;
    return std::min(index, std::max(mPageCount - 1, 0));
}

float Widget_ScrollableSet::_lastPageOffset() const {
    return mDistanceBetween * float(1 - mPageCount);
}

void Widget_ScrollableSet::setIndex(int index) {
    mIndex = _clampIndex(index);
    mOffSet = -float(mIndex) * mDistanceBetween;
    _updateSlider();
}

void Widget_ScrollableSet::dollyTo(int index, float duration) {
    mDollyDuration = duration;
    mDollyTarget = _clampIndex(index);
    mDollyTimer = duration * -0.25f;
}

void Widget_ScrollableSet::dollyFromTo(int from, int to, float duration) {
    setIndex(from);
    dollyTo(to, duration);
}

bool Widget_ScrollableSet::setDistanceBetween(float distance) {
    // Every page index is the offset divided by the spacing.
    if (distance == 0.0f || !std::isfinite(distance)) {
        Logger::printf(kWidgetScrollableSetTag, Logger::SEV_ERROR,
                       "Widget_ScrollableSet %d: page distance %f refused, keeping %f\n", getWidgetNameAsInt(),
                       distance, mDistanceBetween);
        return false;
    }
    mDistanceBetween = distance;
    return true;
}

void Widget_ScrollableSet::linkSlider(Widget_Slider* slider) {
    mSlider = slider;
    if (slider == nullptr) return;
    slider->linkScrollSet(this);
    slider->setStepCount(std::max(mPageCount - 1, 0));
    if (mPageCount >= 2) {
        slider->setStep(0.01f / float(mPageCount - 1));
    } else {
        // One page or none: nothing to scroll to, the slider rests at 0.
        slider->setValue(0.0f);
    }
}

void Widget_ScrollableSet::sliderMoved(Widget_Slider* slider) {
    if (slider == nullptr || slider != mSlider) return;
    // One page has nowhere to scroll to.
    if (mPageCount < 2) return;
    const float value = slider->getValue();
    mOffSet = value * mDistanceBetween * float(1 - mPageCount);
    mIndex = int(value * float(mPageCount - 1) + 0.5f);
    mVelocity = 0.0f;
}

void Widget_ScrollableSet::_updateSlider() {
    if (mSlider == nullptr || mSlider->isHeld()) return;
    float value = 0.0f;
    if (mOffSet <= 0.0f && mPageCount >= 2 && mDistanceBetween != 0.0f) {
        value = std::min(1.0f, mOffSet / _lastPageOffset());
        if (!(value > 0.0f)) value = 0.0f;
    }
    mSlider->setValue(value);
}

bool Widget_ScrollableSet::update(float dt, WidgetActionRet&) {
    for (int i = 0; i < mPageCount; ++i) {
        mPages[i]->setLocalPosition(Vector2(float(mPageHomeX[i]) + mOffSet, mPages[i]->getWorldPosition().Y));
    }
    if (mDollyTarget != -1) return _runDolly();
    if (mFinger != nullptr) {
        if (mLastDelta != 0.0f && dt > 0.0f) mVelocity = _finiteOrZero(mLastDelta / dt);
        _updateSlider();
        return false;
    }
    _coast(dt);
    _spring(dt);
    return false;
}

bool Widget_ScrollableSet::_runDolly() {
    // The timer is never advanced, so the eased progress stays 0 and the view
    // starts from the current page; the settle spring does the travelling.
    float progress = mDollyTimer > 0.0f ? std::min(mDollyTimer, 1.0f) : 0.0f;
    const float from = -float(mIndex) * mDistanceBetween;
    const float to = -float(mDollyTarget) * mDistanceBetween;
    mOffSet = from + (to - from) * (std::sin(progress * kScrollableSetPi - kScrollableSetPi / 2.0f) * 0.5f + 0.5f);
    mIndex = mDollyTarget;
    mDollyTarget = -1;
    mDollyTimer = -1.0f;
    if (mSlider != nullptr && !mSlider->isHeld()) {
        float value = 0.0f;
        if (mPageCount >= 2 && mDistanceBetween != 0.0f) {
            value = std::min(1.0f, std::fabs(mOffSet / mDistanceBetween) / float(mPageCount - 1));
            if (!(value > 0.0f)) value = 0.0f;
        }
        mSlider->setValue(value);
    }
    return false;
}

void Widget_ScrollableSet::_coast(float dt) {
    mVelocity *= mFriction;
    mOffSet += mVelocity * dt;
    if (mTimeSinceRelease == 0.0f && mIndex == mIndexAtDown) {
        // A flick too slow to carry the view still turns the page when the
        // drag covered a twentieth of the spacing.
        if (mVelocity == 0.0f && std::fabs(double(mLastDelta)) > 0.05 * double(mDistanceBetween)) {
            mVelocity = (mLastDelta > 0.0f ? 1.0f : -1.0f) * mDistanceBetween;
        }
        if (mVelocity < 0.0f) ++mIndex;
        else if (mVelocity > 0.0f) --mIndex;
    }
    mTimeSinceRelease += dt;
}

void Widget_ScrollableSet::_spring(float dt) {
    float d = 0.0f;
    float rate = 0.0f;
    if (mOffSet > 0.0f) {
        d = -mOffSet;
        mIndex = 0;
        rate = mEdgeSpring;
    } else if (mOffSet < _lastPageOffset()) {
        d = _lastPageOffset() - mOffSet;
        mIndex = _clampIndex(mPageCount - 1);
        rate = mEdgeSpring;
    } else {
        const float target = -float(mIndex) * mDistanceBetween;
        if (mOffSet == target) return;
        d = target - mOffSet;
        rate = mSettleSpring;
    }
    // The last unit is taken whole, so the view comes to rest exactly.
    if (std::fabs(d) >= 1.0f) d = d * rate * dt;
    mOffSet += d;
    if (d != 0.0f) _updateSlider();
}

void Widget_ScrollableSet::_updateFinger(bool isDown) {
    if (mDollyTimer != -1.0f) return;
    float delta = 0.0f;
    if (isDown) {
        mVelocity = 0.0f;
    } else if (mFinger != nullptr) {
        delta = mFinger->position.X - mFinger->lastPosition.X;
    }
    mLastDelta = delta;
    const float next = mOffSet + delta;
    // Past either end the view follows at half the finger's speed.
    if (next > 0.0f || next < _lastPageOffset()) mOffSet += delta / 2.0f;
    else mOffSet = next;
    // A zero spacing (a zero-width set) has no page to point at.
    if (mDistanceBetween == 0.0f) return;
    // Compared as a float first: a page past the last (or a NaN from an
    // infinite spacing) is the last page, never an undefined conversion.
    const float page = (mDistanceBetween * 0.5f + std::fabs(std::trunc(mOffSet))) / mDistanceBetween;
    if (!(page < float(mPageCount))) {
        mIndex = mPageCount - 1;
    } else {
        mIndex = page > 0.0f ? int(page) : 0;
    }
}

bool Widget_ScrollableSet::acceptNewFingerDown(int fingerId, FingerInfo*) {
    // Never takes the finger, so a tap reaches the buttons on the page.
    if (mEnabled && mFingerId == -1 && mDollyTarget == -1) {
        mFingerId = fingerId;
        mIndexAtDown = mIndex;
        _updateFinger(true);
    }
    return false;
}

bool Widget_ScrollableSet::acceptNewFingerEntered(int fingerId, FingerInfo* info) {
    if (!mEnabled || mFinger != nullptr) return false;
    mFingerId = fingerId;
    mIndexAtDown = mIndex;
    mFinger = info;
    _updateFinger(true);
    return true;
}

bool Widget_ScrollableSet::releaseFingerMoved(int, FingerInfo* info) {
    mFinger = info;
    _updateFinger(false);
    return false;
}

bool Widget_ScrollableSet::releaseFingerStayed(int fingerId, FingerInfo* info) {
    return releaseFingerMoved(fingerId, info);
}

void Widget_ScrollableSet::_releaseFinger() {
    mTimeSinceRelease = 0.0f;
    mFinger = nullptr;
    mFingerId = -1;
}

void Widget_ScrollableSet::releaseFingerUp(int, FingerInfo*) {
    _releaseFinger();
}

bool Widget_ScrollableSet::releaseFingerLeft(int, FingerInfo*) {
    _releaseFinger();
    return true;
}

void Widget_ScrollableSet::notifyFingerLost(int, FingerInfo*) {
    _releaseFinger();
}

}  // namespace Quendal
