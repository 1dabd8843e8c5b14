#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Math/Color.h"
#include "Math/Rect.h"

namespace Quendal {

class Texture;

// A background with a fill whose width follows a value from 0 to 1, growing
// from its left end. It fires once after each updateValue with valFloat1 the
// value, and never takes a finger. Both textures are needed: a quad whose
// texture is missing is not drawn.
class Widget_ProgressBar : public Widget {
public:
    // How the fill texture follows the value.
    enum FillMode {
        FM_STRETCH = 0,  // the whole texture squeezed into the fill
        FM_CROP = 1,     // the texture cut off at the fill's end
        FM_REPEAT = 2,   // the texture repeats every mRepeatStep of the bar
    };

    // No textures, no fill (mFillScale (0, 0)) until setPadding.
    Widget_ProgressBar(int id, Vector2 position, Vector2 size);
    // padding is the fraction of the size both sides take together.
    Widget_ProgressBar(int id, Vector2 position, Vector2 size, SharedPtr<Texture> background,
                       SharedPtr<Texture> fill, float padding, FillMode mode);

    // Out of line, where the texture type is complete.
    ~Widget_ProgressBar() override;

    void draw(SpriteBatch* batch) override;
    bool update(float dt, WidgetActionRet& ret) override;

    // Fractions of the widget size.
    void setPadding(float left, float right, float top, float bottom);
    // The UV rectangle follows only when a texture is given.
    void setBGTexture(SharedPtr<Texture> texture);
    void setFillTexture(SharedPtr<Texture> texture);
    void setFillMode(FillMode mode) { mFillMode = mode; }
    // A step of 0 or less draws the fill cropped.
    void setRepeatStep(float step) { mRepeatStep = step; }
    void setColor(const Color& color) { mColor = color; }
    // Limited to [0, 1]; not-a-number gives 0.
    void updateValue(float value);
    float getValue() const { return mValue; }
    // The fill texture's UV rectangle for the current value and fill mode.
    Rect _getFillUV() const;

    SharedPtr<Texture> mBGTexture;
    SharedPtr<Texture> mFillTexture;
    Rect mBGUV;
    Rect mFillUV;
    Vector2 mPaddingShift;  // ((left - right) x width, (top - bottom) x height)
    Vector2 mFillOffset;    // keeps the fill's left edge in place as the value changes
    Vector2 mFillScale;     // fraction of the widget size the full fill covers
    float mValue = 0.0f;
    float mRepeatStep = 0.1f;
    FillMode mFillMode = FM_CROP;
    bool mChanged = false;
    Color mColor = Color::White;
};

}  // namespace Quendal
