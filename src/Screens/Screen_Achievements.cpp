/*
 * Lays the achievements out as a scrolling grid of copied template widgets and answers taps on
 * them. enter() locks input and loads the layout; the load callback places every achievement, asks
 * whether the platform has its own view, and hands all the copies to the scroll group with their
 * tab. Each placed icon leaves a record in mButtonInfo under its widget id, and that id is how a
 * tap finds its way back to the achievement. A tap selects a record and opens a dialogue, the
 * answer arrives in messageRx, and update() counts down to the level launch.
 */
#include "Screens/Screen_Achievements.h"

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
#include "Graphics/Textures/Texture.h"
#include "Messaging/BroadcastManager.h"
#include "Text/TextManager.h"
#include "Utilities/DatabaseIterator.h"
#include "Utilities/DatabaseManager.h"
#include "Utilities/Logger.h"
#include "World/GameConstants.h"

namespace Tovik {

using Quendal::DatabaseIterator;
using Quendal::DatabaseValue;
using Quendal::Logger;
using Quendal::PropertyList;
using Quendal::TextManager;
using Quendal::Vector2;
using Quendal::Widget;
using Quendal::Widget_Label;
using Quendal::Widget_PushButton;

// The single entry goes with mTabCount = 1 and with the range copied into mTabNames when the
// layout loads; all three must change together if a tab is added.
const char* const Screen_Achievements::TAB_NAMES[1] = {"ACHIEVEMEMENTS"};

namespace {

const char* const kScreenAchievementsTag = "Screen_Achievements";
const char* const kTextureFolder = "/Tovik/Textures/";
// One icon template per grid column, indexed by n % 3. The copies take ids just above their
// template, so the gaps of 1000 keep the three columns apart.
const int kIconTemplates[3] = {2000, 3000, 4000};
// Both ends of the tab id range are inclusive; subtracting kFirstTab gives the tab index, so
// widget 703 is tab 2.
const int kFirstTab = 701;
const int kLastTab = 749;
const int kStoryTovik = 1000;
// The special level sits on the twelfth row of the grid.
const int kSpecialRow = 11;

void broadcast(int id, const PropertyList& properties = PropertyList()) {
    Quendal::Message message(Quendal::MC_GENERAL, id);
    message.mProperties = properties;
    Quendal::BroadcastManager::getInstancePtr()->messageTx(message);
}

// The file name of a path without its folders.
std::string baseName(const std::string& path) {
    // A path without a slash comes back whole, and one ending in a slash gives an empty string.
    // "/a/b/x.png" has its last slash at 4, so the result starts at 5: "x.png".
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A null texture gives an empty name, so callers can pass the result on without a check of their
// own.
std::string textureName(const Quendal::SharedPtr<Quendal::Texture>& texture) {
    return texture.isNull() ? std::string() : baseName(texture->getFileName());
}

// The index is not checked, so it must lie within the table. The code here uses 1 for the
// achievement's id, 2 for its level file and 3 for the viewed flag.
const std::string& achievementColumn(int i) { return TK::AchievementsColumns[i]; }

}  // namespace

Screen_Achievements::Screen_Achievements()
    : Screen_ScrollGroup(ST_Achievements), Quendal::MessageReceiver(Quendal::MC_GENERAL) {
    // A second finger may scroll while the first rests on an icon.
    mWidgetMgr->mMultiTouch = true;
}

Screen_Achievements::~Screen_Achievements() = default;

void Screen_Achievements::loadPropertyList(const PropertyList& /*properties*/) {}

void Screen_Achievements::exit() {}

void Screen_Achievements::draw(int layer) { Screen_ScrollGroup::draw(layer); }

// Touches are shut off before anything is built and stay off until update() sees the transition
// timer run out, so no tap can reach a half-built grid.
void Screen_Achievements::enter() {
    mWidgetMgr->ReadyForUserTouches(false);
    mInputLocked = true;
    Screen_ScrollGroup::enter();
    PropertyList view;
    view.setValueForKey("Event", "page_view");
    view.setValueForKey("location", "screen_achievements");
    broadcast(MID_LogAnalyticsEvent, view);
    mTileSpeed = Vector2(0.0f, 3.0f * TK::LINES_TILE_SPEED.Y);
    mSpecialLevelTapped = false;
    _buildUI();
}

void Screen_Achievements::_buildUI() {
    Quendal::WidgetHelper::loadWidgetsXML(kLayout, mWidgetMgr,
                                          Quendal::makeCallback(this, &Screen_Achievements::_finishedLoadingWidgets));
}

// ---------------------------------------------------------------------------
// Building

void Screen_Achievements::_finishedLoadingWidgets(void* result) {
    // Only a status of 1 counts as loaded. Every later step looks up templates from the layout, so
    // nothing is built without it.
    if (result == nullptr || *static_cast<int*>(result) != 1) {
        Logger::printf(kScreenAchievementsTag, Logger::SEV_ERROR, "the achievements layout did not load\n");
        return;
    }
    mTabCount = 1;
    mTabNames.assign(TAB_NAMES, TAB_NAMES + 1);
    Vector2 step;
    // Must come before any placement: step goes in blank here and is then the row spacing that
    // every copied widget is given.
    _setupWidgets(mTabCount, step);
    // Collects every copy made below with its tab, here always 0, for _finalizeWidgets, which
    // therefore has to run after the last placement.
    std::map<Widget*, int> widgetToTab;
    const int count = int(Quendal::AchievementManager::getInstancePtr()->getAchievements().size());
    for (int n = 0; n < count; ++n) _placeAchievement(n, step, widgetToTab);
    // Asked only now that the layout exists, because the answer makes kPlatformButton visible by
    // looking it up, and finds nothing to show before the load.
    broadcast(MID_RequestAchievementsUIAvailable);
    if (GameSettings::currentStoryline == kStoryTovik) {
        auto* special = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(kSpecialButton));
        // The copy keeps the template's own id, so handleEvent needs just one case for it. A null
        // template is passed on as it is; only the texture name is guarded here.
        if (Widget_PushButton* copy = ScreenSettings::copyAndFormatButton(
                special, kSpecialButton, kSpecialRow, step, "",
                special != nullptr ? textureName(special->mNormalTexture) : "", "", false, true)) {
            widgetToTab[copy] = 0;
        }
    }
    _finalizeWidgets(mTabCount, widgetToTab);
    _updateTabs();
    _readyTransition();
}

// Turns the running index into a grid place and widget ids. For n = 7 the row is 7 / 3 = 2, the
// column 7 % 3 = 1, the template 3000 and the button id 3008. The same n later finds the badge,
// 6008.
void Screen_Achievements::_placeAchievement(int n, const Vector2& step, std::map<Widget*, int>& widgetToTab) {
    const Quendal::Achievement& achievement = Quendal::AchievementManager::getInstancePtr()->getAchievements()[size_t(n)];
    const int row = n / 3;
    const int column = n % 3;
    std::string levelFile;
    // An achievement without a row counts as viewed and has no level file, so it gets neither a
    // badge nor an offer to try a level.
    bool viewed = true;
    {
        // The inner block ends the query before any widgets are copied; only the two values read
        // from the row outlive it.
        DatabaseIterator it(Quendal::MAIN_DATABASE_ID, achievementColumn(2) + ", " + achievementColumn(3),
                            "Achievements", achievementColumn(1) + " = ?", {DatabaseValue(achievement.mID)});
        if (it.next()) {
            levelFile = it.getStringAtIndex(0);
            viewed = it.getIntAtIndex(1) != 0;
        }
    }
    const bool earned = achievement.mPercentComplete >= 100.0f;
    const std::string& description = earned ? achievement.mEarnedDescription : achievement.mPreEarnedDescription;
    std::string icon = baseName(achievement.mImage);
    // Until it is earned, the achievement's own picture is replaced by the texture of the locked
    // template, and the record stores that name too.
    if (!earned) {
        auto* locked = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kLockedIcon));
        icon = locked != nullptr ? textureName(locked->mBGTexture) : std::string();
    }

    const int templateId = kIconTemplates[column];
    const int buttonId = templateId + n + 1;
    auto* templ = dynamic_cast<Widget_PushButton*>(mWidgetMgr->getWidget(templateId));
    Widget_PushButton* button = ScreenSettings::copyAndFormatButton(templ, buttonId, row, step, "", icon, "", false, true);
    // Without its button an achievement gets no record either, so mButtonInfo never names an icon
    // that was not made. In the first column this also leaves out the row's title and separator.
    if (button == nullptr) {
        Logger::printf(kScreenAchievementsTag, Logger::SEV_ERROR, "no icon template %d; %s is not listed\n", templateId,
                       achievement.mID.c_str());
        return;
    }
    widgetToTab[button] = 0;

    bool badge = false;
    if (earned && !viewed) {
        auto* badgeTemplate = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kBadge));
        Widget* firstColumn = mWidgetMgr->getWidget(kIconTemplates[0]);
        // Made with row 0 and no step, since its place is worked out from the finished button
        // instead of from the grid.
        Widget_Label* copy =
            ScreenSettings::copyAndFormatLabel(badgeTemplate, kBadge + n + 1, 0, Vector2(), "", "", false, false, true);
        if (copy != nullptr && firstColumn != nullptr) {
            // Keeps the offset the layout has between badge and first-column icon. With the badge
            // template at (40, 30), that icon at (10, 10) and the button at (200, 310), the badge
            // lands at (230, 330).
            copy->setLocalPosition(button->getLocalPosition() + badgeTemplate->getLocalPosition() -
                                   firstColumn->getLocalPosition());
            copy->_setTextTopLeft();
            widgetToTab[copy] = 0;
            badge = true;
        } else {
            delete copy;
        }
    }
    // Stores whether a badge was really made, not merely whether one was due, so a tap does not
    // look for a badge that is missing.
    mButtonInfo[buttonId] = ButtonInfo(n, earned, badge, achievement.mID, description, icon, levelFile);

    // Title and separator belong to the row, so only the first column adds them. Their ids still
    // use n: rows 0, 1 and 2 get titles 1001, 1004 and 1007.
    if (column != 0) return;
    auto* titleTemplate = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kChapterTitle));
    if (Widget_Label* title = ScreenSettings::copyAndFormatLabel(
            titleTemplate, kChapterTitle + n + 1, row, step,
            GameSettings::getChapterTitle(row, GameSettings::currentStoryline), "", false, false, false)) {
        widgetToTab[title] = 0;
    }
    // The top row has nothing above it to be separated from.
    if (n < 3) return;
    auto* separatorTemplate = dynamic_cast<Widget_Label*>(mWidgetMgr->getWidget(kSeparator));
    if (Widget_Label* separator = ScreenSettings::copyAndFormatLabel(
            separatorTemplate, kSeparator + n + 1, row, step, "",
            separatorTemplate != nullptr ? textureName(separatorTemplate->mBGTexture) : "", false, false, false)) {
        widgetToTab[separator] = 0;
    }
}

