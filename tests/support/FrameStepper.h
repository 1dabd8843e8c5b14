#pragma once

#include "Math/Vector2.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace TestSupport {

// The shell's frame loop for tests: touches scripted by frame, then
// ScreenManager::update(dt), a clear to opaque black and ScreenManager::draw(15)
// on the shared headless GL context (GLTestContext, a 256 x 256 pbuffer that
// the screen's points are scaled onto).
//
// Constructing one puts the screen manager, the transition factories and the
// layout loader back to their start (ScreenManager::_resetForTesting,
// TransitionLoader::_resetForTesting, WidgetHelper::resetToDefaults) and sets
// ScreenCoord's screen size and design resolution; its destructor resets them
// again, deleting whatever screens are left. So declare it before the loaders
// and screens of a test, and register loaders (and CustomTransitionLoader::init)
// after constructing it.
//
//   TestSupport::FrameStepper frames;                  // 320 x 480 points
//   frames.tap(2, {160, 240});                         // down in frame 2, up in 3
//   Quendal::ScreenManager::pushScreen(519); Quendal::ScreenManager::commitScreenChanges();
//   frames.run(5);                                     // frames 1..5
//   EXPECT_EQ(frames.stackIds(), (std::vector<unsigned>{519}));
class FrameStepper {
public:
    explicit FrameStepper(Quendal::Vector2 screenSize = Quendal::Vector2(320, 480));
    ~FrameStepper();
    FrameStepper(const FrameStepper&) = delete;
    FrameStepper& operator=(const FrameStepper&) = delete;

    // False when no GL context could be made; run then only updates. Tests that
    // look at pixels skip when it is false, except under TOVIK_REQUIRE_GL=1
    // (the test command), where the stepper's construction fails the test.
    bool hasGL() const { return mHasGL; }
    // Drawing is on by default when there is a context.
    void setDrawing(bool draw) { mDraw = draw && mHasGL; }

    // Runs count frames of dt seconds each. Frame numbers start at 1 and go on
    // across calls; a frame's scripted touches go in before its update, as
    // touches arrive between frames.
    void run(int count, float dt = 1.0f / 60.0f);
    // One frame.
    void step(float dt = 1.0f / 60.0f) { run(1, dt); }

    // Scripted touches, positions in screen points.
    void touchDown(int frame, int touchId, Quendal::Vector2 position);
    void touchMoved(int frame, int touchId, Quendal::Vector2 position, Quendal::Vector2 lastPosition);
    void touchUp(int frame, int touchId, Quendal::Vector2 position);
    // Down in that frame, up at the same place in the next; touch id 1.
    void tap(int frame, Quendal::Vector2 position);

    // The number of the last frame run (0 before the first).
    int frame() const { return mFrame; }
    // The same, for recorders that have no stepper at hand (FakeShell); 0 when
    // no stepper exists.
    static int currentFrame();

    // The ids (GameScreen::mName) of the stacked screens, bottom first.
    static std::vector<unsigned> stackIds();
    // The RGBA pixel under a point of the screen in the last drawn frame
    // (rgba() packing of GLTestContext).
    uint32_t pixelAt(Quendal::Vector2 point) const;

    Quendal::Vector2 screenSize() const { return mScreenSize; }

private:
    struct Touch {
        enum Kind { DOWN, MOVED, UP } kind;
        int touchId;
        Quendal::Vector2 position;
        Quendal::Vector2 lastPosition;
    };

    void _deliver(const Touch& touch) const;
    static void _resetEngine();

    Quendal::Vector2 mScreenSize;
    std::multimap<int, Touch> mTouches;
    int mFrame = 0;
    bool mHasGL = false;
    bool mDraw = false;
};

}  // namespace TestSupport
