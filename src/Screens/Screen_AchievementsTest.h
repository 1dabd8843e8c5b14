#pragma once

#include "Achievements/Achievement.h"
#include "Flow/ZQScreen.h"

#include <map>
#include <string>

namespace Quendal {
class AchievementManager;
class Widget_Label;
}  // namespace Quendal

namespace Tovik {

// A developer screen (501) that pages through the achievement table in a
// ring, ascending by id, shows the current one's name, picture and both
// descriptions, and fires it (widget 3): reported complete with the notice,
// then every achievement's progress is reset at once so the same one can be
// fired again. While it is shown the notice stays up 10 seconds; leaving
// resets every achievement again and puts the notice back to 3 seconds.
//
// Leaving wipes the achievement progress of the user folder the game runs
// on: a developer tool, reached only in developer mode.
class Screen_AchievementsTest : public ZQScreen {
public:
    enum WidgetId {
        W_NEXT = 0,
        W_PREVIOUS = 1,
        W_BACK = 2,
        W_FIRE = 3,
        W_NAME = 4,
        W_IMAGE = 5,
        W_PRE_EARNED = 6,
        W_EARNED = 7,
    };

    static constexpr const char* kLayout = "/Tovik/Data/SN_AchievementTest.xml";
    static constexpr const char* kImageFolder = "/Tovik/Textures/";
    static constexpr float kTestNoticeSeconds = 10.0f;
    static constexpr float kNoticeSeconds = 3.0f;
    static constexpr float kDescriptionScale = 0.7f;

    Screen_AchievementsTest();
    ~Screen_AchievementsTest() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& props) override;
    void backKeyPressed() override;
    void handleEvent(int id, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;

    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _next();
    void _previous();
    void _updateUIForCurrentAchievement();
    // The id shown, empty for an empty table.
    std::string currentId() const;

    Quendal::AchievementManager* mAchievementManager;
    const std::map<std::string, Quendal::Achievement*>& mAchievements;
    std::map<std::string, Quendal::Achievement*>::const_iterator mCurrent;
    bool mAtFirst = true;
    Quendal::Widget_Label* mNameLabel = nullptr;
    Quendal::Widget_Label* mImageLabel = nullptr;
    Quendal::Widget_Label* mPreEarnedLabel = nullptr;
    Quendal::Widget_Label* mEarnedLabel = nullptr;
};

}  // namespace Tovik
