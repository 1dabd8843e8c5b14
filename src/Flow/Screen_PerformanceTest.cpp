/*
 * Runs a frame-rate measurement as a small state machine driven by update. enter picks the
 * starting level and memory class and requests the layout, and nothing is measured until the
 * layout callback sets mStarted. From then on update adds up time and frames, drops the warm-up,
 * and hands each full window to _endOfWindow, which stores a result and leaves or lowers the level
 * and starts another window. The counters, the two longest frames and mLevel are shared between
 * these steps, so a change to when one is reset alters the outcome of the next window.
 */
#include "Flow/Screen_PerformanceTest.h"

#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/GraphicsGL.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/Message.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "Utilities/StringHelper.h"

namespace Tovik {

using Quendal::PropertyList;
using Quendal::Widget;

namespace {

const char* const kScreenPerformanceTestTag = "JDQ";

// Checks the widget type before the static cast. A missing widget or one of another kind gives
// null, and the callers then skip their text.
Quendal::Widget_Label* labelOf(Quendal::WidgetManager* widgets, int id) {
    Widget* widget = widgets->getWidget(id);
    return widget != nullptr && widget->mWidgetType == Quendal::WT_LABEL ? static_cast<Quendal::Widget_Label*>(widget)
                                                                         : nullptr;
}

}  // namespace

Screen_PerformanceTest::Screen_PerformanceTest() : ZQScreen(ST_PerformanceTest) {}

Screen_PerformanceTest::~Screen_PerformanceTest() = default;

void Screen_PerformanceTest::loadPropertyList(const PropertyList&) {}

void Screen_PerformanceTest::exit() {}

void Screen_PerformanceTest::beingStacked() {}

void Screen_PerformanceTest::backKeyPressed() {}

void Screen_PerformanceTest::_applyMemoryClass(int memoryClass) {
    Quendal::PlatformManager* platform = Quendal::PlatformManager::getInstancePtr();
    platform->memoryClass = memoryClass;
    // The flags are a combination of four classes, so they have to be rebuilt whenever the memory
    // class changes. This comes before the play screen and the fluid textures are rebuilt, so that
    // both see the new value.
    platform->platformFlags =
        platform->resolutionClass | platform->deviceClass | platform->generationClass | platform->memoryClass;
    if (Quendal::GameScreen* game = Quendal::ScreenManager::getScreenWithName(ST_Game)) {
        game->recreateGraphicsContext();
    }
    GameSettings::reloadFluidTextures();
}

void Screen_PerformanceTest::enter() {
    int memoryClass = 512;
    // Without render-to-texture support the test begins at level 1. One failed window then ends it
    // with level 0 instead of stepping down.
    if (!Quendal::GraphicsGL::getExtensions().renderToTexture) {
        mLevel = 1;
        memoryClass = 64;
    }
    _applyMemoryClass(memoryClass);
    Quendal::WidgetHelper::loadWidgetsXML(kLayout, mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_PerformanceTest::_finishedLoadingWidgets));
}

void Screen_PerformanceTest::_finishedLoadingWidgets(void* result) {
    // Started whatever the load's result: a test that waited for a layout
    // that never came would sit over the level for ever, measuring nothing
    // and deaf to the back key. Without its widgets it measures unseen.
    if (result == nullptr || *static_cast<int*>(result) != 1) {
        Quendal::Logger::printf(kScreenPerformanceTestTag, Quendal::Logger::SEV_ERROR,
                                "PerformanceTest: layout %s did not load; measuring without it\n", kLayout);
    }
    mStarted = true;
}

void Screen_PerformanceTest::regainedTop() {
    // Frames that pass while another screen is on top are not measured, because update returns
    // early. Coming back therefore starts over with empty counters, no remembered long frames and
    // a new warm-up.
    mTime = 0.0f;
    mFrames = 0;
    mLongestFrame = 0.0f;
    mSecondLongestFrame = 0.0f;
    mLevel = 4;
    mWarmedUp = false;
}

// Keeps the two largest frame times in one pass. Frames of 0.02, 0.05 and 0.03 s leave 0.05 as the
// longest and 0.03 as the second: 0.05 pushes 0.02 down, then 0.03 replaces it. A frame equal to
// the longest becomes the second.
void Screen_PerformanceTest::_trackFrame(float dt) {
    if (dt <= mSecondLongestFrame) return;
    if (dt > mLongestFrame) {
        mSecondLongestFrame = mLongestFrame;
        mLongestFrame = dt;
    } else {
        mSecondLongestFrame = dt;
    }
}

