/*
 * Checks the arithmetic behind dragging, turning, inserting and deleting shape points, then the
 * object editor screen that uses it. The first half calls the geometry functions on plain vectors
 * and needs no screen. The second half opens the editor on a definition held in the test's file
 * map, or pushes it over the level editor in path mode, and feeds it button, tap and finger events
 * by hand. The results are read from the screen's current point list, the object's local and world
 * shapes, the saved text, the upload message and the queued notices.
 */
#include "Screens/Screen_EditorObjectEditor.h"

#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Canvas.h"
#include "Graphics/ScreenCoord.h"
#include "Interactive/InteractiveObject.h"
#include "Interactive/ObjectDefinitionFile.h"
#include "Screens/EditorScreenTestSupport.h"
#include "Screens/ObjectEditorGeometry.h"
#include "Screens/Screen_Editor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using MenuScreenTest::props;
using Quendal::ScreenManager;
using Quendal::Vector2;
using Tovik::InteractiveObject;
using Tovik::Screen_EditorObjectEditor;
namespace Geometry = Tovik::ObjectEditorGeometry;

namespace {

// ---------------------------------------------------------------------------
// The point arithmetic, without a screen

TEST(ObjectEditorGeometryTest, PickingTakesTheNearestPointWithinFiftyScreenUnits) {
    // The list is not sorted by position: index 2 lies between 0 and 1. The query (0.5, 0) is
    // therefore equally far from indices 0 and 2, which is what makes the tie case a tie.
    const std::vector<Vector2> points = {Vector2(0, 0), Vector2(2, 0), Vector2(1, 0)};
    struct Case {
        const char* name;
        Vector2 q;
        int expected;
    } cases[] = {
        {"on a point", Vector2(2, 0.1f), 1},
        {"a tie goes to the lower index", Vector2(0.5f, 0), 0},
        // 320 units across a 10-wide view: 49.6 units is 1.55 world units.
        {"just inside", Vector2(0, -1.55f), 0},
        {"just outside", Vector2(0, -1.57f), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Geometry::pickPoint(points, c.q, 320.0f, 10.0f), c.expected) << c.name;
    }
    // With no points the answer is the same -1 as when nothing is in reach, so a caller has one
    // value to check.
    EXPECT_EQ(Geometry::pickPoint({}, Vector2(0, 0), 320.0f, 10.0f), -1);
}

TEST(ObjectEditorGeometryTest, SnappingRoundsHalvesAwayFromZero) {
    // The step applies to each axis separately. With step 0.1, 1.26 is 12.6 steps, which rounds to
    // 13 and gives 1.3. With step 1, -2.5 goes to -3 and not to -2. With snapping off the position
    // passes through and the step is ignored.
    struct Case {
        Vector2 p, step;
        bool snap;
        Vector2 expected;
    } cases[] = {
        {Vector2(1.26f, -1.24f), Vector2(0.1f, 0.1f), true, Vector2(1.3f, -1.2f)},
        {Vector2(2.5f, -2.5f), Vector2(1, 1), true, Vector2(3, -3)},
        {Vector2(2.4f, -0.4f), Vector2(1, 1), true, Vector2(2, 0)},
        {Vector2(2.4f, -0.4f), Vector2(1, 1), false, Vector2(2.4f, -0.4f)},
    };
    for (const Case& c : cases) {
        const Vector2 got = Geometry::snapPosition(c.p, c.step, c.snap);
        EXPECT_NEAR(got.X, c.expected.X, 1e-5f);
        EXPECT_NEAR(got.Y, c.expected.Y, 1e-5f);
    }
    // One degree in radians. Angles snap to multiples of five degrees: 7.4 is 1.48 steps and falls
    // to 5, while 7.6 is 1.52 steps and rises to 10. A negative angle mirrors the positive one.
    const float degree = 0.017453292f;
    EXPECT_NEAR(Geometry::snapAngle(7.4f * degree), 5.0f * degree, 1e-5f);
    EXPECT_NEAR(Geometry::snapAngle(7.6f * degree), 10.0f * degree, 1e-5f);
    EXPECT_NEAR(Geometry::snapAngle(-7.6f * degree), -10.0f * degree, 1e-5f);
}

TEST(ObjectEditorGeometryTest, TurningFingersGiveASignedStep) {
    // The vectors run from one finger to the other, before and after the move. Turning from +x to
    // +y is clockwise on a screen whose y grows downwards, so the step is negative, ready to be
    // used in a world whose y grows upwards.
    EXPECT_NEAR(Geometry::rotationStep(Vector2(10, 0), Vector2(0, 10)), -1.5707964f, 1e-5f);
    EXPECT_NEAR(Geometry::rotationStep(Vector2(0, 10), Vector2(10, 0)), 1.5707964f, 1e-5f);
    // Past a quarter turn the dot product is clamped: still a quarter.
    EXPECT_NEAR(std::fabs(Geometry::rotationStep(Vector2(1, 0), Vector2(-1, 1))), 1.5707964f, 1e-5f);
    // Parallel vectors of different lengths, 5 and 10, must give no turn, so spreading the fingers
    // does not rotate anything. Negative zero compares equal to zero, so either sign passes.
    EXPECT_EQ(Geometry::rotationStep(Vector2(3, 4), Vector2(6, 8)), -0.0f);
}

TEST(ObjectEditorGeometryTest, InsertingIntoACurveAddsWholeSegments) {
    std::vector<Vector2> curve = {Vector2(0, 0), Vector2(1, 0), Vector2(2, 1), Vector2(3, 1)};
    int selected = 3;
    // A curve shares end points between its segments, so a valid list has 3n + 1 points. One press
    // of insert therefore adds three points, 4 to 7 to 10, and the selection must follow to the
    // new last index, 3 to 6 to 9, or the next insert would start from a middle point.
    for (size_t expected : {7u, 10u}) {
        const int repeats = Geometry::insertRepeats(curve.size(), true);
        EXPECT_EQ(repeats, 3);
        for (int i = 0; i < repeats; ++i) selected = Geometry::insertAfter(curve, selected, true);
        EXPECT_EQ(curve.size(), expected);
        EXPECT_EQ(selected, int(expected) - 1);
    }
    // Each new point steps off by (5, 2) from the one it follows: (3, 1) leads to (8, 3).
    EXPECT_EQ(curve[4], curve[3] + Vector2(5, 2));
    // From the first point new points go in front and the first stays selected.
    std::vector<Vector2> front = {Vector2(0, 0), Vector2(1, 0)};
    // Inserting before the first point puts (0, 0) + (5, 2) at index 0. The returned index stays
    // 0, so it now means the new point, and repeated inserts keep growing the curve at its front.
    EXPECT_EQ(Geometry::insertAfter(front, 0, true), 0);
    EXPECT_EQ(front[0], Vector2(5, 2));
    // A middle point of a curve adds nothing.
    std::vector<Vector2> middle = curve;
    Geometry::insertAfter(middle, 2, true);
    EXPECT_EQ(middle.size(), curve.size());
}

TEST(ObjectEditorGeometryTest, InsertingIntoAPolygonTakesTheMidpointOrStepsAside) {
    // With three or more points the new one is halfway to the next, and the last point's next is
    // the first: (4, 4) and (0, 0) give (2, 2) at index 3. With one or two points a midpoint would
    // not open up a shape, so the result is moved aside by (5, 5): (1, 1) becomes (6, 6), and the
    // midpoint (2, 0) becomes (7, 5).
    struct Case {
        const char* name;
        std::vector<Vector2> points;
        int a;
        Vector2 added;
        size_t at;
    } cases[] = {
        {"between two", {Vector2(0, 0), Vector2(4, 0), Vector2(4, 4)}, 0, Vector2(2, 0), 1},
        {"after the last: towards the first", {Vector2(0, 0), Vector2(4, 0), Vector2(4, 4)}, 2, Vector2(2, 2), 3},
        {"one point", {Vector2(1, 1)}, 0, Vector2(6, 6), 1},
        {"the second of two", {Vector2(0, 0), Vector2(4, 0)}, 1, Vector2(7, 5), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Vector2> points = c.points;
        // A polygon has no segment rule to keep, so a single insert is enough, and the returned
        // index a + 1 is that of the new point.
        EXPECT_EQ(Geometry::insertRepeats(points.size(), false), 1);
        EXPECT_EQ(Geometry::insertAfter(points, c.a, false), c.a + 1);
        ASSERT_EQ(points.size(), c.points.size() + 1);
        EXPECT_EQ(points[c.at], c.added);
    }
}

TEST(ObjectEditorGeometryTest, DeleteKeepsAtLeastOnePointAndTheButtonsFollowTheSelection) {
    std::vector<Vector2> points = {Vector2(0, 0), Vector2(1, 0), Vector2(2, 0), Vector2(3, 0)};
    // Deleting the whole selection would leave an empty shape, so the call returns false and
    // changes nothing.
    EXPECT_FALSE(Geometry::removeSelected(points, {0, 1, 2, 3}));
    EXPECT_EQ(points.size(), 4u);
    // The indices refer to the list as it was before the call. Removing 1 must not shift what 3
    // means, so the points at 0 and 2 remain.
    EXPECT_TRUE(Geometry::removeSelected(points, {1, 3}));
    EXPECT_EQ(points, (std::vector<Vector2>{Vector2(0, 0), Vector2(2, 0)}));

    // Insert needs exactly one selected point, and on a curve that point must be an end. Remove
    // needs at least one selected and at least one left over, which is why the only point of a
    // shape can be extended but not removed.
    struct Case {
        const char* name;
        size_t count;
        std::set<int> selected;
        bool curve, insert, remove;
    } cases[] = {
        {"none", 4, {}, false, false, false},
        {"one of several", 4, {2}, false, true, true},
        {"the only point", 1, {0}, false, true, false},
        {"some", 4, {0, 1}, false, false, true},
        {"all", 4, {0, 1, 2, 3}, false, false, false},
        {"a curve's middle point", 4, {1}, true, false, true},
        {"a curve's last point", 4, {3}, true, true, true},
        {"a curve's first point", 4, {0}, true, true, true},
    };
    for (const Case& c : cases) {
        const Geometry::PointActions actions = Geometry::pointActions(c.count, c.selected, c.curve);
        EXPECT_EQ(actions.insert, c.insert) << c.name;
        EXPECT_EQ(actions.remove, c.remove) << c.name;
    }
}

TEST(ObjectEditorGeometryTest, ACurveIsDrawnAsNineLinesPerWholeSegment) {
    // Six points hold one whole segment, the first four. The last two are the start of an
    // unfinished one and must not be drawn.
    const std::vector<Vector2> points = {Vector2(0, 0), Vector2(1, 2), Vector2(3, 2), Vector2(4, 0),
                                         Vector2(5, 1), Vector2(6, 1)};
    const auto segments = Geometry::curveLines(points);
    ASSERT_EQ(segments.size(), 1u);
    // A run of lines has one more point than it has lines, because neighbours share their ends.
    ASSERT_EQ(segments[0].size(), size_t(Geometry::kCurveLines + 1));
    EXPECT_EQ(segments[0].front(), points[0]);
    EXPECT_NEAR(segments[0].back().X, 4.0f, 1e-4f);
    EXPECT_NEAR(segments[0].back().Y, 0.0f, 1e-4f);
    // Halfway along a symmetric arch: its top, below the controls.
    EXPECT_GT(segments[0][4].Y, 1.0f);
    // Between equal ends at y = 0 and controls at y = 2, a cubic Bezier curve has y = 6t(1 - t).
    // At t = 4/9 that is about 1.48, well inside the two bounds, whereas a line through the
    // controls would reach 2.
    EXPECT_LT(segments[0][4].Y, 2.0f);
    // Three points fall short of the four a segment needs, so nothing is drawn and nothing is read
    // past the end.
    EXPECT_EQ(Geometry::curveLines({Vector2(0, 0), Vector2(1, 1), Vector2(2, 2)}).size(), 0u);
}

// ---------------------------------------------------------------------------
// The screen

const char* const kTwoShapes =
    "<InteractiveObject><Shapes>"
    "<Shape><Point pos='-1 -1'/><Point pos='-1 1'/><Point pos='1 1'/><Point pos='1 -1'/></Shape>"
    "<Shape><Point pos='2 0'/><Point pos='3 1'/><Point pos='3.25 -0.5'/></Shape>"
    "</Shapes><Sprites><Sprite filename='/Tovik/Objects/bomb.sprite' pos='0 0' angle='0' gridSize='3 3' "
    "drawLayer='mid'/></Sprites><DefaultProperties><Property name='Type' value='bomb'/>"
    "<Property name='Mass' value='2.5'/></DefaultProperties></InteractiveObject>";

// Drives the screen through the handlers a finger would reach, but without going through the
// widgets' own hit testing. Tests read the screen's members directly to see the outcome.
class EditorObjectEditorTest : public EditorScreenTest::Fixture {
protected:
    // The base set-up runs first, then the made-up definitions are added so that they exist before
    // a test opens one. Message 1005 is the one a save sends to upload the file; the save tests
    // count it and read its src and dest.
    void SetUp() override {
        Fixture::SetUp();
        mFiles.mFiles["/Tovik/Objects/two_shapes.hs"] = kTwoShapes;
        mFiles.mFiles["/Tovik/Objects/shapeless.hs"] = "<InteractiveObject/>";
        mShell.swallow(1005);
    }

    // The view is fixed at 10 x 15 world units. Tap and drag distances in the tests are worked out
    // from that size, so changing it changes their expected numbers. Callers check the result for
    // null before using it.
    Screen_EditorObjectEditor* openDefinition(const std::string& file, Vector2 cameraPos = Vector2(0, 0)) {
        open(Tovik::ST_EditorObjectEditor,
             props({{"Object", file}, {"CamPos", cameraPos}, {"CamSize", Vector2(10, 15)}}));
        return top<Screen_EditorObjectEditor>();
    }
    Tovik::Screen_Editor* openLevelEditor() {
        open(Tovik::ST_Editor, props({{"Level", "/Tovik/Levels/stars_and_switches.png"}}));
        return top<Tovik::Screen_Editor>();
    }
    // Goes straight to the handler and does not look at whether the button is enabled. Tests use
    // this to check that an action refuses bad input by itself, as when every point is deleted,
    // and does not rely on its button being off.
    static void press(Screen_EditorObjectEditor* s, int id) { s->handleEvent(id, {}, nullptr); }
    // A button that does not exist counts as off, so a test expecting true also proves that the
    // button is there.
    static bool enabled(Screen_EditorObjectEditor* s, int id) {
        Quendal::Widget* widget = s->mWidgetManager->getWidget(id);
        return widget != nullptr && widget->mEnabled;
    }
    // One canvas event with the fingers where the test puts them.
    void canvas(Screen_EditorObjectEditor* s, int event) {
        // Widget 0 is the canvas. The second finger is set for a pinch only, as the other events
        // have one finger. Both pointers are cleared afterwards because they refer to members of
        // the fixture, which the canvas must not keep.
        auto* widget = dynamic_cast<Quendal::Widget_Canvas*>(s->mWidgetManager->getWidget(0));
        ASSERT_NE(widget, nullptr);
        widget->mFinger = &mFirst;
        widget->mSecondFinger = event == Quendal::Widget_Canvas::CE_PINCH ? &mSecond : nullptr;
        Quendal::Widget::WidgetActionRet ret;
        ret.valInt1 = event;
        s->handleEvent(0, ret, widget);
        widget->mFinger = nullptr;
        widget->mSecondFinger = nullptr;
    }
    // A tap carries its place in screen units in the two float values, so neither the canvas nor
    // the fingers are needed.
    static void tapAt(Screen_EditorObjectEditor* s, const Vector2& screenPoint) {
        Quendal::Widget::WidgetActionRet ret;
        ret.valInt1 = Quendal::Widget_Canvas::CE_TAP;
        ret.valFloat1 = screenPoint.X;
        ret.valFloat2 = screenPoint.Y;
        s->handleEvent(0, ret, nullptr);
    }

    // A finger's move is position minus lastPosition. Nothing here advances lastPosition between
    // events, so sending the same event again repeats the same move.
    Quendal::FingerInfo mFirst;
    Quendal::FingerInfo mSecond;
};

// Every button a finger can reach: the shown buttons lie inside the screen
// and none covers another, in the object editor and in its path mode.
TEST_F(EditorObjectEditorTest, NoShownButtonCoversAnother) {
    Tovik::Screen_Editor* editor = openLevelEditor();
    ASSERT_NE(editor, nullptr);
    // Path mode finds its object in the level editor by name, so one has to be placed there before
    // the second case can open.
    editor->addObject("/Tovik/Objects/pipe.hs");
    const std::string pipe = editor->mObjectData.back().mObject->getName();
    struct Case {
        const char* name;
        Quendal::PropertyList properties;
        size_t shown;  // path mode hides the shape row and save
    } cases[] = {
        {"an object", props({{"Object", "/Tovik/Objects/two_shapes.hs"}, {"CamPos", Vector2(0, 0)},
                             {"CamSize", Vector2(10, 15)}}), 11},
        {"a path", props({{"ObjectName", pipe}, {"PathMode", 1}, {"PathPoint0", Vector2(2, 0)},
                          {"PathPoint1", Vector2(4, 2)}}), 7},
    };
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        push(Tovik::ST_EditorObjectEditor, c.properties);
        mFrames.run(2);
        auto* s = top<Screen_EditorObjectEditor>();
        ASSERT_NE(s, nullptr);
        std::vector<Quendal::Widget*> shown;
        // Starts at 1 to leave out the canvas, which is widget 0 and lies under the buttons.
        // W_SAVE is used as the last id, so a button numbered after it would go unchecked here.
        for (int id = 1; id <= Screen_EditorObjectEditor::W_SAVE; ++id) {
            Quendal::Widget* widget = s->mWidgetManager->getWidget(id);
            if (widget != nullptr && widget->mVisible) shown.push_back(widget);
        }
        // Without this count the checks below would pass on a screen that shows no buttons.
        ASSERT_EQ(shown.size(), c.shown);
        for (size_t i = 0; i < shown.size(); ++i) {
            const Quendal::AABB& a = shown[i]->mAABB;
            EXPECT_TRUE(a.Min.X >= 0.0f && a.Min.Y >= 0.0f && a.Max.X <= screen.X && a.Max.Y <= screen.Y)
                << shown[i]->getWidgetNameAsInt();
            for (size_t j = i + 1; j < shown.size(); ++j) {
                const Quendal::AABB& b = shown[j]->mAABB;
                // Two boxes overlap only when their ranges cross on both axes. The comparison is
                // strict, so buttons that share an edge are accepted.
                const bool overlap = std::min(a.Max.X, b.Max.X) > std::max(a.Min.X, b.Min.X) &&
                                     std::min(a.Max.Y, b.Max.Y) > std::max(a.Min.Y, b.Min.Y);
                EXPECT_FALSE(overlap) << shown[i]->getWidgetNameAsInt() << " and "
                                      << shown[j]->getWidgetNameAsInt();
            }
        }
        // The screen is taken off again so that the next case is pushed over the level editor
        // itself, not over the previous case's screen.
        ScreenManager::popScreen(false);
        ScreenManager::commitScreenChanges();
        mFrames.run(2);
    }
}

TEST_F(EditorObjectEditorTest, AFarTapSelectsNothingButEndsTheGesture) {
    Screen_EditorObjectEditor* s = openDefinition("/Tovik/Objects/two_shapes.hs");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->mCurrentShape, 0);
    // Sets up a drag as if it were still running, to show that a tap clears it even when the tap
    // hits no point. A leftover offset would otherwise be added to the next drag.
    s->mGesture = Screen_EditorObjectEditor::G_MOVE;
    s->mDragOffset = Vector2(3, 3);
    tapAt(s, Vector2(1, 1));  // the view's top left corner, far from the square
    EXPECT_TRUE(s->mSelectedPoints.empty());
    EXPECT_EQ(s->mGesture, Screen_EditorObjectEditor::G_NONE);
    EXPECT_EQ(s->mDragOffset, Vector2(0, 0));
    EXPECT_FALSE(enabled(s, 5));
    // On the point (1, 1): the view's centre is (0, 0), 10 x 15 world units.
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    // World x = 1 is a tenth of the 10-unit width right of centre, hence 0.5 + 0.1 = 0.6. World y
    // = 1 is 1/15 of the height above centre, and it is subtracted because screen y grows
    // downwards.
    tapAt(s, Vector2(screen.X * 0.6f, screen.Y * (0.5f - 1.0f / 15.0f)));
    EXPECT_EQ(s->mSelectedPoints, (std::set<int>{2}));
    EXPECT_TRUE(enabled(s, 5));
    EXPECT_TRUE(enabled(s, 6));
}

