#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Math/Color.h"
#include "Math/Rect.h"

#include <string>
#include <vector>

namespace Quendal {

class Texture;
class Widget_Group;
class Widget_Label;

// The engine's button: a textured quad, an optional highlight texture, an
// optional caption fitted into it and labels that follow its look. It fires
// (update returns true with valBool true) when the finger that went down on it
// is lifted on it; sliding off cancels. With mReactOnDown it fires true when
// pressed and false when that press ends. Nothing at all is drawn without a
// normal texture.
//
// The attached labels belong to their manager. The group that carries them
// belongs to the button and dies with it; a copy starts with neither, so two
// buttons never share (or delete twice) one group.
class Widget_PushButton : public Widget {
public:
    // In the font "normal" (mFont only; mFontName stays empty).
    Widget_PushButton(int id, Vector2 position, Vector2 size);
    Widget_PushButton(int id, Vector2 position, Vector2 size, SharedPtr<Texture> normal, bool reactOnDown);
    Widget_PushButton(int id, Vector2 position, Vector2 size, SharedPtr<Texture> normal, bool reactOnDown,
                      std::string caption, const std::string& font);
    Widget_PushButton(const Widget_PushButton& other);
    // Everything but the attached labels and their group, which stay as they were.
    Widget_PushButton& operator=(const Widget_PushButton& other);
    ~Widget_PushButton() override;

    void setLocalPosition(const Vector2& position) override;
    void setLocalScale(const Vector2& scale) override;
    void applyPositionOffset(const Vector2& offset) override;
    void draw(SpriteBatch* batch) override;
    void reset() override;
    void reloadFont() override;
    bool update(float dt, WidgetActionRet& ret) override;

    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    void init();
    // Where draw puts the caption, in points: the caption measured, centred
    // on the button plus the text offset of its state; and the colour it is
    // drawn in.
    AABB captionBox();
    Color captionColor() const;
    void _resizeFont();
    void _applyTile();
    void setTileAnimation(const Vector2& step);
    // The label must also be in a manager to be drawn; the button moves and colours it.
    void addLabel(Widget_Label* label);
    const std::vector<Widget_Label*>& getLabels() const { return mLabels; }
    Widget_Group* getLabelGroup() const { return mLabelGroup; }

    int mPressingFinger = -1;
    SharedPtr<Texture> mNormalTexture;
    SharedPtr<Texture> mHilightTexture;
    Rect mNormalRect;
    Rect mHilightRect;
    Vector2 mTile = Vector2(1, 1);
    Vector2 mTileAnimation;
    bool mReactOnDown = false;
    bool mFirePressed = false;
    bool mFireReleased = false;
    bool mHilighted = false;
    bool mAcceptEnteringFinger = false;
    Color mColor = Color::White;
    Vector2 mTextOffset;
    Vector2 mTextHilightOffset;
    float mPaddingH = 20.0f;  // total, both sides together
    float mPaddingV = 5.0f;
    float mTextScale = 1.0f;
    std::string mCaption;
    Color mTextColor = Color(0, 0, 0, 255);
    Color mTextHilightColor = Color(127, 127, 127, 255);
    Color mDisabledColor = Color(127, 127, 127, 255);
    Color mDisabledTextColor = Color(127, 127, 127, 255);
    Color mHilightColor = Color(127, 127, 127, 255);

private:
    void _copyLook(const Widget_PushButton& other);
    bool _takeFinger(int fingerId);
    Color _currentTextColor() const;

    std::vector<Widget_Label*> mLabels;
    Widget_Group* mLabelGroup = nullptr;
};

}  // namespace Quendal
