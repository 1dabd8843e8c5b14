#include "System/App.h"

#include "Flow/ScreenTypes.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Logger.h"
#include "support/StubScreenLoader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Quendal::ScreenManager;
using GameScreenRecord = std::shared_ptr<TestSupport::StubScreenLoader::Record>;

SDL_Event keyDown(SDL_Keycode key) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.sym = key;
    return event;
}

// The screens a key opened, with the properties the first one was given.
std::vector<unsigned> openedBy(bool developer, SDL_Keycode key, Quendal::PropertyList* first = nullptr) {
    ScreenManager::_resetForTesting();
    std::vector<unsigned> opened;
    {
        TestSupport::StubScreenLoader standIns({Tovik::ST_EditorLevelSelect, Tovik::ST_DebugMenu,
                                                Tovik::ST_AchievementsTest, Tovik::ST_AnimationTest});
        Tovik::ShellSettings settings;
        settings.developer = developer;
        Tovik::App app(settings);
        app.handleDeviceEvent(keyDown(key));
        // 90 steps of 1/60 s give a requested screen 1.5 simulated seconds to open.
        for (int frame = 0; frame < 90; ++frame) ScreenManager::update(1.0f / 60.0f);
        for (const GameScreenRecord& record : standIns.records()) {
            // The list is empty only at the first record, so later screens don't overwrite its
            // properties. If nothing opens, the caller's list stays untouched.
            if (opened.empty() && first != nullptr) *first = record->properties;
            opened.push_back(record->id);
        }
    }
    ScreenManager::_resetForTesting();
    return opened;
}

TEST(AppDeveloperKeysTest, TheKeysOpenTheDeveloperScreensOnlyInDeveloperMode) {
    // The log threshold is global; it is raised for this test and put back at the end.
    const int severity = Quendal::Logger::mMinimalSeverityToLog;
    Quendal::Logger::mMinimalSeverityToLog = Quendal::Logger::SEV_FATAL;
    for (SDL_Keycode key : {SDLK_F9, SDLK_F10, SDLK_F11, SDLK_F12}) {
        EXPECT_TRUE(openedBy(false, key).empty()) << SDL_GetKeyName(key);
    }
    Quendal::PropertyList properties;
    EXPECT_EQ(openedBy(true, SDLK_F9, &properties), std::vector<unsigned>{Tovik::ST_EditorLevelSelect});
    EXPECT_TRUE(properties.keyExists("EditMode"));
    EXPECT_EQ(openedBy(true, SDLK_F10, &properties), std::vector<unsigned>{Tovik::ST_DebugMenu});
    EXPECT_EQ(properties["ShowVersion"].asInt(), 1);
    EXPECT_EQ(openedBy(true, SDLK_F11), std::vector<unsigned>{Tovik::ST_AchievementsTest});
    // The animation test's route is the main menu's own: with no menu on top, nothing.
    EXPECT_TRUE(openedBy(true, SDLK_F12).empty());

    // Escape is the back key in either mode.
    for (bool developer : {false, true}) {
        ScreenManager::_resetForTesting();
        Tovik::ShellSettings settings;
        settings.developer = developer;
        Tovik::App app(settings);
        app.handleDeviceEvent(keyDown(SDLK_ESCAPE));
        EXPECT_TRUE(ScreenManager::mBackKeyPressed) << developer;
        // Back only sets the flag here; no screen is queued for loading.
        EXPECT_TRUE(ScreenManager::mPrepList.empty()) << developer;
        ScreenManager::_resetForTesting();
    }
    Quendal::Logger::mMinimalSeverityToLog = severity;
}

}  // namespace
