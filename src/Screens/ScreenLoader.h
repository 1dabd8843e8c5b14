#pragma once

#include "Flow/ScreenTypes.h"

namespace Quendal {
class GameScreen;
}

namespace Tovik {

// The game's one screen loader: builds the screen class of a screen id
// (ScreenTypes, 500..537). Every screen class of the game may be named here
// and nowhere else.
//
// The shell makes one, keeps it for the life of the process and registers it
// after CustomTransitionLoader::init():
//
//   static ScreenLoader loader;
//   ScreenManager::addScreenLoader(makeCallback(&loader, &ScreenLoader::screenFromName), 50);
//   ScreenSettings::goMainMenu(true, {});
//
// An id builds nothing until the issue that builds its class adds the class to
// the switch in buildScreen; the screen manager then logs the push and skips
// it, as it does for 514, 516, 530 and 531, which no class answers. The play
// screen (513) is chosen by GameSettings::currentStoryline when it is built,
// at the flush, not when it was pushed; 525 is built with its own id; the
// game transition screen (534) answers to 530 once built.
class ScreenLoader {
public:
    // parameters is a Quendal::ScreenLoaderParameters: its screen is set to
    // null, then to a new screen when the id builds one.
    void screenFromName(void* parameters);

    // The screen of an id, new, or null.
    static Quendal::GameScreen* buildScreen(unsigned screenId);
    // Whether buildScreen makes a screen of that id; answers a loader probe.
    static bool canBuildScreen(unsigned screenId);
};

}  // namespace Tovik
