#pragma once

#include "Containers/SharedPtr.h"
#include "Graphics/GUI/Widget.h"
#include "Math/AABB.h"
#include "Math/Vector2.h"
#include "SceneGraph/SceneGraph.h"

#include <map>
#include <vector>

namespace Quendal {

class SpriteBatch;
class Texture;
class WidgetManagerEventHandler;

// The widgets of one screen (or overlay): kept in a scene graph, fed with the
// fingers the screen records between frames, and once a frame routed, updated
// and drawn. A screen makes one sized to ScreenCoord::sScreenSize with itself
// as handler, passes on its three touch calls, calls update and drawAll (or
// drawLayerRange) every frame, and _clearFingers when another screen is
// stacked over it.
//
// Touch calls only record fingers; widgets react inside update, which walks
// the fingers in ascending id and offers each to the visible widgets whose box
// holds it, by ascending touch priority, ties in walk order. The walk is
// depth-first from the root's first child with a widget's children before its
// later siblings, and addWidget prepends, so the newest top-level widget comes
// first.
//
// Re-entrancy: widgets and the handler are called in the middle of those walks
// and may call back into the manager. Finger records may vanish under a pass
// (touchUp, _clearFingers, ReadyForUserTouches(false)): every pass walks a copy
// of the finger ids and looks each record up again after each outward call.
// clearAndDestroyAllWidgets called from inside any call of the manager that
// walks the widgets (update, the touch calls, drawing, _clearFingers) unlinks
// the widgets at once, so no later walk or offer reaches them, but deletes them
// only when that outermost call returns; widgets added meanwhile survive.
class WidgetManager {
public:
    WidgetManager(WidgetManagerEventHandler* handler, const Vector2& screenSize);
    // Deletes every finger record without telling any widget, then the widgets.
    ~WidgetManager();
    WidgetManager(const WidgetManager&) = delete;
    WidgetManager& operator=(const WidgetManager&) = delete;

    // Takes ownership. The same widget must not be added twice.
    void addWidget(Widget* widget, int priority);
    // Deletes every widget. Fingers stay tracked but lose their owners first
    // (no widget is told), and drag offsets of the dead widgets are forgotten.
    // Invalidates every Widget* of this manager (deferred inside update).
    void clearAndDestroyAllWidgets();
    Widget* getWidget(int id) const;

    void update(float dt);
    void updateCustomize();
    // Drawing carries on while the manager is inactive or not ready. Both only
    // add to the batch; the caller starts and flushes it.
    void drawAll(SpriteBatch& batch);
    // -1 leaves that end of the range open. Never draws the finger markers.
    void drawLayerRange(SpriteBatch& batch, int minLayer, int maxLayer);

    // Drops every finger (owners get notifyFingerLost, no focus event) and
    // resets every widget.
    void _clearFingers();
    // Where a widget dragged in customize mode to position lands: edges (or
    // the centre) pulled onto the bounds within 12 points, then clamped.
    Vector2 _snapWidget(Widget* widget, Vector2 position, AABB bounds);
    // false drops every finger; while not ready, touches and update are ignored.
    void ReadyForUserTouches(bool ready);

    void touchDown(int fingerId, Vector2 position);
    void touchMoved(int fingerId, Vector2 position, Vector2 previousPosition);
    void touchUp(int fingerId, Vector2 position);

    // Every widget, in the walk order of touches and drawing (see the class
    // comment): a widget, then what it holds, then its later siblings. A
    // snapshot of the tree as it stands; clearAndDestroyAllWidgets
    // invalidates its pointers.
    std::vector<Widget*> widgetsDepthFirst() const;

    // The union of every widget's box, visible or not.
    AABB getBoundingArea();
    void reloadFonts();

    int getLayerCount() const { return mLayerCount; }
    // Raises the layer count to layer + 1 when layer is not below it.
    void _noteLayer(int layer);
    int getHighestWidgetId() const { return mHighestWidgetId; }
    size_t getFingerCount() const { return mFingers.size(); }
    bool getCustomizeMoved() const { return mCustomizeMoved; }
    Node* getRoot() const { return mSceneGraph.getRoot(); }

    // Public settings of the owner.
    bool mCustomizeMode = false;  // update drags widgets about instead of operating them
    bool mActive = true;          // false: touches and update are ignored
    bool mMultiTouch = false;     // false: a new finger is ignored while any is tracked
    bool mDrawFingers = false;    // drawAll marks every finger
    SharedPtr<Texture> mFingerTexture;

private:
    typedef std::vector<Widget*> WidgetList;

    void _collectBreadthFirst(WidgetList& out) const;
    // Visible widgets whose fresh box holds position, by ascending priority,
    // ties in walk order; only priorities below maxPriority when it is not -1.
    void _collectCandidates(const Vector2& position, bool limitPriority, int maxPriority, WidgetList& out) const;
    bool _isAttached(const Widget* widget) const;
    FingerInfo* _finger(int fingerId) const;
    std::vector<int> _fingerIds() const;
    void _sendFocus(Widget* widget, FocusEvent event);

    // The immediate offer of touchDown's duplicate and touchUp: first visible
    // widget in walk order whose box holds the finger and that takes it.
    void _offerAtOnce(int fingerId);
    // Releases an owned finger that ends: releaseFingerUp, then FE_UP.
    void _endOwnedFinger(int fingerId);
    void _eraseFinger(int fingerId);

    void _routeOwnedFinger(int fingerId);
    bool _offerTakeOver(int fingerId);
    void _releaseIfAsked(int fingerId, bool answer, FocusEvent event);
    void _removeLiftedFingers();
    void _offerFreeFinger(int fingerId);
    void _updateWidgets(float dt);
    void _settleMovedFingers();

    void _drawWidgets(SpriteBatch& batch, bool filterLayers, int minLayer, int maxLayer);
    bool _shouldDraw(Widget* widget);
    void _drawFingers(SpriteBatch& batch);

    // Calls from outside come in through these, so a destroy requested from a
    // nested call waits for the outermost one to finish.
    void _enter() { ++mBusy; }
    void _leave();

    SceneGraph mSceneGraph;
    WidgetManagerEventHandler* mHandler;
    std::map<int, FingerInfo*> mFingers;
    bool mCustomizeMoved = false;  // something was grabbed or dragged: no more wiggle
    std::map<Widget*, Vector2> mCustomizeGrabOffsets;
    Vector2 mScreenSize;
    int mLayerCount = 1;
    int mHighestWidgetId = -1;
    bool mReadyForUserTouches = true;

    int mBusy = 0;
    // Top-level widgets unlinked by a destroy requested while busy.
    std::vector<PCSNode*> mDoomed;
};

}  // namespace Quendal
