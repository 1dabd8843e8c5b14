#pragma once

#include "Flow/ZQScreen.h"

namespace Tovik {

// Measures the frame rate the device reaches with a live level running
// beneath (522) and picks the graphics level from it. After a one-second
// warm-up it measures windows of four seconds at graphics levels 4, 2 and 1
// in turn, rebuilding the play screen's graphics at each step down, until
// one averages above 25 frames a second; the level found (0 when even level
// 1 fails) and whether the rate stayed above 35 go to the Settings rows
// "Graphics" and "TargetFramerate", and the hub follows. The back key
// never leaves the test.
//
// The average leaves out the two longest frames since enter (or the last
// regainedTop), wherever they fell, so one hitch at a level change does not
// decide the device's level. When those two frames outweigh the window the
// window fails without a division.
class Screen_PerformanceTest : public ZQScreen {
public:
    enum WidgetId { W_PROGRESS = 0, W_MESSAGE = 1, W_RATE = 2 };
    static constexpr const char* kLayout = "/Tovik/Data/SN_PerformanceTest.xml";
    static constexpr float kWarmUpSeconds = 1.0f;
    static constexpr float kWindowSeconds = 4.0f;

    Screen_PerformanceTest();
    ~Screen_PerformanceTest() override;

    void enter() override;
    void exit() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& props) override;
    void backKeyPressed() override;

    void _finishedLoadingWidgets(void* result);
    // Sets the memory class and the platform flags made from it, then
    // rebuilds the play screen's graphics and the fluid textures.
    static void _applyMemoryClass(int memoryClass);
    void _trackFrame(float dt);
    void _endOfWindow();
    void _leave();

    float mTime = 0.0f;
    int mFrames = 0;
    int mLevel = 4;
    bool mWarmedUp = false;
    bool mFinished = false;
    bool mStarted = false;
    bool mLeaving = false;
    float mLongestFrame = 0.0f;
    float mSecondLongestFrame = 0.0f;
};

}  // namespace Tovik
