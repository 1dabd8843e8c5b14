/*
 * Moves the player between screens by editing ScreenManager's stack and committing the change
 * under a transition. A go function typically pops down to a screen worth keeping or clears the
 * stack, pushes its target with a PropertyList, and ends in a commit helper that picks fade, iris
 * or slide. Story shows take a detour: the file system is asked for the script first, and the
 * answer either pushes the show or falls back to chapter select. The rebuild functions note the
 * screen ids, empty the stack and push the ids again. GameSettings' storyline values and flags
 * steer these paths, and rememberLaunchStack must run before returnToLaunchStack can restore
 * anything.
 */
#include "Flow/ScreenSettings.h"

#include "Data/GameSettings.h"
#include "Data/SharedNames.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/Screen_MenuBackground.h"
#include "Flow/VoiceController.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Math/Color.h"
#include "ScreenManagement/GameScreen.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Tovik {

using Quendal::Color;
using Quendal::GameScreen;
using Quendal::PropertyList;
using Quendal::ScreenManager;
using Quendal::Transition;
using Quendal::Vector2;

namespace {

const char* const kScreenSettingsTag = "SVK";
const char* const kIrisTexture = "/Tovik/Textures/ui_iris.webp";

// Positions in the TK column-name arrays, used to build the queries. They are not result
// positions: a row is read by the order of its select list, so CI_TYPE, selected first, comes back
// at index 0.
enum { SS_LI_NAME = 1, SS_LI_FILENAME = 2, SS_LI_IS_BONUS = 18 };
enum { CI_ID = 0, CI_TYPE = 3, CI_LEVEL_FILE = 7 };

// Null when no backdrop is on the stack, and also when the screen under that name is of another
// class, so callers test the result before animating it.
Screen_MenuBackground* stackedBackdrop() {
    return dynamic_cast<Screen_MenuBackground*>(ScreenManager::getScreenWithName(ST_MenuBackground));
}

bool onStack(ScreenTypes id) {
    return ScreenManager::getScreenWithName(id) != nullptr;
}

// Gives -1 for an empty stack. The list screens pass this on as "CurrentScreen" and ask for it
// before they push, so it names the screen the player is coming from.
int topScreenId() {
    GameScreen* top = ScreenManager::peekTop();
    return top != nullptr ? int(top->mName) : -1;
}

void pushAndCommit(ScreenTypes id, const PropertyList& props) {
    ScreenManager::pushScreen(id, props);
    ScreenManager::commitScreenChanges();
}

// The puppet-show textures that the agents' shows need are kept out of
// memory until a show asks for them.
void clearAgentsShowTextures() {
    Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
    textures->raiseClearanceForBlacklistEntry("/Tovik/Textures/Ferrik2", 1);
    textures->raiseClearanceForBlacklistEntry("/Tovik/Textures/kessick2", 1);
}

// A rule that pops down to the backdrop and then pushes a screen no loader
// can build would leave the player on the bare backdrop with no way out: such
// a rule changes nothing.
bool canShow(ScreenTypes id) {
    // Has to be asked before the first pop; _goMenuScreen and _goSettingsScreen both return on
    // false with the stack untouched.
    if (ScreenManager::canLoadScreen(id)) return true;
    Quendal::Logger::printf(kScreenSettingsTag, Quendal::Logger::SEV_ERROR,
                            "screen %d cannot be built; the screens stay as they are\n", int(id));
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// Building blocks

bool ScreenSettings::_popToRevealScreen(ScreenTypes id, PropertyList props) {
    // Walks from the top down, popping until id is found. With backdrop, level select and game
    // stacked and the backdrop wanted, two screens are popped and the result is true. While
    // changeStoryline is set no screen counts as a match, so all three go, a fresh backdrop is
    // pushed and the result is false. Note that props reach only a freshly pushed screen; one that
    // is revealed keeps what it had.
    const std::vector<GameScreen*>& stack = ScreenManager::mScreenStack;
    int index = int(stack.size()) - 1;
    while (index >= 0 && (stack[size_t(index)]->mName != id || GameSettings::changeStoryline)) {
        ScreenManager::popScreen(false);
        --index;
    }
    // The flag is good for one call. Left set, it would make the next navigation throw away the
    // whole stack as well.
    GameSettings::changeStoryline = false;
    if (index >= 0) return true;
    ScreenManager::pushScreen(id, props);
    return false;
}

// The variant that commits at once without a transition; the underscored one leaves the commit to
// its caller, which may still push more screens.
void ScreenSettings::popToRevealScreen(ScreenTypes id, PropertyList props) {
    _popToRevealScreen(id, props);
    ScreenManager::commitScreenChanges();
}

void ScreenSettings::_setDefaultTransitionProperties(PropertyList& props, bool withLoadingText) {
    // A float, as every transition reads it.
    props.setValueForKey(Transition::tk_pauseLength, 0.0f);
    // Without loading text only the pause length is set, and the font keys stay as the caller left
    // them.
    if (!withLoadingText) return;
    props.setValueForKey(Transition::tk_fontName, "outlined");
    props.setValueForKey(Transition::tk_fontColor, Color(84, 129, 128, 255));
    props.setValueForKey(Transition::tk_fontText, Quendal::TextManager::getString("LOADING"));
    props.setValueForKey(Transition::tk_fontPos, Vector2(0.5f, 0.8f));
    const float width = Quendal::ScreenCoord::sScreenSize.X;
    // The text scale grows with screen width from 0.5 to 1.0 and is clamped at both ends: 320 wide
    // or less gives 0.5, 544 gives 0.5 x (1 + 0.5) = 0.75, and 768 or more gives 1.0.
    props.setValueForKey(Transition::tk_fontScale, 0.5f * (1.0f + std::clamp((width - 320.0f) / 448.0f, 0.0f, 1.0f)));
}

// Voices and subtitle belong to the screen being left, so both are ended before the fade is
// committed.
void ScreenSettings::_fadeCommitScreen(bool withLoadingText) {
    VoiceController::getInstancePtr()->stopVoices();
    NotificationSingleton::getInstancePtr()->hideSubtitle();
    PropertyList props;
    _setDefaultTransitionProperties(props, withLoadingText);
    ScreenManager::commitScreenChanges(Quendal::TT_FADE, TK::DEFAULT_TRANSITION_FADE_LENGTH, props);
}

void ScreenSettings::_irisCommitScreen() {
    // The subtitle stays: the iris closes over it.
    VoiceController::getInstancePtr()->stopVoices();
    PropertyList props;
    _setDefaultTransitionProperties(props, true);
    props.setValueForKey(Transition::tk_irisTextureName, kIrisTexture);
    ScreenManager::commitScreenChanges(Quendal::TT_IRIS, TK::DEFAULT_TRANSITION_FADE_LENGTH, props);
}

// Commits a widget slide, optionally preceded by another transition. The defaults are written into
// the caller's props here, so a caller sets only its own keys, such as the slide direction. The
// length passed is twice the fade length whether one or two transitions run.
void ScreenSettings::_slideCommitScreen(PropertyList props, int firstTransition) {
    _setDefaultTransitionProperties(props, true);
    props.setValueForKey(Transition::tk_numScreensInStack, 1);
    std::vector<unsigned> transitions;
    // -1 stands for no first transition and must be filtered out here, since the cast to unsigned
    // would turn it into a huge type number.
    if (firstTransition != -1) transitions.push_back(unsigned(firstTransition));
    transitions.push_back(Quendal::TT_WIDGET_SLIDE);
    if (firstTransition == Quendal::TT_IRIS) props.setValueForKey(Transition::tk_irisTextureName, kIrisTexture);
    ScreenManager::commitScreenChanges(transitions, 2.0f * TK::DEFAULT_TRANSITION_FADE_LENGTH, props);
}

// The y sign is the opposite of the slide direction the callers build: forward gives +1 here and
// -1 there. It agrees with the -direction passed to a backdrop that is already stacked, so a fresh
// backdrop and a kept one are told the same way.
void ScreenSettings::_setSlideDirectionProperties(PropertyList& props, bool forward) {
    props.setValueForKey("AnimateDirection", Vector2(-0.0f, forward ? 1.0f : -1.0f));
    props.setValueForKey("AnimateDuration", 0.5f);
}

// The shared route to the hub, world select, level select and challenges. It keeps or creates the
// backdrop, pushes the menu on it, then chooses between a plain fade, a scroll of the tiles alone,
// and a fade followed by the slide.
void ScreenSettings::_goMenuScreen(ScreenTypes id, bool forward, PropertyList props) {
    if (!canShow(id)) return;
    // "deepPush" may be absent, so the pointer is tested before it is read; absent and 0 mean the
    // same.
    const Quendal::Property* deepPushValue = props.getValueForKey("deepPush");
    const bool deepPush = deepPushValue != nullptr && deepPushValue->asInt() != 0;
    const Vector2 direction(0.0f, forward ? -1.0f : 1.0f);
    _setSlideDirectionProperties(props, forward);

    // The backdrop stays, or comes fresh with the menu's properties.
    _popToRevealScreen(ST_MenuBackground, props);
    ScreenManager::pushScreen(id, props);
    // A deepPush goes past this exit even when id is on the stack, because its own branch further
    // down must still set up the backdrop.
    if (onStack(id) && !deepPush) {
        _fadeCommitScreen(true);
        return;
    }

    PropertyList transitionProps;
    transitionProps.setValueForKey(Transition::tk_slideDirection, direction);
    Screen_MenuBackground* backdrop = stackedBackdrop();
    const bool settings = onStack(ST_Settings);
    const bool levelSelect = onStack(ST_LevelSelect);
    const bool playing = onStack(ST_Game);
    int firstTransition = -1;
    // Each of the first two clauses only restricts its own id. Level select passes both and
    // scrolls unless a game is stacked; world select scrolls only with level select on the stack,
    // the hub only with settings. A stacked game rules out scrolling for every id.
    if ((id != ST_Hub || settings) && (id != ST_WorldSelect || levelSelect) && !playing) {
        // Moving between neighbouring menus: only the tiles scroll.
        if (backdrop != nullptr) backdrop->animate(-direction, TK::DEFAULT_TRANSITION_WIDGET_SLIDE_LENGTH, false);
    } else {
        // The hub from anywhere but settings, world select with no level
        // select below it, or anything over a level: the backdrop changes
        // its face under a fade.
        if (backdrop != nullptr) backdrop->setScreenType(id);
        transitionProps.setValueForKey(Transition::tk_widgetSlideIn, 0);
        firstTransition = Quendal::TT_FADE;
    }

    // These two cases end in a fade, so transitionProps and firstTransition, prepared above, go
    // unused. For a deepPush the backdrop is also given the menu's face and entered by hand before
    // the transition to the next screen is skipped.
    if (deepPush || id == ST_Challenges) {
        if (deepPush && backdrop != nullptr) {
            backdrop->setScreenType(id);
            backdrop->enter();
        }
        ScreenManager::skipTransitionToNextScreen();
        _fadeCommitScreen(true);
        return;
    }
    _slideCommitScreen(transitionProps, firstTransition);
}

// A simpler relative of _goMenuScreen for the settings pages. The page gets props, but a backdrop
// that has to be created gets an empty list, and the result of the pop alone decides the
// transition.
void ScreenSettings::_goSettingsScreen(ScreenTypes id, bool forward, PropertyList props) {
    if (!canShow(id)) return;
    const Vector2 direction(0.0f, forward ? -1.0f : 1.0f);
    const bool revealed = _popToRevealScreen(ST_MenuBackground, PropertyList());
    ScreenManager::pushScreen(id, props);
    PropertyList transitionProps;
    transitionProps.setValueForKey(Transition::tk_slideDirection, direction);
    int firstTransition = -1;
    // Only a backdrop that was already there is animated. One pushed a moment ago is left alone
    // and appears under the fade chosen below.
    Screen_MenuBackground* backdrop = revealed ? stackedBackdrop() : nullptr;
    if (revealed) {
        if (backdrop != nullptr) backdrop->animate(-direction, 1.0f, false);
    } else {
        transitionProps.setValueForKey(Transition::tk_widgetSlideIn, 0);
        firstTransition = Quendal::TT_FADE;
    }
    _slideCommitScreen(transitionProps, firstTransition);
}

// ---------------------------------------------------------------------------
// Menus and the play screen

void ScreenSettings::goMainMenu(bool firstLoad, PropertyList props) {
    // Both lookups come before popAllScreens so that they describe the stack being left; they
    // decide the "PlayIntro" value and the transition further down.
    Screen_MenuBackground* backdrop = stackedBackdrop();
    const bool settingsBackdrop = onStack(ST_SettingsBackground);
    std::printf("[ScreenSettings] popAllScreens\n");
    ScreenManager::popAllScreens();
    if (firstLoad) props.setValueForKey("FirstLoad", 1);
    if (settingsBackdrop) {
        std::printf("[ScreenSettings] settingsScreenFound\n");
        props.setValueForKey("PlayIntro", 0);
    }
    ScreenManager::pushScreen(ST_MainMenu, props);

    // The first load commits with no transition. Otherwise, leaving a menu or settings backdrop
    // gives a fade and then the slide, and leaving anything else gives a plain fade.
    if (firstLoad) {
        ScreenManager::commitScreenChanges();
    } else if (backdrop != nullptr || settingsBackdrop) {
        PropertyList transitionProps;
        transitionProps.setValueForKey(Transition::tk_widgetSlideOut, 0);
        if (backdrop != nullptr) backdrop->animate(Vector2(0.0f, -1.0f), 2.0f * TK::DEFAULT_TRANSITION_FADE_LENGTH, false);
        _slideCommitScreen(transitionProps, Quendal::TT_FADE);
    } else {
        _fadeCommitScreen(true);
    }
}

void ScreenSettings::goHub(bool forward, PropertyList props) {
    _goMenuScreen(ST_Hub, forward, props);
}

void ScreenSettings::goChapterSelect(bool forward, PropertyList props) {
    // The key carries the pack index plus one, so coming from the show of pack 2 passes 3.
    // _payoffFileExists uses the same offset when it falls back to chapter select.
    if (onStack(ST_PuppetShow)) props.setValueForKey("DollyToPackIndex", GameSettings::currentLevelPackIndex + 1);
    _goMenuScreen(ST_WorldSelect, forward, props);
}

void ScreenSettings::goLevelSelect(bool forward, PropertyList props) {
    _goMenuScreen(ST_LevelSelect, forward, props);
}

// Returns to a game that is already stacked, in which case props are not used, or pushes a new one
// with them. The slide is kept for arrivals from a menu or settings backdrop; without one, a popup
// on the stack selects the iris and anything else the fade.
void ScreenSettings::goGame(PropertyList props) {
    Quendal::Logger::printf(kScreenSettingsTag, Quendal::Logger::SEV_DEBUG, "ScreenSettings::goGame\n");
    _popToRevealScreen(ST_Game, props);
    Screen_MenuBackground* backdrop = stackedBackdrop();
    // challenge2game overrides the backdrop test, so a level started with that flag set never
    // slides, even over a menu backdrop.
    if (GameSettings::challenge2game || (backdrop == nullptr && !onStack(ST_SettingsBackground))) {
        if (onStack(ST_Popup)) {
            Quendal::Logger::printf(kScreenSettingsTag, Quendal::Logger::SEV_DEBUG,
                                    "ScreenSettings::goGame - do iris transition \n");
            _irisCommitScreen();
        } else {
            _fadeCommitScreen(true);
        }
        return;
    }
    Quendal::Logger::printf(kScreenSettingsTag, Quendal::Logger::SEV_DEBUG,
                            "ScreenSettings::goGame - do slide transition\n");
    PropertyList transitionProps;
    transitionProps.setValueForKey(Transition::tk_slideDirection, Vector2(0.0f, -1.0f));
    transitionProps.setValueForKey(Transition::tk_widgetSlideOut, 0);
    if (backdrop != nullptr) backdrop->animate(Vector2(0.0f, 1.0f), 1.0f, false);
    _slideCommitScreen(transitionProps, Quendal::TT_FADE);
}

void ScreenSettings::goGameMenu(PropertyList props) {
    pushAndCommit(ST_MenuOverlay, props);
}

// Uses the iris commit, which stops the voices but leaves a subtitle showing, unlike the fade.
void ScreenSettings::goLevelResults(PropertyList props) {
    ScreenManager::pushScreen(ST_Popup, props);
    _irisCommitScreen();
}

void ScreenSettings::goDialogue(PropertyList props) {
    pushAndCommit(ST_Dialogue, props);
}

void ScreenSettings::goZorbDownload(PropertyList props) {
    pushAndCommit(ST_ZorbDownload, props);
}

void ScreenSettings::goAgentsDownload(PropertyList props) {
    // Both downloads open the same screen; this key is the only thing that tells them apart.
    props.setValueForKey("Agents", 1);
    pushAndCommit(ST_ZorbDownload, props);
}

void ScreenSettings::goSettings(bool forward, PropertyList props) {
    _goSettingsScreen(ST_Settings, forward, props);
}

void ScreenSettings::goSettingsProfile(bool forward) {
    _goSettingsScreen(ST_SettingsProfile, forward, PropertyList());
}

void ScreenSettings::goSettingsLanguages(bool forward) {
    _goSettingsScreen(ST_Languages, forward, PropertyList());
}

void ScreenSettings::goSettingsReset(bool forward) {
    _goSettingsScreen(ST_SettingsReset, forward, PropertyList());
}

void ScreenSettings::goCredits(bool forward) {
    _goSettingsScreen(ST_Credits, forward, PropertyList());
}

// ---------------------------------------------------------------------------
// The list screens

void ScreenSettings::goAchievements(int widgetPressed) {
    PropertyList props;
    props.setValueForKey("NextScreen", int(ST_Achievements));
    props.setValueForKey("OrbIcon", "ui_orb_icon_ach.png");
    props.setValueForKey("BackgroundColor", Color(21, 90, 129, 255));
    props.setValueForKey("WidgetPressed", widgetPressed);
    props.setValueForKey("CurrentScreen", topScreenId());
    pushAndCommit(ST_ScrollGroup, props);
}

// Opens the list without the bonus lookup, so "BonusLevelType" is not set at all, which differs
// from being set to 0.
void ScreenSettings::goCollectibles(int widgetPressed) {
    goCollectiblesWithType(widgetPressed, false);
}

// When fromLevel is set, the type of the current level's collectible is looked up in two steps:
// the bonus levels are searched for the current level name, then that level's file name selects
// rows in the collectible table of the current storyline.
void ScreenSettings::goCollectiblesWithType(int widgetPressed, bool fromLevel) {
    PropertyList props;
    if (fromLevel) {
        // The name and the file come from the catalogue, so both are bound.
        int bonusType = 0;
        Quendal::DatabaseIterator levels(Quendal::MAIN_DATABASE_ID,
                                         TK::LevelInfoColumns[SS_LI_NAME] + ", " + TK::LevelInfoColumns[SS_LI_FILENAME],
                                         "LevelInfo", TK::LevelInfoColumns[SS_LI_IS_BONUS] + " = 1", "");
        const std::string table = GameSettings::currentStoryline == 1002 ? "AgentsCollectibleInfo" : "CollectibleInfo";
        while (levels.next()) {
            // Names are compared here rather than in the query. If no bonus level matches, as in
            // an ordinary level, bonusType stays 0 and is still passed on.
            if (levels.getStringAtIndex(0) != GameSettings::currentLevelName) continue;
            Quendal::DatabaseIterator collectibles(
                Quendal::MAIN_DATABASE_ID, TK::CollectibleInfoColumns[CI_TYPE] + ", " + TK::CollectibleInfoColumns[CI_ID],
                table, TK::CollectibleInfoColumns[CI_LEVEL_FILE] + " = ?",
                Quendal::DatabaseValues{Quendal::DatabaseValue(levels.getStringAtIndex(1))});
            while (collectibles.next()) bonusType = collectibles.getIntAtIndex(0);
        }
        props.setValueForKey("BonusLevelType", bonusType);
    }
    props.setValueForKey("NextScreen", int(ST_Collectibles));
    props.setValueForKey("BackgroundColor", GameSettings::currentStoryline == 1001 ? Color(111, 76, 141, 255)
                                                                                   : Color(0, 95, 99, 255));
    props.setValueForKey("WidgetPressed", widgetPressed);
    props.setValueForKey("CurrentScreen", topScreenId());
    pushAndCommit(ST_ScrollGroup, props);
}

// Unlike the other two lists this one goes through _goMenuScreen, so it gets the backdrop handling
// and the check that the screen can be built. The colour follows currentChallengeStoryLine, which
// is separate from currentStoryline.
void ScreenSettings::goChallenges(int widgetPressed) {
    PropertyList props;
    props.setValueForKey("NextScreen", int(ST_Challenges));
    props.setValueForKey("BackgroundColor", GameSettings::currentChallengeStoryLine == 1001
                                                ? Color(133, 103, 190, 255)
                                                : Color(0, 95, 99, 255));
    props.setValueForKey("IsChallengeScreen", 1);
    props.setValueForKey("WidgetPressed", widgetPressed);
    props.setValueForKey("CurrentScreen", topScreenId());
    _goMenuScreen(ST_Challenges, false, props);
}

// ---------------------------------------------------------------------------
// Developer screens

void ScreenSettings::goEditorLevelSelect(PropertyList props) {
    // Asked before the stack is emptied: reopening the editor list commits without a transition,
    // while arriving from elsewhere fades.
    const bool editorShown = onStack(ST_EditorLevelSelect);
    ScreenManager::popAllScreens();
    ScreenManager::pushScreen(ST_EditorLevelSelect, props);
    if (editorShown) {
        ScreenManager::commitScreenChanges();
    } else {
        _fadeCommitScreen(true);
    }
}

void ScreenSettings::goDebugMenu(bool showVersion) {
    PropertyList props;
    props.setValueForKey("ShowVersion", showVersion ? 1 : 0);
    pushAndCommit(ST_DebugMenu, props);
}

void ScreenSettings::goPerformanceTest() {
    pushAndCommit(ST_PerformanceTest, PropertyList());
}

// ---------------------------------------------------------------------------
// Story shows

void ScreenSettings::_askForShow(const std::string& file, int packIndex) {
    // The pack index travels with the request as user data, because the answer comes back through
    // a callback that otherwise knows only the path and whether it exists.
    PropertyList props;
    props.setValueForKey("PackIndex", packIndex);
    if (file.empty()) {
        // No show for this storyline. Not asked of the file system, whose
        // base folders would answer an empty name as present.
        Quendal::FileManager::FileExistsCallbackParameters missing("", false, "", "NOT_FOUND", &props);
        _payoffFileExists(&missing);
        return;
    }
    Quendal::FileManager::getInstancePtr()->fileExists(file, Quendal::makeCallback(&ScreenSettings::_payoffFileExists),
                                                       props);
}

// Receives the answer for every show request, whether from the file system or built by _askForShow
// for an empty name. A missing show is no dead end: with pack index 2 the player lands in chapter
// select with "DollyToPackIndex" 3.
void ScreenSettings::_payoffFileExists(void* params) {
    const auto* answer = static_cast<const Quendal::FileManager::FileExistsCallbackParameters*>(params);
    if (!answer->exists) {
        int packIndex = 0;
        // User data may be null or lack the key; the pack index then counts as 0 and chapter
        // select is given 1.
        if (answer->userData != nullptr && answer->userData->keyExists("PackIndex"))
            packIndex = (*answer->userData)["PackIndex"].asInt();
        PropertyList props;
        props.setValueForKey("DollyToPackIndex", packIndex + 1);
        goChapterSelect(false, props);
        return;
    }
    const std::string& path = answer->path;
    PropertyList props;
    props.setValueForKey("PuppetShowFile", path);
    // These tests look at the path text, so the script file names are part of the logic: renaming
    // a show can change how it is opened.
    if (path.find("intro") != std::string::npos) props.setValueForKey("IsPayoffIntro", 1);
    // Shows that follow an intro show take its place.
    if (path.find("agents_payoff_0") != std::string::npos || path.find("agents_payoff_3") != std::string::npos)
        ScreenManager::swapScreen(ST_PuppetShow, props);
    // This call keeps a show that is already stacked and ignores the new props, which is why the
    // follow-up shows above are swapped in first.
    _popToRevealScreen(ST_PuppetShow, props);
    _irisCommitScreen();
}

// Builds the script path from storyline and pack: storyline 1001 with pack 2 asks for
// zorb_payoff_2.puppetshow. Any storyline without a case leaves the name empty, which _askForShow
// answers with chapter select.
void ScreenSettings::goPayoff(int packIndex) {
    const std::string n = std::to_string(packIndex);
    std::string file;
    switch (GameSettings::currentStoryline) {
        case 1000:
            // This texture is needed only by the show of pack 6, so its clearance is raised just
            // for that one.
            if (packIndex == 6) {
                Quendal::TextureManager::getManager()->raiseClearanceForBlacklistEntry(
                    "/Tovik/Textures/tovik-skel_props_whoopie", 1);
            }
            file = "/Tovik/Payoffs/payoff_" + n + ".puppetshow";
            break;
        case 1001: file = "/Tovik/Payoffs/zorb_payoff_" + n + ".puppetshow"; break;
        case 1002:
            clearAgentsShowTextures();
            file = "/Tovik/Payoffs/agents_payoff_" + n + ".puppetshow";
            break;
        default: break;
    }
    _askForShow(file, packIndex);
}

// Only storylines 1001 and 1002 have a path here; for others, 1000 included, the empty name leads
// straight to chapter select.
void ScreenSettings::goPreoff(int packIndex) {
    const std::string n = std::to_string(packIndex);
    std::string file;
    if (GameSettings::currentStoryline == 1001) {
        file = "/Tovik/Payoffs/zorb_preoff_" + n + ".puppetshow";
    } else if (GameSettings::currentStoryline == 1002) {
        clearAgentsShowTextures();
        file = "/Tovik/Payoffs/agents_preoff_" + n + ".puppetshow";
    }
    _askForShow(file, packIndex);
}

// One intro script serves every pack. packIndex does not enter the name and matters only if the
// file is missing and chapter select has to be shown.
void ScreenSettings::goPayoffIntro(int packIndex) {
    std::string file;
    if (GameSettings::currentStoryline == 1002) {
        clearAgentsShowTextures();
        file = "/Tovik/Payoffs/agents_payoff_intro.puppetshow";
    }
    _askForShow(file, packIndex);
}

void ScreenSettings::goPayoffAfterIntro(int packIndex) {
    // The stack is emptied before the file is asked for, so the intro show is not found and reused
    // when the next show is pushed.
    ScreenManager::popAllScreens();
    std::string file;
    if (GameSettings::currentStoryline == 1002) {
        clearAgentsShowTextures();
        file = "/Tovik/Payoffs/agents_payoff_" + std::to_string(packIndex) + ".puppetshow";
    }
    _askForShow(file, packIndex);
}

void ScreenSettings::goPayoffAfterPayoff(int packIndex) {
    ScreenManager::popAllScreens();
    goPayoff(packIndex);
}

// ---------------------------------------------------------------------------
// Stack rebuilds

void ScreenSettings::_rebuildStack(const PropertyList& props, int dropCount, bool withLoadingText) {
    if (dropCount < 0) {
        // A negative count would keep positions above the top of the stack.
        Quendal::Logger::printf(kScreenSettingsTag, Quendal::Logger::SEV_WARN,
                                "ScreenSettings::refreshStack - drop count %d counted as 0\n", dropCount);
        dropCount = 0;
    }
    // The ids are copied out before popAllScreens, as the stack they are read from is about to be
    // emptied. Four screens with a dropCount of 1 keep the lower three; a dropCount of four or
    // more keeps none.
    const int n = int(ScreenManager::mScreenStack.size());
    std::vector<unsigned> kept;
    for (int i = 0; i < n - dropCount; ++i) kept.push_back(ScreenManager::mScreenStack[size_t(i)]->mName);
    ScreenManager::popAllScreens();
    // Here the fade is committed first and the screens are pushed afterwards, the reverse of the
    // go functions. Each rebuilt screen receives the same props.
    _fadeCommitScreen(withLoadingText);
    for (unsigned id : kept) ScreenManager::pushScreen(id, props);
}

// Notes the ids from bottom to top. A game anywhere on the stack discards the whole list, so an
// empty list means there is nothing to return to.
void ScreenSettings::rememberLaunchStack() {
    mLaunchStack.clear();
    for (const GameScreen* screen : ScreenManager::mScreenStack) {
        if (screen->mName == ST_Game) {
            mLaunchStack.clear();
            return;
        }
        mLaunchStack.push_back(screen->mName);
    }
}

bool ScreenSettings::returnToLaunchStack(const PropertyList& notice) {
    if (mLaunchStack.empty()) return false;
    std::vector<unsigned> stack;
    // Swapping empties mLaunchStack, so the return works once: a second call gives false until
    // rememberLaunchStack has run again.
    stack.swap(mLaunchStack);
    ScreenManager::popAllScreens();
    _fadeCommitScreen(false);
    for (size_t i = 0; i < stack.size(); ++i) {
        // A fresh list for each screen, so the "ScreenType" meant for the backdrop does not leak
        // into the screens above it. For a backdrop with level select above it the value is
        // ST_LevelSelect; a backdrop on top of the stack gets none.
        PropertyList props;
        // The backdrop wears the face of the menu it stood under.
        if (stack[i] == ST_MenuBackground && i + 1 < stack.size()) props.setValueForKey("ScreenType", int(stack[i + 1]));
        ScreenManager::pushScreen(stack[i], props);
    }
    // The notice goes on last and therefore lies over the restored menus.
    ScreenManager::pushScreen(ST_Dialogue, notice);
    return true;
}

void ScreenSettings::refreshStack(PropertyList props, int dropCount, bool withLoadingText) {
    _rebuildStack(props, dropCount, withLoadingText);
}

// With the "goChallenges" key present, whatever its value, the caller's dropCount is replaced so
// that the lowest world select becomes the top. For backdrop, world select, level select and
// popup, lowest is 1 and 4 - 1 - 1 = 2 screens are dropped.
void ScreenSettings::refreshStackAfterPackInstall(PropertyList props, int dropCount) {
    if (props.keyExists("goChallenges")) {
        const std::vector<GameScreen*>& stack = ScreenManager::mScreenStack;
        int lowest = 0;
        for (size_t i = 0; i < stack.size(); ++i) {
            if (stack[i]->mName == ST_WorldSelect) {
                lowest = int(i);
                break;
            }
        }
        // Without a world select, lowest stays 0 and only the bottom screen is kept. An empty
        // stack gives -1, which _rebuildStack counts as 0.
        dropCount = int(stack.size()) - 1 - lowest;
    }
    _rebuildStack(props, dropCount, true);
}

}  // namespace Tovik
