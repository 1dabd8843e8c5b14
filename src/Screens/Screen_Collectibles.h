#pragma once

#include "Messaging/MessageReceiver.h"
#include "Screens/Screen_ScrollGroup.h"

#include <map>
#include <string>
#include <vector>

namespace Quendal {
class Widget_PushButton;
}

namespace Tovik {

// The collectibles gallery of the current storyline (503), reached through
// the zoom (525). Storylines 1000 and 1002: one tab per collectible Type,
// three items to a line, a "new" badge on items found but not yet looked
// at and the tab's locked look on the others; in 1000 a bonus-level button
// after every line of three and the special level closing the first tab.
// Storyline 1001: the villain's minions in one tab, each under its name
// plate, a shadow while locked; a minion newly unlocked shrinks and grows
// back evil 1.5 s after the gallery is built, and keeps that look.
//
// A tap on an unlocked item opens the dialogue with its name, text and
// picture; on a locked one it jiggles. Taps are ignored until the zoom has
// finished and the screen is on top, and again from every tap that leaves.
//
// Every value read from a row that goes back into SQL is bound: a Basename
// or a level file may hold any text.
class Screen_Collectibles : public Screen_ScrollGroup, public Quendal::MessageReceiver {
public:
    static const char* const TAB_NAMES[2];
    static const char* const TAB_NAMES_ZORB[1];
    static const char* const kSpecialLevel;

    Screen_Collectibles();
    ~Screen_Collectibles() override;

    void enter() override;
    void exit() override;
    void update(float dt, bool isTop) override;
    void draw(int layer) override;
    void loadPropertyList(const Quendal::PropertyList& properties) override;
    void handleFocus(Quendal::Widget* widget, Quendal::FocusEvent event) override;
    void handleEvent(int widgetId, const Quendal::Widget::WidgetActionRet& ret, Quendal::Widget* widget) override;
    bool messageRx(const Quendal::Message& message) override;

    // What the gallery holds, for the tools and the tests.
    bool inputLocked() const { return mInputLocked; }
    int selectedButton() const { return mSelectedButton; }
    bool evilLookPending() const { return mEvilLookPending; }
    const std::map<int, bool>& transformButtons() const { return mTransformButtons; }
    float transformStep() const { return mTransformStep; }
    float transformDelay() const { return mTransformDelay; }

private:
    // One row of the storyline's table, whichever table it came from.
    struct Row {
        int id = 0;
        bool unlocked = false;
        bool hasViewed = false;
        bool transformed = false;
        int type = 0;
        std::string icon;
        std::string full;
        std::string baseName;
        std::string groupName;
        std::string levelFile;
    };

    // Line state of one tab while the rows are placed.
    struct TabLine {
        int count = 0;
        bool unlocked = false;
        std::string levelFile;
    };

    void _buildUI();
    void _finishedLoadingWidgets(void* result);
    std::vector<Row> _readRows() const;
    int _readTabCount() const;
    std::vector<std::string> _lockedLooks(const std::vector<Row>& rows) const;
    void _placeRow(const Row& row, const std::vector<std::string>& lockedLooks, const Quendal::Vector2& step);
    void _placeBonusButton(int line, const Quendal::Vector2& step, int tab);
    void _tapItem(int widgetId);
    void _lock();
    // "NAME_<base>" -> the minion's lower-case base name.
    static std::string _minionName(const std::string& title);
    // Asks whether the minion's atlas is there; only the answer is kept.
    static bool _minionAtlasExists(const std::string& lowerBaseName);
    static void _atlasProbe(void* data);
    void _wearPicture(Quendal::Widget_PushButton* button, const std::string& image);
    const char* _table() const;

    bool mInputLocked = false;
    int mSelectedButton = -1;
    bool mEvilLookPending = false;
    float mEvilLookDelay = -1.0f;
    std::map<int, bool> mTransformButtons;
    float mTransformStep = 10.0f;
    float mTransformPrevStep = 10.0f;
    float mTransformDelay = -1.0f;

    // While the gallery is built.
    std::map<Quendal::Widget*, int> mWidgetToTab;
    std::map<int, TabLine> mLines;
    std::vector<Quendal::Widget*> mHiddenPlates;
    int mPlaced = 0;
};

}  // namespace Tovik
