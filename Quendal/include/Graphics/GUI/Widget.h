#pragma once

#include "Math/AABB.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "SceneGraph/DrawableNode.h"

#include <map>
#include <string>

namespace Quendal {

class BitmapFont;
class SpriteBatch;
class Widget;
class WidgetManager;

// The kinds of widget with the values every class passes to the constructor
// and never changes; game code tells push buttons, labels and groups apart by
// these numbers. WT_NUMBER_SPINNER is made by code only and has no layout name.
enum WidgetType {
    WT_CLASSIC_CONTROLS = 0,
    WT_PUSH_BUTTON = 1,
    WT_TIMED_BUTTON = 2,
    WT_SPINNER = 3,
    WT_COLOR_PICKER = 4,
    WT_ICON_LIST = 5,
    WT_CANVAS = 6,
    WT_MANIPULATOR = 7,  // a name without a class: layouts cannot create it
    WT_TOGGLE = 8,
    WT_SLIDER = 9,
    WT_LABEL = 10,
    WT_PROGRESS_BAR = 11,
    WT_MOVING_TEXT_BOX = 12,
    WT_SLIDEWHEEL = 13,
    WT_SCROLLABLE_SET = 14,
    WT_SCROLLABLE_GROUP = 15,
    WT_GROUP = 16,
    WT_FINGER_CATCHER = 17,
    WT_SCORE_COUNTER = 18,
    WT_SCROLLABLE_CAMERA = 19,
    WT_SPRITE = 20,
    WT_NUMBER_SPINNER = 21,
};

// The screen orientation a widget is laid out for. Landscape widgets are
// turned a quarter, so their hit box has width and height exchanged.
enum WidgetOrientation {
    WO_PORTRAIT_DOWN = 0,   // 180 degrees
    WO_PORTRAIT = 1,        // 0 degrees, every kind's default
    WO_LANDSCAPE_DOWN = 2,  // 270 degrees
    WO_LANDSCAPE_UP = 3,    // 90 degrees
};

// Why a screen's handleFocus is called.
enum FocusEvent {
    FE_DOWN_ACCEPTED = 0,      // a new finger went down on the widget and it took it
    FE_ENTERED = 1,            // a moving finger came in (free, or taken from a larger priority number)
    FE_RELEASED_ON_LEAVE = 2,  // the held finger is outside the box and the widget let go
    FE_RELEASED_ON_MOVE = 3,   // the held finger moved inside the box and the widget let go
    FE_RELEASED_ON_HOLD = 4,   // the held finger rests inside the box and the widget let go
    FE_UP = 5,                 // the held finger was lifted
    FE_LOST = 6,               // another widget took the held finger
};

// One tracked touch. The manager owns the records: a pointer handed to a
// widget's finger slot is good for that call only.
struct FingerInfo {
    enum State {
        FS_DOWN = 0,    // went down, not offered to the widgets yet
        FS_MOVED = 1,   // moved since the last frame
        FS_UP = 2,      // lifted, still to be released by the manager's update
        FS_STAYED = 3,  // steady
    };

    int state = FS_DOWN;
    Vector2 position;      // screen units
    Vector2 lastPosition;  // where it was at the end of the last frame in which it moved
    Widget* owner = nullptr;
};

// The base of every interface element. A widget is a drawable scene node whose
// name is its integer id in decimal (the id is kept nowhere else) and whose
// node type carries its touch priority once a manager holds it. The manager
// hit-tests it against mAABB, offers it fingers through the slots below and
// updates it once a frame; kinds override the slots they need.
//
// The default slots make a widget that never takes a finger; a kind that takes
// one answers false from the release slots for as long as it wants to keep it.
class Widget : public DrawableNode {
public:
    // What a firing widget hands its screen. One record is zeroed per frame and
    // shared by every widget updated in that frame, so a field a widget does not
    // write keeps whatever an earlier widget of the same frame wrote.
    struct WidgetActionRet {
        bool valBool = false;  // push buttons: true for a press, false for a react-on-down release
        float valFloat1 = 0.0f;
        float valFloat2 = 0.0f;
        int valInt1 = 0;
        int valInt2 = 0;
    };

    // Layout names to kinds, exact and case-sensitive.
    static const std::map<std::string, WidgetType> widgetEnumMap;

    // While set, labels and push buttons draw everything but their text: the
    // picture of what lies behind each text, which a scripted run writes
    // beside a frame so that a text's drawn ink can be read against it.
    // Their texts are drawn as the sprite batch's texts (beginText), which
    // it can draw alone over that picture.
    static bool sHideText;

