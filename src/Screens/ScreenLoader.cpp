#include "Screens/ScreenLoader.h"

#include "Data/GameSettings.h"
#include "Flow/Screen_GameTransition.h"
#include "Flow/Screen_Game_AgentsStory.h"
#include "Flow/Screen_Game_TovikStory.h"
#include "Flow/Screen_Game_ZorbStory.h"
#include "Flow/Screen_Popup.h"
#include "Flow/Screen_MenuBackground.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Screens/Screen_Collectibles.h"
#include "Screens/Screen_Dialogue.h"
#include "Screens/Screen_FullScreenAlert.h"
#include "Screens/Screen_Hub.h"
#include "Screens/Screen_LevelSelect.h"
#include "Screens/Screen_MainMenu.h"
#include "Screens/Screen_ScrollGroup.h"
#include "Screens/Screen_ValmoranDemo.h"
#include "Screens/Screen_WorldSelect.h"
#include "Screens/Screen_ZorbDownload.h"

namespace Tovik {

void ScreenLoader::screenFromName(void* parameters) {
    auto* request = static_cast<Quendal::ScreenLoaderParameters*>(parameters);
    request->screen = nullptr;
    request->screen = buildScreen(request->name);
}

Quendal::GameScreen* ScreenLoader::buildScreen(unsigned screenId) {
    // Unsigned on purpose: ids below 500 wrap round to large values and fall
    // out here with those above 537.
    if (screenId - ST_First > ST_Last - ST_First) return nullptr;
    switch (screenId) {
        // Each screen's case comes with its class.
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
        case ST_ScrollGroup: return new Screen_ScrollGroup(ST_ScrollGroup);
        case ST_Collectibles: return new Screen_Collectibles();
        case ST_Game:
            if (GameSettings::currentStoryline == 1001) return new Screen_Game_ZorbStory();
            if (GameSettings::currentStoryline == 1002) return new Screen_Game_AgentsStory();
            return new Screen_Game_TovikStory();
        case ST_Popup: return new Screen_Popup();
        default: return nullptr;
    }
}

}  // namespace Tovik