TEST_F(EditorObjectEditorTest, TheFirstEventOfAGestureMovesNothingAndLaterOnesMoveFromTheStart) {
    Screen_EditorObjectEditor* s = openDefinition("/Tovik/Objects/two_shapes.hs");
    ASSERT_NE(s, nullptr);
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    s->mSelectedPoints = {2};
    // A drag of a tenth of the screen to the right, twice.
    mFirst.lastPosition = Vector2(100, 100);
    // A tenth of the screen's width is one world unit in a view 10 wide, so each event after the
    // first should add 1 to x.
    mFirst.position = Vector2(100 + screen.X * 0.1f, 100);
    canvas(s, Quendal::Widget_Canvas::CE_DRAG);
    EXPECT_EQ((*s->mPoints)[2], Vector2(1, 1));
    // The second event is the first to move the point, 1 to 2, and the third takes it to 3. Moves
    // add up over the gesture and are applied to the points' starting positions.
    canvas(s, Quendal::Widget_Canvas::CE_DRAG);
    EXPECT_NEAR((*s->mPoints)[2].X, 2.0f, 1e-4f);
    canvas(s, Quendal::Widget_Canvas::CE_DRAG);
    EXPECT_NEAR((*s->mPoints)[2].X, 3.0f, 1e-4f);
    EXPECT_NEAR(s->mObject->mWorldShapes[0][2].X, 3.0f, 1e-4f);  // the world shape follows

    // Two fingers: the first event only records.
    canvas(s, Quendal::Widget_Canvas::CE_RELEASE);
    s->mScaleMode = true;
    s->mSnap = true;
    s->mSelectedPoints = {0, 2};
    mFirst.lastPosition = mFirst.position = Vector2(0, 0);
    mSecond.lastPosition = Vector2(100, 0);
    // The gap between the fingers grows by one full screen width, which is 10 world units.
    mSecond.position = Vector2(100 + screen.X, 0);
    canvas(s, Quendal::Widget_Canvas::CE_PINCH);
    EXPECT_NEAR((*s->mPoints)[0].X, -1.0f, 1e-5f);
    // Scale 1 + 10 x 0.1 = 2 about the world origin, snapped to 0.1.
    canvas(s, Quendal::Widget_Canvas::CE_PINCH);
    EXPECT_NEAR(s->mGestureScale, 2.0f, 1e-4f);
    EXPECT_NEAR((*s->mPoints)[0].X, -2.0f, 1e-4f);
    EXPECT_NEAR((*s->mPoints)[0].Y, -2.0f, 1e-4f);
    // Scaling starts from the dragged position (3, 1), not from the file's (1, 1). It is also
    // about the origin: about the selection's own centre (1, 0) the same factor would give (5, 2)
    // here and (-3, -2) for point 0.
    EXPECT_NEAR((*s->mPoints)[2].X, 6.0f, 1e-4f);
    EXPECT_NEAR((*s->mPoints)[2].Y, 2.0f, 1e-4f);
}

