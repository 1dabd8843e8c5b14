/*
 * Gives the base behaviour that widget kinds build on: placement, a bounding box, finger handling,
 * font lookup and drawing hooks. Position, scale and base size feed _updateAABB, which rebuilds
 * mAABB from the world position, the scaled size and the orientation. Orientation is a fixed base
 * angle kept apart from the node's own angle; _getAngle adds the two, while _toWidgetFrame undoes
 * the orientation alone. The finger and update methods here are neutral defaults that leave their
 * arguments untouched.
 */
#include "Graphics/GUI/Widget.h"

#include "Graphics/Fonts/FontManager.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Math/VectorTools.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Quendal {

namespace {

const float kDegToRad = 0.017453292f;
const float kRadToDeg = 57.295776f;

// Base angle of each orientation, in degrees, by WidgetOrientation value.
const float kOrientationDegrees[4] = {180.0f, 0.0f, 270.0f, 90.0f};

bool isLandscape(WidgetOrientation orientation) {
    return orientation == WO_LANDSCAPE_DOWN || orientation == WO_LANDSCAPE_UP;
}

}  // namespace

bool Widget::sHideText = false;

const std::map<std::string, WidgetType> Widget::widgetEnumMap = {
    {"WT_CLASSIC_CONTROLS", WT_CLASSIC_CONTROLS},
    {"WT_PUSH_BUTTON", WT_PUSH_BUTTON},
    {"WT_TIMED_BUTTON", WT_TIMED_BUTTON},
    {"WT_SPINNER", WT_SPINNER},
    {"WT_COLOR_PICKER", WT_COLOR_PICKER},
    {"WT_ICON_LIST", WT_ICON_LIST},
    {"WT_CANVAS", WT_CANVAS},
    {"WT_MANIPULATOR", WT_MANIPULATOR},
    {"WT_TOGGLE", WT_TOGGLE},
    {"WT_SLIDER", WT_SLIDER},
    {"WT_LABEL", WT_LABEL},
    {"WT_PROGRESS_BAR", WT_PROGRESS_BAR},
    {"WT_MOVING_TEXT_BOX", WT_MOVING_TEXT_BOX},
    {"WT_SLIDEWHEEL", WT_SLIDEWHEEL},
    {"WT_SCROLLABLE_SET", WT_SCROLLABLE_SET},
    {"WT_SCROLLABLE_GROUP", WT_SCROLLABLE_GROUP},
    {"WT_GROUP", WT_GROUP},
    {"WT_FINGER_CATCHER", WT_FINGER_CATCHER},
    {"WT_SCORE_COUNTER", WT_SCORE_COUNTER},
    {"WT_SCROLLABLE_CAMERA", WT_SCROLLABLE_CAMERA},
    {"WT_SPRITE", WT_SPRITE},
};

Widget::Widget(int id, unsigned int widgetType, Vector2 position, Vector2 baseSize, WidgetOrientation orientation,
               int layer)
    : DrawableNode(StringHelper::intToStr(id), -1),
      mWidgetType(widgetType),
      mOrientation(orientation),
      mBaseSize(baseSize) {
    // Inside the constructor these resolve to the base versions, which is what
    // every kind expects of its Widget part.
    Widget::setLayer(layer);
    // Both setters rebuild the bounding box from mBaseSize and mOrientation, so those two have to
    // be set in the initialiser list.
    Widget::setLocalPosition(position);
    Widget::setLocalScale(Vector2(1.0f, 1.0f));
}

Widget::~Widget() {}

void Widget::setLocalPosition(const Vector2& position) {
    Node::setLocalPosition(position);
    _updateAABB();
}

void Widget::setLocalScale(const Vector2& scale) {
    Node::setLocalScale(scale);
    _updateAABB();
}

// The bounding box does not take the widget's angle into account, so it is not rebuilt here.
void Widget::setLocalAngle(const float& angle) {
    Node::setLocalAngle(angle);
}

// The node's offsets go through its virtual setters; a widget kind that
// overrides a setter to carry members along would then be moved twice, so the
// offsets add to the node's values directly.
void Widget::applyPositionOffset(const Vector2& offset) {
    Node::setLocalPosition(getLocalPosition() + offset);
    _updateAABB();
}

void Widget::applyScaleOffset(const Vector2& offset) {
    Node::setLocalScale(getLocalScale() + offset);
}

void Widget::applyAngleOffset(const float& offset) {
    Node::setLocalAngle(getLocalAngle() + offset);
}

void Widget::setLayer(int layer) {
    DrawableNode::setLayer(layer);
    // A widget without a manager just stores its layer.
    if (mManager != nullptr) mManager->_noteLayer(layer);
}

void Widget::draw(SpriteBatch* batch) {
    (void)batch;
}

void Widget::setBaseSize(Vector2 size) {
    mBaseSize = size;
    _updateAABB();
}

void Widget::setRotation(float degrees) {
    setLocalAngle(degrees * kDegToRad);
}

