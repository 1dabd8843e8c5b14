#pragma once

#include "Flow/ZQScreen.h"
#include "Graphics/GUI/Widget.h"
#include "Math/Color.h"
#include "Math/Vector2.h"
#include "Messaging/MessageReceiver.h"
#include "Sound/SoundEffectInstance.h"
#include "Containers/SharedPtr.h"
#include "Utilities/PropertyList.h"
#include "Utilities/Registration.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quendal {
class Bone;
class RenderTexture2D;
class SkeletonActor;
class Texture;
template <int N>
class RibbonParticleSet;
}  // namespace Quendal

namespace Tovik {

class SeaweedStrand;

// The results of a won level (523), pushed over the play screen. It shows the
// stars, three score counters and a message line with a staged presentation,
// a like button with its counter, and the buttons replay, next level, menu,
// collectibles (or challenges) and hub. Replay and next level keep the play
// screen: the popup slides its widgets out, asks the play screen to reload
// under it and navigates back once the reload is done. A win also queues the
// level's social posts, which the shell sends one by one.
//
// The members are public for the tests and for the scroll-group screen, which
// switches drawing and updating off while one of its lists covers the popup.
class Screen_Popup : public ZQScreen, public Quendal::MessageReceiver {
public:
    enum AnimationType { ANIM_SLIDE = 0, ANIM_POP = 1, ANIM_COUNT = 3, ANIM_BOB = 4 };

    // One animated widget's motion: see _updateWidgetAnimations.
    struct AnimationInformation {
        float timer = 0.0f;  // counts down from delay + duration, and on below 0
        float delay = 0.0f;
        float duration = 0.0f;
        bool in = true;
        Quendal::Vector2 basePosition;
        Quendal::Vector2 direction;  // slide offset in half-screens
        float startScale = 0.0f;
        float bobPeriod = 5.0f;
        float bobFrequency = 0.5f;
        Quendal::Vector2 bobAmplitude;
        int countTarget = 0;
        int countRate = 0;
        Quendal::Color colour;
        std::vector<AnimationType> types;
    };

    Screen_Popup();
    ~Screen_Popup() override;

    void enter() override;
    void exit() override;
    void recreateGraphicsContext() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& properties) override;
    void backKeyPressed() override;
    void accelerometerChanged(float, float, float) override {}
    void handleFocus(Quendal::Widget* widget, Quendal::FocusEvent event) override;
    bool messageRx(const Quendal::Message& message) override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;

    void setDrawEnabled(bool enabled) { mDrawEnabled = enabled; }
    void setUpdateEnabled(bool enabled) { mUpdateEnabled = enabled; }

    // The layout for the current storyline and level kind; later kinds win
    // (secret over bonus, challenge over both).
    static std::string layoutFile();
    // The like count as shown: from 10000 in thousands ("K"), from 1000000 in
    // millions ("M"), one decimal without a trailing ".0".
    static std::string likeCountText(int count);
    // format with its first "%s" replaced by value (the format comes from a
    // replaceable text table, so it is never handed to printf), at most 511
    // characters.
    static std::string fillFormat(const std::string& format, const std::string& value);

    void _buildUI();
    // The storyline's results characters (enter) and their placement once the
    // layout has loaded; see Screen_PopupCharacters.cpp.
    void _buildCharacters();
    void _setupBonusCharacters();
    void _placeCharacters();
    void _updateCharacters(float dt);
    void _drawCharacters();
    void _drawBonusCharacters();
    void _setupRenderBuffer(int width, int height);
    // The villain's buffer at the size of widget 190 in pixels.
    void _createBonusBuffer();
    bool _tapCharacter(int widgetId);
    void _animationEventCallback(void* parameters);
    void _animationEventCallbackEvilAgent(void* parameters);
    void _animationEventCallbackBird(void* parameters);
    void _animationEventCallbackTovikresults(void* parameters);
    void _animationEventCallbackAgent(void* parameters);
    void _animationEventCallbackEvilObject(void* parameters);
    void _animationEventCallbackZorb(void* parameters);
    void _animationEventCallbackPuffney(void* parameters);
    std::string _getCurrentInteractAnimationName() const;
    // Scenery: the villain story's tube tiles and drift, the wind ribbons,
    // the win voice line and the layout changes of some languages; see
    // Screen_PopupScenery.cpp.
    void _setupTileSlots();
    void _updateTileSlots();
    void _drawTileSlots();
    void _createWind();
    void _addWindParticles();
    void _updateWind(float dt);
    void _raiseWinVoice();
    void _adjustForLanguage();
    // The storyline's results music (1, 5 or 9) and, with wind, the tube's
    // wind ambience (sound group 390), which arrives in _gotSE.
    static int resultsMusicGroup(int storyline);
    void _startAudio();
    void _gotSE(void* parameters);
    void _finishedLoadingWidgets(void* parameters);
    void _setupRecords();
    void _setupMessages();
    void _setupCollectibleAndChallenge();
    // The tube behind: widget 10's tiles scroll, and the walls 21 and 26 rise
    // a fixed step per frame, back to the start once 21 has left the screen
    // (not while the widgets slide in or out).
    void _setupTube();
    void _updateTube();
    void _updateWidgetAnimations(float dt);
    // The counting widgets' texts; counting: the records at rest this frame.
    void _updateCounters(const std::vector<Quendal::Widget*>& counting);
    static int _countShown(const AnimationInformation& info);
    void _updateMessages(float dt);
    void _animateWidgetsOut(const Quendal::Vector2& direction);
    void _doFacebookActions();
    void _publishNextFacebookAction();
    void _publishLevelResultsToFacebook();
    void _updateFacebookLikeLabel(const std::string& format);
    void _hideLikeAndEnlargenLikeLabel();
    void _showLikeButton();
    Quendal::Widget* _widget(int id) const;
    void _hide(int id);
    void _send(int id, const Quendal::PropertyList& properties = Quendal::PropertyList());
    Quendal::PropertyList _levelIds() const;
    Quendal::PropertyList _post(const std::string& action, const std::string& object, const std::string& title,
                                const std::string& album, int caption) const;

