/*
 * Edits a list of 2D points by touch and either writes it out as an object's collision shapes or
 * hands it to the level editor as a path. loadPropertyList picks the mode and must run first, then
 * enter loads the widgets, whose events come back through handleEvent. Edits go through mPoints,
 * which aims at the current shape inside mObject or at mPathPoints, so it has to be set again
 * whenever the shape list changes. Points are stored in object space but picked, dragged and drawn
 * in world space. mSelectedPoints holds indices into that list, and the canvas gestures work from
 * a snapshot taken at their first event.
 */
#include "Screens/Screen_EditorObjectEditor.h"

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Interactive/InteractiveObject.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/ObjectEditorGeometry.h"
#include "Screens/Screen_Editor.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <cmath>
#include <memory>

namespace Tovik {

using Quendal::Color;
using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::Vector2;
using Quendal::Widget;
namespace Geometry = ObjectEditorGeometry;

namespace {

const char* const kScreenEditorObjectEditorTag = "TOVIK";

// A missing key and a value other than 1 both read as false. A caller whose default is true has to
// test keyExists first, as loadPropertyList does for DrawObject.
bool flag(const PropertyList& props, const char* key) {
    const Quendal::Property* value = props.getValueForKey(key);
    return value != nullptr && value->asInt() == 1;
}

}  // namespace

Screen_EditorObjectEditor::Screen_EditorObjectEditor()
    : ZQScreen(ST_EditorObjectEditor), Quendal::MessageReceiver(Quendal::MC_GENERAL) {
    // _twoFingers reads a second finger from the canvas, so this screen's widgets have to track
    // more than one touch.
    mWidgetMgr->mMultiTouch = true;
}

Screen_EditorObjectEditor::~Screen_EditorObjectEditor() {
    // In path mode the object was looked up in the level editor and belongs to it; in definition
    // mode it was created here. After exit() the pointer is null and the delete does nothing.
    if (!mPathMode) delete mObject;
}

bool Screen_EditorObjectEditor::messageRx(const Quendal::Message&) { return false; }

// ---------------------------------------------------------------------------
// Setting up

void Screen_EditorObjectEditor::loadPropertyList(const PropertyList& props) {
    // Receiving a camera key sets mCameraSet, which keeps enter() from replacing the caller's view
    // with its default.
    if (const Quendal::Property* p = props.getValueForKey("CamPos")) {
        mCameraPos = p->asVector2();
        mCameraSet = true;
    }
    if (const Quendal::Property* p = props.getValueForKey("CamSize")) {
        mCameraSize = p->asVector2();
        mCameraSet = true;
    }
    const Quendal::Property* objectFile = props.getValueForKey("Object");
    // The null test makes the first object stick: a later property list that names another one
    // does not replace the preview.
    if (objectFile != nullptr && mObject == nullptr) {
        mObjectFile = objectFile->asString();
        mObject = new InteractiveObject(Vector2(0, 0), 0.0f, Vector2(1, 1), true, false);
        mObject->init(mObjectFile, PropertyList(), Quendal::SharedPtr<Quendal::Callback>());
        // The first shape is chosen here, but mPoints stays null until _gotDefinitionFile runs.
        // Until then taps pick nothing and drags move the camera.
        mCurrentShape = _bodyShapeCount() > 0 ? 0 : -1;
        Logger::printf(kScreenEditorObjectEditorTag, Logger::SEV_DEBUG, "ObjectEditor got object: %s (%zu shapes)\n",
                       mObjectFile.c_str(), _bodyShapeCount());
        Quendal::FileManager::getInstancePtr()->readFile(
            mObjectFile, Quendal::makeCallback(this, &Screen_EditorObjectEditor::_gotDefinitionFile));
    }
    if (const Quendal::Property* p = props.getValueForKey("ObjectName")) mObjectName = p->asString();
    // Path mode edits the screen's own list, so mPoints can be set at once without waiting for a
    // file. Positions snap to whole units here, against 0.1 for shapes.
    if (flag(props, "PathMode")) {
        mPathMode = true;
        mBackgroundColor = Color(50, 50, 50, 225);
        mSnapStep = Vector2(1.0f, 1.0f);
        mPathPoints.clear();
        mPoints = &mPathPoints;
        if (!mObjectName.empty()) {
            // The cast gives null when no level editor screen is found under that name, and the
            // object then stays null, which the rest of path mode tolerates.
            auto* editor = dynamic_cast<Screen_Editor*>(ScreenManager::getScreenWithName(ST_Editor));
            mObject = editor != nullptr ? editor->getObjectByName(mObjectName) : nullptr;
        }
        if (mObject == nullptr) {
            Logger::printf(kScreenEditorObjectEditorTag, Logger::SEV_ERROR,
                           "object editor: no object '%s' for the path\n", mObjectName.c_str());
        }
        // Points are numbered from 0 and reading stops at the first gap: PathPoint0, PathPoint1
        // and PathPoint3 give two points.
        for (int i = 0;; ++i) {
            const Quendal::Property* p = props.getValueForKey("PathPoint" + std::to_string(i));
            if (p == nullptr) break;
            mPathPoints.push_back(p->asVector2());
        }
        mPathIsCurve = flag(props, "PathIsCurve");
    }
    // These keys override a default only when present, so a list that leaves out DrawObject keeps
    // the object visible.
    if (props.keyExists("DrawObject")) mDrawObject = flag(props, "DrawObject");
    if (props.keyExists("RecalculateCenter")) mRecalculateCenter = flag(props, "RecalculateCenter");
    if (props.keyExists("DrawObjectGhostsAtPoints")) mDrawGhostsAtPoints = flag(props, "DrawObjectGhostsAtPoints");
    // The object stands at angle 0 while its path is edited, and backKeyPressed puts mSavedAngle
    // back. This has to follow the lookup above, which is what supplies the object.
    if (flag(props, "PositionOnlyPath") && mObject != nullptr) {
        mPositionOnlyPath = true;
        mSavedAngle = mObject->getLocalAngle();
        mObject->setLocalAngle(0.0f);
        mObject->_updateGlobalShape(false);
    }
}

void Screen_EditorObjectEditor::_gotDefinitionFile(void* parameters) {
    auto& read = *static_cast<Quendal::FileManager::ReadFileCallbackParameters*>(parameters);
    // The buffer is taken over here and freed on return. Clearing the field leaves it with one
    // owner.
    std::unique_ptr<char[]> buffer(read.buffer);
    read.buffer = nullptr;
    if (read.result == Quendal::FileManager::RC_SUCCESS && buffer &&
        !(ObjectDefinitionFile::readSpriteAttributes(buffer.get(), read.length, mSpriteAttributes) &&
          ObjectDefinitionFile::readOtherElements(buffer.get(), read.length, mOtherElements))) {
        Logger::printf(kScreenEditorObjectEditorTag, Logger::SEV_ERROR,
                       "object editor: %s does not parse; its sprites will not be saved\n", mObjectFile.c_str());
    }
    // This runs whether or not the file could be read or parsed, because the shapes come from
    // mObject, not from this buffer. From here on the current shape's points can be edited.
    if (!mPathMode && mCurrentShape != -1) mPoints = &mObject->mLocalShapes[size_t(mCurrentShape)];
}

void Screen_EditorObjectEditor::enter() {
    // The default view is centred on the origin and 12 units wide, with the height following the
    // screen's aspect: 1920 by 1080 gives 12 by 6.75.
    if (!mCameraSet) {
        const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
        mCameraPos = Vector2(0.0f, 0.0f);
        mCameraSize = Vector2(12.0f, 12.0f * screen.Y / screen.X);
        mCameraSet = true;
    }
    Quendal::WidgetHelper::loadWidgetsXML(
        kLayout, mWidgetMgr, Quendal::makeCallback(this, &Screen_EditorObjectEditor::_finishedLoadingWidgets));
}

// Button states are set here because the widgets can't be looked up before the layout is in. A
// result other than 1 leaves the screen as it is.
void Screen_EditorObjectEditor::_finishedLoadingWidgets(void* result) {
    if (result == nullptr || *static_cast<int*>(result) != 1) return;
    if (mPathMode) {
        for (int id : {W_ADD_SHAPE, W_DELETE_SHAPE, W_NEXT_SHAPE, W_SAVE}) {
            if (Widget* widget = mWidgetMgr->getWidget(id)) widget->mVisible = false;
        }
    }
    // A lone shape leaves nothing to cycle to and may not be deleted. _addShape enables both
    // buttons again once there are two.
    if (mObject != nullptr && !mPathMode && _bodyShapeCount() == 1) {
        _setEnabled(W_DELETE_SHAPE, false);
        _setEnabled(W_NEXT_SHAPE, false);
    }
    if (mSelectedPoints.empty()) {
        _setEnabled(W_INSERT_POINT, false);
        _setEnabled(W_DELETE_POINTS, false);
    }
}

void Screen_EditorObjectEditor::exit() {
    // Clearing mObject keeps the destructor from deleting it a second time. mPoints may aim into
    // the object's shapes, so it has to go with it.
    if (!mPathMode) delete mObject;
    mObject = nullptr;
    mPoints = nullptr;
}

void Screen_EditorObjectEditor::update(float dt, bool) { mWidgetMgr->update(dt); }

// ---------------------------------------------------------------------------
// Widgets

void Screen_EditorObjectEditor::_setEnabled(int id, bool enabled) {
    // An id the layout does not hold is skipped, so callers need not check which widgets exist.
    if (Widget* widget = mWidgetMgr->getWidget(id)) widget->setEnabled(enabled);
}

void Screen_EditorObjectEditor::_setTexture(int id, const char* texture) {
    Widget* widget = mWidgetMgr->getWidget(id);
    // The type test is what makes the static_cast below valid; other widget types are left alone.
    if (widget == nullptr || widget->mWidgetType != Quendal::WT_PUSH_BUTTON) return;
    static_cast<Quendal::Widget_PushButton*>(widget)->mNormalTexture =
        Quendal::TextureManager::getManager()->getTexture(texture);
}

void Screen_EditorObjectEditor::handleEvent(int id, const Widget::WidgetActionRet& ret, Widget*) {
    switch (id) {
        case W_CANVAS: _canvasEvent(ret); break;
        case W_BACK: backKeyPressed(); break;
        case W_ADD_SHAPE: _addShape(); break;
        case W_DELETE_SHAPE: _deleteShape(); break;
        case W_NEXT_SHAPE: _nextShape(); break;
        case W_INSERT_POINT: _insertPoint(); break;
        case W_DELETE_POINTS: _deletePoints(); break;
        case W_SELECT_ALL: _selectAll(); break;
        case W_SNAP:
            mSnap = !mSnap;
            _setTexture(W_SNAP, mSnap ? "/Tovik/Textures/editor_snap_on.webp" : "/Tovik/Textures/editor_snap_off.webp");
            break;
        case W_TWO_FINGER_MODE:
            // The flag chooses what _twoFingers does to selected points: scale them when on,
            // rotate them when off.
            mScaleMode = !mScaleMode;
            _setTexture(W_TWO_FINGER_MODE, mScaleMode ? "/Tovik/Textures/editor_rotationlock_on.webp"
                                                      : "/Tovik/Textures/editor_rotationlock_off.webp");
            break;
        case W_CURVE: mPathIsCurve = !mPathIsCurve; break;
        case W_SAVE: _saveAndUpload(); break;
        default: break;
    }
}

// Works out from the point count, the selection and the curve flag which point buttons apply. It
// has to run after the selection or the number of points changes, or the buttons show the state
// before the edit.
void Screen_EditorObjectEditor::_selectionUpdated() {
    const size_t count = mPoints != nullptr ? mPoints->size() : 0;
    const Geometry::PointActions actions = Geometry::pointActions(count, mSelectedPoints, mPathIsCurve);
    _setEnabled(W_INSERT_POINT, actions.insert);
    _setEnabled(W_DELETE_POINTS, actions.remove);
}

// ---------------------------------------------------------------------------
// Shapes. The definition's vacuum zone, when it has one, is not a shape the
// file holds: the editor works on the body shapes before it.

size_t Screen_EditorObjectEditor::_bodyShapeCount() const {
    return mObject != nullptr ? mObject->_bodyShapeCount() : 0;
}

void Screen_EditorObjectEditor::_shapesChanged() {
    // Edits write straight into mLocalShapes, so the object has to be told to bring what it
    // derives from them up to date. Path points are not part of the object's shapes and need no
    // such step.
    if (!mPathMode && mObject != nullptr) mObject->updateShapes();
}

void Screen_EditorObjectEditor::_addShape() {
    if (mObject == nullptr || mPathMode) return;
    // Growing the shape list can move every shape: mPoints is pointed at the
    // new one before anything reads through it.
    mPoints = nullptr;
    mObject->_addBodyShape({Vector2(0, 2), Vector2(2, -2), Vector2(-2, -2)});
    // The new shape is the last body shape, so its index is the count less one: with two shapes
    // before, the count is now 3 and the index 2.
    mCurrentShape = int(_bodyShapeCount()) - 1;
    mPoints = &mObject->mLocalShapes[size_t(mCurrentShape)];
    mSelectedPoints.clear();
    _selectionUpdated();
    _shapesChanged();
    if (_bodyShapeCount() > 1) {
        _setEnabled(W_DELETE_SHAPE, true);
        _setEnabled(W_NEXT_SHAPE, true);
    }
}

void Screen_EditorObjectEditor::_deleteShape() {
    if (mObject == nullptr || mPathMode || mCurrentShape == -1) return;
    // The body shapes are copied out, the current one is erased from the copy, and the list is
    // emptied and refilled through the object's own calls. Deleting shape 1 of 0, 1 and 2 adds the
    // old 0 and 2 back, as 0 and 1, and shape 0 becomes current.
    std::vector<std::vector<Vector2>> body(mObject->mLocalShapes.begin(),
                                           mObject->mLocalShapes.begin() + long(_bodyShapeCount()));
    if (size_t(mCurrentShape) < body.size()) body.erase(body.begin() + mCurrentShape);
    mPoints = nullptr;  // the shapes it points into go now
    mObject->_keepBodyShapes(0);
    for (const auto& shape : body) mObject->_addBodyShape(shape);
    mCurrentShape = body.empty() ? -1 : 0;
    mPoints = body.empty() ? nullptr : &mObject->mLocalShapes[0];
    mSelectedPoints.clear();
    _selectionUpdated();
    _shapesChanged();
    if (_bodyShapeCount() == 1) {
        _setEnabled(W_DELETE_SHAPE, false);
        _setEnabled(W_NEXT_SHAPE, false);
    }
}

// An object without shapes has nothing to go to: the shape stays -1.
void Screen_EditorObjectEditor::_nextShape() {
    if (mObject == nullptr || mPathMode || _bodyShapeCount() == 0) return;
    // Steps round the body shapes: with three of them the index goes 0, 1, 2 and back to 0.
    mCurrentShape = mCurrentShape + 1 >= int(_bodyShapeCount()) ? 0 : mCurrentShape + 1;
    mPoints = &mObject->mLocalShapes[size_t(mCurrentShape)];
    // The selection holds indices into the shape just left, which would mark unrelated points in
    // the new one.
    mSelectedPoints.clear();
    _selectionUpdated();
}

void Screen_EditorObjectEditor::_insertPoint() {
    // insertRepeats decides from the point count and the curve flag how many points one press
    // adds. Each round needs exactly one selected point, and otherwise the loop ends.
    const int repeats = mPoints != nullptr ? Geometry::insertRepeats(mPoints->size(), mPathIsCurve) : 1;
    for (int i = 0; i < repeats; ++i) {
        if (mPoints == nullptr || mSelectedPoints.size() != 1) break;
        const int selected = Geometry::insertAfter(*mPoints, *mSelectedPoints.begin(), mPathIsCurve);
        _shapesChanged();
        // The returned index becomes the sole selection, so the next round carries on from there
        // and the button can be pressed again without a new tap.
        mSelectedPoints = {selected};
    }
    _selectionUpdated();
}

void Screen_EditorObjectEditor::_deletePoints() {
    // When removeSelected refuses, both the points and the selection stay as they were. When it
    // succeeds the old indices no longer match the list, so the selection is dropped below.
    if (mPoints == nullptr || !Geometry::removeSelected(*mPoints, mSelectedPoints)) return;
    _shapesChanged();
    mSelectedPoints.clear();
    _selectionUpdated();
    _setEnabled(W_DELETE_POINTS, false);
    _setEnabled(W_INSERT_POINT, false);
}

void Screen_EditorObjectEditor::_selectAll() {
    const size_t count = mPoints != nullptr ? mPoints->size() : 0;
    // Works as a toggle: with 2 of 5 points selected it selects all five, and a second press
    // clears them.
    if (mSelectedPoints.size() < count) {
        for (size_t i = 0; i < count; ++i) mSelectedPoints.insert(int(i));
    } else {
        mSelectedPoints.clear();
    }
    _selectionUpdated();
}

// ---------------------------------------------------------------------------
// The canvas

Vector2 Screen_EditorObjectEditor::_snapPosition(const Vector2& p) const {
    return Geometry::snapPosition(p, mSnapStep, mSnap);
}

Vector2 Screen_EditorObjectEditor::_pointWorld(size_t k) const {
    // Callers make sure that mPoints is set and k is in range. Without an object the stored point
    // already counts as a world position.
    const Vector2 p = (*mPoints)[k];
    return mObject != nullptr ? mObject->transformPoint(p) : p;
}

void Screen_EditorObjectEditor::_setPointWorld(size_t k, const Vector2& world) {
    (*mPoints)[k] = mObject != nullptr ? mObject->inverseTransformPoint(world) : world;
}

void Screen_EditorObjectEditor::_canvasEvent(const Widget::WidgetActionRet& ret) {
    switch (ret.valInt1) {
        case Quendal::Widget_Canvas::CE_TAP: _tap(Vector2(ret.valFloat1, ret.valFloat2)); break;
        case Quendal::Widget_Canvas::CE_RELEASE: _release(); break;
        case Quendal::Widget_Canvas::CE_DRAG: _drag(); break;
        case Quendal::Widget_Canvas::CE_PINCH: _twoFingers(); break;
        default: break;
    }
}

void Screen_EditorObjectEditor::_tap(const Vector2& screenPoint) {
    if (mPoints != nullptr) {
        std::vector<Vector2> world;
        // Picking compares world positions, so the points and the tap are both brought into world
        // space first. The view width goes along with the screen width to relate the two scales.
        for (size_t k = 0; k < mPoints->size(); ++k) world.push_back(_pointWorld(k));
        const int picked = Geometry::pickPoint(world, _cameraScreenToWorld(screenPoint, mCameraPos, mCameraSize),
                                               Quendal::ScreenCoord::sScreenSize.X, mCameraSize.X);
        if (picked >= 0) {
            // erase returns 0 when the point was not selected, so one tap selects it and the next
            // deselects it.
            if (!mSelectedPoints.erase(picked)) mSelectedPoints.insert(picked);
            _selectionUpdated();
        }
    }
    // A tap also ends a gesture still in progress, so the next drag takes a fresh snapshot.
    _release();
}

void Screen_EditorObjectEditor::_release() {
    mGesture = G_NONE;
    mDragOffset = Vector2(0.0f, 0.0f);
    mGestureCentre = Vector2(0.0f, 0.0f);
    mGestureAngle = 0.0f;
    mGestureScale = 1.0f;
}

// Records where the points stand in world space, index for index with mPoints, which must not be
// null. The gesture's centre is the mean of the selected ones: (0, 0) and (4, 2) give (2, 1).
void Screen_EditorObjectEditor::_startGesture(int gesture) {
    mGestureStart.clear();
    for (size_t k = 0; k < mPoints->size(); ++k) mGestureStart.push_back(_pointWorld(k));
    Vector2 sum;
    int n = 0;
    for (int index : mSelectedPoints) {
        if (index >= 0 && size_t(index) < mGestureStart.size()) {
            sum = sum + mGestureStart[size_t(index)];
            ++n;
        }
    }
    mGestureCentre = n > 0 ? sum * (1.0f / float(n)) : Vector2();
    mGesture = gesture;
}

void Screen_EditorObjectEditor::_drag() {
    auto* canvas = dynamic_cast<Quendal::Widget_Canvas*>(mWidgetMgr->getWidget(W_CANVAS));
    if (canvas == nullptr || canvas->mFinger == nullptr) return;
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    const Vector2 now = canvas->mFinger->position;
    const Vector2 before = canvas->mFinger->lastPosition;
    // Turns finger travel in pixels into world units: on a screen 1200 pixels wide with a 12 unit
    // view, 100 pixels are 1 unit. Screen y runs down and world y up, hence the swapped order in
    // the second term.
    const Vector2 d(mCameraSize.X * (now.X - before.X) / screen.X, mCameraSize.Y * (before.Y - now.Y) / screen.Y);
    if (mSelectedPoints.empty() || mPoints == nullptr) {
        // With nothing selected the drag pans: the camera moves against the finger, so the scene
        // follows it.
        mCameraPos = mCameraPos - d;
        return;
    }
    if (mGesture != G_MOVE) {
        // The first event only records where the points started.
        _startGesture(G_MOVE);
        mDragOffset = Vector2(0.0f, 0.0f);
        return;
    }
    // The travel adds up unsnapped, and positions are worked out from the snapshot plus the total.
    // Snapping the current positions at each event instead could round small movements away.
    mDragOffset = mDragOffset + d;
    for (int k : mSelectedPoints) {
        if (k >= 0 && size_t(k) < mGestureStart.size() && size_t(k) < mPoints->size()) {
            _setPointWorld(size_t(k), _snapPosition(mGestureStart[size_t(k)] + mDragOffset));
        }
    }
    _shapesChanged();
}

void Screen_EditorObjectEditor::_twoFingers() {
    auto* canvas = dynamic_cast<Quendal::Widget_Canvas*>(mWidgetMgr->getWidget(W_CANVAS));
    if (canvas == nullptr || canvas->mFinger == nullptr || canvas->mSecondFinger == nullptr) return;
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    const Vector2 previous = canvas->mSecondFinger->lastPosition - canvas->mFinger->lastPosition;
    const Vector2 current = canvas->mSecondFinger->position - canvas->mFinger->position;
    if (mSelectedPoints.empty() || mPoints == nullptr) {
        // Spreading the fingers narrows the view, which zooms in: from 300 to 400 pixels apart on
        // a screen 1000 wide, a 10 unit view becomes 9.
        const float width = mCameraSize.X + mCameraSize.X * (previous.length() - current.length()) / screen.X;
        // The negated comparison also rejects NaN, and isfinite rejects infinity. The camera keeps
        // its last size, since a width of zero or less could not be drawn or divided by.
        if (!(width > 0.0f) || !std::isfinite(width)) return;
        mCameraSize = Vector2(width, width * screen.Y / screen.X);
        return;
    }
    // As in _drag, the first event takes the snapshot without moving anything. A change from
    // dragging to two fingers also lands here, so the new gesture starts from where the drag left
    // the points.
    if (mGesture != G_TWO_FINGERS) {
        _startGesture(G_TWO_FINGERS);
        mGestureAngle = 0.0f;
        mGestureScale = 1.0f;
        return;
    }
    if (mScaleMode) {
        // About the world origin, not the selection's centre.
        mGestureScale += Geometry::scaleStep(previous, current, mCameraSize.X, screen.X);
        for (int k : mSelectedPoints) {
            if (k >= 0 && size_t(k) < mGestureStart.size() && size_t(k) < mPoints->size()) {
                _setPointWorld(size_t(k), _snapPosition(mGestureStart[size_t(k)] * mGestureScale));
            }
        }
    } else {
        // The raw angle is summed and a copy is snapped, so slow turns still add up to the next
        // snap angle. Rotated points are not snapped to the grid, which would distort the shape.
        mGestureAngle += Geometry::rotationStep(previous, current);
        const float angle = mSnap ? Geometry::snapAngle(mGestureAngle) : mGestureAngle;
        for (int k : mSelectedPoints) {
            if (k >= 0 && size_t(k) < mGestureStart.size() && size_t(k) < mPoints->size()) {
                _setPointWorld(size_t(k), Geometry::rotateAbout(mGestureStart[size_t(k)], mGestureCentre, angle));
            }
        }
    }
    _shapesChanged();
}

// ---------------------------------------------------------------------------
// Saving and closing

ObjectDefinitionFile Screen_EditorObjectEditor::_definition() const {
    ObjectDefinitionFile file;
    if (mObject != nullptr) {
        // Takes the body shapes alone, as a vacuum zone kept behind them in the list does not
        // belong in the file's shapes.
        file.shapes.assign(mObject->mLocalShapes.begin(), mObject->mLocalShapes.begin() + long(_bodyShapeCount()));
        file.defaultProperties = mObject->mProperties;
    }
    file.spriteAttributes = mSpriteAttributes;
    file.otherElements = mOtherElements;
    return file;
}

bool Screen_EditorObjectEditor::_save(const std::string& path) { return _definition().write(path); }

void Screen_EditorObjectEditor::_saveAndUpload() {
    if (mPathMode || mObject == nullptr) return;
    // Fewer than three points bound no area: the object would collide with
    // nothing (a bomb never meeting water). The old definition stays.
    for (size_t s = 0; s < _bodyShapeCount(); ++s) {
        // One short shape stops the whole save before anything is written. The notice counts from
        // 1, so index 0 is reported as shape 1.
        if (mObject->mLocalShapes[s].size() >= 3) continue;
        NotificationSingleton::getInstancePtr()->notify(
            "Definition not saved: shape " + std::to_string(s + 1) + " has fewer than 3 points", "standard", 4.0f, 0);
        return;
    }
    const std::string path = Quendal::StringHelper::appendPath(GameSettings::UserStoreBasePath, mObjectFile);
    // Nothing to upload when the file was not written; the developer is told
    // where they look, the old definition stays.
    if (!_save(path)) {
        NotificationSingleton::getInstancePtr()->notify(
            "Definition not saved: could not write " + NotificationSingleton::pathForNotice(path), "standard", 4.0f, 0);
        return;
    }
    Quendal::Message upload(Quendal::MC_GENERAL, MID_UploadDevFile);
    // src is the file just written in the user store; dest is the same relative object path below
    // Content/.
    upload.mProperties.setValueForKey("src", path);
    upload.mProperties.setValueForKey("dest", Quendal::StringHelper::appendPath("Content/", mObjectFile));
    Quendal::BroadcastManager::getInstancePtr()->messageTx(upload);
}

void Screen_EditorObjectEditor::backKeyPressed() {
    // A second press while the screen is closing would hand the path over twice and pop one more
    // screen.
    if (mClosing) return;
    mClosing = true;
    if (mPathMode) {
        if (mObject == nullptr) {
            Logger::printf(kScreenEditorObjectEditorTag, Logger::SEV_ERROR,
                           "object editor: path of %zu points dropped, no object\n", mPathPoints.size());
        } else {
            // Recentring comes before the saved angle is put back, so the offset is worked out
            // under the angle the points were edited at. The object moves by the world distance
            // from its position to the path's centre.
            if (mRecalculateCenter) {
                const Vector2 centre = Geometry::recentre(mPathPoints);
                mObject->applyPositionOffset(mObject->transformPoint(centre) - mObject->getWorldPosition());
                mObject->_updateGlobalShape(false);
            }
            if (mPositionOnlyPath) {
                mObject->setLocalAngle(mSavedAngle);
                mObject->_updateGlobalShape(false);
            }
            if (auto* editor = dynamic_cast<Screen_Editor*>(ScreenManager::getScreenWithName(ST_Editor))) {
                editor->overridePointListForObject(mObject, mPathPoints);
            }
        }
    }
    ScreenManager::popScreen(false);
    ScreenManager::commitScreenChanges();
}

// ---------------------------------------------------------------------------
// Drawing

void Screen_EditorObjectEditor::_drawLine(const Vector2& from, const Vector2& to, float width, const Color& color) {
    mSpriteBatch.drawLineColored(from, to, width, color);
}

void Screen_EditorObjectEditor::_debugDrawCurve(const std::vector<Vector2>& points, const Color& color, float width) {
    const auto segments = Geometry::curveLines(points);
    for (size_t s = 0; s < segments.size(); ++s) {
        const std::vector<Vector2>& line = segments[s];
        for (size_t i = 1; i < line.size(); ++i) _drawLine(line[i - 1], line[i], width, color);
        // Neighbouring segments share an end point, so segment s starts at point 3s: seven points
        // make segments 0 to 3 and 3 to 6. The grey lines tie each end to its control point.
        const size_t start = s * 3;
        _drawLine(points[start], points[start + 1], width * 0.8f, Color::Grey);
        _drawLine(points[start + 2], points[start + 3], width * 0.8f, Color::Grey);
    }
}

void Screen_EditorObjectEditor::draw(int layer) {
    // Layer 1 holds the widgets and layer 0 the scene; other layers draw nothing.
    if (layer == 1) {
        _drawWidgets();
        return;
    }
    if (layer != 0) return;
    _drawCameraBackdrop(mCameraPos, mCameraSize, mBackgroundColor);
    const float camW = mCameraSize.X;
    if (mObject != nullptr && mDrawObject) {
        // Each object layer gets its own batch, flushed before the next begins, so a later layer
        // lands on top of an earlier one.
        for (int drawLayer = 0; drawLayer < 3; ++drawLayer) {
            mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
            mObject->drawBackground(&mSpriteBatch, InteractiveObject::DrawLayer(drawLayer), false, 0.2f);
            mObject->draw(&mSpriteBatch, InteractiveObject::DrawLayer(drawLayer), false, 0.2f);
            mSpriteBatch.flush();
        }
    }
    mSpriteBatch.start(Quendal::SpriteBatch::BM_OPTIMAL_LAYERED);
    std::vector<Vector2> world;
    if (mPoints != nullptr) {
        for (size_t k = 0; k < mPoints->size(); ++k) world.push_back(_pointWorld(k));
    }
    if (mObject != nullptr) {
        // Draws the object's first world shape again at each point, shifted by the distance from
        // the object to that point. The modulo closes the outline: with four corners, corner 3
        // joins corner 0.
        if (mDrawGhostsAtPoints && !mObject->mWorldShapes.empty()) {
            const Vector2 at = mObject->getWorldPosition();
            const std::vector<Vector2>& outline = mObject->mWorldShapes[0];
            for (const Vector2& p : world) {
                for (size_t i = 0; i < outline.size(); ++i) {
                    _drawLine(outline[i] + (p - at), outline[(i + 1) % outline.size()] + (p - at), 0.2f,
                              Color::Yellow);
                }
            }
        }
        // While a gesture runs, long grey lines cross at the selected points to help line them up
        // with the rest of the scene.
        if (mGesture != G_NONE) {
            for (int k : mSelectedPoints) {
                if (k < 0 || size_t(k) >= world.size()) continue;
                mSpriteBatch.drawQuadColored(world[size_t(k)], 0.0f, Vector2(2.0f * camW, 0.005f * camW), Color::Grey);
                mSpriteBatch.drawQuadColored(world[size_t(k)], 0.0f, Vector2(0.005f * camW, 2.0f * mCameraSize.Y),
                                             Color::Grey);
            }
        }
        if (!mPathMode) {
            for (size_t s = 0; s < _bodyShapeCount(); ++s) {
                // The current shape is skipped because it is drawn below in red from its points.
                if (int(s) != mCurrentShape) mObject->debugDrawShape(unsigned(s), &mSpriteBatch, Color::Grey, 0.1f);
            }
        }
    }
    if (!world.empty()) {
        // Widths and radii are fractions of the view width, so they look the same at every zoom:
        // 0.005 is 5 pixels on a screen 1000 wide.
        const float width = camW * 0.005f;
        if (mPathMode && mPathIsCurve) {
            _debugDrawCurve(world, Color::Red, width);
        } else {
            for (size_t i = 1; i < world.size(); ++i) _drawLine(world[i - 1], world[i], width, Color::Red);
            // A collision shape is a closed outline while a path stays open. Two points already
            // have their one line, so closing starts at three.
            if (!mPathMode && world.size() > 2) _drawLine(world.back(), world.front(), width, Color::Red);
        }
        for (size_t k = 0; k < world.size(); ++k) {
            const bool selected = mSelectedPoints.count(int(k)) != 0;
            const float radius = camW * (selected ? 0.015f : 0.01f);
            mSpriteBatch.drawCircleColored(world[k], radius, selected ? Color::Red : Color::Grey);
        }
    }
    mSpriteBatch.flush();
}

}  // namespace Tovik
