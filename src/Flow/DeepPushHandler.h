#pragma once

namespace Tovik {

// Turns the push commands "screenTovik", "screenZorb" and "screenAgents"
// (from notifications and launch links) into a storyline switch and a
// navigation to that story's level select ("ST_LevelSelect"), collectibles
// ("ST_Collectibles") or hub (any other id). A level in play is paused first
// and the command held until the player leaves it; a story pack that still
// has to be downloaded leads to its download screen instead.
class DeepPushHandler {
public:
    DeepPushHandler() = delete;

    // Registers the three commands with the push-command dispatcher; the
    // main menu calls it once the boot has finished. Calling it again
    // registers nothing more.
    static void Initialise();
    // The callback of every command: data is the dispatcher's CommandData;
    // null is ignored.
    static void OnPushCommand(void* data);
};

}  // namespace Tovik