void Widget::setEnabled(bool enabled) {
    mEnabled = enabled;
}

void Widget::reset() {}

void Widget::setFont(const std::string& name) {
    mFontName = name;
    reloadFont();
}

// Looks the stored name up again, so a font registered after setFont can still be picked up. mFont
// becomes null when the name is not registered; the object belongs to the FontManager.
void Widget::reloadFont() {
    mFont = FontManager::getInstancePtr()->getFont(mFontName);
}

bool Widget::update(float dt, WidgetActionRet& ret) {
    (void)dt;
    (void)ret;
    return false;
}

bool Widget::acceptNewFingerDown(int fingerId, FingerInfo* info) {
    (void)fingerId;
    (void)info;
    return false;
}

bool Widget::acceptNewFingerEntered(int fingerId, FingerInfo* info) {
    (void)fingerId;
    (void)info;
    return false;
}

// The release methods that return a value answer true by default, whereas the accept methods
// answer false.
bool Widget::releaseFingerMoved(int fingerId, FingerInfo* info) {
    (void)fingerId;
    (void)info;
    return true;
}

bool Widget::releaseFingerStayed(int fingerId, FingerInfo* info) {
    (void)fingerId;
    (void)info;
    return true;
}

void Widget::releaseFingerUp(int fingerId, FingerInfo* info) {
    (void)fingerId;
    (void)info;
}

bool Widget::releaseFingerLeft(int fingerId, FingerInfo* info) {
    (void)fingerId;
    (void)info;
    return true;
}

void Widget::notifyFingerLost(int fingerId, FingerInfo* info) {
    (void)fingerId;
    (void)info;
}

// Stores the offset for the virtual draw(batch) to read. It is not reset afterwards, so a later
// plain draw(batch) still sees the last one.
void Widget::draw(SpriteBatch* batch, Vector2 offset) {
    mDrawOffset = offset;
    draw(batch);
}

// World scale is included, but width and height are not swapped for landscape; _updateAABB does
// that itself.
Vector2 Widget::getSize() {
    return mBaseSize * getWorldScale();
}

void Widget::_updateAABB() {
    Vector2 half = getSize() * 0.5f;
    // A landscape widget is turned a quarter, so its extents trade places: a size of 100 by 40
    // centred on (200, 100) gives a box from (180, 50) to (220, 150).
    if (isLandscape(mOrientation)) half = Vector2(half.Y, half.X);
    const Vector2& centre = getWorldPosition();
    mAABB = AABB(centre - half, centre + half);
}

// Returns radians, though the sum is made in degrees: a base of 270 plus a world angle of 120
// gives 390, which folds to 30. Only one turn is added or taken off, so a world angle of several
// turns stays outside 0 to 360. An orientation outside the table counts as 0.
float Widget::_getAngle() {
    const int orientation = int(mOrientation);
    const float base = (orientation >= 0 && orientation < 4) ? kOrientationDegrees[orientation] : 0.0f;
    float degrees = base + getWorldAngle() * kRadToDeg;
    if (degrees > 360.0f) degrees -= 360.0f;
    else if (degrees < 0.0f) degrees += 360.0f;
    return degrees * kDegToRad;
}

// Moves the origin to the widget's world position and turns back by the orientation's base angle
// only; the node's own angle remains in the result.
Vector2 Widget::_toWidgetFrame(const Vector2& screen) {
    const int orientation = int(mOrientation);
    const float base = (orientation >= 0 && orientation < 4) ? kOrientationDegrees[orientation] : 0.0f;
    return VectorTools::rotate(screen - getWorldPosition(), -base * kDegToRad);
}

// Alpha is scaled along with the colour channels. With mColorScale at 1.5, a channel of 100
// becomes 150 and one of 200 stops at 255.
Color Widget::_scaleColor(const Color& color) const {
    // Clamped before the cast: a float out of int's range has no conversion.
    auto channel = [this](uint8_t value) { return int(std::clamp(value * mColorScale, 0.0f, 255.0f)); };
    return Color(channel(color.r), channel(color.g), channel(color.b), channel(color.a));
}

int Widget::getWidgetNameAsInt() const {
    int id = 0;
    // %i also reads hexadecimal and octal, so "0x10" gives 16 and "010" gives 8. A name that does
    // not start with a number gives 0, the same as a real id of 0.
    if (std::sscanf(getName(), "%i", &id) != 1) return 0;
    return id;
}

// NaN and both infinities become 0; finite values pass unchanged.
float Widget::_finiteOrZero(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

Vector2 Widget::_finiteOrZero(const Vector2& value) {
    return Vector2(_finiteOrZero(value.X), _finiteOrZero(value.Y));
}

// The match is exact and case-sensitive. On failure out keeps its old value, so callers must check
// the result.
bool Widget::getWidgetTypeFromString(const std::string& name, WidgetType& out) {
    auto found = widgetEnumMap.find(name);
    if (found == widgetEnumMap.end()) return false;
    out = found->second;
    return true;
}

}  // namespace Quendal
