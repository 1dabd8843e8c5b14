/*
 * Checks the manager's snapping, tree walk, customize dragging, per-frame updates and lookups, and
 * what happens when a handler changes widgets or fingers while update() is running. Probes and
 * handler write to one shared log, so a test can compare the exact order of calls. A finger going
 * down or moving is stored until the next update(), which is why the tests pair those calls with a
 * frame.
 */
#include "Graphics/GUI/WidgetManager.h"

#include "ProbeWidget.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <new>
#include <vector>

using namespace Quendal;
using namespace GuiTest;

namespace {

const Vector2 kScreen(320, 480);
const float kDt = 1.0f / 60.0f;
// Takes a finger going down, then refuses to give it up for moving, resting or leaving, so a test
// can keep ownership over several frames.
const ProbeAnswers kHolds{.takesDown = true, .letsGoMoved = false, .letsGoStayed = false, .letsGoLeft = false};

// A handler whose focus and event calls run a test's hook after logging.
class HookHandler : public LoggingHandler {
public:
    explicit HookHandler(Log* log) : LoggingHandler(log) {}
    // Logs first, so this event stands in the log ahead of whatever the hook sets off. Calling an
    // empty std::function throws, hence the check.
    void handleEvent(int widgetId, const Widget::WidgetActionRet& ret, Widget* widget) override {
        LoggingHandler::handleEvent(widgetId, ret, widget);
        if (onEvent) onEvent(widget);
    }
    void handleFocus(Widget* widget, FocusEvent event) override {
        LoggingHandler::handleFocus(widget, event);
        if (onFocus) onFocus(widget, event);
    }
    std::function<void(Widget*)> onEvent;
    std::function<void(Widget*, FocusEvent)> onFocus;
};

// Members are destroyed in reverse order, so the manager goes first, while the handler and the log
// that its widgets point at still exist. Keep the log first and the manager last.
struct ManagerFixture : ::testing::Test {
    Log log;
    HookHandler handler{&log};
    WidgetManager manager{&handler, kScreen};

    ProbeWidget* add(int id, Vector2 at, ProbeAnswers answers = {}, int priority = 0) {
        auto* widget = new ProbeWidget(id, at, Vector2(40, 40), answers, &log);
        manager.addWidget(widget, priority);
        return widget;
    }
};

}  // namespace

// For a 40-point widget in bounds 0..320 the margins for its centre lie half its width plus 4
// points inside, at 24 and 296. The distance is cut to a whole number before the test against 12,
// so 36.9 (12.9 away) snaps and 37 does not. A position beyond the bounds is clamped to the bound
// itself: 330 gives 320, not 296. Snapping by centre uses the bounds as margins, so 309, which is
// 11 from 320, snaps there.
TEST(WidgetManagerSnapTest, DraggedWidgetsSnapToTheBoundsWithinTwelvePointsAndStayInside) {
    struct Case {
        const char* name;
        float x;
        float expectedX;
        bool byCentre = false;
    };
    const Case cases[] = {
        {.name = "near the left margin snaps onto it", .x = 30, .expectedX = 24},
        {.name = "12.9 away truncates to 12 and snaps", .x = 36.9f, .expectedX = 24},
        {.name = "13 away stays", .x = 37, .expectedX = 37},
        {.name = "far from both margins but inside stays", .x = 5, .expectedX = 5},
        {.name = "near the right margin snaps onto it", .x = 300, .expectedX = 296},
        {.name = "outside the bounds is clamped to the raw bound", .x = 330, .expectedX = 320},
        {.name = "by centre snaps the centre onto the bound", .x = 8, .expectedX = 0, .byCentre = true},
        {.name = "by centre near the right bound", .x = 309, .expectedX = 320, .byCentre = true},
    };
    WidgetManager manager(nullptr, kScreen);
    Widget widget(1, WT_CLASSIC_CONTROLS, Vector2(), Vector2(40, 40), WO_PORTRAIT, 1);
    const AABB bounds(Vector2(0, 0), Vector2(320, 480));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        widget.mSnapByCentre = c.byCentre;
        const Vector2 snapped = manager._snapWidget(&widget, Vector2(c.x, 240), bounds);
        EXPECT_EQ(snapped, Vector2(c.expectedX, 240));
    }
}

