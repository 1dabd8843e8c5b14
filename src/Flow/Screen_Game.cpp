/*
 * Sets up and starts a level: it builds the camera, creates a World from the level named in the
 * property list, loads the interface layout and joins the two. Level and layout finish in separate
 * callbacks, each of which sets a flag, and _finalLoadStep runs once both flags are up. A later
 * loadLevel replaces the world but keeps the widgets, so the final step also has to undo what the
 * previous level left in them. Layout, music and many details depend on the storyline and level
 * indices held in GameSettings. A level that cannot be loaded is left through _leaveFailedLevel
 * with a notice.
 */
#include "Flow/Screen_Game.h"

#include "Animation/SkeletalAnimation/SkeletonActor.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Flow/VoiceController.h"
#include "Graphics/Camera.h"
#include "Graphics/CameraController.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_Slider.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/TextureManager.h"
#include "Graphics/Textures/TextureSettings.h"
#include "IO/FileManager.h"
#include "Interactive/WaterBalloon.h"
#include "Math/Curve.h"
#include "Math/CurveManager.h"
#include "Messaging/BroadcastManager.h"
#include "Messaging/PushCommand.h"
#include "ScreenManagement/ScreenManager.h"
#include "ScreenManagement/Transition.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/Callback.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "Utilities/ValueTweaker.h"
#include "World/GameConstants.h"
#include "World/GameState.h"
#include "World/Grid.h"
#include "World/World.h"

#include <algorithm>
#include <cmath>