TEST_F(EditorObjectEditorTest, RotateModeSnapsTheAngleButNotThePositions) {
    Screen_EditorObjectEditor* s = openDefinition("/Tovik/Objects/two_shapes.hs");
    ASSERT_NE(s, nullptr);
    s->mSnap = true;
    s->mSelectedPoints = {0, 1};  // (-1, -1) and (-1, 1): their centre (-1, 0)
    // The fingers rest for the first event, which only records the starting points. The turn comes
    // with the second.
    mFirst.lastPosition = mFirst.position = Vector2(0, 0);
    mSecond.lastPosition = mSecond.position = Vector2(100, 0);
    canvas(s, Quendal::Widget_Canvas::CE_PINCH);
    // 7 degrees clockwise on the screen (y down): -7 in the world, snapped to -5.
    const float a = 7.0f * 0.017453292f;
    // The second finger moves along a circle around the first, so the gap stays at 100 and the
    // angle is the only thing that changes.
    mSecond.position = Vector2(100 * std::cos(a), 100 * std::sin(a));
    canvas(s, Quendal::Widget_Canvas::CE_PINCH);
    const float snapped = -5.0f * 0.017453292f;
    // The gesture keeps the raw angle, -7 degrees, and the snapped -5 is used for the points
    // alone. If the snapped value were stored, slow turns of less than half a step per event would
    // be lost each time.
    EXPECT_NEAR(s->mGestureAngle, -a, 1e-4f);
    const Vector2 expected = Geometry::rotateAbout(Vector2(-1, 1), Vector2(-1, 0), snapped);
    EXPECT_NEAR((*s->mPoints)[1].X, expected.X, 1e-4f);
    EXPECT_NEAR((*s->mPoints)[1].Y, expected.Y, 1e-4f);
    // Point 1 ends about 0.087 to one side of x = -1, which is not a multiple of 0.1. This shows
    // that the position was not also snapped, as that would bend the shape while it turns.
    EXPECT_GT(std::fabs((*s->mPoints)[1].X * 10.0f - std::round((*s->mPoints)[1].X * 10.0f)), 1e-3f);
}