// ---------------------------------------------------------------------------
// Per frame and input

void Screen_Achievements::update(float dt, bool isTop) {
    Screen_ScrollGroup::update(dt, isTop);
    // The first test stops the countdown at zero, so the launch happens once. Set to 3, it goes 2,
    // 1, 0 over three updates and launches in the third.
    if (mLaunchCountdown > 0 && --mLaunchCountdown == 0) _launchSelectedLevel();
    // Undoes the lock set by enter() once the transition is over; clearing mInputLocked keeps the
    // touch call from repeating each frame.
    if (mInputLocked && mTransitionTimer <= 0.0f) {
        mInputLocked = false;
        mWidgetMgr->ReadyForUserTouches(true);
    }
}

void Screen_Achievements::_launchSelectedLevel() {
    if (mSelectedRecord == nullptr) return;
    const std::string levelFile = mSelectedRecord->levelFile;
    DatabaseIterator level(Quendal::MAIN_DATABASE_ID, TK::LevelInfoColumns[5], "LevelInfo",
                           TK::LevelInfoColumns[2] + " = ?", {DatabaseValue(levelFile)});
    // A level without a LevelInfo row counts as locked, and goPlayLevel is still called with that
    // answer.
    const bool unlocked = level.next() && level.getIntAtIndex(0) != 0;
    GameSettings::goPlayLevel(levelFile, unlocked, -1);
}

