/*
 * Plays short touch scripts against a manager and compares the complete log of slot calls, focus
 * events and fired events with the expected one. A table row holds the widgets, the steps and the
 * log; play() builds a new manager for it, feeds it the steps and returns what was logged. The
 * order of the lines is the point of the test: it shows who is offered a finger first and whether
 * something happens at the touch call or in the next update.
 */
#include "Graphics/GUI/WidgetManager.h"

#include "ProbeWidget.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Quendal;
using namespace GuiTest;

namespace {

// Three boxes: A and B overlap on x 100..140, C stands apart.
const Vector2 kSize(80, 80);
const Vector2 kA(100, 100);
const Vector2 kB(140, 100);
const Vector2 kC(250, 300);
// A spans x 60..140 and B spans 100..180, so x 70 lies in A alone and x 120 in both.
const Vector2 kInA(70, 100);
const Vector2 kInB(170, 100);
const Vector2 kOverlap(120, 100);
// C ends at y 340 and the other two at y 140, so a finger at y 420 hits nothing.
const Vector2 kNowhere(250, 420);

// The other answers keep their defaults, which let a finger go: if it rests, moves or leaves, it
// is released in the next frame.
const ProbeAnswers kTakesDown{.takesDown = true};
// Refuses a finger that goes down on it and takes one that moves in.
const ProbeAnswers kTakesEntered{.takesEntered = true};
// Such a widget is still asked, so its refusal shows in the log and the offer passes to the next
// widget under the finger.
const ProbeAnswers kRefuses{};
// Takes a finger going down and never lets go until it is lifted.
const ProbeAnswers kTouchHolds{.takesDown = true, .letsGoMoved = false, .letsGoStayed = false, .letsGoLeft = false};

// One widget of a row, kSize large and centred on its position. A lower priority number is offered
// a finger earlier; among equals the one added last goes first.
struct Probe {
    int id;
    Vector2 at;
    int priority = 0;
    ProbeAnswers answers = {};
    bool visible = true;
};

enum Op { DOWN, MOVE, UP, FRAME, CLEAR };

// DOWN and MOVE use the position, the other steps ignore it. FRAME and CLEAR ignore the finger as
// well.
struct TouchStep {
    Op op;
    Vector2 at;
    int finger = 1;
};

// The expected log has to match as a whole, so an extra call fails the row just as a missing one
// does. The three flags are applied to the manager before the script starts.
struct TouchCase {
    const char* name;
    std::vector<Probe> widgets;  // added in this order
    std::vector<TouchStep> script;
    std::vector<std::string> expected;
    bool multiTouch = false;
    bool active = true;
    bool ready = true;
};

TouchStep down(Vector2 at, int finger = 1) { return {.op = DOWN, .at = at, .finger = finger}; }
TouchStep move(Vector2 at, int finger = 1) { return {.op = MOVE, .at = at, .finger = finger}; }
TouchStep up(int finger = 1) { return {.op = UP, .at = {}, .finger = finger}; }
const TouchStep kTouchFrame{.op = FRAME, .at = {}};
const TouchStep kClear{.op = CLEAR, .at = {}};

// Runs one row; "frame" in the log marks the start of each update.
Log play(const TouchCase& row) {
    // Declared before the handler and the manager, so it outlives both of them and the widgets
    // that write to it.
    Log log;
    LoggingHandler handler(&log);
    WidgetManager manager(&handler, Vector2(320, 480));
    manager.mMultiTouch = row.multiTouch;
    manager.mActive = row.active;
    for (const Probe& p : row.widgets) {
        auto* widget = new ProbeWidget(p.id, p.at, kSize, p.answers, &log);
        widget->mVisible = p.visible;
        manager.addWidget(widget, p.priority);
    }
    // Done after the widgets are added, so that they are there to be reset: the row for this case
    // expects reset w1 before its first frame. An inactive manager ignores touches too, but resets
    // nothing.
    if (!row.ready) manager.ReadyForUserTouches(false);
    for (const TouchStep& step : row.script) {
        switch (step.op) {
            // With multi-touch, an id that is still down ends its older finger here, and that
            // finger is offered first if no frame had done so. A DOWN step can therefore log calls
            // before the next frame marker.
            case DOWN: manager.touchDown(step.finger, step.at); break;
            case MOVE: manager.touchMoved(step.finger, step.at, Vector2()); break;
            case UP: manager.touchUp(step.finger, Vector2()); break;
            case FRAME:
                // Written before update(), so calls made straight from a touch or a clear stand
                // ahead of the marker, and those made by the update stand after it.
                log.push_back("frame");
                manager.update(1.0f / 60.0f);
                break;
            case CLEAR: manager._clearFingers(); break;
        }
    }
    return log;
}

// A down waits for the next frame, but a lift is handled at once: a tap with no frame in between
// is offered and ended inside touchUp, and its event follows in the next update. Within a frame
// the fingers come first and the widgets' events after them. A held finger that moves is first
// offered to widgets of strictly better priority, so 2 takes over from 5 but 5 does not from 5; if
// nobody takes it, the holder is asked whether it lets go.
const TouchCase kTouchCases[] = {
    {.name = "overlap offers priority 0 before priority 5",
     .widgets = {{.id = 1, .at = kA, .priority = 5, .answers = kTakesDown},
                 {.id = 2, .at = kB, .priority = 0, .answers = kRefuses}},
     .script = {down(kOverlap), kTouchFrame},
     .expected = {"frame", "acceptDown w2 f1", "acceptDown w1 f1", "focus w1 DOWN_ACCEPTED"}},
    {.name = "equal priorities offer the widget added last first",
     .widgets = {{.id = 1, .at = kA, .priority = 3}, {.id = 2, .at = kB, .priority = 3}},
     .script = {down(kOverlap), kTouchFrame},
     .expected = {"frame", "acceptDown w2 f1", "acceptDown w1 f1"}},
    {.name = "invisible widgets are not offered",
     .widgets = {{.id = 1, .at = kA, .answers = kTakesDown, .visible = false}},
     .script = {down(kA), kTouchFrame},
     .expected = {"frame"}},
    {.name = "a held finger dragged off stays with a widget that keeps it",
     .widgets = {{.id = 1, .at = kA, .answers = kTouchHolds}},
     .script = {down(kA), kTouchFrame, move(kNowhere), kTouchFrame, up(), kTouchFrame},
     .expected = {"frame", "acceptDown w1 f1", "focus w1 DOWN_ACCEPTED", "frame", "releaseLeft w1 f1",
                  "releaseUp w1 f1", "focus w1 UP", "frame", "event w1"}},
    {.name = "default release of a resting finger is event 4",
     .widgets = {{.id = 1, .at = kA, .answers = kTakesDown}},
     .script = {down(kA), kTouchFrame, kTouchFrame},
     .expected = {"frame", "acceptDown w1 f1", "focus w1 DOWN_ACCEPTED", "frame", "releaseStayed w1 f1",
                  "focus w1 RELEASED_ON_HOLD"}},
    {.name = "default release of a finger moved inside is event 3, then it is offered as entering",
     .widgets = {{.id = 1, .at = kA, .answers = kTakesDown}},
     .script = {down(kA), kTouchFrame, move(kA + Vector2(10, 0)), kTouchFrame},
     .expected = {"frame", "acceptDown w1 f1", "focus w1 DOWN_ACCEPTED", "frame", "releaseMoved w1 f1",
                  "focus w1 RELEASED_ON_MOVE", "acceptEntered w1 f1"}},
    {.name = "default release of a finger moved outside is event 2",
     .widgets = {{.id = 1, .at = kA, .answers = kTakesDown}},
     .script = {down(kA), kTouchFrame, move(kNowhere), kTouchFrame},
     .expected = {"frame", "acceptDown w1 f1", "focus w1 DOWN_ACCEPTED", "frame", "releaseLeft w1 f1",
                  "focus w1 RELEASED_ON_LEAVE"}},
    {.name = "priority 2 takes a moving finger over from priority 5",
     .widgets = {{.id = 1, .at = kA, .priority = 5, .answers = kTouchHolds},
                 {.id = 2, .at = kB, .priority = 2, .answers = kTakesEntered}},
     .script = {down(kInA), kTouchFrame, move(kOverlap), kTouchFrame},
     .expected = {"frame", "acceptDown w1 f1", "focus w1 DOWN_ACCEPTED", "frame", "acceptEntered w2 f1",
                  "notifyLost w1 f1", "focus w1 LOST", "focus w2 ENTERED"}},
    {.name = "an equal priority does not take over",
     .widgets = {{.id = 1, .at = kA, .priority = 5, .answers = kTouchHolds},
                 {.id = 2, .at = kB, .priority = 5, .answers = kTakesEntered}},
     .script = {down(kInA), kTouchFrame, move(kOverlap), kTouchFrame},
     .expected = {"frame", "acceptDown w1 f1", "focus w1 DOWN_ACCEPTED", "frame", "releaseMoved w1 f1"}},
    {.name = "a tap between two frames is offered and ended inside touchUp",
     .widgets = {{.id = 1, .at = kA, .answers = kTakesDown}},
     .script = {down(kA), up(), kTouchFrame},
     .expected = {"acceptDown w1 f1", "focus w1 DOWN_ACCEPTED", "releaseUp w1 f1", "focus w1 UP", "frame",
                  "event w1"}},
    {.name = "a duplicate id ends the old, owned finger",
     .widgets = {{.id = 1, .at = kA, .answers = kTouchHolds}},
     .script = {down(kA), kTouchFrame, down(kNowhere), kTouchFrame},
     .expected = {"frame", "acceptDown w1 f1", "focus w1 DOWN_ACCEPTED", "releaseUp w1 f1", "focus w1 UP",
                  "frame", "event w1"},
     .multiTouch = true},
    {.name = "a duplicate id of a finger not yet offered offers it, ends it, then offers the new one",
     .widgets = {{.id = 1, .at = kA, .answers = kTouchHolds}},
     .script = {down(kA), down(kA), kTouchFrame},
     .expected = {"acceptDown w1 f1", "focus w1 DOWN_ACCEPTED", "releaseUp w1 f1", "focus w1 UP", "frame",
                  "acceptDown w1 f1", "focus w1 DOWN_ACCEPTED", "event w1"},
     .multiTouch = true},
    {.name = "single touch ignores a second finger entirely",
     .widgets = {{.id = 1, .at = kA, .answers = kTouchHolds}, {.id = 2, .at = kC, .answers = kTouchHolds}},
     .script = {down(kA, 1), down(kC, 2), kTouchFrame, up(2), kTouchFrame},
     .expected = {"frame", "acceptDown w1 f1", "focus w1 DOWN_ACCEPTED", "frame", "releaseStayed w1 f1"}},
    {.name = "multi-touch takes the second finger",
     .widgets = {{.id = 1, .at = kA, .answers = kTouchHolds}, {.id = 2, .at = kC, .answers = kTouchHolds}},
     .script = {down(kA, 1), down(kC, 2), kTouchFrame, up(2), kTouchFrame},
     .expected = {"frame", "acceptDown w1 f1", "focus w1 DOWN_ACCEPTED", "acceptDown w2 f2",
                  "focus w2 DOWN_ACCEPTED", "releaseUp w2 f2", "focus w2 UP", "frame", "releaseStayed w1 f1",
                  "event w2"},
     .multiTouch = true},
    {.name = "an inactive manager ignores touches and does not update",
     .widgets = {{.id = 1, .at = kA, .answers = kTakesDown}},
     .script = {down(kA), up(), down(kA), kTouchFrame},
     .expected = {"frame"},
     .active = false},
    {.name = "a manager not ready for touches ignores them and does not update",
     .widgets = {{.id = 1, .at = kA, .answers = kTakesDown}},
     .script = {down(kA), up(), down(kA), kTouchFrame},
     .expected = {"reset w1", "frame"},
     .ready = false},
    {.name = "a finger down on empty space is never a down, but can enter a widget later",
     .widgets = {{.id = 1, .at = kA, .answers = {.takesDown = true, .takesEntered = true}}},
     .script = {down(kNowhere), kTouchFrame, kTouchFrame, move(kA), kTouchFrame},
     .expected = {"frame", "frame", "frame", "acceptEntered w1 f1", "focus w1 ENTERED"}},
    {.name = "clearing fingers tells owners they lost them and resets every widget, without focus events",
     .widgets = {{.id = 1, .at = kA, .answers = kTouchHolds}, {.id = 2, .at = kC}},
     .script = {down(kA), kTouchFrame, kClear, kTouchFrame, up()},
     .expected = {"frame", "acceptDown w1 f1", "focus w1 DOWN_ACCEPTED", "notifyLost w1 f1", "reset w2", "reset w1",
                  "frame"}},
};

}  // namespace

// Rows share no manager or log, so one cannot affect another and their order does not matter. The
// trace names the failing row, and EXPECT lets the remaining rows run.
TEST(WidgetManagerTouchTest, ScriptsGiveTheSlotCallsFocusEventsAndFiredEventsInOrder) {
    for (const TouchCase& row : kTouchCases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(play(row), row.expected);
    }
}
