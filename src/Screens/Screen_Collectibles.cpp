/*
 * Shows a scrolling gallery of collectible items, three to a line, for one of three storylines,
 * and opens a dialogue or a level when one is tapped. enter() locks input and starts loading the
 * layout; the load callback reads the rows and has _placeRow copy the layout's template widgets
 * for them. Building files a ButtonInfo under each item button's id, and a tap finds its picture,
 * texts and state there. GameSettings::currentStoryline is read again in most steps, so it must
 * stay the same from building to the last tap. update() gives input back and plays the minions'
 * change of look.
 */
#include "Screens/Screen_Collectibles.h"

#include "Achievements/AchievementManager.h"
#include "Data/GameMessages.h"
#include "Data/GameSettings.h"
#include "Data/SharedNames.h"
#include "Flow/ScreenSettings.h"
#include "Flow/ScreenTypes.h"
#include "Graphics/GUI/WidgetHelper.h"
#include "Graphics/GUI/WidgetManager.h"
#include "Graphics/GUI/Widget_Label.h"
#include "Graphics/GUI/Widget_PushButton.h"
#include "Graphics/ScreenCoord.h"
#include "Graphics/Textures/Texture.h"
#include "Graphics/Textures/TextureManager.h"
#include "IO/FileManager.h"
#include "Messaging/BroadcastManager.h"
#include "Sound/SoundManager.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "Utilities/StringHelper.h"
#include "World/GameConstants.h"

#include <cmath>
#include <cstdio>

