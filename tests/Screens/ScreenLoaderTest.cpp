#include "Screens/ScreenLoader.h"

#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "support/FrameStepper.h"
#include "support/StubScreenLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Quendal::ScreenManager;
using TestSupport::FrameStepper;
using TestSupport::StubScreenLoader;
using Tovik::ScreenLoader;

namespace {

// Ids no class answers: outside 500..537 (the unsigned test sends those below
// 500 out with those above), and the four gaps of the range.
const unsigned kNothing[] = {0u, 499u, 514u, 516u, 530u, 531u, 538u, 4294967295u};

TEST(ScreenLoaderTest, IdsOutsideTheTableBuildNothingAndLeaveTheOutPointerNull) {
    ScreenLoader loader;
    StubScreenLoader::Screen sentinel(519, std::make_shared<StubScreenLoader::Record>());
    for (unsigned id : kNothing) {
        SCOPED_TRACE(id);
        Quendal::ScreenLoaderParameters request;
        request.name = id;
        request.screen = &sentinel;  // whatever was there before is not kept
        loader.screenFromName(&request);
        EXPECT_EQ(request.screen, nullptr);
    }
}

// Pushed through the screen manager with the game's loader alone at 50, each
// such id is logged and skipped, and the queued operations after it go on.
TEST(ScreenLoaderTest, APushOfAnIdThatBuildsNothingIsLoggedAndSkipped) {
    FrameStepper frames;
    frames.setDrawing(false);
    static ScreenLoader loader;
    ScreenManager::addScreenLoader(Quendal::makeCallback(&loader, &ScreenLoader::screenFromName), 50);
    StubScreenLoader standIns({506});
    const int savedSeverity = Quendal::Logger::mMinimalSeverityToLog;
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_ERROR;
    for (unsigned id : kNothing) ScreenManager::pushScreen(id);
    ScreenManager::pushScreen(506);
    ScreenManager::commitScreenChanges();
    testing::internal::CaptureStderr();
    frames.run(1);
    const std::string log = testing::internal::GetCapturedStderr();
    Quendal::Logger::mMinimalSeverityToLog = savedSeverity;

    EXPECT_EQ(FrameStepper::stackIds(), (std::vector<unsigned>{506}));
    for (unsigned id : kNothing) {
        EXPECT_NE(log.find("ERROR loading screen with name [" + std::to_string(int(id)) + "]"), std::string::npos)
            << id << " in:\n" << log;
    }
}

}  // namespace
