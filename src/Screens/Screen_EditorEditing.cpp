// The level editor's selection and editing operations: tapping, moving and
// twisting the selection, groups, ghosts, deleting with its link clean-up,
// draw order, links, duplicating, path pieces, and the marks drawn over the
// selection.

#include "Screens/Screen_Editor.h"

#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Textures/TextureManager.h"
#include "Interactive/Door.h"
#include "Interactive/Fan.h"
#include "Interactive/FluidConverter.h"
#include "Interactive/Generator.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/Pipe.h"
#include "Interactive/Portal.h"
#include "Interactive/Spout.h"
#include "Interactive/WaterBalloon.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/ObjectEditorGeometry.h"
#include "Utilities/Logger.h"
#include "World/Grid.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

namespace Tovik {

using Quendal::Color;
using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::Vector2;
using Quendal::Widget;
namespace Geometry = ObjectEditorGeometry;

namespace {

const char* const kScreenEditorEditingTag = "TOVIK";

// Checks for null before reading the type tag, so a caller may pass any lookup result straight in.
// The static_casts in this file lean on this tag test: a cast to a type whose tag was not checked
// first would be undefined.
bool isKind(InteractiveObject* object, int type) { return object != nullptr && object->mObjectType == type; }
// Serves as test and cast in one: null for a null object or one that is not a spout, otherwise the
// same pointer as a Spout.
Spout* asSpout(InteractiveObject* o) { return isKind(o, InteractiveObject::OT_SPOUT) ? static_cast<Spout*>(o) : nullptr; }
// The spout types that count as the sending end of a link. No type is in both this list and the
// one in isReceiving, so a spout is never both ends of a link.
bool isEmitting(InteractiveObject* o) {
    Spout* s = asSpout(o);
    return s != nullptr && (s->mSpoutType == Spout::ST_OPEN_SPOUT || s->mSpoutType == Spout::ST_TOUCH_SPOUT ||
                            s->mSpoutType == Spout::ST_PARTICLOTRON);
}
// The spout types that hold the receiving end: _toggleLink keeps the list of senders in the record
// of such a spout.
bool isReceiving(InteractiveObject* o) {
    Spout* s = asSpout(o);
    return s != nullptr && (s->mSpoutType == Spout::ST_DRAIN || s->mSpoutType == Spout::ST_CONNECTOR);
}
// Every fan is a vacuum: "FanType" only says whether it looks like it blows
// or sucks, and a fan tied to a drain runs whenever the drain's vacuum runs.
bool isFan(InteractiveObject* o) { return isKind(o, InteractiveObject::OT_FAN); }

// Whether two objects, in either order, make a pair the link button joins.
bool linkable(InteractiveObject* a, InteractiveObject* b) {
    // Tests one order of the pair, so each kind of link is written once. A drain tapped before an
    // open spout fails as (drain, spout) and passes when the last line tries (spout, drain).
    auto rule = [](InteractiveObject* x, InteractiveObject* y) {
        if (isEmitting(x) && isReceiving(y)) return true;
        // A switch joins with anything except another switch, so this line alone accepts kinds
        // that no other line here names.
        if (isKind(x, InteractiveObject::OT_SWITCH) && !isKind(y, InteractiveObject::OT_SWITCH)) return true;
        // Any spout type will do here, even one that neither isEmitting nor isReceiving accepts.
        // _toggleLink has a branch of its own for those.
        if (asSpout(x) != nullptr && isKind(y, InteractiveObject::OT_FLUID_CONVERTER)) return true;
        if (isEmitting(x) && isKind(y, InteractiveObject::OT_WATER_BALLOON)) return true;
        if (isReceiving(x) && isFan(y)) return true;
        if (isKind(x, InteractiveObject::OT_GENERATOR) && isReceiving(y)) return true;
        if (isKind(x, InteractiveObject::OT_GENERATOR) && isKind(y, InteractiveObject::OT_DOOR)) return true;
        // A tap on a goal selects the goal, not its doors: its doors take the link.
        if (isKind(x, InteractiveObject::OT_GENERATOR) && isKind(y, InteractiveObject::OT_PORTAL) &&
            !static_cast<Portal*>(y)->mDoors.empty()) {
            return true;
        }
        return false;
    };
    return rule(a, b) || rule(b, a);
}

}  // namespace

// Returns a pointer into the mObjectData vector, or null if the object has no record. Adding,
// erasing or reordering records can make the pointer invalid, so look it up again after any such
// step instead of keeping it.
Screen_Editor::ObjectData* Screen_Editor::_getObject(InteractiveObject* object) {
    for (ObjectData& data : mObjectData) {
        if (data.mObject == object) return &data;
    }
    return nullptr;
}

// The first record with the name wins. Links are stored as names, so two objects sharing a name
// would both answer to the same link, and this lookup would find just the earlier one.
Screen_Editor::ObjectData* Screen_Editor::_getObjectByName(const std::string& name) {
    for (ObjectData& data : mObjectData) {
        if (data.mObject != nullptr && name == data.mObject->getName()) return &data;
    }
    return nullptr;
}

// Hands out a full copy of the record, which _order needs because it erases the original before
// putting it back elsewhere. The index is not checked.
void Screen_Editor::_getObjectDataCopy(size_t index, ObjectData& out) const { out = mObjectData[index]; }

// The list is a copy of the goal's door pointers, so the caller can loop over it while records are
// being removed. Empty for null and for anything that is not a portal.
std::vector<InteractiveObject*> Screen_Editor::_madeWith(InteractiveObject* object) const {
    if (!isKind(object, InteractiveObject::OT_PORTAL)) return {};
    const std::vector<Door*>& doors = static_cast<Portal*>(object)->mDoors;
    return std::vector<InteractiveObject*>(doors.begin(), doors.end());
}

// The reverse of _madeWith, found by asking each record in turn whether it made this door. A door
// that no portal lists gives null and is then treated as an ordinary object that can be tapped and
// deleted by itself.
InteractiveObject* Screen_Editor::_madeBy(InteractiveObject* object) const {
    if (!isKind(object, InteractiveObject::OT_DOOR)) return nullptr;
    for (const ObjectData& data : mObjectData) {
        const std::vector<InteractiveObject*> made = _madeWith(data.mObject);
        if (std::find(made.begin(), made.end(), object) != made.end()) return data.mObject;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Selection

void Screen_Editor::selectObject(InteractiveObject* object, bool withGroup) {
    if (object == nullptr) {
        // mSelection holds the grab and start values, mSelectionOrder the order of selecting. Both
        // must hold the same objects, so whatever changes one has to change the other.
        mSelection.clear();
        mSelectionOrder.clear();
    } else {
        // The object itself first: the label names the first in the
        // selection, and that is the tapped one, not a group-mate.
        const bool wasSelected = mSelection.count(object) != 0;
        // A ghost has mSelectable off and is not added. Otherwise the object joins what is already
        // selected: a tap never replaces the selection, it adds to it.
        ObjectData* data = _getObject(object);
        if (data != nullptr && data->mSelectable) _addToSelection(object);
        if (withGroup) {
            // The state from before the object was added decides. With a group of A, B and C, a
            // first tap on A selects all three; a second tap on A drops B and C and leaves A
            // alone, so a single member can be edited.
            if (!wasSelected) {
                _selectGroupMembers(object);
            } else {
                _deselectGroupMembers(object);
            }
        }
    }
    // The turn gathered so far belonged to the old selection and its start angles, so it must not
    // carry over to the new one.
    mRotationAccum = 0.0f;
    _refreshWidgets();
}

// Selecting an object again keeps its place in the order but resets its stored values. The grab
// offset and start position begin at zero, and _handleCanvasEvent fills them in before they are
// used.
void Screen_Editor::_addToSelection(InteractiveObject* object) {
    if (mSelection.count(object) == 0) mSelectionOrder.push_back(object);
    mSelection[object] = SelectedObjData{Vector2(), Vector2(), object->getWorldAngle()};
}

// Every way of selecting (a tap, select all, a new object, a delete) ends
// here, so the toolbar follows the selection alike. Ghost with nothing
// selected shows the ghosts again, so it stays on while there are any.
void Screen_Editor::_refreshWidgets() {
    // Reads mSelectionOrder, so both containers have to be up to date before this runs. The limits
    // below match the early returns in the operations: exactly one for draw order and two or more
    // for grouping.
    _showHideLinkButton();
    const size_t n = mSelection.size();
    const bool ghosts = std::any_of(mObjectData.begin(), mObjectData.end(),
                                    [](const ObjectData& data) { return !data.mSelectable; });
    _setEnabled(W_DELETE, n >= 1);
    _setEnabled(W_GHOST, n >= 1 || ghosts);
    _setEnabled(W_TO_FRONT, n == 1);
    _setEnabled(W_TO_BACK, n == 1);
    _setEnabled(W_PATH_PIECES, n == 2);
    _setEnabled(W_DUPLICATE, n >= 1);
    _setEnabled(W_GROUP, n >= 2);
    _showHideObjectEdit();
    _updateObjectLabel();
}

void Screen_Editor::_showHideObjectEdit() { _setEnabled(W_EDIT_OBJECT, mSelection.size() == 1); }

// Adds the group-mates directly rather than through selectObject, which would treat each of them
// as a tap and toggle their groups in turn. The search goes on after the first match, so an object
// in several groups brings the mates from all of them. Ghosts stay out.
void Screen_Editor::_selectGroupMembers(InteractiveObject* object) {
    for (const std::set<InteractiveObject*>& group : mGroups) {
        if (group.count(object) == 0) continue;
        for (InteractiveObject* member : group) {
            if (member == object || mSelection.count(member) != 0) continue;
            ObjectData* data = _getObject(member);
            if (data != nullptr && data->mSelectable) _addToSelection(member);
        }
    }
}

// Takes the mates out of both containers but leaves the tapped object selected. The remaining
// objects keep their order, so the label and the link roles still follow the order of tapping.
void Screen_Editor::_deselectGroupMembers(InteractiveObject* object) {
    for (const std::set<InteractiveObject*>& group : mGroups) {
        if (group.count(object) == 0) continue;
        for (InteractiveObject* member : group) {
            if (member == object) continue;
            mSelection.erase(member);
            mSelectionOrder.erase(std::remove(mSelectionOrder.begin(), mSelectionOrder.end(), member),
                                  mSelectionOrder.end());
        }
    }
}

void Screen_Editor::_updateObjectLabel() {
    Widget* widget = mWidgetMgr->getWidget(W_LABEL);
    // The type tag is checked before the static_cast below, so a layout with no label, or with
    // another widget under that id, leaves the text alone.
    if (widget == nullptr || widget->mWidgetType != Quendal::WT_LABEL) return;
    std::string text;
    // With a selection the number counts the selected objects; with none it counts all the records
    // in the level, so the same brackets mean two different things.
    if (!mSelectionOrder.empty()) {
        text = std::string(mSelectionOrder.front()->getName()) + " [" + std::to_string(mSelection.size()) + "]";
    } else {
        text = "No Selection [" + std::to_string(mObjectData.size()) + "]";
    }
    static_cast<Quendal::Widget_Label*>(widget)->setText(text);
}

// Starts from empty so that the order follows the records, not earlier taps. Ghosts are passed
// over, and groups need no handling because their members have records of their own.
void Screen_Editor::_selectAll() {
    mSelection.clear();
    mSelectionOrder.clear();
    for (const ObjectData& data : mObjectData) {
        if (data.mSelectable) _addToSelection(data.mObject);
    }
    mRotationAccum = 0.0f;
    _refreshWidgets();
}

// Searches from the end of the records, where _order puts an object brought to the front, so the
// topmost one under the point wins. Given an object in "after", the search starts just below it,
// which lets a caller step down through a stack. Returns whether anything was selected.
bool Screen_Editor::selectObject(Vector2 point, InteractiveObject* after) {
    auto hit = [&point](InteractiveObject* object) {
        // An object without collision shapes could never be hit by a shape test, so its bounding
        // box stands in.
        if (object->mWorldShapes.empty()) return object->mBoundingBox.contains(point);
        int shape = -1;
        for (size_t i = 0; i < object->mWorldShapes.size(); ++i) {
            // The vacuum shape is no part of the body to tap: a point that lies in that shape
            // alone falls through to whatever is underneath.
            if (int(i) == object->mVacuumShapeIndex) continue;
            if (object->shapeContains(point, int(i))) {
                shape = int(i);
                break;
            }
        }
        return shape >= 0;
    };
    int start = int(mObjectData.size()) - 1;
    // If "after" has no record, the start stays at the top. If it is the lowest record, the start
    // is -1, the first pass does nothing and the second begins again from the top.
    if (after != nullptr) {
        for (size_t i = 0; i < mObjectData.size(); ++i) {
            if (mObjectData[i].mObject == after) start = int(i) - 1;
        }
    }
    // An object the world makes with another (a goal's door) answers for
    // its maker.
    auto selectable = [this](const ObjectData& data) -> InteractiveObject* {
        // Null means "keep looking", not "stop": a ghost, or a door whose goal is a ghost, lets
        // the tap through to the objects below it.
        if (!data.mSelectable) return nullptr;
        InteractiveObject* maker = _madeBy(data.mObject);
        if (maker == nullptr) return data.mObject;
        const ObjectData* makerData = _getObject(maker);
        return makerData != nullptr && makerData->mSelectable ? maker : nullptr;
    };
    InteractiveObject* found = nullptr;
    // The second pass wraps round to the top. With records 0, 1 and 2 all under the point and
    // "after" at 1, the first pass tries 0; only if that is refused does the second try 2, then 1,
    // then 0.
    for (int pass = 0; pass < (after != nullptr ? 2 : 1) && found == nullptr; ++pass) {
        for (int i = pass == 0 ? start : int(mObjectData.size()) - 1; i >= 0; --i) {
            const ObjectData& data = mObjectData[size_t(i)];
            if (!hit(data.mObject)) continue;
            found = selectable(data);
            if (found != nullptr) break;
        }
    }
    // A tap that finds nothing passes null and so clears the selection.
    selectObject(found, found != nullptr);
    return found != nullptr;
}

Color Screen_Editor::_getObjectHilightColor(InteractiveObject* object) const {
    for (size_t i = 0; i < mGroups.size(); ++i) {
        // The first group that holds the object sets the colour. There are four colours, taken in
        // turn, so groups 0 and 4 look the same. An object in no group is marked green.
        if (mGroups[i].count(object) != 0) return mGroupColors[i % 4];
    }
    return Color::Green;
}

// ---------------------------------------------------------------------------
// Moving and twisting

void Screen_Editor::_placeObject(InteractiveObject* object, const Vector2& position, float angle, bool force) {
    // The old place and angle must be read before anything is set, since _moveMadeWith works out
    // the shift from the difference.
    const Vector2 from = object->getWorldPosition();
    const float fromAngle = object->getWorldAngle();
    object->setLocalPosition(position);
    // Constraints and shape are brought up to date after the position and again after the angle,
    // so the turn starts from a place the constraints have already accepted.
    object->_applyConstraints();
    object->_updateGlobalShape(force);
    object->setLocalAngle(angle);
    object->_applyConstraints();
    object->_updateGlobalShape(force);
    // The doors follow where the object ended up, not where it was asked to go, because the
    // constraints may have changed both position and angle.
    _moveMadeWith(object, from, fromAngle);
}

// A goal's doors stand where the goal put them when it was made: they move
// and turn with it, or the view shows them left behind where the next load
// will not put them.
void Screen_Editor::_moveMadeWith(InteractiveObject* object, const Vector2& from, float fromAngle) {
    const float turn = object->getWorldAngle() - fromAngle;
    for (InteractiveObject* made : _madeWith(object)) {
        // Takes the door's old offset from its goal, turns it by as much as the goal turned, and
        // adds it to the goal's new place. A door at (0, 5) beside a goal moved from (0, 0) to
        // (10, 0) without a turn lands at (10, 5).
        made->setLocalPosition(object->getWorldPosition() + Quendal::Node::rotate(made->getWorldPosition() - from, turn));
        made->setLocalAngle(made->getWorldAngle() + turn);
        made->_applyConstraints();
        made->_updateGlobalShape(true);
    }
}

// Half a grid cell per axis.
Vector2 Screen_Editor::_snapPosition(const Vector2& p) const {
    // The point comes back unchanged when snapping is off, and also when there is no world or grid
    // to take a step from. A cell 4 wide gives steps of 2.
    if (!mSnap || mWorld == nullptr || mWorld->mGrid == nullptr) return p;
    const Vector2 step(mWorld->mGrid->mCellWidthAbs * 0.5f, mWorld->mGrid->mCellHeightAbs * 0.5f);
    return Geometry::snapPosition(p, step, true);
}

// Makes the present place and angle the base for the next twist. Called when a gesture changes
// between dragging and pinching, since the values stored earlier no longer match where the objects
// are.
void Screen_Editor::_updateSelectionOriginalValues() {
    for (auto& [object, selected] : mSelection) {
        selected.mStartPosition = object->getWorldPosition();
        selected.mStartAngle = object->getWorldAngle();
    }
}

void Screen_Editor::_handleCanvasEvent(const Widget::WidgetActionRet& ret) {
    // While a batch is laying objects, its steps rely on the selection and the stored positions,
    // so a gesture must not change them.
    if (mBatchMode != BM_IDLE) return;
    auto* canvas = dynamic_cast<Quendal::Widget_Canvas*>(mWidgetMgr->getWidget(W_CANVAS));
    const int event = ret.valInt1;
    if (event == Quendal::Widget_Canvas::CE_TAP) {
        // Passes no "after", so a tap takes the topmost object under the finger, even if that one
        // is already selected.
        selectObject(_cameraScreenToWorld(Vector2(ret.valFloat1, ret.valFloat2), mCameraPos, mCameraSize), nullptr);
        return;
    }
    // With nothing selected, the same gestures move the camera instead. The return also guarantees
    // that the divisions by the selection's size below never divide by zero.
    if (mSelection.empty()) {
        _camera(ret);
        return;
    }
    if (canvas == nullptr || canvas->mFinger == nullptr) return;
    const Vector2 finger = _cameraScreenToWorld(canvas->mFinger->position, mCameraPos, mCameraSize);
    if (event == Quendal::Widget_Canvas::CE_DOWN) {
        Vector2 sum;
        for (auto& [object, selected] : mSelection) {
            // Every object remembers its distance from the finger and the whole selection
            // remembers that of its centroid. Together they let a drag place each object from the
            // finger's position alone, with no error building up from step to step.
            selected.mGrabOffset = object->getWorldPosition() - finger;
            selected.mStartPosition = object->getWorldPosition();
            selected.mStartAngle = object->getWorldAngle();
            sum += object->getWorldPosition();
        }
        mRotationAccum = 0.0f;
        mGrabCentroidOffset = sum * (1.0f / float(mSelection.size())) - finger;
    } else if (event == Quendal::Widget_Canvas::CE_DRAG) {
        // The first drag after a pinch. The twist has moved the objects, so the old offsets no
        // longer fit and using them would make the selection jump; they are measured again from
        // the present places.
        if (mRotated) {
            mRotated = false;
            _updateSelectionOriginalValues();
            Vector2 sum;
            for (auto& [object, selected] : mSelection) sum += object->getWorldPosition();
            for (auto& [object, selected] : mSelection) selected.mGrabOffset = object->getWorldPosition() - finger;
            mGrabCentroidOffset = sum * (1.0f / float(mSelection.size())) - finger;
        }
        // The centroid is snapped, not each object, so the objects keep their distances from one
        // another however the grid falls.
        const Vector2 target = _snapPosition(finger + mGrabCentroidOffset);
        for (auto& [object, selected] : mSelection) {
            const Vector2 from = object->getWorldPosition();
            // Takes the centroid's offset out and puts the object's own in. With the finger at 1,
            // the centroid at 3 and an object at 5, the offsets are 2 and 4. Move the finger to 2
            // without snapping: the target is 4 and the object goes to 4 - 2 + 4 = 6.
            object->setLocalPosition(target - mGrabCentroidOffset + selected.mGrabOffset);
            object->_applyConstraints();
            object->_updateGlobalShape(true);
            // A drag does not turn anything, so the present angle goes in as the old one and the
            // doors are shifted only.
            _moveMadeWith(object, from, object->getWorldAngle());
        }
    } else if (event == Quendal::Widget_Canvas::CE_PINCH && canvas->mSecondFinger != nullptr) {
        // The first pinch after a drag fixes the start values once. Later pinch events turn from
        // that base, not from the result of the one before.
        if (!mRotated) {
            mRotated = true;
            _updateSelectionOriginalValues();
        }
        // Screen y runs down: a turn that is counter-clockwise on screen is clockwise in the level.
        mRotationAccum += Geometry::rotationStep(canvas->mSecondFinger->lastPosition - canvas->mFinger->lastPosition,
                                                 canvas->mSecondFinger->position - canvas->mFinger->position);
        // The running sum itself stays unsnapped. If it were snapped, turns smaller than one snap
        // step would be lost each time and a slow twist would never move anything.
        const float r = mSnap ? Geometry::snapAngle(mRotationAccum) : mRotationAccum;
        if (mSelection.size() == 1) {
            auto& [object, selected] = *mSelection.begin();
            // A single object snaps its final angle, so it lands on a snapped direction even if it
            // started off one. Several objects snap the turn instead, which keeps their angles
            // relative to one another.
            const float angle = mSnap ? Geometry::snapAngle(selected.mStartAngle + mRotationAccum)
                                      : selected.mStartAngle + mRotationAccum;
            const float fromAngle = object->getWorldAngle();
            object->setLocalAngle(angle);
            object->_applyConstraints();
            object->_updateGlobalShape(true);
            _moveMadeWith(object, object->getWorldPosition(), fromAngle);
            return;
        }
        Vector2 centre;
        // The centre comes from the start positions. Taken from the present ones, it would drift
        // as the constraints and rounding shift the objects during the twist.
        for (auto& [object, selected] : mSelection) centre += selected.mStartPosition;
        centre = centre * (1.0f / float(mSelection.size()));
        for (auto& [object, selected] : mSelection) {
            _placeObject(object, centre + Quendal::Node::rotate(selected.mStartPosition - centre, r),
                         selected.mStartAngle + r, true);
        }
    }
}

// ---------------------------------------------------------------------------
// Groups, ghosts, snapping

void Screen_Editor::_toggleGroup() {
    // One button both groups and ungroups. Every group lying wholly inside the selection is taken
    // apart; if there was one, nothing else happens. So with A, B and C selected and a group of A
    // and B, the first press removes that group and a second press groups all three.
    if (mSelection.size() < 2) return;
    bool removed = false;
    for (size_t i = 0; i < mGroups.size();) {
        Logger::printf(kScreenEditorEditingTag, Logger::SEV_DEBUG, "checking group with [%d] objects\n",
                       int(mGroups[i].size()));
        // A group of members kept unread alone is none the selection can take apart.
        const bool all = !mGroups[i].empty() &&
                         std::all_of(mGroups[i].begin(), mGroups[i].end(),
                                     [this](InteractiveObject* member) { return mSelection.count(member) != 0; });
        if (all) {
            Logger::printf(kScreenEditorEditingTag, Logger::SEV_DEBUG, "removing group with [%d] objects\n",
                           int(mGroups[i].size()));
            _eraseGroup(i);
            removed = true;
            // Erasing moved the later groups down by one, so the walk starts again rather than
            // trust the old index.
            i = 0;
            continue;
        }
        ++i;
    }
    if (removed) return;
    std::set<InteractiveObject*> created;
    for (auto& [object, selected] : mSelection) {
        // An object leaves its old groups before joining the new one. With a group of A, B and C,
        // grouping C and D leaves A and B in the old group and makes a second one of C and D.
        for (std::set<InteractiveObject*>& group : mGroups) {
            if (group.erase(object) != 0)
                Logger::printf(kScreenEditorEditingTag, Logger::SEV_DEBUG, "removing object from group.\n");
        }
        created.insert(object);
    }
    _dropEmptyGroups();
    mGroups.push_back(created);
    // mKeptGroupMembers runs parallel to mGroups, index for index. The resize gives the new group
    // an empty entry, which has to come after the push so that the two lengths match.
    mKeptGroupMembers.resize(mGroups.size());
    Logger::printf(kScreenEditorEditingTag, Logger::SEV_DEBUG, "created new group with [%d] objects\n",
                   int(created.size()));
}

// A group goes only when it has neither loaded members nor members kept unread. One whose loaded
// members were all deleted but which still has unread ones stays, so those keep their group.
void Screen_Editor::_dropEmptyGroups() {
    mKeptGroupMembers.resize(mGroups.size());
    // Runs from the end because erasing shifts only the later entries, which have already been
    // checked.
    for (size_t i = mGroups.size(); i-- > 0;) {
        if (mGroups[i].empty() && mKeptGroupMembers[i].empty()) _eraseGroup(i);
    }
}

// Removes the same index from both parallel lists; erasing from one alone would hand each later
// group the unread members of its neighbour. The index must be a valid one in mGroups.
void Screen_Editor::_eraseGroup(size_t index) {
    mKeptGroupMembers.resize(mGroups.size());
    mGroups.erase(mGroups.begin() + ptrdiff_t(index));
    mKeptGroupMembers.erase(mKeptGroupMembers.begin() + ptrdiff_t(index));
}

void Screen_Editor::_toggleGhost() {
    // With nothing selected, the button brings back every ghost at once, as a ghost cannot be
    // tapped to be picked out singly.
    if (mSelection.empty()) {
        for (ObjectData& data : mObjectData) data.mSelectable = true;
        _refreshWidgets();
        return;
    }
    for (auto& [object, selected] : mSelection) {
        if (ObjectData* data = _getObject(object)) data->mSelectable = false;
    }
    // Ghosts must not stay selected, or they could still be moved and deleted. Clearing the
    // selection also refreshes the toolbar, which keeps the ghost button on.
    selectObject(nullptr, false);
}

void Screen_Editor::_toggleSnap() {
    // The setting changes even if the button is absent; what follows only swaps the picture.
    mSnap = !mSnap;
    Widget* widget = mWidgetMgr->getWidget(W_SNAP);
    if (widget == nullptr || widget->mWidgetType != Quendal::WT_PUSH_BUTTON) return;
    auto* button = static_cast<Quendal::Widget_PushButton*>(widget);
    button->mNormalTexture = Quendal::TextureManager::getManager()->getTexture(
        mSnap ? "/Tovik/Textures/editor_snap_on.webp" : "/Tovik/Textures/editor_snap_off.webp");
}

// ---------------------------------------------------------------------------
// Deleting and draw order

void Screen_Editor::_deleteSelection() {
    // Works from a copy, because the selection is cleared on the next line and removing a record
    // also edits mSelectionOrder.
    std::vector<InteractiveObject*> doomed(mSelectionOrder.begin(), mSelectionOrder.end());
    selectObject(nullptr, false);
    for (InteractiveObject* object : doomed) removeObject(object);
    // Run again for its refresh: the count in the label and the state of the ghost button depend
    // on the records, which have changed since the first call.
    selectObject(nullptr, false);
}

// What the world makes with an object goes with it, and only with it: the
// next load makes it again for its maker, and a level whose goal lost its
// door would be won at once.
void Screen_Editor::removeObject(InteractiveObject* object) {
    // Taken already, with its maker: the pointer may be stale.
    if (_getObject(object) == nullptr) return;
    if (InteractiveObject* maker = _madeBy(object)) {
        Logger::printf(kScreenEditorEditingTag, Logger::SEV_INFO, "level editor: %s goes only with %s\n",
                       object->getName(), maker->getName());
        return;
    }
    // The doors go first, while the goal that lists them is still there to be asked.
    for (InteractiveObject* made : _madeWith(object)) _removeRecord(made);
    _removeRecord(object);
}

// Takes one object out of everything that knows it: links by name, links by pointer, the world's
// list, groups, selection and records. A new kind of link needs its own clean-up here.
// removeObject decides what may go; this does not ask again.
void Screen_Editor::_removeRecord(InteractiveObject* object) {
    ObjectData* record = _getObject(object);
    if (record == nullptr || mWorld == nullptr) return;
    // A copy, since the name is compared throughout the loop below and must not depend on storage
    // that belongs to the object being removed.
    const std::string name = object->getName();
    mDeletedNames.insert(name);
    for (ObjectData& other : mObjectData) {
        if (&other == record) continue;
        auto& links = other.mSpoutConnections;
        auto it = std::find_if(links.begin(), links.end(), [&name](const SpoutConnection& c) { return c.mName == name; });
        if (it != links.end()) {
            links.erase(it);
            // The remaining links share the chance equally: of three at a third each, removing one
            // leaves two at 0.5. With none left the loop does not run, so nothing is divided by
            // zero.
            for (SpoutConnection& c : links) c.mProbability = 1.0f / float(links.size());
        }
        other.mConnectedObjects.erase(name);
        // A rider of a deleted plank rides nothing: left, the name would
        // hang the next object of that name on it.
        const Quendal::Property* parent = other.mProperties.getValueForKey("Parent");
        if (parent != nullptr && LevelFileModel::nodeName(parent->asString()) == name) {
            other.mProperties.removeValueForKey("Parent");
        }
    }
    // Every link another object holds to this one goes with it, so that
    // neither the save nor the link marks meet a deleted object.
    for (const ObjectData& other : mObjectData) {
        InteractiveObject* o = other.mObject;
        if (o == object) continue;
        if (Spout* spout = asSpout(o)) {
            if (static_cast<InteractiveObject*>(spout->mConverter) == object) spout->mConverter = nullptr;
            // A spout can hold both a converter and generators, so the two are checked one after
            // the other. The branches that follow exclude each other because every object has one
            // type.
            if (isKind(object, InteractiveObject::OT_GENERATOR)) spout->removeGenerator(static_cast<Generator*>(object));
        } else if (isKind(o, InteractiveObject::OT_DOOR) && isKind(object, InteractiveObject::OT_GENERATOR)) {
            static_cast<Door*>(o)->removeGenerator(static_cast<Generator*>(object));
        } else if (isKind(o, InteractiveObject::OT_GENERATOR) && isKind(object, InteractiveObject::OT_DOOR)) {
            static_cast<Generator*>(o)->removeDoor(static_cast<Door*>(object));
        } else if (isKind(o, InteractiveObject::OT_FAN) && asSpout(object) != nullptr) {
            if (static_cast<Fan*>(o)->mConnectedDrain == asSpout(object)) static_cast<Fan*>(o)->connectDrain(nullptr);
        } else if (isKind(o, InteractiveObject::OT_WATER_BALLOON) && asSpout(object) != nullptr) {
            auto* balloon = static_cast<WaterBalloon*>(o);
            if (balloon->getAttachedSpout() == asSpout(object)) balloon->attachToSpout(nullptr);
        }
    }
    if (isKind(object, InteractiveObject::OT_GENERATOR)) {
        auto* generator = static_cast<Generator*>(object);
        // The list is copied so that the loop does not depend on what removeGenerator does to the
        // generator's own list of doors.
        const std::vector<Door*> doors = generator->mDoors;
        for (Door* door : doors) door->removeGenerator(generator);
        generator->mDoors.clear();
    }
    // mWorld->mObjects and mObjectData describe the same objects, so the object leaves both.
    auto& objects = mWorld->mObjects;
    objects.erase(std::remove(objects.begin(), objects.end(), object), objects.end());
    for (std::set<InteractiveObject*>& group : mGroups) group.erase(object);
    _dropEmptyGroups();
    mSelection.erase(object);
    mSelectionOrder.erase(std::remove(mSelectionOrder.begin(), mSelectionOrder.end(), object), mSelectionOrder.end());
    // The index comes from the pointer's distance to the start of the vector. That holds because
    // nothing above has added or removed a record; after the erase on the next line, the pointer
    // must not be used.
    const size_t index = size_t(record - mObjectData.data());
    mObjectData.erase(mObjectData.begin() + ptrdiff_t(index));
    // The objects kept unread stay between the objects they were read
    // between: their order among the goals names the goals' doors.
    for (LevelFileModel::KeptObject& kept : mWorld->mUnloadedObjects) {
        // Records after the deleted one move down by one, and so does an unread object placed
        // after it. When index 2 is deleted, place 5 becomes 4 while place 2 stays.
        if (kept.place > index) --kept.place;
    }
    // Comes last, when the lists above have let go of the object and nothing in this method needs
    // it any more.
    mWorld->_forgetObject(object);
}

void Screen_Editor::_order(bool toFront) {
    if (mSelection.size() != 1 || mWorld == nullptr) return;
    InteractiveObject* object = mSelection.begin()->first;
    ObjectData* record = _getObject(object);
    if (record == nullptr) return;
    ObjectData copy;
    const size_t index = size_t(record - mObjectData.data());
    const size_t count = mObjectData.size();
    // The record has to be copied out before the erase, as the pointer to it refers into the
    // vector being changed.
    _getObjectDataCopy(index, copy);
    mObjectData.erase(mObjectData.begin() + ptrdiff_t(index));
    auto& objects = mWorld->mObjects;
    objects.erase(std::remove(objects.begin(), objects.end(), object), objects.end());
    // The end of the lists is the front. Both lists get the same move, so that taps, which search
    // the records from the end, agree with the order of the world's objects.
    if (toFront) {
        mObjectData.push_back(copy);
        objects.push_back(object);
    } else {
        mObjectData.insert(mObjectData.begin(), copy);
        objects.insert(objects.begin(), object);
    }
    // The objects kept unread keep their neighbours, as the moved object
    // leaves them: those at either end stay there.
    for (LevelFileModel::KeptObject& kept : mWorld->mUnloadedObjects) {
        // With 5 records and index 1 sent to the front, place 3 becomes 2 and place 5 stays at the
        // end.
        if (toFront && kept.place > index && kept.place < count) --kept.place;
        // The mirror case: with index 3 sent to the back, place 2 becomes 3 and place 0 stays at
        // the start.
        if (!toFront && kept.place > 0 && kept.place <= index) ++kept.place;
    }
}

// ---------------------------------------------------------------------------
// Links

void Screen_Editor::_showHideLinkButton() {
    bool enabled = false;
    if (mSelectionOrder.size() == 2) enabled = linkable(mSelectionOrder[0], mSelectionOrder[1]);
    _setEnabled(W_LINK, enabled);
}

void Screen_Editor::_toggleLink() {
    // The same test as for the button, repeated so that a call from elsewhere cannot reach the
    // casts below with a pair that does not fit.
    if (mSelectionOrder.size() != 2 || !linkable(mSelectionOrder[0], mSelectionOrder[1])) return;
    InteractiveObject *receiving = nullptr, *emitting = nullptr, *theSwitch = nullptr, *converter = nullptr,
                      *balloon = nullptr, *fan = nullptr, *generator = nullptr, *door = nullptr, *goal = nullptr;
    // Sorts the pair into roles, so the code below need not care which object was tapped first.
    for (InteractiveObject* o : mSelectionOrder) {
        if (isReceiving(o)) receiving = o;
        if (isEmitting(o)) emitting = o;
        if (isKind(o, InteractiveObject::OT_SWITCH)) theSwitch = o;
        if (isKind(o, InteractiveObject::OT_FLUID_CONVERTER)) converter = o;
        if (isKind(o, InteractiveObject::OT_WATER_BALLOON)) balloon = o;
        if (isFan(o)) fan = o;
        if (isKind(o, InteractiveObject::OT_GENERATOR)) generator = o;
        if (isKind(o, InteractiveObject::OT_DOOR)) door = o;
        if (isKind(o, InteractiveObject::OT_PORTAL)) goal = o;
    }
    // A receiving spout with a converter matches two branches. This set marks the pair as done;
    // without it the converter branch would toggle the link a second time and undo it.
    std::set<InteractiveObject*> handledWithConverter;
    if (receiving != nullptr) {
        Spout* r = asSpout(receiving);
        ObjectData* record = _getObject(receiving);
        for (InteractiveObject* x : mSelectionOrder) {
            if (x == receiving) continue;
            if (x == converter) {
                auto* c = static_cast<FluidConverter*>(x);
                // A spout has room for one converter, so linking another replaces the one before,
                // while pressing again with the same one removes it.
                r->mConverter = r->mConverter == c ? nullptr : c;
                handledWithConverter.insert(receiving);
            } else if (isEmitting(x) && record != nullptr) {
                // The link is kept in the receiver's record under the sender's name, not in either
                // object. _removeRecord therefore has to look for it by name.
                auto& links = record->mSpoutConnections;
                auto it = std::find_if(links.begin(), links.end(),
                                       [x](const SpoutConnection& c) { return c.mName == x->getName(); });
                if (it != links.end()) {
                    links.erase(it);
                } else {
                    links.push_back({x->getName(), 1.0f});
                }
                // Every change shares the chance out equally again: one sender has 1, a second
                // makes it 0.5 each.
                for (SpoutConnection& c : links) c.mProbability = 1.0f / float(links.size());
            } else if (x == fan) {
                auto* f = static_cast<Fan*>(x);
                f->connectDrain(f->mConnectedDrain == r ? nullptr : r);
            } else if (x == generator) {
                auto* g = static_cast<Generator*>(x);
                // removeGenerator reports whether there was a link to remove, so one line serves
                // as both check and toggle.
                if (!r->removeGenerator(g)) r->addGenerator(g, true);
            }
        }
    }
    if (theSwitch != nullptr) {
        ObjectData* record = _getObject(theSwitch);
        if (record == nullptr) return;
        for (InteractiveObject* x : mSelectionOrder) {
            if (x == theSwitch) continue;
            // erase returns the number of names removed; 0 means there was no link yet, so the
            // name goes in.
            if (record->mConnectedObjects.erase(x->getName()) == 0) record->mConnectedObjects.insert(x->getName());
        }
    } else if (converter != nullptr) {
        auto* c = static_cast<FluidConverter*>(converter);
        for (InteractiveObject* x : mSelectionOrder) {
            Spout* s = asSpout(x);
            // Reaches the spouts that did not go through the receiving branch, whatever their
            // type.
            if (s == nullptr || handledWithConverter.count(x) != 0) continue;
            s->mConverter = s->mConverter == c ? nullptr : c;
        }
    } else if (emitting != nullptr && balloon != nullptr) {
        auto* b = static_cast<WaterBalloon*>(balloon);
        // A balloon hangs on one spout. If it is attached to any spout, even one that is not
        // selected, this press frees it; the next press attaches it to the selected one.
        b->attachToSpout(b->getAttachedSpout() != nullptr ? nullptr : asSpout(emitting));
    } else if (door != nullptr && generator != nullptr) {
        auto* d = static_cast<Door*>(door);
        auto* g = static_cast<Generator*>(generator);
        if (!d->removeGenerator(g)) d->addGenerator(g);
    } else if (goal != nullptr && generator != nullptr) {
        _toggleGoalLink(static_cast<Portal*>(goal), static_cast<Generator*>(generator));
    }
}

// A generator lighting any of the goal's doors lets go of them all;
// otherwise it lights the door that has the fewest generators.
void Screen_Editor::_toggleGoalLink(Portal* goal, Generator* generator) {
    bool removed = false;
    // The call stands to the left of the "or" on purpose: the other way round, the first success
    // would skip the call for the remaining doors and leave the generator linked to them.
    for (Door* d : goal->mDoors) removed = d->removeGenerator(generator) || removed;
    // The check for an empty list also guards front() on the next line.
    if (removed || goal->mDoors.empty()) return;
    Door* fewest = goal->mDoors.front();
    for (Door* d : goal->mDoors) {
        // The strict comparison lets the earliest door win a tie: with 2, 1 and 1 generators, the
        // second door gets it.
        if (d->getGenerators().size() < fewest->getGenerators().size()) fewest = d;
    }
    fewest->addGenerator(generator);
}

// ---------------------------------------------------------------------------
// Duplicating and path pieces

void Screen_Editor::_paste() {
    if (mSelection.empty()) return;
    mBatchMode = BM_DUPLICATE;
    // The four lists run in parallel: entry i in each describes the same copy. An object that is
    // skipped below must be left out of all of them.
    mBatchPositions.clear();
    mBatchAngles.clear();
    mBatchFiles.clear();
    mBatchSources.clear();
    for (InteractiveObject* object : mSelectionOrder) {
        ObjectData* data = _getObject(object);
        if (data == nullptr) continue;
        // The game makes these itself (a portal's door, a track along a
        // path): a copy would get a fresh name, escape the save's rule for
        // them, and be written without its file.
        if (LevelFileModel::isSkipped(object->getName(), data->mFilename)) {
            Logger::printf(kScreenEditorEditingTag, Logger::SEV_DEBUG,
                           "level editor: %s is the game's own; not duplicated\n", object->getName());
            continue;
        }
        // The copy stands 4 units to the right of and 4 below its source, so it does not hide it:
        // (10, 10) gives (14, 6).
        mBatchPositions.push_back(object->getWorldPosition() + Vector2(4.0f, -4.0f));
        mBatchAngles.push_back(object->getLocalAngle());
        mBatchFiles.push_back(data->mFilename);
        mBatchSources.push_back(object);
    }
    // Cleared before copying, since every new copy is added to the selection; at the end the
    // copies are selected and the originals are not.
    selectObject(nullptr, false);
    mBatchDone = false;
    mBatchIndex = 0;
    // One copy after another from here, not each from the one before: the
    // new object's callback places it and moves the batch on, and a chain of
    // those would take the stack's depth with it for every object copied.
    while (!mBatchDone && size_t(mBatchIndex) < mBatchFiles.size()) {
        const int copying = mBatchIndex;
        addObject(mBatchFiles[size_t(copying)]);
        // No copy made and no end of the batch said: nothing would move it on.
        if (mBatchIndex == copying) ++mBatchIndex;
    }
    mBatchDone = true;
}

// Handles one new object in a running batch: places it at the entry mBatchIndex points to and
// moves the index on. In a path batch, -1 means the first piece has just arrived and the row is
// still to be worked out; from 0 on, the positions are known.
void Screen_Editor::_continueBatch(InteractiveObject* object) {
    if (mBatchMode == BM_PATH) {
        if (mBatchIndex == -1) {
            _pressTrack(object);
        } else if (mBatchIndex >= 0 && size_t(mBatchIndex) < mBatchPositions.size()) {
            selectObject(object, true);
            _placeObject(object, mBatchPositions[size_t(mBatchIndex)], mPathAngle, false);
            ++mBatchIndex;
        }
        return;
    }
    // An object that arrives outside the batch's range is left where it was made.
    if (mBatchIndex < 0 || size_t(mBatchIndex) >= mBatchPositions.size()) return;
    const size_t i = size_t(mBatchIndex);
    selectObject(object, true);
    _placeObject(object, mBatchPositions[i], mBatchAngles[i], false);
    // Both records are looked up now, after the new object was added, because the vector may have
    // moved in memory since the batch began. A source without a record leaves the copy with its
    // own properties.
    ObjectData* source = _getObject(mBatchSources[i]);
    ObjectData* record = _getObject(object);
    if (source != nullptr && record != nullptr) record->mProperties = source->mProperties;
    ++mBatchIndex;
}

void Screen_Editor::_pressTrack(InteractiveObject* firstPiece) {
    // Nothing laid means nothing left behind: the first piece, already in
    // the level, goes again.
    auto stop = [this, firstPiece](const char* why) {
        Logger::printf(kScreenEditorEditingTag, Logger::SEV_ERROR, "level editor: no path pieces laid: %s\n", why);
        removeObject(firstPiece);
        mBatchPositions.clear();
        mBatchIndex = 0;
        mBatchDone = true;
    };
    // The two ends must still be the whole selection, so this has to be read before the first
    // piece is selected further down.
    if (mSelectionOrder.size() != 2) return stop("two objects are not selected");
    InteractiveObject* s = mSelectionOrder[0];
    InteractiveObject* e = mSelectionOrder[1];
    // Makes s the left end, so the angle worked out below lies between straight down and straight
    // up.
    if (e->getWorldPosition().X < s->getWorldPosition().X) std::swap(s, e);
    const Vector2 d = s->getWorldPosition() - e->getWorldPosition();
    // Pieces are laid 0.1 closer together than their sprite is wide, so that neighbours overlap a
    // little: a sprite of 2.1 gives a step of 2.
    const float w = firstPiece->getSpriteWorldSizeAt(0).X - 0.1f;
    const float length = d.length();
    // A piece no wider than the gap between pieces, or two ends at one point,
    // would lay pieces without end or none at all. A sprite of 0.1 on some
    // other grid leaves w a rounding error above 0, which would still mean
    // millions of pieces: anything under a thousandth counts as no width.
    if (!(w > 1e-3f)) return stop("the piece has no width");
    if (!(length > 0.0f)) return stop("both ends are at one point");
    // The angle points from S towards E, which is -d: for a vertical pair
    // that is up when E is above S.
    mPathAngle = d.X != 0.0f ? std::atan(d.Y / d.X) : (d.Y < 0.0f ? 1.5707964f : -1.5707964f);
    // Together these round the length to the nearest whole number of steps, but to no fewer than
    // one. With w = 2, a length of 10.5 counts 6, has 0.5 left over and gives 5; a length of 11.5
    // has 1.5 left over and keeps 6.
    const int count = int(length / w) + 1;
    const float rest = std::fmod(length, w);
    const int n = (rest < w / 2.0f && count > 1) ? count - 1 : count;
    if (n > kMaxPathPieces) {
        _notice("No path pieces laid: the row would take " + std::to_string(n) + " pieces, more than " +
                std::to_string(kMaxPathPieces));
        return stop("the row is too long");
    }
    // A steep row that runs downwards is turned half round and started from its other end, so
    // steep rows run upwards whichever end was tapped first. From (0, 10) to (1, 0) the angle is
    // about -1.47; it becomes 1.67 and the row starts at (1, 0).
    if (std::fabs(d.Y) > std::fabs(d.X) && mPathAngle < 0.0f) {
        mPathAngle += 3.1415927f;
        std::swap(s, e);
    }
    for (InteractiveObject* end : {s, e}) {
        end->setLocalAngle(mPathAngle);
        end->_applyConstraints();
        end->_updateGlobalShape(false);
    }
    mBatchDone = false;
    mBatchIndex = 0;
    mBatchPositions.clear();
    const Vector2 step(std::cos(mPathAngle), std::sin(mPathAngle));
    const Vector2 start = s->getWorldPosition();
    // The first position lies one step from s, and the last is meant for e. With s at 0, w = 2 and
    // n = 5, the positions are 2, 4, 6, 8 and 10.
    for (int i = 0; i < n; ++i) mBatchPositions.push_back(start + step * (w * float(i + 1)));
    selectObject(firstPiece, true);
    _placeObject(firstPiece, mBatchPositions[0], mPathAngle, false);
    // Has to be set before the first addObject below: each new piece takes the position at this
    // index, and position 0 is already used by the first piece.
    mBatchIndex = 1;
    // Adds n - 2 pieces for the positions between the first piece and the end. With n = 5 these
    // are the three at 4, 6 and 8.
    for (int i = 1; i < n - 1; ++i) addObject("/Tovik/Objects/path_" + mPathKind + "_mid.hs");
    // The end object moves to meet the last step, because the row was rounded to whole steps: with
    // a length of 10.5 and w = 2 it is pulled in to 10. A row of a single piece leaves it where it
    // is.
    if (n > 1) {
        e->setLocalPosition(mBatchPositions[size_t(n - 1)]);
        e->_applyConstraints();
        e->_updateGlobalShape(false);
    }
    mBatchDone = true;
}

// ---------------------------------------------------------------------------
// Object editing and paths

void Screen_Editor::_editObject() {
    if (mSelection.size() != 1) return;
    InteractiveObject* object = mSelection.begin()->first;
    ObjectData* data = _getObject(object);
    if (data == nullptr) return;
    PropertyList props;
    const bool pipe = isKind(object, InteractiveObject::OT_PIPE);
    // Pipes and objects with a path, or with the path editor as their default, are opened for
    // editing their points in this level. Anything else is opened by its file.
    if (pipe || data->mPathEditorDefault || !data->mPathPoints.empty()) {
        mHiddenWhenCovered = false;
        props.setValueForKey("ObjectName", object->getName());
        props.setValueForKey("CamPos", mCameraPos);
        props.setValueForKey("CamSize", mCameraSize);
        props.setValueForKey("PathMode", 1);
        props.setValueForKey("DrawObject", 0);
        if (pipe && static_cast<Pipe*>(object)->mPipeType == Pipe::PT_SMOOTH) props.setValueForKey("PathIsCurve", 1);
        if (data->mPathPoints.empty()) {
            // With no points yet, the editor needs something to start from: a pipe gets two points
            // 3 units apart around the camera's centre, other objects a single point at the
            // centre.
            props.setValueForKey("PathPoint0", pipe ? mCameraPos - Vector2(1.5f, 0.0f) : mCameraPos);
            if (pipe) props.setValueForKey("PathPoint1", mCameraPos + Vector2(1.5f, 0.0f));
        } else {
            for (size_t i = 0; i < data->mPathPoints.size(); ++i) {
                props.setValueForKey("PathPoint" + std::to_string(i), data->mPathPoints[i]);
            }
        }
        if (pipe) {
            props.setValueForKey("RecalculateCenter", 1);
        } else {
            props.setValueForKey("DrawObjectGhostsAtPoints", 1);
            props.setValueForKey("PositionOnlyPath", 1);
        }
    } else {
        props.setValueForKey("Object", data->mFilename);
        mHiddenWhenCovered = true;
    }
    ScreenManager::pushScreen(ST_EditorObjectEditor, props);
    ScreenManager::commitScreenChanges();
}

// Replaces the whole list of points. For a pipe the points are the shape itself, so its collision
// and its visuals are rebuilt from them as well; leaving one out would let what is seen and what
// is touched differ.
void Screen_Editor::overridePointListForObject(InteractiveObject* object, const std::vector<Vector2>& points) {
    ObjectData* data = _getObject(object);
    if (data == nullptr) return;
    data->mPathPoints = points;
    data->mPathIsPointList = false;
    if (isKind(object, InteractiveObject::OT_PIPE)) {
        data->mPathIsPointList = true;
        static_cast<Pipe*>(object)->updateCollisionByPath(points);
        static_cast<Pipe*>(object)->updateVisualsByPath(points);
    }
}

// ---------------------------------------------------------------------------
// Marks over the selection

void Screen_Editor::_drawLine(const Vector2& from, const Vector2& to, float width, const Color& color) {
    if (!mLineTexture) return;
    const Vector2 d = to - from;
    // Stretches one quad along the line: centred on the midpoint, turned to the line's direction
    // and as long as the line. From (0, 0) to (3, 4) the centre is (1.5, 2) and the length 5.
    mSpriteBatch.drawQuad(mLineTexture, (from + to) * 0.5f, std::atan2(d.Y, d.X), Vector2(d.length(), width), color);
}

void Screen_Editor::_drawPath(InteractiveObject* object, const ObjectData& data) {
    // Starts at 1 to join each point with the one before, so a path with fewer than two points
    // draws nothing. The points go through the object's transform and so follow it as it moves.
    for (size_t i = 1; i < data.mPathPoints.size(); ++i) {
        _drawLine(object->transformPoint(data.mPathPoints[i - 1]), object->transformPoint(data.mPathPoints[i]), 0.2f,
                  Color::Green);
    }
}

void Screen_Editor::_drawSelection() {
    auto line = [this](InteractiveObject* a, InteractiveObject* b, const Color& color) {
        // Accepts null at either end, so the calls below can pass a name that finds nothing or a
        // link that is not set.
        if (a != nullptr && b != nullptr) _drawLine(a->getWorldPosition(), b->getWorldPosition(), 0.4f, color);
    };
    for (InteractiveObject* object : mSelectionOrder) {
        ObjectData* data = _getObject(object);
        if (data == nullptr) continue;
        object->debugDrawAABB(&mSpriteBatch, _getObjectHilightColor(object), 0.2f);
        for (const SpoutConnection& link : data->mSpoutConnections) {
            InteractiveObject* target = getObjectByName(link.mName);
            if (target == nullptr) continue;
            const Vector2 from = object->getWorldPosition();
            const Vector2 tip = target->getWorldPosition();
            _drawLine(from, tip, 0.4f, Color::Red);
            const Vector2 d = from - tip;
            const float back = std::atan2(d.Y, d.X);
            // The two short strokes of the arrowhead start at the target and point back along the
            // line, each turned 25 degrees to its own side.
            for (float turn : {0.43633232f, -0.43633232f}) {
                const Vector2 dir(std::cos(back + turn), std::sin(back + turn));
                _drawLine(tip, tip + dir * 4.0f, 0.4f, Color::Red);
            }
        }
        for (const std::string& name : data->mConnectedObjects) line(object, getObjectByName(name), Color::Green);
        // Spouts hold the pointer to their converter, and spouts and doors are asked for their
        // generators. So for a selected converter or generator, the links are found by going
        // through all the other records.
        for (const ObjectData& other : mObjectData) {
            InteractiveObject* o = other.mObject;
            if (isKind(object, InteractiveObject::OT_FLUID_CONVERTER) && asSpout(o) != nullptr &&
                static_cast<InteractiveObject*>(asSpout(o)->mConverter) == object) {
                line(object, o, Color::Yellow);
            }
            if (isKind(object, InteractiveObject::OT_GENERATOR)) {
                auto* g = static_cast<Generator*>(object);
                if (asSpout(o) != nullptr && asSpout(o)->hasGenerator(g)) line(object, o, Color::Yellow);
                if (isKind(o, InteractiveObject::OT_DOOR) && static_cast<Door*>(o)->hasGenerator(g)) {
                    line(object, o, Color::Cyan);
                }
            }
        }
        if (isKind(object, InteractiveObject::OT_DOOR)) {
            for (Generator* g : static_cast<Door*>(object)->getGenerators()) line(object, g, Color::Cyan);
        }
        if (isFan(object)) line(object, static_cast<Fan*>(object)->mConnectedDrain, Color::Purple);
        if (Spout* spout = asSpout(object)) {
            line(object, spout->mConverter, Color::Yellow);
            for (Generator* g : spout->mGenerators) line(object, g, Color::Yellow);
        }
        if (isKind(object, InteractiveObject::OT_WATER_BALLOON)) {
            line(object, static_cast<WaterBalloon*>(object)->getAttachedSpout(), Color::Cyan);
        }
    }
    // The path is drawn for a single selected object, the same condition under which the edit
    // button is on.
    if (mSelection.size() == 1) {
        InteractiveObject* object = mSelection.begin()->first;
        if (ObjectData* data = _getObject(object)) _drawPath(object, *data);
    }
}

}  // namespace Tovik