namespace Tovik {

using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::SharedPtr;
using Quendal::Texture;
using Quendal::Vector2;
using Quendal::Widget;
using Quendal::Widget_Label;
using Quendal::StringHelper;

namespace {

const char* const kScreenGameTag = "SVK";

const char* const kDefaultLevel = "/Tovik/Levels/test.png";
const char* const kBounceCurvePath = "/Tovik/Curves/one_to_one_bounce_fade.xml";
const char* const kBrickCurvePath = "/Tovik/Curves/brick_bounce.xml";
const char* const kEndcapPath = "/Tovik/Textures/obj_endcap.webp";

// The terrain fills in material order, and the backdrop with its bright copy
// seen through the fluid. All of them tile across the level.
const char* const kFillTextures[] = {"/Tovik/Textures/materials_dirt.webp", "/Tovik/Textures/materials_stone_small.webp",
                                     "/Tovik/Textures/materials_ice.webp"};
const char* const kBackdropTexture = "/Tovik/Textures/materials_rock_backdrop.webp";
const char* const kBackdropBrightTexture = "/Tovik/Textures/materials_rock_backdrop-bright.webp";

// Goal counter icons: entries 0 and 1 plain, entry 2 the sludge story's.
const char* const kGoalIcons[3][2] = {
    {"/Tovik/Textures/gnome_hud_head_empty.png", "/Tovik/Textures/sludge_gnome_hud_head_empty.png"},
    {"/Tovik/Textures/gnome_hud_head.png", "/Tovik/Textures/sludge_gnome_hud_head.png"},
    {"/Tovik/Textures/gnome_hud_skull.png", "/Tovik/Textures/sludge_gnome_hud_skull.png"},
};

// At 0.8 units a cell, 80 to 90 columns make a world 64 to 72 units wide. The lower end matches
// the camera's starting width in the constructor.
const int kMaxWorldColumns = 90;
const int kMinWorldColumns = 80;
const float kCellSize = 0.8f;
// How much taller than the camera a level must be before the slider is offered.
const float kSliderHeightMargin = 5.0f;
const float kGameTitleTime = 3.0f;

// Registered once per texture name: the texture manager keeps the settings.
void tileTexture(const std::string& path) {
    // The settings are keyed by the name without its extension. Callers register a texture here
    // before they fetch it.
    Quendal::TextureManager::getManager()->setTextureSettings(
        StringHelper::removeExtension(path), Quendal::TextureSettings(Quendal::TextureSettings::TSF_LINEAR_FILTER));
}

void gameBroadcast(int id) {
    Quendal::BroadcastManager::getInstancePtr()->messageTx(Quendal::Message(Quendal::MC_GENERAL, id));
}

}  // namespace

Screen_Game::Screen_Game() : ZQScreen(ST_Game), Quendal::MessageReceiver(Quendal::MC_GENERAL) {
    mBannerWidgetId = GameSettings::currentChallengeStoryLine == 1002 ? 213 : 212;
    // Starting values only: 64 by 96 units, or 80 by 120 cells. loadPropertyList overrides them
    // when the caller gives a position or size.
    mCamera = new Quendal::Camera(Vector2(0, 0), Vector2(64, 96));
    mCameraController = new Quendal::CameraController();
    mCameraController->initCamera(mCamera);
    mCameraHomePos = mCamera->getPosition();
    mCameraHomeSize = mCamera->getSize();
    mWidgetMgr->mMultiTouch = true;
}

Screen_Game::~Screen_Game() {
    // Nothing the voice controller says reaches a screen on its way out.
    mVoiceListener.revoke();
    // A screen that never loaded a level has no world yet; deleting null does nothing.
    delete mWorld;
    delete mCamera;
    delete mCameraController;
    delete mRestartFade;
    // Drops what is registered under this screen, so the tweaker keeps no entries for a destroyed
    // owner.
    Quendal::ValueTweaker::removeMappingsForOwner(this);
}

// The screen's height counts as 120 cells and the width follows from its shape. A 768 by 1024
// screen gives 90 columns; 1080 by 1920 gives 68, which is raised to the minimum of 80.
int Screen_Game::worldColumns(const Vector2& screenSize) {
    // Written as a negated test so that NaN is caught along with zero and negative heights, before
    // the division.
    if (!(screenSize.Y > 0.0f)) return kMinWorldColumns;
    const float columns = std::round(screenSize.X / (screenSize.Y * (1.0f / 120.0f)));
    return int(std::clamp(columns, float(kMinWorldColumns), float(kMaxWorldColumns)));
}

// Picks the music group by storyline and the track by level index, wrapped to the tracks there
// are. With 5 tracks, index 7 gives track 2 and index -1 gives track 4. On false the group is
// still set, and the caller logs it.
bool Screen_Game::levelMusic(int& group, int& track) {
    group = GameSettings::currentStoryline == 1000 ? 2 : GameSettings::currentStoryline == 1001 ? 6 : 10;
    track = 0;
    const int tracks = Quendal::SoundManager::getInstancePtr()->getLiveTracksInGroup(group);
    // Also keeps the remainder below from dividing by zero.
    if (tracks <= 0) return false;
    // A secret level has index -1; any level keeps to a track that exists.
    track = ((GameSettings::currentLevelIndex % tracks) + tracks) % tracks;
    return true;
}

// Reads the caller's settings and then starts the load. A key left out keeps the field's present
// value, except that the level and meta file fall back to their defaults and mCameFromEditor
// becomes false.
void Screen_Game::loadPropertyList(const PropertyList& properties) {
    const Vector2 screen = Quendal::ScreenCoord::sScreenSize;
    if (const Quendal::Property* p = properties.getValueForKey("CameraPos")) {
        mCameraHomePos = p->asVector2();
        mCamera->setPosition(mCameraHomePos);
    }
    if (const Quendal::Property* p = properties.getValueForKey("CameraSize")) {
        // Only the height of the given size counts; the width is worked out from the screen's
        // shape so the picture is not stretched. A height of 96 on a 768 by 1024 screen gives a
        // width of 72.
        const float height = p->asVector2().Y;
        const float aspect = screen.Y > 0.0f ? screen.X / screen.Y : 1.0f;
        mCameraHomeSize = Vector2(aspect * height, height);
        mCamera->setSize(mCameraHomeSize);
    }
    // The controller is handed the camera again whenever its home position or size changes, so
    // that it works from the new values.
    mCameraController->initCamera(mCamera);

    std::string level = kDefaultLevel;
    std::string metaFile;
    if (const Quendal::Property* p = properties.getValueForKey("Level")) level = p->asString();
    if (const Quendal::Property* p = properties.getValueForKey("MetaFile")) metaFile = p->asString();
    // The mere presence of this key counts, whatever its value; the flags below compare theirs
    // with 1.
    mCameFromEditor = properties.keyExists("CameFromEditor");
    if (const Quendal::Property* p = properties.getValueForKey("JustWatching")) mIsPlayable = p->asInt() != 1;
    if (const Quendal::Property* p = properties.getValueForKey("SkipIntro")) mSkipIntro = p->asInt() == 1;
    if (const Quendal::Property* p = properties.getValueForKey("PerformanceTest")) mPerformanceTest = p->asInt() == 1;
    if (const Quendal::Property* p = properties.getValueForKey("LevelRequirements")) mLevelRequirements = p->asString();
    // Comes last, because loadLevel passes the requirements read above to the world.
    loadLevel(level, metaFile);
}

void Screen_Game::loadLevel(const std::string& levelPath, const std::string& metaFile) {
    // The counters are written now to the level counted so far: a replay's
    // own, or the next level's that nextLevel has already named. The very
    // first load has none and keeps its count for later.
    ++mLoadCount;
    _flushCounters();
    // A retry reloads without counting a new start; the load after it (the
    // next level, or another retry's own) is judged afresh.
    if (!mIsReplay) GameSettings::levelStarted();
    // Cleared only after the test above has used it.
    mIsReplay = false;

    _setLevel(levelPath);
    mHasLost = mHasWon = false;
    mStars = mFailedGoals = 0;
    mOutcomeTime = 0.0f;
    mFocusTimer = 0.0f;
    mFocusHeld = mWinZoomDone = mDoorDelayDone = false;

    // The old world goes before the new one is made, so pointers into it must not be kept across a
    // load.
    delete mWorld;
    mWorld = new World(kCellSize, worldColumns(Quendal::ScreenCoord::sScreenSize));
    // Both callbacks, the textures and the requirements are in place before the world is told to
    // load.
    mWorld->mExplosionCallback = Quendal::makeCallback(this, &Screen_Game::_bombCallback);
    mWorld->mCollectedCallback = Quendal::makeCallback(this, &Screen_Game::_collectibleCallback);
    Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
    for (const char* path : kFillTextures) {
        tileTexture(path);
        mWorld->mFillTextures.push_back(textures->getTexture(path));
    }
    tileTexture(kBackdropTexture);
    tileTexture(kBackdropBrightTexture);
    mWorld->mBackdropTexture = textures->getTexture(kBackdropTexture);
    mWorld->mBackdropBrightTexture = textures->getTexture(kBackdropBrightTexture);

    if (GameSettings::currentStoryline == 1002 && GameSettings::currentLevelPackIndex == 0 &&
        GameSettings::currentLevelIndex == 0) {
        mLevelRequirements += mLevelRequirements.empty() ? "winwait:10" : " winwait:10";
    }
    if (!mLevelRequirements.empty()) mWorld->setLevelRequirements(mLevelRequirements);
    if (GameSettings::currentLevelIsChallenge) mWorld->mChallengeLevel = true;
    // Nothing on screen names what a challenge asks (its fluids): the log
    // does, for whoever has to tell which challenge is being played.
    Logger::printf(kScreenGameTag, Logger::SEV_INFO, "level '%s' plays with the requirements '%s'\n",
                   levelPath.c_str(), mLevelRequirements.c_str());

    // Ends in _loadLevelPart2, which does the part of the setup that needs the loaded level.
    SharedPtr<Quendal::Callback> done = Quendal::makeCallback(this, &Screen_Game::_loadLevelPart2);
    // A name of one character or none counts as no meta file.
    if (metaFile.size() > 1) {
        mWorld->loadLevel(levelPath, metaFile, done);
    } else {
        mWorld->loadLevel(levelPath, done);
    }
    if (mWorld->mLevelLoadFailed) {
        // Nothing of this level can be shown; it was never played either.
        Logger::printf(kScreenGameTag, Logger::SEV_ERROR, "level '%s' could not be loaded; leaving the play screen\n",
                       levelPath.c_str());
        // Takes back the count added at the top of this method.
        --mLoadCount;
        mLevelFailed = true;
    }

    // Chosen again because the challenge story line may have changed since the constructor ran.
    mBannerWidgetId = GameSettings::currentChallengeStoryLine == 1002 ? 213 : 212;
    // The banner belongs to a level that has a challenge but is not being played as one. On the
    // first load the widget may not exist yet; _finishedLoadingWidgets then makes the same choice.
    if (GameSettings::currentLevelChallengeID > 0 && !GameSettings::currentLevelIsChallenge) {
        if (Widget* banner = _widget(mBannerWidgetId)) {
            banner->setEnabled(true);
            banner->mVisible = true;
        }
    }
}

void Screen_Game::enter() {
    Quendal::PushCommand::Get().HoldNotifications();
    // A line of the screen before (a menu's remark, a show's last words)
    // does not talk over the level.
    VoiceController* voices = VoiceController::getInstancePtr();
    voices->stopVoices();
    voices->cleanupSounds();

    Quendal::CurveManager* curves = Quendal::CurveManager::getManager();
    // Only the bounce curve reports back, and mBounceCurveLoaded records it; the brick curve is
    // fetched without a callback.
    curves->getCurve(&mBounceCurve, kBounceCurvePath, Quendal::makeCallback(this, &Screen_Game::_curveLoadCallback));
    curves->getCurve(&mBrickCurve, kBrickCurvePath);

    Quendal::TextureManager* textures = Quendal::TextureManager::getManager();
    // Each set is indexed by goal type, 0 to 2. Types 0 and 1 share the plain icon and type 2
    // takes the sludge one, so the three sets must keep the same order.
    std::vector<SharedPtr<Texture>>* sets[3] = {&mEmptyGoalTextures, &mFullGoalTextures, &mFailedGoalTextures};
    for (int kind = 0; kind < 3; ++kind) {
        const SharedPtr<Texture> plain = textures->getTexture(kGoalIcons[kind][0]);
        *sets[kind] = {plain, plain, textures->getTexture(kGoalIcons[kind][1])};
    }
    mEndcapTexture = textures->getTexture(kEndcapPath);

    _buildUI();
    // Sent only when the level is the last one of the story's last pack.
    if (GameSettings::onLastPackInStory() && GameSettings::onLastLevelInPack()) {
        gameBroadcast(MID_CacheLevelInterstitial);
    }
}

void Screen_Game::_buildUI() {
    std::string layout = "/Tovik/Data/SN_Game.xml";
    if (GameSettings::currentStoryline == 1001) {
        layout = GameSettings::currentLevelIsBonus ? "/Tovik/Data/SN_Game_zorb_pufkin.xml"
                                                   : "/Tovik/Data/SN_Game_zorb.xml";
    }
    // Whichever side of the test holds, challenge2game is false after this line.
    if (GameSettings::currentLevelIsChallenge || GameSettings::challenge2game) GameSettings::challenge2game = false;
    Quendal::WidgetHelper::loadWidgetsXML(layout, mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_Game::_finishedLoadingWidgets));
}

