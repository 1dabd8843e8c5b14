#include "ScreenManagement/Transition_Widget_Slide.h"

#include "Graphics/GUI/Widget.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/ScreenCoord.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/PropertyList.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Quendal {

namespace {

float ease(float f) {
    return 0.5f - 0.5f * std::cos(float(M_PI) * std::clamp(f, 0.0f, 1.0f));
}

}  // namespace

Transition_Widget_Slide::~Transition_Widget_Slide() {
    // Ended with another transition that drove the phase, the slide may be
    // cut short: the widgets it brought in take their places rather than
    // staying where their slide had got to. Its own end keeps them as they are.
    if (mDrivesPhase || !mNewWidgetsPlaced) return;
    _forgetWidgetsOfGoneScreens();
    for (auto& entry : mWidgetTimes) {
        const float f = entry.second < 0.0f ? 1.0f : entry.second / _slideTime();
        entry.first->applyPositionOffset(_path(0.0f) - _path(f));
    }
}

void Transition_Widget_Slide::setup(float duration) {
    Transition::setup(duration);
    mSlidingIn = true;
    mCoveredReported = false;
    mCoverShown = false;
    mNewWidgetsPlaced = false;
    mInDirection = Vector2(0.0f, 1.0f);
    mOutDirection = Vector2(0.0f, -1.0f);
    mHighestWidgetIndex = -1;
    mNumScreensInStack = -1;
    mStagger = true;
    mWidgetTimes.clear();
    mCollectedAt = ScreenManager::mStackChanges;
    mElapsed = 0.0f;
    mPauseLength = 0.0f;
    mDuration = duration;
}

void Transition_Widget_Slide::setup(float duration, const PropertyList& properties) {
    Transition::setup(duration, properties);
    if (const Property* highest = properties.getValueForKey(tk_highestWidgetIndex)) mHighestWidgetIndex = highest->asInt();
    if (const Property* screens = properties.getValueForKey(tk_numScreensInStack)) mNumScreensInStack = screens->asInt();
    if (const Property* direction = properties.getValueForKey(tk_slideDirection)) {
        mInDirection = direction->asVector2();
        mOutDirection = mInDirection * -1.0f;
    }
    // One key serves both halves, and overrides "slideDirection".
    if (const Property* in = properties.getValueForKey(tk_slideDirectionIn)) mInDirection = in->asVector2();
    if (const Property* out = properties.getValueForKey(tk_slideDirectionOut)) mOutDirection = out->asVector2();
    _readFlag(properties, tk_slideStagger, mStagger);
    _readFlag(properties, tk_widgetSlideIn, mTransitionIn);
    _readFlag(properties, tk_widgetSlideOut, mTransitionOut);
    if (mTransitionIn || mTransitionOut) _populateWidgetManagerMap();
    mCurrent = mInStart;
}

float Transition_Widget_Slide::_slideTime() const {
    return mStagger ? mDuration / 4.0f : mDuration / 2.0f;
}

void Transition_Widget_Slide::_populateWidgetManagerMap() {
    mWidgetTimes.clear();
    mCollectedAt = ScreenManager::mStackChanges;
    AABB box;
    GameScreen* top = ScreenManager::peekTop();
    WidgetManager* manager = top != nullptr ? top->mWidgetManager : nullptr;
    if (manager != nullptr) {
        const int limit = std::max(mHighestWidgetIndex, manager->getHighestWidgetId());
        // The manager's own widgets are walked rather than every id up to the
        // limit asked for: the same widgets, without a loop as long as the
        // largest id anyone wrote.
        for (Widget* widget : manager->widgetsDepthFirst()) {
            const int id = widget->getWidgetNameAsInt();
            if (id < 0 || id > limit || manager->getWidget(id) != widget) continue;
            // A group moves with its members, never by itself.
            if (widget->mWidgetType == WT_GROUP) continue;
            mWidgetTimes[widget] = -1.0f;
            widget->_updateAABB();
            box.expandToInclude(widget->mAABB);
        }
    }
    _setPositionsByDirection(box);
}

void Transition_Widget_Slide::_setPositionsByDirection(AABB box) {
    box.expandToInclude(Vector2(0.0f, 0.0f));
    box.expandToInclude(ScreenCoord::sScreenSize);
    const Vector2 size = box.Max - box.Min;
    mRestCentre = box.getCenter();
    mInStart = mRestCentre + size * mInDirection;
    mOutEnd = mRestCentre + size * mOutDirection;
    mCurrent = mSlidingIn ? mInStart : mRestCentre;
    mSweepBox = AABB(mCurrent - size * 0.5f, mCurrent + size * 0.5f);
}