TEST_F(EditorObjectEditorTest, ShapeAndPointActionsKeepAShapeAndAPoint) {
    Screen_EditorObjectEditor* s = openDefinition("/Tovik/Objects/two_shapes.hs");
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(enabled(s, 3));
    press(s, Screen_EditorObjectEditor::W_NEXT_SHAPE);
    EXPECT_EQ(s->mCurrentShape, 1);
    EXPECT_EQ(s->mPoints->size(), 3u);
    press(s, Screen_EditorObjectEditor::W_SELECT_ALL);
    EXPECT_EQ(s->mSelectedPoints.size(), 3u);
    // With every point selected the delete is refused, so the three points stay. The button is off
    // in this state, but the handler has to hold the rule too.
    press(s, Screen_EditorObjectEditor::W_DELETE_POINTS);
    EXPECT_EQ(s->mPoints->size(), 3u);
    press(s, Screen_EditorObjectEditor::W_DELETE_SHAPE);
    // Deleting the second shape moves the current index back to 0, and the point list must follow
    // it to the square's four points.
    EXPECT_EQ(s->mObject->mLocalShapes.size(), 1u);
    EXPECT_EQ(s->mCurrentShape, 0);
    EXPECT_EQ(s->mPoints->size(), 4u);
    EXPECT_FALSE(enabled(s, 3));
    EXPECT_FALSE(enabled(s, 4));
    // The new shape goes to the end of the list, becomes current and starts as a triangle, so it
    // already has the three points a save asks for. The world shapes grow along with the local
    // ones.
    press(s, Screen_EditorObjectEditor::W_ADD_SHAPE);
    EXPECT_EQ(s->mCurrentShape, 1);
    EXPECT_EQ(*s->mPoints, (std::vector<Vector2>{Vector2(0, 2), Vector2(2, -2), Vector2(-2, -2)}));
    EXPECT_EQ(s->mObject->mWorldShapes.size(), 2u);
    EXPECT_TRUE(enabled(s, 3));
    EXPECT_TRUE(enabled(s, 4));
}

