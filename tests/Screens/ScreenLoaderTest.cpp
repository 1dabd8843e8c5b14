#include "Screens/ScreenLoader.h"

#include "Data/GameSettings.h"
#include "Flow/Screen_Game_AgentsStory.h"
#include "Flow/Screen_Game_TovikStory.h"
#include "Flow/Screen_Game_ZorbStory.h"
#include "Graphics/ScreenCoord.h"

#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "support/FrameStepper.h"
#include "support/StubScreenLoader.h"

#include <gtest/gtest.h>

#include <memory>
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

namespace {

// The play screen is the current storyline's, decided when it is built.
TEST(ScreenLoaderTest, ThePlayScreenIsBuiltForTheCurrentStoryline) {
    struct Case {
        int storyline;
        const char* expected;
    };
    const Case cases[] = {
        {1000, "tovik"}, {1001, "zorb"}, {1002, "agents"}, {0, "tovik"},
    };
    Quendal::ScreenCoord::sScreenSize = Quendal::Vector2(320, 480);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storyline);
        Tovik::GameSettings::currentStoryline = c.storyline;
        std::unique_ptr<Quendal::GameScreen> screen(ScreenLoader::buildScreen(Tovik::ST_Game));
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->mName, 513u);
        const std::string built = dynamic_cast<Tovik::Screen_Game_ZorbStory*>(screen.get()) != nullptr ? "zorb"
                                  : dynamic_cast<Tovik::Screen_Game_AgentsStory*>(screen.get()) != nullptr
                                      ? "agents"
                                  : dynamic_cast<Tovik::Screen_Game_TovikStory*>(screen.get()) != nullptr ? "tovik"
                                                                                                        : "";
        EXPECT_EQ(built, c.expected);
    }
    Tovik::GameSettings::resetToDefaults();
}

}  // namespace
