#pragma once

#include "Graphics/GUI/Widget.h"

namespace Quendal {

class Widget_Group;

// A free scroll view over one group larger than the view, on either axis or
// both (setDirectionMask freezes an axis). A drag past a limit follows the
// finger at half speed and never goes more than mOverscroll beyond it; after
// release the view coasts with friction and springs back by halves per frame.
// The view's own box is the visible area; the group is centred on
// mHomePosition at offset (0, 0). On an axis where the group is no larger
// than the view it never moves, rubber band included. Draws nothing, never fires, and takes
// fingers as the scroll set does (never on touch-down).
//
// The group belongs to the screen and must outlive the view. snapTo(int) of
// an id that is not a member of the group logs an error and leaves the offset.
class Widget_ScrollableGroup : public Widget {
public:
    Widget_ScrollableGroup(int id, Vector2 position, Vector2 size);

    void draw(SpriteBatch* batch) override;
    bool update(float dt, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    void setGroup(Widget_Group* group);
    void setDirectionMask(Vector2 mask) { mDirectionMask = mask; }
    // Brings the member with that id to the view's centre, as far as the limits allow.
    void snapTo(int memberId);
    // -1 shows the group's left or top edge, +1 its right or bottom edge, 0 its centre.
    void snapTo(Vector2 relative);
    const Vector2& getOffset() const { return mOffset; }

    FingerInfo* mFinger = nullptr;
    int mFingerId = -1;
    Widget_Group* mGroup = nullptr;
    Vector2 mGroupSize;
    Vector2 mMaxOffset;
    Vector2 mMinOffset;
    Vector2 mOffset;
    Vector2 mLastDelta;  // masked finger movement of the last finger event
    Vector2 mHomePosition;
    Vector2 mVelocity;
    float mFriction = 0.9f;
    Vector2 mDirectionMask = Vector2(1, 1);
    int mOverscroll = 200;

private:
    void _updateFinger(bool isDown);
    void _releaseFinger();
    Vector2 _clampOffset(Vector2 offset) const;
    Vector2 _widgetPositionToOffset(int memberId, bool& found);
    Vector2 _relativePositionToOffset(Vector2 relative);
};

}  // namespace Quendal
