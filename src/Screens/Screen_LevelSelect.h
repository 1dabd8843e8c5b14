#pragma once

#include "Containers/SharedPtr.h"
#include "Math/Color.h"
#include "Messaging/MessageReceiver.h"
#include "Screens/Screen_TubeScreen.h"

#include <map>
#include <string>
#include <vector>

namespace Quendal {
class Curve;
class ParticleSet;
class Texture;
class Widget_PushButton;
}  // namespace Quendal

namespace Tovik {

// Level select (517): the levels of the current pack as up to twenty tiles in
// the tube. A tile shows the level's number and stars, a locked level is
// greyed, a found collectible sits beside the number, and a calendar level
// (Type 2) waits under a wrapped gift until its start date and then unwraps
// itself. A playable tile opens the door; the door's end starts the level.
// With every star of the pack collected the screen offers to share on the
// social feed and as a tweet.
class Screen_LevelSelect : public Screen_TubeScreen, public Quendal::MessageReceiver {
public:
    struct ButtonInfo {
        std::string filename;
        bool playable = false;
    };

    Screen_LevelSelect();
    ~Screen_LevelSelect() override;

    void enter() override;
    void exit() override {}
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& properties) override;
    void backKeyPressed() override;
    void notifyTransitionPhaseChange(unsigned phase) override;
    void _nextScreen() override;
    bool messageRx(const Quendal::Message& message) override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;

    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _loadLevelList();
    void _playUnlockAnimationForSprite(int index);
    // Event callback of the opening gifts.
    void _giftAnimationEventCallback(void* params);
    void _jiggleCurveLoaded(void* params);

    // The text of the "DO_NOT_OPEN" alert for a start date: the localised
    // format applied to the date in UTC. The format comes from a text table a
    // pack can replace, so only plain date and time conversions are let
    // through; any other format, or one that gives nothing, shows the date as
    // "YYYY-MM-DD".
    static std::string formatGiftDate(const std::string& format, long long startDate);

    static const char* const mCalendarLevelIconTextures[3];
    static const char* const mCalendarLevelIconSprites[3];
    // The layout offers twenty tiles.
    static const int kMaxTiles = 20;
    // The maker's handle at the start of a tweet.
    static const char* const kSocialHandle;

    // What the tiles became, for the tools and the tests.
    const std::map<int, ButtonInfo>& buttonInfos() const { return mButtonInfo; }
    const std::vector<std::string>& levelNames() const { return mLevelNames; }
    const std::string& selectedLevel() const { return mSelectedLevel; }
    size_t waitingGiftCount() const { return mWaitingGifts.size(); }
    size_t openingGiftCount() const { return mOpeningGifts.size(); }
    int currentGiftIndex() const { return mCurrentGift; }
    bool giftRunning(size_t i) const { return i < mGiftRunning.size() && mGiftRunning[i]; }
    Quendal::Sprite* giftOfTile(int n) const;
    bool shareActive() const { return mShareActive; }
    int shareState() const { return mShareState; }
    bool postPromptPending() const { return mPostPromptPending; }
    int liveParticleCount() const;

private:
    Quendal::Sprite* _makeGift(int n, Quendal::Widget* tile);
    void _fitSpriteInTile(Quendal::Sprite* sprite, Quendal::Widget* tile);
    void _dressTile(int n, bool playable, int stars, bool calendar, bool opening);
    void _dressPlayableTile(int n, int stars);
    void _addCollectibleLabel(int n, const std::string& collectible);
    void _showDownloadBanner();
    void _lockedTileReaction(int n);
    void _postToFacebook();
    void _showNetworkError();
    void _updateJiggles(float dt);
    void _updateGiftStart(float dt);
    void _updateOpeningGifts(float dt);
    void _updateShare(float dt);
    void _setShareButtonColours();
    void _deleteOpeningGifts();
    float _jiggleOffset(float t) const;
    bool _packNeedsDownload() const;
    std::string _packTitleText() const;
    Quendal::Widget_PushButton* _tile(int n) const;

    std::string mSelectedLevel;
    std::vector<std::string> mLevelNames;
    std::map<int, ButtonInfo> mButtonInfo;
    Quendal::SharedPtr<Quendal::Curve> mJiggleCurve;
    Quendal::SharedPtr<Quendal::Curve> mGrowCurve;
    bool mJiggleCurveLoaded = false;
    std::map<Quendal::Widget*, float> mTileJiggle;
    std::map<Quendal::Sprite*, float> mGiftJiggle;
    std::map<Quendal::Sprite*, Quendal::Vector2> mGiftFitScale;

    std::vector<Quendal::Sprite*> mWaitingGifts;
    std::map<Quendal::Sprite*, float> mWaitingGiftDelay;
    std::map<Quendal::Sprite*, Quendal::Widget*> mWaitingGiftTile;

    std::vector<Quendal::Sprite*> mOpeningGifts;
    std::vector<float> mGiftElapsed;
    std::vector<bool> mGiftRunning;
    std::map<Quendal::Sprite*, Quendal::Widget*> mOpeningGiftTile;
    std::map<Quendal::Widget*, Quendal::Sprite*> mTileGift;

    int mCurrentGift = -1;
    float mGiftStartDelay = 0.0f;
    bool mGiftStart = false;
    Quendal::Vector2 mGiftStartScale = Quendal::Vector2(1.0f, 1.0f);
    Quendal::Vector2 mGiftEndScale = Quendal::Vector2(1.0f, 1.0f);
    Quendal::Vector2 mTileFullSize;
    float mTileFullTextScale = 1.0f;

    Quendal::ParticleSet* mParticles = nullptr;
    std::vector<Quendal::SharedPtr<Quendal::Texture>> mParticleTextures;

    bool mFacebookReachabilityRequest = false;
    bool mShareActive = false;
    int mShareState = 0;  // 0 idle, 1 fading out, 3 sending, 2 fading back
    float mShareFade = 0.0f;
    Quendal::Color mShareBaseColor = Quendal::Color(0, 0, 0, 255);
    bool mPostPromptPending = false;

    float mProfileTimer = -1.0f;
    float mGiftTickTimer = 0.6f;
    bool mBackPressed = false;
};

}  // namespace Tovik
