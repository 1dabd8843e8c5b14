/*
 * Checks the base widget: the box derived from position, size, scale and orientation, the drawn
 * angle, the name that doubles as an id, the lookup of layout names, and the handling of layers
 * and fonts. The box tests read it right after construction or after a setter, so it has to be
 * current as soon as each call returns. The layer test differs from the rest: it hands a heap
 * widget to a manager and watches the manager's counters while the widget changes layer.
 */
#include "Graphics/GUI/Widget.h"

#include "Graphics/GUI/WidgetManager.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Quendal;

namespace {

Widget* makeWidget(int id, Vector2 at, Vector2 size, WidgetOrientation orientation = WO_PORTRAIT) {
    return new Widget(id, WT_CLASSIC_CONTROLS, at, size, orientation, 1);
}

}  // namespace

// A size of 100 x 40 at (200, 300) has half extents 50 and 20, which gives x 150..250 and y
// 280..320. Landscape swaps them to 20 and 50, which gives x 180..220 and y 250..350.
TEST(WidgetTest, TheBoxIsValidFromTheConstructorAndLandscapeExchangesItsSides) {
    struct Case {
        WidgetOrientation orientation;
        AABB box;
    };
    const Case cases[] = {
        {.orientation = WO_PORTRAIT, .box = AABB(Vector2(150, 280), Vector2(250, 320))},
        {.orientation = WO_PORTRAIT_DOWN, .box = AABB(Vector2(150, 280), Vector2(250, 320))},
        {.orientation = WO_LANDSCAPE_DOWN, .box = AABB(Vector2(180, 250), Vector2(220, 350))},
        {.orientation = WO_LANDSCAPE_UP, .box = AABB(Vector2(180, 250), Vector2(220, 350))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        Widget widget(7, WT_CLASSIC_CONTROLS, Vector2(200, 300), Vector2(100, 40), c.orientation, 1);
        EXPECT_EQ(widget.mAABB.Valid, 1);
        EXPECT_EQ(widget.mAABB.Min, c.box.Min);
        EXPECT_EQ(widget.mAABB.Max, c.box.Max);
    }
}

TEST(WidgetTest, ScaleMovesAndBaseSizeRefreshTheBox) {
    Widget widget(1, WT_CLASSIC_CONTROLS, Vector2(100, 100), Vector2(20, 10), WO_PORTRAIT, 1);
    // Scaling works about the centre: 20 x 10 becomes 40 x 30, so the lower corner is (100 - 20,
    // 100 - 15).
    widget.setLocalScale(Vector2(2, 3));
    EXPECT_EQ(widget.getSize(), Vector2(40, 30));
    EXPECT_EQ(widget.mAABB.Min, Vector2(80, 85));
    widget.applyPositionOffset(Vector2(10, 0));
    EXPECT_EQ(widget.mAABB.Min, Vector2(90, 85));
    // The scale (2, 3) still applies to a new base size: 20 x 30 around the moved centre (110,
    // 100) ends at (120, 115).
    widget.setBaseSize(Vector2(10, 10));
    EXPECT_EQ(widget.mAABB.Max, Vector2(120, 115));
}

// Portrait adds 0 degrees, landscape up 90, portrait down 180 and landscape down 270. For example
// 300 + 90 = 390 wraps to 30, and -90 wraps to 270.
TEST(WidgetTest, DrawAngleAddsTheOrientationAndWrapsOnce) {
    struct Case {
        WidgetOrientation orientation;
        float nodeDegrees;
        float drawnDegrees;
    };
    const Case cases[] = {
        {.orientation = WO_LANDSCAPE_UP, .nodeDegrees = 300, .drawnDegrees = 30},
        {.orientation = WO_PORTRAIT, .nodeDegrees = -90, .drawnDegrees = 270},
        {.orientation = WO_PORTRAIT_DOWN, .nodeDegrees = 10, .drawnDegrees = 190},
        {.orientation = WO_LANDSCAPE_DOWN, .nodeDegrees = 0, .drawnDegrees = 270},
        // Wrapped once only: far outside stays outside.
        {.orientation = WO_PORTRAIT, .nodeDegrees = 800, .drawnDegrees = 440},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nodeDegrees);
        Widget widget(1, WT_CLASSIC_CONTROLS, Vector2(), Vector2(10, 10), c.orientation, 1);
        widget.setRotation(c.nodeDegrees);
        // The angle comes back in radians; the factor is 180 / pi.
        EXPECT_NEAR(widget._getAngle() * 57.295776f, c.drawnDegrees, 1e-3f);
    }
}

TEST(WidgetTest, IdsLiveInTheNodeName) {
    Widget widget(4021, WT_CLASSIC_CONTROLS, Vector2(), Vector2(), WO_PORTRAIT, 1);
    EXPECT_STREQ(widget.getName(), "4021");
    EXPECT_EQ(widget.getWidgetNameAsInt(), 4021);
    EXPECT_EQ(widget.getTouchPriority(), -1);
    widget.setName("label");
    // A name that is not a number reads as id 0, so renaming a widget loses its id.
    EXPECT_EQ(widget.getWidgetNameAsInt(), 0);
}

TEST(WidgetTest, LayoutNamesAreExactAndCaseSensitive) {
    WidgetType type = WT_CANVAS;
    EXPECT_TRUE(Widget::getWidgetTypeFromString("WT_LABEL", type));
    EXPECT_EQ(type, WT_LABEL);
    EXPECT_TRUE(Widget::getWidgetTypeFromString("WT_SPRITE", type));
    EXPECT_EQ(type, WT_SPRITE);
    // Set back to a value that differs from the last match, so the check further down shows that a
    // failed lookup leaves the argument untouched.
    type = WT_CANVAS;
    EXPECT_FALSE(Widget::getWidgetTypeFromString("wt_label", type));
    EXPECT_FALSE(Widget::getWidgetTypeFromString("WT_NUMBER_SPINNER", type));
    EXPECT_FALSE(Widget::getWidgetTypeFromString("WT_LABEL ", type));
    EXPECT_EQ(type, WT_CANVAS);
    EXPECT_EQ(Widget::widgetEnumMap.size(), 21u);
}

TEST(WidgetTest, RaisingALayerRaisesTheManagersLayerCount) {
    WidgetManager manager(nullptr, Vector2(320, 480));
    EXPECT_EQ(manager.getLayerCount(), 1);
    Widget* widget = makeWidget(3, Vector2(), Vector2(10, 10));
    manager.addWidget(widget, 0);
    EXPECT_EQ(manager.getLayerCount(), 2);  // added on layer 1
    widget->setLayer(2);
    EXPECT_EQ(manager.getLayerCount(), 3);
    widget->setLayer(5);
    EXPECT_EQ(manager.getLayerCount(), 6);
    // The count is the highest layer reached plus one and does not shrink: layer 5 made it 6, and
    // going down to layer 1 keeps it there.
    widget->setLayer(1);
    EXPECT_EQ(manager.getLayerCount(), 6);
    EXPECT_EQ(manager.getHighestWidgetId(), 3);
}

TEST(WidgetTest, AMissingFontLeavesNoFont) {
    Widget widget(1, WT_CLASSIC_CONTROLS, Vector2(), Vector2(), WO_PORTRAIT, 1);
    widget.setFont("no such font");
    // The requested name is kept although the font was not found, so a filled mFontName does not
    // mean that mFont can be used.
    EXPECT_EQ(widget.mFontName, "no such font");
    EXPECT_EQ(widget.mFont, nullptr);
}
