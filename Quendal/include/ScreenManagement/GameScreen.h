#pragma once

#include "Math/Vector2.h"

namespace Quendal {

class PropertyList;
class WidgetManager;

// The interface every screen implements and ScreenManager drives. A screen is
// created only by a screen loader and deleted only by ScreenManager (after its
// exit); it changes the stack only through ScreenManager's queued operations,
// also from inside its own callbacks.
//
// Life: constructor -> loadPropertyList -> enter -> update/draw/input every
// frame -> beingStacked when covered, regainedTop when uncovered -> exit ->
// deleted. notifyTransitionPhaseChange can arrive at any time after enter,
// also while covered. The order of the virtual operations is the interface's
// own and stays as it is.
class GameScreen {
public:
    explicit GameScreen(unsigned name);
    virtual ~GameScreen();

    virtual void enter() = 0;
    virtual void exit() = 0;
    // Never called by the manager: for a screen that rebuilds its graphics
    // objects after the graphics context was recreated.
    virtual void recreateGraphicsContext();
    // Another screen was pushed over this one, or swapped in above it.
    virtual void beingStacked();
    // The screen above was popped, or an unforced pop of this screen was refused.
    virtual void regainedTop();
    // isTop is true for the top screen only.
    virtual void update(float dt, bool isTop) = 0;
    // Once per layer, all screens' layer 0 before any screen's layer 1.
    virtual void draw(int layer) = 0;
    // Once, right after the loader created the screen, with the push's properties.
    virtual void loadPropertyList(const PropertyList& properties);
    // Positions are in screen points.
    virtual void touchDown(int touchId, Vector2 position);
    virtual void touchMoved(int touchId, Vector2 position, Vector2 lastPosition);
    // Also for a cancelled touch.
    virtual void touchUp(int touchId, Vector2 position);
    // Never called by the manager.
    virtual void touchLost(int touchId);
    virtual void backKeyPressed();
    virtual void accelerometerChanged(float x, float y, float z);
    // Asked after every delivered touch or reading; true keeps it from the screens below.
    virtual bool consumesInput();
    // 1 covering, 2 covered, 3 uncovering, 4 done; sent to every stacked screen.
    virtual void notifyTransitionPhaseChange(unsigned phase);

    unsigned mName;
    // The screen's own guard against queuing its pop twice; the manager never reads it.
    bool mClosing = false;
    // An unforced pop removes the screen only while set.
    bool mPoppable = true;
    // After this screen's update the manager goes on to the screen below only while set.
    bool mUpdateScreensBelow = true;
    // Owned by the screen's own base class; the widget-slide transition reads it.
    WidgetManager* mWidgetManager = nullptr;
    // While this screen is on top with mPauseTransitions set and
    // mTransitionsResumed clear, running transitions are not advanced.
    bool mPauseTransitions = false;
    bool mTransitionsResumed = false;
};

}  // namespace Quendal
