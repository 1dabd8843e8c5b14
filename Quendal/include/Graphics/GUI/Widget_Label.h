#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Math/Color.h"
#include "Math/Rect.h"

#include <string>

namespace Quendal {

class Texture;

// One line of bitmap-font text fitted into the widget's box and aligned
// inside it, over an optional background: a texture (tileable, its UV origin
// scrolled by the tile animation) tinted by the blend colour, or without one a
// plain rectangle in the blend colour unless that is white. Never takes a
// finger and never fires.
//
// The text is fitted once, when it changes (setText, setPadding, setBaseSize,
// reloadFont); changing the insets alone does not refit it.
class Widget_Label : public Widget {
public:
    enum VAlign { VA_TOP = 0, VA_CENTER = 1, VA_BOTTOM = 2 };
    enum HAlign { HA_LEFT = 0, HA_CENTER = 1, HA_RIGHT = 2 };
    // The share of the inner width a text is fitted to at most: a margin
    // either side, so a label's text never touches its box's edges.
    static constexpr float TEXT_WIDTH_SHARE = 0.75f;

    // A label in the font "normal" (mFont only; mFontName stays empty).
    Widget_Label(int id, const Vector2& position, const Vector2& size);
    Widget_Label(int id, const Vector2& position, const Vector2& size, SharedPtr<Texture> background);
    // padding is a fraction of the size for all four sides.
    Widget_Label(int id, const Vector2& position, const Vector2& size, SharedPtr<Texture> background,
                 const std::string& text, const std::string& font, float padding, VAlign vAlign, HAlign hAlign);
    // The fractions come right, left, top, bottom: not the order of setPadding.
    Widget_Label(int id, const Vector2& position, const Vector2& size, SharedPtr<Texture> background,
                 const std::string& text, const std::string& font, float paddingR, float paddingL, float paddingT,
                 float paddingB, VAlign vAlign, HAlign hAlign);

    void draw(SpriteBatch* batch) override;
    void setBaseSize(Vector2 size) override;
    void reloadFont() override;
    bool update(float dt, WidgetActionRet& ret) override;

    void init();
    void setText(const std::string& text);
    const std::string& getText() const { return mText; }
    // Fractions of the base size times the world scale, kept as screen units.
    void setPadding(float left, float right, float top, float bottom);
    void setTextEdgePaddingPercentSize(float fraction);
    void setTextEdgeTBPaddingPercentSize(float top, float bottom);
    void setBGTexture(SharedPtr<Texture> texture);
    void setTile(const Vector2& tile);
    // tile.x across; down as many as keep the texture's aspect on the box.
    void setTile(const Vector2& tile, float aspect);
    Vector2 getTextureTile() const { return mTile; }
    void setTileOffset(const Vector2& offset);
    void setTileAnimation(const Vector2& step);
    // Where draw puts the text, in points: the rectangle its lines cover, as
    // wide as the widest and as tall as the text measured; one line's height;
    // and the colour (with its alpha) the glyphs are drawn in.
    AABB textBox();
    float textLineHeight() const;
    Color textColor() const;
    // Diagnostic print of the background rectangle; (0, 0) without a texture.
    Vector2 getTileOffsetBySize();

    void _applyTile();
    void _setTextScale();
    void _setTextTopLeft();

    Vector2 mTextOffset;  // from the text anchor to the centre: the text is drawn at world position - this
    Vector2 mTextSize;    // mText measured at scale 1
    SharedPtr<Texture> mBGTexture;
    Rect mBGRect;
    Vector2 mTile = Vector2(1, 1);
    Vector2 mTileAnimation;
    Color mBGBlendColor = Color::White;
    Color mTextColor = Color(0, 0, 0, 255);
    float mPaddingL = 0.0f;
    float mPaddingR = 0.0f;
    float mPaddingT = 0.0f;
    float mPaddingB = 0.0f;
    float mBaseTextScale = 1.0f;
    float mTextScale = 1.0f;
    VAlign mVAlign = VA_CENTER;
    HAlign mHAlign = HA_CENTER;
    std::string mText;

private:
    void _measureAndFit();
    // The point the text is drawn from (its top, and its left, right or
    // middle by the alignment) and the scale it is drawn at.
    Vector2 _textAnchor();
    float _drawnTextScale() const;
    void _setBackgroundRect();
};

}  // namespace Quendal
