/*
 * Runs the title screen and, on the first start of the app, the boot behind it. loadPropertyList
 * decides whether a boot is due and enter then either queues the load steps or builds the menu at
 * once, so the properties must arrive first. During a boot, update runs the current step once a
 * frame until it reports itself done; the end of the last step enters the menu and starts the
 * intro slide. The start button sets mLeaving, plays the title character's departure, and the end
 * of that animation opens the hub. The steps are static and share their state through static
 * members.
 */
#include "Screens/Screen_MainMenu.h"

#include "Graphics/ZipUtilities.h"

#include "Achievements/AchievementManager.h"
#include "Animation/AnimationTypes.h"
#include "Animation/Animation.h"
#include "Animation/SkeletalAnimation/CharacterManager.h"
#include "Animation/SkeletalAnimation/Skeleton.h"
#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Data/GameSettings.h"
#include "Data/SharedNames.h"
#include "Flow/DeepPushHandler.h"
#include "Flow/NotificationSetup.h"
#include "Flow/NotificationSingleton.h"
#include "Flow/ScreenSettings.h"
#include "Graphics/GraphicsGL.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_FingerCatcher.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_ProgressBar.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/Particles/ParticleEmitter.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Sprite.h"
#include "Graphics/SpriteAnimation.h"
#include "Graphics/Textures/TextureManager.h"
#include "Graphics/ZipUtilities.h"
#include "IO/FileManager.h"
#include "Math/Curve.h"
#include "Math/CurveManager.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/PushCommand.h"
#include "ScreenManagement/DeepLink.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "ScreenManagement/TransitionLoader.h"
#include "Sound/SoundEffectInstance.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/DateTime.h"
#include "Utilities/Logger.h"
#include "Utilities/PlatformManager.h"
#include "World/GameConstants.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Tovik {

using Quendal::Logger;
using Quendal::Vector2;
using Quendal::Widget;