void Screen_PerformanceTest::update(float dt, bool isTop) {
    if (!mStarted || !isTop) return;
    mWidgetMgr->update(dt);
    if (mFinished) return;
    Quendal::Logger::printf(kScreenPerformanceTestTag, Quendal::Logger::SEV_VERBOSE, "elapsed: [%f] frame: [%d]\n",
                            double(dt), mFrames);
    mTime += dt;
    mFrames += 1;
    _trackFrame(dt);
    if (!mWarmedUp) {
        if (mTime < kWarmUpSeconds) return;
        // Time and frames restart here but the long frames found during the warm-up are kept. The
        // same call goes on with mTime at 0, which is why the rate below guards its division.
        mTime = 0.0f;
        mFrames = 0;
        mWarmedUp = true;
    }
    Widget* bar = mWidgetMgr->getWidget(W_PROGRESS);
    if (bar != nullptr && bar->mWidgetType == Quendal::WT_PROGRESS_BAR) {
        static_cast<Quendal::Widget_ProgressBar*>(bar)->updateValue(mTime * (1.0f / kWindowSeconds));
    }
    const float rate = mFrames > 0 && mTime > 0.0f ? float(mFrames) / mTime : 0.0f;
    if (Quendal::Widget_Label* label = labelOf(mWidgetMgr, W_RATE)) {
        label->setText(Quendal::StringHelper::intToStr(int(rate)));
    }
    GameSettings::TargetFramerate = rate > 45.0f ? 1 : 0;
    if (mTime < kWindowSeconds) return;
    _endOfWindow();
}

void Screen_PerformanceTest::_endOfWindow() {
    // The two longest frames may outweigh the window (they can lie in the
    // warm-up or an earlier window): such a window fails rather than divide
    // by nothing or by a negative time.
    const float measured = mTime - mLongestFrame - mSecondLongestFrame;
    const bool measurable = measured > 0.0f;
    // The two longest frames are taken out of both the count and the time. With 120 frames in 4.0
    // s and two frames of 0.1 s, the average is 118 / 3.8, about 31: enough to accept the level,
    // but below the 35 needed for TargetFramerate 1.
    const float average = measurable ? float(mFrames - 2) / measured : 0.0f;
    Quendal::Logger::printf(kScreenPerformanceTestTag, Quendal::Logger::SEV_VERBOSE,
                            "Avg framerate: [%f] Highest Frame: [%f] Second Highest Frame: [%f] \n", double(average),
                            double(mLongestFrame), double(mSecondLongestFrame));
    if (measurable && average > 25.0f) {
        GameSettings::TargetFramerate = average > 35.0f ? 1 : 0;
        GameSettings::writeOrAddSetting("Graphics", mLevel);
        GameSettings::writeOrAddSetting("TargetFramerate", GameSettings::TargetFramerate);
        _leave();
        return;
    }
    if (mLevel <= 1) {
        GameSettings::writeOrAddSetting("Graphics", 0);
        Quendal::Message progress(Quendal::MC_GENERAL, MID_NotifyPerformanceTestProgress);
        progress.mProperties.setValueForKey("percent", 0.85f);
        Quendal::BroadcastManager::getInstancePtr()->messageTx(progress);
        NotificationSingleton::getInstancePtr()->reloadWidgets();
        _leave();
        return;
    }
    mLevel -= 1;
    // Level 3 is not measured, so the steps are 4, 2, 1. Level 2 goes with memory class 128 and
    // level 1 with 64.
    if (mLevel == 3) mLevel = 2;
    _applyMemoryClass(mLevel == 2 ? 128 : 64);
    mTime = 0.0f;
    mFrames = 0;
    if (Quendal::Widget_Label* label = labelOf(mWidgetMgr, W_MESSAGE)) {
        label->setText(Quendal::TextManager::getString(mLevel == 2 ? "FRAMERATE_CHECK_1" : "FRAMERATE_CHECK_2"));
    }
}

// mLeaving lets goHub run once, while mFinished stops the measuring in update. The widgets go on
// updating until the screen is gone.
void Screen_PerformanceTest::_leave() {
    if (!mLeaving) {
        mLeaving = true;
        ScreenSettings::goHub(true, PropertyList());
    }
    mFinished = true;
}

void Screen_PerformanceTest::draw(int layer) {
    if (layer == 0) return;
    _drawWidgetsOverShade();
}

}  // namespace Tovik
