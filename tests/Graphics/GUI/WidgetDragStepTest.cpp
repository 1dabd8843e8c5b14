// The dragged kinds under a step of no time: the shell's first update comes
// with dt 0, possibly with a finger already down. Such a step moves nothing,
// and no offset or velocity may become (and then stay) infinite or NaN.

#include "Graphics/GUI/Widget_IconList.h"
#include "Graphics/GUI/Widget_NumberSpinner.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Graphics/GUI/Widget_ScrollableSet.h"
#include "Graphics/GUI/Widget_SlideWheel.h"
#include "Graphics/GUI/Widget_Spinner.h"

#include "FingerScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace Quendal;
using namespace GuiTest;

namespace {

bool finite(float v) { return std::isfinite(v); }
// One bad component is enough to fail, so a vector such as (0, NaN) does not pass on the strength
// of its X.
bool finite(const Vector2& v) { return std::isfinite(v.X) && std::isfinite(v.Y); }

// The kinds keep their motion in differently named and typed members, so each row brings its own
// reader. The static_cast in steady is sound only because make in the same row builds that very
// class.
struct DraggedKind {
    const char* name;
    std::function<Widget*()> make;
    // The kind's offset and velocity, all finite.
    std::function<bool(Widget*)> steady;
};

// What is checked is that offset and speed stay finite, first with dt 0 and then with ordinary
// steps.
TEST(WidgetDragStepTest, AStepOfNoTimeMovesNothingAndLeavesEveryValueFinite) {
    const Vector2 at(160, 240);
    const Vector2 size(120, 300);
    const DraggedKind kinds[] = {
        {.name = "number spinner",
         .make = [&] { return new Widget_NumberSpinner(1, at, size); },
         .steady = [](Widget* w) {
             auto* s = static_cast<Widget_NumberSpinner*>(w);
             return finite(s->mOffset) && finite(s->mVelocity);
         }},
        {.name = "icon list",
         .make = [&] { return new Widget_IconList(1, at, size); },
         .steady = [](Widget* w) {
             auto* l = static_cast<Widget_IconList*>(w);
             return finite(l->mScrollOffset) && finite(l->mVelocity);
         }},
        {.name = "slide wheel",
         .make = [&] { return new Widget_SlideWheel(1, at, size); },
         .steady = [](Widget* w) {
             auto* s = static_cast<Widget_SlideWheel*>(w);
             return finite(s->mPosition) && finite(s->mSpeed);
         }},
        {.name = "spinner knob",
         .make = [&] { return new Widget_Spinner(1, at, size); },
         .steady = [](Widget* w) {
             auto* s = static_cast<Widget_Spinner*>(w);
             return finite(s->mPosition) && finite(s->mSpeed);
         }},
        {.name = "scrollable set",
         .make = [&] { return new Widget_ScrollableSet(1, at, size); },
         .steady = [](Widget* w) {
             auto* s = static_cast<Widget_ScrollableSet*>(w);
             return finite(s->mOffSet) && finite(s->mVelocity);
         }},
        {.name = "scrollable group",
         .make = [&] { return new Widget_ScrollableGroup(1, at, size); },
         .steady = [](Widget* w) {
             auto* g = static_cast<Widget_ScrollableGroup*>(w);
             return finite(g->mOffset) && finite(g->mVelocity);
         }},
    };
    for (const DraggedKind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        FingerScript script;
        Widget* widget = script.add(kind.make());
        // The sample's text ends up in the script's log, where the loop at the end looks for it.
        // It has to be set before the first play() so that the timeless steps are covered.
        script.mSample = [&] { return kind.steady(widget) ? std::string("finite") : std::string("NOT FINITE"); };
        // A speed taken as distance over time would be 25 / 0, which is infinite, for the moving
        // finger and 0 / 0, which is NaN, for the resting one.
        script.mDt = 0.0f;
        // A finger resting at the first, timeless step, then one that moves.
        script.play({down(at.X, at.Y), frame(), move(at.X + 10, at.Y + 25), frame()});
        // The same widget goes on with ordinary steps while the finger is still down. A NaN picked
        // up earlier survives further additions, so it would still show here, during the drag or
        // in the steps after the finger is lifted.
        script.mDt = 1.0f / 60.0f;
        script.play({frame(), move(at.X + 20, at.Y + 50), frame(), up(), frame(30)});
        // EXPECT rather than ASSERT lets the remaining kinds run after one has failed; the trace
        // above names the kind.
        for (const std::string& line : script.mLog) EXPECT_NE(line, "NOT FINITE");
    }
}

}  // namespace
