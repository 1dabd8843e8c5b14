#pragma once

#include "Flow/ZQScreen.h"
#include "Math/Vector2.h"
#include "Messaging/MessageReceiver.h"
#include "Utilities/Callback.h"
#include "Utilities/PropertyList.h"
#include "Utilities/Registration.h"
#include "Containers/SharedPtr.h"

#include <map>
#include <string>
#include <vector>

namespace Quendal {
class Curve;
class ParticleEmitter;
class SkeletonActor;
class SoundEffectInstance;
class Sprite;
class Widget;
}  // namespace Quendal

namespace Tovik {

// The title menu (519). Its first entry of the process ("FirstLoad") also
// finishes the start of the game: nine load steps run one call per frame while
// the layout, a progress bar and the title character show, the first of them
// bringing the user's database up to date through a handshake with the shell.
// Later entries skip the steps and enter the menu at once.
//
// The step state that must survive a second menu object (which atlas comes
// next, the update steps the shell announced) is static, as the shell answers
// the handshake once per process; _resetStaticsForTesting puts it back.
//
// The decorations (gnome, seasonal splash, balloons, banner light) are members
// of this screen too, created by the layout set-up and driven from update.
class Screen_MainMenu : public ZQScreen, public Quendal::MessageReceiver {
public:
    // What every load step receives through its void* argument.
    struct LoadStepParams {
        int progress = 0;
        bool done = false;
    };
    struct AtlasEntry {
        std::string path;
        bool alsoLoadTexture = false;
    };
    struct GnomePlace {
        Quendal::Vector2 fraction;
        Quendal::Vector2 offset;
    };
    struct balloonInfo {
        std::string name;
        std::string spriteFile;
        Quendal::Sprite* sprite = nullptr;  // owned
        Quendal::Widget* widget = nullptr;
        float regrowTimer = 0.0f;
        float angle = 0.0f;
        Quendal::Vector2 scale{1.0f, 1.0f};
    };
    struct LeaveEntry {
        Quendal::Vector2 on;
        Quendal::Vector2 off;
    };

    Screen_MainMenu();
    ~Screen_MainMenu() override;