namespace Tovik {

using Quendal::DatabaseValue;
using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::StringHelper;
using Quendal::TextManager;
using Quendal::Vector2;
using Quendal::Widget;
using Quendal::Widget_Label;
using Quendal::Widget_PushButton;

// The index is the row's type, which is also its tab number, so the order must match the types in
// the table. The array lengths are repeated as 2 and 1 in _finishedLoadingWidgets, where they cap
// the tab count; a new name has to be added in both places.
const char* const Screen_Collectibles::TAB_NAMES[2] = {"AGENTS", "ZORBOTRONS"};
const char* const Screen_Collectibles::TAB_NAMES_ZORB[1] = {"EVIL_AGENT_TITLE"};
const char* const Screen_Collectibles::kSpecialLevel = "/Tovik/Levels/s2_rollercoaster_the_level";

namespace {

const char* const kScreenCollectiblesTag = "Screen_Collectibles";
const char* const kCollectiblesTextureFolder = "/Tovik/Textures/";
const int kCollectiblesStoryTovik = 1000;
const int kCollectiblesStoryZorb = 1001;
const int kCollectiblesStoryAgents = 1002;

const int kCollectiblesBackButton = 150;
// Tab t is widget 701 + t and its indicator is 751 + t, so the second tab is 702 with indicator
// 752. The tab range ends at 749 and so cannot run into the indicators.
const int kCollectiblesFirstTab = 701;
const int kCollectiblesLastTab = 749;
const int kFirstIndicator = 751;
const int kLineTitle = 1000;
const int kSeparator = 1500;
// One template per column. Copies take template + row id + 1, so row 7 in the middle column
// becomes 3008. The blocks must not meet: the tightest are the titles from 1000 and the separators
// from 1500, which leave room for row ids up to 498.
const int kItemTemplates[3] = {2000, 3000, 4000};
const int kBonusButton = 5000;
const int kBadge = 6000;
// Locked looks are laid out as 8100 + 3 * tab + column: the third column of the second tab is
// 8105.
const int kFirstLockedLook = 8100;
const int kBonusLookOpen = 8200;
const int kBonusLookFinished = 8201;
const int kBonusLookLocked = 8202;
const int kPlateTemplates[3] = {10000, 20000, 30000};
const int kSpecialButton = 40000;
const int kCollectiblesPackInstalled = 2;
// A minion is drawn narrower than its square tile once it shows its evil look.
const float kMinionAspect = 0.58f;
// Seconds. The first is the wait between building the gallery and the start of the minions'
// change; the second is the wait between the dialogue's button message and the tapped minion's new
// picture.
const float kTransformDelay = 1.5f;
const float kEvilLookDelay = 0.8f;

void collectiblesBroadcast(int id, const PropertyList& properties) {
    Quendal::Message message(Quendal::MC_GENERAL, id);
    message.mProperties = properties;
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

// The file name of a texture without its folders; empty without a texture.
std::string collectiblesTextureName(const Quendal::SharedPtr<Quendal::Texture>& texture) {
    // A widget's texture gives its path, while the copy helpers and textureNamed are handed bare
    // names, so the folders are cut off here: "/Tovik/Textures/a.png" becomes "a.png". A path
    // without a slash is returned whole.
    if (texture.isNull()) return "";
    const std::string& path = texture->getFileName();
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Names can come from database rows, so they are checked before being joined to the folder. A
// refused name yields a null texture, which the callers assign just as they would a real one.
Quendal::SharedPtr<Quendal::Texture> textureNamed(const std::string& name) {
    if (!StringHelper::isSafeRelativePath(name)) {
        Logger::printf(kScreenCollectiblesTag, Logger::SEV_ERROR, "refused texture name \"%s\"\n", name.c_str());
        return Quendal::SharedPtr<Quendal::Texture>();
    }
    return Quendal::TextureManager::getManager()->getTexture(kCollectiblesTextureFolder + name);
}

// The width is derived from the height alone: a button 100 high becomes 58 wide. Calling it again
// on the same button therefore changes nothing, which matters because _placeRow and _wearPicture
// can both narrow one button.
void narrow(Widget* button) {
    button->setBaseSize(Vector2(kMinionAspect * button->mBaseSize.Y, button->mBaseSize.Y));
}

}  // namespace

Screen_Collectibles::Screen_Collectibles()
    : Screen_ScrollGroup(ST_Collectibles), Quendal::MessageReceiver(Quendal::MC_GENERAL) {
    // A second finger may scroll while the first rests on a button.
    mWidgetMgr->mMultiTouch = true;
}

Screen_Collectibles::~Screen_Collectibles() { mTransformButtons.clear(); }

// Without the key the tab keeps its present value. The tab has to be known before the list is
// built, since _placeRow compares it with each new item's tab to decide which indicators to light.
void Screen_Collectibles::loadPropertyList(const PropertyList& properties) {
    if (const auto* tab = properties.getValueForKey("CurrentTabValue")) mCurrentTab = tab->asInt();
}

void Screen_Collectibles::enter() {
    // Two locks are set: the widget manager stops taking touches, and mInputLocked makes
    // handleEvent drop whatever still arrives. update() lifts both together.
    mWidgetMgr->ReadyForUserTouches(false);
    mInputLocked = true;
    if (GameSettings::currentStoryline == kCollectiblesStoryTovik)
        GameSettings::currentChallengeStoryLine = kCollectiblesStoryTovik;
    Screen_ScrollGroup::enter();
    PropertyList view;
    view.setValueForKey("Event", "page_view");
    view.setValueForKey("location", "screen_collectibles");
    collectiblesBroadcast(MID_LogAnalyticsEvent, view);
    mTileSpeed = TK::LINES_TILE_SPEED;
    _buildUI();
}

void Screen_Collectibles::exit() {}

void Screen_Collectibles::draw(int layer) { Screen_ScrollGroup::draw(layer); }

void Screen_Collectibles::_buildUI() {
    const int story = GameSettings::currentStoryline;
    const char* path = story == kCollectiblesStoryZorb     ? "/Tovik/Data/SN_Collectibles_zorb.xml"
                       : story == kCollectiblesStoryAgents ? "/Tovik/Data/SN_Collectibles_agents.xml"
                                                           : "/Tovik/Data/SN_Collectibles.xml";
    Quendal::WidgetHelper::loadWidgetsXML(path, mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_Collectibles::_finishedLoadingWidgets));
}

// The names go straight into SQL text, which is acceptable because they are fixed literals chosen
// by storyline and not values read from anywhere.
const char* Screen_Collectibles::_table() const {
    const int story = GameSettings::currentStoryline;
    return story == kCollectiblesStoryZorb     ? "EvilObjectInfo"
           : story == kCollectiblesStoryAgents ? "AgentsCollectibleInfo"
                                               : "CollectibleInfo";
}

// ---------------------------------------------------------------------------
// Building

int Screen_Collectibles::_readTabCount() const {
    // Counts the different types in use, not the rows. If the query gives no row the result is -1,
    // which leaves no tab names and switches off the type check in _finishedLoadingWidgets.
    Quendal::DatabaseIterator count(Quendal::MAIN_DATABASE_ID, "SELECT COUNT(DISTINCT " +
                                                                   TK::CollectibleInfoColumns[3] + ") FROM " +
                                                                   _table());
    return count.next() ? count.getIntAtIndex(0) : -1;
}

std::vector<Screen_Collectibles::Row> Screen_Collectibles::_readRows() const {
    std::vector<Row> rows;
    if (GameSettings::currentStoryline == kCollectiblesStoryZorb) {
        // Minions have no type, icon, picture or level columns here, so those Row fields keep
        // their defaults and _placeRow builds the picture names from baseName instead. The numbers
        // given to the getters are positions in this SELECT, not in the column array: position 3
        // is c[4].
        const std::string* c = TK::EvilObjectInfoColumns;
        Quendal::DatabaseIterator it(Quendal::MAIN_DATABASE_ID, "SELECT " + c[0] + ", " + c[1] + ", " + c[3] + ", " +
                                                                    c[4] + ", " + c[5] + ", " + c[6] +
                                                                    " FROM EvilObjectInfo ORDER BY " + c[0]);
        while (it.next()) {
            Row row;
            row.id = it.getIntAtIndex(0);
            row.baseName = it.getStringAtIndex(1);
            row.groupName = it.getStringAtIndex(2);
            row.unlocked = it.getIntAtIndex(3) != 0;
            row.hasViewed = it.getIntAtIndex(4) != 0;
            row.transformed = it.getIntAtIndex(5) != 0;
            rows.push_back(row);
        }
        return rows;
    }
    const std::string* c = TK::CollectibleInfoColumns;
    std::string select = "SELECT " + c[0];
    // Columns 0 to 7 are selected in array order, so here the getter positions equal the array
    // indexes. The order by id is what fixes each item's line and column; a different order would
    // rearrange the gallery and regroup the lines that share a bonus level.
    for (int i = 1; i < 8; ++i) select += ", " + c[i];
    Quendal::DatabaseIterator it(Quendal::MAIN_DATABASE_ID,
                                 select + " FROM " + _table() + " ORDER BY " + c[0]);
    while (it.next()) {
        Row row;
        row.id = it.getIntAtIndex(0);
        row.unlocked = it.getIntAtIndex(1) != 0;
        row.hasViewed = it.getIntAtIndex(2) != 0;
        row.type = it.getIntAtIndex(3);
        row.icon = it.getStringAtIndex(4);
        row.full = it.getStringAtIndex(5);
        row.baseName = it.getStringAtIndex(6);
        row.levelFile = it.getStringAtIndex(7);
        rows.push_back(row);
    }
    return rows;
}

// Minions get one shadow per row, in row order, while the other galleries share one look per tab
// and column taken from hidden sample labels in the layout. _placeRow computes its index to match
// whichever form was built here. It needs the layout loaded and mTabCount set.
std::vector<std::string> Screen_Collectibles::_lockedLooks(const std::vector<Row>& rows) const {
    std::vector<std::string> looks;
    if (GameSettings::currentStoryline == kCollectiblesStoryZorb) {
        for (const Row& row : rows) looks.push_back("minion_shadow_" + StringHelper::toLower(row.baseName) + ".png");
        return looks;
    }
    for (int t = 0; t < mTabCount; ++t) {
        for (int c = 0; c < 3; ++c) {
            if (auto* look = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kFirstLockedLook + 3 * t + c))) {
                looks.push_back(collectiblesTextureName(look->mBGTexture));
            }
        }
    }
    return looks;
}

