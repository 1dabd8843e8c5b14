/*
 * Feeds SDL events to a TouchInput over a 320 by 480 view and checks the touches that come out, in
 * order, by type, id and position in points. Small builders make the events, a table pairs each
 * sequence with its expected touches, and one parameterized test plays an entry and compares. The
 * screen size is a static that the fixture sets before each case and resets after it. Display
 * refreshes travel in the same list as the input events, so their place in the sequence is fixed
 * too.
 */
#include "System/TouchInput.h"

#include "Classes/EAGLView.h"
#include "Graphics/ScreenCoord.h"
#include "Shell/TouchRecorder.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

using Quendal::ScreenCoord;
using Quendal::TouchFirstResponderParameters;
using Quendal::Vector2;

namespace {

// Events are written as the window sees them: fingers in 0..1 of the window,
// the mouse in window pixels.
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 7) {
    // The braces zero the event, so a field not set here reads as 0. The default device only has
    // to differ from SDL_MOUSE_TOUCHID, which marks fingers SDL makes up from the mouse.
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = device;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// SDL_Event is a union, and motion and button events keep their coordinates in different members,
// so the type decides which one is filled. Passing SDL_TOUCH_MOUSEID as which marks the event as
// one SDL made up from a finger.
SDL_Event mouse(Uint32 type, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.which = which;
        e.motion.x = x;
        e.motion.y = y;
    } else {
        e.button.which = which;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    return e;
}

// Only the key's symbol is set. The modifier bits in the event stay 0, so a Ctrl press is told by
// its own key code.
SDL_Event key(Uint32 type, SDL_Keycode code) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = code;
    return e;
}

// SDL_MOUSEWHEEL_FLIPPED means the sign of y is reversed, so two flipped notches of +2 count as
// two down, and -2 as two up.
SDL_Event wheel(int notches, Uint32 direction = SDL_MOUSEWHEEL_NORMAL) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.direction = direction;
    return e;
}

// Stands for one display refresh in a case's events (TouchInput::refresh).
SDL_Event refresh() {
    // A user event serves purely as a marker: the test turns it into a refresh call and never
    // hands it to handleEvent.
    SDL_Event e{};
    e.type = SDL_USEREVENT;
    return e;
}

SDL_Event window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

// The id is the one TouchInput gives out, counted from 1, and not SDL's finger id: finger 10 comes
// out as touch 1.
struct Expected {
    int type;
    int id;
    Vector2 position;  // screen points
};

