// The value forms of layout attributes, and the position, size and common
// attributes every widget entry shares.

#include "Graphics/GUI/WidgetHelper.h"

#include "Graphics/GUI/Widget.h"
#include "Graphics/ScreenCoord.h"
#include "IO/XML.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <cmath>

namespace Quendal {

namespace {

// The tag passed with each log line from here.
const char* kWidgetHelperValuesTag = "Quendal";

// Reads the attribute a second time as plain text, so the log shows what the layout holds and not
// the value that failed to convert. It only reports; putting the default in place is left to the
// caller.
void logMalformed(xmlNodePtr node, const char* name) {
    std::string value;
    XML::readString(node, name, value);
    Logger::printf(kWidgetHelperValuesTag, Logger::SEV_ERROR,
                   "Layout attribute %s=\"%s\" does not parse; its default is used\n", name, value.c_str());
}

}  // namespace

// Anything but Absent counts as present, so an attribute whose text later fails to parse still
// selects its branch in _parseSizeToScreen and _parsePositionToScreen.
bool WidgetHelper::_hasAttribute(xmlNodePtr node, const char* name) {
    std::string ignored;
    return XML::readString(node, name, ignored) != XML::Read::Absent;
}

bool WidgetHelper::_parseString(xmlNodePtr node, const char* name, std::string& out) {
    return XML::ok(XML::readString(node, name, out));
}

// An absent attribute is normal and passes silently; only text that is there but is no number gets
// logged.
int WidgetHelper::_parseInt(xmlNodePtr node, const char* name, int fallback) {
    int value = fallback;
    if (XML::readInt(node, name, value) == XML::Read::Malformed) logMalformed(node, name);
    return value;
}

float WidgetHelper::_parseFloat(xmlNodePtr node, const char* name, float fallback) {
    float value = fallback;
    if (XML::readFloat(node, name, value) == XML::Read::Malformed) logMalformed(node, name);
    return value;
}

// Only the words for yes are true; any other text is false, as layouts
// have always been read, so it is not reported.
bool WidgetHelper::_parseBool(xmlNodePtr node, const char* name) {
    bool value = false;
    XML::readBool(node, name, value);
    return value;
}

Vector2 WidgetHelper::_parsePair(xmlNodePtr node, const char* name) {
    Vector2 value;
    if (XML::readVector2(node, name, value) == XML::Read::Malformed) logMalformed(node, name);
    return value;
}

// Text without an alpha part (rgba false) is made opaque, but only after a good read: the fallback
// keeps the alpha its caller gave it.
Color WidgetHelper::_parseColor(xmlNodePtr node, const char* name, bool rgba, const Color& fallback) {
    Color value = fallback;
    const XML::Read read = XML::readColor(node, name, value);
    if (read == XML::Read::Malformed) logMalformed(node, name);
    if (read == XML::Read::Ok && !rgba) value.a = 255;
    return value;
}

// Both ends are inclusive, and NaN and the infinities fail, so a value that passes can go into
// layout sums.
bool WidgetHelper::_inLayoutRange(float value) {
    return std::isfinite(value) && std::fabs(value) <= kLargestNumber;
}

bool WidgetHelper::_inLayoutRange(const Vector2& value) {
    return _inLayoutRange(value.X) && _inLayoutRange(value.Y);
}

void WidgetHelper::_logOutOfRange(xmlNodePtr node, const char* name) {
    std::string value;
    XML::readString(node, name, value);
    Logger::printf(kWidgetHelperValuesTag, Logger::SEV_ERROR,
                   "Layout attribute %s=\"%s\" is out of range; its default is used\n", name, value.c_str());
}

// The range is checked after scaling, because a number that looks modest in the layout can grow
// too large in screen units. One bad component drops the whole pair.
Vector2 WidgetHelper::_parseRealWorldToScreen(xmlNodePtr node, const char* name) {
    const Vector2 value = _parsePair(node, name) * ScreenCoord::sRealScreenConvert;
    if (_inLayoutRange(value)) return value;
    _logOutOfRange(node, name);
    return Vector2();
}

Vector2 WidgetHelper::_parseScreenCoordToScreen(xmlNodePtr node, const char* name) {
    Vector2 relative;
    Vector2 absolute;
    if (XML::readScreenCoord(node, name, relative, absolute) == XML::Read::Malformed) logMalformed(node, name);
    const Vector2 value = ScreenCoord(relative, absolute).toScreen();
    if (_inLayoutRange(value)) return value;
    _logOutOfRange(node, name);
    return Vector2();
}

// Zero, negative, infinite and NaN ratios become 1, so _parseSizeToScreen can divide by a forced
// aspect.
float WidgetHelper::_parseAspect(xmlNodePtr node, const char* name) {
    const float aspect = XML::parseAspectRatio(node, name);
    if (std::isfinite(aspect) && aspect > 0.0f) return aspect;
    logMalformed(node, name);
    return 1.0f;
}

// A usable sizeMM wins outright and skips the aspect attributes. One that ends up as the default
// vector, as an out-of-range one does, falls through to size.
Vector2 WidgetHelper::_parseSizeToScreen(xmlNodePtr node, Widget* widget) {
    Vector2 size = _parseRealWorldToScreen(node, "sizeMM");
    if (size != Vector2()) return size;
    size = _parseScreenCoordToScreen(node, "size");
    const bool force = _hasAttribute(node, "forceAspect");
    const bool keep = _hasAttribute(node, "keepAspect");
    if (!force && !keep) return size;
    float aspect = force ? _parseAspect(node, "forceAspect") : 1.0f;
    // A true keepAspect overrides forceAspect when the widget has a base size with a height: a
    // base of 200 by 100 gives 2. The height test also keeps the division from hitting zero.
    if (keep && _parseBool(node, "keepAspect") && widget != nullptr && widget->mBaseSize.Y != 0.0f) {
        aspect = widget->mBaseSize.X / widget->mBaseSize.Y;
    }
    std::string basis;
    _parseString(node, "aspectBasis", basis);
    basis = StringHelper::toLower(basis);
    // The basis names the side that is kept, and any other text, or none, keeps the width. With
    // aspect 2, a size of 300 by 100 becomes 200 by 100 on height and 300 by 150 otherwise. A base
    // width of 0 gives aspect 0, and then the height stays as read.
    if (basis == "height" || basis == "y") {
        size.X = aspect * size.Y;
    } else if (aspect != 0.0f) {
        size.Y = size.X / aspect;
    }
    return size;
}

// Positions are widget centres, so size must already be in screen units. Later rules replace
// earlier ones: posByParentSize and justifyWidgetByParent discard the offsets above them,
// justifyWidget discards everything taken from the parent, and pos is added to whatever is left.
Vector2 WidgetHelper::_parsePositionToScreen(xmlNodePtr node, Widget* parent, Vector2 size) {
    Vector2 position;
    if (parent != nullptr) {
        position = parent->getLocalPosition();
        const Vector2 parentSize = parent->getSize();
        if (_parseBool(node, "parentSizeOffsetX")) position.X += parentSize.X;
        if (_parseBool(node, "parentSizeOffsetY")) position.Y += parentSize.Y;
        // Half of both sizes puts the two edges together: a parent 100 wide and a widget 40 wide
        // give a shift of 70, so the parent's right edge and the widget's left edge both lie at
        // 50.
        if (_parseBool(node, "parentLineUpX")) position.X += (parentSize.X + size.X) * 0.5f;
        if (_parseBool(node, "parentLineUpY")) position.Y += (parentSize.Y + size.Y) * 0.5f;
        const Vector2 topLeft = parent->getWorldPosition() - parentSize * 0.5f;
        if (_hasAttribute(node, "posByParentSize")) {
            position = topLeft + parentSize * _parsePair(node, "posByParentSize");
        } else if (_hasAttribute(node, "justifyWidgetByParent")) {
            const Vector2 anchor = _parsePair(node, "justifyWidgetByParent");
            // The anchor picks the same point on parent and widget. With a parent 100 wide and a
            // widget 20 wide, anchor 0 puts the centre at 10, 0.5 at 50 and 1 at 90, so the edges
            // line up at both ends.
            position = topLeft + parentSize * anchor + size * (Vector2(0.5f, 0.5f) - anchor);
        }
    }
    if (_hasAttribute(node, "justifyWidget")) {
        const Vector2 anchor = _parsePair(node, "justifyWidget");
        position = anchor * ScreenCoord::sScreenSize + size * (Vector2(0.5f, 0.5f) - anchor);
    }
    return position + _parseScreenCoordToScreen(node, "pos");
}

// Only attributes that are present are applied, so a widget keeps its current state for the rest.
void WidgetHelper::_updateBaseWidget(xmlNodePtr node, Widget* widget) {
    if (_hasAttribute(node, "visible")) widget->mVisible = _parseBool(node, "visible");
    if (_hasAttribute(node, "enabled")) widget->setEnabled(_parseBool(node, "enabled"));
    std::string orientation;
    if (_parseString(node, "orientation", orientation)) {
        orientation = StringHelper::toLower(orientation);
        widget->mOrientation = orientation == "portrait_down"    ? WO_PORTRAIT_DOWN
                               : orientation == "landscape_up"   ? WO_LANDSCAPE_UP
                               : orientation == "landscape_down" ? WO_LANDSCAPE_DOWN
                                                                 : WO_PORTRAIT;
        // The hit box depends on the orientation, so it is rebuilt as soon as that changes.
        widget->_updateAABB();
    }
    if (_hasAttribute(node, "layer")) {
        int layer = _parseInt(node, "layer", -1);
        // Kinds draw on a layer or two above their own and the manager counts
        // one past the highest: a layer near the top of int would overflow.
        if (layer > kMaxLayer) {
            logMalformed(node, "layer");
            layer = -1;
        }
        // Negative layers, including the -1 set for refused values, become 1, while an explicit 0
        // stays 0.
        widget->setLayer(layer < 0 ? 1 : layer);
    }
}

}  // namespace Quendal