void Screen_Collectibles::_finishedLoadingWidgets(void* result) {
    // The result points to an int, and 1 is the value taken as success. On anything else the
    // method returns before any row is read or placed.
    if (result == nullptr || *static_cast<int*>(result) != 1) {
        Logger::printf(kScreenCollectiblesTag, Logger::SEV_ERROR, "the gallery layout did not load\n");
        return;
    }
    const bool zorb = GameSettings::currentStoryline == kCollectiblesStoryZorb;
    int count = 1;
    if (!zorb) {
        count = _readTabCount();
        std::printf("[Screen_Collectibles] _finishedLoadingWidgets:Current Tab:%d\n", mCurrentTab);
    }
    const int names = zorb ? 1 : 2;
    // The smaller of the two counts wins: three types in the table with two names give two tabs,
    // and rows of type 2 are then skipped in the loop below.
    mTabCount = count > names ? names : count;
    mTabNames.clear();
    for (int i = 0; i < mTabCount; ++i) mTabNames.push_back(zorb ? TAB_NAMES_ZORB[i] : TAB_NAMES[i]);

    Vector2 step;
    _setupWidgets(mTabCount, step);
    const std::vector<Row> rows = _readRows();
    const std::vector<std::string> lockedLooks = _lockedLooks(rows);
    mWidgetToTab.clear();
    mLines.clear();
    mHiddenPlates.clear();
    // Runs over all tabs, unlike TabLine::count, which restarts for each tab. That makes it fit
    // for numbering the bonus buttons, whose ids must differ between tabs.
    mPlaced = 0;
    for (const Row& row : rows) {
        const int tab = zorb ? 0 : row.type;
        // Only tabs that have a name are shown; a row of any other type has
        // nowhere to go.
        if (mTabCount >= 0 && (tab < 0 || tab >= mTabCount)) {
            Logger::printf(kScreenCollectiblesTag, Logger::SEV_ERROR,
                           "%s row %d has type %d outside the %d tabs; skipped\n", _table(), row.id, row.type,
                           mTabCount);
            continue;
        }
        _placeRow(row, lockedLooks, step);
    }
    if (GameSettings::currentStoryline == kCollectiblesStoryTovik) {
        auto* special = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(kSpecialButton));
        // The copy is given the template's own id, so a tap on it reaches handleEvent as
        // kSpecialButton. The template is hidden only when the copy was made; otherwise it stays
        // as it is.
        if (Widget_PushButton* copy =
                ScreenSettings::copyAndFormatButton(special, kSpecialButton, 0, step, "", "", "", false, false)) {
            mWidgetToTab[copy] = 0;
            // The copy scrolls with the first tab; the template stays behind.
            special->mVisible = false;
        }
    }
    if (zorb) mTransformDelay = kTransformDelay;
    _finalizeWidgets(mTabCount, mWidgetToTab);
    _updateTabs();
    // Plates of locked minions were only collected during placing. They are hidden here, after
    // _finalizeWidgets and _updateTabs have handled the widgets, so that neither runs afterwards
    // and alters their visibility.
    for (Widget* plate : mHiddenPlates) plate->mVisible = false;
    // The map serves only to tell _finalizeWidgets which tab each copy belongs to, so its widget
    // pointers are dropped once that call is done.
    mWidgetToTab.clear();
    _readyTransition();
}

