#pragma once

// The walk through the game's screens as a player makes it, from the boot to
// a level loaded from level select, stage by stage. Header-only, shared by the
// walkthrough tool and the menu tests, so both walk the same way.
//
// Each stage acts once (a widget of the top screen fired as a tap fires it, or
// the level's outcome), then runs frames until the stack holds the stage's
// screens (bottom first) or its frame limit passes. The caller's frame function
// runs one frame (update, and a draw where there is a context).

#include "Data/GameSettings.h"
#include "Flow/Screen_Game.h"
#include "World/GameState.h"
#include "World/World.h"
#include "Flow/ScreenTypes.h"
#include "Flow/ZQScreen.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_NumberSpinner.h"
#include "Screens/Screen_AgeGate.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"

#include <functional>
#include <string>
#include <vector>

namespace Walkthrough {

using Stack = std::vector<unsigned>;

inline Stack stackIds() {
    Stack ids;
    for (const Quendal::GameScreen* screen : Quendal::ScreenManager::mScreenStack) ids.push_back(screen->mName);
    return ids;
}

inline std::string stackText(const Stack& stack) {
    std::string text = "[";
    for (size_t i = 0; i < stack.size(); ++i) {
        if (i > 0) text += ' ';
        text += std::to_string(stack[i]);
    }
    return text + "]";
}

// A screen's widget manager is its own; the walk reads it through a member
// pointer named in a class of ours, as a derived screen would.
struct WidgetAccess : Tovik::ZQScreen {
    using Tovik::ZQScreen::mWidgetMgr;
};

// Fires widget id of the top screen as a tap on it does; false when the top
// is not one of the game's screens or has no such widget.
inline bool tapWidget(int id) {
    auto* screen = dynamic_cast<Tovik::ZQScreen*>(Quendal::ScreenManager::peekTop());
    if (screen == nullptr) return false;
    Quendal::WidgetManager* widgets = screen->*(&WidgetAccess::mWidgetMgr);
    Quendal::Widget* widget = widgets != nullptr ? widgets->getWidget(id) : nullptr;
    if (widget == nullptr) return false;
    Quendal::Widget::WidgetActionRet ret;
    ret.valBool = true;
    screen->handleEvent(id, ret, widget);
    return true;
}

// The level on the play screen ends in a win with that many stars, whatever
// its own seeds did: each star a secondary goal reached (its seed gone, as after it is collected), then the
// win as the level's rules call it when the goal is reached. The play screen
// counts the stars from the goals in its next frame, before the results.
inline bool winLevel(int stars) {
    auto* game = dynamic_cast<Tovik::Screen_Game*>(Quendal::ScreenManager::getScreenWithName(Tovik::ST_Game));
    if (game == nullptr || game->mWorld == nullptr || game->mWorld->mGameState == nullptr) return false;
    // The level's own seeds, some perhaps already filled by its water, are
    // let go of so that the win has exactly the stars asked for.
    for (Tovik::GameState::SecondaryGoal& own : game->mWorld->mGameState->mSecondaryGoals) {
        own.seed = nullptr;
        own.success = 0;
    }
    for (int i = 0; i < stars; ++i) {
        Tovik::GameState::SecondaryGoal goal;
        goal.success = 1;
        game->mWorld->mGameState->mSecondaryGoals.push_back(goal);
    }
    game->_gameWon();
    return true;
}

// The age gate's drum turned to age and the answer confirmed, as the
// player's finger does it; false when the drum page is not on top.
inline bool answerAgeGate(int age) {
    auto* gate = dynamic_cast<Tovik::Screen_AgeGate*>(Quendal::ScreenManager::peekTop());
    if (gate == nullptr || gate->mDrum == nullptr) return false;
    Quendal::Widget::WidgetActionRet turned;
    turned.valInt1 = age;
    gate->handleEvent(Tovik::Screen_AgeGate::W_DRUM, turned, gate->mDrum);
    return tapWidget(Tovik::Screen_AgeGate::W_CONFIRM);
}

// The age the walk gives at the gate.
inline constexpr int kWalkAge = 21;

struct Stage {
    std::string name;
    std::function<bool()> act;  // nothing to do when empty
    Stack until;
    int maxFrames;
    int settleFrames = 60;  // run on once the stack is reached: entries, loading and fades end
};

// An empty user folder has no age: the boot ends under the backdrop gate
// and the drum page, and the chosen age leads back to the title menu.
// The widget ids: the title menu's play 200; the hub's story tile 1000 + the
// row's ID (the hero's row is 1) and back 50; world select's pack tile 1000 + the pack's ID
// (LP_ONE is 0) and back 200; level select's first tile 300 and back 200; the
// results popup's menu button 302.
inline std::vector<Stage> stages() {
    using namespace Tovik;
    return {
        {"boot", nullptr, {ST_MainMenu, ST_AgeGate, ST_AgeGate}, 600, 300},
        {"age gate", [] { return answerAgeGate(kWalkAge); }, {ST_MainMenu}, 600},
        {"play", [] { return tapWidget(200); }, {ST_MenuBackground, ST_Hub}, 600},
        {"story without a star", [] { return tapWidget(1001); }, {ST_Game}, 600},
        {"win with a star", [] { return winLevel(1); }, {ST_Game, ST_Popup}, 900},
        {"results menu", [] { return tapWidget(302); }, {ST_MenuBackground, ST_LevelSelect}, 600},
        {"back to world select", [] { return tapWidget(200); }, {ST_MenuBackground, ST_WorldSelect}, 600},
        {"back to the hub", [] { return tapWidget(200); }, {ST_MenuBackground, ST_Hub}, 600},
        {"back to the title menu", [] { return tapWidget(50); }, {ST_MainMenu}, 600},
        {"play again", [] { return tapWidget(200); }, {ST_MenuBackground, ST_Hub}, 600},
        {"story with a star", [] { return tapWidget(1001); }, {ST_MenuBackground, ST_WorldSelect}, 600},
        {"pack tile and door", [] { return tapWidget(1000); }, {ST_MenuBackground, ST_LevelSelect}, 600},
        {"level tile and door", [] { return tapWidget(300); }, {ST_Game}, 600},
    };
}

// Runs the stage: its action, then frames until the stack is the stage's.
// The frames it took, or -1 when the action failed or the limit passed.
inline int runStage(const Stage& stage, const std::function<void()>& frame) {
    if (stage.act && !stage.act()) return -1;
    for (int count = 1; count <= stage.maxFrames; ++count) {
        frame();
        if (stackIds() == stage.until) {
            for (int settle = 0; settle < stage.settleFrames; ++settle) frame();
            return stackIds() == stage.until ? count + stage.settleFrames : -1;
        }
    }
    return -1;
}

}  // namespace Walkthrough