void Screen_Achievements::backKeyPressed() {
    mInputLocked = true;
    Screen_ScrollGroup::backKeyPressed();
}

// With a single tab its button has nothing to switch to, so focus on it is swallowed; other
// widgets go to ZQScreen's handling.
void Screen_Achievements::handleFocus(Widget* widget, Quendal::FocusEvent event) {
    if (mTabCount == 1 && widget != nullptr) {
        const int id = widget->getWidgetNameAsInt();
        if (id >= kFirstTab && id <= kLastTab) return;
    }
    ZQScreen::handleFocus(widget, event);
}

void Screen_Achievements::handleEvent(int widgetId, const Widget::WidgetActionRet& /*ret*/, Widget* /*widget*/) {
    // Between a "yes" and the launch no event is taken, so the selected record cannot change under
    // the countdown.
    if (mLaunchCountdown > 0 || mInputLocked) return;
    if (widgetId == kPlatformButton) {
        broadcast(MID_ShowAchievementsUI);
        return;
    }
    if (widgetId == kBackButton) {
        mInputLocked = true;
        backKeyPressed();
        return;
    }
    if (widgetId >= kFirstTab && widgetId <= kLastTab) {
        if (mTabCount == 1) return;
        mCurrentTab = widgetId - kFirstTab;
        _updateTabs();
        return;
    }
    if (widgetId == kSpecialButton) {
        mSpecialLevelTapped = true;
        GameSettings::goPlayLevel(kSpecialLevel, false, -1);
        return;
    }
    // The count test matters because _tapIcon uses operator[], which would add a blank record for
    // an unknown id.
    if (mButtonInfo.count(widgetId) != 0) _tapIcon(widgetId);
}

