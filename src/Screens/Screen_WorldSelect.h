#pragma once

#include "Containers/SharedPtr.h"
#include "Math/Vector2.h"
#include "Messaging/MessageReceiver.h"
#include "Screens/Screen_TubeScreen.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Quendal {
class Curve;
class SkeletonActor;
class Widget_ScrollableSet;
class WidgetShineManager;
}  // namespace Quendal

namespace Tovik {

// World select (532): the packs of the current storyline as pages of a
// horizontal set inside the tube, with the storyline's star total. An open
// pack's tile opens the door to level select; a locked one shows the stars it
// still needs (or, while its story pack is not installed, the download
// button), and a pack that has reached its stars since the last visit is
// unlocked in front of the player: the lock plays its unlock, then the locked
// tile cross-fades into the open one.
class Screen_WorldSelect : public Screen_TubeScreen, public Quendal::MessageReceiver {
public:
    struct ButtonInfo {
        std::string packName;
        int packIndex = -1;
        bool unlocked = true;
        int starsRequired = 0;
        bool levelPack = true;
    };

    Screen_WorldSelect();
    ~Screen_WorldSelect() override;

    void enter() override;
    void exit() override {}
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& properties) override;
    void backKeyPressed() override;
    void _nextScreen() override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    bool messageRx(const Quendal::Message& message) override;

    void _finishedLoadingWidgets(void* result);
    void _curveLoadCallback(void* params);
    void _animationEventCallback(void* params);

    // "PACK_LOCKED_BODY" with its first "%d" replaced by the number. The text
    // comes from a text table, so it is never used as a format.
    static std::string lockedBody(const std::string& text, int starsMissing);
    // A deep link's integer: decimal text, optionally signed, nothing else;
    // false for anything else or a value outside int.
    static bool parseInt(const std::string& text, int& out);

    static const Quendal::Vector2 LOCKED_TILE_SPEED;

    // What the screen built, for the tools and the tests.
    const std::map<int, ButtonInfo>& buttonInfos() const { return mButtonInfos; }
    const std::vector<std::pair<int, int>>& unlockList() const { return mUnlockList; }
    const std::map<int, Quendal::SkeletonActor*>& lockActors() const { return mLockActors; }
    Quendal::Widget_ScrollableSet* scrollSet() const { return mScrollSet; }
    bool unlockBusy() const { return mUnlockBusy; }
    float unlockDelay() const { return mUnlockDelay; }
    float unlockFadeTime() const { return mUnlockFadeTime; }
    int dollyToPackIndex() const { return mDollyToPackIndex; }
    bool entryUpdateRan() const { return mEntryUpdateRan; }
    // Each shown pack's subtitle and each locked pack's text.
    const std::vector<Quendal::Widget*>& subtitleLabels() const { return mSubtitleLabels; }

private:
    using JiggleKey = std::pair<Quendal::Widget*, int>;

    void _buildPack(int i, int id, const std::string& columns, bool& titleScaleSet);
    void _makeLockActor(int id, Quendal::Widget* button, Quendal::Widget_Group* lockedGroup);
    void _entryScroll(int pageCount, int lastPlayed);
    void _updateUnlock(float dt);
    void _updateJiggles(float dt);
    void _jiggle(int packId);
    void _clearJiggles();
    bool _storyPackInstalled() const;
    bool _storyPackNeedsDownload() const;
    int _musicGroup() const;

    Quendal::Widget_ScrollableSet* mScrollSet = nullptr;
    std::map<int, ButtonInfo> mButtonInfos;
    std::map<int, Quendal::SkeletonActor*> mLockActors;
    std::vector<std::pair<int, int>> mUnlockList;
    float mUnlockDelay = 0.0f;
    float mUnlockFadeTime = 0.0f;
    int mDollyToPackIndex = -1;
    bool mCurveLoaded = false;
    Quendal::SharedPtr<Quendal::Curve> mBounceCurve;
    std::map<JiggleKey, float> mJiggleTimers;
    Quendal::WidgetShineManager* mShineManager = nullptr;
    std::vector<Quendal::Widget*> mSpinningWidgets;
    bool mUnlockBusy = false;
    Quendal::Vector2 mLockActorScale = Quendal::Vector2(1.0f, 1.0f);
    bool mGoChallenges = false;
    bool mGoCollectibles = false;
    bool mGoFirstPack = false;
    bool mMusicPending = false;
    bool mBackPressed = false;
    bool mEntryUpdateRan = false;
    // Title and subtitle labels made, for the common text scale.
    std::vector<Quendal::Widget*> mTitleLabels;
    std::vector<Quendal::Widget*> mSubtitleLabels;
    // The layout's templates by id, and each lock's anchor label by pack id:
    // pack 0's clones share the templates' ids, so neither is looked up by id.
    std::map<int, Quendal::Widget*> mTemplates;
    std::map<int, Quendal::Widget*> mAnchors;
    float mTitleScale = 0.0f;
    float mSubtitleScale = 0.0f;
};

}  // namespace Tovik
