#pragma once

#include "Messaging/MessageReceiver.h"
#include "Screens/Screen_ScrollGroup.h"

#include <map>
#include <string>

namespace Quendal {
class Widget_Label;
class Widget_PushButton;
}  // namespace Quendal

namespace Tovik {

// The challenge list (536) of GameSettings::currentChallengeStoryLine: the
// villain's (1001) or the agents' (1002). It is pushed straight over the menu
// backdrop, without the zoom, and takes no properties.
//
// The table's rows come in groups of three, one panel per group: a numbered
// title, each challenge's title and description with the button that starts
// it, a line telling whether the group is complete, the group's bonus-level
// button and its art. A complete group opens its bonus level (one row of the
// storyline's bonus pack per group, in table order). While the storyline's
// story pack needs download, every group after the first is covered by a
// prompt whose button opens the download screen, and its buttons are off.
// The whole list scrolls, and on return from a challenge it scrolls back to
// the one tried (not for the first group, which is in view anyway).
//
// The copies of group g take ids template + g (template + 3g + j for the
// three challenges, 8500 + 4g + k for the decorations), so the blocks meet
// from the 26th group on: 25 groups (75 rows) are listed, the rest left out
// with a logged line. A trailing incomplete group is not shown.
//
// A complete group whose bonus row is missing gets no bonus button at all
// rather than one that does nothing. Every value read from a row that goes
// back into SQL is bound.
class Screen_Challenges : public Screen_ScrollGroup, public Quendal::MessageReceiver {
public:
    static const int kMaxGroups = 25;
    static const int kBackButton = 150;
    static const int kSpecialButton = 8011;
    static const int kPanel = 8100;
    static const int kTitle = 8200;
    static const int kEntry = 8300;
    static const int kCompletion = 8400;
    static const int kDecoration = 8500;
    static const int kChallengeButton = 8600;
    static const int kBonusButton = 8700;
    static const int kLockCover = 8800;
    static const int kLockText = 8900;
    static const int kDownloadButton = 9000;
    static const int kCompletedLook = 9100;
    static const int kArt = 9200;
    static const int kListGroup = 13000;
    static const int kScroller = 13001;
    static const int kListTop = 18000;
    static const int kListMember = 18001;
    static constexpr const char* kSpecialLevel = "/Tovik/Levels/mining_lazer";

    Screen_Challenges();
    ~Screen_Challenges() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& properties) override;
    void backKeyPressed() override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    bool messageRx(const Quendal::Message& message) override;

    // What the list holds, for the tools and the tests.
    bool inputLocked() const { return mInputLocked; }
    const std::string& panelTexture() const { return mPanelTexture; }
    const std::map<Quendal::Widget*, int>& challengeButtons() const { return mChallengeButtons; }
    const std::map<Quendal::Widget*, std::string>& bonusLevels() const { return mBonusLevels; }
    int groupCount() const { return mGroups; }
    // The challenge table of the current challenge storyline; empty for any other.
    static std::string challengeTable();

private:
    // One challenge row as read.
    struct Row {
        int id = 0;
        std::string desc;
        std::string levelName;
        bool completed = false;
    };
    // The copies' placement and the two text scales, shared by every group.
    struct Placement {
        float groupStep = 0.0f;
        float entryScale = 1.0f;
        float completionScale = 1.0f;
        float lockScale = 1.0f;
    };

    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    void _buildGroup(int g, const Row* rows, const Placement& place);
    void _placeEntry(int g, int j, const Row& row, const Placement& place);
    void _placeLock(int g, const Placement& place);
    void _openBonusLevel(int g, Quendal::Widget_PushButton* bonus, Quendal::Widget_Label* art);
    void _buildScroller();
    Quendal::Widget_Label* _copyLabel(int templateId, int newId, int g, const Placement& place, int priority);
    Quendal::Widget_PushButton* _copyButton(int templateId, int newId, int g, const Placement& place,
                                            const std::string& caption, int priority);
    Quendal::Widget* _template(int id) const;
    bool _packNeedsDownload() const;
    void _tapDownload(int widgetId);

    std::string mPanelTexture;
    bool mInputLocked = false;
    std::map<Quendal::Widget*, int> mChallengeButtons;
    std::map<Quendal::Widget*, std::string> mBonusLevels;
    int mGroups = 0;
    // The layout's templates by id, held while the list is built.
    std::map<int, Quendal::Widget*> mTemplates;
};

}  // namespace Tovik
