/*
 * Routes finger touches to a tree of widgets, updates and draws those widgets, and lets the player
 * drag them in customize mode. Touch calls mostly just record a finger's state and position in
 * mFingers; update then serves owned fingers, offers free ones and updates the widgets, while
 * touchUp delivers a release at once. Widgets and the handler may call back into the manager, so
 * loops walk copied lists, look a finger up again after a callback and test _isAttached. Work that
 * runs callbacks sits between _enter and _leave: widgets cleared meanwhile wait in mDoomed until
 * the outermost _leave deletes them.
 */
#include "Graphics/GUI/WidgetManager.h"

#include "Graphics/GUI/WidgetManagerEventHandler.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/SpriteBatch.h"
#include "Graphics/Textures/Texture.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <deque>

namespace Quendal {

namespace {

const char* kWidgetManagerTag = "Quendal";

// Within this many points of a bound, a dragged widget snaps onto it.
const int kSnapDistance = 12;
// Gap kept between a snapped edge and its bound.
const float kSnapMargin = 4.0f;
// Side of a finger marker as a part of the screen width.
const float kFingerMarkerPart = 0.05f;

// The cast is unchecked and holds because nodes below the root are widgets. The root is not one,
// so walks start at its first child.
Widget* asWidget(PCSNode* node) {
    return static_cast<Widget*>(node);
}

}  // namespace

WidgetManager::WidgetManager(WidgetManagerEventHandler* handler, const Vector2& screenSize)
    : mHandler(handler), mScreenSize(screenSize) {}

WidgetManager::~WidgetManager() {
    for (auto& entry : mFingers) delete entry.second;
    mFingers.clear();
    // Doomed nodes were already taken off the root, so the scene graph no longer reaches them and
    // they must be deleted here.
    for (PCSNode* node : mDoomed) PCSNode::deleteNodeAndChildrenFromTree(node);
    // The scene graph deletes the widgets still attached.
}

void WidgetManager::addWidget(Widget* widget, int priority) {
    widget->mManager = this;
    _noteLayer(widget->getLayer());
    getRoot()->addChild(widget);
    widget->_setTouchPriority(priority);
    mHighestWidgetId = std::max(mHighestWidgetId, widget->getWidgetNameAsInt());
}

// Keeps the count one past the highest layer seen: layer 4 makes it 5, and a later layer 2 leaves
// it there.
void WidgetManager::_noteLayer(int layer) {
    if (layer >= mLayerCount) mLayerCount = layer + 1;
}

void WidgetManager::clearAndDestroyAllWidgets() {
    // No finger may keep pointing at a dead widget, and a new widget that
    // happens to get a dead one's address must not inherit its drag offset.
    for (auto& entry : mFingers) entry.second->owner = nullptr;
    mCustomizeGrabOffsets.clear();
    Node* root = getRoot();
    while (PCSNode* child = root->getFirstChild()) {
        // While a walk or callback is running, its list may still hold these pointers, so the
        // widgets are only detached and parked. Either branch has to take the child off the root,
        // or the loop would not end.
        if (mBusy > 0) {
            mDoomed.push_back(root->removeChild(child));
        } else {
            PCSNode::deleteNodeAndChildrenFromTree(child);
        }
    }
}

// Only the outermost call deletes. The list is swapped out first, so a destructor that calls back
// into the manager and reaches _leave again finds mDoomed empty and cannot delete the same node
// twice.
void WidgetManager::_leave() {
    if (--mBusy > 0 || mDoomed.empty()) return;
    std::vector<PCSNode*> doomed;
    doomed.swap(mDoomed);
    for (PCSNode* node : doomed) PCSNode::deleteNodeAndChildrenFromTree(node);
}

// Widgets are found by their id written as text, which is their node name. The root can match a
// name too but is no widget, hence the extra test.
Widget* WidgetManager::getWidget(int id) const {
    PCSNode* found = mSceneGraph.getNodeByName(StringHelper::intToStr(id));
    if (found == nullptr || found == getRoot()) return nullptr;
    return asWidget(found);
}

// ---------------------------------------------------------------------------
// Walks

std::vector<Widget*> WidgetManager::widgetsDepthFirst() const {
    std::vector<Widget*> out;
    std::vector<PCSNode*> stack;
    if (getRoot()->getFirstChild() != nullptr) stack.push_back(getRoot()->getFirstChild());
    while (!stack.empty()) {
        PCSNode* node = stack.back();
        stack.pop_back();
        out.push_back(asWidget(node));
        // The sibling goes on the stack before the child, so the child comes off first. Root
        // children A and B, with A1 under A, give A, A1, B. The result is a snapshot: the tree may
        // change while a caller walks it, but the pointers last only as long as deletion is held
        // off.
        if (node->getNextSibling() != nullptr) stack.push_back(node->getNextSibling());
        if (node->getFirstChild() != nullptr) stack.push_back(node->getFirstChild());
    }
    return out;
}

// Goes level by level, so the tree A with child A1, then B, gives A, B, A1.
void WidgetManager::_collectBreadthFirst(WidgetList& out) const {
    std::deque<PCSNode*> queue;
    for (PCSNode* child = getRoot()->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        queue.push_back(child);
    }
    while (!queue.empty()) {
        PCSNode* node = queue.front();
        queue.pop_front();
        out.push_back(asWidget(node));
        for (PCSNode* child = node->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
            queue.push_back(child);
        }
    }
}

void WidgetManager::_collectCandidates(const Vector2& position, bool limitPriority, int maxPriority,
                                       WidgetList& out) const {
    const WidgetList all = widgetsDepthFirst();
    for (Widget* widget : all) {
        if (!widget->mVisible) continue;
        // The limit itself is excluded: against an owner of priority 5, only widgets of 4 or lower
        // can qualify.
        if (limitPriority && widget->getTouchPriority() >= maxPriority) continue;
        widget->_updateAABB();
        if (widget->mAABB.contains(position)) out.push_back(widget);
    }
    // A lower number is offered first. The sort must be stable so that equal priorities keep tree
    // order: 2, 1, 1 becomes the two 1s in their old order, then the 2.
    std::stable_sort(out.begin(), out.end(), [](const Widget* a, const Widget* b) {
        return a->getTouchPriority() < b->getTouchPriority();
    });
}

// Tells whether a widget from an earlier snapshot is still in the tree. With nothing doomed,
// nothing was detached and awaits deletion, so the climb is skipped; otherwise a doomed widget's
// topmost ancestor is some node other than the root.
bool WidgetManager::_isAttached(const Widget* widget) const {
    if (mDoomed.empty()) return true;
    const PCSNode* node = widget;
    while (node->getParent() != nullptr) node = node->getParent();
    return node == getRoot();
}

// Gives null for an unknown id. The pointer is good only until the next callback, which may lift
// or clear fingers, so callers ask again after each one.
FingerInfo* WidgetManager::_finger(int fingerId) const {
    auto found = mFingers.find(fingerId);
    return found == mFingers.end() ? nullptr : found->second;
}

// A copy, since callbacks may add or erase map entries during the loop. Ids come in ascending
// order, and one erased meanwhile is caught by the null test of _finger.
std::vector<int> WidgetManager::_fingerIds() const {
    std::vector<int> ids;
    ids.reserve(mFingers.size());
    for (const auto& entry : mFingers) ids.push_back(entry.first);
    return ids;
}

void WidgetManager::_sendFocus(Widget* widget, FocusEvent event) {
    if (mHandler != nullptr) mHandler->handleFocus(widget, event);
}

// ---------------------------------------------------------------------------
// Touch intake

void WidgetManager::touchDown(int fingerId, Vector2 position) {
    if (!mActive || !mReadyForUserTouches) return;
    // Without multi-touch any recorded finger blocks a new one, even one with the same id, so the
    // duplicate handling below is reached only with multi-touch on.
    if (!mMultiTouch && !mFingers.empty()) return;
    _enter();
    if (FingerInfo* old = _finger(fingerId)) {
        Logger::printf(kWidgetManagerTag, Logger::SEV_DEBUG,
                       "WidgetManager::touchDown WARNING - new finger with same ID [%d] as existing finger!  "
                       "removing old finger!\n",
                       fingerId);
        // A repeated id means the old finger's lift never arrived, so that touch is finished
        // first. One without an owner is offered and then ended, so that a widget under it still
        // gets its press and release.
        if (old->owner != nullptr) {
            _endOwnedFinger(fingerId);
        } else if (getRoot()->getFirstChild() != nullptr) {
            _offerAtOnce(fingerId);
            _endOwnedFinger(fingerId);
        }
    }
    // Also drops a record a handler may have made for this id meanwhile.
    _eraseFinger(fingerId);
    FingerInfo* info = new FingerInfo;
    // The new finger is only recorded; the offer to widgets comes with the next update, or with
    // touchUp if that is sooner.
    info->state = FingerInfo::FS_DOWN;
    info->position = position;
    info->lastPosition = position;
    mFingers[fingerId] = info;
    _leave();
}

void WidgetManager::touchMoved(int fingerId, Vector2 position, Vector2 previousPosition) {
    (void)previousPosition;
    if (!mActive || !mReadyForUserTouches) return;
    FingerInfo* info = _finger(fingerId);
    if (info == nullptr) {
        Logger::printf(kWidgetManagerTag, Logger::SEV_DEBUG, "touchMoved ERROR - moved finger not found in map! %d\n",
                       fingerId);
        return;
    }
    // A finger that moves before its first offer stays FS_DOWN, so update still offers it as a
    // press, at its newest position.
    if (info->state != FingerInfo::FS_DOWN) info->state = FingerInfo::FS_MOVED;
    info->position = position;
}

void WidgetManager::touchUp(int fingerId, Vector2 position) {
    (void)position;  // the last recorded position counts
    if (!mActive || !mReadyForUserTouches) return;
    FingerInfo* info = _finger(fingerId);
    if (info == nullptr) {
        Logger::printf(kWidgetManagerTag, Logger::SEV_DEBUG,
                       "touchUp WARNING - removed finger not found in map! [%d]  fingerCount:%d\n", fingerId,
                       int(mFingers.size()));
        return;
    }
    _enter();
    if (info->owner != nullptr) {
        _endOwnedFinger(fingerId);
    } else if (info->state == FingerInfo::FS_DOWN && getRoot()->getFirstChild() != nullptr) {
        // A tap shorter than a frame never reaches update's offer.
        _offerAtOnce(fingerId);
        _endOwnedFinger(fingerId);
    }
    // Looked up again because a release callback may have cleared the fingers, and info would then
    // point at a deleted record.
    if (_finger(fingerId) != nullptr) {
        _eraseFinger(fingerId);
        Logger::printf(kWidgetManagerTag, Logger::SEV_DEBUG,
                       "WidgetManager::touchUp - removed finger, fingerCount:%d\n", int(mFingers.size()));
    }
    _leave();
}

// Offers a finger outside the frame, in tree order and not by touch priority. The first visible
// widget under it that accepts becomes the owner; if none does, the finger stays free and the
// _endOwnedFinger that follows does nothing.
void WidgetManager::_offerAtOnce(int fingerId) {
    const WidgetList all = widgetsDepthFirst();
    for (Widget* widget : all) {
        FingerInfo* info = _finger(fingerId);
        if (info == nullptr) return;
        if (!widget->mVisible || !_isAttached(widget)) continue;
        widget->_updateAABB();
        if (!widget->mAABB.contains(info->position)) continue;
        if (!widget->acceptNewFingerDown(fingerId, info)) continue;
        // Accepting runs widget code that may have dropped this finger, so the record is fetched
        // again before it is written.
        if ((info = _finger(fingerId)) == nullptr) return;
        info->owner = widget;
        info->state = FingerInfo::FS_STAYED;
        _sendFocus(widget, FE_DOWN_ACCEPTED);
        return;
    }
}

// Tells the widget first and the handler second, and leaves the record for the caller to erase.
// The owner pointer outlives the release callback because callers are between _enter and _leave,
// where clearing only parks widgets.
void WidgetManager::_endOwnedFinger(int fingerId) {
    FingerInfo* info = _finger(fingerId);
    if (info == nullptr || info->owner == nullptr) return;
    Widget* owner = info->owner;
    owner->releaseFingerUp(fingerId, info);
    _sendFocus(owner, FE_UP);
}

void WidgetManager::_eraseFinger(int fingerId) {
    auto found = mFingers.find(fingerId);
    if (found == mFingers.end()) return;
    delete found->second;
    mFingers.erase(found);
}

// ---------------------------------------------------------------------------
// The frame

void WidgetManager::update(float dt) {
    if (!mActive || !mReadyForUserTouches) return;
    _enter();
    // Customize mode replaces the whole frame: widgets get neither finger callbacks nor updates
    // while it is on.
    if (mCustomizeMode) {
        updateCustomize();
    } else {
        // The order matters. Owned fingers go first, so one that its owner lets go of while moving
        // can be offered to another widget in this same frame. Settling comes last, because both
        // routing and offering depend on seeing FS_MOVED.
        for (int id : _fingerIds()) _routeOwnedFinger(id);
        _removeLiftedFingers();
        for (int id : _fingerIds()) _offerFreeFinger(id);
        _updateWidgets(dt);
        _settleMovedFingers();
    }
    _leave();
}

void WidgetManager::_routeOwnedFinger(int fingerId) {
    FingerInfo* info = _finger(fingerId);
    if (info == nullptr || info->owner == nullptr) return;
    Widget* owner = info->owner;
    switch (info->state) {
        case FingerInfo::FS_STAYED:
            // Tested even for a resting finger, since the widget itself may have moved away from
            // under it.
            owner->_updateAABB();
            if (owner->mAABB.contains(info->position)) {
                _releaseIfAsked(fingerId, owner->releaseFingerStayed(fingerId, info), FE_RELEASED_ON_HOLD);
            } else {
                _releaseIfAsked(fingerId, owner->releaseFingerLeft(fingerId, info), FE_RELEASED_ON_LEAVE);
            }
            break;
        case FingerInfo::FS_UP:
            _endOwnedFinger(fingerId);
            break;
        case FingerInfo::FS_MOVED:
            if (_offerTakeOver(fingerId)) break;
            // The last candidate may have refused the finger and yet changed it in its callback,
            // so the owner is confirmed before it is called.
            if ((info = _finger(fingerId)) == nullptr || info->owner != owner) break;
            owner->_updateAABB();
            if (owner->mAABB.contains(info->position)) {
                _releaseIfAsked(fingerId, owner->releaseFingerMoved(fingerId, info), FE_RELEASED_ON_MOVE);
            } else {
                _releaseIfAsked(fingerId, owner->releaseFingerLeft(fingerId, info), FE_RELEASED_ON_LEAVE);
            }
            break;
        default:  // FS_DOWN is never owned
            break;
    }
}

// A true answer means the widget wants to let go. The handler hears of it while the widget still
// owns the finger, and ownership is cleared only if the handler has not removed the finger or
// passed it on.
void WidgetManager::_releaseIfAsked(int fingerId, bool answer, FocusEvent event) {
    FingerInfo* info = _finger(fingerId);
    if (!answer || info == nullptr || info->owner == nullptr) return;
    Widget* owner = info->owner;
    _sendFocus(owner, event);
    if ((info = _finger(fingerId)) != nullptr && info->owner == owner) info->owner = nullptr;
}

// Lets a widget of lower priority number take a moving finger from its owner. True means the owner
// needs no further routing, either because the finger was handed over or because a callback
// removed it or changed its owner. Precondition: the finger exists and is owned.
bool WidgetManager::_offerTakeOver(int fingerId) {
    FingerInfo* info = _finger(fingerId);
    if (getRoot()->getFirstChild() == nullptr) return false;
    Widget* old = info->owner;
    WidgetList candidates;
    _collectCandidates(info->position, true, old->getTouchPriority(), candidates);
    for (Widget* candidate : candidates) {
        if (!_isAttached(candidate)) continue;
        if ((info = _finger(fingerId)) == nullptr || info->owner != old) return true;
        if (!candidate->acceptNewFingerEntered(fingerId, info)) continue;
        if ((info = _finger(fingerId)) == nullptr || info->owner != old) return true;
        // The candidate has accepted by now, so the old owner is told before ownership changes.
        // The handler then gets FE_LOST ahead of FE_ENTERED.
        old->notifyFingerLost(fingerId, info);
        if ((info = _finger(fingerId)) == nullptr || info->owner != old) return true;
        info->owner = candidate;
        _sendFocus(old, FE_LOST);
        _sendFocus(candidate, FE_ENTERED);
        return true;
    }
    return false;
}

// Runs no callbacks, so it can walk the map itself instead of a copy of the ids.
void WidgetManager::_removeLiftedFingers() {
    for (auto it = mFingers.begin(); it != mFingers.end();) {
        if (it->second->state == FingerInfo::FS_UP) {
            delete it->second;
            it = mFingers.erase(it);
        } else {
            ++it;
        }
    }
}

void WidgetManager::_offerFreeFinger(int fingerId) {
    FingerInfo* info = _finger(fingerId);
    if (info == nullptr || info->owner != nullptr) return;
    const bool down = info->state == FingerInfo::FS_DOWN;
    // A free finger at rest is not offered; it has to move before a widget can receive it as
    // entered.
    if (!down && info->state != FingerInfo::FS_MOVED) return;
    if (getRoot()->getFirstChild() != nullptr) {
        WidgetList candidates;
        _collectCandidates(info->position, false, 0, candidates);
        for (Widget* candidate : candidates) {
            if (!_isAttached(candidate)) continue;
            if ((info = _finger(fingerId)) == nullptr || info->owner != nullptr) return;
            const bool taken = down ? candidate->acceptNewFingerDown(fingerId, info)
                                    : candidate->acceptNewFingerEntered(fingerId, info);
            if (!taken) continue;
            if ((info = _finger(fingerId)) == nullptr || info->owner != nullptr) return;
            info->owner = candidate;
            // A press counts as settled once accepted, while an entering finger keeps FS_MOVED
            // until _settleMovedFingers.
            if (down) info->state = FingerInfo::FS_STAYED;
            _sendFocus(candidate, down ? FE_DOWN_ACCEPTED : FE_ENTERED);
            break;
        }
    }
    // A finger that went down on empty space is not offered as down again.
    if (down && (info = _finger(fingerId)) != nullptr && info->state == FingerInfo::FS_DOWN) {
        info->state = FingerInfo::FS_STAYED;
    }
}

void WidgetManager::_updateWidgets(float dt) {
    Widget::WidgetActionRet ret;
    const WidgetList all = widgetsDepthFirst();
    for (Widget* widget : all) {
        if (!widget->mVisible || !_isAttached(widget)) continue;
        // The widget's update stands first in the test, so it runs even without a handler; only
        // the event is dropped then.
        if (widget->update(dt, ret) && mHandler != nullptr) {
            mHandler->handleEvent(widget->getWidgetNameAsInt(), ret, widget);
        }
    }
}

// Until this point lastPosition holds the place from the last settled frame. Moves from 100 to 104
// and on to 110 between two updates therefore show widgets one step of 10.
void WidgetManager::_settleMovedFingers() {
    for (auto& entry : mFingers) {
        FingerInfo* info = entry.second;
        if (info->state != FingerInfo::FS_MOVED) continue;
        info->lastPosition = info->position;
        info->state = FingerInfo::FS_STAYED;
    }
}

// ---------------------------------------------------------------------------
// Customize mode

void WidgetManager::updateCustomize() {
    // No widget is asked for consent here: the first visible customizable widget under a pressed
    // finger, in tree order, becomes the owner. A finger that hits none stays FS_DOWN and is
    // tested again next frame, so it can slide onto a widget and grab it.
    for (int id : _fingerIds()) {
        FingerInfo* info = _finger(id);
        if (info == nullptr) continue;
        if (info->state == FingerInfo::FS_MOVED && info->owner != nullptr) {
            auto grab = mCustomizeGrabOffsets.find(info->owner);
            // A finger owned since before customize mode has no grab offset, so it drags nothing.
            if (grab == mCustomizeGrabOffsets.end()) continue;
            Widget* owner = info->owner;
            const AABB bounds = owner->mCustomizeBounds.Valid ? owner->mCustomizeBounds
                                                              : AABB(Vector2::Zero, mScreenSize);
            // The offset keeps the widget from jumping to the finger. Grabbed at 130 with the
            // widget at 100, the offset is 30; a finger at 150 then asks for 120, before snapping.
            owner->setLocalPosition(_snapWidget(owner, info->position - grab->second, bounds));
            mCustomizeMoved = true;
        } else if (info->state == FingerInfo::FS_DOWN && getRoot()->getFirstChild() != nullptr) {
            const WidgetList all = widgetsDepthFirst();
            for (Widget* widget : all) {
                if (!widget->mCustomizable || !widget->mVisible) continue;
                widget->_updateAABB();
                if (!widget->mAABB.contains(info->position)) continue;
                info->owner = widget;
                info->state = FingerInfo::FS_STAYED;
                mCustomizeGrabOffsets[widget] = info->position - widget->getLocalPosition();
                mCustomizeMoved = true;
                break;
            }
        }
    }
    _removeLiftedFingers();
}

Vector2 WidgetManager::_snapWidget(Widget* widget, Vector2 position, AABB bounds) {
    const Vector2 size = widget->getSize();
    // The position is a centre, so an edge snap needs half the size plus the margin. A widget 40
    // wide within 0 to 480 snaps to 24 and 456; when snapping by centre, the bounds themselves are
    // the targets.
    const Vector2 margin = widget->mSnapByCentre ? Vector2::Zero
                                                 : Vector2(size.X * 0.5f + kSnapMargin, size.Y * 0.5f + kSnapMargin);
    auto snapAxis = [](float p, float low, float high) {
        // The cast cuts off the fraction, so snapping reaches to just under 13: with a target of
        // 24, both 30 and 36.9 become 24, while 37 stays. The low bound is tried first and wins if
        // both are near.
        if (std::abs(int(p - low)) <= kSnapDistance) return low;
        if (std::abs(int(p - high)) <= kSnapDistance) return high;
        return p;
    };
    Vector2 out(snapAxis(position.X, bounds.Min.X + margin.X, bounds.Max.X - margin.X),
                snapAxis(position.Y, bounds.Min.Y + margin.Y, bounds.Max.Y - margin.Y));
    // Only the centre is held within the bounds, so part of the widget may hang outside: with a
    // target of 24, a centre at 5 is too far to snap and stays at 5. std::clamp requires Min to be
    // no greater than Max.
    out.X = std::clamp(out.X, bounds.Min.X, bounds.Max.X);
    out.Y = std::clamp(out.Y, bounds.Min.Y, bounds.Max.Y);
    return out;
}

// ---------------------------------------------------------------------------
// Fingers dropped wholesale

void WidgetManager::_clearFingers() {
    Logger::printf(kWidgetManagerTag, Logger::SEV_DEBUG, "_clearFingers()\n");
    // Taken out of the map first, so a widget that calls back into the manager
    // from notifyFingerLost or reset finds no half-deleted record.
    std::map<int, FingerInfo*> fingers;
    fingers.swap(mFingers);
    _enter();
    for (auto& entry : fingers) {
        FingerInfo* info = entry.second;
        if (info->owner == nullptr) continue;
        Logger::printf(kWidgetManagerTag, Logger::SEV_DEBUG, "  finger [%d][%p] had focus widget!\n", entry.first,
                       static_cast<void*>(info));
        // An earlier widget's callback may have cleared the tree, which leaves later owners
        // detached and waiting for deletion.
        if (_isAttached(info->owner)) info->owner->notifyFingerLost(entry.first, info);
    }
    _leave();
    for (auto& entry : fingers) delete entry.second;
    // Collected only after _leave, which may have deleted widgets cleared during the callbacks; a
    // list made earlier could hold dead pointers.
    const WidgetList all = widgetsDepthFirst();
    _enter();
    for (Widget* widget : all) {
        if (_isAttached(widget)) widget->reset();
    }
    _leave();
}

void WidgetManager::ReadyForUserTouches(bool ready) {
    // The flag is set before the fingers are cleared, so a touch that arrives from a callback
    // during clearing is refused.
    mReadyForUserTouches = ready;
    if (!ready) _clearFingers();
}

// ---------------------------------------------------------------------------
// Drawing

void WidgetManager::drawAll(SpriteBatch& batch) {
    if (getRoot()->getFirstChild() == nullptr) return;
    _enter();
    _drawWidgets(batch, false, -1, -1);
    // Markers are drawn last, so they lie on top of the widgets.
    if (mDrawFingers) _drawFingers(batch);
    _leave();
}

// A limit of -1 leaves that end open: -1 and 3 draw layers up to 3, 2 and -1 draw from 2 upward.
// Both limits are inclusive, and finger markers are not drawn here.
void WidgetManager::drawLayerRange(SpriteBatch& batch, int minLayer, int maxLayer) {
    if (getRoot()->getFirstChild() == nullptr) return;
    _enter();
    _drawWidgets(batch, true, minLayer, maxLayer);
    _leave();
}

// Widgets are drawn in tree order, a parent before its children; the layer only filters and does
// not sort. Callers who want layers stacked have to draw them range by range.
void WidgetManager::_drawWidgets(SpriteBatch& batch, bool filterLayers, int minLayer, int maxLayer) {
    const WidgetList all = widgetsDepthFirst();
    for (Widget* widget : all) {
        if (!widget->mVisible || !_isAttached(widget)) continue;
        if (filterLayers) {
            const int layer = widget->getLayer();
            if (minLayer != -1 && layer < minLayer) continue;
            if (maxLayer != -1 && layer > maxLayer) continue;
        }
        if (_shouldDraw(widget)) widget->draw(&batch);
    }
}

bool WidgetManager::_shouldDraw(Widget* widget) {
    if (mCustomizeMode && !mCustomizeMoved && widget->mCustomizable) {
        // Customizable widgets tremble until the player first grabs one.
        const float magnitude = float(std::rand() & 100) * 0.01f;
        // The remainder of 0 to 99 is spread over one full turn in hundredths: 25 gives about
        // 1.5708, a quarter turn, which pushes the widget sideways to negative X.
        const float angle = float(std::rand() % 100) * 0.06283186f;
        widget->mDrawOffset = Vector2(-magnitude * std::sin(angle), magnitude * std::cos(angle));
        return true;
    }
    // The culling box ignores the landscape exchange of the hit box.
    const Vector2 half = widget->getSize() * 0.5f;
    const Vector2& centre = widget->getWorldPosition();
    // A widget that is partly on screen is still drawn: 40 wide with its centre at -10, it spans
    // -30 to 10 and meets the screen box.
    return AABB(centre - half, centre + half).intersects(AABB(Vector2::Zero, mScreenSize));
}

void WidgetManager::_drawFingers(SpriteBatch& batch) {
    // Without a texture there is nothing to draw the markers with.
    if (mFingerTexture.get() == nullptr) return;
    // Only the X result is used, for both sides, so the marker is square whatever the screen's
    // shape: 20 by 20 on a screen 400 wide.
    const float side = ScreenCoord(Vector2(kFingerMarkerPart, 0.0f), Vector2::Zero).toScreen().X;
    const Color white(255, 255, 255, 255);
    for (const auto& entry : mFingers) {
        batch.drawQuad(mFingerTexture, entry.second->position, 0.0f, Vector2(side, side), white);
    }
}

// ---------------------------------------------------------------------------
// Whole-graph queries

AABB WidgetManager::getBoundingArea() {
    // Hidden widgets count as well, and each box is refreshed before it is added. With no widgets
    // the result is a default AABB.
    AABB area;
    WidgetList all;
    _collectBreadthFirst(all);
    for (Widget* widget : all) {
        widget->_updateAABB();
        area.expandToInclude(widget->mAABB);
    }
    return area;
}

// Hidden widgets are included, so one shown later already has its reloaded font. Parents are
// handled before their children, and widgets detached by an earlier callback are skipped.
void WidgetManager::reloadFonts() {
    WidgetList all;
    _collectBreadthFirst(all);
    _enter();
    for (Widget* widget : all) {
        if (_isAttached(widget)) widget->reloadFont();
    }
    _leave();
}

}  // namespace Quendal