// The one walk of the tree: a widget, then what it holds (newest first), then
// its later siblings; the newest top-level widget comes first.
TEST(WidgetManagerWalkTest, VisitsAWidgetThenWhatItHoldsThenItsLaterSiblings) {
    WidgetManager manager(nullptr, kScreen);
    EXPECT_TRUE(manager.widgetsDepthFirst().empty());
    auto make = [](int id) { return new Widget(id, WT_GROUP, Vector2(), Vector2(10, 10), WO_PORTRAIT, 1); };
    Widget* first = make(1);
    manager.addWidget(first, 0);
    Widget* second = make(2);
    manager.addWidget(second, 0);
    first->addChild(make(10));
    // The second widget gets 21 and then 22, so newest first gives 22, its own child 220, and
    // after that 21. The root that the manager keeps above them does not appear in the list.
    second->addChild(make(21));
    Widget* held = make(22);
    second->addChild(held);
    held->addChild(make(220));
    std::vector<int> ids;
    for (const Widget* widget : manager.widgetsDepthFirst()) ids.push_back(widget->getWidgetNameAsInt());
    EXPECT_EQ(ids, (std::vector<int>{2, 22, 220, 21, 1, 10}));
}

TEST_F(ManagerFixture, CustomizeModeDragsWidgetsWithoutOperatingThem) {
    ProbeWidget* fixed = add(1, Vector2(100, 100), kHolds);
    fixed->mCustomizable = false;
    ProbeWidget* movable = add(2, Vector2(200, 200), kHolds);
    manager.mCustomizeMode = true;

    manager.touchDown(1, Vector2(100, 100));  // on the fixed one: nothing grabbed
    manager.update(kDt);
    EXPECT_FALSE(manager.getCustomizeMoved());
    manager.touchUp(1, Vector2());  // the lift offers it as a tap, customize or not
    // The tap has just logged its calls; they are dropped so that the empty log at the end speaks
    // for the drag alone.
    log.clear();

    // The finger lands 10 right of and 10 above the centre (200, 200), and that offset is kept for
    // the whole drag: a finger at (110, 300) puts the widget at (100, 310).
    manager.touchDown(2, Vector2(210, 190));
    manager.update(kDt);
    EXPECT_TRUE(manager.getCustomizeMoved());
    manager.touchMoved(2, Vector2(110, 300), Vector2());
    manager.update(kDt);
    EXPECT_EQ(movable->getLocalPosition(), Vector2(100, 310));
    // Dragged against the right edge: snapped to the margin, 4 points in.
    manager.touchMoved(2, Vector2(298, 300), Vector2());
    // 298 less the offset of 10 is 288, which is 8 from the margin at 296 and so snaps.
    manager.update(kDt);
    EXPECT_EQ(movable->getLocalPosition(), Vector2(296, 310));
    // A customize bounds box replaces the screen.
    movable->mCustomizeBounds = AABB(Vector2(0, 0), Vector2(150, 480));
    // The margin is now 150 - 24 = 126, and 140 - 10 = 130 is 4 away from it. The next move gives
    // 400 - 10 = 390, outside the box, and is clamped to 150.
    manager.touchMoved(2, Vector2(140, 300), Vector2());
    manager.update(kDt);
    EXPECT_EQ(movable->getLocalPosition(), Vector2(126, 310));
    manager.touchMoved(2, Vector2(400, 300), Vector2());
    manager.update(kDt);
    EXPECT_EQ(movable->getLocalPosition(), Vector2(150, 310));
    EXPECT_EQ(fixed->getLocalPosition(), Vector2(100, 100));
    EXPECT_TRUE(log.empty()) << "customize mode calls no slot and no handler";
}

