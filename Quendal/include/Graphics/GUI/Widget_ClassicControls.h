#pragma once

#include "Graphics/GUI/Widget.h"

namespace Quendal {

// Two invisible buttons in one: fires every frame with valFloat1 = +1 or -1 by
// the side of the widget's centre its first finger is on (across the screen's
// long axis for the orientation; exactly on the centre counts as -1), and
// valFloat2 = how much the distance between two held fingers changed since the
// last frame. Both are 0 without a finger. It holds on to its fingers until
// they lift or leave; a third finger is refused. Draws nothing, cannot be
// moved in customize mode and does not read mEnabled.
class Widget_ClassicControls : public Widget {
public:
    Widget_ClassicControls(int id, Vector2 position, Vector2 size);

    void reset() override;
    bool update(float dt, WidgetActionRet& ret) override;

    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    FingerInfo* mFinger = nullptr;
    FingerInfo* mSecondFinger = nullptr;

private:
    bool _takeFinger(FingerInfo* info);
    void _releaseFinger(FingerInfo* info);
};

}  // namespace Quendal
