#include "Flow/DeepPushHandler.h"

#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/Screen_Game.h"
#include "Messaging/PushCommand.h"
#include "ScreenManagement/ScreenManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"

#include <string>

namespace Tovik {

using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::ScreenManager;

namespace {

const char* const kDeepPushHandlerTag = "PUSH";

struct StoryCommand {
    const char* command;
    int storyline;
    const char* packName;
};

const StoryCommand kCommands[] = {
    {"screenTovik", 1000, "LP_ONE"},
    {"screenZorb", 1001, "LP_ZORB_ONE"},
    {"screenAgents", 1002, "LP_AGENTS_ONE"},
};

enum Target { TARGET_HUB, TARGET_LEVEL_SELECT, TARGET_COLLECTIBLES };

// The dispatcher does not own its callbacks: these live with the program.
Quendal::Callback sCallbacks[3] = {Quendal::Callback(&DeepPushHandler::OnPushCommand),
                                   Quendal::Callback(&DeepPushHandler::OnPushCommand),
                                   Quendal::Callback(&DeepPushHandler::OnPushCommand)};

const StoryCommand* findCommand(const std::string& command) {
    const std::string wanted = Quendal::StringHelper::toLower(command);
    for (const StoryCommand& c : kCommands) {
        if (Quendal::StringHelper::toLower(c.command) == wanted) return &c;
    }
    return nullptr;
}

Target targetOf(const std::string& id) {
    if (id == "ST_LevelSelect") return TARGET_LEVEL_SELECT;
    if (id == "ST_Collectibles") return TARGET_COLLECTIBLES;
    return TARGET_HUB;
}

void choosePack(const StoryCommand& story) {
    GameSettings::selectedLevelPackName = story.packName;
    GameSettings::currentLevelPackName = story.packName;
    GameSettings::currentLevelPackIndex = 0;
}

bool packNeedsDownload(int storyline) {
    if (storyline == 1001) return GameSettings::getZorbPackStateInDB() == 1;
    if (storyline == 1002) return GameSettings::getAgentsPackStateInDB() == 1;
    return false;
}

}  // namespace

void DeepPushHandler::Initialise() {
    Quendal::PushCommand& push = Quendal::PushCommand::Get();
    for (int i = 0; i < 3; ++i) push.Register(&sCallbacks[i], kCommands[i].command, "", "");
}

void DeepPushHandler::OnPushCommand(void* data) {
    const auto* command = static_cast<const Quendal::CommandData*>(data);
    if (command == nullptr) return;
    const StoryCommand* story = findCommand(command->command);
    if (story == nullptr) {
        Logger::printf(kDeepPushHandlerTag, Logger::SEV_WARN, "no storyline for push command '%s'\n",
                       command->command.c_str());
        return;
    }
    const Target target = targetOf(command->id);

    Quendal::GameScreen* top = ScreenManager::peekTop();
    if (top != nullptr && top->mName == ST_Game) {
        // The level pauses first; the command comes back once held commands
        // are released, with the pause overlay on top. Storyline and pack
        // stay the level's own until then: the level may still be won, and
        // its win unlocks the next level of its own pack.
        Quendal::PushCommand& push = Quendal::PushCommand::Get();
        push.HoldNotifications();
        push.Parse("tovikgame://" + command->command + ":" + command->id);
        static_cast<Screen_Game*>(top)->pauseGameForDeepPush();
        return;
    }
    if (top != nullptr && top->mName == ST_MenuOverlay) {
        ScreenManager::popScreen(false);
        ScreenManager::popScreen(false);
    }
    // Nothing of a story whose pack is not installed can be shown: the
    // download screen is the way in.
    if (packNeedsDownload(story->storyline)) {
        if (story->storyline == 1002) {
            ScreenSettings::goAgentsDownload(PropertyList());
        } else {
            ScreenSettings::goZorbDownload(PropertyList());
        }
        return;
    }

    GameSettings::changeStoryline = true;
    GameSettings::currentStoryline = story->storyline;
    PropertyList props;
    props.setValueForKey("deepPush", 1);
    if (target == TARGET_COLLECTIBLES) {
        props.setValueForKey("goCollectibles", 1);
        ScreenSettings::goChapterSelect(false, props);
    } else if (target == TARGET_LEVEL_SELECT) {
        choosePack(*story);
        ScreenSettings::goLevelSelect(false, props);
    } else if (top != nullptr && top->mName == ST_MenuOverlay) {
        // The pops wait for the next flush.
        ScreenManager::commitScreenChanges();
    }
}

}  // namespace Tovik
