/*
 * Shows a storyline's loading layout for a short count of frames, broadcasts its arrival and, on
 * request, frees shared resources. loadPropertyList resets the state and reads the request, enter
 * starts loading the layout, and update drives the rest. mFrameCounter ties the steps together:
 * update moves it from 0 to 3, announcing and unloading at 2, and draw stops once it reaches 3.
 */
#include "Flow/Screen_GameTransition.h"

#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/VoiceController.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/Textures/TextureManager.h"
#include "Messaging/BroadcastManager.h"
#include "ScreenManagement/ScreenManager.h"
#include "Sound/SoundManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"

#include <cstdio>

namespace Tovik {

namespace {

const char* const kScreenGameTransitionTag = "SVK";
// The title character's actor in the character manager.
const int kHeroActor = 1000;

void gameTransitionBroadcast(int id) {
    Quendal::BroadcastManager::getInstancePtr()->messageTx(Quendal::Message(Quendal::MC_GENERAL, id));
}

}  // namespace

const char* const Screen_GameTransition::kUnloadedAtlases[6] = {
    "/Tovik/Textures/objects.imagelist",         "/Tovik/Textures/particles_confetti.imagelist",
    "/Tovik/Textures/particles_in_game.imagelist", "/Tovik/Textures/particles_menus.imagelist",
    "/Tovik/Textures/gnomes.imagelist",          "/Tovik/Textures/gnomes_evil.imagelist",
};

Screen_GameTransition::Screen_GameTransition() : ZQScreen(kReportedId), MessageReceiver(Quendal::MC_GENERAL) {}

Screen_GameTransition::~Screen_GameTransition() = default;

// Resets all the state, so a screen object that is used again counts and unloads anew. Only an
// integer value of 1 requests the unload; a missing key, 0 or 2 leaves it off.
void Screen_GameTransition::loadPropertyList(const Quendal::PropertyList& props) {
    mUnloading = false;
    mUnloadCharacters = false;
    mFrameCounter = 0;
    const Quendal::Property* unload = props.getValueForKey("UnloadCharacters");
    mUnloadCharacters = unload != nullptr && unload->asInt() == 1;
}

void Screen_GameTransition::enter() {
    NotificationSingleton::getInstancePtr()->clearNotifications();
    std::printf("[Tovik_Screen_GameTransition] enter\n");
    const char* layout = GameSettings::currentStoryline == 1001 ? kLayoutZorb : kLayout;
    Quendal::WidgetHelper::loadWidgetsXML(layout, mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_GameTransition::_finishedLoadingWidgets));
}

void Screen_GameTransition::_finishedLoadingWidgets(void* result) {
    // Nothing to set up: the layout is shown as it is.
    if (result == nullptr || *static_cast<int*>(result) != 1)
        Quendal::Logger::printf(kScreenGameTransitionTag, Quendal::Logger::SEV_ERROR,
                                "Game transition: layout did not load\n");
}

void Screen_GameTransition::exit() {}

void Screen_GameTransition::regainedTop() {}

void Screen_GameTransition::update(float dt, bool /*isTop*/) {
    if (Quendal::ScreenManager::isTransitioning()) return;
    mWidgetMgr->update(dt);
    // Counted updates see 0, 1 and 2. The third announces and steps the counter to 3, after which
    // this line returns each time, so the announcement goes out once while the widgets still get
    // their updates.
    if (mFrameCounter >= kAnnounceFrame + 1) return;
    if (mFrameCounter == kAnnounceFrame) {
        gameTransitionBroadcast(MID_GameTransitionKept);
        if (mUnloadCharacters) _unload();
    }
    ++mFrameCounter;
}

void Screen_GameTransition::_unload() {
    mUnloading = true;
    mUnloadCharacters = false;
    std::printf("[Tovik_Screen_GameTransition] Unloading Tovik.\n");
    Quendal::CharacterManager::getInstancePtr()->removeSkeletonActorWithID(kHeroActor);
    // The voice controller gives up its sounds while the sound manager still exists; the teardown
    // has to come after this.
    VoiceController::getInstancePtr()->cleanupSounds();
    // The next use of the sound manager makes a new one, which stays silent
    // until the sound system is set up again.
    Quendal::SoundManager::teardown();
    Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
    for (const char* atlas : kUnloadedAtlases) textures->unloadTextureAtlas(atlas);
    // Sent after all the releases above, so a receiver can take it as the end of the unload.
    gameTransitionBroadcast(MID_GameTransitionUnloaded);
    mUnloading = false;
}

void Screen_GameTransition::draw(int layer) {
    // Uses the same bound as update, so the layout disappears once the announcing update has run.
    // Layer 0 never shows it.
    if (layer == 0 || mFrameCounter >= kAnnounceFrame + 1) return;
    _drawWidgets();
}

void Screen_GameTransition::backKeyPressed() {}

void Screen_GameTransition::handleEvent(int, const Quendal::Widget::WidgetActionRet&, Quendal::Widget*) {}

bool Screen_GameTransition::messageRx(const Quendal::Message&) {
    return false;
}

}  // namespace Tovik
