#pragma once

#include "Containers/SharedPtr.h"
#include "Math/Vector2.h"
#include "Utilities/Callback.h"
#include "Utilities/PropertyList.h"

#include <map>
#include <vector>

namespace Quendal {

class GameScreen;
class Transition;

// One queued stack operation, in queuing order.
struct ScreenOperationDetails {
    enum Operation {
        OP_PUSH = 0,
        OP_SWAP = 1,
        OP_POP = 2,
        OP_FORCED_POP = 3,
    };
    int operation = OP_PUSH;
    // How many screens a pop removes; 1 for every other operation.
    int count = 1;
    // Push and swap only.
    unsigned name = 0;
    // Push and swap only; handed to the new screen's loadPropertyList.
    PropertyList properties;
};

// What a screen loader receives as its callback's pointer. A loader that
// knows the name creates the screen with new and stores it; otherwise it
// leaves null. When probe is set the caller only asks whether the name can be
// built: a loader that knows it sets known and builds nothing (one that
// builds anyway has its screen deleted unentered).
struct ScreenLoaderParameters {
    unsigned name = 0;
    GameScreen* screen = nullptr;
    bool probe = false;
    bool known = false;
};

// What the touch first-responder hook receives. Setting consumed keeps the
// touch from the screens.
struct TouchFirstResponderParameters {
    enum Type {
        TOUCH_DOWN = 0,
        TOUCH_MOVED = 1,
        TOUCH_UP = 2,
    };
    int type = TOUCH_DOWN;
    Vector2 position;      // screen points
    Vector2 lastPosition;  // screen points for a move, zero otherwise
    int touchId = 0;
    bool consumed = false;
};

// Bits of ScreenManager::draw's mode; the frame loop passes all four (15).
typedef unsigned DrawMode;
enum DrawModeBits : unsigned {
    DM_SCREENS = 1,      // every screen, layer by layer
    DM_PRE_DRAW = 2,     // the pre-draw hook
    DM_POST_DRAW = 4,    // the post-draw hook
    DM_TRANSITIONS = 8,  // the running transitions, over everything
    DM_ALL = 15,
};

// The flush hold: 0 lets the next update flush the queue, 1 holds it (as
// does any other value).
typedef int ScreenChangeMethod;
enum ScreenChangeMethods : int {
    SCM_FLUSH_AT_NEXT_UPDATE = 0,
    SCM_HOLD = 1,
};

// The screen stack. Nothing changes the stack directly: callers queue
// operations and commit them, at once or under cover of transitions, and the
// queue is flushed at the start of a later update, never inside the call that
// asked. Every flush is followed by a hold, so each further flush needs a new
// commit or a transition's covered report.
//
// All static; the public statics are read and set directly by the shell and
// the game. Main thread only. The stack is scanned by index, its bounds read
// again after every call into a screen.
class ScreenManager {
public:
    // Queuing. Pushes and the swap do nothing while no loader is registered.
    static void pushScreen(unsigned name);
    static void pushScreen(unsigned name, const PropertyList& properties);
    static void swapScreen(unsigned name, const PropertyList& properties);
    static void popScreen(bool force);
    // Pops as many screens as the stack holds now; screens pushed by
    // operations still queued are not counted.
    static void popAllScreens();
    static bool isScreenInQueue(unsigned name);
    // Whether some registered loader can build that name now. A rule that
    // pops screens to make way for a push asks first: a push that fails at
    // the flush would leave the stack with the pops alone.
    static bool canLoadScreen(unsigned name);