TEST_F(ManagerFixture, OneActionRecordIsSharedByTheWholeFrame) {
    // Fires and writes only valFloat1.
    struct FloatWidget : Widget {
        FloatWidget() : Widget(9, WT_CLASSIC_CONTROLS, Vector2(), Vector2(1, 1), WO_PORTRAIT, 1) {}
        bool update(float, WidgetActionRet& ret) override {
            if (!fire) return false;
            fire = false;
            ret.valFloat1 = 2.5f;
            return true;
        }
        bool fire = true;
    };
    ProbeWidget* probe = add(1, Vector2(100, 100));
    manager.addWidget(new FloatWidget, 0);  // newest: updated first
    probe->mFirePending = true;
    manager.update(kDt);
    EXPECT_EQ(log, (Log{"event w9", "event w1"}));
    EXPECT_EQ(handler.mLastRet.valInt1, 1);
    // The last event is the probe's, yet it carries the 2.5 written by the widget updated before
    // it. A handler can therefore rely only on the fields that the firing widget sets.
    EXPECT_EQ(handler.mLastRet.valFloat1, 2.5f);
    probe->mFirePending = true;
    manager.update(kDt);
    EXPECT_EQ(handler.mLastRet.valFloat1, 0.0f) << "the record is zeroed each frame";
}

TEST_F(ManagerFixture, WidgetsAreFoundByIdAndTheBoundingAreaCoversHiddenOnesToo) {
    add(1, Vector2(100, 100));
    ProbeWidget* hidden = add(12, Vector2(300, 400));
    hidden->mVisible = false;
    EXPECT_EQ(manager.getWidget(12), hidden);
    EXPECT_EQ(manager.getWidget(-1), nullptr);
    EXPECT_EQ(manager.getWidget(2), nullptr);
    EXPECT_EQ(manager.getHighestWidgetId(), 12);
    const AABB area = manager.getBoundingArea();
    // The near corner is 100 - 20 from the visible widget; the far one, 300 + 20 and 400 + 20,
    // comes from the hidden one.
    EXPECT_EQ(area.Min, Vector2(80, 80));
    EXPECT_EQ(area.Max, Vector2(320, 420));
}

TEST_F(ManagerFixture, DestroyingWidgetsLeavesNoFingerPointingAtThem) {
    add(1, Vector2(100, 100), kHolds);
    manager.touchDown(1, Vector2(100, 100));
    manager.update(kDt);
    log.clear();

    // The finger itself survives, without an owner. Its next move is therefore offered to the new
    // widget as entering, not as going down.
    manager.clearAndDestroyAllWidgets();
    EXPECT_EQ(manager.getWidget(1), nullptr);
    EXPECT_EQ(manager.getFingerCount(), 1u);
    add(2, Vector2(200, 200), {.takesEntered = true});
    manager.touchMoved(1, Vector2(200, 200), Vector2());
    manager.update(kDt);
    manager.touchUp(1, Vector2());
    manager.update(kDt);
    EXPECT_EQ(log, (Log{"acceptEntered w2 f1", "focus w2 ENTERED", "releaseUp w2 f1", "focus w2 UP", "event w2"}));
}

TEST_F(ManagerFixture, AHandlerMayDestroyAndReplaceWidgetsInTheMiddleOfAFrame) {
    add(1, Vector2(100, 100), kHolds);
    ProbeWidget* other = add(2, Vector2(200, 200));
    other->mFirePending = true;
    manager.mMultiTouch = true;
    handler.onFocus = [&](Widget*, FocusEvent event) {
        if (event != FE_DOWN_ACCEPTED) return;
        // Runs while widget 1's acceptance is still being reported. The hook runs again when
        // widget 3 accepts finger 2, so the widget 3 found at the end is the second replacement.
        manager.clearAndDestroyAllWidgets();
        add(3, Vector2(100, 100), kHolds);
    };
    manager.touchDown(1, Vector2(100, 100));
    manager.touchDown(2, Vector2(100, 100));
    manager.update(kDt);
    // Finger 1 was taken, then its widget doomed; finger 2 was offered only to
    // the replacement, and the doomed widget 2 was not updated (it never fired).
    EXPECT_EQ(log, (Log{"acceptDown w1 f1", "focus w1 DOWN_ACCEPTED", "acceptDown w3 f2", "focus w3 DOWN_ACCEPTED"}));
    EXPECT_EQ(manager.getWidget(1), nullptr);
    EXPECT_EQ(manager.getWidget(2), nullptr);
    ASSERT_NE(manager.getWidget(3), nullptr);
}

