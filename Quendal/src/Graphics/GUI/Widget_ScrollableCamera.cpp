/*
 * Scrolls a camera sideways through pages marked by scene nodes, following a finger and then
 * settling on a page. mOffset is the negated X of the view, so resting on a page means mOffset
 * equals minus that page's X. mState is 1 during a drag, 2 while settling and 0 at rest: the
 * finger callbacks enter 1, any release during a drag picks a target page and enters 2, and update
 * ends it. Every update then derives the page index from the offset and moves the camera, labels
 * and groups to match. Pages must be added in order of increasing X.
 */
#include "Graphics/GUI/Widget_ScrollableCamera.h"

#include "Graphics/Camera.h"
#include "Graphics/GUI/Widget_Group.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/Texture.h"
#include "SceneGraph/Node.h"
#include "Utilities/Logger.h"

#include <algorithm>
#include <cmath>

namespace Quendal {

namespace {
const char* kWidgetScrollableCameraTag = "Quendal";
}  // namespace

Widget_ScrollableCamera::Widget_ScrollableCamera(int id, Vector2 position, Vector2 size)
    : Widget(id, WT_SCROLLABLE_CAMERA, position, size, WO_PORTRAIT, 1) {}

Widget_ScrollableCamera::~Widget_ScrollableCamera() = default;

void Widget_ScrollableCamera::addPageNode(Node* anchor) {
    if (anchor == nullptr) return;
    mPageNodes.push_back(anchor);
    mPageCount = int(mPageNodes.size());
}

void Widget_ScrollableCamera::addGroup(Widget_Group* group, int homeX) {
    if (group == nullptr) return;
    // mGroups and mGroupHomeX are parallel lists, so both have to grow together. The home X is the
    // group's position relative to the camera.
    mGroups.push_back(group);
    mGroupHomeX.push_back(homeX);
}

void Widget_ScrollableCamera::addLabel(Widget_Label* label, int homeX) {
    if (label == nullptr) return;
    mLabels.push_back(label);
    mLabelHomeX.push_back(homeX);
}

void Widget_ScrollableCamera::setLabelTextures(SharedPtr<Texture> normal, SharedPtr<Texture> selected) {
    mLabelTexture = normal;
    mLabelSelectedTexture = selected;
}

// There is no range check: the index must lie between 0 and mPageCount - 1.
float Widget_ScrollableCamera::_pageX(int index) const {
    return mPageNodes[index]->getLocalPosition().X;
}

void Widget_ScrollableCamera::draw(SpriteBatch* batch) {
    for (Widget_Label* label : mLabels) label->draw(batch);
}

// Label i stands for page i, and only the one at mIndex gets the selected texture.
void Widget_ScrollableCamera::_updateSlider() {
    for (size_t i = 0; i < mLabels.size(); ++i) {
        mLabels[i]->setBGTexture(int(i) == mIndex ? mLabelSelectedTexture : mLabelTexture);
    }
}

bool Widget_ScrollableCamera::update(float dt, WidgetActionRet&) {
    // Every position below is read from the anchors.
    if (mPageNodes.empty()) return false;
    if (mState == 1) {
        // The drag speed is kept for the release: 8 units in 0.016 seconds give 500 units per
        // second. A frame without time keeps the previous value.
        if (dt > 0.0f) mVelocity = _finiteOrZero(mLastDelta / dt);
    } else if (mState == 2) {
        _settle(dt);
    }
    // The index and the followers both read mOffset, so they come after _settle has changed it.
    _updateFractionalIndex();
    _placeFollowers();
    return false;
}

void Widget_ScrollableCamera::_settle(float dt) {
    // Friction applies once per call, whatever dt is.
    mVelocity *= mFriction;
    mOffset += mVelocity * dt;
    const int last = mPageCount - 1;
    const bool inner = mTargetIndex > 0 && mTargetIndex < last;
    float d = -_pageX(mTargetIndex) - mOffset;
    const float truncated = std::fabs(std::trunc(d));
    // An inner page closes a quarter of the gap per call and an end page half of it; the last few
    // units are taken whole. With the offset at -700 and an inner target at -800, d is -100 and
    // this call moves 25 units.
    if (inner && truncated > 1.0f) d /= 4.0f;
    else if (!inner && truncated > 3.0f) d /= 2.0f;
    // Settling ends only on a call that finds the offset exactly on the page, so leftover velocity
    // keeps it going.
    if (d != 0.0f) {
        mOffset += d;
        return;
    }
    mState = 0;
    mIndex = mTargetIndex;
    _updateSlider();
}

void Widget_ScrollableCamera::_updateFractionalIndex() {
    // Finds the first page whose resting offset lies below the view. With pages at X 0, 800 and
    // 1600 and an offset of -400, i is 1, the span is -800 and the result is 1 + 400 / -800 = 0.5.
    int i = 0;
    while (i < mPageCount && !(-_pageX(i) < mOffset)) ++i;
    const float halfScreen = ScreenCoord(0.5f, 0.0f).toScreen().X;
    const int last = mPageCount - 1;
    // Before the first page or past the last there is no neighbour to measure against, so half a
    // screen counts as one page. With half a screen of 400, an offset of 100 gives -0.25.
    if (i == 0) {
        if (halfScreen != 0.0f) mFractionalIndex = -(mOffset + _pageX(0)) / halfScreen;
    } else if (i == mPageCount) {
        if (halfScreen != 0.0f) mFractionalIndex = float(last) - (mOffset + _pageX(last)) / halfScreen;
    } else {
        const float span = _pageX(i - 1) - _pageX(i);
        // Two anchors in one place leave no way to say how far between them the view is.
        if (span != 0.0f) mFractionalIndex = float(i) + (mOffset + _pageX(i)) / span;
    }
    mIndex = std::min(int(mFractionalIndex + 0.5f), last);
}

void Widget_ScrollableCamera::_placeFollowers() {
    if (mCamera != nullptr) mCamera->setPosition(Vector2(-mOffset, mCamera->getPosition().Y));
    for (size_t i = 0; i < mLabels.size(); ++i) {
        Widget_Label* label = mLabels[i];
        // Labels and groups shift by the same amount as the camera, so they hold their place on
        // screen: at offset -800 the camera is at 800 and a label with home X 50 at 850.
        label->setLocalPosition(Vector2(float(mLabelHomeX[i]) - mOffset, label->getLocalPosition().Y));
        label->_setTextTopLeft();
    }
    for (size_t i = 0; i < mGroups.size(); ++i) {
        Widget_Group* group = mGroups[i];
        group->setLocalPosition(Vector2(float(mGroupHomeX[i]) - mOffset, group->getLocalPosition().Y));
    }
}

void Widget_ScrollableCamera::_updateFinger(bool isDown) {
    float delta = 0.0f;
    // A new touch stops the view and clears the last delta, so no speed carries over from an
    // earlier drag.
    if (isDown || mFinger == nullptr) {
        mLastDelta = 0.0f;
        mVelocity = 0.0f;
    } else {
        delta = mFinger->position.X - mFinger->lastPosition.X;
        mLastDelta = delta;
    }
    if (mPageNodes.empty()) return;
    const float next = mOffset + delta;
    // Past the first or the last page the view follows at half the finger's speed.
    if (next > -_pageX(0) || next < -_pageX(mPageCount - 1)) mOffset += delta / 2.0f;
    else mOffset = next;
}

bool Widget_ScrollableCamera::acceptNewFingerDown(int fingerId, FingerInfo*) {
    if (!mEnabled) return false;
    Logger::printf(kWidgetScrollableCameraTag, Logger::SEV_DEBUG, "Widget_ScrollableCamera::acceptNewFingerDown(%d)\n",
                   fingerId);
    // The first finger is noted and halts any settling, but false is returned, so it isn't claimed
    // here. mFinger stays unset until a later callback supplies its info.
    if (mFingerId == -1) {
        mFingerId = fingerId;
        _updateFinger(true);
        mState = 1;
    }
    return false;
}

bool Widget_ScrollableCamera::acceptNewFingerEntered(int fingerId, FingerInfo* info) {
    if (!mEnabled || mFinger != nullptr) return false;
    Logger::printf(kWidgetScrollableCameraTag, Logger::SEV_DEBUG,
                   "Widget_ScrollableCamera::acceptNewFingerEntered(%d)\n", fingerId);
    // The pointer is only borrowed, and _releaseFinger clears it.
    mFinger = info;
    mFingerId = fingerId;
    _updateFinger(true);
    mState = 1;
    return true;
}

bool Widget_ScrollableCamera::releaseFingerStayed(int fingerId, FingerInfo* info) {
    Logger::printf(kWidgetScrollableCameraTag, Logger::SEV_DEBUG, "Widget_ScrollableCamera::releaseFingerStayed(%d)\n",
                   fingerId);
    mFinger = info;
    return false;
}

bool Widget_ScrollableCamera::releaseFingerMoved(int fingerId, FingerInfo* info) {
    Logger::printf(kWidgetScrollableCameraTag, Logger::SEV_DEBUG, "Widget_ScrollableCamera::releaseFingerMoved(%d)\n",
                   fingerId);
    mFinger = info;
    _updateFinger(false);
    mState = 1;
    return false;
}

void Widget_ScrollableCamera::_releaseFinger(int) {
    mFingerId = -1;
    // Only a drag picks a target, so a repeated release cannot restart the settling.
    if (mState == 1) {
        int target = 0;
        // A flick decides the page by direction, and a still finger goes to the nearest one. At
        // 1.7, a negative velocity gives 2, a positive one gives 1, and zero rounds to 2.
        if (mVelocity < 0.0f) target = int(mFractionalIndex) + 1;
        else if (mVelocity > 0.0f) target = int(mFractionalIndex);
        else target = int(mFractionalIndex + 0.5f);
        // The inner max keeps the upper bound at 0 when there are no pages, since std::clamp needs
        // ordered bounds.
        mTargetIndex = std::clamp(target, 0, std::max(mPageCount - 1, 0));
        mState = 2;
    }
    mFinger = nullptr;
}

void Widget_ScrollableCamera::releaseFingerUp(int fingerId, FingerInfo*) {
    Logger::printf(kWidgetScrollableCameraTag, Logger::SEV_DEBUG, "Widget_ScrollableCamera::releaseFingerUp(%d)\n",
                   fingerId);
    _releaseFinger(fingerId);
}

bool Widget_ScrollableCamera::releaseFingerLeft(int fingerId, FingerInfo*) {
    Logger::printf(kWidgetScrollableCameraTag, Logger::SEV_DEBUG, "Widget_ScrollableCamera::releaseFingerLeft(%d)\n",
                   fingerId);
    _releaseFinger(fingerId);
    return true;
}

void Widget_ScrollableCamera::notifyFingerLost(int fingerId, FingerInfo*) {
    Logger::printf(kWidgetScrollableCameraTag, Logger::SEV_DEBUG, "Widget_ScrollableCamera::notifyFingerLost(%d)\n",
                   fingerId);
    // A lost finger settles the view just like a normal release, so it does not stay stuck between
    // pages.
    _releaseFinger(fingerId);
}

}  // namespace Quendal