    // Committing.
    static void beginScreenChanges(ScreenChangeMethod method);
    // The queue flushes at the next update, with no transition.
    static void commitScreenChanges();
    // Each id's transition is created, set up and appended; the hold stays,
    // so the flush waits for the first transition's covered report. An id no
    // factory knows is skipped.
    static void commitScreenChanges(unsigned transitionId, float duration);
    static void commitScreenChanges(unsigned transitionId, float duration, const PropertyList& properties);
    static void commitScreenChanges(std::vector<unsigned> transitionIds, float duration);
    static void commitScreenChanges(std::vector<unsigned> transitionIds, float duration,
                                    const PropertyList& properties);
    // False when no transition runs.
    static bool skipTransitionToNextScreen();
    // Loaders are asked in ascending priority; equal priorities keep registration order.
    static void addScreenLoader(SharedPtr<Callback> loader, unsigned priority);

    // Per frame: update (dt), then draw (DM_ALL).
    static void update(float dt);
    static void draw(DrawMode mode);

    // Positions arrive as fractions of the view (0..1); a cancelled touch is a touchUp.
    static void touchDown(int touchId, Vector2 position);
    static void touchUp(int touchId, Vector2 position);
    static void touchMoved(int touchId, Vector2 position, Vector2 lastPosition);
    // Not dropped while a transition runs, and not offered to the hook.
    static void accelerometerChanged(float x, float y, float z);

    // Null for an empty stack.
    static GameScreen* peekTop();
    // 0 is the bottom; an index outside the stack is logged and gives null.
    static GameScreen* getScreenAt(int index);
    // The first from the bottom with that name, else null.
    static GameScreen* getScreenWithName(unsigned name);
    static bool isTransitioning();

    // Deletes the running transitions without finishing them, for a program
    // that ends while one runs: the statics holding them do not outlive the
    // process's exit, so nothing else ever would. Changes a transition was
    // covering stay queued and are made at the next update.
    static void releaseTransitions();

    // For tests and tools: deletes the stacked screens (without exit) and the
    // running transitions, empties the queue, drops the loaders and hooks and
    // puts every static back to its initial value.
    static void _resetForTesting();

    // Bottom first; the manager owns every screen in it.
    static std::vector<GameScreen*> mScreenStack;
    static std::vector<ScreenOperationDetails> mPrepList;
    static ScreenChangeMethod mFlushMethod;
    static std::multimap<unsigned, SharedPtr<Callback>> mLoaderFunctions;
    // Owned; the first drives the phase.
    static std::vector<Transition*> mTransitions;
    // The phase last reported by the first transition; 5 until any reported.
    static unsigned mCurrentTransitionPhase;
    // Changes whenever a screen joins or leaves the stack: whoever holds
    // pointers into a screen (a transition moving its widgets) learns by it
    // that they may be gone.
    static unsigned mStackChanges;
    static unsigned mLayerCount;
    // A pending back-key request, delivered to the top screen at the next update.
    static bool mBackKeyPressed;
    // Invoked with a pointer to the float dt.
    static SharedPtr<Callback> mPreUpdateCallback;
    static SharedPtr<Callback> mPostUpdateCallback;
    // Invoked with a null pointer.
    static SharedPtr<Callback> mPreDrawCallback;
    static SharedPtr<Callback> mPostDrawCallback;
    // Offered every touch, with a TouchFirstResponderParameters, before the screens.
    static SharedPtr<Callback> mTouchFirstResponderCallback;

private:
    static void _queue(int operation, int count, unsigned name, const PropertyList& properties);
    // Without properties each transition gets setup (duration).
    static void _addTransitions(const std::vector<unsigned>& transitionIds, float duration,
                                const PropertyList* properties);
    static void _goFlush();
    static GameScreen* _loadScreen(unsigned name);
    static void _pushScreen(GameScreen* screen);
    static void _popScreen(bool force);
    static void _swapScreen(GameScreen* screen);
    static void _deleteTop();
    static void _updateScreens(float dt);
    static void _advanceTransitions(float dt);
    static void _notifyPhase(unsigned phase);
    static void _deleteTransitions();
    static void _routeTouch(TouchFirstResponderParameters& touch);
    static void _invoke(const SharedPtr<Callback>& hook, void* data);
};

}  // namespace Quendal
