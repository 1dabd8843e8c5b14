// The attributes of the drag wheels, pickers, lists and the ticker. Most of
// these readers set every attribute on every run ("always"): an entry that
// omits one resets it to its default, also on a widget copied from a
// prototype or overridden by a later layout.

#include "Graphics/GUI/WidgetHelper.h"

#include "Graphics/GUI/Widget_ColorPicker.h"
#include "Graphics/GUI/Widget_IconList.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_MovingTextBox.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_SlideWheel.h"
#include "Graphics/GUI/Widget_Spinner.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/Texture.h"
#include "Utilities/StringHelper.h"

#include <cstdio>

namespace Quendal {

namespace {

// The texture an always-read attribute names; none when it is absent or empty.
SharedPtr<Texture> textureOf(xmlNodePtr node, const char* name) {
    std::string value;
    WidgetHelper::_parseString(node, name, value);
    return WidgetHelper::_getTexture(value);
}

Vector2 iconSizeOf(xmlNodePtr node) {
    Vector2 size = WidgetHelper::_parseRealWorldToScreen(node, "iconSizeMM");
    if (size != Vector2()) return size;
    size = WidgetHelper::_parseScreenCoordToScreen(node, "iconSize");
    if (WidgetHelper::_hasAttribute(node, "forceIconAspect")) {
        size.Y = size.X / WidgetHelper::_parseAspect(node, "forceIconAspect");
    }
    return size;
}

int listHeightOf(xmlNodePtr node) {
    const int millimetres = WidgetHelper::_parseInt(node, "listHeightMM", -1);
    if (millimetres >= 0) return int(float(millimetres) * ScreenCoord::sRealScreenConvert.Y);
    return int(WidgetHelper::_parseFloat(node, "listHeight") * ScreenCoord::sScreenSize.Y);
}

int directionOf(xmlNodePtr node) {
    std::string word;
    WidgetHelper::_parseString(node, "textMoveDirection", word);
    word = StringHelper::toLower(word);
    if (word == "right") return Widget_MovingTextBox::DIR_RIGHT;
    if (word == "up") return Widget_MovingTextBox::DIR_UP;
    if (word == "down") return Widget_MovingTextBox::DIR_DOWN;
    return Widget_MovingTextBox::DIR_LEFT;
}

}  // namespace

void WidgetHelper::_parseSidePaddings(xmlNodePtr node, const std::string& prefix, float out[4]) {
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    if (_hasAttribute(node, prefix.c_str())) {
        out[0] = out[1] = out[2] = out[3] = _parseFloat(node, prefix.c_str());
        return;
    }
    if (!_hasAttribute(node, (prefix + "L").c_str())) return;
    const char* sides = "LRTB";
    bool complete = true;
    for (int i = 0; i < 4; ++i) {
        const std::string name = prefix + sides[i];
        if (_hasAttribute(node, name.c_str())) {
            out[i] = _parseFloat(node, name.c_str());
        } else {
            complete = false;
        }
    }
    if (!complete) {
        std::printf("ERROR: To use separate padding for each side, you must assign padding to every side\n");
    }
}

void WidgetHelper::_updateWidgetSpinner(xmlNodePtr node, Widget_Spinner* spinner) {
    spinner->setTexture(textureOf(node, "texName"));
}

// Each of the first four changes the grid, so the swatches are laid out
// again after each; the picker skips a layout until the grid is at least 2 x 2.
void WidgetHelper::_updateWidgetColorPicker(xmlNodePtr node, Widget_ColorPicker* picker) {
    picker->mColumns = _parseInt(node, "columnCount", -1);
    picker->_setupColorSwatches();
    picker->mRows = _parseInt(node, "rowCount", -1);
    picker->_setupColorSwatches();
    picker->mEdgeAmount = _parseFloat(node, "edgeAmount");
    picker->_setupColorSwatches();
    picker->mEdgePadding = int(_parseFloat(node, "edgePadding"));
    picker->_setupColorSwatches();
    picker->setBGTexture(textureOf(node, "texBGName"));
    picker->setSwatchTexture(textureOf(node, "texSwatchName"));
    picker->setSwatchHilightTexture(textureOf(node, "texSwatchHilightName"));
    picker->mFireOnUp = _parseBool(node, "fireOnUp");
}

void WidgetHelper::_updateWidgetIconList(xmlNodePtr node, Widget_IconList* list, Widget* parent) {
    const Vector2 iconSize = iconSizeOf(node);
    const int iconsPerRow = _parseInt(node, "iconsPerRow", -1);
    const int listHeight = listHeightOf(node);
    list->setLocalPosition(_parsePositionToScreen(node, parent, iconSize));
    const int edgePadding = _parseInt(node, "edgePadding", -1);
    const int iconPadding = _parseInt(node, "iconPadding", -1);
    list->setIconListSizes(iconSize, iconsPerRow, listHeight, edgePadding, iconPadding);
    list->setBGTexture(textureOf(node, "texBGName"));
    list->setScrollBarTexture(textureOf(node, "texScrollBarName"));
    list->setIconHilightTexture(textureOf(node, "texIconHilightName"));
    for (int i = 0;; ++i) {
        SharedPtr<Texture> icon = textureOf(node, ("icon" + std::to_string(i)).c_str());
        if (!icon) break;
        list->addIcon(icon, i);
    }
}

void WidgetHelper::_updateWidgetSlideWheel(xmlNodePtr node, Widget_SlideWheel* wheel) {
    wheel->mTexture = textureOf(node, "texName");
    if (_hasAttribute(node, "uv_scale")) wheel->mUVScale = _parsePair(node, "uv_scale");
    if (_hasAttribute(node, "warp_uv")) wheel->mWarpUV = _parseBool(node, "warp_uv");
    wheel->setPadding(_parseFloat(node, "paddingL"), _parseFloat(node, "paddingR"), _parseFloat(node, "paddingT"),
                      _parseFloat(node, "paddingB"));
}

void WidgetHelper::_updateWidgetMovingTextBox(xmlNodePtr node, Widget_MovingTextBox* box) {
    box->setBGTexture(textureOf(node, "texBGName"));
    std::string font;
    _parseString(node, "font", font);
    box->setFont(font.empty() ? "normal" : font);
    box->mDirection = directionOf(node);
    float padding[4];
    _parseSidePaddings(node, "textPadding", padding);
    box->setPadding(padding[0], padding[1], padding[2], padding[3]);
    const float speed = _parseFloat(node, "speed");
    if (int(speed) != 0) box->mSpeed = speed;
    box->mTextColor = _parseColor(node, "textColorRGB", false, Color(0, 0, 0, 255));
    box->mBGBlendColor = _parseColor(node, "bgBlendColorRGB", false, box->mBGBlendColor);
    const float textScale = _parseFloat(node, "textScale");
    if (textScale != 0.0f) box->mTextScale = textScale;
}

void WidgetHelper::_updateWidgetOfType(xmlNodePtr node, Widget* widget, int type, Widget* parent) {
    switch (type) {
        case WT_PUSH_BUTTON: _updateWidgetPushButton(node, static_cast<Widget_PushButton*>(widget)); break;
        case WT_SPINNER: _updateWidgetSpinner(node, static_cast<Widget_Spinner*>(widget)); break;
        case WT_COLOR_PICKER: _updateWidgetColorPicker(node, static_cast<Widget_ColorPicker*>(widget)); break;
        case WT_ICON_LIST: _updateWidgetIconList(node, static_cast<Widget_IconList*>(widget), parent); break;
        case WT_LABEL: _updateWidgetLabel(node, static_cast<Widget_Label*>(widget)); break;
        case WT_MOVING_TEXT_BOX:
            _updateWidgetMovingTextBox(node, static_cast<Widget_MovingTextBox*>(widget));
            break;
        case WT_SLIDEWHEEL: _updateWidgetSlideWheel(node, static_cast<Widget_SlideWheel*>(widget)); break;
        default: break;
    }
}

}  // namespace Quendal
