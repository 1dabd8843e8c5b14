#pragma once

#include "Messaging/MessageReceiver.h"
#include "Screens/Screen_ScrollGroup.h"

namespace Tovik {

// The achievements (500), reached through the zoom (525): every achievement
// of the AchievementManager, in its stored order, as an icon in a grid of
// three columns, one row per chapter of the current storyline with its
// title, a "new" badge on the earned ones not yet looked at, and in the
// hero's storyline a button that plays the special level.
//
// A tap opens the dialogue with the achievement's name, description and,
// once earned, its picture; an unearned one that belongs to a level offers
// "TRY_NOW", which starts that level three frames after the answer. Only one
// dialogue at a time: while GameSettings::shouldIgnoreFingure is set, taps
// jiggle and open nothing, and every answer of the dialogue clears it.
//
// The platform's own achievements view (151) is offered only once the shell
// says it can show it (1124 with "hasAchievementsUI" 1).
//
// Every value read from a row that goes back into SQL is bound.
class Screen_Achievements : public Screen_ScrollGroup, public Quendal::MessageReceiver {
public:
    static const char* const TAB_NAMES[1];
    static constexpr const char* kLayout = "/Tovik/Data/SN_Achievements.xml";
    static constexpr const char* kSpecialLevel = "/Tovik/Levels/s3_everyone_is_unique";
    static const int kBackButton = 150;
    static const int kPlatformButton = 151;
    static const int kChapterTitle = 1000;
    static const int kSeparator = 1500;
    static const int kBadge = 6000;
    static const int kLockedIcon = 8000;
    static const int kSpecialButton = 40001;
    // The dialogue's "ID" this screen listens for.
    static const int kDialogueId = 20;
    static const int kLaunchFrames = 3;

    Screen_Achievements();
    ~Screen_Achievements() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& properties) override;
    void backKeyPressed() override;
    void handleFocus(Quendal::Widget* widget, Quendal::FocusEvent event) override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    bool messageRx(const Quendal::Message& message) override;

    // What the list holds, for the tools and the tests.
    bool inputLocked() const { return mInputLocked; }
    int launchCountdown() const { return mLaunchCountdown; }
    bool specialLevelTapped() const { return mSpecialLevelTapped; }
    const ButtonInfo* selectedRecord() const { return mSelectedRecord; }

private:
    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _placeAchievement(int n, const Quendal::Vector2& step, std::map<Quendal::Widget*, int>& widgetToTab);
    void _tapIcon(int widgetId);
    void _launchSelectedLevel();

    ButtonInfo* mSelectedRecord = nullptr;
    int mLaunchCountdown = 0;
    bool mInputLocked = false;
    bool mSpecialLevelTapped = false;
};

}  // namespace Tovik
