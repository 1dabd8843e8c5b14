#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Math/Color.h"
#include "Math/Rect.h"

namespace Quendal {

class Texture;

// A button with a time budget: pressed while it has time it becomes active and
// fires every frame as the time runs down (valInt1 1, valFloat1 the seconds
// left, valFloat2 the fraction left of mMaxTime, valBool true in the frame of
// a press); pressed again it fires once more with valInt1 0 and stops. When
// the time runs out it reports valInt1 0 and disables itself. A ring around
// it shows the time left.
//
// Time comes only from setTimeLeft; nothing else grants it. mButtonEnabled is
// the button's own switch (setEnabled), apart from the base mEnabled, and
// starts off. With mMaxTime 0 or less (a layout that gives none) the fraction
// left is reported and drawn as 0.
class Widget_TimedButton : public Widget {
public:
    Widget_TimedButton(int id, Vector2 position, Vector2 size);

    // Out of line, where the texture type is complete.
    ~Widget_TimedButton() override;

    void draw(SpriteBatch* batch) override;
    // false also stops a running countdown.
    void setEnabled(bool enabled) override;
    void reset() override;
    bool update(float dt, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;

    // The UV rectangle follows only when a texture is given.
    void setActiveTexture(SharedPtr<Texture> texture);
    void setInactiveTexture(SharedPtr<Texture> texture);
    void setMaxTime(float seconds) { mMaxTime = seconds; }
    // A negative time gives 0.
    void setTimeLeft(float seconds);
    bool isButtonEnabled() const { return mButtonEnabled; }
    bool isActive() const { return mActive; }
    // mTimeLeft / mMaxTime, 0 when mMaxTime is not positive.
    float _getFractionLeft() const;

    SharedPtr<Texture> mActiveTexture;    // drawn while the button is enabled
    SharedPtr<Texture> mInactiveTexture;  // drawn while it is disabled
    Rect mActiveUV;
    Rect mInactiveUV;
    bool mButtonEnabled = false;
    bool mActive = false;
    float mTimeLeft = 0.0f;
    float mMaxTime = 0.0f;
    Color mDimColor = Color(0, 0, 0, 153);
    Color mRingColor = Color(127, 114, 38, 127);
    int mBlinkCounter = 0;  // 0..15, wraps
    bool mPressed = false;
};

}  // namespace Quendal
