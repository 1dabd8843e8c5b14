#pragma once

#include "Math/AABB.h"
#include "ScreenManagement/Transition.h"

#include <map>

namespace Quendal {

class Widget;

// TT_WIDGET_SLIDE: draws no cover. While covering it slides the top screen's
// widgets off the screen along the in direction; once the screens are
// exchanged it collects the new top screen's widgets, moves them off the
// screen against the out direction at once and slides them back into place.
// A sweeping box the size of the widgets' area crosses the screen in a
// quarter of the duration and starts each widget as it reaches it, so the
// widgets on the side the sweep comes from move first.
//
// The widgets always come from the top screen (whatever "numScreensInStack"
// says), and are held without being owned: the map is used only while the
// stack is as it was when they were collected (any screen joining or leaving
// empties it first, so a widget of a deleted screen is never touched), and
// is collected again from the new top screen once the screens were really
// exchanged. Committed behind another transition, whose covered report makes
// the exchange, the slide holds its own covered report until that exchange
// has happened; ended early with the first transition, it puts the new
// widgets it was bringing in at rest.
class Transition_Widget_Slide : public Transition {
public:
    ~Transition_Widget_Slide() override;
    void setup(float duration) override;
    void setup(float duration, const PropertyList& properties) override;
    unsigned update(float dt) override;
    // The caption alone.
    void draw() override;

    // True until the covered report; selects the covering path.
    bool mSlidingIn = true;
    // Set once the new top screen's widgets were collected and moved off.
    bool mNewWidgetsPlaced = false;
    Vector2 mInStart;     // rest centre + box size x in direction
    Vector2 mRestCentre;  // centre of the collected widgets' box (the screen included)
    Vector2 mOutEnd;      // rest centre + box size x out direction
    Vector2 mInDirection = Vector2(0.0f, 1.0f);    // in units of the box size
    Vector2 mOutDirection = Vector2(0.0f, -1.0f);  // in units of the box size
    Vector2 mCurrent;     // the sweeping box's centre
    AABB mSweepBox;
    // Widgets with ids up to the larger of this and the manager's highest id take part.
    int mHighestWidgetIndex = -1;
    // Read, not acted on: the widgets always come from the top screen.
    int mNumScreensInStack = -1;
    bool mStagger = true;
    // Per collected widget the slide time left; -1 until the sweep reaches it.
    std::map<Widget*, float> mWidgetTimes;
    // The screen manager's stack-change count when mWidgetTimes was collected.
    unsigned mCollectedAt = 0;
    // Whether this slide was the first transition (the one whose phases the
    // screen manager follows) at its last update.
    bool mDrivesPhase = true;

private:
    // The time one widget's slide takes: a quarter of the duration staggered,
    // half of it otherwise.
    float _slideTime() const;
    void _populateWidgetManagerMap();
    void _setPositionsByDirection(AABB box);
    void _moveSweep(const Vector2& current);
    void _findWidgetsInAABB();
    void _updateWidgetManagers(float dt);
    Vector2 _path(float f) const;
    unsigned _updateCovering(float dt);
    unsigned _updateUncovering(float dt);
    void _placeNewWidgets();
    // Empties the map when the stack changed since it was collected.
    void _forgetWidgetsOfGoneScreens();
    // True when the screens under cover were exchanged: by this slide's own
    // covered report when it drives the phase, else by the first transition's
    // report, after which the flush has run.
    bool _screensExchanged() const;
};

}  // namespace Quendal
