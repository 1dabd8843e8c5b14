#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/Textures/Texture.h"

namespace Quendal {

// A drum seen from the side: a finger dragging along the widget's own
// vertical axis scrolls a vertically repeating texture. Held, it fires every
// frame with its position and a smoothed speed; let go, it coasts silently.
// The position never wraps: the texture repeats through its coordinates.
//
// Two drawings. The flat one is a single quad whose texture window slides.
// The warped one cuts the same window into sixteen strips sized by a half
// sine, thin at the edges and tall in the middle, which reads as a cylinder;
// the two scroll in opposite directions for the same position.
class Widget_SlideWheel : public Widget {
public:
    static const int kStripCount = 16;

    Widget_SlideWheel(int id, Vector2 position, Vector2 size);

    void draw(SpriteBatch* batch) override;
    void reset() override;
    // Fires while held: valFloat1 = mPosition, valFloat2 = mSpeed.
    bool update(float dt, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    void setPadding(float left, float right, float top, float bottom);

    void _updateFinger();

    SharedPtr<Texture> mTexture;  // must repeat vertically
    bool mWarpUV = true;
    float mSpeed = 0.0f;
    float mFriction = 0.95f;
    float mPosition = 0.0f;  // screen units along the wheel's axis
    float mLastDelta = 0.0f;
    float mUVPerUnit = 1.0f;
    Vector2 mUVScale;        // texture extent shown across the wheel
    Vector2 mPaddingTotal;   // (left + right, top + bottom)
    Vector2 mPaddingOffset;  // ((left - right) / 2, (top - bottom) / 2)
    FingerInfo* mFinger = nullptr;

private:
    void _drawFlat(SpriteBatch* batch, const Vector2& centre, float angle);
    void _drawWarped(SpriteBatch* batch, const Vector2& centre, float angle);
};

}  // namespace Quendal