// Nearly every shipped definition has a single shape, whose list has no room
// to grow: adding a shape moves every shape. Each action, run in turn from
// such a definition, leaves the points on the current shape (under the
// sanitizer a read through a stale pointer fails the run).
TEST_F(EditorObjectEditorTest, ShapeAndPointActionsFromASingleShapeKeepThePointsOnTheCurrentShape) {
    mFiles.mFiles["/Tovik/Objects/one_shape.hs"] =
        "<InteractiveObject><Shapes><Shape><Point pos='-1 -1'/><Point pos='-1 1'/><Point pos='1 1'/>"
        "<Point pos='1 -1'/></Shape></Shapes></InteractiveObject>";
    Screen_EditorObjectEditor* s = openDefinition("/Tovik/Objects/one_shape.hs");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->mObject->mLocalShapes.size(), 1u);
    // With spare capacity, adding a shape would not move the list, and the test would pass without
    // trying the case it is for.
    ASSERT_EQ(s->mObject->mLocalShapes.capacity(), 1u) << "the fixture must leave no room";
    // The steps run on one object, so each starts from the state the one before left. For example,
    // the square goes from 4 points to 5 by inserting, then to 3 by deleting indices 0 and 4.
    // Deleting a shape makes index 0 current, even when the deleted one was index 2, so the count
    // of 3 after the first deletion belongs to an added triangle.
    struct Step {
        const char* name;
        int action;
        std::set<int> selectedBefore;
        size_t shapes;
        int current;
        size_t points;
    } steps[] = {
        {"add a shape", Screen_EditorObjectEditor::W_ADD_SHAPE, {}, 2, 1, 3},
        {"add another", Screen_EditorObjectEditor::W_ADD_SHAPE, {}, 3, 2, 3},
        {"next wraps to the first", Screen_EditorObjectEditor::W_NEXT_SHAPE, {}, 3, 0, 4},
        {"insert after a point", Screen_EditorObjectEditor::W_INSERT_POINT, {1}, 3, 0, 5},
        {"select all", Screen_EditorObjectEditor::W_SELECT_ALL, {}, 3, 0, 5},
        {"delete two points", Screen_EditorObjectEditor::W_DELETE_POINTS, {0, 4}, 3, 0, 3},
        {"delete the current shape", Screen_EditorObjectEditor::W_DELETE_SHAPE, {}, 2, 0, 3},
        {"add again", Screen_EditorObjectEditor::W_ADD_SHAPE, {2}, 3, 2, 3},
        {"delete it", Screen_EditorObjectEditor::W_DELETE_SHAPE, {}, 2, 0, 3},
        {"delete down to one", Screen_EditorObjectEditor::W_DELETE_SHAPE, {}, 1, 0, 3},
        {"and grow from one once more", Screen_EditorObjectEditor::W_ADD_SHAPE, {0}, 2, 1, 3},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Replaces whatever selection the previous step left, so that each row depends only on its
        // own indices.
        s->mSelectedPoints = step.selectedBefore;
        press(s, step.action);
        ASSERT_EQ(s->mObject->mLocalShapes.size(), step.shapes);
        ASSERT_EQ(s->mCurrentShape, step.current);
        // Compares addresses, not contents. A pointer into the list's old storage could still show
        // the right values, but it would not equal the address of the current element.
        ASSERT_EQ(s->mPoints, &s->mObject->mLocalShapes[size_t(step.current)]);
        EXPECT_EQ(s->mPoints->size(), step.points);
        EXPECT_EQ(s->mObject->mWorldShapes.size(), step.shapes);
        EXPECT_EQ(enabled(s, Screen_EditorObjectEditor::W_DELETE_SHAPE), step.shapes > 1);
    }
}

