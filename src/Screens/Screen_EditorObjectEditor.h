#pragma once

#include "Flow/ZQScreen.h"
#include "Interactive/ObjectDefinitionFile.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Messaging/MessageReceiver.h"

#include <set>
#include <string>
#include <vector>

namespace Tovik {

class InteractiveObject;

// The object editor (510), pushed by the level editor in one of two modes.
//
// Definition mode ("Object"): a preview of one object definition, owned
// here, whose collision shapes are edited point by point (add, delete and
// cycle shapes; select, move, turn, scale, insert and delete points, with
// snapping) and saved (11) into the user store as a definition file, which
// the shell is then asked to upload (1005). Sprites are carried through as
// read; closing without saving drops the edits.
//
// Path mode ("PathMode" 1 with "ObjectName"): a list of path points for an
// object of the level beneath (a pipe's path, or a moving object's), handed
// back to the level editor's overridePointListForObject when the editor
// closes. The level editor draws beneath and follows this camera.
//
// Without an object in path mode there is nothing to hand the path to: the
// editor closes without it (logged). Point geometry lives in
// ObjectEditorGeometry. Main thread only.
class Screen_EditorObjectEditor : public ZQScreen, public Quendal::MessageReceiver {
public:
    enum WidgetId {
        W_CANVAS = 0,
        W_BACK = 1,
        W_ADD_SHAPE = 2,
        W_DELETE_SHAPE = 3,
        W_NEXT_SHAPE = 4,
        W_INSERT_POINT = 5,
        W_DELETE_POINTS = 6,
        W_SELECT_ALL = 7,
        W_SNAP = 8,
        W_TWO_FINGER_MODE = 9,
        W_CURVE = 10,
        W_SAVE = 11,
    };

    enum Gesture { G_NONE = 0, G_MOVE = 1, G_TWO_FINGERS = 2 };

    static constexpr const char* kLayout = "/Tovik/Data/SN_EditorObjectEditor.xml";

    Screen_EditorObjectEditor();
    ~Screen_EditorObjectEditor() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& props) override;
    void backKeyPressed() override;
    void handleEvent(int id, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    bool messageRx(const Quendal::Message& message) override;

    // The plain record of what save writes: the preview's shapes, the sprite
    // attributes as read, its accumulated properties.
    ObjectDefinitionFile _definition() const;
    // Writes the definition to path; false (logged) when it could not.
    bool _save(const std::string& path);

    void _finishedLoadingWidgets(void* result);
    void _gotDefinitionFile(void* parameters);
    void _canvasEvent(const Quendal::Widget::WidgetActionRet& ret);
    void _tap(const Quendal::Vector2& screenPoint);
    void _release();
    void _drag();
    void _twoFingers();
    void _startGesture(int gesture);
    // Stores a world position as point k (object space when there is an object).
    void _setPointWorld(size_t k, const Quendal::Vector2& world);
    Quendal::Vector2 _pointWorld(size_t k) const;
    void _shapesChanged();
    void _addShape();
    void _deleteShape();
    void _nextShape();
    void _insertPoint();
    void _deletePoints();
    void _selectAll();
    void _selectionUpdated();
    void _setEnabled(int id, bool enabled);
    void _setTexture(int id, const char* texture);
    void _saveAndUpload();
    Quendal::Vector2 _snapPosition(const Quendal::Vector2& p) const;
    size_t _bodyShapeCount() const;
    void _drawLine(const Quendal::Vector2& from, const Quendal::Vector2& to, float width, const Quendal::Color& color);
    void _debugDrawCurve(const std::vector<Quendal::Vector2>& worldPoints, const Quendal::Color& color, float width);

    std::string mObjectFile;
    InteractiveObject* mObject = nullptr;
    int mCurrentShape = -1;
    std::string mObjectName;
    std::vector<Quendal::Vector2>* mPoints = nullptr;
    std::vector<Quendal::Vector2> mPathPoints;  // path mode's own list
    std::set<int> mSelectedPoints;
    Quendal::Vector2 mCameraPos;
    Quendal::Vector2 mCameraSize;
    bool mCameraSet = false;
    bool mSnap = false;
    bool mScaleMode = false;
    int mGesture = G_NONE;
    Quendal::Vector2 mGestureCentre;
    Quendal::Vector2 mDragOffset;
    float mGestureAngle = 0.0f;
    float mGestureScale = 1.0f;
    std::vector<Quendal::Vector2> mGestureStart;
    Quendal::Color mBackgroundColor{0, 0, 0, 64};
    bool mPathMode = false;
    bool mDrawObject = true;
    bool mRecalculateCenter = false;
    bool mDrawGhostsAtPoints = false;
    bool mPositionOnlyPath = false;
    bool mPathIsCurve = false;
    float mSavedAngle = 0.0f;
    Quendal::Vector2 mSnapStep{0.1f, 0.1f};
    std::vector<ObjectDefinitionFile::Attributes> mSpriteAttributes;
    std::vector<std::string> mOtherElements;
};

}  // namespace Tovik
