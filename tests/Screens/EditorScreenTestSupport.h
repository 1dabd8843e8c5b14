#pragma once

// The editor screens as their suites run them: the menu screens' fixture
// without drawing, the game's screen loader, and a user store of the test's
// own (saves land in mUser), put back afterwards. TearDown pops every screen
// and lets three frames pass, so the screens' exits run before the store and
// the loader go.

#include "Data/GameSettings.h"
#include "Screens/MenuScreenTestSupport.h"
#include "Screens/ScreenLoader.h"
#include "support/TempDir.h"

#include <string>

namespace EditorScreenTest {

class Fixture : public MenuScreenTest::Fixture {
protected:
    void SetUp() override {
        MenuScreenTest::Fixture::SetUp();
        mFrames.setDrawing(false);
        mSavedUserStore = Tovik::GameSettings::UserStoreBasePath;
        Tovik::GameSettings::UserStoreBasePath = mUser.path();
        Quendal::ScreenManager::addScreenLoader(
            Quendal::makeCallback(&mLoader, &Tovik::ScreenLoader::screenFromName), 50);
    }

    void TearDown() override {
        Quendal::ScreenManager::popAllScreens();
        Quendal::ScreenManager::commitScreenChanges();
        mFrames.run(3);
        Tovik::GameSettings::UserStoreBasePath = mSavedUserStore;
        MenuScreenTest::Fixture::TearDown();
    }

    TestSupport::TempDir mUser;
    Tovik::ScreenLoader mLoader;
    std::string mSavedUserStore;
};

}  // namespace EditorScreenTest