void Screen_Game::exit() {
    Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr();
    if (sound->isMusicPlaying()) sound->stopMusic();
    // A line still talking, or paused under an overlay, would otherwise carry
    // its subtitle and sound into the next screen.
    VoiceController* voices = VoiceController::getInstancePtr();
    voices->stopVoices();
    voices->cleanupSounds();
    // Puts the volume back to its standard level, whatever a fade had left it at. With music
    // switched off it is not touched.
    if (GameSettings::musicOn) sound->setMusicVolume(TK::MUSIC_VOL);
    // loadLevel writes the counters when another level follows; leaving the screen is the other
    // moment at which they must be written.
    _flushCounters();
    sound->debugLogMemory();
}

void Screen_Game::recreateGraphicsContext() {
    // The graphics context can be lost before any level has been loaded.
    if (mWorld != nullptr) mWorld->recreateGraphicsContext();
}

void Screen_Game::_curveLoadCallback(void* parameters) {
    const auto* loaded = static_cast<Quendal::CurveLoadedParameters*>(parameters);
    // The name is compared so that the flag can stand for the bounce curve alone.
    if (loaded != nullptr && loaded->name == kBounceCurvePath) mBounceCurveLoaded = true;
}

Widget* Screen_Game::_widget(int id) const { return mWidgetMgr->getWidget(id); }