void Screen_Collectibles::_placeRow(const Row& row, const std::vector<std::string>& lockedLooks,
                                    const Vector2& step) {
    const int story = GameSettings::currentStoryline;
    const bool zorb = story == kCollectiblesStoryZorb;
    const int tab = zorb ? 0 : row.type;
    TabLine& lines = mLines[tab];
    const int n = lines.count;
    const int line = n / 3;
    const int column = n % 3;
    const std::string lowerName = StringHelper::toLower(row.baseName);

    std::string look = zorb ? "minion_normal_" + lowerName + ".png" : row.icon;
    const std::string picture = zorb ? "minion_evil_" + lowerName + ".png" : row.full;
    bool unlocked = row.unlocked;
    // The database flag alone is not enough further down the list. The first two agents' items and
    // the first five minions show as found by their flag; from the third (n = 2) and the sixth (n
    // = 5) on, the storyline's pack must be installed as well.
    if (story == kCollectiblesStoryAgents && n >= 2)
        unlocked = unlocked && GameSettings::getAgentsPackStateInDB() == kCollectiblesPackInstalled;
    if (zorb && n >= 5) unlocked = unlocked && GameSettings::getZorbPackStateInDB() == kCollectiblesPackInstalled;
    // For minions this is simply n, as they have one look per row. Elsewhere it repeats on each
    // line: the third column of tab 1 uses look 5 on all its lines. An index past the end gives an
    // empty name.
    const int lockedIndex = zorb ? line * 3 + column : tab * 3 + column;
    const std::string lockedLook =
        lockedIndex < int(lockedLooks.size()) ? lockedLooks[size_t(lockedIndex)] : std::string();
    if (unlocked) {
        // A minion already viewed or transformed starts with its evil picture. One that is
        // unlocked but neither starts with the normal one and is queued below for the change in
        // update().
        if (zorb && (row.hasViewed || row.transformed)) look = picture;
    } else {
        look = lockedLook;
    }
    bool atlas = true;
    if (zorb) {
        atlas = _minionAtlasExists(lowerName);
        // Without its atlas a minion wears the shadow even when unlocked. It also gets no badge,
        // and _tapItem only jiggles it.
        if (!atlas) look = lockedLook;
    }
    // The last name met on the tab is kept, so any row of a line may carry the level that the
    // bonus button at the end of that line opens.
    if (!row.levelFile.empty()) lines.levelFile = row.levelFile;

    auto* itemTemplate = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(kItemTemplates[column]));
    const int buttonId = kItemTemplates[column] + row.id + 1;
    Widget_PushButton* button =
        ScreenSettings::copyAndFormatButton(itemTemplate, buttonId, line, step, "", look, "", false, false);
    if (button != nullptr) mWidgetToTab[button] = tab;

    if (zorb) {
        auto* plateTemplate = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kPlateTemplates[column]));
        if (Widget_Label* plate = ScreenSettings::copyAndFormatLabel(plateTemplate, kPlateTemplates[column] + row.id + 1,
                                                                     line, step, "", "", false, false, false)) {
            mWidgetToTab[plate] = 0;
            if (!unlocked) mHiddenPlates.push_back(plate);
        }
        // Evil pictures and shadows need the narrow shape. A minion still in its normal look keeps
        // the template's size until _wearPicture narrows it.
        if (button != nullptr && (row.hasViewed || !unlocked || row.transformed)) narrow(button);
    }

    bool badge = false;
    if (unlocked && !row.hasViewed && (!zorb || atlas) && button != nullptr) {
        auto* badgeTemplate = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kBadge));
        Widget* first = mWidgetMgr->getWidget(kItemTemplates[0]);
        Widget_Label* copy = ScreenSettings::copyAndFormatLabel(badgeTemplate, row.id + kBadge + 1, 0, Vector2(), "",
                                                                "", false, false, false);
        if (copy != nullptr && first != nullptr) {
            // Keeps the offset the layout shows between the badge and the first item: with the
            // item at (100, 200) and the badge at (130, 180), each badge sits at (30, -20) from
            // its button.
            copy->setLocalPosition(button->getLocalPosition() + badgeTemplate->getLocalPosition() -
                                   first->getLocalPosition());
            copy->_setTextTopLeft();
            mWidgetToTab[copy] = tab;
            badge = true;
            // An unseen item on a tab that is not open lights that tab's indicator; handleEvent
            // puts it out when the tab is chosen.
            if (tab != mCurrentTab) {
                if (Widget* indicator = mWidgetMgr->getWidget(kFirstIndicator + tab)) indicator->mVisible = true;
            }
        } else {
            delete copy;
        }
    }

    std::string title = row.baseName;
    std::string body = row.baseName;
    if (tab == 0) {
        // These are text keys, looked up only when the item is tapped. The prefix is exactly five
        // characters, and _minionName and update() cut five characters off to get the base name
        // back, so the prefix cannot change length without them.
        title = "NAME_" + row.baseName;
        body = "PERSONALITY_" + row.baseName;
    } else if (tab == 1) {
        title = "NAME_" + row.baseName;
        body = "PURPOSE_" + row.baseName;
    }
    mButtonInfo[buttonId] = ButtonInfo(row.id, unlocked, badge, title, body, picture, "");
    // Queues the minion for the change in update(). A row already marked as transformed is left
    // out, so the change is not played again on a later visit.
    if (zorb && unlocked && !row.hasViewed && !row.transformed) mTransformButtons[buttonId] = true;
    // The first column starts a fresh result for the line and the next two are combined with it:
    // found, found, missing ends as false. _placeBonusButton reads it after the third column, so
    // this line must come first.
    if (story == kCollectiblesStoryTovik) lines.unlocked = column == 0 ? unlocked : lines.unlocked && unlocked;

    if (column == 0) {
        auto* titleTemplate = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kLineTitle));
        const std::string text = zorb ? TextManager::getString(row.groupName)
                                      : GameSettings::getChapterTitle(line, story);
        if (Widget_Label* title = ScreenSettings::copyAndFormatLabel(titleTemplate, row.id + kLineTitle + 1, line,
                                                                     step, text, "", false, false, false)) {
            mWidgetToTab[title] = tab;
        }
        // The first line has nothing above it to be separated from.
        if (n >= 3) {
            auto* separatorTemplate = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kSeparator));
            if (Widget_Label* separator = ScreenSettings::copyAndFormatLabel(
                    separatorTemplate, row.id + kSeparator + 1, line, step, "", "", false, false, false)) {
                mWidgetToTab[separator] = tab;
            }
        }
    }
    // Called before mPlaced is raised, so the bonus id uses the index of the line's last row. A
    // line with fewer than three rows gets no bonus button.
    if (column == 2 && story == kCollectiblesStoryTovik) _placeBonusButton(line, step, tab);
    ++lines.count;
    ++mPlaced;
}

