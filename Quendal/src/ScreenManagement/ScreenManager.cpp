/*
 * Runs the stack of game screens: requests to push, swap or pop are queued, and update carries
 * them out together at the start of a frame. A commit either opens the queue for the next update
 * or adds transitions, whose leading one opens it when the screen is covered. After each flush the
 * queue is held again until something reopens it. Updates and input go from the top screen down
 * until a screen stops them, while drawing goes from the bottom up, layer by layer. All state is
 * static, so there is one stack for the whole program.
 */
#include "ScreenManagement/ScreenManager.h"

#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/TextureManager.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Sound/SoundManager.h"
#include "Utilities/Logger.h"

namespace Quendal {

// The back of the vector is the top screen. The stack owns its screens and deletes them when they
// are popped or swapped out.
std::vector<GameScreen*> ScreenManager::mScreenStack;
// Operations waiting for the next flush, in the order they were asked for.
std::vector<ScreenOperationDetails> ScreenManager::mPrepList;
ScreenChangeMethod ScreenManager::mFlushMethod = SCM_FLUSH_AT_NEXT_UPDATE;
// Keyed by priority; the lowest number is asked first.
std::multimap<unsigned, SharedPtr<Callback>> ScreenManager::mLoaderFunctions;
// Owned here. The first entry leads: its phase alone decides when screens change and when the
// whole list is deleted.
std::vector<Transition*> ScreenManager::mTransitions;
// The last phase seen, kept so that screens hear of a phase only when it changes. The starting
// value is none of the phases this code tests for.
unsigned ScreenManager::mCurrentTransitionPhase = 5;
// Goes up by one for each screen added and each one removed, so a swap on a filled stack counts
// two. It is not set back, even by _resetForTesting.
unsigned ScreenManager::mStackChanges = 0;
unsigned ScreenManager::mLayerCount = 1;
// Remembered until the next update, which hands it to the top screen and clears it.
bool ScreenManager::mBackKeyPressed = false;
SharedPtr<Callback> ScreenManager::mPreUpdateCallback;
SharedPtr<Callback> ScreenManager::mPostUpdateCallback;
SharedPtr<Callback> ScreenManager::mPreDrawCallback;
SharedPtr<Callback> ScreenManager::mPostDrawCallback;
SharedPtr<Callback> ScreenManager::mTouchFirstResponderCallback;

// ---------------------------------------------------------------------------
// Queuing and committing

void ScreenManager::_queue(int operation, int count, unsigned name, const PropertyList& properties) {
    ScreenOperationDetails details;
    details.operation = operation;
    details.count = count;
    details.name = name;
    details.properties = properties;
    mPrepList.push_back(details);
}

void ScreenManager::pushScreen(unsigned name) {
    pushScreen(name, PropertyList());
}

void ScreenManager::pushScreen(unsigned name, const PropertyList& properties) {
    // Without a loader no screen could be built, so the request is dropped here rather than
    // failing in the flush.
    if (mLoaderFunctions.empty()) return;
    _queue(ScreenOperationDetails::OP_PUSH, 1, name, properties);
}

void ScreenManager::swapScreen(unsigned name, const PropertyList& properties) {
    if (mLoaderFunctions.empty()) return;
    _queue(ScreenOperationDetails::OP_SWAP, 1, name, properties);
}

void ScreenManager::popScreen(bool force) {
    // The name and properties are fillers; a pop acts on whatever is on top when the flush reaches
    // it.
    _queue(force ? ScreenOperationDetails::OP_FORCED_POP : ScreenOperationDetails::OP_POP, 1, 0, PropertyList());
}

void ScreenManager::popAllScreens() {
    // The count is the stack's size at this call, so pushes still in the queue are not included.
    // Forced pops ignore mPoppable.
    _queue(ScreenOperationDetails::OP_FORCED_POP, static_cast<int>(mScreenStack.size()), 0, PropertyList());
}

bool ScreenManager::isScreenInQueue(unsigned name) {
    for (const ScreenOperationDetails& details : mPrepList) {
        // Pops carry the name 0, so they are left out of the comparison. Operations already taken
        // by a running flush are no longer seen here.
        const bool creates = details.operation == ScreenOperationDetails::OP_PUSH ||
                             details.operation == ScreenOperationDetails::OP_SWAP;
        if (creates && details.name == name) return true;
    }
    return false;
}

// With SCM_HOLD, requests pile up until a commit, so that several changes happen in one flush.
void ScreenManager::beginScreenChanges(ScreenChangeMethod method) {
    mFlushMethod = method;
}

void ScreenManager::commitScreenChanges() {
    mFlushMethod = SCM_FLUSH_AT_NEXT_UPDATE;
}

void ScreenManager::commitScreenChanges(unsigned transitionId, float duration) {
    commitScreenChanges(std::vector<unsigned>{transitionId}, duration);
}

void ScreenManager::commitScreenChanges(unsigned transitionId, float duration, const PropertyList& properties) {
    commitScreenChanges(std::vector<unsigned>{transitionId}, duration, properties);
}

void ScreenManager::commitScreenChanges(std::vector<unsigned> transitionIds, float duration) {
    _addTransitions(transitionIds, duration, nullptr);
}

void ScreenManager::commitScreenChanges(std::vector<unsigned> transitionIds, float duration,
                                        const PropertyList& properties) {
    _addTransitions(transitionIds, duration, &properties);
}

// Leaves mFlushMethod alone: a held queue stays held until the leading transition reaches phase 2.
// New transitions go behind those already running, and an id that yields no transition is skipped.
void ScreenManager::_addTransitions(const std::vector<unsigned>& transitionIds, float duration,
                                    const PropertyList* properties) {
    for (unsigned id : transitionIds) {
        Transition* transition = TransitionLoader::createTransition(id);
        if (transition == nullptr) continue;
        mTransitions.push_back(transition);
        if (properties != nullptr) {
            transition->setup(duration, *properties);
        } else {
            transition->setup(duration);
        }
    }
}

bool ScreenManager::skipTransitionToNextScreen() {
    if (mTransitions.empty()) return false;
    // A step of zero asks for the phase without moving time on.
    const unsigned phase = mTransitions[0]->update(0.0f);
    if (phase == 2) {
        // This call has used up the report of phase 2, so it opens the queue itself, as
        // _advanceTransitions would have done.
        mFlushMethod = SCM_FLUSH_AT_NEXT_UPDATE;
        return true;
    }
    // Uncovering or done: the flush has happened or is not needed.
    if (phase == 3 || phase == 4) return true;
    // Still covering: the queue flushes at the next update without cover.
    mFlushMethod = SCM_FLUSH_AT_NEXT_UPDATE;
    _deleteTransitions();
    return true;
}

void ScreenManager::addScreenLoader(SharedPtr<Callback> loader, unsigned priority) {
    // A multimap inserts after the equal keys already there.
    mLoaderFunctions.insert(std::make_pair(priority, loader));
}

// ---------------------------------------------------------------------------
// The frame

void ScreenManager::update(float dt) {
    if (!mPrepList.empty() && mFlushMethod == SCM_FLUSH_AT_NEXT_UPDATE) {
        // The hold goes on before the flush rather than after it, so a commit
        // that a new screen makes from its loadPropertyList or enter is kept
        // for the next update instead of being overwritten.
        mFlushMethod = SCM_HOLD;
        _goFlush();
    }
    // The hook gets a pointer to dt itself, so a change it makes reaches the screens, the later
    // hook and the transitions.
    _invoke(mPreUpdateCallback, &dt);
    // Read after the flush, so a screen pushed a moment ago already counts as the top and gets the
    // back key.
    GameScreen* top = peekTop();
    if (mBackKeyPressed) {
        mBackKeyPressed = false;
        if (top != nullptr) top->backKeyPressed();
    }
    _updateScreens(dt);
    _invoke(mPostUpdateCallback, &dt);
    if (mTransitions.empty()) return;
    // Frozen transitions are still drawn, and touches are still dropped.
    if (top != nullptr && top->mPauseTransitions && !top->mTransitionsResumed) return;
    _advanceTransitions(dt);
}

void ScreenManager::_updateScreens(float dt) {
    for (int i = static_cast<int>(mScreenStack.size()) - 1; i >= 0; --i) {
        // A screen's update may shorten the stack, so the index is checked again before each use.
        if (i >= static_cast<int>(mScreenStack.size())) continue;
        GameScreen* screen = mScreenStack[i];
        // The second argument tells the screen whether it is on top.
        screen->update(dt, i == static_cast<int>(mScreenStack.size()) - 1);
        if (!screen->mUpdateScreensBelow) break;
    }
}

void ScreenManager::_advanceTransitions(float dt) {
    // All transitions move on, but only the first one's phase counts; when it reports 4 the others
    // are deleted with it, finished or not.
    const unsigned phase = mTransitions[0]->update(dt);
    for (size_t i = 1; i < mTransitions.size(); ++i) mTransitions[i]->update(dt);
    // Screens are told before the transitions are deleted and before the new phase is stored.
    if (phase != mCurrentTransitionPhase) _notifyPhase(phase);
    if (phase == 4) {
        _deleteTransitions();
    } else if (phase == 2) {
        // The screens are exchanged at the start of the next update, under cover.
        mFlushMethod = SCM_FLUSH_AT_NEXT_UPDATE;
    }
    mCurrentTransitionPhase = phase;
}

void ScreenManager::_notifyPhase(unsigned phase) {
    for (int i = static_cast<int>(mScreenStack.size()) - 1; i >= 0; --i) {
        if (i < static_cast<int>(mScreenStack.size())) mScreenStack[i]->notifyTransitionPhaseChange(phase);
    }
}

// Drops the transitions at once and opens the queue, so changes that were waiting for cover happen
// at the next update without it. Screens get no phase notice.
void ScreenManager::releaseTransitions() {
    if (mTransitions.empty()) return;
    _deleteTransitions();
    mFlushMethod = SCM_FLUSH_AT_NEXT_UPDATE;
}

void ScreenManager::_deleteTransitions() {
    while (!mTransitions.empty()) {
        Transition* last = mTransitions.back();
        // Taken off the list before it is deleted, so the list never holds a dead pointer.
        mTransitions.pop_back();
        delete last;
    }
}

void ScreenManager::draw(DrawMode mode) {
    // The mode is a set of bits, so a caller can draw the parts in separate calls or all in one.
    if (mode & DM_PRE_DRAW) _invoke(mPreDrawCallback, nullptr);
    if (mode & DM_SCREENS) {
        // Every screen's layer 0 before any screen's layer 1: the interface of
        // a lower screen stays above the world of a higher one.
        for (unsigned layer = 0; layer < mLayerCount; ++layer) {
            for (size_t i = 0; i < mScreenStack.size(); ++i) mScreenStack[i]->draw(static_cast<int>(layer));
        }
    }
    if (mode & DM_TRANSITIONS) {
        // Last first, so the first transition ends on top.
        for (size_t i = mTransitions.size(); i > 0; --i) mTransitions[i - 1]->draw();
    }
    if (mode & DM_POST_DRAW) _invoke(mPostDrawCallback, nullptr);
}

void ScreenManager::_invoke(const SharedPtr<Callback>& hook, void* data) {
    // A copy, so a hook that replaces itself is not destroyed while it runs.
    SharedPtr<Callback> held = hook;
    if (held) held->invoke(data);
}

// ---------------------------------------------------------------------------
// The flush

void ScreenManager::_goFlush() {
    // The queue is taken out first: an operation that a screen queues while
    // the flush runs (from loadPropertyList, enter or exit) neither disturbs
    // this walk nor is thrown away with it; it waits for the next flush.
    std::vector<ScreenOperationDetails> operations;
    operations.swap(mPrepList);
    for (const ScreenOperationDetails& details : operations) {
        switch (details.operation) {
            case ScreenOperationDetails::OP_PUSH:
            case ScreenOperationDetails::OP_SWAP: {
                GameScreen* screen = _loadScreen(details.name);
                // A screen that cannot be loaded skips only its own operation: a failed swap
                // leaves the old screen in place, and the rest of the queue still runs.
                if (screen == nullptr) break;
                // Properties arrive before enter, which _pushScreen and _swapScreen call.
                screen->loadPropertyList(details.properties);
                if (details.operation == ScreenOperationDetails::OP_PUSH) {
                    _pushScreen(screen);
                } else {
                    _swapScreen(screen);
                }
                break;
            }
            case ScreenOperationDetails::OP_POP:
                for (int i = 0; i < details.count; ++i) _popScreen(false);
                break;
            case ScreenOperationDetails::OP_FORCED_POP:
                for (int i = 0; i < details.count; ++i) _popScreen(true);
                break;
            default: break;
        }
    }
}

bool ScreenManager::canLoadScreen(unsigned name) {
    for (const auto& entry : mLoaderFunctions) {
        ScreenLoaderParameters parameters;
        parameters.name = name;
        // Marks the request as a question, so that a loader can answer through known without
        // building a screen.
        parameters.probe = true;
        SharedPtr<Callback> loader = entry.second;
        if (loader) loader->invoke(&parameters);
        // A loader that does not know probes builds; that screen was never entered.
        delete parameters.screen;
        if (parameters.known || parameters.screen != nullptr) return true;
    }
    return false;
}

// Asks the loaders in order of priority and takes the first screen offered; with priorities 0 and
// 10, the loader at 10 is asked only if the one at 0 built nothing. The screen then belongs to the
// stack.
GameScreen* ScreenManager::_loadScreen(unsigned name) {
    for (const auto& entry : mLoaderFunctions) {
        ScreenLoaderParameters parameters;
        parameters.name = name;
        SharedPtr<Callback> loader = entry.second;
        if (loader) loader->invoke(&parameters);
        if (parameters.screen != nullptr) return parameters.screen;
    }
    Logger::printf("Quendal", Logger::SEV_FATAL, "ERROR loading screen with name [%d], loader returned NULL.\n",
                   static_cast<int>(name));
    return nullptr;
}

void ScreenManager::_pushScreen(GameScreen* screen) {
    // The new screen is not on the stack yet, so peekTop called from its enter still returns the
    // old top.
    screen->enter();
    if (!mScreenStack.empty()) mScreenStack.back()->beingStacked();
    mScreenStack.push_back(screen);
    ++mStackChanges;
}

void ScreenManager::_popScreen(bool force) {
    Logger::printf("Quendal", Logger::SEV_DEBUG, "ScreenManager::_popScreen\n");
    if (mScreenStack.empty()) return;
    GameScreen* top = mScreenStack.back();
    // exit runs while the screen is still on the stack. In a pop of several, each screen that
    // surfaces gets regainedTop before it is popped in its turn: emptying a stack of three makes
    // two such calls.
    if (force || top->mPoppable) {
        top->exit();
        _deleteTop();
    }
    // Also after a refused pop: the top screen learns it still has the top.
    if (!mScreenStack.empty()) mScreenStack.back()->regainedTop();
}

void ScreenManager::_swapScreen(GameScreen* screen) {
    Logger::printf("Quendal", Logger::SEV_DEBUG, "ScreenManager::_swapScreen - new screen: %d\n",
                   static_cast<int>(screen->mName));
    // The new screen enters while the old one still exists.
    screen->enter();
    // The old screen goes whatever its mPoppable says. On an empty stack a swap acts as a push.
    if (!mScreenStack.empty()) {
        mScreenStack.back()->exit();
        _deleteTop();
    }
    // The screen below never became the top for long enough to be told; it gets beingStacked again
    // without a regainedTop before it.
    if (!mScreenStack.empty()) mScreenStack.back()->beingStacked();
    mScreenStack.push_back(screen);
    ++mStackChanges;
}

void ScreenManager::_deleteTop() {
    GameScreen* top = mScreenStack.back();
    // Off the stack before it is deleted, so its destructor already sees the stack without it.
    // Callers run exit first.
    mScreenStack.pop_back();
    ++mStackChanges;
    delete top;
    // Only after a screen is gone, never per frame. With no texture manager
    // yet there is nothing to release, and making one here would need a GL
    // context.
    if (TextureManager::inst_ != nullptr) TextureManager::getManager()->memoryWarning(false);
    SoundManager::getInstancePtr()->optimize(false);
}

// ---------------------------------------------------------------------------
// Input

void ScreenManager::touchDown(int touchId, Vector2 position) {
    TouchFirstResponderParameters touch;
    touch.type = TouchFirstResponderParameters::TOUCH_DOWN;
    // Positions come in as fractions of the screen and are scaled per axis: (0.5, 0.5) on a 1000
    // by 600 screen becomes (500, 300).
    touch.position = position * ScreenCoord::sScreenSize;
    touch.touchId = touchId;
    _routeTouch(touch);
}

void ScreenManager::touchUp(int touchId, Vector2 position) {
    TouchFirstResponderParameters touch;
    touch.type = TouchFirstResponderParameters::TOUCH_UP;
    touch.position = position * ScreenCoord::sScreenSize;
    touch.touchId = touchId;
    _routeTouch(touch);
}

void ScreenManager::touchMoved(int touchId, Vector2 position, Vector2 lastPosition) {
    TouchFirstResponderParameters touch;
    touch.type = TouchFirstResponderParameters::TOUCH_MOVED;
    touch.position = position * ScreenCoord::sScreenSize;
    // Scaled like the position, so the difference of the two is a movement in screen units.
    touch.lastPosition = lastPosition * ScreenCoord::sScreenSize;
    touch.touchId = touchId;
    _routeTouch(touch);
}

void ScreenManager::_routeTouch(TouchFirstResponderParameters& touch) {
    // The hook comes first, even during a transition, and can swallow the touch by setting
    // consumed. It gets the touch itself, so changes to the position or id also reach the screens.
    _invoke(mTouchFirstResponderCallback, &touch);
    if (touch.consumed) return;
    // Screens get no touches while a transition exists, frozen or not.
    if (!mTransitions.empty()) return;
    // A screen always gets the touch before its answer decides whether the
    // screens below see it.
    for (int i = static_cast<int>(mScreenStack.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(mScreenStack.size())) continue;
        GameScreen* screen = mScreenStack[i];
        switch (touch.type) {
            case TouchFirstResponderParameters::TOUCH_DOWN: screen->touchDown(touch.touchId, touch.position); break;
            case TouchFirstResponderParameters::TOUCH_MOVED:
                screen->touchMoved(touch.touchId, touch.position, touch.lastPosition);
                break;
            default: screen->touchUp(touch.touchId, touch.position); break;
        }
        if (screen->consumesInput()) return;
    }
}

// The same walk from the top down as for touches, but with no hook before it and no stop during
// transitions.
void ScreenManager::accelerometerChanged(float x, float y, float z) {
    for (int i = static_cast<int>(mScreenStack.size()) - 1; i >= 0; --i) {
        if (i >= static_cast<int>(mScreenStack.size())) continue;
        GameScreen* screen = mScreenStack[i];
        screen->accelerometerChanged(x, y, z);
        if (screen->consumesInput()) return;
    }
}

// ---------------------------------------------------------------------------
// Queries

GameScreen* ScreenManager::peekTop() {
    return mScreenStack.empty() ? nullptr : mScreenStack.back();
}

// Index 0 is the bottom screen and size - 1 the top; anything outside is logged and gives null.
GameScreen* ScreenManager::getScreenAt(int index) {
    if (index < 0 || index >= static_cast<int>(mScreenStack.size())) {
        Logger::printf("Quendal", Logger::SEV_ERROR, "ScreenManager::getScreenAt: no screen at %d of %d\n", index,
                       static_cast<int>(mScreenStack.size()));
        return nullptr;
    }
    return mScreenStack[index];
}

GameScreen* ScreenManager::getScreenWithName(unsigned name) {
    // Searches from the bottom, so if two screens share a name the lower one is returned.
    for (GameScreen* screen : mScreenStack) {
        if (screen->mName == name) return screen;
    }
    return nullptr;
}

bool ScreenManager::isTransitioning() {
    return !mTransitions.empty();
}

// Deletes the screens directly, without exit and without the texture and sound clean-up of
// _deleteTop. Clearing the loaders means that pushes are dropped until a new one is added.
void ScreenManager::_resetForTesting() {
    while (!mScreenStack.empty()) {
        GameScreen* top = mScreenStack.back();
        mScreenStack.pop_back();
        ++mStackChanges;
        delete top;
    }
    _deleteTransitions();
    mPrepList.clear();
    mFlushMethod = SCM_FLUSH_AT_NEXT_UPDATE;
    mLoaderFunctions.clear();
    mCurrentTransitionPhase = 5;
    mLayerCount = 1;
    mBackKeyPressed = false;
    mPreUpdateCallback = SharedPtr<Callback>();
    mPostUpdateCallback = SharedPtr<Callback>();
    mPreDrawCallback = SharedPtr<Callback>();
    mPostDrawCallback = SharedPtr<Callback>();
    mTouchFirstResponderCallback = SharedPtr<Callback>();
    TransitionLoader::_resetForTesting();
}

}  // namespace Quendal
