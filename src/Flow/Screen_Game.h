#pragma once

#include "Containers/SharedPtr.h"
#include "Flow/ZQScreen.h"
#include "Graphics/GUI/Widget.h"
#include "Math/Vector2.h"
#include "Messaging/MessageReceiver.h"
#include "Utilities/Registration.h"
#include "World/WorldStepper.h"

#include <string>
#include <vector>

namespace Quendal {
class Camera;
class CameraController;
class Curve;
class Property;
class SkeletonActor;
class Texture;
class Transition;
class Widget;
class Widget_Label;
class Widget_Slider;
struct AnimationCallbackParameters;
}  // namespace Quendal

namespace Tovik {

class World;

// The screen a level is played on (513). It owns the level's World, the
// camera and its controller, and the heads-up display of layout "SN_Game"
// (or the villain story's variants).
//
// Loading runs in two halves that may end in either order: the level, started
// by loadPropertyList (the screen manager calls it before enter), and the
// layout, started by enter. The second one to finish runs _finalLoadStep,
// which opens play (mLoadComplete); update and draw do nothing before that.
//
// Every frame: the cameras, the timed display elements, the outcome check and
// then the world under the game clock, which runs 1.5 times as fast as real
// time in fixed steps of 1/60 s (WorldStepper). Drawing: layer 0 is the world
// and the level's end caps under the camera, layer 1 the display in screen
// points.
//
// The class is abstract: the loader builds one storyline screen per story
// (Screen_Game_TovikStory, Screen_Game_ZorbStory, Screen_Game_AgentsStory),
// which add the story's character through the hooks below. The virtual
// operations keep the order the storyline screens are written against.
//
// The members are public: the storyline screens, the pause overlay and the
// results read and set many of them, as the tests do.
class Screen_Game : public ZQScreen, public Quendal::MessageReceiver {
public:
    Screen_Game();
    ~Screen_Game() override;

    void enter() override;
    void exit() override;
    void recreateGraphicsContext() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& properties) override;
    void accelerometerChanged(float, float, float) override {}
    bool messageRx(const Quendal::Message& message) override;

    // Hooks of the storyline screens, in their slot order.
    virtual void _voiceWillPlayCallback(void*) {}
    virtual void _playTalkAnimation(std::string&) {}
    virtual void _stopTalkAnimation(bool) {}
    virtual void _loadCharacter() {}
    virtual Quendal::SkeletonActor* _getCharacter() { return nullptr; }
    // The storyline's speaker as a voice location; empty outside the agents' levels.
    std::string _characterLocation();
    // The world's load callback.
    virtual void _loadLevelPart2(void* parameters);
    virtual void _finalLoadStep();
    virtual void _updateCharacterButtonPlacement() {}
    virtual void _focusOnCharacter(bool) {}
    virtual void _updateCameras(float dt);
    virtual void _updateTitleWidgets(float dt);
    virtual void _updateSpecialAnimations(float dt);
    // The outcome: a win waits for the storyline's win sequence, which ends
    // in _pushLevelResultsScreen; a loss for the storyline's replay.
    virtual void _gameWon();
    virtual void _gameLost();
    // The idle remarks: see _updateIdleTimer in Screen_GameVoice.cpp.
    virtual void _updateIdleTimer(float dt);
    virtual void _goGameIntro() {}
    virtual void _goIdleEvent(bool force);
    virtual void _updateCharacter(float) {}
    virtual void _updateLostState(float dt) = 0;
    virtual void _updateWonState(float dt) = 0;
    virtual void _handleAnimationEvent(Quendal::AnimationCallbackParameters*) {}

    // Counts a load and starts the world's: see the class comment. A level
    // that cannot be loaded takes its count back and the screen leaves at its
    // next update.
    void loadLevel(const std::string& levelPath, const std::string& metaFile);
    bool finishedLoading() const { return mLevelLoaded && mLoadComplete && mLevelActive; }
    bool didPushLevelResultsScreen() const { return mResultsPushed; }
    void setIsDrawPause(bool pause) { mIsDrawPause = pause; }
    bool isDrawPause() const { return mIsDrawPause; }

    Quendal::Vector2 _worldToScreen(const Quendal::Vector2& p) const;
    Quendal::Vector2 _worldSizeToScreenSize(const Quendal::Vector2& s) const;
    void _focusOnPosition(const Quendal::Vector2& pos, float zoom, float duration, float hold, bool stay);

    void _updateStarCounter();
    void _updateCollectibleAnimation(float dt);
    void _clipCameraToWorld();
    void _setSliderFromCamera();
    void _setCameraFromSlider();
    void _drawEndcaps();
    void _bombCallback(void* parameters);
    void _collectibleCallback(void* parameters);
    void _curveLoadCallback(void* parameters);
    void _finishedLoadingWidgets(void* parameters);
    void _buildUI();

    // Input, pausing and the messages of the dialogues (Screen_GameInput.cpp).
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    void handleFocus(Quendal::Widget* widget, Quendal::FocusEvent event) override;
    void backKeyPressed() override;
    void beingStacked() override;
    void regainedTop() override;
    // The pause of a deep push: the pause overlay with "deepPush" 1.
    void pauseGameForDeepPush();
    void _pauseSounds();
    void _resumeSounds();
    void _showChallengeDialog();

