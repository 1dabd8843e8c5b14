#include "ScreenManagement/DeepLink.h"

#include "Messaging/PushCommand.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Utilities/PropertyList.h"

namespace Quendal {

namespace {
const char* const POP_ALL_SCREENS = "PopAllScreens";
const float LINK_WIPE_SECONDS = 0.4f;
}  // namespace

bool DeepLink::sm_bIsInitialised = false;
std::map<std::string, unsigned> DeepLink::sm_mapDeepLinkedScreens;
SharedPtr<Callback> DeepLink::sm_callback;

void DeepLink::RegisterScreen(unsigned screenId, const std::string& name) {
    if (!sm_bIsInitialised) Initialise();
    sm_mapDeepLinkedScreens[name] = screenId;
}

void DeepLink::Initialise() {
    // Once only: the boot registers its names and then initialises, and a
    // second registration with PushCommand would push every linked screen twice.
    if (sm_bIsInitialised) return;
    if (!sm_callback) sm_callback = makeCallback(&DeepLink::OnScreenCommand);
    PushCommand::Get().Register(sm_callback.get(), "screen", "", "");
    sm_bIsInitialised = true;
}

void DeepLink::OnScreenCommand(void* data) {
    if (data == nullptr) return;
    CommandData* command = static_cast<CommandData*>(data);
    const auto registered = sm_mapDeepLinkedScreens.find(command->id);
    if (registered == sm_mapDeepLinkedScreens.end()) return;
    const unsigned screenId = registered->second;
    GameScreen* top = ScreenManager::peekTop();
    if (top == nullptr || top->mName == screenId) return;

    // Reading the key enters it, empty, when the link did not carry it.
    if (PushCommand::ValueAsBool(command->values[POP_ALL_SCREENS])) {
        ScreenManager::popScreen(false);
        ScreenManager::popAllScreens();
    }
    PropertyList properties;
    for (const auto& entry : command->values) properties.setValueForKey(entry.first, Property(entry.second));
    ScreenManager::pushScreen(screenId, properties);
    ScreenManager::commitScreenChanges(TT_WIPE, LINK_WIPE_SECONDS);
}

void DeepLink::resetToDefaults() {
    sm_mapDeepLinkedScreens.clear();
    sm_bIsInitialised = false;
}

}  // namespace Quendal