// A complete line ends with its bonus level: open once all three of its
// items are found, and opened in the catalogue on the first visit that sees it.
void Screen_Collectibles::_placeBonusButton(int line, const Vector2& step, int tab) {
    const TabLine& lines = mLines[tab];
    auto lookOf = [this](int id) { return dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(id)); };
    Widget_PushButton* lockedLook = lookOf(kBonusLookLocked);
    // The locked look is the starting point, with the same texture for pressed and unpressed, so a
    // locked button does not change under the finger. It also remains when a complete line's level
    // is not in LevelInfo.
    std::string normal = lockedLook != nullptr ? collectiblesTextureName(lockedLook->mNormalTexture) : "";
    std::string highlight = normal;
    std::string caption;
    if (lines.unlocked) {
        caption = std::to_string(line + 1);
        const std::string* c = TK::LevelInfoColumns;
        Quendal::DatabaseIterator level(Quendal::MAIN_DATABASE_ID,
                                        "SELECT " + c[7] + "," + c[5] + " FROM LevelInfo WHERE " + c[2] + "=?",
                                        {DatabaseValue(lines.levelFile)});
        if (level.next()) {
            Widget_PushButton* look = lookOf(level.getIntAtIndex(0) == 0 ? kBonusLookOpen : kBonusLookFinished);
            if (look != nullptr) {
                normal = collectiblesTextureName(look->mNormalTexture);
                highlight = collectiblesTextureName(look->mHilightTexture);
            }
            // Writing 1 here makes the next visit skip this block, so the achievement is reported
            // once for each level opened this way.
            if (level.getIntAtIndex(1) == 0) {
                Quendal::DatabaseManager::updateEntry(Quendal::MAIN_DATABASE_ID, "LevelInfo", c[5] + "=1",
                                                      c[2] + "=?", {DatabaseValue(lines.levelFile)});
                Quendal::AchievementManager::getInstancePtr()->reportAchievement("ACH_ONE_BONUS", 100.0f, true);
            }
        } else {
            caption.clear();
        }
    }
    // The sixth row placed has mPlaced = 5 and gives id 5006.
    const int id = kBonusButton + 1 + mPlaced;
    auto* templ = lookOf(kBonusButton);
    Widget_PushButton* button = ScreenSettings::copyAndFormatButton(templ, id, line, step, caption, normal, "",
                                                                    false, false);
    if (button == nullptr) return;
    // The copy was made without a highlight name, so the texture is set by hand and the tile
    // applied again.
    if (!highlight.empty()) {
        button->mHilightTexture = textureNamed(highlight);
        button->_applyTile();
    }
    mWidgetToTab[button] = tab;
    // Row id -1 marks a button without a collectible behind it. The level name is what sets bonus
    // buttons apart in _tapItem, since the item buttons are recorded with an empty one.
    mButtonInfo[id] = ButtonInfo(-1, lines.unlocked, false, "", "", "", lines.levelFile);
}