void Transition_Widget_Slide::_moveSweep(const Vector2& current) {
    const Vector2 delta = current - mCurrent;
    mSweepBox.Min += delta;
    mSweepBox.Max += delta;
    mCurrent = current;
}

void Transition_Widget_Slide::_findWidgetsInAABB() {
    for (auto& entry : mWidgetTimes) {
        if (entry.second == -1.0f && mSweepBox.contains(entry.first->getWorldPosition())) entry.second = _slideTime();
    }
}

Vector2 Transition_Widget_Slide::_path(float f) const {
    if (mSlidingIn) return mInStart + (mRestCentre - mInStart) * ease(f);
    return mRestCentre + (mOutEnd - mRestCentre) * ease(f);
}

void Transition_Widget_Slide::_updateWidgetManagers(float dt) {
    const float total = _slideTime();
    for (auto& entry : mWidgetTimes) {
        if (entry.second <= 0.0f) continue;
        const float before = entry.second / total;
        entry.second = std::max(0.0f, entry.second - dt);
        const float after = entry.second / total;
        entry.first->applyPositionOffset(_path(after) - _path(before));
    }
}

void Transition_Widget_Slide::_forgetWidgetsOfGoneScreens() {
    if (mCollectedAt != ScreenManager::mStackChanges) mWidgetTimes.clear();
}

bool Transition_Widget_Slide::_screensExchanged() const {
    if (mDrivesPhase) return true;
    const unsigned phase = ScreenManager::mCurrentTransitionPhase;
    return phase == 2 || phase == 3;
}

unsigned Transition_Widget_Slide::update(float dt) {
    mDrivesPhase = ScreenManager::mTransitions.empty() || ScreenManager::mTransitions[0] == this;
    mElapsed += dt;
    _forgetWidgetsOfGoneScreens();
    if (!mCoveredReported) {
        if (mElapsed < mDuration / 2.0f) return _updateCovering(dt);
        // With the in flag clear the old screen's widgets stay where they are
        // to the end, as they did while covering.
        if (mTransitionIn) {
            _moveSweep(mRestCentre);
            _findWidgetsInAABB();
            _updateWidgetManagers(dt);
        }
        if (!mCoverShown) {
            mCoverShown = true;
            return 1;
        }
        // Behind another transition the new widgets may only be collected
        // once its report has had the screens exchanged.
        if (!_screensExchanged()) return 1;
        mSlidingIn = false;
        mCoveredReported = true;
        return 2;
    }
    if (!mTransitionOut) return mElapsed >= mDuration + mPauseLength ? 4 : 3;
    if (!mNewWidgetsPlaced) _placeNewWidgets();
    return _updateUncovering(dt);
}

unsigned Transition_Widget_Slide::_updateCovering(float dt) {
    if (!mTransitionIn) return 1;
    const float quarter = mDuration / 4.0f;
    _moveSweep(mInStart + (mRestCentre - mInStart) * ease(mElapsed / quarter));
    mCurrentFontColor = _blendColor(mFontStartColor, mFontColor, std::clamp((mElapsed - quarter) / quarter, 0.0f, 1.0f));
    _findWidgetsInAABB();
    _updateWidgetManagers(dt);
    return 1;
}

void Transition_Widget_Slide::_placeNewWidgets() {
    // The screens were exchanged in this update's flush: from here on only
    // the new top screen's widgets are touched.
    _populateWidgetManagerMap();
    if (!mStagger) {
        // Centred where the widgets are about to be put, so every one of them
        // starts at once.
        const Vector2 half = ScreenCoord::sScreenSize * 0.5f;
        mSweepBox = AABB(mOutEnd - half, mOutEnd + half);
    }
    for (auto& entry : mWidgetTimes) entry.first->applyPositionOffset(mOutEnd - mRestCentre);
    mNewWidgetsPlaced = true;
}

unsigned Transition_Widget_Slide::_updateUncovering(float dt) {
    unsigned phase = 4;
    if (mElapsed < mDuration + mPauseLength) {
        const float x = (mElapsed - mDuration / 2.0f - mPauseLength) / (mDuration / 4.0f);
        _moveSweep(mRestCentre + (mOutEnd - mRestCentre) * ease(x));
        mCurrentFontColor = _blendColor(mFontColor, mFontStartColor, std::clamp(x, 0.0f, 1.0f));
        phase = 3;
    } else {
        _moveSweep(mOutEnd);
    }
    _findWidgetsInAABB();
    _updateWidgetManagers(dt);
    return phase;
}

void Transition_Widget_Slide::draw() {
    _beginCoverDraw(true);
    _endCoverDraw();
}

}  // namespace Quendal