    // Outcome and records (Screen_GameOutcome.cpp). The counters of the
    // level are written to its row by the flushes; a win reads the previous
    // row, writes it and hands the results popup its properties.
    void _pushLevelResultsScreen();
    void _updateDatabase(bool won);
    void _updateDatabaseChallengeInfo();
    // Writes the counters to the row of the level played: its challenge's
    // when it is played as one, else its own.
    void _flushCounters();
    // Makes levelPath the level the screen plays and counts for. The level
    // before is being left: its counters are written to its rows first, as
    // nothing after this finds them again. The same path is a replay and
    // changes nothing.
    void _setLevel(const std::string& levelPath);
    void _checkProgressAchievements();
    void _checkOneTimeAchievements(float playTime);
    // Reload the level inside this screen under a fade; the second argument
    // of nextLevel has no effect.
    void replayLevel(bool quickly);
    void nextLevel(bool withFade, bool unused);

    // Voice lines (Screen_GameVoice.cpp).
    void _goIntroVoice();
    // The intro's locations in the order they are tried, and whether the
    // line is forced (the level's ForceVO, or its location tag).
    std::vector<std::string> _introVoiceLocations(bool& force);
    void _voiceEventCallback(void* params);
    void _animationEventCallback(void* params);
    // "tovik-0-3": storyline, pack index and level index.
    static std::string _levelKey();
    // The intro and idle location types of the storyline, bonus or not.
    static int _introVoiceType(int storyline, bool bonus);
    static int _idleVoiceType(int storyline, bool bonus);

    static constexpr float WIN_DURATION = 2.75f;
    static constexpr float LOSE_DURATION = 1.5f;
    static constexpr float WIN_ZOOM_DELAY = 0.5f;
    static constexpr float WIN_DOOR_DELAY = 1.0f;
    // The world sets it when a star seed dies; update clears it every frame.
    // Inline so that the world, which sets it, needs no link to this library.
    static inline bool mStarseedDead = false;

    // The level's music: group 2 (story 1000), 6 (1001) or 10, and a track
    // of it picked by the level index. False (no music) when the group has no
    // playable track.
    static bool levelMusic(int& group, int& track);
    // The world's columns for a screen: one per 1/120 of its height across
    // its width, 80 to 90.
    static int worldColumns(const Quendal::Vector2& screenSize);

    int mIsPlayable = 1;
    // Runs the world's frame: preUpdate, the fixed steps the game time holds,
    // postUpdate. Its accumulator is the screen's unconsumed game time.
    WorldStepper mStepper;
    float& mPhysicsAccumulator = mStepper.mAccumulator;
    World* mWorld = nullptr;
    std::vector<Quendal::SharedPtr<Quendal::Texture>> mEmptyGoalTextures;
    std::vector<Quendal::SharedPtr<Quendal::Texture>> mFullGoalTextures;
    std::vector<Quendal::SharedPtr<Quendal::Texture>> mFailedGoalTextures;
    int mStars = 0;
    int mFailedGoals = 0;
    Quendal::SharedPtr<Quendal::Texture> mEndcapTexture;
    bool mShowTopEdge = true;
    bool mShowBottomEdge = true;
    bool mIsReplay = false;
    // The level played, whose rows the counters are written to.
    std::string mLevelPath;
    // The challenge the level is played as, taken with its path: a flush
    // writes where the counts were made, whatever the way out of the level
    // cleared or set first (the pause menu clears the level flags, a
    // challenge's start sets them, before the screen's exit flushes).
    struct ChallengeRow {
        bool played = false;
        int id = -1;
        int storyline = 0;
    };
    ChallengeRow mChallengeRow;
    bool mSuspended = false;
    float mOutcomeTime = 0.0f;
    float mTitleTimer = 0.0f;
    float mPlayTime = 0.0f;
    bool mHasWon = false;
    bool mHasLost = false;
    bool mCameFromEditor = false;
    bool mLevelLoaded = false;
    bool mWidgetsLoaded = false;
    bool mLoadComplete = false;
    int mLoadCount = 0;
    int mFinishCount = 0;
    int mRetryCount = 0;
    int mRetryPressCount = 0;
    int mParTime = 0;
    bool mFirstAttempt = true;
    bool mIsNewBestScore = false;
    std::string mCollectedName;
    float mCollectibleTimer = 0.0f;
    Quendal::Vector2 mCollectibleScreenPos;
    Quendal::Vector2 mCollectibleScreenSize;
    Quendal::Vector2 mCollectibleIconSize;
    Quendal::SharedPtr<Quendal::Curve> mBounceCurve;
    Quendal::SharedPtr<Quendal::Curve> mBrickCurve;
    bool mBounceCurveLoaded = false;
    float mHintTimer = 0.0f;
    float mHintFade = 0.0f;
    Quendal::Vector2 mHintFingerHome;
    Quendal::Vector2 mHintFingerTarget;
    Quendal::Widget* mHintFinger = nullptr;
    Quendal::Widget* mHintLabel = nullptr;
    bool mSkipIntro = false;
    float mFocusTimer = -1.0f;
    bool mWinZoomDone = false;
    bool mDoorDelayDone = false;
    bool mFocusHeld = false;
    Quendal::Camera* mCamera = nullptr;
    Quendal::CameraController* mCameraController = nullptr;
    Quendal::Vector2 mCameraHomePos;
    Quendal::Vector2 mCameraHomeSize;
    float mCameraTopAllowance = 0.0f;
    float mCameraBounds[4] = {0, 0, 0, 0};  // left, bottom, right, top
    // Widget 230: 0 with the camera on the world's bottom, 1 on its top.
    Quendal::Widget_Slider* mSlider = nullptr;
    bool mSliderShown = false;
    Quendal::Vector2 mSliderHome;
    Quendal::Transition* mRestartFade = nullptr;
    // This screen's listener on the voice controller, which outlives every screen.
    Quendal::Registration mVoiceListener;
    bool mRestartCovered = false;
    int mCornerWidgetId = 130;
    bool mLevelActive = true;
    bool mIsDrawPause = false;
    bool mPerformanceTest = false;
    bool mMusicFadeIn = false;
    float mMusicFadeTime = 0.0f;
    float mIdleTime = 0.0f;
    float mNoInputTime = 0.0f;
    int mIntroVoiceCount = 0;
    bool mFirstPlayResponseDone = false;
    bool mIntroPending = false;
    bool mIntroDone = false;
    bool mTovikHeadUp = false;
    std::string mLevelRequirements;
    Quendal::Vector2 mBannerStart;
    Quendal::Vector2 mBannerEnd;
    Quendal::Vector2 mBannerHome;
    float mBannerTime = -1.0f;
    int mChallengeCountdown = 0;
    int mBannerWidgetId = 212;
    bool mResultsPushed = false;
    bool mMusicRetry = false;
    bool mFailAnimationDone = false;
    bool mIsTalking = false;
    // A pause was asked for and the overlay is not over the screen yet.
    bool mPausePending = false;
    // Set when the level could not be loaded: the next update leaves.
    bool mLevelFailed = false;
    // Steps run by the last frame's update (shown by the play tool).
    int mLastSteps = 0;