// ---------------------------------------------------------------------------
// Minion atlases

std::string Screen_Collectibles::_minionName(const std::string& title) {
    // "NAME_Bob" gives "bob". A title shorter than the prefix gives an empty name.
    return StringHelper::toLower(title.size() >= 5 ? title.substr(5) : std::string());
}

// Static, so it has no screen to store the answer in; it goes through
// GameSettings::minionAtlasDidExist to _minionAtlasExists. A null answer counts as not existing.
void Screen_Collectibles::_atlasProbe(void* data) {
    const auto* answer = static_cast<Quendal::FileManager::FileExistsCallbackParameters*>(data);
    GameSettings::minionAtlasDidExist = answer != nullptr && answer->exists;
}

// The game loads the atlases once at start; here only the question is asked,
// so building the gallery or tapping a minion never uploads one again.
bool Screen_Collectibles::_minionAtlasExists(const std::string& lowerBaseName) {
    if (!StringHelper::isSafeRelativePath(lowerBaseName)) {
        Logger::printf(kScreenCollectiblesTag, Logger::SEV_ERROR, "unsafe minion name \"%s\": no atlas\n",
                       lowerBaseName.c_str());
        return false;
    }
    // Cleared first so that the answer for an earlier minion cannot be taken for this one. The
    // flag is read directly after the call, so the callback has to run before fileExists returns.
    GameSettings::minionAtlasDidExist = false;
    Quendal::FileManager::getInstancePtr()->fileExists(
        kCollectiblesTextureFolder + std::string("zorb_minion_") + lowerBaseName + ".imagelist",
        Quendal::makeCallback(&Screen_Collectibles::_atlasProbe));
    return GameSettings::minionAtlasDidExist;
}

// ---------------------------------------------------------------------------
// Input

void Screen_Collectibles::_lock() { mInputLocked = true; }