void Screen_Game::_setWidgetVisible(int id, bool visible) {
    if (Widget* w = _widget(id)) w->mVisible = visible;
}

std::string Screen_Game::_levelFileTitle() const {
    // The catalogue's list of the pack's levels, by the level's index; the
    // played file itself when the list has no such entry.
    std::string file = mLevelPath;
    const int index = GameSettings::currentLevelIndex;
    // Both ends are checked, since the index can be -1 and std::next must not run past the list's
    // end.
    if (index >= 0 && size_t(index) < GameSettings::mLevelList.size()) {
        file = *std::next(GameSettings::mLevelList.begin(), index);
    }
    // "/Tovik/Levels/s1_water_level.png" becomes "s1_water_level".
    return StringHelper::removeExtension(StringHelper::removePath(file));
}

// Runs twice for a first level: with true when the layout has loaded, and with false from
// _showTitle at each level start. The true pass makes the changes that may happen only once per
// layout, and the false pass refreshes the text.
void Screen_Game::_setTitleTexts(bool fullPadding) {
    auto* title = dynamic_cast<Widget_Label*>(_widget(110));
    if (title != nullptr) {
        std::string text;
        if (GameSettings::currentLevelIsChallenge) {
            bool available = false;
            text = GameSettings::getChallengeDescription(GameSettings::currentLevelChallengeID, available);
            title->setTextEdgePaddingPercentSize(0.05f);
            if (fullPadding) title->setTextEdgeTBPaddingPercentSize(0.025f, 0.025f);
        } else if (GameSettings::currentLevelName == "NULL" && !fullPadding) {
            text = _levelFileTitle();
        } else {
            text = Quendal::TextManager::getString(GameSettings::currentLevelName);
        }
        title->setText(text);
        // Korean and Czech challenge texts run long: taller, and wrapped.
        const int language = int(Quendal::TextManager::mCurrentLanguage);
        if (GameSettings::currentLevelIsChallenge && (language == 10 || language == 15)) {
            // This multiplies the scale the label has now, so doing it at each level start would
            // make the title grow by a fifth every time.
            if (fullPadding) title->setLocalScale(Vector2(title->getLocalScale().X, title->getLocalScale().Y * 1.2f));
            ScreenSettings::wrapTextInLabel(title, 6.0f);
        }
    }
    if (auto* shorthand = dynamic_cast<Widget_Label*>(_widget(120))) {
        shorthand->setText(GameSettings::levelShorthand(GameSettings::currentLevelPackIndex,
                                                        GameSettings::currentLevelIndex,
                                                        GameSettings::currentStoryline,
                                                        GameSettings::currentLevelIsBonus, true));
    }
}

