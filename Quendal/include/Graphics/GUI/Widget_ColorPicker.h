#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Graphics/Textures/Texture.h"
#include "Math/Color.h"
#include "Math/Rect.h"

#include <vector>

namespace Quendal {

// A grid of generated colour swatches: one hue per column, lighter towards
// the top row and darker towards the bottom by mEdgeAmount, and a grey column
// last from white to black. It takes every finger that comes down on it and
// reports each new choice; with mFireOnUp the choices made while the finger
// moves report valBool false and the lift reports the final one with true.
//
// Hue and row fractions divide by count - 1, so the swatches are laid out only
// once there are at least 2 rows and 2 columns; until then nothing is picked.
// Layouts come from downloaded packs too: a grid of more than kMaxSwatches is
// refused (logged) rather than allocated.
class Widget_ColorPicker : public Widget {
public:
    static const int kMaxSwatches = 1 << 16;

    Widget_ColorPicker(int id, Vector2 position, Vector2 size);

    void draw(SpriteBatch* batch) override;
    // Fires on a new choice: valBool = a final choice, valInt1 = column + columns x row.
    bool update(float dt, WidgetActionRet& ret) override;
    bool acceptNewFingerDown(int fingerId, FingerInfo* info) override;
    bool acceptNewFingerEntered(int fingerId, FingerInfo* info) override;
    bool releaseFingerMoved(int fingerId, FingerInfo* info) override;
    bool releaseFingerStayed(int fingerId, FingerInfo* info) override;
    void releaseFingerUp(int fingerId, FingerInfo* info) override;
    bool releaseFingerLeft(int fingerId, FingerInfo* info) override;
    void notifyFingerLost(int fingerId, FingerInfo* info) override;

    void _setupColorSwatches();
    void setBGTexture(SharedPtr<Texture> texture);
    void setSwatchTexture(SharedPtr<Texture> texture);
    void setSwatchHilightTexture(SharedPtr<Texture> texture);
    // The colour of column c, row r; black outside the grid.
    Color getSwatchColor(int column, int row) const;

    void _updateFinger(FingerInfo* finger);

    int mRows = 0;
    int mColumns = 0;
    std::vector<Color> mSwatchColors;  // column c, row r at c + mColumns x r
    int mEdgePadding = 0;
    float mEdgeAmount = 0.0f;
    Vector2 mSwatchSize;
    bool mSelectionChanged = false;
    int mSelectedColumn = 0;
    int mSelectedRow = 0;
    bool mFireOnUp = false;
    bool mFirePending = false;
    SharedPtr<Texture> mBGTexture;
    SharedPtr<Texture> mSwatchTexture;
    SharedPtr<Texture> mHilightTexture;
    Rect mBGUV;
    Rect mSwatchUV;
    Rect mHilightUV;

private:
    bool _hasGrid() const;
    Vector2 _swatchCentre(int column, int row);
};

}  // namespace Quendal