void Screen_Collectibles::handleFocus(Widget* widget, Quendal::FocusEvent event) {
    // With a single tab there is nothing to switch to, so its focus events are swallowed here and
    // the base class does not react to them.
    if (mTabCount == 1 && widget != nullptr) {
        const int id = widget->getWidgetNameAsInt();
        if (id >= kCollectiblesFirstTab && id <= kCollectiblesLastTab) return;
    }
    ZQScreen::handleFocus(widget, event);
}

void Screen_Collectibles::handleEvent(int widgetId, const Widget::WidgetActionRet& /*ret*/, Widget* /*widget*/) {
    if (mInputLocked) return;
    if (widgetId == kCollectiblesBackButton) {
        if (Widget* special = mWidgetMgr->getWidget(kSpecialButton)) special->mVisible = false;
        // The flag is cleared once used, so the music is paused for one return only.
        if (GameSettings::game2collectible) {
            Quendal::SoundManager* sound = Quendal::SoundManager::getInstancePtr();
            if (!sound->isMusicPaused()) sound->pauseMusic();
            GameSettings::game2collectible = false;
        }
        _lock();
        backKeyPressed();
        return;
    }
    if (widgetId >= kCollectiblesFirstTab && widgetId <= kCollectiblesLastTab) {
        if (GameSettings::currentStoryline == kCollectiblesStoryZorb) return;
        mCurrentTab = widgetId - kCollectiblesFirstTab;
        _updateTabs();
        if (Widget* indicator = mWidgetMgr->getWidget(kFirstIndicator + mCurrentTab)) indicator->mVisible = false;
        return;
    }
    if (widgetId == kSpecialButton) {
        // Locked before leaving, here and at the other exits, so a second tap in the same moment
        // cannot start another level or dialogue.
        _lock();
        GameSettings::goPlayLevel(kSpecialLevel, false, -1);
        return;
    }
    if (mButtonInfo.count(widgetId) != 0) _tapItem(widgetId);
}

void Screen_Collectibles::_tapItem(int widgetId) {
    const ButtonInfo& record = mButtonInfo[widgetId];
    const bool zorb = GameSettings::currentStoryline == kCollectiblesStoryZorb;
    if (zorb && !_minionAtlasExists(_minionName(record.title))) {
        mJiggleTimers[widgetId] = TK::JIGGLE_DURATION;
        return;
    }
    // Only bonus buttons carry a level name, so this branch starts the bonus level and the next
    // one shows a collectible.
    if (record.unlocked && !record.levelFile.empty()) {
        _lock();
        GameSettings::goPlayLevel(record.levelFile, false, -1);
        return;
    }
    if (record.unlocked) {
        if (record.isNew) {
            // The column names come from CollectibleInfoColumns whichever table _table() returns,
            // so the id and viewed columns must have the same names in all of them.
            Quendal::DatabaseManager::updateEntry(Quendal::MAIN_DATABASE_ID, _table(),
                                                  TK::CollectibleInfoColumns[2] + "=1",
                                                  TK::CollectibleInfoColumns[0] + "=?", {DatabaseValue(record.id)});
            if (Widget* badge = mWidgetMgr->getWidget(record.id + kBadge + 1)) {
                // The badge is not deleted but moved a full screen size into the negative, out of
                // view.
                badge->setLocalPosition(Quendal::ScreenCoord::sScreenSize * -1.0f);
            }
            // Remembers the button for messageRx and update(), which give this minion its evil
            // picture after the dialogue's button is pressed.
            mSelectedButton = widgetId;
        }
        mJiggleTimers[widgetId] = TK::JIGGLE_DURATION;
        _lock();
        PropertyList dialogue;
        dialogue.setValueForKey("DialogueType", 0);
        dialogue.setValueForKey("Header", TextManager::getString(record.title));
        dialogue.setValueForKey("Body", TextManager::getString(record.body));
        dialogue.setValueForKey("Image", kCollectiblesTextureFolder + record.image);
        if (zorb) {
            dialogue.setValueForKey("ChangeTexture", 1);
            dialogue.setValueForKey("ZorbUI", 1);
        }
        ScreenSettings::goDialogue(dialogue);
        PropertyList action;
        action.setValueForKey("Event", "game_action");
        action.setValueForKey("player_id", "NULL");
        action.setValueForKey("action", "view_collectible");
        action.setValueForKey("context", record.image);
        collectiblesBroadcast(MID_LogAnalyticsEvent, action);
        return;
    }
    mJiggleTimers[widgetId] = TK::JIGGLE_DURATION;
    // A locked collectible only jiggles. A locked bonus button has a level name and goes on to
    // explain why it will not open.
    if (record.levelFile.empty()) return;
    _lock();
    PropertyList dialogue;
    dialogue.setValueForKey("DialogueType", 0);
    dialogue.setValueForKey("Header", TextManager::getString("THIS_LEVEL_LOCKED"));
    dialogue.setValueForKey("Body", TextManager::getString("FIND_MORE_COLLECTIBLES"));
    ScreenSettings::goDialogue(dialogue);
}

