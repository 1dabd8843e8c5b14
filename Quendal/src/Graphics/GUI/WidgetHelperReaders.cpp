// The attributes of the value controls, touch surfaces, drag wheels,
// pickers, lists and the ticker. Many of them are read "always": an entry
// that omits one resets it to its default, also on a widget copied from a
// prototype or overridden by a later layout; the others change the widget
// only when written.

#include "Graphics/GUI/WidgetHelper.h"

#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/GUI/Widget_ColorPicker.h"
#include "Graphics/GUI/Widget_IconList.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_MovingTextBox.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/GUI/Widget_SlideWheel.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Graphics/GUI/Widget_Spinner.h"
#include "Graphics/GUI/Widget_TimedButton.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/Texture.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

namespace Quendal {

namespace {

// The texture an always-read attribute names; none when it is absent or empty.
SharedPtr<Texture> textureOf(xmlNodePtr node, const char* name) {
    // An entry that leaves the attribute out thus takes away a texture that came from a prototype
    // or an earlier layout.
    std::string value;
    WidgetHelper::_parseString(node, name, value);
    return WidgetHelper::_getTexture(value);
}

int listHeightOf(xmlNodePtr node) {
    // The millimetre form wins whenever it is 0 or more, since -1 stands for absent. With 40 mm
    // and a conversion of 10 per millimetre the height is 400. Without it, a listHeight of 0.5 on
    // a screen 768 high gives 384.
    const int millimetres = WidgetHelper::_parseInt(node, "listHeightMM", -1);
    if (millimetres >= 0) return WidgetHelper::_truncateToInt(float(millimetres) * ScreenCoord::sRealScreenConvert.Y);
    return WidgetHelper::_truncateToInt(WidgetHelper::_parseFloat(node, "listHeight") * ScreenCoord::sScreenSize.Y);
}

int directionOf(xmlNodePtr node) {
    std::string word;
    WidgetHelper::_parseString(node, "textMoveDirection", word);
    // The case of the letters does not matter. Any other word, or none, means left.
    word = StringHelper::toLower(word);
    if (word == "right") return Widget_MovingTextBox::DIR_RIGHT;
    if (word == "up") return Widget_MovingTextBox::DIR_UP;
    if (word == "down") return Widget_MovingTextBox::DIR_DOWN;
    return Widget_MovingTextBox::DIR_LEFT;
}

int fillModeOf(xmlNodePtr node) {
    std::string word;
    WidgetHelper::_parseString(node, "fillMode", word);
    // The word is compared as written, so only lower-case "stretch" and "repeat" match. Anything
    // else, a missing attribute included, gives crop.
    if (word == "stretch") return Widget_ProgressBar::FM_STRETCH;
    if (word == "repeat") return Widget_ProgressBar::FM_REPEAT;
    return Widget_ProgressBar::FM_CROP;
}

// The texts are taken as written, without the TextManager lookup that captionOf makes for labels
// and buttons. A present but empty value is passed on as well.
void readToggleTexts(xmlNodePtr node, Widget_Toggle* toggle) {
    std::string value;
    if (WidgetHelper::_parseString(node, "font", value)) toggle->setFont(value);
    if (WidgetHelper::_parseString(node, "textOn", value)) toggle->setTextOn(value);
    if (WidgetHelper::_parseString(node, "textOff", value)) toggle->setTextOff(value);
    if (WidgetHelper::_parseString(node, "texOnName", value)) toggle->setTextureOn(WidgetHelper::_getTexture(value));
    if (WidgetHelper::_parseString(node, "texOffName", value)) toggle->setTextureOff(WidgetHelper::_getTexture(value));
}

// An absent attribute keeps its texture. A written but empty name passes an empty one, so a later
// layout can take away a single part of the slider.
void readSliderTextures(xmlNodePtr node, Widget_Slider* slider) {
    std::string value;
    if (WidgetHelper::_parseString(node, "texBGName", value)) slider->setBGTexture(WidgetHelper::_getTexture(value));
    if (WidgetHelper::_parseString(node, "texHandleName", value)) {
        slider->setHandleTexture(WidgetHelper::_getTexture(value));
    }
    if (WidgetHelper::_parseString(node, "texStepName", value)) {
        slider->setStepTexture(WidgetHelper::_getTexture(value));
    }
    if (WidgetHelper::_parseString(node, "texLineName", value)) {
        slider->setLineTexture(WidgetHelper::_getTexture(value));
    }
}

}  // namespace

// Cuts toward zero, so 3.9 becomes 3 and -3.9 becomes -3. The range checks come before the cast
// because converting a float that does not fit into an int is undefined in C++.
int WidgetHelper::_truncateToInt(float value) {
    // Only NaN differs from itself; it becomes 0.
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return std::numeric_limits<int>::max();  // 2^31: every float below it fits
    if (value <= -2147483648.0f) return std::numeric_limits<int>::min();
    return int(value);
}

// The millimetre size wins unless it comes out as zero, which counts as not written, and the
// aspect is not applied to it. Otherwise the screen coordinate size is used, and a written aspect
// replaces its height: a width of 100 with an aspect of 2 gives a height of 50.
Vector2 WidgetHelper::_parseSizeWithAspect(xmlNodePtr node, const char* mm, const char* coord, const char* aspect) {
    Vector2 size = _parseRealWorldToScreen(node, mm);
    if (size != Vector2()) return size;
    size = _parseScreenCoordToScreen(node, coord);
    if (_hasAttribute(node, aspect)) size.Y = size.X / _parseAspect(node, aspect);
    return size;
}

void WidgetHelper::_updateWidgetTimedButton(xmlNodePtr node, Widget_TimedButton* button) {
    // All three values are set on every read, so an overriding entry has to repeat those it wants
    // to keep.
    button->setActiveTexture(textureOf(node, "texActiveName"));
    button->setInactiveTexture(textureOf(node, "texInactiveName"));
    button->setMaxTime(_parseFloat(node, "maxTime"));
}

void WidgetHelper::_updateWidgetCanvas(xmlNodePtr node, Widget_Canvas* canvas) {
    if (_hasAttribute(node, "tapDuration")) canvas->setTapDuration(_parseFloat(node, "tapDuration"));
    if (_hasAttribute(node, "tapDistance")) canvas->setTapDistance(_parseFloat(node, "tapDistance"));
}

void WidgetHelper::_updateWidgetToggle(xmlNodePtr node, Widget_Toggle* toggle) {
    readToggleTexts(node, toggle);
    std::string align;
    if (_parseString(node, "align", align)) {
        // Every word but leftright means TA_RIGHT, an empty one too.
        toggle->setAlign(StringHelper::toLower(align) == "leftright" ? Widget_Toggle::TA_LEFT_RIGHT
                                                                     : Widget_Toggle::TA_RIGHT);
    }
    if (_hasAttribute(node, "textColorRGB")) {
        toggle->setTextColor(_parseColor(node, "textColorRGB", false, toggle->mTextColor));
    }
    if (_hasAttribute(node, "textScale")) {
        const float scale = _parseFloat(node, "textScale");
        // A written 0 is taken as 1 here, whereas for a label it leaves the scale unchanged.
        toggle->setTextScale(scale == 0.0f ? 1.0f : scale);
    }
    // Applied only if written, so an override that does not mention it leaves the toggle in its
    // present state.
    if (_hasAttribute(node, "startOn")) toggle->setOn(_parseBool(node, "startOn"));
}

// Minimum and maximum go first, because the limit on the step is worked out from the values the
// slider holds after them. An end that is out of range is logged and skipped, and the rest is
// still read.
void WidgetHelper::_readSlideValues(xmlNodePtr node, Widget_Slider* slider) {
    const char* const ends[] = {"minSlideVal", "maxSlideVal"};
    for (const char* name : ends) {
        if (!_hasAttribute(node, name)) continue;
        // Here name is a copy of a pointer held in ends, so comparing the pointers is enough to
        // tell the two attributes apart.
        const float value = _parseFloat(node, name, name == ends[0] ? slider->mMinValue : slider->mMaxValue);
        if (!_inLayoutRange(value)) {
            _logOutOfRange(node, name);
        } else if (name == ends[0]) {
            slider->setMinValue(value);
        } else {
            slider->setMaxValue(value);
        }
    }
    if (!_hasAttribute(node, "slideStep")) return;
    const float step = _parseFloat(node, "slideStep", slider->mStep);
    // Steps are counted from 0 to the farther end, not across the span. From -50 to 200 with a
    // step of 0.5 that is 200 / 0.5 = 400, which must not exceed kMaxSlideSteps.
    const float widest = std::max(std::fabs(slider->mMinValue), std::fabs(slider->mMaxValue));
    // Written so that NaN is refused too; a step of 0 or less the slider refuses itself.
    if (step > 0.0f && !(widest / step <= kMaxSlideSteps)) {
        _logOutOfRange(node, "slideStep");
        return;
    }
    slider->setStep(step);
}

void WidgetHelper::_updateWidgetSlider(xmlNodePtr node, Widget_Slider* slider) {
    readSliderTextures(node, slider);
    _readSlideValues(node, slider);
    // The aspect attribute alone has no effect: unless one of the two size forms is written, the
    // handle keeps its size. The same holds for the step size below.
    if (_hasAttribute(node, "handleSizeMM") || _hasAttribute(node, "handleSize")) {
        slider->setHandleSize(_parseSizeWithAspect(node, "handleSizeMM", "handleSize", "forceHandleAspect"));
    }
    if (_hasAttribute(node, "stepSizeMM") || _hasAttribute(node, "stepSize")) {
        slider->setStepSize(_parseSizeWithAspect(node, "stepSizeMM", "stepSize", "forceStepAspect"));
    }
    // Written in degrees and stored in radians. The factor is pi / 180, so 90 becomes about
    // 1.5708.
    if (_hasAttribute(node, "handleAngle")) slider->setHandleAngle(_parseFloat(node, "handleAngle") * 0.017453292f);
}

// The first two numbered textures are the background and the fill; one that
// cannot be had leaves its texture as it was.
void WidgetHelper::_updateWidgetProgressBar(xmlNodePtr node, Widget_ProgressBar* bar) {
    std::vector<std::string> names;
    // The list ends at the first gap, so texName1 is not seen unless texName0 is written too.
    _getTextureNames(node, names);
    if (names.size() > 0) {
        SharedPtr<Texture> texture = _getTexture(names[0]);
        if (texture) bar->setBGTexture(texture);
    }
    if (names.size() > 1) {
        SharedPtr<Texture> texture = _getTexture(names[1]);
        if (texture) bar->setFillTexture(texture);
    }
    float padding[4];
    // Unlike the textures, the paddings, the fill mode and the repeat step are set on every read
    // and fall back to their defaults when omitted.
    _parseSidePaddings(node, "fillPadding", padding);
    bar->setPadding(padding[0], padding[1], padding[2], padding[3]);
    bar->setFillMode(Widget_ProgressBar::FillMode(fillModeOf(node)));
    bar->setRepeatStep(_parseFloat(node, "repeatStep", 0.1f));
}

void WidgetHelper::_parseSidePaddings(xmlNodePtr node, const std::string& prefix, float out[4]) {
    // All four values are set whatever the entry holds, in the order left, right, top, bottom. The
    // plain prefix sets them all and wins over the single sides.
    out[0] = out[1] = out[2] = out[3] = 0.0f;
    if (_hasAttribute(node, prefix.c_str())) {
        out[0] = out[1] = out[2] = out[3] = _parseFloat(node, prefix.c_str());
        return;
    }
    // The L attribute decides whether single sides are read at all. Without it the four stay 0 and
    // nothing is printed.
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
    // This only prints: the sides that were written are kept and the others stay 0. With
    // fillPaddingL 5 and fillPaddingT 3 the result is 5, 0, 3, 0.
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
    // The -1 for an absent count lies below the smallest grid the picker lays out, so an entry has
    // to write both counts to get its swatches arranged.
    picker->mColumns = _parseInt(node, "columnCount", -1);
    picker->_setupColorSwatches();
    picker->mRows = _parseInt(node, "rowCount", -1);
    picker->_setupColorSwatches();
    picker->mEdgeAmount = _parseFloat(node, "edgeAmount");
    picker->_setupColorSwatches();
    // The fraction is dropped, so 7.9 becomes 7.
    picker->mEdgePadding = _truncateToInt(_parseFloat(node, "edgePadding"));
    picker->_setupColorSwatches();
    picker->setBGTexture(textureOf(node, "texBGName"));
    picker->setSwatchTexture(textureOf(node, "texSwatchName"));
    picker->setSwatchHilightTexture(textureOf(node, "texSwatchHilightName"));
    picker->mFireOnUp = _parseBool(node, "fireOnUp");
}

void WidgetHelper::_updateWidgetIconList(xmlNodePtr node, Widget_IconList* list, Widget* parent) {
    const Vector2 iconSize = _parseSizeWithAspect(node, "iconSizeMM", "iconSize", "forceIconAspect");
    const int iconsPerRow = _parseInt(node, "iconsPerRow", -1);
    const int listHeight = listHeightOf(node);
    // The position is worked out with the size of one icon, not of the whole list, and it is set
    // even if the entry writes no pos.
    list->setLocalPosition(_parsePositionToScreen(node, parent, iconSize));
    const int edgePadding = _parseInt(node, "edgePadding", -1);
    const int iconPadding = _parseInt(node, "iconPadding", -1);
    // The -1 of an omitted count or padding is passed on as it is, so it is up to the list to
    // handle it.
    list->setIconListSizes(iconSize, iconsPerRow, listHeight, edgePadding, iconPadding);
    list->setBGTexture(textureOf(node, "texBGName"));
    list->setScrollBarTexture(textureOf(node, "texScrollBarName"));
    list->setIconHilightTexture(textureOf(node, "texIconHilightName"));
    for (int i = 0;; ++i) {
        SharedPtr<Texture> icon = textureOf(node, ("icon" + std::to_string(i)).c_str());
        // The first number without a texture ends the list, whether its attribute is absent, empty
        // or refused by _getTexture. With icon0, icon1 and icon3 written, two icons are added.
        if (!icon) break;
        list->addIcon(icon, i);
    }
}

void WidgetHelper::_updateWidgetSlideWheel(xmlNodePtr node, Widget_SlideWheel* wheel) {
    wheel->mTexture = textureOf(node, "texName");
    // The two uv attributes keep their values when omitted, while the texture above and the
    // paddings below are set on every read.
    if (_hasAttribute(node, "uv_scale")) wheel->mUVScale = _parsePair(node, "uv_scale");
    if (_hasAttribute(node, "warp_uv")) wheel->mWarpUV = _parseBool(node, "warp_uv");
    wheel->setPadding(_parseFloat(node, "paddingL"), _parseFloat(node, "paddingR"), _parseFloat(node, "paddingT"),
                      _parseFloat(node, "paddingB"));
}

void WidgetHelper::_updateWidgetMovingTextBox(xmlNodePtr node, Widget_MovingTextBox* box) {
    box->setBGTexture(textureOf(node, "texBGName"));
    std::string font;
    _parseString(node, "font", font);
    // A missing or empty font name selects "normal", also on a box whose prototype had another
    // font.
    box->setFont(font.empty() ? "normal" : font);
    box->mDirection = directionOf(node);
    float padding[4];
    _parseSidePaddings(node, "textPadding", padding);
    box->setPadding(padding[0], padding[1], padding[2], padding[3]);
    const float speed = _parseFloat(node, "speed");
    // A speed out of range is logged and leaves the old one in place. The sign is accepted, as
    // only the magnitude is compared: -30 is taken, 0.5 is not.
    if (!_inLayoutRange(speed)) {
        _logOutOfRange(node, "speed");
    } else if (std::fabs(speed) >= 1.0f) {
        // Below one point a second the text would not move: the default stays.
        box->mSpeed = speed;
    }
    // An omitted text colour goes back to opaque black, whereas the blend colour below keeps its
    // present value.
    box->mTextColor = _parseColor(node, "textColorRGB", false, Color(0, 0, 0, 255));
    box->mBGBlendColor = _parseColor(node, "bgBlendColorRGB", false, box->mBGBlendColor);
    const float textScale = _parseFloat(node, "textScale");
    // Zero counts as not written and keeps the scale.
    if (textScale != 0.0f) box->mTextScale = textScale;
}

void WidgetHelper::_updateWidgetOfType(xmlNodePtr node, Widget* widget, int type, Widget* parent) {
    // The casts rely on type matching the object's class. New widgets were built from this same
    // type, and existing widgets and prototypes were checked against mWidgetType before they came
    // here.
    switch (type) {
        case WT_PUSH_BUTTON: _updateWidgetPushButton(node, static_cast<Widget_PushButton*>(widget)); break;
        case WT_TIMED_BUTTON: _updateWidgetTimedButton(node, static_cast<Widget_TimedButton*>(widget)); break;
        case WT_SPINNER: _updateWidgetSpinner(node, static_cast<Widget_Spinner*>(widget)); break;
        case WT_COLOR_PICKER: _updateWidgetColorPicker(node, static_cast<Widget_ColorPicker*>(widget)); break;
        // This reader needs the parent because it sets the position itself.
        case WT_ICON_LIST: _updateWidgetIconList(node, static_cast<Widget_IconList*>(widget), parent); break;
        case WT_CANVAS: _updateWidgetCanvas(node, static_cast<Widget_Canvas*>(widget)); break;
        case WT_TOGGLE: _updateWidgetToggle(node, static_cast<Widget_Toggle*>(widget)); break;
        case WT_SLIDER: _updateWidgetSlider(node, static_cast<Widget_Slider*>(widget)); break;
        case WT_LABEL: _updateWidgetLabel(node, static_cast<Widget_Label*>(widget)); break;
        case WT_PROGRESS_BAR: _updateWidgetProgressBar(node, static_cast<Widget_ProgressBar*>(widget)); break;
        case WT_MOVING_TEXT_BOX:
            _updateWidgetMovingTextBox(node, static_cast<Widget_MovingTextBox*>(widget));
            break;
        case WT_SLIDEWHEEL: _updateWidgetSlideWheel(node, static_cast<Widget_SlideWheel*>(widget)); break;
        // Groups, score counters, classic controls, scrollable sets, scrollable groups, finger
        // catchers and scrollable cameras have no reader of their own. They get only the common
        // attributes from _updateBaseWidget.
        default: break;
    }
}

}  // namespace Quendal