void Screen_Game::_finishedLoadingWidgets(void* parameters) {
    const int result = parameters != nullptr ? *static_cast<int*>(parameters) : 0;
    if (result == Quendal::FileManager::RC_SUCCESS) {
        if (Widget* icon = _widget(106)) mCollectibleIconSize = icon->mBaseSize;
        _setTitleTexts(true);
        mSlider = dynamic_cast<Quendal::Widget_Slider*>(_widget(230));
        mSliderShown = false;
        if (mSlider != nullptr) {
            // One finger movement moves the camera by a tenth of the level at most.
            mSlider->setMaxChange(0.1f);
            // Home positions are recorded here, straight from the layout, so that widgets moved
            // later can be put back.
            mSliderHome = mSlider->getLocalPosition();
        }
        if (auto* hint = dynamic_cast<Widget_Label*>(_widget(290))) ScreenSettings::wrapTextInLabel(hint, 1.5f);
        mHintFinger = _widget(291);
        mHintLabel = _widget(290);
        if (mHintFinger != nullptr) mHintFingerHome = mHintFinger->getLocalPosition();
        if (Widget* target = _widget(292)) mHintFingerTarget = target->getLocalPosition();
        if (Widget* banner = _widget(mBannerWidgetId)) {
            mBannerHome = banner->getLocalPosition();
            if (GameSettings::currentLevelChallengeID < 1 || GameSettings::currentLevelIsChallenge) {
                banner->mVisible = false;
            } else {
                banner->mVisible = true;
                mBannerEnd = banner->getLocalPosition();
                // The banner's start lies one and a half banner heights from its resting place:
                // for a height of 40, an offset of 60 in y.
                mBannerStart = mBannerEnd + Vector2(0.0f, 1.5f * banner->getSize().Y);
                mBannerTime = -1.0f;
            }
        }
    } else {
        Logger::printf(kScreenGameTag, Logger::SEV_ERROR,
                       "the play screen's layout did not load (%d); playing without it\n", result);
    }
    // Set after a failed layout too. Otherwise _finalLoadStep would never run and the level would
    // not start; lookups of missing widgets give null and are skipped.
    mWidgetsLoaded = true;
    if (mLevelLoaded) _finalLoadStep();
}