TEST_F(EditorObjectEditorTest, WithoutShapesNextShapeStaysOffEveryShape) {
    Screen_EditorObjectEditor* s = openDefinition("/Tovik/Objects/shapeless.hs");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->mCurrentShape, -1);
    // No shape is marked by index -1 and a null point list. Stepping on must not turn -1 into 0,
    // which would index an empty list, and the other two actions must return before they use the
    // null list.
    press(s, Screen_EditorObjectEditor::W_NEXT_SHAPE);
    press(s, Screen_EditorObjectEditor::W_DELETE_SHAPE);
    press(s, Screen_EditorObjectEditor::W_INSERT_POINT);
    EXPECT_EQ(s->mCurrentShape, -1);
    EXPECT_EQ(s->mPoints, nullptr);
}

TEST_F(EditorObjectEditorTest, ADefinitionSavedUneditedReadsBackTheSameAndIsUploaded) {
    Screen_EditorObjectEditor* s = openDefinition("/Tovik/Objects/two_shapes.hs");
    ASSERT_NE(s, nullptr);
    press(s, Screen_EditorObjectEditor::W_SAVE);
    // The save goes under the user's folder and keeps the definition's own path. The upload reads
    // that local file and sends it to the same path under Content.
    const std::string path = mUser.path() + "/Tovik/Objects/two_shapes.hs";
    ASSERT_EQ(mShell.count(1005), 1);
    EXPECT_EQ(mShell.received(1005)[0].properties.at("src").asString(), path);
    EXPECT_EQ(mShell.received(1005)[0].properties.at("dest").asString(), "Content/Tovik/Objects/two_shapes.hs");
    const std::string text = TestSupport::readText(path);
    ASSERT_FALSE(text.empty());
    // Points are written with six decimals, so 3.25 becomes 3.250000.
    EXPECT_NE(text.find("pos=\"3.250000 -0.500000\""), std::string::npos) << text;

    // The saved text is given a name of its own in the file map, so the second object is built
    // from what was written and not from the original definition.
    mFiles.mFiles["/Tovik/Objects/again.hs"] = text;
    InteractiveObject again(Vector2(0, 0), 0.0f, Vector2(1, 1), true, false);
    again.init("/Tovik/Objects/again.hs", {}, {});
    // Exact comparison is possible because coordinates such as 3.25 and -0.5 have exact binary
    // values and survive the trip through six decimals. The same holds for the mass of 2.5.
    EXPECT_EQ(again.mLocalShapes, s->mObject->mLocalShapes);
    EXPECT_EQ(again.mProperties.at("Type").asString(), "bomb");
    EXPECT_EQ(again.mProperties.at("Mass").asFloat(), 2.5f);
    std::vector<Tovik::ObjectDefinitionFile::Attributes> sprites;
    ASSERT_TRUE(Tovik::ObjectDefinitionFile::readSpriteAttributes(text.data(), text.size(), sprites));
    // Sprite attributes keep the text they were read with: the position is still "0 0", not
    // rewritten with six decimals as the points are.
    const Tovik::ObjectDefinitionFile::Attributes expected = {
        {"filename", "/Tovik/Objects/bomb.sprite"}, {"pos", "0 0"}, {"angle", "0"}, {"gridSize", "3 3"},
        {"drawLayer", "mid"}};
    EXPECT_EQ(sprites, (std::vector<Tovik::ObjectDefinitionFile::Attributes>{expected}));
}