// The scale is window pixels per point, so it divides mouse positions but leaves finger fractions
// alone. The touches are the full list in order, and liveAfter counts those still down once the
// events run out.
struct TouchCase {
    const char* name;
    float scale;
    std::vector<SDL_Event> events;
    std::vector<Expected> touches;
    int liveAfter;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TouchCase. Without it a failure would print the struct's raw bytes.
void PrintTo(const TouchCase& c, std::ostream* os) {
    *os << c.name;
}

const int kDown = TouchFirstResponderParameters::TOUCH_DOWN;
const int kMoved = TouchFirstResponderParameters::TOUCH_MOVED;
const int kUp = TouchFirstResponderParameters::TOUCH_UP;

// Fingers scale by the view: 0.25 of 320 is 80. Mouse pixels divide by the scale: 330 at scale 2
// is 165. A new touch takes the lowest free id: with 1 and 2 down and 1 lifted, the next two get 1
// and 3. With Ctrl the second finger is twice the press point minus the pointer: pressed at (160,
// 240) and moved to (170, 250), it lands on (150, 230). Pressed at (10, 470) and moved to (30,
// 450), it would be at (-10, 490) and is held to (0, 480).
std::vector<TouchCase> touchCases() {
    // A wheel notch is a gesture of down, move and up, one step a refresh, with fingers starting
    // 20 points either side of the pointer. Up multiplies that distance by 1.1, giving 22, and
    // down divides it by 1.1. Eight refreshes therefore finish two gestures and leave the third
    // after its move, with two touches live. Losing focus lifts the later touch first, and a
    // second loss, or the late lift of a finger already ended, adds nothing.
    return {
        {.name = "TwoFingersEachWithItsOwnId",
         .scale = 2,
         .events = {finger(SDL_FINGERDOWN, 10, 0.25f, 0.5f), finger(SDL_FINGERDOWN, 11, 0.5f, 0.25f),
                    finger(SDL_FINGERMOTION, 11, 0.5f, 0.5f), finger(SDL_FINGERUP, 10, 0.25f, 0.5f),
                    finger(SDL_FINGERUP, 11, 0.5f, 0.5f)},
         .touches = {{kDown, 1, {80, 240}}, {kDown, 2, {160, 120}}, {kMoved, 2, {160, 240}}, {kUp, 1, {80, 240}},
                     {kUp, 2, {160, 240}}},
         .liveAfter = 0},
        {.name = "TheMouseTwinOfAFingerIsIgnored",
         .scale = 1,
         .events = {finger(SDL_FINGERDOWN, 10, 0.5f, 0.5f), mouse(SDL_MOUSEBUTTONDOWN, 160, 240, SDL_TOUCH_MOUSEID),
                    mouse(SDL_MOUSEMOTION, 170, 240, SDL_TOUCH_MOUSEID),
                    mouse(SDL_MOUSEBUTTONUP, 170, 240, SDL_TOUCH_MOUSEID), finger(SDL_FINGERUP, 10, 0.5f, 0.5f)},
         .touches = {{kDown, 1, {160, 240}}, {kUp, 1, {160, 240}}},
         .liveAfter = 0},
        {.name = "TheFingerTwinOfTheMouseIsIgnored",
         .scale = 1,
         .events = {mouse(SDL_MOUSEBUTTONDOWN, 160, 240),
                    finger(SDL_FINGERDOWN, 0, 0.5f, 0.5f, SDL_MOUSE_TOUCHID),
                    finger(SDL_FINGERUP, 0, 0.5f, 0.5f, SDL_MOUSE_TOUCHID), mouse(SDL_MOUSEBUTTONUP, 160, 240)},
         .touches = {{kDown, 1, {160, 240}}, {kUp, 1, {160, 240}}},
         .liveAfter = 0},
        {.name = "TheLeftMouseButtonIsATouchInPoints",
         .scale = 2,
         .events = {mouse(SDL_MOUSEMOTION, 10, 10), mouse(SDL_MOUSEBUTTONDOWN, 320, 480),
                    mouse(SDL_MOUSEMOTION, 330, 480), mouse(SDL_MOUSEBUTTONUP, 330, 480),
                    mouse(SDL_MOUSEMOTION, 20, 20)},
         .touches = {{kDown, 1, {160, 240}}, {kMoved, 1, {165, 240}}, {kUp, 1, {165, 240}}},
         .liveAfter = 0},
        {.name = "MinimisingEndsEveryLiveTouch",
         .scale = 1,
         .events = {finger(SDL_FINGERDOWN, 10, 0.5f, 0.5f), window(SDL_WINDOWEVENT_MINIMIZED),
                    finger(SDL_FINGERUP, 10, 0.5f, 0.5f)},
         .touches = {{kDown, 1, {160, 240}}, {kUp, 1, {160, 240}}},
         .liveAfter = 0},
        {.name = "LosingFocusEndsEveryLiveTouch",
         .scale = 1,
         .events = {finger(SDL_FINGERDOWN, 10, 0.5f, 0.5f), mouse(SDL_MOUSEBUTTONDOWN, 0, 0),
                    window(SDL_WINDOWEVENT_FOCUS_LOST), window(SDL_WINDOWEVENT_FOCUS_LOST)},
         .touches = {{kDown, 1, {160, 240}}, {kDown, 2, {0, 0}}, {kUp, 2, {0, 0}}, {kUp, 1, {160, 240}}},
         .liveAfter = 0},
        {.name = "BottomRightAtScale1",
         .scale = 1,
         .events = {finger(SDL_FINGERDOWN, 10, 1.0f, 1.0f)},
         .touches = {{kDown, 1, {320, 480}}},
         .liveAfter = 1},
        {.name = "BottomRightAtScale2",
         .scale = 2,
         .events = {finger(SDL_FINGERDOWN, 10, 1.0f, 1.0f), mouse(SDL_MOUSEBUTTONDOWN, 640, 960)},
         .touches = {{kDown, 1, {320, 480}}, {kDown, 2, {320, 480}}},
         .liveAfter = 2},
        {.name = "CtrlWithTheButtonGivesTwoFingersMirroredAboutWhereItWentDown",
         .scale = 2,
         .events = {key(SDL_KEYDOWN, SDLK_LCTRL), mouse(SDL_MOUSEBUTTONDOWN, 320, 480),
                    mouse(SDL_MOUSEMOTION, 340, 500), mouse(SDL_MOUSEMOTION, 320, 400),
                    key(SDL_KEYUP, SDLK_LCTRL), mouse(SDL_MOUSEBUTTONUP, 320, 400), mouse(SDL_MOUSEBUTTONDOWN, 0, 0)},
         .touches = {{kDown, 1, {160, 240}}, {kDown, 2, {160, 240}}, {kMoved, 1, {170, 250}}, {kMoved, 2, {150, 230}},
                     {kMoved, 1, {160, 200}}, {kMoved, 2, {160, 280}}, {kUp, 1, {160, 200}}, {kUp, 2, {160, 280}},
                     {kDown, 1, {0, 0}}},
         .liveAfter = 1},
        {.name = "TheMirroredFingerStopsAtTheViewsEdge",
         .scale = 1,
         .events = {key(SDL_KEYDOWN, SDLK_RCTRL), mouse(SDL_MOUSEBUTTONDOWN, 10, 470),
                    mouse(SDL_MOUSEMOTION, 30, 450), mouse(SDL_MOUSEBUTTONUP, 30, 450)},
         .touches = {{kDown, 1, {10, 470}}, {kDown, 2, {10, 470}}, {kMoved, 1, {30, 450}}, {kMoved, 2, {0, 480}},
                     {kUp, 1, {30, 450}}, {kUp, 2, {0, 480}}},
         .liveAfter = 0},
        {.name = "AWheelNotchUpSpreadsTwoFingersAboutThePointerOneStepARefresh",
         .scale = 1,
         .events = {mouse(SDL_MOUSEMOTION, 100, 200), wheel(1), refresh(), refresh(), refresh(), refresh()},
         .touches = {{kDown, 1, {80, 200}}, {kDown, 2, {120, 200}}, {kMoved, 1, {78, 200}}, {kMoved, 2, {122, 200}},
                     {kUp, 1, {78, 200}}, {kUp, 2, {122, 200}}},
         .liveAfter = 0},
        {.name = "TwoNotchesDownAreTwoPinchesClosingByATenthQueuedBeforeLaterNotches",
         .scale = 1,
         .events = {mouse(SDL_MOUSEMOTION, 100, 200), wheel(2, SDL_MOUSEWHEEL_FLIPPED), wheel(-2, SDL_MOUSEWHEEL_FLIPPED),
                    refresh(), refresh(), refresh(), refresh(), refresh(), refresh(), refresh(), refresh()},
         .touches = {{kDown, 1, {80, 200}}, {kDown, 2, {120, 200}}, {kMoved, 1, {100 - 20 / 1.1f, 200}},
                     {kMoved, 2, {100 + 20 / 1.1f, 200}}, {kUp, 1, {100 - 20 / 1.1f, 200}},
                     {kUp, 2, {100 + 20 / 1.1f, 200}}, {kDown, 1, {80, 200}}, {kDown, 2, {120, 200}},
                     {kMoved, 1, {100 - 20 / 1.1f, 200}}, {kMoved, 2, {100 + 20 / 1.1f, 200}},
                     {kUp, 1, {100 - 20 / 1.1f, 200}}, {kUp, 2, {100 + 20 / 1.1f, 200}},
                     // the spread the flipped -2 asked for
                     {kDown, 1, {80, 200}}, {kDown, 2, {120, 200}}, {kMoved, 1, {78, 200}}, {kMoved, 2, {122, 200}}},
         .liveAfter = 2},
        {.name = "TheWheelUnderAHeldButtonIsIgnored",
         .scale = 1,
         .events = {mouse(SDL_MOUSEBUTTONDOWN, 100, 200), wheel(1), refresh(), refresh(), refresh(),
                    mouse(SDL_MOUSEBUTTONUP, 100, 200)},
         .touches = {{kDown, 1, {100, 200}}, {kUp, 1, {100, 200}}},
         .liveAfter = 0},
        {.name = "AnEndedTouchGivesItsIdBack",
         .scale = 1,
         .events = {finger(SDL_FINGERDOWN, 10, 0, 0), finger(SDL_FINGERDOWN, 11, 0, 0), finger(SDL_FINGERUP, 10, 0, 0),
                    finger(SDL_FINGERDOWN, 12, 0, 0), finger(SDL_FINGERDOWN, 13, 0, 0)},
         .touches = {{kDown, 1, {0, 0}}, {kDown, 2, {0, 0}}, {kUp, 1, {0, 0}}, {kDown, 1, {0, 0}}, {kDown, 3, {0, 0}}},
         .liveAfter = 3},
    };
}

class TouchInputTest : public ::testing::TestWithParam<TouchCase> {
protected:
    // The size is shared by the whole test binary, so it is set before each case, ahead of the
    // view and input made in the test body.
    void SetUp() override { ScreenCoord::sScreenSize = Vector2(320, 480); }
    // Put back to the default so that tests running later in the same process don't inherit this
    // screen.
    void TearDown() override { ScreenCoord::sScreenSize = Vector2(); }
};

// The recorder exists before the first event and is read only after the last, so the comparison
// covers the entire sequence, including touches that should not have been sent.
TEST_P(TouchInputTest, Sequence) {
    const TouchCase& c = GetParam();
    ShellTest::TouchRecorder recorder;
    Tovik::EAGLView view(320, 480);
    Tovik::TouchInput input(view, c.scale);
    for (const SDL_Event& event : c.events) {
        if (event.type == SDL_USEREVENT) {
            input.refresh();
        } else {
            input.handleEvent(event);
        }
    }

    // This has to stop the test on a mismatch, because the loop indexes the recorded list by the
    // expected length and would read past its end if too few touches came.
    ASSERT_EQ(recorder.touches.size(), c.touches.size());
    for (size_t i = 0; i < c.touches.size(); ++i) {
        SCOPED_TRACE("touch " + std::to_string(i));
        EXPECT_EQ(recorder.touches[i].type, c.touches[i].type);
        EXPECT_EQ(recorder.touches[i].touchId, c.touches[i].id);
        // Float comparison with a few units of rounding slack, needed for positions such as 100 -
        // 20 / 1.1f that have no exact value.
        EXPECT_FLOAT_EQ(recorder.touches[i].position.X, c.touches[i].position.X);
        EXPECT_FLOAT_EQ(recorder.touches[i].position.Y, c.touches[i].position.Y);
    }
    // Catches touches left held, or dropped silently, even when the recorded list matches.
    EXPECT_EQ(input.liveTouchCount(), c.liveAfter);
}

// The case name becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores, which is why the names above are run together.
INSTANTIATE_TEST_SUITE_P(Sdl, TouchInputTest, ::testing::ValuesIn(touchCases()),
                         [](const ::testing::TestParamInfo<TouchCase>& info) { return info.param.name; });

}  // namespace
