#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Rect.h"

#include <vector>

namespace Quendal {

// A vertical number drum: a column of cells, each showing one entry of a list
// of numbers (optionally headed by a blank entry, -1), dragged or flung by one
// finger. When the entry at the centre changes the widget fires with its
// number, so a fling fires once per entry it passes; a drum let go between
// entries settles back onto the nearest one.
//
// Built in code only (no layout name). The owner sets the frame, cell and
// digit textures, the digit rectangles and the digit look directly.
//
// Cells are clipped to the inner band of the widget's height (less the
// vertical padding) along its own axis, and their pictures lose the same share.
class Widget_NumberSpinner : public Widget {
public:
    static const int kMaxDigits = 5;

    Widget_NumberSpinner(int id, Vector2 position, Vector2 size);

    void draw(SpriteBatch* batch) override;
    void reset() override;
    // Fires when the centre entry changed: valInt1 = its number (-1 blank).
    bool update(float dt, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    // Rebuilds the entries: -1 first when blankFirst, then minimum..maximum
    // (none when maximum < minimum). The selected index is kept when it is
    // still in the list, else moved to its last entry (0 for an empty list).
    void setRange(int minimum, int maximum, bool blankFirst);
    // The first entry equal to value; unchanged when there is none.
    void setSelection(int value);
    // Fractions of the current size.
    void setPadding(float x, float y);
    // Digits 0..9 only; width is a fraction of the digit height.
    void setNumberRect(int digit, Rect uv, float width);
    // Digits 0..9 only: the digit's rectangle lies on this texture rather
    // than on the digit texture. A font may keep its digits on several
    // pages (the CJK faces put them on their second).
    void setNumberTexture(int digit, const SharedPtr<Texture>& texture);
    // The centre entry's number; -1 for the blank or an empty list.
    int getSelectedValue() const;

    Vector2 _getCellSize();
    void _updateFinger();
    // Draws a quad given in the widget's own frame, clipped to the inner band.
    void _drawLocalQuad(SpriteBatch* batch, int layer, const SharedPtr<Texture>& texture, float angle,
                        Vector2 centre, Vector2 size, Rect uv, const Color& color);

    SharedPtr<Texture> mFrameTexture;
    SharedPtr<Texture> mCellTexture;
    SharedPtr<Texture> mDigitTexture;
    SharedPtr<Texture> mDigitTextures[10];  // per digit; empty: mDigitTexture
    Rect mDigitRects[10];
    float mDigitWidths[10] = {};
    float mVisibleRows = 6.0f;
    int mMinimum = 1;
    int mMaximum = 99;
    bool mBlankFirst = true;
    std::vector<int> mEntries;
    int mSelectedIndex = 0;
    float mDigitScale = 0.8f;
    float mDigitSpacing = 0.05f;
    // Modulates the digit pictures: a font's white glyphs take the ink.
    Color mDigitColor = Color::White;
    float mVelocity = 0.0f;
    float mFriction = 0.95f;
    float mMinSpeed = 20.0f;
    float mMaxSpeed;
    float mOffset = 0.0f;  // of the centre cell along the drum axis
    float mFingerDelta = 0.0f;
    Vector2 mPadding;
    FingerInfo* mFinger = nullptr;

private:
    Vector2 _axis();
    void _drawNumber(SpriteBatch* batch, int number, Vector2 centre, float cellHeight, float angle);
};

}  // namespace Quendal
