#include "Flow/ScreenSettings.h"

#include "Data/GameSettings.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Logger.h"

#include <vector>

namespace Tovik {

using Quendal::GameScreen;
using Quendal::PropertyList;
using Quendal::ScreenManager;

namespace {

const char* const kTag = "SVK";

}  // namespace

bool ScreenSettings::_popToRevealScreen(ScreenTypes id, PropertyList props) {
    const std::vector<GameScreen*>& stack = ScreenManager::mScreenStack;
    int index = int(stack.size()) - 1;
    while (index >= 0 && (stack[size_t(index)]->mName != id || GameSettings::changeStoryline)) {
        ScreenManager::popScreen(false);
        --index;
    }
    GameSettings::changeStoryline = false;
    if (index >= 0) return true;
    ScreenManager::pushScreen(id, props);
    return false;
}

void ScreenSettings::goGame(PropertyList props) {
    Quendal::Logger::printf(kTag, Quendal::Logger::SEV_DEBUG, "ScreenSettings::goGame\n");
    _popToRevealScreen(ST_Game, props);
    ScreenManager::commitScreenChanges();
}

void ScreenSettings::goLevelSelect(bool /*forward*/, PropertyList props) { _pushAndCommit(ST_LevelSelect, props); }

void ScreenSettings::goChapterSelect(bool /*forward*/, PropertyList props) { _pushAndCommit(ST_WorldSelect, props); }

void ScreenSettings::goPreoff(int packIndex) {
    PropertyList props;
    props.setValueForKey("PackIndex", packIndex);
    _pushAndCommit(ST_PuppetShow, props);
}

void ScreenSettings::goDialogue(PropertyList props) { _pushAndCommit(ST_Dialogue, props); }

void ScreenSettings::goZorbDownload(PropertyList props) { _pushAndCommit(ST_ZorbDownload, props); }

void ScreenSettings::goAgentsDownload(PropertyList props) {
    props.setValueForKey("Agents", 1);
    _pushAndCommit(ST_ZorbDownload, props);
}

void ScreenSettings::goSettingsProfile(bool /*forward*/) { _pushAndCommit(ST_SettingsProfile, {}); }

void ScreenSettings::_pushAndCommit(ScreenTypes id, const PropertyList& props) {
    ScreenManager::pushScreen(id, props);
    ScreenManager::commitScreenChanges();
}

}  // namespace Tovik
