/*
 * Hooks a factory for the game's own transition into the engine's list; it answers a request by
 * writing the result into the request object itself.
 */
#include "Transitions/CustomTransitionLoader.h"

#include "ScreenManagement/TransitionLoader.h"
#include "Transitions/Transition_Gadget.h"
#include "Utilities/Callback.h"

namespace Tovik {

void CustomTransitionLoader::init() {
    // Never deleted: the factory list may ask it until the process ends.
    static CustomTransitionLoader* loader = new CustomTransitionLoader();
    Quendal::TransitionLoader::mTransitionFunctions.push_back(
        Quendal::makeCallback(loader, &CustomTransitionLoader::transitionFromName));
}

void CustomTransitionLoader::transitionFromName(void* parameters) {
    auto* request = static_cast<Quendal::TransitionLoaderParameters*>(parameters);
    // Clears whatever the request held, so an id other than TT_GADGET comes back null.
    request->transition = nullptr;
    if (request->id == TT_GADGET) request->transition = new Transition_Gadget();
}

}  // namespace Tovik