// The soft bodies' definitions carry their skin's mesh beside the shapes: an
// unedited save writes back every element it read, and the object made from
// the saved file has the same shapes.
TEST_F(EditorObjectEditorTest, AnUneditedSaveOfASoftBodyKeepsEveryElementItRead) {
    for (const char* name : {"waterballoon", "floater", "temperatureball", "temperatureball_hot"}) {
        SCOPED_TRACE(name);
        const std::string file = std::string("/Tovik/Objects/") + name + ".hs";
        const std::string shipped =
            TestSupport::readText(std::string(TOVIK_SOURCE_DIR) + "/content" + file);
        std::vector<std::string> read;
        ASSERT_TRUE(Tovik::ObjectDefinitionFile::readOtherElements(shipped.data(), shipped.size(), read));
        // Makes sure there is something to lose. If the definition held no such elements,
        // comparing two empty lists below would prove nothing.
        ASSERT_EQ(read.size(), 2u) << "the fixture is a definition with UVs and VertIndices";
        Screen_EditorObjectEditor* s = openDefinition(file);
        ASSERT_NE(s, nullptr);
        press(s, Screen_EditorObjectEditor::W_SAVE);
        const std::string saved = TestSupport::readText(mUser.path() + file);
        ASSERT_FALSE(saved.empty());
        std::vector<std::string> written;
        ASSERT_TRUE(Tovik::ObjectDefinitionFile::readOtherElements(saved.data(), saved.size(), written));
        EXPECT_EQ(written, read);
        mFiles.mFiles["/Tovik/Objects/again.hs"] = saved;
        InteractiveObject again(Vector2(0, 0), 0.0f, Vector2(1, 1), true, false);
        again.init("/Tovik/Objects/again.hs", {}, {});
        EXPECT_EQ(again.mLocalShapes, s->mObject->mLocalShapes);
        // Opening a screen also puts an opener beneath it, so two screens are popped to leave the
        // stack empty for the next name.
        ScreenManager::popScreen(false);
        ScreenManager::popScreen(false);
        ScreenManager::commitScreenChanges();
        mFrames.run(2);
    }
}

// A shape of one or two points bounds nothing: the save is refused with a
// notice, and neither file nor upload is made.
TEST_F(EditorObjectEditorTest, ASaveWithAShapeUnderThreePointsIsRefusedWithANotice) {
    Screen_EditorObjectEditor* s = openDefinition("/Tovik/Objects/two_shapes.hs");
    ASSERT_NE(s, nullptr);
    press(s, Screen_EditorObjectEditor::W_NEXT_SHAPE);
    ASSERT_EQ(s->mPoints->size(), 3u);
    // Removing two of three points is allowed, since one remains. Editing may pass through such a
    // shape; it is the save that insists on three.
    s->mSelectedPoints = {0, 1};
    press(s, Screen_EditorObjectEditor::W_DELETE_POINTS);
    ASSERT_EQ(s->mPoints->size(), 1u);
    Tovik::NotificationSingleton* layer = Tovik::NotificationSingleton::getInstancePtr();
    // Empties the queue first, so the notice read below can only come from this save.
    layer->resetToDefaults();
    press(s, Screen_EditorObjectEditor::W_SAVE);
    EXPECT_FALSE(std::filesystem::exists(mUser.path() + "/Tovik/Objects/two_shapes.hs"));
    EXPECT_EQ(mShell.count(1005), 0);
    ASSERT_NE(layer->getNextQueued(), nullptr);
    // The message counts shapes from 1, so index 1 is named shape 2.
    EXPECT_EQ(layer->getNextQueued()->text, "Definition not saved: shape 2 has fewer than 3 points");
    layer->resetToDefaults();
}