void Screen_Achievements::_tapIcon(int widgetId) {
    ButtonInfo& record = mButtonInfo[widgetId];
    // Points into mButtonInfo and is read again frames later by the launch, so the entry must stay
    // in place while the screen is up.
    mSelectedRecord = &record;
    if (record.isNew) {
        // Written on every tap of a badged icon: the record keeps its badge flag.
        Quendal::DatabaseManager::updateEntry(Quendal::MAIN_DATABASE_ID, "Achievements", achievementColumn(3) + "=1",
                                              achievementColumn(1) + "=?", {DatabaseValue(record.title)});
        if (Widget* badge = mWidgetMgr->getWidget(kBadge + 1 + record.id)) badge->mVisible = false;
    }
    PropertyList dialogue;
    // Only an unearned achievement with a level file gets the two-button form; an earned one, or
    // one without a level, gets type 0 and no button texts.
    if (!record.levelFile.empty() && !record.unlocked) {
        dialogue.setValueForKey("YesText", TextManager::getString("TRY_NOW"));
        dialogue.setValueForKey("NoText", TextManager::getString("OK"));
        dialogue.setValueForKey("DialogueType", 1);
    } else {
        dialogue.setValueForKey("DialogueType", 0);
    }
    dialogue.setValueForKey("ID", kDialogueId);
    dialogue.setValueForKey("Header", TextManager::getString(record.title));
    dialogue.setValueForKey("Body", TextManager::getString(record.body));
    if (record.unlocked) dialogue.setValueForKey("Image", kTextureFolder + record.image);
    // The flag is raised before the dialogue opens, so a second tap gets past this point without
    // opening another. It is lowered again in messageRx when the answer comes.
    if (!GameSettings::shouldIgnoreFingure) {
        GameSettings::shouldIgnoreFingure = true;
        ScreenSettings::goDialogue(dialogue);
    }
    // Outside the test above, so the icon jiggles even when no dialogue opens.
    mJiggleTimers[widgetId] = TK::JIGGLE_DURATION;
}

bool Screen_Achievements::messageRx(const Quendal::Message& message) {
    Quendal::logMessageRx(kScreenAchievementsTag, message);
    switch (message.mID) {
        case MID_NotifyAchievementsUIAvailable: {
            const Quendal::Property* available = message.mProperties.getValueForKey("hasAchievementsUI");
            if (available != nullptr && available->asInt() == 1) {
                if (Widget* button = mWidgetMgr->getWidget(kPlatformButton)) button->mVisible = true;
            }
            return true;
        }
        case MID_DialogueYes: {
            const Quendal::Property* id = message.mProperties.getValueForKey("ID");
            // Other dialogues send the same message, so the id must match, and there must be a
            // record to launch.
            if (id == nullptr || id->asInt() != kDialogueId || mSelectedRecord == nullptr) return false;
            GameSettings::shouldIgnoreFingure = false;
            // The launch is left to update() instead of being made from inside the message
            // handler.
            mLaunchCountdown = kLaunchFrames;
            return true;
        }
        case MID_DialogueNo:
        case MID_DialogueThirdButton: GameSettings::shouldIgnoreFingure = false; return false;
        default: return false;
    }
}

}  // namespace Tovik