    // Every kind passes its own type, orientation WO_PORTRAIT and layer 1. The
    // box is valid when this returns.
    Widget(int id, unsigned int widgetType, Vector2 position, Vector2 baseSize, WidgetOrientation orientation,
           int layer);
    ~Widget() override;

    // Node transforms. The position and scale setters refresh the box; the
    // angle and the scale and angle offsets do not (a hit test refreshes it).
    void setLocalPosition(const Vector2& position) override;
    void setLocalScale(const Vector2& scale) override;
    void setLocalAngle(const float& angle) override;
    void applyPositionOffset(const Vector2& offset) override;
    void applyScaleOffset(const Vector2& offset) override;
    void applyAngleOffset(const float& offset) override;
    // Also raises the manager's layer count when the layer is at or above it.
    void setLayer(int layer) override;
    void draw(SpriteBatch* batch) override;
    virtual void setBaseSize(Vector2 size);
    virtual void setRotation(float degrees);
    virtual void setEnabled(bool enabled);
    // Drop any finger state; the manager calls it when it drops every finger.
    virtual void reset();
    virtual void setFont(const std::string& name);
    // mFont from the font manager; null when no font has that name.
    virtual void reloadFont();
    // True when the widget fires; the manager then calls the screen's handleEvent.
    virtual bool update(float dt, WidgetActionRet& ret);

    // Finger slots. info is the manager's record, valid for the call only.
    virtual bool acceptNewFingerDown(int fingerId, FingerInfo* info);
    virtual bool acceptNewFingerEntered(int fingerId, FingerInfo* info);
    virtual bool releaseFingerMoved(int fingerId, FingerInfo* info);
    virtual bool releaseFingerStayed(int fingerId, FingerInfo* info);
    virtual void releaseFingerUp(int fingerId, FingerInfo* info);
    virtual bool releaseFingerLeft(int fingerId, FingerInfo* info);
    virtual void notifyFingerLost(int fingerId, FingerInfo* info);

    // Keeps offset as the draw offset (it stays after the call) and draws;
    // containers draw their members shifted with it.
    void draw(SpriteBatch* batch, Vector2 offset);
    // Base size times the node's world scale.
    Vector2 getSize();
    // World position +/- half the size, the halves exchanged for landscape.
    void _updateAABB();
    // The orientation's base angle plus the world angle, wrapped once into
    // 0..360 degrees, in radians: the angle kinds draw with.
    float _getAngle();
    // screen (a screen point) relative to the world position, turned back by
    // the orientation's base angle alone (the node's own rotation is not
    // undone): where grid kinds look up the cell under a finger.
    Vector2 _toWidgetFrame(const Vector2& screen);
    // color with every channel times mColorScale, truncated and clamped.
    Color _scaleColor(const Color& color) const;
    // The id read back from the node name; 0 when the name is not a number.
    int getWidgetNameAsInt() const;
    // True and out set when name is a layout name; out untouched otherwise.
    static bool getWidgetTypeFromString(const std::string& name, WidgetType& out);
    // value, or 0 when it is not finite. Dragged kinds keep their offsets and
    // velocities through it: a finger's movement over a tiny dt must not
    // leave an infinite (or, over a dt of 0, NaN) value that stays for good.
    static float _finiteOrZero(float value);
    static Vector2 _finiteOrZero(const Vector2& value);

    // The touch priority lives in the node type; smaller numbers are offered
    // fingers first. Set by WidgetManager::addWidget.
    int getTouchPriority() const { return mNodeType; }
    void _setTouchPriority(int priority) { mNodeType = priority; }

    unsigned int mWidgetType;
    WidgetOrientation mOrientation;
    bool mVisible = true;  // invisible widgets are neither hit-tested, updated nor drawn
    bool mEnabled = true;  // what disabled means is each kind's own
    Vector2 mBaseSize;
    AABB mAABB;
    int mSnapByCentre = 0;     // customize mode snaps the centre, not the edges
    bool mCustomizable = true;  // may be picked up in customize mode
    AABB mCustomizeBounds;      // where it may be dragged; the screen when not valid
    WidgetManager* mManager = nullptr;
    std::string mFontName;
    BitmapFont* mFont = nullptr;
    Vector2 mDrawOffset;      // added to the world position by the parts a kind says take it
    float mColorScale = 1.0f;  // multiplies every channel of the colours that labels and push buttons draw with
};

}  // namespace Quendal
