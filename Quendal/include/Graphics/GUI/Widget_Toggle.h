#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Math/Color.h"
#include "Math/Rect.h"

#include <string>

namespace Quendal {

class Texture;

// An on/off switch that flips as a finger goes down on it and fires once in
// the next update with valBool = the new state. It keeps that finger until it
// lifts or leaves, so one press flips it once. A disabled toggle ignores
// fingers. Both captions are drawn whatever the state when the widget has a
// font; the switch itself needs both textures.
class Widget_Toggle : public Widget {
public:
    enum Align {
        TA_LEFT_RIGHT = 0,  // "on" caption right of the switch, "off" caption left of it
        TA_RIGHT = 1,       // both captions to the right, "on" above "off"; the default
    };

    Widget_Toggle(int id, Vector2 position, Vector2 size);

    // Out of line, where the texture type is complete.
    ~Widget_Toggle() override;

    void draw(SpriteBatch* batch) override;
    bool update(float dt, WidgetActionRet& ret) override;

    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    // The UV rectangle follows only when a texture is given.
    void setTextureOn(SharedPtr<Texture> texture);
    void setTextureOff(SharedPtr<Texture> texture);
    void setTextOn(const std::string& text) { mTextOn = text; }
    void setTextOff(const std::string& text) { mTextOff = text; }
    void setTextScale(float scale) { mTextScale = scale; }
    void setTextColor(const Color& color) { mTextColor = color; }
    void setAlign(int align) { mAlign = align; }
    // Sets the state without firing.
    void setOn(bool on) { mOn = on; }
    bool isOn() const { return mOn; }

    SharedPtr<Texture> mTextureOn;
    SharedPtr<Texture> mTextureOff;
    Rect mUVOn;
    Rect mUVOff;
    std::string mTextOn;
    std::string mTextOff;
    float mTextScale = 1.0f;
    Color mTextColor = Color(0, 0, 0, 255);
    int mAlign = TA_RIGHT;  // other values draw no captions
    bool mOn = false;
    bool mChanged = false;
};

}  // namespace Quendal