namespace {

const char* const kLayoutPath = "/Tovik/Data/SN_MainMenu.xml";
const char* const kCollectiblesAtlas = "/Tovik/Textures/collectibles.imagelist";
const char* const kMainMenuJiggleCurvePath = "/Tovik/Curves/one_to_one_bounce_fade.xml";
const char* const kFaucetSound = "/Tovik/Audio/Liquids/JAWWDP01.wav";
// The actor and the database below both have the id 1000, but one is looked up in the
// CharacterManager and the other is passed to the database queries. Keep two constants, so that
// one can change without the other.
const int kTovikActor = 1000;
const int kMainMenuMainDatabase = 1000;
const float kIntroLength = 0.5f;
// The slide out in _loadedUpdate multiplies the remaining time by 2 to get its phase, which fits
// exactly this half second. With another length the factor there has to change too, or the buttons
// would start late or jump at the first frame.
const float kLeaveLength = 0.5f;

// Wraps the id and properties into a message of the general channel. An answer can come back
// through messageRx before this call returns, as the step count does for 1027, so flags an answer
// depends on have to be set before the broadcast.
void mainMenuBroadcast(int id, const Quendal::PropertyList& props = Quendal::PropertyList()) {
    Quendal::Message message(Quendal::MC_GENERAL, id);
    message.mProperties = props;
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

Quendal::SoundManager* sound() { return Quendal::SoundManager::getInstancePtr(); }

// Short form for sizes given in design units. On a 320 x 480 screen k(0.9f) is 0.9, on a 640 x 960
// screen it is 1.8.
float k(float s) { return Screen_MainMenu::_screenFactor(s); }

// One Settings switch of database 1000; -1 when there is no row.
int settingsSwitch(const std::string& name) {
    Quendal::DatabaseIterator rows(
        kMainMenuMainDatabase,
        "SELECT " + TK::SettingsColumns[1] + " FROM Settings WHERE " + TK::SettingsColumns[0] + " = ?",
        {Quendal::DatabaseValue(name)});
    // The third result keeps "no row" apart from "off". _goEnter relies on it: a player who has
    // never touched a switch gets the default instead of silence.
    if (!rows.next()) return -1;
    return rows.getBoolAtIndex(0) ? 1 : 0;
}

// EventValue of a PlayerData row; false when there is none.
bool playerValue(const std::string& name, int& value, std::string* text = nullptr) {
    Quendal::DatabaseIterator rows(kMainMenuMainDatabase,
                                   "SELECT " + TK::PlayerDataColumns[3] + ", " + TK::PlayerDataColumns[4] + " FROM " +
                                       TK::PlayerDataColumns[0] + " WHERE " + TK::PlayerDataColumns[2] + " = ?",
                                   {Quendal::DatabaseValue(name)});
    // value and text stay as the caller set them when there is no row, so a caller that reads them
    // regardless has to initialise them first.
    if (!rows.next()) return false;
    value = rows.getIntAtIndex(0);
    if (text != nullptr) *text = rows.getStringAtIndex(1);
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Statics

const Screen_MainMenu::AtlasEntry Screen_MainMenu::mAtlasesToLoad[] = {
    {"/Tovik/Textures/collectible_screen.imagelist", false},
    {"/Tovik/Textures/credits.imagelist", false},
    {"/Tovik/Textures/hub_screen_jpg.imagelist", false},
    {"/Tovik/Textures/gnomes.imagelist", false},
    {"/Tovik/Textures/gnomes_evil.imagelist", false},
    {"/Tovik/Textures/objects.imagelist", false},
    {"/Tovik/Textures/particles_confetti.imagelist", false},
    {"/Tovik/Textures/particles_in_game.imagelist", false},
    {"/Tovik/Textures/particles_menus.imagelist", false},
    {"/Tovik/Textures/ui_atlas_hub.imagelist", false},
    // Every other entry names its image list; without the extension this one
    // would never be found, and it is the one whose texture must stay resident.
    {"/Tovik/Textures/ui_gnomes.imagelist", true},
    {"/Tovik/Textures/ui_offerwall.imagelist", false},
    {"/Tovik/Textures/collectibles.imagelist", false},
    {"/Tovik/Textures/world_select_atlas.imagelist", false},
    {"/Tovik/Textures/achievements.imagelist", false},
    {"/Tovik/Textures/zorb_evil_door.imagelist", false},
    {"/Tovik/Textures/zorb_minion_screen.imagelist", false},
    {"/Tovik/Textures/zorb_ui_atlas.imagelist", false},
    {"/Tovik/Textures/zorb_ui_atlas_in_game.imagelist", false},
    {"/Tovik/Textures/languages.imagelist", false},
};
// Derived from the table, so a new entry is loaded and counted in the progress total without
// another edit.
const int Screen_MainMenu::mAtlasesToLoadCount =
    static_cast<int>(sizeof(Screen_MainMenu::mAtlasesToLoad) / sizeof(Screen_MainMenu::mAtlasesToLoad[0]));
// The load steps are static functions without a screen to work on, so whatever they keep from one
// frame to the next lives in these statics. They outlive the screen: a new boot starts from
// whatever values are left unless they are set again.
int Screen_MainMenu::mCurrentAtlas = 0;
int Screen_MainMenu::mNumUpdateSteps = 0;
bool Screen_MainMenu::mGotNumUpdateSteps = false;
bool Screen_MainMenu::mFirstLoadWidgets = false;
int Screen_MainMenu::mLoadingAlpha = 255;
Screen_MainMenu::GnomePlace Screen_MainMenu::mGnomePositions[3] = {
    {Vector2(0.1f, 0.8f), Vector2(0, 0)},
    {Vector2(0.8f, 0.65f), Vector2(0, 0)},
    {Vector2(0.78f, 0.3f), Vector2(0, 0)},
};

float Screen_MainMenu::_screenFactor(float s) {
    // s scaled by the screen's diagonal over the 320 x 480 design diagonal.
    const Vector2& size = Quendal::ScreenCoord::sScreenSize;
    // The constant is the length of the design diagonal: 320² + 480² = 332800, whose root is
    // 576.888. Using the diagonal gives one factor for both axes, so a sprite keeps its
    // proportions on a screen of another shape.
    return s * std::sqrt(size.X * size.X + size.Y * size.Y) / 576.888f;
}

// An absent sprite and a sprite without an animation both give an empty name. Callers compare the
// result with a real name and then use the sprite directly; a match proves that the pointer is not
// null.
std::string Screen_MainMenu::_animationOf(Quendal::Sprite* sprite) {
    if (sprite == nullptr || !sprite->getCurrentAnimation()) return "";
    return sprite->getCurrentAnimation()->getName();
}

void Screen_MainMenu::_showWidget(Widget* widget, bool visible) {
    if (widget != nullptr) widget->mVisible = visible;
}

// Repeats the initial values of the static members above. A change to an initialiser has to be
// made here as well, or a test would start from a state the app never has.
void Screen_MainMenu::_resetStaticsForTesting() {
    mCurrentAtlas = 0;
    mNumUpdateSteps = 0;
    mGotNumUpdateSteps = false;
    mFirstLoadWidgets = false;
    mLoadingAlpha = 255;
    mGnomePositions[0] = {Vector2(0.1f, 0.8f), Vector2(0, 0)};
    mGnomePositions[1] = {Vector2(0.8f, 0.65f), Vector2(0, 0)};
    mGnomePositions[2] = {Vector2(0.78f, 0.3f), Vector2(0, 0)};
}

// ---------------------------------------------------------------------------
// Life

Screen_MainMenu::Screen_MainMenu() : ZQScreen(ST_MainMenu), Quendal::MessageReceiver(Quendal::MC_GENERAL) {
    const struct {
        int id;
        const char* name;
        const char* file;
        float angle;
        Vector2 scale;
    } pops[] = {
        {420, "PURPLE_BALLOON", "/Tovik/Sprites/balloon_p_pop.sprite", 0.5f, Vector2(-1, 1)},
        {421, "BLUE_BALLOON", "/Tovik/Sprites/balloon_b_pop.sprite", -0.2f, Vector2(-1, 1)},
        {422, "GREEN_BALLOON", "/Tovik/Sprites/balloon_g_pop.sprite", 0.3f, Vector2(-1, 1)},
        {423, "PURPLE_BALLOON_2", "/Tovik/Sprites/balloon_p_pop.sprite", 0.5f, Vector2(-0.6f, 0.6f)},
        {424, "BLUE_BALLOON_2", "/Tovik/Sprites/balloon_b_pop.sprite", -0.8f, Vector2(-0.6f, 0.6f)},
        {425, "GREEN_BALLOON_2", "/Tovik/Sprites/balloon_g_pop.sprite", 0.0f, Vector2(-0.6f, -0.6f)},
    };
    // The keys are the ids of the balloons' widgets, so the id that handleEvent receives finds the
    // sprite directly. Only the description is filled in here; the sprites are made later, when
    // the layout and the event are known.
    for (const auto& pop : pops) {
        balloonInfo& info = mPopBalloons[pop.id];
        info.name = pop.name;
        info.spriteFile = pop.file;
        info.angle = pop.angle;
        info.scale = pop.scale;
    }
    const struct {
        int id;
        const char* name;
        const char* file;
    } sways[] = {
        {70, "PURPLE_R_SWAY_BALLOON", "/Tovik/Sprites/balloon_sway_p.sprite"},
        {71, "BLUE_SWAY_BALLOON", "/Tovik/Sprites/balloon_sway_b.sprite"},
        {72, "ORANGE_SWAY_BALLOON", "/Tovik/Sprites/balloon_sway_o.sprite"},
        {73, "PURPLE_L_SWAY_BALLOON", "/Tovik/Sprites/balloon_sway_p.sprite"},
    };
    // Keyed by widget id as well: _endOfFrame uses the key to find the widget each swaying balloon
    // follows.
    for (const auto& sway : sways) {
        balloonInfo& info = mSwayBalloons[sway.id];
        info.name = sway.name;
        info.spriteFile = sway.file;
    }
}

Screen_MainMenu::~Screen_MainMenu() {
    // A screen deleted without its exit (the stack torn down at once) must
    // not leave its callback on the actor, which outlives it.
    _stopListening();
    // Frees the gnome, the banner light and the popping balloons. The swaying balloons are not
    // part of that call, because it also runs at each new set-up of the widgets, which they
    // outlast; they are freed separately below.
    _deleteDecorations();
    delete mFaucetEmitter;
    delete mTrailEmitter;
    for (auto& entry : mSwayBalloons) {
        delete entry.second.sprite;
        entry.second.sprite = nullptr;
    }
}

// Frees the sprites this screen owns and clears the pointers, so it can run any number of times
// and draw skips what is gone. The gnome's button and the balloons' widgets are only forgotten,
// not deleted. The regrow timers go back to zero, so no old countdown carries over to the new
// balloons.
void Screen_MainMenu::_deleteDecorations() {
    delete mGnome;
    mGnome = nullptr;
    mGnomeButton = nullptr;
    delete mBannerLight;
    mBannerLight = nullptr;
    for (auto& entry : mPopBalloons) {
        delete entry.second.sprite;
        entry.second.sprite = nullptr;
        entry.second.widget = nullptr;
        entry.second.regrowTimer = 0.0f;
    }
}

// Chooses between the two lives of the screen. With "FirstLoad" it prepares a boot and returns
// with mLoadingDone false, which sends update to _loadingUpdate. Without it the resources count as
// loaded and the menu runs from its first frame; "ReloadAtlases" then also refreshes the textures.
// The presence of a key is what counts, its value is not read.
void Screen_MainMenu::loadPropertyList(const Quendal::PropertyList& props) {
    std::printf("[Screen_MainMenu] loadPropertyList\n");
    if (props.getValueForKey("FirstLoad") != nullptr) {
        mFirstLoad = true;
        mFirstLoadWidgets = true;
        mLoadingDone = false;
        mCurrentAtlas = 0;
        mLoadProgress = 0;
        // Both marks start equal. The answer with the number of database steps later raises
        // mLoadTotal alone, while mBalloonMark keeps the value set here.
        mLoadTotal = mBalloonMark = mAtlasesToLoadCount + static_cast<int>(mLoadSteps.size());
        return;
    }
    if (props.getValueForKey("ReloadAtlases") != nullptr) {
        Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
        for (const char* path : {"/Tovik/Textures/ui_atlas.imagelist", "/Tovik/Textures/ui_atlas_ingame.imagelist",
                                 "/Tovik/Textures/zorb_ui_atlas.imagelist",
                                 "/Tovik/Textures/zorb_ui_atlas_in_game.imagelist"}) {
            textures->reloadTextureAtlas(path, Quendal::SharedPtr<Quendal::Callback>());
        }
        for (int i = 0; i < mAtlasesToLoadCount; ++i) {
            textures->reloadTextureAtlas(mAtlasesToLoad[i].path, Quendal::SharedPtr<Quendal::Callback>());
        }
        GameSettings::reloadFluidTextures();
    }
    mLoadingDone = true;
}

void Screen_MainMenu::enter() {
    std::printf("[Screen_MainMenu] enter\n");
    Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
    for (const char* name : {"/Tovik/Textures/tovik-skel_props_snowman", "/Tovik/Textures/tovik-skel_props_cake",
                             "/Tovik/Textures/tovik-skel_props_whoopie", "/Tovik/Textures/Ferrik2",
                             "/Tovik/Textures/kessick2"}) {
        textures->addBlacklistEntry(name);
    }
    textures->loadTextureAtlas("/Tovik/Textures/ui_atlas.imagelist", Quendal::SharedPtr<Quendal::Callback>());
    textures->loadTextureAtlas("/Tovik/Textures/ui_atlas_ingame.imagelist", Quendal::SharedPtr<Quendal::Callback>());
    textures->reloadTextureAtlas("/Tovik/Textures/zorb_ui_atlas.imagelist", Quendal::SharedPtr<Quendal::Callback>());
    textures->reloadTextureAtlas("/Tovik/Textures/zorb_ui_atlas_in_game.imagelist", Quendal::SharedPtr<Quendal::Callback>());
    // A boot only queues its work here and leaves the character and the settings to later frames.
    // Otherwise everything is done at once, and the order matters: the layout gives mLayoutOffset,
    // the offset puts the widgets in their final place, and the character's scene is set up before
    // _goEnter starts the sounds and emitters.
    if (mFirstLoad) {
        mCurrentStep = 0;
        mLoadingAlpha = 255;
        // The order is fixed by what the steps need and by the step numbers _loadingUpdate tests:
        // 0 is the database, 1 the atlases, and the character is set up when the count reaches 2.
        // Putting a step in front of these shifts those tests.
        for (Quendal::Callback::Function step :
             {&Screen_MainMenu::_updateDatabase, &Screen_MainMenu::_loadAtlases, &Screen_MainMenu::_loadTovik,
              &Screen_MainMenu::_loadAchievementsFromDB, &Screen_MainMenu::_loadAchievements,
              &Screen_MainMenu::_loadFonts, &Screen_MainMenu::_loadFluidTextures, &Screen_MainMenu::_loadSounds,
              &Screen_MainMenu::_loadOutro}) {
            mLoadSteps.push_back(Quendal::makeCallback(step));
        }
        // Taken before the database step can replace mCurrentLanguage with the player's stored
        // choice, so this keeps the language the app started in.
        GameSettings::systemLanguage = static_cast<int>(Quendal::TextManager::mCurrentLanguage);
        // The layout is drawn from the first frame of the boot, long before
        // the font step: its captions need the fonts now. The font step
        // still runs, and changes the face only when the player's stored
        // language (read on the way) needs another one.
        GameSettings::reloadGameFonts();
    } else {
        _buildUI();
        _offsetWidgets(Vector2(mLayoutOffset, 0));
        _initTovik();
        _goEnter();
    }
    // The menu's theme is a sound instance of its own, not the manager's music. Music begun
    // through the manager, such as the one _departureEnd starts for the hub, would otherwise play
    // on beneath it.
    sound()->stopMusic();
}

void Screen_MainMenu::exit() {
    _stopListening();
    _stopTheme();
}

// The actor belongs to the CharacterManager and is not deleted here. Clearing mTovik makes update,
// draw and the input handlers skip it. Both exit and the destructor come through here, so a second
// call has to do no harm.
void Screen_MainMenu::_stopListening() {
    mTovikListener.revoke();
    mTovik = nullptr;
}

void Screen_MainMenu::beingStacked() {
    ZQScreen::beingStacked();
    // The age gate of a boot is pushed by the menu itself and the theme plays on beneath it.
    // Another screen on top silences the theme, and regainedTop starts it again.
    if (!mAgeGatePushed) _stopTheme();
}

void Screen_MainMenu::regainedTop() {
    // While the menu leaves, the theme has been stopped on purpose and must not come back for the
    // last moments of the departure.
    if (mLeaving) return;
    if (mTheme && mTheme->getState() == Quendal::SoundEffectInstance::SS_STOPPED) mTheme->play(1.0f);
}

void Screen_MainMenu::_stopTheme() {
    if (mTheme && mTheme->getState() == Quendal::SoundEffectInstance::SS_PLAYING) mTheme->stop();
}

// ---------------------------------------------------------------------------
// Frame

void Screen_MainMenu::update(float dt, bool isTop) {
    // A covered menu stands completely still: loading, animations and timers all wait until it is
    // on top again.
    if (!isTop) return;
    // The theme's instance arrives through _gotSE at some later time, so nothing starts it there;
    // this test picks it up on the next frame. It also plays the theme again when it has run out,
    // and starts it after music has been switched on.
    if (mTheme && GameSettings::musicOn && !mLeaving &&
        mTheme->getState() != Quendal::SoundEffectInstance::SS_PLAYING) {
        mTheme->play(1.0f);
    }
    if (!mLoadingDone) {
        _loadingUpdate(dt);
    } else {
        _loadedUpdate(dt);
    }
    _endOfFrame(dt);
}

// Calls the current step once per frame, so the layout and the progress bar can be drawn in
// between. A step reports through LoadStepParams: it adds to progress as often as it likes and
// sets done when the next step may begin. The tests on mCurrentStep before the increment still see
// the step that has just run, those after it see the next one.
void Screen_MainMenu::_loadingUpdate(float dt) {
    (void)dt;
    if (mCurrentStep >= static_cast<int>(mLoadSteps.size())) return;
    LoadStepParams params;
    params.progress = mLoadProgress;
    params.done = false;
    mLoadSteps[mCurrentStep]->invoke(&params);
    mLoadProgress = params.progress;
    // The layout is loaded after each frame of the database step, including the last one. In that
    // frame the "database ready" message has already applied the stored language, so the final
    // captions are in the right one. The flag is cleared after the first load, which only records
    // positions; the following ones set the widgets up fully.
    if (mCurrentStep == 0) {
        _buildUI();
        mFirstLoadWidgets = false;
    }
    // Events are decided only from the atlas step on, when the database is up to date, and again
    // after every atlas. The splash is thus dressed for the season while the boot still shows it.
    if (mCurrentStep == 1) {
        _decideEvent();
        if (GameSettings::mHasEvent) _seasonalSplash(true);
    }
    if (GameSettings::mCurrentEventType == 2 && mLoadProgress == mBalloonMark) _createSwayingBalloons();
    if (params.done) {
        mCurrentStep += 1;
        // Runs one step ahead of _loadTovik. _initTovik creates the actor itself if it does not
        // exist yet, and the step then finds it there and leaves it alone.
        if (mCurrentStep == 2) _initTovik();
        if (mCurrentStep == static_cast<int>(mLoadSteps.size())) _endOfLoading();
    }
    // Looked up anew on each frame, because the database step loads the layout again and again and
    // a kept pointer could belong to an earlier one.
    if (auto* bar = dynamic_cast<Quendal::Widget_ProgressBar*>(mWidgetMgr->getWidget(60))) {
        // A negative update count could take the total to 0 or below; the
        // handler clamps the count, and the bar never divides by less than 1.
        const float total = static_cast<float>(std::max(1, mLoadTotal));
        bar->updateValue(std::min(1.0f, static_cast<float>(mLoadProgress) / total));
    }
}

// The first event that is running wins, so Christmas takes precedence over FeskelDay if both are.
// The type is the place in the list plus one: 1 is Christmas and 2 is FeskelDay, the numbers
// _initTovik and handleEvent compare with.
void Screen_MainMenu::_decideEvent() {
    GameSettings::mHasEvent = false;
    const char* names[] = {"Christmas", "FeskelDay"};
    for (int type = 1; type <= 2; ++type) {
        if (isTimebasedEvent(names[type - 1])) {
            GameSettings::mHasEvent = true;
            GameSettings::mCurrentEventType = type;
            return;
        }
    }
}

// Closes the boot. The push system gets its database key and its handler before it is told that
// the game is loaded, since messages may be delivered from then on. _goEnter has to come before
// the slide is set up: it decides whether the age gate is pushed, and the slide's starting point
// depends on that.
void Screen_MainMenu::_endOfLoading() {
    mLoadingDone = true;
    Logger::printf("DeepPush", Logger::SEV_DEBUG, "Setting PushCommand database key \n");
    Quendal::PushCommand::Get().SetDataBaseKey(Quendal::DatabaseManager::firstEntryInMap());
    Quendal::DeepLink::RegisterScreen(ST_WorldSelect, "ST_WorldSelect");
    Logger::printf("DeepPush", Logger::SEV_DEBUG, "Initializing DeepPush handler\n");
    DeepPushHandler::Initialise();
    Logger::printf("DeepPush", Logger::SEV_DEBUG, "Inform Push Command System we are ready for messages\n");
    Quendal::PushCommand::Get().OnGameLoaded();
    Quendal::PushCommand::Get().HoldNotifications();
    _goEnter();
    // Covered by the boot's age gate the menu stops updating, and a slide
    // begun under the gate's fade would stop part of the way, the whole
    // scene left short of the screen's right edge behind the gate. Under the
    // gate it starts where it ends: the widgets stand in place at once, and
    // the slide's half second (and what follows its end) still runs once the
    // menu is on top.
    mIntroFrom = mAgeGatePushed ? Vector2(mLayoutOffset, 0) : Vector2(mSlideOffset, 0);
    mIntroTo = Vector2(mLayoutOffset, 0);
    mIntroElapsed = 0.0f;
    mIntroDuration = kIntroLength;
    mainMenuBroadcast(1046);  // MID_GameLoaded
    GameSettings::loadEvilMinionAtlases();
}

void Screen_MainMenu::_loadedUpdate(float dt) {
    // Sent once in the life of the screen, and not while an age gate is still waiting in the
    // queue, so sign-in and the catalogue check do not start before the player has answered it.
    if (!mStartupRequestsSent && !Quendal::ScreenManager::isScreenInQueue(ST_AgeGate)) {
        mainMenuBroadcast(1023);  // MID_AuthenticateLocalPlayer
        mainMenuBroadcast(1051);  // MID_CheckContentCatalog
        mStartupRequestsSent = true;
    }
    mWidgetMgr->update(dt);
    if (mTovik != nullptr) mTovik->update(dt);
    _updateGnome(dt);
    _updateBanner(dt);
    _updatePopBalloons(dt);
    if (mFaucetEmitter != nullptr) mFaucetEmitter->update(dt);
    if (mTrailEmitter != nullptr) mTrailEmitter->update(dt);
    mTrailSoundTimer += dt;
    // Slides the buttons out after the start button. With t seconds left, e falls from 1 to 0
    // along a cosine: t = 0.5 gives 1 and the button stands in place, t = 0.25 gives 0.5 and it is
    // half way, t = 0 gives 0 and it has reached its off position. The last frame still runs with
    // t = 0, after which the timer keeps this block from running.
    if (mLeaveTimer > 0.0f) {
        const float t = std::max(0.0f, mLeaveTimer - dt);
        mLeaveTimer = t;
        float d = 0.0f;
        if (2.0f * t >= 1.0f) {
            d = static_cast<float>(M_PI);
        } else if (2.0f * t > 0.0f) {
            d = 2.0f * t * static_cast<float>(M_PI);
        }
        const float e = 0.5f - 0.5f * std::cos(d);
        for (auto& [widget, entry] : mLeaveTable) {
            widget->setLocalPosition(entry.off + (entry.on - entry.off) * e);
        }
    }
    // A squash and stretch that keeps the sum of both scales at 2: where the curve makes g 0.1,
    // the widget is 1.1 wide and 0.9 high. A curve value of 1 means no change, so the widget
    // returns to its normal size only if the curve ends at 1. The time runs down even when the
    // curve has not arrived yet.
    for (auto& [id, remaining] : mJiggle) {
        if (remaining <= 0.0f) continue;
        remaining = std::max(0.0f, remaining - dt);
        Widget* widget = mWidgetMgr->getWidget(id);
        if (widget == nullptr || !mJiggleCurve) continue;
        const float c = mJiggleCurve->evaluate(1.0f - std::min(1.0f, remaining / TK::JIGGLE_DURATION));
        const float g = (c - 1.0f) * TK::JIGGLE_CURVE_FACTOR;
        widget->setLocalScale(Vector2(1.0f + g, 1.0f - g));
    }
    if (GameSettings::mHasEvent) _seasonalSplash(false);
    // Called on every frame of the event, so it has to cope with balloons that exist already.
    if (GameSettings::mCurrentEventType == 2) _createSwayingBalloons();
}

// Places what hangs on the layout, after the frame's update has run. It is shared by the boot and
// the finished menu, so balloons and character stay attached to their widgets in both.
void Screen_MainMenu::_endOfFrame(float dt) {
    for (auto& [id, info] : mSwayBalloons) {
        if (info.sprite == nullptr) continue;
        if (Widget* widget = mWidgetMgr->getWidget(id)) info.sprite->setLocalPosition(widget->getWorldPosition());
        info.sprite->update(dt);
    }
    // A duration above zero means that the slide is running. Once the elapsed time passes it, the
    // duration is cleared and kk stays at 1, so the widgets land exactly on mIntroTo before
    // _introEnded is called. Half way through a slide from -80 to 0 the offset is -40.
    if (mIntroDuration > 0.0f) {
        mIntroElapsed += dt;
        float kk = 1.0f;
        if (mIntroElapsed > mIntroDuration) {
            mIntroDuration = 0.0f;
            mainMenuBroadcast(1170);  // MID_ShowBootInterstitial
        } else {
            kk = std::min(1.0f, mIntroElapsed / mIntroDuration);
        }
        const float e = 0.5f - 0.5f * std::cos(kk * static_cast<float>(M_PI));
        _offsetWidgets(mIntroFrom + (mIntroTo - mIntroFrom) * e);
        if (mIntroDuration == 0.0f) _introEnded();
    }
    // Comes after the slide has moved the widgets, so the character stands on this frame's
    // position of widget 300 and does not trail behind it. Until the widgets are set up the
    // character keeps the position from _initTovik.
    if (mTovik != nullptr && mWidgetsReady) {
        if (Widget* anchor = mWidgetMgr->getWidget(300)) mTovik->setPosition(anchor->getWorldPosition());
    }
}

// ---------------------------------------------------------------------------
// Steps

void Screen_MainMenu::_updateDatabase(void* params) {
    auto* step = static_cast<LoadStepParams*>(params);
    if (!mGotNumUpdateSteps) {
        mainMenuBroadcast(1027);  // MID_RequestDatabaseUpdateSteps; 1028 arrives inside
        return;
    }
    if (mNumUpdateSteps > 0) {
        // The last step's archive scripts end before the next step runs;
        // they run in processes of their own, and the menu draws on.
        if (Quendal::ZipUtilities::scriptsPending()) return;
        mainMenuBroadcast(1029);  // MID_UpdateDatabaseStep
        mNumUpdateSteps -= 1;
        step->progress += 1;
        return;
    }
    // The announcements go out in this order, after the last update. One of them is 1030, on which
    // this screen itself reads the stored language, so the tables have to be complete by now.
    for (int id : {1031, 1050, 1030, 1150, 1173, 1037}) mainMenuBroadcast(id);
    step->done = true;
}

// Starts one atlas per call, so the bar can move between them. The 20 entries of the table take 20
// calls; the last of these also requests the collectibles atlas and moves the counter past the
// end. The 21st call finds nothing to load and sets done, which gives that request a frame of its
// own. Each call counts as progress, so the step adds 21.
void Screen_MainMenu::_loadAtlases(void* params) {
    auto* step = static_cast<LoadStepParams*>(params);
    Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
    if (mCurrentAtlas < mAtlasesToLoadCount) {
        textures->loadTextureAtlas(mAtlasesToLoad[mCurrentAtlas].path, Quendal::makeCallback(&_atlasLoaded));
        mCurrentAtlas += 1;
    }
    step->progress += 1;
    if (mCurrentAtlas >= mAtlasesToLoadCount) {
        if (mCurrentAtlas == mAtlasesToLoadCount) {
            textures->loadTextureAtlas(kCollectiblesAtlas, Quendal::SharedPtr<Quendal::Callback>());
            mCurrentAtlas = mAtlasesToLoadCount + 1;
        } else {
            step->done = true;
        }
    }
}

void Screen_MainMenu::_atlasLoaded(void* params) {
    const auto* loaded = static_cast<const Quendal::TextureAtlasLoadedParameters*>(params);
    // A failed atlas has no texture to keep resident.
    if (loaded == nullptr || loaded->result != Quendal::TextureManager::ALR_LOADED) return;
    for (int i = 0; i < mAtlasesToLoadCount; ++i) {
        if (mAtlasesToLoad[i].path != loaded->path || !mAtlasesToLoad[i].alsoLoadTexture) continue;
        // getTexture is called for what it does in the texture manager; the pointer it returns is
        // dropped at the end of the block and does not hold the texture itself.
        if (loaded->texture) {
            Quendal::SharedPtr<Quendal::Texture> resident =
                Quendal::TextureManager::getManager()->getTexture(loaded->texture->getFileName());
            (void)resident;
        }
    }
}

void Screen_MainMenu::_loadTovik(void* params) {
    auto* step = static_cast<LoadStepParams*>(params);
    Quendal::CharacterManager* characters = Quendal::CharacterManager::getInstancePtr();
    // _initTovik calls this function directly when it finds no actor, so the step can run after
    // the actor has been made. The test keeps it from creating a second one under the same id. The
    // curves are requested in either case.
    if (characters->getSkeletonActorWithID(kTovikActor) == nullptr) {
        Quendal::SkeletonActor* actor = characters->createSkeletonActorWithID(kTovikActor);
        actor->loadSkeletonWithAnimationDescriptions("TOVIK", "/Tovik/Skeletons/tovik-skel.skeleton",
                                                     "/Tovik/Animations/tovik-skel.xml");
        actor->update(0.0f);
    }
    Quendal::CurveManager::getManager()->loadCurveCollection("/Tovik/Curves/GameCurves.bin");
    step->progress += 1;
    step->done = true;
}

void Screen_MainMenu::_loadAchievementsFromDB(void* params) {
    auto* step = static_cast<LoadStepParams*>(params);
    Logger::printf(kTag, Logger::SEV_DEBUG, "Loading Achievements\n");
    Quendal::AchievementManager* achievements = Quendal::AchievementManager::getInstancePtr();
    achievements->mImageFolder = "/Tovik/Textures/Achievements/";
    achievements->loadAchievements(kMainMenuMainDatabase, "Achievements");
    step->progress += 1;
    step->done = true;
}

// Contrary to its name this step touches no achievements, which the step before has read. It sets
// up the notices and the voice controller.
void Screen_MainMenu::_loadAchievements(void* params) {
    auto* step = static_cast<LoadStepParams*>(params);
    setUpNotificationsAndVoice();
    step->progress += 1;
    step->done = true;
}

void Screen_MainMenu::_loadFonts(void* params) {
    auto* step = static_cast<LoadStepParams*>(params);
    GameSettings::reloadGameFonts();
    step->progress += 1;
    step->done = true;
}

void Screen_MainMenu::_loadFluidTextures(void* params) {
    auto* step = static_cast<LoadStepParams*>(params);
    GameSettings::loadFluidTextures();
    std::printf("Loading TBX Curves\n");
    Quendal::CurveManager::getManager()->loadCurveCollection("/Tovik/Curves/tremblix.bin");
    std::printf("Done Loading TBX Curves!\n");
    step->progress += 1;
    step->done = true;
}

// The content path is set before init reads the sound list, and the volumes are set after it. They
// are only the defaults for the rest of the boot: _goEnter applies the player's own switches
// later.
void Screen_MainMenu::_loadSounds(void* params) {
    auto* step = static_cast<LoadStepParams*>(params);
    Quendal::SoundManager* sounds = sound();
    sounds->mContentBasePath = GameSettings::ContentBasePath;
    sounds->init("/Tovik/Audio/sounds.xml", 16000);
    sounds->updateMusicMuteStatus();
    sounds->initDefaultSubtitleText();
    mainMenuBroadcast(1115);  // MID_SetupLocalizedVoice
    sounds->setMusicVolume(TK::MUSIC_VOL);
    sounds->setVoiceVolume(TK::VOICE_VOL);
    sounds->setSoundVolume(TK::SFX_VOL);
    NotificationSingleton::getInstancePtr()->registerForSubtitles();
    step->progress += 1;
    step->done = true;
}

void Screen_MainMenu::_loadOutro(void* params) {
    auto* step = static_cast<LoadStepParams*>(params);
    // Tests the value from before the subtraction, so the step ends one call after the alpha has
    // reached 0 and a frame with 0 can still be drawn. From 255 it goes 223, 191, and so on to 31
    // and then, clamped, to 0 after eight calls; the ninth sets done.
    const int alpha = mLoadingAlpha;
    mLoadingAlpha = std::max(0, alpha - 32);
    step->done = alpha == 0;
    // The voice controller and its thresholds, set again on every call as the
    // boot always did; the values do not change between calls. The notices
    // were set up by their own step and are left alone: a notice already
    // showing keeps its kind.
    setUpVoice();
}

// ---------------------------------------------------------------------------
// Messages

bool Screen_MainMenu::messageRx(const Quendal::Message& message) {
    // The return value tells whether the message has been dealt with. Announcements such as 1028
    // and 1030 return false, so that other receivers can hear them as well.
    Quendal::logMessageRx("Screen_MainMenu", message);
    switch (message.mID) {
        case 1028: {  // MID_NotifyDatabaseUpdateSteps
            int steps = 0;
            if (const Quendal::Property* value = message.mProperties.getValueForKey("numSteps")) {
                steps = value->asInt();
            }
            if (steps < 0) {
                Logger::printf(kTag, Logger::SEV_ERROR, "numSteps %d is below 0; no update steps run\n", steps);
                steps = 0;
            }
            // The flag lets _updateDatabase go on from asking to updating. The count is added to
            // mLoadTotal because each update later adds one to the progress; without this the bar
            // would be full too early.
            mGotNumUpdateSteps = true;
            mNumUpdateSteps = steps;
            mLoadTotal += steps;
            if (steps > 0) GameSettings::appWasUpdated = true;
            return false;
        }
        case 1030:  // MID_DatabaseReady
            // Only a boot takes the language from the database. A menu opened later keeps the one
            // in use, which the player may have changed in the meantime.
            if (mFirstLoad) _loadPreferredLanguage();
            return false;
        case 1022:  // MID_NotifyBuildInfo
            // Only the answer to our own request: the debug menu above asks
            // for its version label too, and would never hear back.
            if (!mAwaitingBuildInfo) return false;
            mAwaitingBuildInfo = false;
            _sendBuildInfo(message);
            return true;
        case 1024:  // MID_NotifyAuthenticateLocalPlayer
            mainMenuBroadcast(1025);
            return true;
        case 1026:
            return true;
        case 1035: {  // MID_NotifyNetworkConnectionTest
            // The answer to the test _goEnter asks for when a spoken language other than the first
            // is in use. The check for voice data goes on only over wifi, and only on devices with
            // a memory class above 128, the same limit as there.
            const Quendal::Property* wifi = message.mProperties.getValueForKey("IsConnectedToWifi");
            if (wifi != nullptr && wifi->asInt() == 1 &&
                Quendal::PlatformManager::getInstancePtr()->memoryClass > 128) {
                mainMenuBroadcast(1127);  // MID_CheckLocalizedVoice
            }
            return true;
        }
        case 1126: {  // MID_NotifyDeviceModel
            const Quendal::Property* model = message.mProperties.getValueForKey("modelName");
            Logger::printf("JDQ", Logger::SEV_ERROR, "modelName='%s'\n", model ? model->asString().c_str() : "");
            return true;
        }
        default:
            return false;
    }
}

void Screen_MainMenu::_loadPreferredLanguage() {
    int value = 0;
    std::string text;
    // Three cases leave the language alone: no row, a stored value of -1, and further down a text
    // that is unknown or names the current language. The last one also saves the fonts from being
    // loaded twice for nothing.
    if (!playerValue("PreferredLanguage", value, &text) || value == -1) return;
    // A text that names no language leaves the current one.
    Quendal::Language language = Quendal::TextManager::mCurrentLanguage;
    if (!Quendal::TextManager::stringToLanguage(text, language)) return;
    if (language == Quendal::TextManager::mCurrentLanguage) return;
    Quendal::TextManager::mCurrentLanguage = language;
    mainMenuBroadcast(1081);  // MID_LanguageChanged
    // The captions on screen during the boot are in this language from now
    // on; their glyphs must be too.
    GameSettings::reloadGameFonts();
}

void Screen_MainMenu::_requestBuildInfo() {
    // Set before the broadcast, since the answer may arrive within it and messageRx ignores an
    // answer nobody here has asked for.
    mAwaitingBuildInfo = true;
    mainMenuBroadcast(1021);  // MID_RequestBuildInfo
}

void Screen_MainMenu::_sendBuildInfo(const Quendal::Message& message) {
    const Quendal::Property* info = message.mProperties.getValueForKey("buildInfo");
    const Quendal::Property* version = message.mProperties.getValueForKey("version");
    // The inner blocks end each query before the next one begins. Without a result the dialogue
    // still opens, with 0 chapters or a database version of -1. With 12 chapters and version 40
    // the body reads, below the app's version, "12 Grelm Chapters" and "DB Version: 40".
    int chapters = 0;
    {
        Quendal::DatabaseIterator rows(kMainMenuMainDatabase, "SELECT COUNT(*) FROM LevelPackInfo WHERE " +
                                                                  TK::LevelPackInfoColumns[0] + " > 0 AND " +
                                                                  TK::LevelPackInfoColumns[12] + " = 1 AND " +
                                                                  TK::LevelPackInfoColumns[1] + " = 1000");
        if (rows.next()) chapters = rows.getIntAtIndex(0);
    }
    int dbVersion = -1;
    {
        Quendal::DatabaseIterator rows(kMainMenuMainDatabase, "SELECT " + TK::SettingsColumns[1] +
                                                                  " FROM Settings WHERE " + TK::SettingsColumns[0] +
                                                                  " = 'DatabaseVersion'");
        if (rows.next()) dbVersion = rows.getIntAtIndex(0);
    }
    Quendal::PropertyList props;
    props.setValueForKey("DialogueType", 0);
    props.setValueForKey("Header", info ? info->asString() : std::string());
    props.setValueForKey("Body", (version ? version->asString() : std::string()) + "\n" + std::to_string(chapters) +
                                     " Grelm Chapters" + "\nDB Version: " + std::to_string(dbVersion));
    ScreenSettings::goDialogue(props);
}

// ---------------------------------------------------------------------------
// Entering and the layout

void Screen_MainMenu::_goEnter() {
    mWidgetMgr->reloadFonts();
    Quendal::SoundManager* sounds = sound();
    // The switches differ when there is no row. Music, voice and subtitles are then on, because
    // only a stored 0 turns them off, while the effects keep the volume and flag they had.
    switch (settingsSwitch("AudioOn")) {
        case 1: sounds->setSoundVolume(TK::SFX_VOL); GameSettings::soundOn = true; break;
        case 0: sounds->setSoundVolume(0.0f); GameSettings::soundOn = false; break;
        default: break;
    }
    GameSettings::musicOn = true;
    if (settingsSwitch("MusicOn") == 0) {
        sounds->setMusicVolume(0.0f);
        GameSettings::musicOn = false;
    } else {
        sounds->setMusicVolume(TK::MUSIC_VOL);
    }
    GameSettings::voiceOn = true;
    if (settingsSwitch("VoiceOn") == 0) {
        sounds->setVoiceVolume(0.0f);
        GameSettings::voiceOn = false;
    } else {
        sounds->setVoiceVolume(TK::VOICE_VOL);
    }
    GameSettings::subtitlesOn = true;
    if (const int subtitles = settingsSwitch("SubtitlesOn"); subtitles >= 0) GameSettings::subtitlesOn = subtitles == 1;

    const bool christmas = isTimebasedEvent("Christmas");
    delete mFaucetEmitter;
    delete mTrailEmitter;
    mFaucetEmitter = new Quendal::ParticleEmitter(0);
    mTrailEmitter = new Quendal::ParticleEmitter(0);
    mFaucetEmitter->loadFromXML(christmas ? "/Tovik/Emitters/MainMenu/SnowFaucetMainmenu.emitter"
                                          : "/Tovik/Emitters/MainMenu/FaucetMainmenu.emitter",
                                Quendal::SharedPtr<Quendal::Callback>());
    mTrailEmitter->loadFromXML(christmas ? "/Tovik/Emitters/MainMenu/SnowflakeMainMenu.emitter"
                                         : "/Tovik/Emitters/MainMenu/LeafMainMenu.emitter",
                               Quendal::SharedPtr<Quendal::Callback>());
    const Vector2& screen = Quendal::ScreenCoord::sScreenSize;
    const Vector2& design = Quendal::ScreenCoord::sDesignRes;
    const float designLength = std::sqrt(design.X * design.X + design.Y * design.Y);
    // The ratio of the two diagonals: 2 for a 640 x 960 screen with a design size of 320 x 480. A
    // design size of zero gives 1 instead of a division by zero.
    const float s = designLength > 0.0f ? std::sqrt(screen.X * screen.X + screen.Y * screen.Y) / designLength : 1.0f;
    mFaucetEmitter->setLocalScale(Vector2(s, s));
    mTrailEmitter->setLocalScale(Vector2(s, s));

    Quendal::CurveManager::getManager()->getCurve(&mJiggleCurve, kMainMenuJiggleCurvePath,
                                                  Quendal::makeCallback(this, &Screen_MainMenu::_curveLoadCallback));
    // Group 400 is the Christmas theme, 370 the usual one. _gotSE accepts the sound only from
    // these two groups, so a new theme has to be added there too.
    sounds->newSoundFromGroup(christmas ? 400 : 370, Quendal::makeCallback(this, &Screen_MainMenu::_gotSE),
                              Quendal::PropertyList());
    Quendal::AchievementManager::getInstancePtr()->sendAchievementsToPlatform();

    if (mFirstLoad) {
        int age = 0;
        // An age counts as known only when the row exists and holds more than 0. A stored 0 brings
        // the gate up again at the next boot.
        const bool ageKnown = playerValue("EDOB", age) && age > 0;
        if (!ageKnown) {
            // Set before the screens change, because beingStacked and _endOfLoading both read it:
            // the first keeps the theme playing beneath the gate, the second starts the slide at
            // its end point.
            mAgeGatePushed = true;
            // Two gate screens go into one commit. Both carry "BootSet", and the copy made for the
            // second adds mode 3.
            Quendal::PropertyList first;
            first.setValueForKey("BootSet", 1);
            Quendal::PropertyList second = first;
            second.setValueForKey("mode", 3);
            Quendal::ScreenManager::pushScreen(ST_AgeGate, first);
            Quendal::ScreenManager::pushScreen(ST_AgeGate, second);
            Quendal::PropertyList fade;
            fade.setValueForKey(Quendal::Transition::tk_pauseLength, 0.0f);
            Quendal::ScreenManager::commitScreenChanges(Quendal::TT_FADE, TK::DEFAULT_TRANSITION_FADE_LENGTH, fade);
        } else if (GameSettings::enabledFeatures[0]) {
            mainMenuBroadcast(1036);  // MID_ShowLaunchInterstitial
        }
    }

    // Language 0 needs no voice download, so one that may be running is stopped. For another
    // supported language the connection is tested first, and the answer arrives in messageRx as
    // 1035.
    if (Quendal::PlatformManager::getInstancePtr()->memoryClass > 128) {
        GameSettings::checkForVOSKVO = false;
        Quendal::Language current = Quendal::TextManager::mCurrentLanguage;
        if (static_cast<int>(current) == 0) {
            mainMenuBroadcast(1129);  // MID_StopLocalizedVoiceDownload
        } else if (GameSettings::languageIsSupported(current)) {
            mainMenuBroadcast(1034);  // MID_NetworkConnectionTest
        }
    }
}

void Screen_MainMenu::_gotSE(void* params) {
    const auto* created = static_cast<const Quendal::SoundManager::SoundInstanceLoadedParameters*>(params);
    if (created == nullptr) return;
    if (created->group == 370 || created->group == 400) mTheme = created->instance;
}

// Gives the title character its scene for the current event and starts its idle animation. It runs
// in the boot as soon as the atlases are done and in enter for a later visit. If no actor can be
// had, mTovik stays null and the menu works without it.
void Screen_MainMenu::_initTovik() {
    switch (GameSettings::mCurrentEventType) {
        case 2: mSceneName = "FeskelDayMainMenu"; break;
        case 1: mSceneName = "HolidayMainMenu"; break;
        default: mSceneName = "MainMenu"; break;
    }
    Quendal::CharacterManager* characters = Quendal::CharacterManager::getInstancePtr();
    mTovik = characters->getSkeletonActorWithID(kTovikActor);
    if (mTovik == nullptr) {
        LoadStepParams params;
        _loadTovik(&params);
        mTovik = characters->getSkeletonActorWithID(kTovikActor);
    }
    if (mTovik == nullptr) return;
    if (mTovik->getSkeleton() != nullptr) {
        // The screen's address serves as the key of the registration, and mTovikListener holds it.
        // The callback carries a bare this, so the registration has to be revoked before the
        // screen goes away; _stopListening does that.
        mTovikListener = mTovik->getSkeleton()->getAnimationManager().listen(
            reinterpret_cast<unsigned long>(this), Quendal::makeCallback(this, &Screen_MainMenu::_animationEventCallback));
    }
    const Vector2& screen = Quendal::ScreenCoord::sScreenSize;
    mTovik->init(Vector2(0.6f * screen.X, 0.8f * screen.Y), mSceneName, Vector2(k(0.9f), k(0.9f)), true);
    mTovik->setAngle(0.0f);
    // Layer 5 puts the character between the widget ranges that draw paints in its first and
    // second batch.
    if (mTovik->getSkeleton() != nullptr) mTovik->getSkeleton()->setLayer(5);
    mTovik->playAnimationFromGroup("PetIdle", Quendal::APM_ONCE, -1, true);
}

void Screen_MainMenu::_buildUI() {
    Quendal::WidgetHelper::loadWidgetsXML(kLayoutPath, mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_MainMenu::_finishedLoadingWidgets));
}

// Remembers where the layout placed the widgets, so that _offsetWidgets can always start from
// there and the offsets of successive frames do not add up. Ids above 401 are not recorded, so the
// gnome's button 410 and the balloons 420 to 425 are never placed by it directly.
void Screen_MainMenu::_recordOriginalPositions() {
    mOriginalPositions.clear();
    for (int id = 0; id <= 401; ++id) {
        if (Widget* widget = mWidgetMgr->getWidget(id)) mOriginalPositions[widget] = widget->getWorldPosition();
    }
}

void Screen_MainMenu::_finishedLoadingWidgets(void* result) {
    // The result points to an int, and only 1 means that the layout is there. In a boot the first
    // layout serves only to measure and record; the later ones get the full set-up.
    const bool loaded = result != nullptr && *static_cast<int*>(result) == 1;
    if (!loaded) {
        Logger::printf(kTag, Logger::SEV_ERROR, "main menu layout did not load\n");
    } else if (mFirstLoadWidgets) {
        _recordOriginalPositions();
        mSlideOffset = _slideOffset();
    } else {
        _setUpWidgets();
    }
    // During a boot each fresh layout is pushed to the slide's starting point at once, so the
    // scene does not flash up in its final place before the intro.
    if (mFirstLoad) _offsetWidgets(Vector2(mSlideOffset, 0));
}

// Makes a freshly loaded layout usable: it asks for the localised logo, hides the test buttons,
// measures the offsets, and builds the table for leaving and the decorations. mLayoutOffset has to
// be known before _buildLeaveTable, which adds it to every position.
void Screen_MainMenu::_setUpWidgets() {
    Quendal::PropertyList verbose;
    verbose.setValueForKey("verbose", 1);
    mainMenuBroadcast(1019, verbose);  // MID_RequestAppVersion

    auto* logo = dynamic_cast<Quendal::Widget_Label*>(mWidgetMgr->getWidget(100));
    const int current = static_cast<int>(Quendal::TextManager::mCurrentLanguage);
    if (logo != nullptr && logo->mBGTexture &&
        Quendal::TextManager::getISOCodeForCurrentLanguage() !=
            Quendal::TextManager::getISOCodeForLanguage(static_cast<Quendal::Language>(0))) {
        // Language 7 shares the logo of language 6, so its file is asked for under the other's
        // code. The check answers through _fileExistsCallback, and "loc_texture" marks the
        // question so that the callback can recognise its answer. If there is no such file the
        // logo of the layout stays.
        const std::string code = Quendal::TextManager::getISOCodeForLanguage(
            static_cast<Quendal::Language>(current == 7 ? 6 : current));
        Quendal::PropertyList user;
        user.setValueForKey("loc_texture", 1);
        Quendal::FileManager::getInstancePtr()->fileExists("/Tovik/Textures/ui_logo_" + code + ".webp",
                                                           Quendal::makeCallback(this, &Screen_MainMenu::_fileExistsCallback),
                                                           user);
    }
    // These two open the animation test and the achievements test. They are hidden after every
    // load, since a new layout brings them back.
    _showWidget(mWidgetMgr->getWidget(220), false);
    _showWidget(mWidgetMgr->getWidget(221), false);
    // In a boot the positions come from the first layout, recorded in _finishedLoadingWidgets.
    if (!mFirstLoad) _recordOriginalPositions();
    Widget* splash = mWidgetMgr->getWidget(10);
    Widget* reference = mWidgetMgr->getWidget(20);
    mSlideOffset = _slideOffset();
    if (splash != nullptr && reference != nullptr) {
        mLayoutOffset = splash->getLocalPosition().X - reference->getLocalPosition().X;
    }
    mWidgetsReady = true;
    _buildLeaveTable();
    // Every frame of the database step sets the widgets up again: the
    // decorations of the last set-up go first, so none is left behind.
    _deleteDecorations();
    _createGnome();
    if (isTimebasedEvent("FeskelDay")) _createFeskelDecorations();
}

void Screen_MainMenu::_fileExistsCallback(void* params) {
    const auto* answer = static_cast<const Quendal::FileManager::FileExistsCallbackParameters*>(params);
    if (answer == nullptr || !answer->exists || answer->userData == nullptr ||
        answer->userData->getValueForKey("loc_texture") == nullptr) return;
    if (auto* logo = dynamic_cast<Quendal::Widget_Label*>(mWidgetMgr->getWidget(100))) {
        logo->setBGTexture(Quendal::TextureManager::getManager()->getTexture(answer->path));
    }
}

// Works out for each push button where it stands and where it goes when the menu leaves. On a 320
// x 480 screen a button below y = 360 drops to y = 600, button 203 goes right to x = 480 and
// button 200 left to x = -160. The height is tested first, so those two drop as well if they lie
// that low. Widget 300, the character's anchor, stays put in the lower part. Buttons that do not
// move are left out.
void Screen_MainMenu::_buildLeaveTable() {
    mLeaveTable.clear();
    const Vector2& screen = Quendal::ScreenCoord::sScreenSize;
    for (int id = 0; id <= mWidgetMgr->getHighestWidgetId(); ++id) {
        Widget* widget = dynamic_cast<Quendal::Widget_PushButton*>(mWidgetMgr->getWidget(id));
        if (widget == nullptr) continue;
        const Vector2 position = widget->getLocalPosition();
        // The positions read here are those of the layout before any offset. Built after
        // _offsetWidgets had moved the buttons, the table would count the offset twice.
        const Vector2 on(position.X + mLayoutOffset, position.Y);
        Vector2 off = on;
        if (on.Y > 0.75f * screen.Y) {
            if (id != 300) off = Vector2(on.X, 1.25f * screen.Y);
        } else if (id == 203) {
            off = Vector2(1.5f * screen.X, on.Y);
        } else if (id == 200) {
            off = Vector2(-0.5f * screen.X, on.Y);
        }
        if (off.X != on.X || off.Y != on.Y) mLeaveTable[widget] = {on, off};
    }
}

float Screen_MainMenu::_slideOffset() {
    Widget* splash = mWidgetMgr->getWidget(10);
    if (splash == nullptr) return 0.0f;
    // The intro brings the whole scene in from the left by about a quarter
    // of the splash's width, and the boot holds it there until the last step
    // (about 0.6 s). That only works for a splash wider than the screen: a
    // screen-wide one would leave a quarter of the screen black on the right
    // all that time. The start goes no further left than the splash, from
    // where it lies now, still reaches the screen's right edge, so a
    // screen-wide splash starts the menu whole and in place.
    const float designed = splash->getSize().X * splash->getWorldScale().X * -0.2355f;
    splash->_updateAABB();
    const float reach = Quendal::ScreenCoord::sScreenSize.X - splash->mAABB.Max.X;
    // Both values are negative or zero, and the larger one is the shorter way to the left. With a
    // splash 400 wide starting at x = 0 on a screen 320 wide, the design asks for -94.2 but the
    // splash reaches only 80 beyond the edge, so the result is -80. A splash that ends at the edge
    // gives 0.
    return std::max(designed, std::min(0.0f, reach));
}

void Screen_MainMenu::_offsetWidgets(const Vector2& offset) {
    for (auto& [widget, position] : mOriginalPositions) widget->setLocalPosition(position + offset);
}

// ---------------------------------------------------------------------------
// Input

void Screen_MainMenu::handleFocus(Widget* widget, Quendal::FocusEvent event) {
    if (widget != nullptr) {
        const int id = widget->getWidgetNameAsInt();
        // These widgets are touch areas with reactions of their own in handleEvent: the character,
        // the faucet, the finger trail, the gnome and the balloons. Their focus events stop here,
        // so the base class does not treat them like ordinary buttons.
        if (id == 300 || id == 310 || id == 320 || id == 330 || id == 410 || id == 501 || (id >= 420 && id <= 425) ||
            (id >= 70 && id <= 73)) {
            return;
        }
    }
    ZQScreen::handleFocus(widget, event);
}

void Screen_MainMenu::handleEvent(int id, const Widget::WidgetActionRet& ret, Widget* widget) {
    // The departure has begun. A second tap would start it again or open another screen on top of
    // the change to the hub.
    if (mLeaving) return;
    switch (id) {
        case 200: {
            _stopTheme();
            GameSettings::isAgentV = true;
            // Tells whether an animation will play whose end can open the hub. It stays false
            // without a character, and also when the chosen name belongs to no animation.
            bool departs = false;
            if (mTovik != nullptr) {
                sound()->playSoundFromGroup(132, 1.0f, 1.0f);
                std::string name;
                if (GameSettings::mCurrentEventType == 2) {
                    name = "feskel_cake";
                } else if (GameSettings::mCurrentEventType == 1) {
                    name = "snowman";
                }
                // Outside an event the departure depends on the day: "t" on Mondays and "s" on all
                // others. The time is already local, so it is split with gmtime_r; localtime_r
                // would add the time zone a second time.
                if (!GameSettings::mHasEvent) {
                    const time_t now = static_cast<time_t>(Quendal::DateTime::getCurrentUnixLocalTime());
                    struct tm local {};
                    gmtime_r(&now, &local);
                    char weekday[8] = {0};
                    std::strftime(weekday, sizeof(weekday), "%a", &local);
                    name = std::string(weekday) == "Mon" ? "t" : "s";
                }
                departs = !mTovik->getArmatureNameForAnimation(name).empty();
                mTovik->playAnimation(name, 0.0f, Quendal::APM_ONCE, -1, false);
            }
            // Set before _departureEnd can run below, and also what keeps update from starting the
            // theme again that was stopped above.
            mLeaving = true;
            mLeaveTimer = kLeaveLength;
            // Without a departure to wait for, nothing would ever open the
            // hub: the departure's end runs at once.
            if (!departs) {
                Logger::printf(kTag, Logger::SEV_ERROR, "no departure animation for the title character\n");
                _departureEnd();
            }
            break;
        }
        case 203: {
            Quendal::PropertyList props;
            // The tap is reported with its button and place first, then 1047 goes out without
            // properties.
            props.setValueForKey("Event", "navigation_action");
            props.setValueForKey("player_id", "NULL");
            props.setValueForKey("target_id", "NULL");
            props.setValueForKey("button_pressed", "buy_full_version");
            props.setValueForKey("from_location", "screen_main_menu");
            props.setValueForKey("target_url", "app_store");
            mainMenuBroadcast(1013, props);
            mainMenuBroadcast(1047);
            break;
        }
        case 220: {
            Quendal::PropertyList props;
            props.setValueForKey("CameraSize", Vector2(64, 96));
            props.setValueForKey("CameraPos", Vector2(0, 0));
            // Clears the whole stack before the test screen is pushed over the settings
            // background, so the menu is not waiting beneath it.
            Quendal::ScreenManager::popAllScreens();
            ScreenSettings::_popToRevealScreen(ST_SettingsBackground, props);
            Quendal::ScreenManager::pushScreen(ST_AnimationTest, props);
            Quendal::PropertyList fade;
            fade.setValueForKey(Quendal::Transition::tk_pauseLength, TK::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH);
            Quendal::ScreenManager::commitScreenChanges(Quendal::TT_FADE, TK::DEFAULT_TRANSITION_FADE_LENGTH, fade);
            break;
        }
        case 221: {
            Quendal::ScreenManager::pushScreen(ST_AchievementsTest, Quendal::PropertyList());
            Quendal::PropertyList fade;
            fade.setValueForKey(Quendal::Transition::tk_pauseLength, TK::DEFAULT_TRANSITION_FADE_PAUSE_LENGTH);
            Quendal::ScreenManager::commitScreenChanges(Quendal::TT_FADE, TK::DEFAULT_TRANSITION_FADE_LENGTH, fade);
            break;
        }
        case 300:
            // A tap does not cut off "TovikNoiseTap"; any other animation gives way to a tap
            // reaction at once.
            if (mTovik != nullptr && mTovik->getCurrentAnimationName() != "TovikNoiseTap") {
                mTovik->playAnimationFromGroup("PetIdleTap", Quendal::APM_ONCE, -1, true);
            }
            break;
        case 310:
            if (ret.valBool) _tapFaucet(widget);
            break;
        case 330:
            if (ret.valInt1 > 0) _trail(ret);
            break;
        case 410: {
            // The gnome reacts only while it rests: after "gnome" or "up" it ducks, after
            // "treegnenter" it goes back into the tree. During its other animations a tap does
            // nothing. A matching name also proves that mGnome is not null.
            const std::string name = _animationOf(mGnome);
            if (name == "gnome" || name == "up") {
                mGnome->playAnimation("down");
            } else if (name == "treegnenter") {
                mGnome->playAnimation("treegnexit");
            }
            break;
        }
        default:
            if (id >= 420 && id <= 425) {
                auto found = mPopBalloons.find(id);
                // Only an idle balloon can pop. While it pops or grows back its animation has
                // another name, so fast taps neither repeat the sound nor restart the animation.
                if (found != mPopBalloons.end() && _animationOf(found->second.sprite) == "regular_idle") {
                    sound()->playSoundFromGroup(600, 1.0f, 1.0f);
                    found->second.sprite->playAnimation("pop");
                }
            }
            break;
    }
}

void Screen_MainMenu::_tapFaucet(Widget* widget) {
    if (widget == nullptr) return;
    sound()->playSoundFile(kFaucetSound, 1.0f, 1.0f, false);
    const float f = isTimebasedEvent("Christmas") ? 0.7f : 0.48f;
    const Vector2 position = widget->getWorldPosition();
    const Vector2 size = widget->getSize();
    const Vector2 scale = widget->getWorldScale();
    if (mFaucetEmitter != nullptr) {
        // The spout is found as a share of the widget's size, so it stays right at any scale. For
        // a widget at (100, 200) of 50 x 100 the drops start at (115, 248), or at (115, 270) at
        // Christmas.
        mFaucetEmitter->setLocalPosition(
            Vector2(position.X + size.X * scale.X * 0.3f, position.Y + size.Y * scale.Y * f));
        // One or two bursts, chosen at random.
        mFaucetEmitter->mBurstsLeft = std::rand() % 2 + 1;
            mFaucetEmitter->mActive = true;
    }
    // Starts the faucet's jiggle from the beginning, even when one is still running; _loadedUpdate
    // plays it out.
    mJiggle[310] = TK::JIGGLE_DURATION;
}

void Screen_MainMenu::_trail(const Widget::WidgetActionRet& ret) {
    (void)ret;
    auto* catcher = dynamic_cast<Quendal::Widget_FingerCatcher*>(mWidgetMgr->getWidget(330));
    if (catcher == nullptr || mTrailEmitter == nullptr) return;
    const Vector2& screen = Quendal::ScreenCoord::sScreenSize;
    // The distance a finger has to travel before the trail continues, measured as the length of 5
    // percent of both sides. On 320 x 480 that is (16, 24), or about 28.8. It spaces the bursts by
    // distance, not by frames, so a resting finger leaves nothing.
    const float threshold = Vector2(0.05f * screen.X, 0.05f * screen.Y).length();
    for (auto& [fingerId, caught] : catcher->mCaughtFingers) {
        const Quendal::FingerInfo* finger = caught.second;
        if (finger == nullptr) continue;
        // A first count of 0 opens the trail with five bursts and a sound at once. Later events
        // add single bursts, and the sound again only when more than half a second has passed
        // since the last; mTrailSoundTimer is advanced in _loadedUpdate.
        if (caught.first == 0) {
            mTrailEmitter->setLocalPosition(finger->position);
            mTrailEmitter->mBurstsLeft = 5;
            mTrailEmitter->mActive = true;
            sound()->playSoundFromGroup(371, 1.0f, 1.0f);
            mTrailSoundTimer = 0.0f;
            mTrailLast = finger->position;
        } else if ((finger->position - mTrailLast).length() > threshold) {
            mTrailEmitter->setLocalPosition(finger->position);
            mTrailEmitter->mBurstsLeft = 1;
            mTrailEmitter->mActive = true;
            if (mTrailSoundTimer > 0.5f) {
                sound()->playSoundFromGroup(371, 1.0f, 1.0f);
                mTrailSoundTimer = 0.0f;
            }
            mTrailLast = finger->position;
        }
    }
}

// Asks whether to quit, but only while the menu is at rest: loaded, on top and with no change of
// screens under way. In the other cases the key is dropped, so the question cannot appear twice or
// in the middle of a transition.
void Screen_MainMenu::backKeyPressed() {
    if (mLeaving) return;
    // The question, once pushed, is the top screen from the next update on
    // and hears the back key itself; once answered "no" it has gone and the
    // next back key asks again. A "yes" is the shell's to act on.
    Quendal::GameScreen* top = Quendal::ScreenManager::peekTop();
    if (top == nullptr || top->mName != ST_MainMenu || !mLoadingDone ||
        Quendal::ScreenManager::isTransitioning()) {
        return;
    }
    Quendal::PropertyList props;
    props.setValueForKey("ID", 7);
    // Type 1 is used for this question, while the build information goes out as type 0.
    props.setValueForKey("DialogueType", 1);
    props.setValueForKey("Header", Quendal::TextManager::getString("ARE_YOU_SURE_BASIC"));
    props.setValueForKey("Body", Quendal::TextManager::getString("QUIT_APP"));
    ScreenSettings::goDialogue(props);
}

// Hears every event of the character's animations and lets through only the four departures. Idle
// and tap animations also finish, and without the test on the name the first of them would open
// the hub.
void Screen_MainMenu::_animationEventCallback(void* params) {
    const auto* event = static_cast<const Quendal::AnimationCallbackParameters*>(params);
    if (event == nullptr || event->animation == nullptr) return;
    const std::string& name = event->animation->getName();
    if (name != "main_jump_in_can" && name != "main_elevator_can" && name != "main_jump_in_can_christmas" &&
        name != "main_jump_in_can_feskel_day") {
        return;
    }
    // In the elevator animation the theme has to be silent by marker 14; if it has been stopped
    // before, the call does nothing.
    if (event->event == Quendal::AET_MARKER && event->markerId == 14 && name == "main_elevator_can") _stopTheme();
    if (event->event == Quendal::AET_FINISHED) _departureEnd();
}

// Opens the hub. It is reached when a departure animation finishes, or directly from handleEvent
// when there is none to wait for.
void Screen_MainMenu::_departureEnd() {
    sound()->playMusicFromGroup(0, false);
    ScreenSettings::goHub(true, Quendal::PropertyList());
    mainMenuBroadcast(1154);  // MID_AdvanceNotification
}

// ---------------------------------------------------------------------------
// Drawing

void Screen_MainMenu::draw(int layer) {
    if (layer == 0) return;
    // Through the engine's state cache, so the next screen's own blending is
    // not skipped as already set. Our interface textures and font pages carry
    // straight alpha (colour even where alpha is 0); blending them as
    // premultiplied filled every glyph's box and tinted the buttons' corners.
    Quendal::GraphicsGL::setAlphaBlending(true, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    _setScreenProjection();
    const auto mode = Quendal::SpriteBatch::BM_OPTIMAL_LAYERED;
    // The frame is painted in four batches, each flushed before the next starts, so that a later
    // one lies on top of an earlier one whatever the layers inside it are. From back to front:
    // widgets up to layer 4 with the faucet's drops, then the gnome, balloons and character with
    // layers 5 to 9, then the finger trail, and last the widgets from layer 10 with the banner's
    // light. The ranges join without a gap, so moving one limit means moving its neighbour.
    mSpriteBatch.start(mode);
    mWidgetMgr->drawLayerRange(mSpriteBatch, -1, 4);
    if (mFaucetEmitter != nullptr) mFaucetEmitter->draw(&mSpriteBatch);
    mSpriteBatch.flush();
    mSpriteBatch.start(mode);
    if (mGnome != nullptr) mGnome->draw(&mSpriteBatch);
    for (auto& [id, info] : mPopBalloons) {
        if (info.sprite != nullptr) info.sprite->draw(&mSpriteBatch);
    }
    for (auto& [id, info] : mSwayBalloons) {
        if (info.sprite != nullptr) info.sprite->draw(&mSpriteBatch);
    }
    if (mTovik != nullptr) mTovik->draw(&mSpriteBatch, true, false);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 5, 9);
    mSpriteBatch.flush();
    mSpriteBatch.start(mode);
    if (mTrailEmitter != nullptr) mTrailEmitter->draw(&mSpriteBatch);
    mSpriteBatch.flush();
    mSpriteBatch.start(mode);
    mWidgetMgr->drawLayerRange(mSpriteBatch, 10, -1);
    if (mBannerLight != nullptr) mBannerLight->draw(&mSpriteBatch);
    mSpriteBatch.flush();
}

}  // namespace Tovik