bool Screen_Collectibles::messageRx(const Quendal::Message& message) {
    Quendal::logMessageRx(kScreenCollectiblesTag, message);
    // Nothing is changed at once: the press only arms the delay, and update() swaps the picture
    // when it has run out. Until a new item has been tapped, mSelectedButton is -1 and the message
    // is ignored.
    if (message.mID == MID_DialogueThirdButtonPressed && mSelectedButton != -1 &&
        GameSettings::currentStoryline == kCollectiblesStoryZorb) {
        mEvilLookPending = true;
        mEvilLookDelay = kEvilLookDelay;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Per frame

void Screen_Collectibles::_wearPicture(Widget_PushButton* button, const std::string& image) {
    if (button == nullptr) return;
    button->mNormalTexture = textureNamed(image);
    button->_applyTile();
    narrow(button);
}

void Screen_Collectibles::update(float dt, bool isTop) {
    Screen_ScrollGroup::update(dt, isTop);
    // This is also how input returns after a dialogue: _lock() was set when it opened, and the
    // first update with this screen on top and no transition running releases it.
    if (mInputLocked && mTransitionTimer <= 0.0f && isTop) {
        mInputLocked = false;
        mWidgetMgr->ReadyForUserTouches(true);
    }
    if (mEvilLookDelay > 0.0f) mEvilLookDelay -= dt;
    if (mTransformDelay > 0.0f) mTransformDelay -= dt;

    // The minions shrink from 1.0 through a bounce at 1.3 to nothing, turn
    // evil at the bottom, and grow back the same way, a step a frame. The
    // delay only counts down while above zero, so one that lands on zero
    // exactly must start the steps too.
    if (mTransformButtons.empty()) {
        // Resting state: a step of 10 means scale 1.0, and equal step and previous step means the
        // next move goes up.
        mTransformStep = mTransformPrevStep = 10.0f;
        mTransformDelay = -1.0f;
    } else if (mTransformDelay <= 0.0f) {
        // Equal steps mean rising, unequal ones falling: 10 rises to 13, falls through 0 to -13,
        // then rises to -10 and ends, 32 steps in all. The steps are whole numbers, which a float
        // holds exactly, so comparing them with == works.
        if (mTransformStep == mTransformPrevStep && mTransformStep == -10.0f) {
            mTransformButtons.clear();
        } else if ((mTransformStep == mTransformPrevStep && mTransformStep != 13.0f) || mTransformStep == -13.0f) {
            mTransformStep += 1.0f;
            mTransformPrevStep = mTransformStep;
        } else {
            mTransformPrevStep = mTransformStep;
            mTransformStep -= 1.0f;
        }
    }
    if (mEvilLookPending && mEvilLookDelay <= 0.0f) {
        auto it = mButtonInfo.find(mSelectedButton);
        if (it != mButtonInfo.end()) {
            _wearPicture(dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(mSelectedButton)), it->second.image);
        }
        mEvilLookPending = false;
    }
    // The sign only tells the two halves apart: 13 and -13 both give scale 1.3, and 0 gives
    // nothing.
    const float scale = std::fabs(mTransformStep) * 0.1f;
    for (const auto& [id, on] : mTransformButtons) {
        auto* button = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(id));
        if (button == nullptr) continue;
        button->setLocalScale(Vector2(scale, scale));
        // The step is 0 for a single frame, when the button has no size, so the swap of picture
        // and width is not seen and the row is written once per minion.
        if (mTransformStep != 0.0f) continue;
        const ButtonInfo& record = mButtonInfo[id];
        _wearPicture(button, record.image);
        // Sets the transformed column, not the viewed one, so the minion still counts as new until
        // it is tapped. The row is found by base name, in its original case, cut from the title.
        Quendal::DatabaseManager::updateEntry(Quendal::MAIN_DATABASE_ID, "EvilObjectInfo",
                                              TK::EvilObjectInfoColumns[6] + "=1",
                                              TK::EvilObjectInfoColumns[1] + "=?",
                                              {DatabaseValue(record.title.size() >= 5 ? record.title.substr(5) : "")});
    }
}

}  // namespace Tovik