// Runs when the world has finished loading, on a first load and on each reload. It resets the
// clocks and reads the level's own properties before the final step uses them.
void Screen_Game::_loadLevelPart2(void*) {
    mPlayTime = 0.0f;
    mIdleTime = mNoInputTime = 0.0f;
    _loadCharacter();
    // A level that says nothing has a bottom edge and no top edge. Setting both first keeps the
    // previous level's choice from lingering.
    mShowTopEdge = false;
    mShowBottomEdge = true;
    if (const Quendal::Property* p = mWorld->mLevelProperties.getValueForKey("ShowTopEdge")) {
        mShowTopEdge = p->asInt() == 1;
    }
    if (const Quendal::Property* p = mWorld->mLevelProperties.getValueForKey("ShowBottomEdge")) {
        mShowBottomEdge = p->asInt() == 1;
    }
    mLevelLoaded = true;
    // If the layout is still loading, _finishedLoadingWidgets takes the final step instead. On a
    // reload the widgets are already there, so the work is done here.
    if (mWidgetsLoaded) {
        _finalLoadStep();
        if (Widget* pause = _widget(200)) pause->setEnabled(true);
        if (Widget* retry = _widget(210)) retry->setEnabled(true);
    }
}

// Starts the three-second title timer with the title and its companions hidden. Only x is centred
// on the screen; y stays where the layout put it.
void Screen_Game::_showTitle() {
    Widget* title = _widget(110);
    if (title == nullptr) return;
    mTitleTimer = kGameTitleTime;
    title->setLocalPosition(Vector2(Quendal::ScreenCoord::sScreenSize.X * 0.5f, title->getLocalPosition().Y));
    for (int id : {110, 120, 130, 131}) _setWidgetVisible(id, false);
    _setTitleTexts(false);
}

// Fills at most three icons, widgets 100 to 102, in order of goal type. Two goals of type 0 and
// three of type 2 give two plain icons and one sludge icon, and the remaining two goals get none.
void Screen_Game::_setGoalIcons() {
    GameState* state = mWorld->mGameState;
    if (state == nullptr) return;
    const int total = int(state->mSecondaryGoals.size());
    int index = 0;
    for (int type = 0; type < 3; ++type) {
        const int n = std::min(3, state->getNumSecondaryGoalsOfType(type));
        for (int i = 0; i < n && index < total && index < 3; ++i, ++index) {
            if (auto* icon = dynamic_cast<Widget_Label*>(_widget(100 + index))) {
                icon->setBGTexture(mEmptyGoalTextures[size_t(type)]);
            }
        }
    }
}