    static const float INTRO_DURATION;
    static const Quendal::Vector2 TUBE_TILE_SPEED;
    static const Quendal::Vector2 TUBE_TILE_SPEED_ZORB;
    static constexpr float OUTRO_DURATION = 1.5f;

    // Results handed over by the play screen.
    int mStars = 0;
    int mBonusTime = -1;
    int mScoreStars = 0;
    int mScoreTime = 0;
    int mScoreOverflow = 0;
    bool mIsHighScore = false;
    std::string mLocationTag;
    std::string mCollectibleID;
    bool mIsBonus = false;
    bool mIsSecret = false;
    bool mTovikHeadUp = false;
    std::string mEvilAgentName;
    bool mIsFirstTrignome = false;
    bool mIsFirstCollectible = false;

    bool mLayoutLoaded = false;
    std::map<Quendal::Widget*, AnimationInformation> mWidgetAnimations;
    std::vector<std::string> mMessages;
    unsigned mMessageIndex = 0;
    float mMessageTimer = 0.0f;
    Quendal::Color mMessageColour;
    bool mHasSpecialMessage = false;
    bool mActorsFollowWidgets = true;
    bool mCharacterTapped = false;
    bool mReturnToGameScreen = false;
    bool mReplayChosen = false;
    float mOutroTimer = 0.0f;
    float mIntroTimer = INTRO_DURATION;
    float mTime = 0.0f;
    bool mBackKeyUsed = false;

    // Likes and posts.
    bool mWantLikeState = false;
    bool mLikePending = false;
    bool mUserLikes = false;
    int mLikeCount = 0;
    bool mNotLoggedIn = false;
    bool mLikedThisSession = false;
    bool mLikeHidden = false;
    bool mEnlargeLikeLabel = true;
    std::vector<Quendal::PropertyList> mFacebookActions;
    bool mPublishingStarted = false;
    float mGoProfileTimer = 0.0f;
    bool mReloadCollectibleTexture = false;

    bool mEvilAgentMode = false;
    bool mShowWind = false;
    Quendal::SharedPtr<Quendal::SoundEffectInstance> mWindSound;
    Quendal::Widget* mTubeWidgets[2] = {nullptr, nullptr};
    Quendal::Vector2 mTubeStart;
    float mTubeTileHeight = 1.0f;

    bool mDrawEnabled = true;
    bool mUpdateEnabled = true;

    // Characters. The first six belong to the character manager; the bonus
    // villain, the balloon and its string are the popup's own.
    Quendal::SkeletonActor* mTovikActor = nullptr;
    Quendal::SkeletonActor* mEvilAgentActor = nullptr;
    Quendal::SkeletonActor* mBirdActor = nullptr;
    Quendal::SkeletonActor* mResultsActor = nullptr;
    Quendal::SkeletonActor* mAgentActor = nullptr;
    Quendal::SkeletonActor* mRadioActor = nullptr;
    std::unique_ptr<Quendal::SkeletonActor> mZorbPopupActor;
    std::unique_ptr<Quendal::SkeletonActor> mPuffneyActor;
    // This popup's listeners on its characters' animations: the hero's on its
    // own (it stops listening as the popup slides out), the others together.
    // They end with the popup, or do nothing once the character manager has
    // flushed a character first.
    Quendal::Registration mTovikListener;
    std::vector<Quendal::Registration> mCharacterListeners;
    std::unique_ptr<SeaweedStrand> mBalloonString;
    Quendal::Bone* mBalloonStringBone = nullptr;
    float mBalloonIdleTimer = 0.0f;
    bool mBalloonIdleDone = false;
    bool mFightCloudRepeated = false;
    Quendal::SharedPtr<Quendal::RenderTexture2D> mRenderBuffer;

    // Scenery.
    struct TileSlot {
        Quendal::Vector2 position;
        int kind = 1;
    };
    static constexpr int kTileSlotCount = 12;
    TileSlot mTileSlots[kTileSlotCount];
    Quendal::Widget* mTileWidgets[2] = {nullptr, nullptr};
    Quendal::Widget* mDriftWidget = nullptr;
    static constexpr int kWindRibbons = 50;
    std::unique_ptr<Quendal::RibbonParticleSet<10>> mWindParticles;
    Quendal::SharedPtr<Quendal::Texture> mWindTexture;
    float mPreviousFrameTime = 0.0f;
};

}  // namespace Tovik
