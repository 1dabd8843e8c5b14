#pragma once

#include "Graphics/GUI/Widget.h"

#include <vector>

namespace Quendal {

class Widget_Group;
class Widget_Slider;

// A horizontal pager over a row of groups: a swipe moves to the neighbouring
// page, a drag past either end moves at half the finger's speed and springs
// back, and a released view settles on its page. Page i rests at offset
// -i x mDistanceBetween. It draws nothing and never fires.
//
// It never takes a finger on touch-down (it only notes the id and stops), so a
// tap reaches the buttons on its pages; it takes a finger once that moves
// over it, and lets go when the finger leaves its box.
//
// A dolly (dollyTo) lasts one update: the index jumps to the target and the
// settle spring carries the view there over the following frames; the
// duration is kept but does not shape the motion.
//
// Pages and the linked slider belong to the screen, which keeps them alive as
// long as the set. The spacing in force when a page is added fixes its place,
// so setDistanceBetween must come before addGroup, and linkSlider after the
// pages. With fewer than two pages a linked slider stays at 0; a spacing of 0
// is refused, and with one (a zero-width set) the page index stays.
class Widget_ScrollableSet : public Widget {
public:
    Widget_ScrollableSet(int id, Vector2 position, Vector2 size);

    void draw(SpriteBatch* batch) override;
    bool update(float dt, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    void addGroup(Widget_Group* page);
    // Clamped to the pages; the view jumps there.
    void setIndex(int index);
    int getIndex() const { return mIndex; }
    int getPageCount() const { return mPageCount; }
    float getInternalScrollPosition() const { return mOffSet; }
    void dollyTo(int index, float duration);
    void dollyFromTo(int from, int to, float duration);
    bool isDollying() const { return mDollyTarget != -1; }
    // False, logged and unchanged for 0.
    bool setDistanceBetween(float distance);
    float getDistanceBetween() const { return mDistanceBetween; }
    void linkSlider(Widget_Slider* slider);
    // The linked slider moved: the view follows at once.
    void sliderMoved(Widget_Slider* slider);

    FingerInfo* mFinger = nullptr;
    int mFingerId = -1;
    int mIndex = 0;
    int mIndexAtDown = 0;
    int mPageCount = 0;
    float mOffSet = 0.0f;
    float mLastDelta = 0.0f;
    float mDistanceBetween = 0.0f;  // 0.7 x the width at construction
    float mTimeSinceRelease = 0.0f;
    float mVelocity = 0.0f;  // offset units per second
    float mFriction = 0.75f;
    float mEdgeSpring = 7.5f;
    float mSettleSpring = 5.0f;
    int mDollyTarget = -1;
    float mDollyTimer = -1.0f;
    float mDollyDuration = -1.0f;
    std::vector<Widget_Group*> mPages;
    std::vector<int> mPageHomeX;
    Widget_Slider* mSlider = nullptr;

private:
    void _updateFinger(bool isDown);
    void _updateSlider();
    void _releaseFinger();
    int _clampIndex(int index) const;
    // The offset of the last page's rest position.
    float _lastPageOffset() const;
    bool _runDolly();
    void _coast(float dt);
    void _spring(float dt);
};

}  // namespace Quendal