TEST_F(ManagerFixture, AnEventHandlerThatDestroysEverythingStopsTheFramesUpdates) {
    ProbeWidget* first = add(1, Vector2(100, 100));
    ProbeWidget* second = add(2, Vector2(200, 200));  // updated first
    first->mFirePending = true;
    second->mFirePending = true;
    // Both widgets are due to fire, but the newer one is updated first and its handler removes the
    // other, so event w1 never comes.
    handler.onEvent = [&](Widget*) { manager.clearAndDestroyAllWidgets(); };
    manager.update(kDt);
    EXPECT_EQ(log, (Log{"event w2"}));
    EXPECT_EQ(manager.getRoot()->getFirstChild(), nullptr);
}

TEST_F(ManagerFixture, AHandlerMayDropOrLiftFingersFromInsideAPass) {
    add(1, Vector2(100, 100), {.takesDown = true});
    add(2, Vector2(200, 200), {.takesDown = true});
    manager.mMultiTouch = true;
    manager.touchDown(1, Vector2(100, 100));
    manager.touchDown(2, Vector2(200, 200));
    manager.touchDown(3, Vector2(200, 200));
    manager.update(kDt);
    handler.onFocus = [&](Widget*, FocusEvent event) {
        // The touchUp below raises a focus event of its own and so enters this hook again; the
        // check keeps that inner call from lifting and dropping once more.
        if (event != FE_RELEASED_ON_HOLD) return;
        manager.touchUp(3, Vector2());
        // This drops the fingers that are left: their owners get notifyLost and both widgets are
        // reset. Widget 2 still fires in this frame, because of finger 3's lift.
        manager.ReadyForUserTouches(false);
    };
    log.clear();
    manager.update(kDt);  // finger 1's release lifts finger 3 and drops everything
    // Finger 1 still has its owner while its release is reported.
    EXPECT_EQ(log, (Log{"releaseStayed w1 f1", "focus w1 RELEASED_ON_HOLD", "releaseUp w2 f3", "focus w2 UP",
                        "notifyLost w1 f1", "notifyLost w2 f2", "reset w2", "reset w1", "event w2"}));
    EXPECT_EQ(manager.getFingerCount(), 0u);
}

namespace {

// Every instance lives at the same address, as a new widget can after an old
// one is freed; lets a test show what a stale pointer-keyed entry would do.
class RecycledWidget : public ProbeWidget {
public:
    using ProbeWidget::ProbeWidget;
    // Only one instance may be alive at a time, since a second would be built over the first. The
    // slot is static, so the matching delete has nothing to free.
    static void* operator new(size_t size) {
        EXPECT_LE(size, sizeof(sSlot));
        return sSlot;
    }
    static void operator delete(void*) {}

private:
    alignas(std::max_align_t) static unsigned char sSlot[1024];
};
alignas(std::max_align_t) unsigned char RecycledWidget::sSlot[1024];

}  // namespace

TEST_F(ManagerFixture, ANewWidgetAtADeadOnesAddressInheritsNoDragOffset) {
    manager.mCustomizeMode = true;
    manager.addWidget(new RecycledWidget(1, Vector2(100, 100), Vector2(40, 40), kHolds, &log), 0);
    manager.touchDown(1, Vector2(110, 100));
    manager.update(kDt);  // grabbed with an offset of (10, 0)
    manager.touchUp(1, Vector2());
    manager.clearAndDestroyAllWidgets();

    manager.mCustomizeMode = false;
    auto* reborn = new RecycledWidget(2, Vector2(200, 200), Vector2(40, 40), kHolds, &log);
    manager.addWidget(reborn, 0);
    manager.touchDown(2, Vector2(200, 200));
    manager.update(kDt);  // held through the normal offer
    // The finger is already held, so no drag offset was taken for it and the move must leave the
    // widget alone. An offset of (10, 0) left under the same address would put it at (240, 250).
    manager.mCustomizeMode = true;
    manager.touchMoved(2, Vector2(250, 250), Vector2());
    manager.update(kDt);
    EXPECT_EQ(reborn->getLocalPosition(), Vector2(200, 200));
}
