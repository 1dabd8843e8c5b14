#pragma once

#include "Containers/SharedPtr.h"
#include "Flow/ZQScreen.h"
#include "Messaging/MessageReceiver.h"

#include <list>
#include <map>
#include <string>
#include <vector>

namespace Quendal {
class ParticleEmitter;
class SoundEffectInstance;
class Widget_Group;
class Widget_Label;
class Widget_ScrollableSet;
class Widget_Sprite;
}  // namespace Quendal

namespace Tovik {

// The story hub (515): one monitor page per HubInfo row, scrolled
// horizontally, and a last page with the small monitors of the desk. The page
// in view picks the storyline and its menu music; a story's tile or play
// button leads to its world select, or straight into its first pack while the
// hero's story has no star yet. The desk's lever, lights and two hidden
// levels are toys.
//
// The row counters are SQL text from the hub table, which downloaded pack
// scripts may rewrite, so they run through the read-only iterator: anything
// but one plain SELECT counts as "no row".
class Screen_Hub : public ZQScreen, public Quendal::MessageReceiver {
public:
    struct ButtonInfo {
        int storyline = 0;
        std::string alertText;
    };

    enum HubAction {
        HA_TILE = 1000,
        HA_PLAY = 2000,
        HA_PLAY_PENDING = 2100,
        HA_DOWNLOAD = 2200,
        HA_WHATS_NEW = 2300,
    };
    enum WidgetNameHub {
        WNH_TILE = 1000,
        WNH_PLAY = 2000,
        WNH_PLAY_PENDING = 2100,
        WNH_DOWNLOAD = 2200,
        WNH_WHATS_NEW = 2300,
    };
    static const std::map<HubAction, WidgetNameHub> HUB_ACTION_TO_WIDGET_REF_MAP;

    Screen_Hub();
    ~Screen_Hub() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& properties) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    bool messageRx(const Quendal::Message& message) override;

    void _nextScreen();
    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _logoFileExistsCallback(void* params);
    void _gotSE(void* params);
    void _localizeTitleWidget(Quendal::Widget_Label* label, const std::string& path, bool english);

    void _updateCurrentHubIndex(float dt);
    void _updateMusicState(float dt);
    void _synchronizeWheels();
    void _synchronizeWheel(int id, bool reverse);
    void _updateNeedles(float dt);
    void _updateMonitorStatic(float dt);
    void _updateSmallMonitorSlideSwitches(float dt);
    void _dollyScrollSetFromEndTo(int index, bool instant);
    void _positionDeskDependencies();
    void _resizeTextForWidget(Quendal::Widget_Label* label);
    void _updateLocalizedVOState();
    bool _needLocalizedVo() const;

    // What the screen holds, for the tools and the tests.
    const std::map<int, ButtonInfo>& hubButtons() const { return mHubButtons; }
    const std::list<int>& lightQueue() const { return mLightQueue; }
    bool lightSequenceDone() const { return mLightSequenceDone; }
    float scrollIndex() const { return mScrollIndex; }
    int currentHubIndex() const { return mCurrentHubIndex; }
    float staticVolume() const { return mStaticVolume; }
    bool downloadPending() const { return mZorbDownloadPending || mAgentsDownloadPending; }
    Quendal::Widget_ScrollableSet* scrollSet() const { return mHubScrollSet; }
    Quendal::ParticleEmitter* steamEmitter() const { return mSteamEmitter; }
    int pageCount() const { return int(mPageIds.size()) + 1; }

    // HubInfo IDs a row may have: clone ids are template + ID.
    static const int kLowestRowId = -1;
    static const int kHighestRowId = 99;

private:
    void _buildRow(int index, const std::vector<std::string>& row);
    void _buildCounters(int id, int storyline, const std::string& starCharacter, const std::string& itemCharacter,
                        const std::vector<std::string>& sql);
    void _buildButtons(int id, int storyline, bool installed, const std::string& alertText,
                       Quendal::Widget_Group* page);
    void _buildMonitorPage();
    void _rowAction(int id);
    void _playStory(int row, int storyline);
    void _lever();
    void _deskLight(int id);
    void _triggerLight(int id);
    void _giftDialogue();
    void _networkError();
    void _analytics(const char* button, const char* from, const char* target);
    bool _networkAnswer(const Quendal::Message& message);
    bool _downloadScreenOpen() const;
    void _setPlayerValue(const char* name, int value);
    static bool _hasStar();

    std::map<int, ButtonInfo> mHubButtons;
    std::vector<int> mPageIds;
    std::vector<Quendal::Widget_Sprite*> mHubSprites;
    Quendal::Widget_Sprite* mConsoleHandle = nullptr;
    Quendal::ParticleEmitter* mSteamEmitter = nullptr;
    Quendal::Widget_ScrollableSet* mHubScrollSet = nullptr;
    std::list<int> mLightQueue;
    float mLightTimer = 0.0f;
    bool mLightSequenceDone = false;
    bool mNetworkTestSent = false;
    float mScrollIndex = 0.0f;
    int mCurrentHubIndex = 0;
    float mEntryDollyDelay = 0.3f;
    float mSettleTime = 1.5f;
    float mNeedleTargetA = 0.0f;
    float mNeedleTargetB = 0.0f;
    int mSwitchChance = 60;
    float mSwitchRange = 0.0f;
    float mSwitchBaseY = 0.0f;
    std::vector<float> mSwitchTargets;
    Quendal::SharedPtr<Quendal::SoundEffectInstance> mStaticSound;
    float mStaticVolume = 0.0f;
    bool mReferralRequested = false;
    bool mGiftRequested = false;
    bool mLinkRequested = false;
    bool mZorbDownloadPending = false;
    bool mAgentsDownloadPending = false;
    bool mBackPressed = false;
};

}  // namespace Tovik