    void enter() override;
    void exit() override;
    void beingStacked() override;
    void regainedTop() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& props) override;
    void backKeyPressed() override;
    void accelerometerChanged(float, float, float) override {}
    void handleFocus(Quendal::Widget* widget, Quendal::FocusEvent event) override;
    void handleEvent(int id, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    bool messageRx(const Quendal::Message& message) override;

    // The steps, in the order enter queues them.
    static void _updateDatabase(void* params);
    static void _loadAtlases(void* params);
    static void _loadTovik(void* params);
    static void _loadAchievementsFromDB(void* params);
    static void _loadAchievements(void* params);
    static void _loadFonts(void* params);
    static void _loadFluidTextures(void* params);
    static void _loadSounds(void* params);
    static void _loadOutro(void* params);
    static void _atlasLoaded(void* params);

    // Callbacks.
    void _finishedLoadingWidgets(void* result);
    void _fileExistsCallback(void* params);
    void _gnomeAnimCallback(void* params);
    void _balloonAnimCallback(void* params);
    void _bannerLightAnimCallback(void* params);
    void _animationEventCallback(void* params);
    void _gotSE(void* params);
    void _curveLoadCallback(void*) {}

    static const AtlasEntry mAtlasesToLoad[];
    static const int mAtlasesToLoadCount;
    static int mCurrentAtlas;
    static int mNumUpdateSteps;
    static bool mGotNumUpdateSteps;
    static bool mFirstLoadWidgets;
    static int mLoadingAlpha;
    static GnomePlace mGnomePositions[3];

    // The process-lifetime statics back to their start, for tests that boot
    // more than once in one process.
    static void _resetStaticsForTesting();

    // Asks the shell for the build information, whose answer opens a dialogue.
    void _requestBuildInfo();

    // What tests look at.
    bool loadingDone() const { return mLoadingDone; }
    int currentStep() const { return mCurrentStep; }
    int loadProgress() const { return mLoadProgress; }
    int loadTotal() const { return mLoadTotal; }
    bool leaving() const { return mLeaving; }
    Quendal::SkeletonActor* tovik() const { return mTovik; }
    Quendal::Sprite* gnome() const { return mGnome; }
    int gnomePlace() const;
    const std::map<int, balloonInfo>& popBalloons() const { return mPopBalloons; }
    const std::map<int, balloonInfo>& swayBalloons() const { return mSwayBalloons; }
    Quendal::ParticleEmitter* faucetEmitter() const { return mFaucetEmitter; }
    Quendal::ParticleEmitter* trailEmitter() const { return mTrailEmitter; }
    const Quendal::SharedPtr<Quendal::SoundEffectInstance>& theme() const { return mTheme; }
    Quendal::WidgetManager* widgets() const { return mWidgetMgr; }

    static constexpr const char* kTag = "SVK";

    // The menu's screen factor k(s): s times the screen's diagonal over the
    // design diagonal (576.888 for 320 x 480).
    static float _screenFactor(float s);

private:
    void _buildUI();
    void _goEnter();
    void _initTovik();
    void _loadingUpdate(float dt);
    void _loadedUpdate(float dt);
    void _endOfFrame(float dt);
    void _endOfLoading();
    void _decideEvent();
    void _loadPreferredLanguage();
    void _offsetWidgets(const Quendal::Vector2& offset);
    // Where the intro slide starts, from splash 10 as the layout placed it.
    float _slideOffset();
    void _recordOriginalPositions();
    void _setUpWidgets();
    void _buildLeaveTable();
    void _departureEnd();
    void _stopTheme();
    static std::string _animationOf(Quendal::Sprite* sprite);
    static void _showWidget(Quendal::Widget* widget, bool visible);
    void _stopListening();
    void _tapFaucet(Quendal::Widget* widget);
    void _trail(const Quendal::Widget::WidgetActionRet& ret);
    void _sendBuildInfo(const Quendal::Message& message);

    // Decorations.
    void _createGnome();
    void _createFeskelDecorations();
    void _createSwayingBalloons();
    void _seasonalSplash(bool loading);
    void _createEventSplash();
    void _applyChristmasFaucet();
    void _updateGnome(float dt);
    void _updateBanner(float dt);
    void _updatePopBalloons(float dt);
    void _introEnded();
    void _moveGnome();
    void _placeGnome(int place);
    void _deleteDecorations();
    Quendal::Vector2 _placeAt(int place) const;
    bool _introRunning() const { return mIntroDuration > 0.0f; }

    // Boot.
    bool mFirstLoad = false;
    bool mLoadingDone = false;
    std::vector<Quendal::SharedPtr<Quendal::Callback>> mLoadSteps;
    int mCurrentStep = 0;
    int mLoadProgress = 0;
    int mLoadTotal = 0;
    int mBalloonMark = 0;
    bool mStartupRequestsSent = false;
    bool mAgeGatePushed = false;

    // Menu.
    Quendal::SkeletonActor* mTovik = nullptr;
    std::string mSceneName;
    std::map<Quendal::Widget*, Quendal::Vector2> mOriginalPositions;
    float mSlideOffset = 0.0f;
    float mLayoutOffset = 0.0f;
    Quendal::Vector2 mIntroFrom;
    Quendal::Vector2 mIntroTo;
    float mIntroElapsed = 0.0f;
    float mIntroDuration = 0.0f;
    float mLeaveTimer = 0.0f;
    std::map<Quendal::Widget*, LeaveEntry> mLeaveTable;
    std::map<int, float> mJiggle;
    Quendal::SharedPtr<Quendal::Curve> mJiggleCurve;
    Quendal::ParticleEmitter* mFaucetEmitter = nullptr;
    Quendal::ParticleEmitter* mTrailEmitter = nullptr;
    Quendal::Vector2 mTrailLast;
    float mTrailSoundTimer = 0.0f;
    Quendal::SharedPtr<Quendal::SoundEffectInstance> mTheme;
    bool mLeaving = false;
    bool mAwaitingBuildInfo = false;  // our own 1021 is out: its 1022 is ours
    bool mWidgetsReady = false;
    // This menu's listener on the hero's animations. The hub flushes the
    // character manager when it enters, which may be before this screen goes:
    // the handle then has nothing left to revoke.
    Quendal::Registration mTovikListener;

    // Decorations.
    Quendal::Sprite* mGnome = nullptr;
    Quendal::Widget* mGnomeButton = nullptr;
    float mGnomeShowTimer = 0.0f;
    Quendal::Sprite* mBannerLight = nullptr;
    float mGleamTimer = 3.0f;
    bool mBlowUpSound = false;
    std::map<int, balloonInfo> mPopBalloons;
    std::map<int, balloonInfo> mSwayBalloons;
};

}  // namespace Tovik
