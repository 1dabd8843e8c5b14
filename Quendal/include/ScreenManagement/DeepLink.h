#pragma once

#include "Containers/SharedPtr.h"
#include "Utilities/Callback.h"

#include <map>
#include <string>

namespace Quendal {

// Opens registered screens from outside command URIs such as
// "tovikgame://screen:ST_WorldSelect?PopAllScreens=yes". PushCommand parses
// the URI and hands every "screen" command here; the id names the screen.
//
// The URI comes from outside the game, so only names given to RegisterScreen
// act, matched exactly, and every query key reaches the pushed screen's
// loadPropertyList as a plain string property. DeepLink itself reads no key
// but "PopAllScreens". The list a linked screen receives is untrusted: a
// screen parses numbers from it with checks, clamps indices, and never uses a
// value as a path or in SQL unchecked.
class DeepLink {
public:
    // Initialises on first use; a second registration of a name replaces its id.
    static void RegisterScreen(unsigned screenId, const std::string& name);
    // Registers for every "screen" command, whatever its id or fragment;
    // once, however often it is called.
    static void Initialise();
    // data is PushCommand's CommandData. With "PopAllScreens" true the stack
    // is emptied first, so the linked screen becomes the root; either way the
    // screen arrives under a 0.4 s wipe.
    static void OnScreenCommand(void* data);

    // Forgets every name and the initialisation (tests). The callback itself
    // lives on, as PushCommand may still hold it.
    static void resetToDefaults();

    static bool sm_bIsInitialised;
    static std::map<std::string, unsigned> sm_mapDeepLinkedScreens;

private:
    // PushCommand does not own the callbacks it holds: made once, never freed.
    static SharedPtr<Callback> sm_callback;
};

}  // namespace Quendal
