#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Rect.h"

#include <string>
#include <vector>

namespace Quendal {

// A vertically scrolling grid of icons with a scroll bar to its right, a red
// highlight behind the last tapped icon and clipping at its inner edges. A
// finger that comes down on an icon and lifts without moving reports that
// icon's id; any movement turns the touch into a drag.
//
// The scroll offset rests between mMinScroll (the content's overhang, 0 when
// it fits) and 1.0 at the top. Dragged beyond either end the list follows at
// half speed; let go, it coasts and springs back by halves, snapping to the
// end once within 3 units.
class Widget_IconList : public Widget {
public:
    struct Icon {
        SharedPtr<Texture> texture;  // fetched by name when first drawn, if empty
        std::string textureName;     // empty for icons added with a texture
        int id = 0;
    };

    Widget_IconList(int id, Vector2 position, Vector2 size);

    void draw(SpriteBatch* batch) override;
    void reset() override;
    // Fires for a tap: valBool true, valInt1 the icon's id.
    bool update(float dt, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    // The width follows from the grid; the height is listHeight. The scroll
    // limit is not recomputed until the next addIcon. A row count below 1
    // would divide by zero in the grid: it is logged and taken as 1.
    void setIconListSizes(Vector2 iconSize, int iconsPerRow, int listHeight, int edgePadding, int iconPadding);
    void addIcon(SharedPtr<Texture> texture, int id);
    void addIcon(const std::string& textureName, int id);
    void setBGTexture(SharedPtr<Texture> texture);
    void setScrollBarTexture(SharedPtr<Texture> texture);
    void setIconHilightTexture(SharedPtr<Texture> texture);

    // The icon under p (widget frame, relative to the centre); -1 for none.
    // Gaps count as the icon before them.
    int _iconFromPos(Vector2 p);
    void _updateFinger();

    std::vector<Icon> mIcons;
    int mIconsPerRow = 1;
    int mEdgePadding = 0;
    int mIconPadding = 0;
    Vector2 mIconSize;
    float mVelocity = 0.0f;
    float mFriction = 0.9f;
    float mScrollOffset = 0.0f;
    float mLastDelta = 0.0f;
    float mMinScroll = 0.0f;
    int mPressedIcon = -1;
    int mSelectedIcon = -1;
    bool mFirePending = false;
    SharedPtr<Texture> mBGTexture;
    SharedPtr<Texture> mScrollBarTexture;
    SharedPtr<Texture> mHilightTexture;
    Rect mBGUV;
    Rect mScrollBarUV;
    Rect mHilightUV;
    FingerInfo* mFinger = nullptr;

private:
    void _addIcon(const Icon& icon);
    void _drawIcon(SpriteBatch* batch, int index, const AABB& inner, float angle);
    void _drawScrollBar(SpriteBatch* batch, const AABB& frame, float angle);
};

}  // namespace Quendal