// Widens the camera if the level is wider, then decides whether the level is tall enough to
// scroll. The order matters, because widening also makes the view taller.
void Screen_Game::_fitCameraToWorld() {
    const Quendal::AABB& bounds = mWorld->mBounds;
    const float width = bounds.Max.X - bounds.Min.X;
    const float height = bounds.Max.Y - bounds.Min.Y;
    if (width > mCameraHomeSize.X && mCameraHomeSize.X > 0.0f) {
        // Both sides grow by the same factor, which keeps the screen's shape: 64 by 96 over a
        // level 72 wide becomes 72 by 108.
        mCameraHomeSize = mCameraHomeSize * (width / mCameraHomeSize.X);
        mCamera->setSize(mCameraHomeSize);
        mCameraController->initCamera(mCamera);
        // The height gained beyond 120 cells. With a view 108 high and cells 0.8 high this is 108
        // - 96 = 12.
        mCameraTopAllowance = mCameraHomeSize.Y - 120.0f * mWorld->mGrid->mCellHeightAbs;
    }
    if (height >= mCameraHomeSize.Y + kSliderHeightMargin) {
        // A tall bonus level gets no slider shown, yet the slider's value is still matched to the
        // camera below.
        if (!mWorld->mBonusLevel) {
            mSliderShown = true;
            if (mSlider != nullptr) mSlider->mVisible = true;
        }
        _setSliderFromCamera();
    } else {
        if (mSlider != nullptr) mSlider->mVisible = false;
        // Lines the view up with the level's lower left corner, half a view in from each side. A
        // level less than 5 units taller than the view also lands here.
        mCameraHomePos = Vector2(bounds.Min.X + mCameraHomeSize.X * 0.5f, bounds.Min.Y + mCameraHomeSize.Y * 0.5f);
        mCamera->setPosition(mCameraHomePos);
        mCameraController->initCamera(mCamera);
    }
}

void Screen_Game::_startMusic() {
    int group = 0;
    int track = 0;
    mMusicRetry = false;
    if (!levelMusic(group, track)) {
        Logger::printf(kScreenGameTag, Logger::SEV_WARN,
                       "music group %d has no tracks; the level plays without music\n", group);
        return;
    }
    Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr();
    const Quendal::SoundManager::MusicGroup* current = sound->getMusicGroup(group);
    // If the wanted track is already the current one it is resumed, so a retry carries the music
    // on instead of starting it over.
    if (sound->mCurrentMusicGroup == group && current != nullptr && current->currentTrack == track) {
        sound->resumeMusic();
    } else {
        // A refused start is remembered in mMusicRetry rather than treated as an error.
        mMusicRetry = !sound->playSpecificMusicFromGroup(group, track);
    }
    mMusicFadeIn = true;
    mMusicFadeTime = 0.0f;
}