TEST_F(EditorObjectEditorTest, AnUnwritablePathSendsNoUpload) {
    Screen_EditorObjectEditor* s = openDefinition("/Tovik/Objects/two_shapes.hs");
    ASSERT_NE(s, nullptr);
    // An ordinary file stands where the user's folder should be, so no folder can be made beneath
    // it and the write has to fail.
    const std::string blocker = mUser.path() + "/file";
    std::ofstream(blocker) << "not a folder";
    Tovik::GameSettings::UserStoreBasePath = blocker;
    Tovik::NotificationSingleton* layer = Tovik::NotificationSingleton::getInstancePtr();
    layer->resetToDefaults();
    press(s, Screen_EditorObjectEditor::W_SAVE);
    EXPECT_EQ(mShell.count(1005), 0);
    // The developer is told.
    ASSERT_NE(layer->getNextQueued(), nullptr);
    // Only the start of the notice is compared; what follows it is left open.
    EXPECT_EQ(layer->getNextQueued()->text.rfind("Definition not saved: ", 0), 0u);
    layer->resetToDefaults();
}

TEST_F(EditorObjectEditorTest, APathWithItsCentreRecalculatedIsHandedBackAroundTheMovedObject) {
    Tovik::Screen_Editor* editor = openLevelEditor();
    ASSERT_NE(editor, nullptr);
    editor->addObject("/Tovik/Objects/pipe.hs");
    InteractiveObject* pipe = editor->mObjectData.back().mObject;
    const Vector2 before = pipe->getWorldPosition();
    push(Tovik::ST_EditorObjectEditor, props({{"ObjectName", pipe->getName()}, {"PathMode", 1},
                                              {"RecalculateCenter", 1}, {"PathPoint0", Vector2(2, 0)},
                                              {"PathPoint1", Vector2(4, 2)}, {"PathPoint2", Vector2(6, 1)}}));
    mFrames.step();
    auto* s = top<Screen_EditorObjectEditor>();
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(s->mObject, pipe);
    // Taken before closing, while the pipe still has its old position. The path points are
    // relative to the pipe, and the centre of (2, 0), (4, 2) and (6, 1) is (4, 1), so this is
    // where the pipe should end up.
    const Vector2 centreWorld = pipe->transformPoint(Vector2(4, 1));
    // Back is pressed twice before a frame runs. The second press must not shift the points again
    // or close the level editor below, which the final look at the stack confirms.
    s->backKeyPressed();
    s->backKeyPressed();
    mFrames.run(2);
    const std::vector<Vector2>& handed = editor->mObjectData.back().mPathPoints;
    ASSERT_EQ(handed.size(), 3u);
    // The pipe moves by (4, 1) and each point by the opposite, so the path stays where it was in
    // the world: (2, 0) becomes (-2, -1) and (6, 1) becomes (2, 0).
    EXPECT_EQ(handed[0], Vector2(-2, -1));
    EXPECT_EQ(handed[2], Vector2(2, 0));
    EXPECT_NEAR(pipe->getWorldPosition().X, centreWorld.X, 1e-4f);
    EXPECT_NEAR(pipe->getWorldPosition().Y, centreWorld.Y, 1e-4f);
    EXPECT_NE(pipe->getWorldPosition(), before);
    EXPECT_EQ(TestSupport::FrameStepper::stackIds(), (std::vector<unsigned>{MenuScreenTest::kOpener, Tovik::ST_Editor}));
}

TEST_F(EditorObjectEditorTest, APositionOnlyPathTurnsTheObjectStraightWhileEditingAndBackAfter) {
    Tovik::Screen_Editor* editor = openLevelEditor();
    ASSERT_NE(editor, nullptr);
    editor->addObject("/Tovik/Objects/bomb.hs");
    InteractiveObject* bomb = editor->mObjectData.back().mObject;
    bomb->setLocalAngle(0.5f);
    push(Tovik::ST_EditorObjectEditor, props({{"ObjectName", bomb->getName()}, {"PathMode", 1},
                                              {"PositionOnlyPath", 1}, {"PathPoint0", Vector2(0, 0)}}));
    mFrames.step();
    auto* s = top<Screen_EditorObjectEditor>();
    ASSERT_NE(s, nullptr);
    // A path of positions alone is edited with the object at angle zero. The level editor shares
    // this same object, so the old angle has to be put back on closing or the level would keep the
    // change.
    EXPECT_EQ(bomb->getLocalAngle(), 0.0f);
    s->backKeyPressed();
    mFrames.run(2);
    EXPECT_EQ(bomb->getLocalAngle(), 0.5f);
    // Without a request to recalculate the centre, the points come back as they were given.
    EXPECT_EQ(editor->mObjectData.back().mPathPoints, (std::vector<Vector2>{Vector2(0, 0)}));
}

TEST_F(EditorObjectEditorTest, APathWithoutItsObjectClosesWithoutHandingItBack) {
    Tovik::Screen_Editor* editor = openLevelEditor();
    ASSERT_NE(editor, nullptr);
    push(Tovik::ST_EditorObjectEditor,
         props({{"ObjectName", "nobody"}, {"PathMode", 1}, {"PathPoint0", Vector2(1, 1)}}));
    mFrames.step();
    auto* s = top<Screen_EditorObjectEditor>();
    ASSERT_NE(s, nullptr);
    // The name matches nothing in the level, so the screen runs with a null object. Closing must
    // neither use it nor take more than this one screen off the stack.
    EXPECT_EQ(s->mObject, nullptr);
    s->backKeyPressed();
    mFrames.run(2);
    EXPECT_EQ(TestSupport::FrameStepper::stackIds(), (std::vector<unsigned>{MenuScreenTest::kOpener, Tovik::ST_Editor}));
}

}  // namespace