    // One kind of voice line and the talk it sets off: the chain's "in"
    // parts, its "out" parts (-1: none) and whether it fires the beam.
    struct talkAnimParams {
        std::string name;
        float voiceDelay = 0.0f;
        int inParts = 0;
        int outParts = -1;
        bool firesBeam = false;
    };
    // The talk of the line coming or playing (the villain's screen).
    std::string mTalkAnimationKey;
    talkAnimParams mTalkParams;
    int mTalkInRemaining = 0;
    int mTalkOutRemaining = 0;
    bool mTalkFiresBeam = false;
    bool mFailTalkPending = false;

    // The collectible's heads-up icon of the level, from its first
    // collectible (Screen_GameCharacter.cpp); every storyline shows it.
    void _setupCollectibleHud();
    void _showCollectibleIcon(Quendal::Widget_Label& label, const std::string& collectible);

    // The level's file name without folder and extension, for a level whose
    // catalogue name is "NULL".
    std::string _levelFileTitle() const;
    // The title texts of labels 110 and 120 as loading sets them.
    void _setTitleTexts(bool fullPadding);
    void _showTitle();
    void _setGoalIcons();
    void _fitCameraToWorld();
    void _startMusic();
    void _updateWorldTopEdge();
    void _updateMusicFadeIn(float dt);
    // While a storyline's win plays the music falls towards half its volume;
    // the level's fade-in brings it back.
    void _fadeMusicDuringWin();
    void _updateBanner(float dt);
    void _updateHint(float dt);
    void _slideSlider(float dt);
    // Tells the player the level could not be loaded (a notice with this
    // "ID") and returns, once, to the stack the level was started from: the
    // editor, the recorded menus, or level select.
    void _leaveFailedLevel();
    static constexpr int kLoadFailedNoticeId = 23;
    void _retryMusic();
    bool _levelWon() const;
    void _followBalloon(float dt);
    void _sliderRange(float& low, float& high) const;
    static void _resetModelview();
    Quendal::Widget* _widget(int id) const;
    void _setWidgetVisible(int id, bool visible);
    void _setWidgetAlpha(int id, float alpha);
    // The pause of the back key and of a deep push.
    void _requestPause(bool deepPush);
    void _digWithFingers(Quendal::Widget* catcher, const Quendal::Widget::WidgetActionRet& ret);
    // Counts down a started challenge; called by update while the world runs.
    void _updateChallengeLaunch();
    // A restart fade of the engine's own fade, covering after duration.
    void _startRestartFade(float duration);
    // The level's bound LevelInfo condition on Filename.
    std::string _levelFileKey() const;
    void _sendAnalytics(const std::string& action, const std::string& type, const Quendal::Property* message);
    bool _isBonusLevel() const;
};

}  // namespace Tovik