// Needs both the world and the result of the layout load. It runs again after each reload, so it
// sets things back to their defaults before choosing for this level.
void Screen_Game::_finalLoadStep() {
    mLevelActive = true;
    mLoadComplete = true;
    if (GameSettings::currentStoryline == 1000) mWorld->mHeroDrawLayer = 1;
    if (GameSettings::currentStoryline == 1002) mWorld->mAgentDrawLayer = 1;
    GameSettings::AllowDeviceRotation = true;

    auto* shorthand = dynamic_cast<Widget_Label*>(_widget(120));
    // The defaults come first, as the last level may have switched them. A character left of x = 0
    // then gives right alignment and widget 131; otherwise, or with no character, left alignment
    // and 130 remain.
    if (shorthand != nullptr) shorthand->mHAlign = Widget_Label::HA_LEFT;
    mCornerWidgetId = 130;
    if (Quendal::SkeletonActor* character = _getCharacter()) {
        if (character->getPosition().X < 0.0f) {
            if (shorthand != nullptr) shorthand->mHAlign = Widget_Label::HA_RIGHT;
            mCornerWidgetId = 131;
        }
    }
    _showTitle();
    _setGoalIcons();

    // The camera returns to its recorded state before being fitted, so scrolling or zooming from
    // the last play does not carry over.
    mCameraController->restoreOrig();
    _fitCameraToWorld();

    // Must follow the camera fit, which may just have made this same slider visible.
    if (!mIsPlayable) _setWidgetVisible(230, false);
    // The hint is hidden for every level, then brought back only for the first regular level of
    // storyline 1000, starting fully transparent.
    _setWidgetVisible(290, false);
    _setWidgetVisible(291, false);
    if (GameSettings::currentStoryline == 1000 && GameSettings::currentLevelPackIndex == 0 &&
        GameSettings::currentLevelIndex == 0 && !GameSettings::currentLevelIsBonus) {
        for (int id : {290, 291}) {
            _setWidgetVisible(id, true);
            _setWidgetAlpha(id, 0.0f);
        }
        mHintTimer = 3.125f;
        if (mHintFinger != nullptr) mHintFinger->setLocalPosition(mHintFingerHome);
    }
    if (mIsPlayable) _startMusic();

    // Reads the camera's position and size, so it comes after the fit.
    _updateWorldTopEdge();
    if (mPerformanceTest) {
        // The performance test screen measures the device over this level.
        Quendal::ScreenManager::pushScreen(ST_PerformanceTest);
        Quendal::ScreenManager::commitScreenChanges();
    }

    // A bonus level opens at the height of its water balloon, when it has one, and the view is
    // then clipped to the world. The goal icons set above are hidden again here.
    if (mWorld->mBonusLevel) {
        if (mWorld->mWaterBalloon != nullptr) {
            mCamera->setPosition(
                Vector2(mCamera->getPosition().X, mWorld->mWaterBalloon->getWorldPosition().Y));
        }
        _clipCameraToWorld();
        for (int id : {240, 100, 101, 102}) _setWidgetVisible(id, false);
    }
    if (Widget* banner = _widget(mBannerWidgetId)) banner->setEnabled(true);

    // The voice lines of the level are followed from here on.
    mVoiceListener = VoiceController::getInstancePtr()->listen(
        Quendal::makeCallback(this, &Screen_Game::_voiceEventCallback),
        Quendal::makeCallback(this, &Screen_Game::_voiceWillPlayCallback));
    // Sent last, when everything this method prepares for the level is in place.
    gameBroadcast(MID_LevelReady);
}

void Screen_Game::_updateWorldTopEdge() {
    const float worldTop = mWorld->mBounds.Max.Y;
    if (mShowTopEdge) {
        mWorld->mRemoveAtTop = true;
        mWorld->mTopRemovalHeight = worldTop;
    } else {
        mWorld->mRemoveAtTop = false;
        // Without a top edge the limit is the top of the view or of the world, whichever is
        // higher. A camera at y = 10 with height 96 reaches 58, so a world top of 50 gives 58.
        mWorld->mTopRemovalHeight =
            std::max(mCamera->getPosition().Y + mCamera->getSize().Y * 0.5f, worldTop);
    }
}

void Screen_Game::_leaveFailedLevel() {
    // Cleared first, so that the same failure is not handled twice.
    mLevelFailed = false;
    mLevelActive = false;
    PropertyList notice;
    notice.setValueForKey("DialogueType", 0);
    notice.setValueForKey("Header", Quendal::TextManager::getString("LEVEL_LOAD_FAILED_HEADER"));
    notice.setValueForKey("Body", Quendal::TextManager::getString("LEVEL_LOAD_FAILED"));
    notice.setValueForKey("ID", kLoadFailedNoticeId);
    if (mCameFromEditor) {
        // From the editor, this screen is popped before the notice is pushed, so the notice lies
        // over the editor and not over an empty level.
        Quendal::ScreenManager::popScreen(false);
        Quendal::ScreenManager::pushScreen(ST_Dialogue, notice);
        Quendal::ScreenManager::commitScreenChanges();
        return;
    }
    // Back where the level was started, as it was; a level started from
    // another level has no such place and goes to its level select.
    if (ScreenSettings::returnToLaunchStack(notice)) return;
    ScreenSettings::goLevelSelect(false, PropertyList());
    Quendal::ScreenManager::pushScreen(ST_Dialogue, notice);
}

}  // namespace Tovik
