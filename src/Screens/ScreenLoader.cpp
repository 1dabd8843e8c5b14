/*
 * Turns a numeric screen id into a newly built screen object. A request enters at screenFromName,
 * which either builds the screen or, for a probe, only finds out whether the id can be built; both
 * ways end in the switch of buildScreen, and the answer is written back into the request. Nothing
 * is kept between calls, but the class built for ST_Game depends on the current storyline.
 */
#include "Screens/ScreenLoader.h"

#include "Data/GameSettings.h"
#include "Flow/Screen_ComicStrip.h"
#include "Flow/Screen_Credits.h"
#include "Flow/Screen_GameTransition.h"
#include "Flow/Screen_Game_AgentsStory.h"
#include "Flow/Screen_Game_TovikStory.h"
#include "Flow/Screen_Game_ZorbStory.h"
#include "Flow/Screen_Popup.h"
#include "Flow/Screen_PuppetShow.h"
#include "Flow/Screen_MenuBackground.h"
#include "Flow/Screen_PerformanceTest.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Screen_Achievements.h"
#include "Screens/Screen_AchievementsTest.h"
#include "Screens/Screen_AgeGate.h"
#include "Screens/Screen_AnimationTest.h"
#include "Screens/Screen_Challenges.h"
#include "Screens/Screen_Collectibles.h"
#include "Screens/Screen_DebugMenu.h"
#include "Screens/Screen_Dialogue.h"
#include "Screens/Screen_Editor.h"
#include "Screens/Screen_EditorLevelSelect.h"
#include "Screens/Screen_EditorObjectEditor.h"
#include "Screens/Screen_EditorObjectSelect.h"
#include "Screens/Screen_FullScreenAlert.h"
#include "Screens/Screen_Hub.h"
#include "Screens/Screen_Languages.h"
#include "Screens/Screen_LevelSelect.h"
#include "Screens/Screen_MainMenu.h"
#include "Screens/Screen_MenuOverlay.h"
#include "Screens/Screen_Settings.h"
#include "Screens/Screen_SettingsBackground.h"
#include "Screens/Screen_SettingsProfile.h"
#include "Screens/Screen_SettingsReset.h"
#include "Screens/Screen_ScrollGroup.h"
#include "Screens/Screen_ValmoranDemo.h"
#include "Screens/Screen_WorldSelect.h"
#include "Screens/Screen_ZorbDownload.h"

#include <memory>

namespace Tovik {

// parameters must point to a ScreenLoaderParameters, as the cast checks nothing. The request's
// name is the numeric id, not a text.
void ScreenLoader::screenFromName(void* parameters) {
    auto* request = static_cast<Quendal::ScreenLoaderParameters*>(parameters);
    // Cleared first, so a probe hands back no screen and no old pointer is left in the request.
    request->screen = nullptr;
    if (request->probe) {
        // known is written for probes only; after a real build the caller has to test screen for
        // null.
        request->known = canBuildScreen(request->name);
        return;
    }
    request->screen = buildScreen(request->name);
}

// A probe costs a full construction and destruction, so the constructors listed below should leave
// nothing behind that the destructor does not undo. The deletion goes through a GameScreen
// pointer, which needs a virtual destructor there.
bool ScreenLoader::canBuildScreen(unsigned screenId) {
    // Built and thrown away unentered: the switch below stays the one list of
    // the ids that build.
    std::unique_ptr<Quendal::GameScreen> screen(buildScreen(screenId));
    return screen != nullptr;
}

// The new screen belongs to whoever receives the pointer: canBuildScreen deletes it,
// screenFromName passes it on in the request.
Quendal::GameScreen* ScreenLoader::buildScreen(unsigned screenId) {
    // Unsigned on purpose: ids below 500 wrap round to large values and fall
    // out here with those above 537.
    if (screenId - ST_First > ST_Last - ST_First) return nullptr;
    switch (screenId) {
        // Each screen's case comes with its class.
        case ST_Credits: return new Screen_Credits();
        case ST_Dialogue: return new Screen_Dialogue();
        case ST_FullScreenAlert: return new Screen_FullScreenAlert();
        case ST_MenuBackground: return new Screen_MenuBackground();
        case ST_GameTransition: return new Screen_GameTransition();
        case ST_LevelSelect: return new Screen_LevelSelect();
        case ST_Hub: return new Screen_Hub();
        case ST_MainMenu: return new Screen_MainMenu();
        case ST_ZorbDownload: return new Screen_ZorbDownload();
        case ST_ValmoranDemo: return new Screen_ValmoranDemo();
        case ST_WorldSelect: return new Screen_WorldSelect();
        // This class is told its id, unlike the others here, which are built without arguments.
        case ST_ScrollGroup: return new Screen_ScrollGroup(ST_ScrollGroup);
        case ST_Collectibles: return new Screen_Collectibles();
        case ST_MenuOverlay: return new Screen_MenuOverlay();
        case ST_Challenges: return new Screen_Challenges();
        case ST_Achievements: return new Screen_Achievements();
        // One id stands for three classes. The storyline is read at this moment, so it has to be
        // set before the screen is requested; any value other than 1001 and 1002 gives the Tovik
        // story.
        case ST_Game:
            if (GameSettings::currentStoryline == 1001) return new Screen_Game_ZorbStory();
            if (GameSettings::currentStoryline == 1002) return new Screen_Game_AgentsStory();
            return new Screen_Game_TovikStory();
        case ST_Popup: return new Screen_Popup();
        case ST_PuppetShow: return new Screen_PuppetShow();
        case ST_Languages: return new Screen_Languages();
        case ST_Settings: return new Screen_Settings();
        case ST_SettingsBackground: return new Screen_SettingsBackground();
        case ST_SettingsProfile: return new Screen_SettingsProfile();
        case ST_SettingsReset: return new Screen_SettingsReset();
        case ST_EditorLevelSelect: return new Screen_EditorLevelSelect();
        case ST_Editor: return new Screen_Editor();
        case ST_EditorObjectEditor: return new Screen_EditorObjectEditor();
        case ST_EditorObjectSelect: return new Screen_EditorObjectSelect();
        case ST_DebugMenu: return new Screen_DebugMenu();
        case ST_AgeGate: return new Screen_AgeGate();
        case ST_ComicStrip: return new Screen_ComicStrip();
        case ST_PerformanceTest: return new Screen_PerformanceTest();
        case ST_AchievementsTest: return new Screen_AchievementsTest();
        case ST_AnimationTest: return new Screen_AnimationTest();
        // Reached by ids inside the range that have no case. They come back as null, just like
        // those outside it, and a probe reports them as not known. A new screen therefore needs a
        // case above, and its id must lie between ST_First and ST_Last.
        default: return nullptr;
    }
}

}  // namespace Tovik
