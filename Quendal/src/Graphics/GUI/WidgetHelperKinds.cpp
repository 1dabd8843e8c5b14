// The attributes of the widget kinds that layouts build: labels and push
// buttons. Each reader runs on a new widget after its prototype copy, on a
// widget a later layout overrides, and on every prototype entry; the common
// attributes follow it.

#include "Graphics/GUI/WidgetHelper.h"

#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/Texture.h"
#include "Text/TextManager.h"
#include "Utilities/StringHelper.h"

namespace Quendal {

namespace {

// The text of "textNT" as written, else the localised "text", else nothing.
bool captionOf(xmlNodePtr node, std::string& out) {
    // The result is written to out only on success. An empty attribute counts as absent, so an
    // empty textNT falls through to text, and a later layout cannot blank a caption with an empty
    // string.
    std::string text;
    if (WidgetHelper::_parseString(node, "textNT", text) && !text.empty()) {
        out = text;
        return true;
    }
    if (WidgetHelper::_parseString(node, "text", text) && !text.empty()) {
        out = TextManager::getString(text);
        return true;
    }
    return false;
}

// Gives 0 for the low word, 2 for the high one and 1 for any other, a misspelt one included. The
// callers cast the number to an alignment enum, so the enum values have to keep this order. The
// words low and high must be passed in lower case, as only word is converted.
int alignmentOf(const std::string& word, const char* low, const char* high) {
    const std::string lower = StringHelper::toLower(word);
    if (lower == low) return 0;
    if (lower == high) return 2;
    return 1;
}

// One side of a label's paddings: its own attribute, else the shared default.
float sidePadding(xmlNodePtr node, const char* name, float fallback, bool& given) {
    if (!WidgetHelper::_hasAttribute(node, name)) return fallback;
    // Set here but not reset when the attribute is absent, so one flag gathers over several calls
    // whether any side was written.
    given = true;
    return WidgetHelper::_parseFloat(node, name);
}

// Later attributes win: textPadding sets all four sides, the single sides replace it, and paddingV
// and paddingH replace those. With textPadding 4, paddingL 10 and paddingV 2, the call is
// setPadding(10, 4, 2, 2). As soon as one is written all four sides are set, unnamed ones from
// textPadding; if none is, the label keeps the paddings it has.
void readLabelPaddings(xmlNodePtr node, Widget_Label* label) {
    bool given = WidgetHelper::_hasAttribute(node, "textPadding");
    const float all = WidgetHelper::_parseFloat(node, "textPadding");
    const float left = sidePadding(node, "paddingL", all, given);
    const float right = sidePadding(node, "paddingR", all, given);
    float top = sidePadding(node, "paddingT", all, given);
    float bottom = sidePadding(node, "paddingB", all, given);
    if (WidgetHelper::_hasAttribute(node, "paddingV")) {
        given = true;
        top = bottom = WidgetHelper::_parseFloat(node, "paddingV");
    }
    if (WidgetHelper::_hasAttribute(node, "paddingH")) {
        // Writing paddingH alone is enough to set the paddings, and paddingL and paddingR no
        // longer count.
        const float horizontal = WidgetHelper::_parseFloat(node, "paddingH");
        label->setPadding(horizontal, horizontal, top, bottom);
    } else if (given) {
        label->setPadding(left, right, top, bottom);
    }
}

void readLabelTiles(xmlNodePtr node, Widget_Label* label) {
    // Without numTiles the other two tile attributes are ignored, and the label keeps its tiling.
    if (!WidgetHelper::_hasAttribute(node, "numTiles")) return;
    const Vector2 tiles = WidgetHelper::_parsePair(node, "numTiles");
    if (WidgetHelper::_hasAttribute(node, "tileForceAspect")) {
        label->setTile(tiles, WidgetHelper::_parseAspect(node, "tileForceAspect"));
    } else {
        label->setTile(tiles);
    }
    if (WidgetHelper::_hasAttribute(node, "tileOffset")) label->setTileOffset(WidgetHelper::_parsePair(node, "tileOffset"));
}

// A caption inset given in screen units, or relative to the button's size
// when the absolute form is absent; -1 when neither is written.
float buttonPadding(xmlNodePtr node, const char* absolute, const char* relative, float extent) {
    // The absolute form wins if both are written. The callers here first check that one of the two
    // is present, so they do not get the -1.
    if (WidgetHelper::_hasAttribute(node, absolute)) return WidgetHelper::_parseFloat(node, absolute);
    if (WidgetHelper::_hasAttribute(node, relative)) return WidgetHelper::_parseFloat(node, relative) * extent;
    return -1.0f;
}

void readButtonPaddings(xmlNodePtr node, Widget_PushButton* button) {
    // This size is up to date: the prototype's size or the entry's own was applied before this
    // reader ran.
    const Vector2 size = button->getSize();
    // The general forms come first, so that the H and V forms below can replace one axis. A
    // relative value is a fraction of each side: 0.1 on a button of 200 x 50 gives 20 across and 5
    // down. _resizeFont runs after each store, so that it works from the new padding.
    if (WidgetHelper::_hasAttribute(node, "edgePadding")) {
        button->mPaddingH = button->mPaddingV = WidgetHelper::_parseFloat(node, "edgePadding");
        button->_resizeFont();
    } else if (WidgetHelper::_hasAttribute(node, "edgePaddingRelative")) {
        const float fraction = WidgetHelper::_parseFloat(node, "edgePaddingRelative");
        button->mPaddingH = fraction * size.X;
        button->mPaddingV = fraction * size.Y;
        button->_resizeFont();
    }
    const bool horizontalGiven =
        WidgetHelper::_hasAttribute(node, "edgePaddingH") || WidgetHelper::_hasAttribute(node, "edgePaddingRelativeH");
    if (horizontalGiven) {
        button->mPaddingH = buttonPadding(node, "edgePaddingH", "edgePaddingRelativeH", size.X);
        button->_resizeFont();
    }
    const bool verticalGiven =
        WidgetHelper::_hasAttribute(node, "edgePaddingV") || WidgetHelper::_hasAttribute(node, "edgePaddingRelativeV");
    if (verticalGiven) {
        button->mPaddingV = buttonPadding(node, "edgePaddingV", "edgePaddingRelativeV", size.Y);
        button->_resizeFont();
    }
}

// The caption offset of one look: absolute, or relative to the size.
void readOffset(xmlNodePtr node, const char* absolute, const char* relative, const Vector2& size, Vector2& out) {
    // If neither form is written, out keeps its value, such as one copied from a prototype.
    if (WidgetHelper::_hasAttribute(node, absolute)) {
        out = WidgetHelper::_parsePair(node, absolute);
    } else if (WidgetHelper::_hasAttribute(node, relative)) {
        out = WidgetHelper::_parsePair(node, relative) * size;
    }
}

void readButtonColors(xmlNodePtr node, Widget_PushButton* button) {
    if (WidgetHelper::_hasAttribute(node, "hilightColorRGB")) {
        button->mHilightColor = WidgetHelper::_parseColor(node, "hilightColorRGB", false, button->mHilightColor);
        // The highlight colour also becomes the caption's. textHilightColorRGB is read after it,
        // so it can still give the caption a colour of its own; in the other order it would be
        // overwritten.
        button->mTextHilightColor = button->mHilightColor;
    }
    struct Entry {
        const char* name;
        Color* color;
    };
    const Entry entries[] = {
        {.name = "textColorRGB", .color = &button->mTextColor},
        {.name = "textHilightColorRGB", .color = &button->mTextHilightColor},
        {.name = "disabledColorRGB", .color = &button->mDisabledColor},
        {.name = "disabledTextColorRGB", .color = &button->mDisabledTextColor},
    };
    // The present colour is passed as the fallback, so an absent attribute writes back what was
    // there.
    for (const Entry& entry : entries) *entry.color = WidgetHelper::_parseColor(node, entry.name, false, *entry.color);
}

}  // namespace

void WidgetHelper::_updateWidgetLabel(xmlNodePtr node, Widget_Label* label) {
    std::string value;
    // An empty font name is skipped, unlike an empty texBGName below, which hands the label an
    // empty texture.
    if (_parseString(node, "font", value) && !value.empty()) label->setFont(value);
    // The scale first: the text is fitted from it, as it is whenever a
    // screen sets the label's text later.
    const float textScale = _parseFloat(node, "textScale");
    // Zero counts as not written, so the scale from the prototype or an earlier layout stays.
    if (textScale != 0.0f) {
        label->mBaseTextScale = label->mTextScale = textScale;
        label->_setTextTopLeft();
    }
    if (captionOf(node, value)) label->setText(value);
    if (_parseString(node, "texBGName", value)) label->setBGTexture(_getTexture(value));
    if (_parseString(node, "valign", value) && !value.empty()) {
        // _setTextTopLeft runs after the alignment is stored, so that the text is placed by the
        // new value.
        label->mVAlign = Widget_Label::VAlign(alignmentOf(value, "top", "bottom"));
        label->_setTextTopLeft();
    }
    if (_parseString(node, "halign", value) && !value.empty()) {
        label->mHAlign = Widget_Label::HAlign(alignmentOf(value, "left", "right"));
        label->_setTextTopLeft();
    }
    readLabelPaddings(node, label);
    if (_hasAttribute(node, "angleDegrees")) label->setRotation(_parseFloat(node, "angleDegrees"));
    label->mBGBlendColor = _parseColor(node, "bgBlendColorRGBA", true, label->mBGBlendColor);
    readLabelTiles(node, label);
    label->mTextColor = _parseColor(node, "textColorRGB", false, label->mTextColor);
}

void WidgetHelper::_updateWidgetPushButton(xmlNodePtr node, Widget_PushButton* button) {
    std::string value;
    // A written but empty name removes the texture, while an absent attribute keeps it. _applyTile
    // follows the assignment so that it sees the new texture.
    if (_parseString(node, "texNormalName", value)) {
        button->mNormalTexture = _getTexture(value);
        button->_applyTile();
    }
    if (_parseString(node, "texHilightName", value)) {
        button->mHilightTexture = _getTexture(value);
        button->_applyTile();
    }
    if (_parseString(node, "font", value) && !value.empty()) button->setFont(value);
    if (captionOf(node, value)) {
        // The caption is stored before _resizeFont, which then works from the new text.
        // readButtonPaddings calls it again if the entry also writes paddings.
        button->mCaption = value;
        button->_resizeFont();
    }
    if (_hasAttribute(node, "reactOnDown")) button->mReactOnDown = _parseBool(node, "reactOnDown");
    if (_hasAttribute(node, "angleDegrees")) button->setRotation(_parseFloat(node, "angleDegrees"));
    readButtonColors(node, button);
    readButtonPaddings(node, button);
    // Relative offsets are fractions of this size. An offset that is not written stays as it was.
    const Vector2 size = button->getSize();
    readOffset(node, "textOffset", "textOffsetRelative", size, button->mTextOffset);
    readOffset(node, "textHilightOffset", "textHilightOffsetRelative", size, button->mTextHilightOffset);
}

}  // namespace Quendal
