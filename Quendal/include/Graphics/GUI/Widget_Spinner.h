#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Color.h"
#include "Math/Rect.h"

namespace Quendal {

// A round knob turned by a finger circling its centre. The turn is
// accumulated in degrees without bound; while a finger holds the knob it
// fires every frame with the position and speed, and once let go it coasts
// silently, losing a fixed share of its speed per frame.
//
// One finger event turns the knob at most a quarter: the angle between the
// finger's last and current direction from the centre is taken from their
// dot product limited to [0, 1], which keeps a jittery finger crossing the
// centre from flipping the knob round.
class Widget_Spinner : public Widget {
public:
    Widget_Spinner(int id, Vector2 position, Vector2 size);

    void draw(SpriteBatch* batch) override;
    void reset() override;
    // Fires while held: valFloat1 = mPosition, valFloat2 = mSpeed.
    bool update(float dt, WidgetActionRet& ret) override;
    // Refused while held, or outside the circle inscribed in the box.
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    // The UV rectangle is taken only when a texture is given.
    void setTexture(SharedPtr<Texture> texture);

    void _updateFinger();

    Color mTouchColor = Color(127, 114, 38, 127);
    SharedPtr<Texture> mTexture;
    Rect mUV;
    float mSpeed = 0.0f;      // degrees per second
    float mFriction = 0.95f;  // per frame while coasting
    float mPosition = 0.0f;   // degrees, unbounded
    float mLastDelta = 0.0f;  // degrees of the last finger event
    FingerInfo* mFinger = nullptr;

private:
    bool _take(FingerInfo* info);
};

}  // namespace Quendal
