#pragma once

namespace Tovik {

// The game's transition ids beyond the engine's 0..5.
enum CustomTransitionType : unsigned {
    TT_GADGET = 6,
};

// Adds the game's own transitions to the engine's TransitionLoader: init()
// appends one factory after the engine's, so it is asked only for ids the
// engine does not build. The shell calls init() once at start-up, before the
// screen loader is registered; tests call it after their FrameStepper, whose
// reset drops every factory but the engine's.
class CustomTransitionLoader {
public:
    // Makes the factory object (one for the life of the process) and appends
    // its transitionFromName to TransitionLoader::mTransitionFunctions.
    static void init();

    // parameters is a Quendal::TransitionLoaderParameters: the transition is
    // set to null, then to a new Transition_Gadget for TT_GADGET.
    void transitionFromName(void* parameters);
};

}  // namespace Tovik
