/*
 * Loads a one-widget layout for each row of a table and checks that the type word in the text
 * leads to the right widget. The word goes through the layout reader into the manager, and the
 * widget is then fetched back by its id. Its type tag and its C++ class are checked separately,
 * since either could be wrong while the other is right. Position and size are compared too, which
 * shows that the common attributes are applied to these kinds.
 */
#include "Graphics/GUI/WidgetHelper.h"

#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/GUI/Widget_ClassicControls.h"
#include "Graphics/GUI/Widget_FingerCatcher.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/GUI/Widget_ScrollableCamera.h"
#include "Graphics/GUI/Widget_ScrollableGroup.h"
#include "Graphics/GUI/Widget_ScrollableSet.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Graphics/GUI/Widget_TimedButton.h"
#include "Graphics/GUI/Widget_Toggle.h"
#include "LayoutTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Quendal;
using namespace LayoutTest;

namespace {

class WidgetHelperFactoryTest : public LayoutFixture {};

TEST_F(WidgetHelperFactoryTest, LayoutsBuildTheTouchAndValueKinds) {
    struct Case {
        const char* type;
        WidgetType kind;
        // A dynamic_cast looks at the object itself, so a widget that merely carries the expected
        // tag does not pass. It also accepts classes derived from the named one.
        std::function<bool(Widget*)> isClass;
    };
    const Case cases[] = {
        {"WT_CLASSIC_CONTROLS", WT_CLASSIC_CONTROLS,
         [](Widget* w) { return dynamic_cast<Widget_ClassicControls*>(w) != nullptr; }},
        {"WT_TIMED_BUTTON", WT_TIMED_BUTTON, [](Widget* w) { return dynamic_cast<Widget_TimedButton*>(w) != nullptr; }},
        {"WT_CANVAS", WT_CANVAS, [](Widget* w) { return dynamic_cast<Widget_Canvas*>(w) != nullptr; }},
        {"WT_TOGGLE", WT_TOGGLE, [](Widget* w) { return dynamic_cast<Widget_Toggle*>(w) != nullptr; }},
        {"WT_SLIDER", WT_SLIDER, [](Widget* w) { return dynamic_cast<Widget_Slider*>(w) != nullptr; }},
        {"WT_PROGRESS_BAR", WT_PROGRESS_BAR, [](Widget* w) { return dynamic_cast<Widget_ProgressBar*>(w) != nullptr; }},
        {"WT_SCROLLABLE_SET", WT_SCROLLABLE_SET,
         [](Widget* w) { return dynamic_cast<Widget_ScrollableSet*>(w) != nullptr; }},
        {"WT_SCROLLABLE_GROUP", WT_SCROLLABLE_GROUP,
         [](Widget* w) { return dynamic_cast<Widget_ScrollableGroup*>(w) != nullptr; }},
        {"WT_FINGER_CATCHER", WT_FINGER_CATCHER,
         [](Widget* w) { return dynamic_cast<Widget_FingerCatcher*>(w) != nullptr; }},
        {"WT_SCROLLABLE_CAMERA", WT_SCROLLABLE_CAMERA,
         [](Widget* w) { return dynamic_cast<Widget_ScrollableCamera*>(w) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        loadOne("<Widget type=\"" + std::string(c.type) + "\" id=\"7\" pos=\"0 0 100 120\" size=\"0 0 80 40\"/>");
        Widget* built = mManager->getWidget(7);
        ASSERT_NE(built, nullptr);
        EXPECT_EQ(built->mWidgetType, unsigned(c.kind));
        EXPECT_TRUE(c.isClass(built));
        // The first two numbers of pos and size are shares of the screen and the last two are
        // points. With the shares at 0 the expected values do not depend on the screen size.
        EXPECT_EQ(built->getLocalPosition(), Vector2(100, 120));
        EXPECT_EQ(built->getSize(), Vector2(80, 40));
    }
}

}  // namespace
