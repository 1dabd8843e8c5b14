#pragma once

#include "Graphics/GUI/Widget.h"
#include "Math/Vector2.h"

#include <list>
#include <map>
#include <utility>

namespace Quendal {

// Takes every finger that goes down in its box, however many, and hands them
// to its screen each frame: it fires every frame with valInt1 the number of
// fingers held and valInt2 the number lost and not yet handled. The play area
// is one; its screen reads mCaughtFingers in ascending id, then walks a copy
// of mLostFingers, reading getLostFingerPosition and calling lostFingerHandled
// for each.
//
// A finger that leaves the box is let go at once and listed as lost.
// mLastPositions keeps an entry for every finger ever caught, so a lost
// finger's last position stays readable after it is gone. Fingers that move
// in from outside are taken too unless setAcceptEntering(false); draws
// nothing; mEnabled is not read.
class Widget_FingerCatcher : public Widget {
public:
    // updates counts the finger events since the catch: 0 in the frame of the catch.
    typedef std::pair<int, FingerInfo*> CaughtFinger;

    Widget_FingerCatcher(int id, Vector2 position, Vector2 size);

    void reset() override;
    bool update(float dt, WidgetActionRet& ret) override;

    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    // (0, 0) for an id never caught.
    Vector2 getLostFingerPosition(int fingerId) const;
    // Drops the first entry of fingerId from mLostFingers; nothing when absent.
    void lostFingerHandled(int fingerId);
    void setAcceptEntering(bool accept) { mAcceptEntering = accept; }

    std::map<int, CaughtFinger> mCaughtFingers;
    std::map<int, Vector2> mLastPositions;
    std::list<int> mLostFingers;  // in order of release
    bool mAcceptEntering = true;

private:
    void _catchFinger(int fingerId, FingerInfo* info);
    void _releaseFinger(int fingerId, FingerInfo* info);
};

}  // namespace Quendal
