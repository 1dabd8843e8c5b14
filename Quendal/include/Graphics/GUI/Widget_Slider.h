#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Math/Rect.h"

namespace Quendal {

class Texture;
class Widget_ScrollableSet;

// A handle dragged along a straight track. mValue is where the handle is, as
// a fraction 0..1 of the track; getValue reports it between mMinValue and
// mMaxValue truncated to a whole mStep, and the handle is drawn at that
// truncated place. It fires once in the update after a finger event with
// valFloat1 = getValue(); setValue moves it without firing.
//
// A slider only takes a finger that goes down on it and keeps following that
// finger outside its box until it lifts. A touch on the handle keeps the grab
// offset; a touch elsewhere on the track makes the handle jump under it.
//
// Linked to a scroll set (Widget_ScrollableSet::linkSlider) it tells the set
// of every change before firing, and the set moves it as the pages move.
//
// A step of 0 or less is refused with a logged error. With no range (minimum
// equal to maximum) or no track (a handle as wide as the slider) the value
// stays where it is. Parts whose texture is missing are not drawn.
class Widget_Slider : public Widget {
public:
    Widget_Slider(int id, Vector2 position, Vector2 size);

    // Out of line, where the texture type is complete.
    ~Widget_Slider() override;

    void draw(SpriteBatch* batch) override;
    void reset() override;
    bool update(float dt, WidgetActionRet& ret) override;

    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    void init();
    // mTrackLength follows: the widget width minus the handle width.
    void setHandleSize(Vector2 size);
    void setStepSize(Vector2 size);
    float getValue() const;
    // Truncated to a whole step first; fires nothing.
    void setValue(float value);
    void linkScrollSet(Widget_ScrollableSet* set) { mScrollSet = set; }

    void setBGTexture(SharedPtr<Texture> texture);
    void setHandleTexture(SharedPtr<Texture> texture);
    // Giving a step texture also switches the step marks on.
    void setStepTexture(SharedPtr<Texture> texture);
    void setLineTexture(SharedPtr<Texture> texture);
    void setMinValue(float value) { mMinValue = value; }
    void setMaxValue(float value) { mMaxValue = value; }
    // False, logged and unchanged for a step of 0 or less.
    bool setStep(float step);
    void setStepCount(int count) { mStepCount = count; }
    void setMaxChange(float change) { mMaxChange = change; }
    void setHandleAngle(float radians) { mHandleAngle = radians; }
    bool isHeld() const { return mFinger != nullptr; }
    // The handle's centre as drawn, without mDrawOffset.
    Vector2 _getHandleCentre();

    FingerInfo* mFinger = nullptr;
    SharedPtr<Texture> mBGTexture;
    SharedPtr<Texture> mHandleTexture;
    SharedPtr<Texture> mStepTexture;
    SharedPtr<Texture> mLineTexture;
    Vector2 mHandleSize;
    float mTrackLength = 0.0f;
    Vector2 mStepSize = Vector2(1, 1);
    Vector2 mGrabOffset;   // finger minus handle centre at touch-down
    float mMinValue = 0.0f;
    float mMaxValue = 1.0f;
    float mStep = 0.001f;
    float mValue = 0.0f;      // 0..1 along the track
    float mMaxChange = 1.0f;  // largest change of mValue per finger event
    bool mChanged = false;
    float mHandleAngle = 0.0f;  // radians, added to the widget angle for the handle
    bool mShowSteps = false;
    int mStepCount = 1000;  // intervals between step marks, fixed at construction
    Widget_ScrollableSet* mScrollSet = nullptr;

private:
    // Moves the handle to the held finger.
    void _setValue();
    void _drawSteps(SpriteBatch* batch, float angle, const Color& color);
};

}  // namespace Quendal
